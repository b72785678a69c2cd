#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "core/services.h"

class QObject;
class QTableView;
class QWidget;

namespace Gui {
class MessageService;
} // namespace Gui

namespace Fb {
class Connection;
class Dataset;
class Value;
} // namespace Fb

// Small helpers the program's windows share.

/// Enter in `campo` moves the focus to the next control of its window instead of pressing the
/// default button.
void EnterPasaAlSiguiente(QWidget *campo);

/// A grid's columns as wide as their caption and values, again whenever the rows are read; the
/// user may still resize them, and the last one does not take the spare width from the others.
void ColumnasAlContenido(QTableView *vista);

/// A dialog whose work is a grid opens tall enough to show the grid's rows: the grid asks for
/// the height of its rows (kept as rows come and go) up to what the screen leaves for it, and
/// scrolls beyond that.
void AlturaParaFilas(QTableView *vista);

/// The key text of the rights files, or nullopt after telling the user that it is not set:
/// without it a tree written now could never be read back.
std::optional<QByteArray> ClaveParaDerechos(const Services &services);

/// Shows a failure the window found itself (a file, a setting) in the program's error box;
/// exceptions go through EjecutaAccion.
void MuestraError(const Services &services, const QString &texto);

/// Every number a person typed in `ventana`'s amount and quantity edits (shown and enabled),
/// checked by RevisaNumeroTecleado against its edit's places and sign: the first one refused is
/// told, naming its field (its caption), and takes the focus. False then: the window writes nothing.
bool NumerosTecleadosValidos(QWidget *ventana, Gui::MessageService &mensajes);

/// A quantity column in `mascara` (",0.000"); nothing for NULL.
std::function<QString(const Fb::Value &)> FormatoCantidad(const QString &mascara);
