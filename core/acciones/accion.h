#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QLoggingCategory>
#include <QString>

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
    SinLogin, ///< the station could not read its database login file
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

/// A user action that failed: its cause and the whole sentence the user reads.
struct FallaAccion
{
    CausaFalla causa = CausaFalla::Otra;
    QString mensaje;
};

/// Runs a user action. Any exception is caught and logged (RegistraFalla): the server's text goes
/// to the log, never to the user. Returns what the user is to be told (`queFallo`, e.g. "No se
/// pudo guardar el usuario", then the cause); nullopt when the action ran to its end. Windows run
/// their actions through EjecutaAccion (core/ejecutaaccion.h), which shows it.
std::optional<FallaAccion> IntentaAccion(const QString &queFallo, const std::function<void()> &accion);
