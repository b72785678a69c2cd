#pragma once

#include <functional>

#include <QString>

class QComboBox;

namespace Gui {

/// Makes a list box searchable by what it shows: its text is typed (spaces included, never taken
/// as "open the list"), a list of at most 7 entries that contain the text follows the typing, and
/// leaving the box (Tab, Enter, a click elsewhere) chooses the entry the text names: the one shown
/// exactly so (without regard to case), else `otraClave(text)` when given (a key or a bar code),
/// else the first that contains it. Text that names nothing is put back to the entry chosen.
/// F4 and Alt+Down open the whole list.
void preparaBusqueda(QComboBox *combo, std::function<int(const QString &texto)> otraClave = {});

/// The entry `texto` names in `combo` by the rule above (-1 when none).
int entradaDe(const QComboBox *combo, const QString &texto, const std::function<int(const QString &)> &otraClave = {});

} // namespace Gui
