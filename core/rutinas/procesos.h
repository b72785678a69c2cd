#pragma once

#include <QString>
#include <QStringList>

#include "platform/settings/store.h"
#include "platform/sys/processes.h"

/// How long ShellExecute_AndWait waits, unless told otherwise, before it gives up on a program.
inline constexpr int ESPERA_PROGRAMA_MS = 120000;

/// The number of running processes of this machine whose executable file name equals Nombre
/// without regard to case. A name given with the ".exe" ending of other systems ("Zorvel.Exe")
/// also counts the programs of that name without it ("Zorvel").
int CuentaProcesos(const QString &Nombre);

/// The same count over the processes whose real user id is `uid` only (the start-up's
/// single-instance guard passes getuid(): another cashier on a shared computer, or another
/// user's program of the same name, does not block ours).
int CuentaProcesosDelUsuario(const QString &Nombre, uid_t uid);

/// Whether at least one such process runs.
bool ProcesoActivo(const QString &Nombre);

/// Opens Archivo (double quotes around it are dropped) unless a process of its file name
/// already runs. A program is started with Parametros split into arguments the way a command
/// line is (blanks separate, double quotes group), without a shell; a document is handed to
/// the desktop's opener, which always opens it. Returns whether it was started (or was
/// running already); a file that does not exist is not.
bool EjecutaPrograma(const QString &Archivo, const QString &Parametros);

/// Runs FileName with the arguments Params (no shell) and waits until it ends, at most esperaMs;
/// a program still running then is stopped. The user interface waits meanwhile. The result
/// tells whether it started, how it ended and why it failed.
Sys::RunResult ShellExecute_AndWait(
    const QString &FileName, const QStringList &Params, int esperaMs = ESPERA_PROGRAMA_MS);

/// The value of the environment variable Nombre; empty when it is not defined.
QString LeeVariableEntorno(const QString &Nombre);

/// Sets the serial port Puerto ("Com3") as the default of its device: speed Baudios, data bits
/// BitsDatos, parity code Paridad (0 none, 1 odd, 2 even, 3 mark, 4 space) and stop-bits code
/// BitsParada (0 one, 1 one and a half, 2 two), without flow control. The device of the port
/// comes from settings (Sys::serialDevice, section "Zorvel"). False when the port has no device,
/// the device is missing or in use, or a setting is refused.
bool ConfiguraPuerto(const QString &Puerto, int Baudios, int Paridad, int BitsDatos, int BitsParada,
    const Settings::Store &settings = Settings::Store());
