/*
 * Runs the program's start-up sequence and supplies the small helpers for messages, paths, money
 * format and window position that go with it. EjecutaArranque works through the callbacks in
 * PasosArranque and the settings store, stopping at the first failed check with a notice or log
 * entry and a distinct ResultadoArranque. The values it loads into ProgramValues are the ones the
 * database and path helpers later read.
 */
#include "core/principal/arranque.h"

#include <cmath>

#include <QCoreApplication>
#include <QLoggingCategory>

#include "platform/fb/connection.h"
#include "platform/fb/value.h"
#include "platform/settings/store.h"
#include "core/derechos/rightstree.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcArranque, "zorvel.arranque")

QString MensajeSegundaCopia()
{
    return u"Ya se encuentra ejecutando el sistema de \""_s + QString::fromUtf16(NOMBRE_SISTEMA)
        + u"\", NO es posible ejecutarlo mas de 1 vez, cierre o verifique que no este minimizado en la parte inferior derecha"_s;
}

QString MensajeSinServidor(const QString &archivo)
{
    return u"Configure El Servidor Con \"Configuración De Acceso A Base De Datos\" (el programa Dravon), "
           u"que lo guarda en "_s
        + archivo
        + u". Si Dravon dice que no hay sistemas instalados, el administrador escribe el servidor y la carpeta "
          u"de las bases con: sudo zorvel-initdb --setting Servidor=SERVIDOR --setting \"Directorio BD=CARPETA/\""_s;
}

QString MensajeSinClaveDerechos(const QString &archivo)
{
    return u"Falta la clave de los derechos de los usuarios (ClaveDerechos, sección Zorvel) en "_s + archivo
        + u": sin ella ningún menú se habilita. El administrador la escribe, la misma que en las demás estaciones, "
          u"con: sudo zorvel-initdb --setting ClaveDerechos=CLAVE"_s;
}

QString MensajeConfiguracionIlegible(const QString &motivo)
{
    return u"No se puede usar la configuración del sistema. "_s + motivo
        + u". Revise el archivo o pida a su administrador que lo revise."_s;
}

// The checks run from cheapest to most dependent: process count, readable settings, server, rights
// key, login. Once creaPrincipal has run, each failing exit calls liberaPrincipal before
// returning, and a new exit must do the same; the second-copy exit comes earlier and has nothing
// to release.
ResultadoArranque EjecutaArranque(const PasosArranque &pasos, const Settings::Store &settings)
{
    // This process counts itself: a second one means another copy is already running.
    if (pasos.cuentaProcesos(pasos.nombreEjecutable) >= 2) {
        qCInfo(lcArranque) << "Another copy is running; this one ends";
        pasos.avisa(MensajeSegundaCopia(), false);
        return ResultadoArranque::SegundaCopia;
    }

    // This is a reference into what creaPrincipal made, so values must not be touched after
    // liberaPrincipal.
    ProgramValues &values = pasos.creaPrincipal();

    // A file that exists but cannot be read would read as "no server"; say what is wrong instead.
    if (!settings.readable()) {
        qCWarning(lcArranque).noquote() << "Settings" << settings.filePath() << "cannot be used:" << settings.errorString();
        pasos.avisa(MensajeConfiguracionIlegible(settings.errorString()), true);
        pasos.liberaPrincipal();
        return ResultadoArranque::ConfiguracionIlegible;
    }

    const QString section = QString::fromUtf16(SETTINGS_SECTION);
    // Trimming makes a server entry of only blanks count as empty, so it ends in SinServidor
    // below. The folder is not checked here, and an empty one passes through.
    values.gServidor = settings.readString(section, u"Servidor"_s).trimmed();
    values.gDirectorioBD = settings.readString(section, u"Directorio BD"_s).trimmed();

    if (values.gServidor.isEmpty()) {
        qCWarning(lcArranque).noquote() << "No server (Servidor) in" << settings.filePath();
        pasos.avisa(MensajeSinServidor(settings.filePath()), false);
        pasos.liberaPrincipal();
        return ResultadoArranque::SinServidor;
    }
    // Tested after the server, so a file lacking both entries reports only the missing server.
    if (!claveDerechos(settings)) {
        qCWarning(lcArranque).noquote() << "No rights key (ClaveDerechos) in" << settings.filePath();
        pasos.avisa(MensajeSinClaveDerechos(settings.filePath()), true);
        pasos.liberaPrincipal();
        return ResultadoArranque::SinClaveDerechos;
    }
    qCInfo(lcArranque).noquote() << "Settings" << settings.filePath() << "| server" << values.gServidor
                                 << "| database folder" << values.gDirectorioBD;

    // Login needs the server and folder already stored in values; gUsuario is read only once this
    // step has returned true.
    if (!pasos.ejecutaAcceso()) {
        qCInfo(lcArranque) << "No user logged in; the program ends";
        pasos.liberaPrincipal();
        return ResultadoArranque::AccesoNegado;
    }

    qCInfo(lcArranque).noquote() << "User" << values.gUsuario << "logged in";
    pasos.muestraPrincipal();
    return ResultadoArranque::Ejecutar;
}

QString NombreBaseDatos(const ProgramValues &values, const QString &archivo)
{
    return Fb::Connection::databaseString(values.gServidor, values.gDirectorioBD, archivo);
}

// Only an exact "S" selects two decimals. A NULL becomes an empty string and so takes the
// zero-decimals branch, like any other text.
void AplicaDecimales(ProgramValues &values, const Fb::Value &decimales, const LocaleFormat &locale)
{
    values.gDecimales = decimales.isNull() ? QString() : decimales.toString();
    if (values.gDecimales == u"S") {
        values.gNumDecimales = 2;
        values.gFormatoMoneda = FormatoMoneda(u",0.00"_s, locale);
    } else {
        values.gNumDecimales = 0;
        values.gFormatoMoneda = FormatoMoneda(u",0"_s, locale);
    }
}

bool EsPuertoSerie(const QString &puerto)
{
    // Case-sensitive prefix test: "Com1" matches, while "COM1" and "/dev/ttyS0" do not.
    return puerto.startsWith(u"Com", Qt::CaseSensitive);
}

QPoint PosicionAsistente(const QRect &monitor, const QSize &asistente)
{
    // Dividing by 2.0 keeps the half pixel for the rounding below. In the default rounding mode
    // nearbyint sends ties to the even number: heights 1080 and 245 give 417.5, hence 418, and
    // 1080 and 243 give 418.5, also 418.
    const double top = monitor.height() / 2.0 - asistente.height() / 2.0;
    // Adding the monitor's origin keeps the window on that monitor when it is not at 0,0;
    // horizontally it sits flush with the right edge.
    return { monitor.x() + monitor.width() - asistente.width(), monitor.y() + static_cast<int>(std::nearbyint(top)) };
}

QString CarpetaPrograma(const QString &gRutaPrograma)
{
    // The result ends in a slash either way, so callers can append a file name directly:
    // "/opt/app" becomes "/opt/app/".
    if (!gRutaPrograma.isEmpty())
        return gRutaPrograma.endsWith(u'/') ? gRutaPrograma : gRutaPrograma + u'/';
    return QCoreApplication::applicationDirPath() + u'/';
}

QString ArchivoPersonaje(const ProgramValues &values, const QString &nombre)
{
    // Joined without a separator, so gRutaPrograma has to carry its trailing slash already; when
    // it is empty the result is a bare relative name.
    return values.gRutaPrograma + nombre + u".AAl"_s;
}

QString ImagenFondoPorOmision(const ProgramValues &values)
{
    return values.gRutaPrograma + u"logo.jpg"_s;
}
