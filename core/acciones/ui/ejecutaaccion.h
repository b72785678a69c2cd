#pragma once

#include <functional>

#include <QString>

#include "core/acciones/accion.h"
#include "core/services.h"

class QObject;
namespace Fb {
class Error;
class TableModel;
} // namespace Fb
namespace Gui {
class MessageService;
}

/// Runs a user action (IntentaAccion) and shows its failure: the user reads one Spanish sentence,
/// never the server's text. When the connection was lost (not a missing file) and `reintenta` is
/// given, the message offers "Reintentar", which runs `reintenta` (reconnect, reload the window's
/// data); a failure there is reported the same way. Returns true when the action ran to its end.
bool EjecutaAccion(Gui::MessageService &messages, const QString &queFallo, const std::function<void()> &accion,
    const std::function<void()> &reintenta = {});

/// The same for a window: "Reintentar" reopens both connections (`services.reconecta`) and then
/// runs `recarga` (the window's data read again).
bool EjecutaAccion(const Services &services, const QString &queFallo, const std::function<void()> &accion,
    const std::function<void()> &recarga = {});

/// A grid of a list read by pages whose next page could not be read (Fb::TableModel::fetchFailed):
/// the user is told as EjecutaAccion tells ("<queFallo>: <cause>"), once the grid has settled,
/// with "Reintentar" (reconnect, then `recarga`) after a lost connection. `contexto` (the window)
/// owns the connection.
void AvisaPaginaFallida(const Services &services, Fb::TableModel &modelo, QObject &contexto, const QString &queFallo,
    std::function<void()> recarga);

/// The same for any read that failed inside a signal (a grid's layout, a list's page): told once
/// control is back in the event loop, with "Reintentar" (reconnect, then `recarga`).
void AvisaDespues(const Services &services, QObject &contexto, const QString &queFallo, const Fb::Error &error,
    std::function<void()> recarga);
