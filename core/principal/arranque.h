#pragma once

#include <functional>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "core/rutinas/rutinas.h"
#include "core/services.h"

namespace Fb {
class Value;
}

/// Database file names of the two connections.
inline constexpr char16_t ARCHIVO_CATALOGOS[] = u"CATAZORVEL.FDB";
inline constexpr char16_t ARCHIVO_DATOS[] = u"DATOSZORVEL.FDB";

/// The system name the guard and the settings use.
inline constexpr char16_t NOMBRE_SISTEMA[] = u"Zorvel";

/// "Ya se encuentra ejecutando el sistema de "Zorvel", NO es posible ..."
QString MensajeSegundaCopia();
/// "Configure El Servidor Con "Configuración De Acceso A Base De Datos"", naming that program
/// (Dravon), the settings file and how root writes the section when Dravon finds none.
QString MensajeSinServidor(const QString &archivo);
/// The settings hold no rights key: no user's rights would decipher, every menu would stay
/// disabled. Says where it goes and how root writes it.
QString MensajeSinClaveDerechos(const QString &archivo);
/// The message for a settings file that exists but cannot be used (unreadable, no regular
/// file, damaged); `motivo` is the store's own description.
QString MensajeConfiguracionIlegible(const QString &motivo);

/// How the start-up ended.
enum class ResultadoArranque
{
    Ejecutar, ///< access granted and the main window shown: enter the message loop
    SegundaCopia, ///< another copy of the program is running
    SinServidor, ///< no database server configured
    SinClaveDerechos, ///< no rights key in the settings
    ConfiguracionIlegible, ///< the settings file exists but cannot be read or is damaged
    AccesoNegado ///< the login was refused or cancelled
};

/// The outside pieces the start-up drives, given by the composition root (and by tests).
struct PasosArranque
{
    /// This user's running processes whose executable name equals the argument, without regard
    /// to case (the program passes CuentaProcesosDelUsuario with getuid()).
    std::function<int(const QString &)> cuentaProcesos;
    /// The running program's own executable file name (no folder).
    QString nombreEjecutable;
    /// Creates the main window, hidden; returns the program-wide values it owns.
    std::function<ProgramValues &()> creaPrincipal;
    /// The login (style, login dialog); true when access was granted.
    std::function<bool()> ejecutaAcceso;
    /// Shows the main window (its first showing connects the databases).
    std::function<void()> muestraPrincipal;
    /// Releases the main window when the program ends without running.
    std::function<void()> liberaPrincipal;
    /// Tells the user why the program does not go on (the plain message box: the assistant does
    /// not exist yet); `error` for a fault rather than a notice.
    std::function<void(const QString &texto, bool error)> avisa;
};

/// The program's start-up, in order: single-instance guard, main window, server and database
/// folder from the settings ("Servidor", "Directorio BD", trimmed into the main window's values;
/// a settings file that cannot be used is reported as such, not as a missing server), the rights
/// key ("ClaveDerechos"), login, and the showing of the main window. What stops it is told
/// through `pasos.avisa` and logged.
ResultadoArranque EjecutaArranque(const PasosArranque &pasos, const Settings::Store &settings);

/// A database name: server + ":" + directory + file, one separator between folder and file.
QString NombreBaseDatos(const ProgramValues &values, const QString &archivo);

/// Sets the money values from PARAMETROS.DECIMALES as read: "S" gives two decimals and the
/// mask ",0.00", anything else (NULL, "N") none and ",0", each with the currency symbol placed
/// as `locale` says.
void AplicaDecimales(ProgramValues &values, const Fb::Value &decimales, const LocaleFormat &locale);

/// Whether a port setting names a serial port: it starts with exactly "Com" ("COM1" does not).
bool EsPuertoSerie(const QString &puerto);

/// Where the assistant stands when shown: against the right edge of the monitor, centred
/// vertically (halves rounded to even, as the rest of the program rounds).
QPoint PosicionAsistente(const QRect &monitor, const QSize &asistente);

/// The folder of the program's files, ending in '/': `gRutaPrograma` when set, else the
/// executable's.
QString CarpetaPrograma(const QString &gRutaPrograma);

/// The character file of an assistant name: program folder + name + ".AAl".
QString ArchivoPersonaje(const ProgramValues &values, const QString &nombre);

/// The background picture of the program folder, shown while the setting "Imagen Fondo" names none.
QString ImagenFondoPorOmision(const ProgramValues &values);
