#pragma once

#include <QByteArray>
#include <QString>

#include "core/derechos/rightstree.h"

class QAction;
class QMenu;
class QMenuBar;

/// The caption of a menu item as the menu shows it: accelerator marks removed ("&&" is a "&"),
/// "-" for a separator. Rights nodes carry these captions.
QString CaptionMenu(const QAction *item);

/// Loads the user's rights (the bytes of USUARIOS.ACCESO) into `arbol` with the key text
/// `clave` and enables the menu for them (see the overload below). Nothing is written to disk.
RightsLoad HabilitaMenu(QMenuBar *menu, const QByteArray &acceso, RightsTree &arbol, const QByteArray &clave);

/// Enables the menu for the rights in `arbol`: every top item except "Utilerias", "Ventanas" and
/// "?" follows TieneAcceso of its caption; then every submenu except that of "Ventanas" is walked,
/// that of "Utilerias" leaving its last seven items (always enabled) alone.
void HabilitaMenu(QMenuBar *menu, const RightsTree &arbol);

/// The walk below the top level: each item of `item` (without the last seven when `sinUltimos`)
/// that has no submenu follows TieneAcceso of its caption; an item with a submenu is left as it
/// is and its submenu is walked. Separators are items like the others.
void HabilitaSubmenu(QMenu *item, const RightsTree &arbol, bool sinUltimos);
