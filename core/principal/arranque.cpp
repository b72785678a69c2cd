#include "core/principal/arranque.h"

#include <cmath>

#include <QCoreApplication>

#include "platform/fb/connection.h"
#include "platform/fb/value.h"
#include "platform/settings/store.h"

using namespace Qt::Literals::StringLiterals;

QString MensajeSegundaCopia()
{
    return u"Ya se encuentra ejecutando el sistema de \""_s + QString::fromUtf16(NOMBRE_SISTEMA)
        + u"\", NO es posible ejecutarlo mas de 1 vez, cierre o verifique que no este minimizado en la parte inferior derecha"_s;
}

QString MensajeSinServidor()
{
    return u"Configure El Servidor Con \"Configuración De Acceso A Base De Datos\""_s;
}

QString MensajeConfiguracionIlegible(const QString &motivo)
{
    return u"No se puede usar la configuración del sistema. "_s + motivo
        + u". Revise el archivo o pida a su administrador que lo revise."_s;
}

ResultadoArranque EjecutaArranque(const PasosArranque &pasos, const Settings::Store &settings)
{
    // This process counts itself: a second one means another copy is already running.
    if (pasos.cuentaProcesos(pasos.nombreEjecutable) >= 2) {
        pasos.avisa(MensajeSegundaCopia(), false);
        return ResultadoArranque::SegundaCopia;
    }

    ProgramValues &values = pasos.creaPrincipal();

    // A file that exists but cannot be read would read as "no server"; say what is wrong instead.
    if (!settings.readable()) {
        pasos.avisa(MensajeConfiguracionIlegible(settings.errorString()), true);
        pasos.liberaPrincipal();
        return ResultadoArranque::ConfiguracionIlegible;
    }

    const QString section = QString::fromUtf16(SETTINGS_SECTION);
    values.gServidor = settings.readString(section, u"Servidor"_s).trimmed();
    values.gDirectorioBD = settings.readString(section, u"Directorio BD"_s).trimmed();

    if (values.gServidor.isEmpty()) {
        pasos.avisa(MensajeSinServidor(), false);
        pasos.liberaPrincipal();
        return ResultadoArranque::SinServidor;
    }

    if (!pasos.ejecutaAcceso()) {
        pasos.liberaPrincipal();
        return ResultadoArranque::AccesoNegado;
    }

    pasos.muestraPrincipal();
    return ResultadoArranque::Ejecutar;
}

QString NombreBaseDatos(const ProgramValues &values, const QString &archivo)
{
    return Fb::Connection::databaseString(values.gServidor, values.gDirectorioBD, archivo);
}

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
    return puerto.startsWith(u"Com", Qt::CaseSensitive);
}

QPoint PosicionAsistente(const QRect &monitor, const QSize &asistente)
{
    const double top = monitor.height() / 2.0 - asistente.height() / 2.0;
    return { monitor.x() + monitor.width() - asistente.width(), monitor.y() + static_cast<int>(std::nearbyint(top)) };
}

QString CarpetaPrograma(const QString &gRutaPrograma)
{
    if (!gRutaPrograma.isEmpty())
        return gRutaPrograma.endsWith(u'/') ? gRutaPrograma : gRutaPrograma + u'/';
    return QCoreApplication::applicationDirPath() + u'/';
}

QString ArchivoPersonaje(const ProgramValues &values, const QString &nombre)
{
    return values.gRutaPrograma + nombre + u".AAl"_s;
}

QString ImagenFondoPorOmision(const ProgramValues &values)
{
    return values.gRutaPrograma + u"logo.jpg"_s;
}
