#pragma once

#include <exception>
#include <functional>

#include <QLoggingCategory>
#include <QString>

#include "core/services.h"

namespace Gui {
class MessageService;
}

/// User actions and what went wrong in them ("zorvel.acciones").
Q_DECLARE_LOGGING_CATEGORY(lcAcciones)

/// Why a user action failed, as the user is told.
enum class CausaFalla
{
    Bloqueo, ///< another station holds the row
    Conexion, ///< the server went away, was shut down or does not answer
    SinBase, ///< the database file is not where the settings say
    Duplicado,
    Cambiado, ///< a guarded write found the row changed or deleted by another station
    Acceso, ///< the server refused the database login
    Pendiente, ///< a row held by a two-database operation left half-way
    Otra
};

/// The cause of the exception in flight (call from a catch block, or with a stored pointer).
CausaFalla ClasificaFalla(std::exception_ptr falla);
/// The cause in Spanish, lower case, without the final stop.
QString TextoCausa(CausaFalla causa);
/// The whole sentence the user reads: what could not be done, then the cause.
QString MensajeFalla(const QString &queFallo, CausaFalla causa);
/// Writes what the user is not shown (server text, codes) to the program's log.
void RegistraFalla(const QString &queFallo, std::exception_ptr falla);

/// Runs a user action. Any exception is caught: the user reads one Spanish sentence (`queFallo`,
/// e.g. "No se pudo guardar el usuario", then the cause), never the server's text, which goes to
/// the log. When the connection was lost (not a missing file) and `reintenta` is given, the message offers
/// "Reintentar", which runs `reintenta` (reconnect, reload the window's data); a failure there is
/// reported the same way. Returns true when the action ran to its end.
bool EjecutaAccion(Gui::MessageService &messages, const QString &queFallo, const std::function<void()> &accion,
    const std::function<void()> &reintenta = {});

/// The same for a window: "Reintentar" reopens both connections (`services.reconecta`) and then
/// runs `recarga` (the window's data read again).
bool EjecutaAccion(const Services &services, const QString &queFallo, const std::function<void()> &accion,
    const std::function<void()> &recarga = {});
