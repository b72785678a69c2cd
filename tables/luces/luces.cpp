#include "tables/luces/luces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "core/rutinas/procesos.h"
#include "platform/fb/connection.h"
#include "platform/fb/rowset.h"
#include "platform/settings/store.h"
#include "platform/settings/trust.h"
#include "platform/sys/serialport.h"
#include "core/rutinas/rutinas.h"
#include "platform/text/systemerror.h"
#include "tables/luces/luces_p.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcLuces, "zorvel.luces")

std::vector<ControLuz> LeeControlLuces(const QString &valor)
{
    std::vector<ControLuz> mapa;
    const QStringList campos = valor.split(u'|');
    for (qsizetype i = 0; i < campos.size(); ++i) {
        const QString campo = campos.at(i).trimmed();
        if (campo.isEmpty())
            break;
        bool ok = false;
        switch (i % 3) {
        case 0: {
            const int mesa = campo.toInt(&ok);
            if (!ok)
                return mapa;
            mapa.push_back({ mesa, {}, -1 });
            break;
        }
        case 1: mapa.back().Puerto = campo.toUpper(); break;
        case 2: {
            const int pin = campo.toInt(&ok);
            mapa.back().Pin = ok && pin >= 0 ? pin : -1;
            break;
        }
        }
    }
    return mapa;
}

ControlDeMesa EligeControlLuz(int mesa, const std::vector<ControLuz> &mapa, Fb::Connection &cataFIB)
{
    ControlDeMesa control;
    for (const ControLuz &fila : mapa) {
        if (fila.Mesa == mesa) {
            control.tipo = ControlLuz::Serie;
            control.serie = fila;
            return control;
        }
    }
    const Fb::RowSet filas
        = cataFIB.select(u"Select IP, PIN, CANALES, TIPO, \"KEY\", ID, MESA From CTRL_LUCES Where Mesa = :O_Mesa"_s,
            { { u"O_MESA"_s, mesa } });
    if (filas.isEmpty())
        return control;
    CtrlLuz &red = control.red;
    red.mesa = mesa;
    red.tipo = filas.value(0, u"TIPO"_s).toString();
    red.ip = filas.value(0, u"IP"_s).toString();
    red.pin = static_cast<int>(filas.value(0, u"PIN"_s).toIntOr(0));
    red.canales = static_cast<int>(filas.value(0, u"CANALES"_s).toIntOr(0));
    red.id = filas.value(0, u"ID"_s).toString();
    red.key = filas.value(0, u"KEY"_s).toString();
    control.tipo = red.tipo == u"S"_s ? ControlLuz::Sain : ControlLuz::Wifi;
    return control;
}

QByteArray TramaSain(int pin, bool encendido)
{
    QByteArray trama(8, '\0');
    trama[0] = char(0x58);
    trama[1] = char(0x01);
    trama[2] = char(encendido ? 0x12 : 0x11);
    trama[6] = char(pin & 0xFF);
    int suma = 0;
    for (int i = 0; i < 7; ++i)
        suma += static_cast<unsigned char>(trama[i]);
    trama[7] = char(suma & 0xFF);
    return trama;
}

QByteArray OrdenLuzSerie(int pin, bool encendido)
{
    return (encendido ? "E" : "A") + QByteArray::number(pin);
}

QString EscapaJson(const QString &texto)
{
    QString salida;
    salida.reserve(texto.size());
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case u'"': salida += u"\\\""_s; break;
        case u'\\': salida += u"\\\\"_s; break;
        case u'\b': salida += u"\\b"_s; break;
        case u'\f': salida += u"\\f"_s; break;
        case u'\n': salida += u"\\n"_s; break;
        case u'\r': salida += u"\\r"_s; break;
        case u'\t': salida += u"\\t"_s; break;
        default:
            if (c.unicode() < 0x20)
                salida += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'));
            else
                salida += c;
        }
    }
    return salida;
}

QString FlujoWifi(const QString &plantilla, const QString &key, const QString &id, const QString &arc, bool encendido)
{
    static const QRegularExpression marcas(u"<KEY>|<ID>|<ARC>|<MODO>"_s);
    QString flujo;
    qsizetype desde = 0;
    for (QRegularExpressionMatchIterator it = marcas.globalMatch(plantilla); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        flujo += plantilla.mid(desde, m.capturedStart() - desde);
        const QString marca = m.captured();
        if (marca == u"<KEY>"_s)
            flujo += EscapaJson(key);
        else if (marca == u"<ID>"_s)
            flujo += EscapaJson(id);
        else if (marca == u"<ARC>"_s)
            flujo += EscapaJson(arc);
        else
            flujo += encendido ? u"true"_s : u"false"_s;
        desde = m.capturedEnd();
    }
    flujo += plantilla.mid(desde);
    return flujo;
}

QString TextoCambioLuz(int mesa, bool encendido)
{
    return (encendido ? u"Encendiendo luz de la mesa "_s : u"Apagando luz de la mesa "_s) + QString::number(mesa);
}

QString PreguntaEncenderLuz(int mesa)
{
    return u"Desea encender la luz de la mesa "_s + QString::number(mesa);
}

QString PreguntaReintentoLuz(int mesa, bool encendido, bool bar)
{
    if (bar)
        return u"No fue posible encender la luz de la mesa "_s + QString::number(mesa) + u" desea volver a intentar"_s;
    return u"No fue posible "_s + (encendido ? u"encender "_s : u"apagar "_s) + u" la luz "_s + u"de la mesa "_s
        + QString::number(mesa) + u" desea volver a intentar"_s;
}

namespace LucesDetalle {

namespace {

Salida falla(const QString &detalle, bool reintentable = false)
{
    return { false, reintentable, detalle };
}

bool abrePuerto(QSerialPort &puerto, const QString &dispositivo)
{
    puerto.setPortName(dispositivo);
    puerto.setBaudRate(QSerialPort::Baud9600);
    puerto.setDataBits(QSerialPort::Data8);
    puerto.setParity(QSerialPort::NoParity);
    puerto.setStopBits(QSerialPort::OneStop);
    puerto.setFlowControl(QSerialPort::NoFlowControl);
    if (!puerto.open(QIODevice::WriteOnly))
        return false;
    // A pseudo-terminal has no modem lines: there these two fail, and that is no fault.
    puerto.setDataTerminalReady(false);
    puerto.setRequestToSend(false);
    puerto.clearError();
    return true;
}

} // namespace

Salida enviaSerie(const QString &dispositivo, const QByteArray &orden, std::chrono::milliseconds pausa,
    std::chrono::milliseconds esperaEscritura)
{
    QString error;
    const QString real = Sys::serialCharacterDevice(dispositivo, &error);
    if (real.isEmpty())
        return falla(error);
    {
        QSerialPort puerto;
        if (!abrePuerto(puerto, real))
            return falla(u"%1: %2"_s.arg(dispositivo, Text::inSpanish(puerto.errorString())));
    }
    QThread::msleep(static_cast<unsigned long>(pausa.count()));
    {
        QSerialPort puerto;
        if (!abrePuerto(puerto, real))
            return falla(u"%1: %2"_s.arg(dispositivo, Text::inSpanish(puerto.errorString())));
        if (puerto.write(orden) != orden.size()
            || !puerto.waitForBytesWritten(static_cast<int>(esperaEscritura.count())))
            return falla(u"%1: no se pudo escribir: %2"_s.arg(dispositivo, Text::inSpanish(puerto.errorString())));
        // Out of the driver's buffer too before the port closes.
        puerto.flush();
    }
    QThread::msleep(static_cast<unsigned long>(pausa.count()));
    return { true, false, {} };
}

Salida enviaSain(const QString &host, quint16 puerto, const QByteArray &trama, std::chrono::milliseconds esperaConexion,
    std::chrono::milliseconds esperaEscritura)
{
    const QString destino = u"%1:%2"_s.arg(host).arg(puerto);
    QTcpSocket socket;
    socket.connectToHost(host, puerto, QIODevice::WriteOnly);
    if (!socket.waitForConnected(static_cast<int>(esperaConexion.count())))
        return falla(u"%1: %2"_s.arg(destino, Text::inSpanish(socket.errorString())));
    if (socket.write(trama) != trama.size())
        return falla(u"%1: %2"_s.arg(destino, Text::inSpanish(socket.errorString())));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(esperaEscritura.count())))
            return falla(u"%1: no se pudo escribir: %2"_s.arg(destino, Text::inSpanish(socket.errorString())));
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(static_cast<int>(esperaEscritura.count()));
    return { true, false, {} };
}

Salida corraFlujo(const QString &plantilla, const CtrlLuz &fila, bool encendido, const QString &programa,
    std::chrono::milliseconds espera)
{
    QFile archivo(plantilla);
    if (!archivo.open(QIODevice::ReadOnly))
        return falla(u"%1: %2"_s.arg(plantilla, Text::inSpanish(archivo.errorString())));
    const QString texto = QString::fromUtf8(archivo.readAll());
    archivo.close();

    // A folder of our own (owner only), removed with everything in it when this ends: the
    // flow holds the plug's key, and the user's own flows are never touched.
    QTemporaryDir carpeta(QDir::tempPath() + u"/zorvel-luces-XXXXXX"_s);
    if (!carpeta.isValid())
        return falla(u"No se pudo crear la carpeta del flujo: %1"_s.arg(Text::inSpanish(carpeta.errorString())));
    const QString resultado = carpeta.filePath(u"status.txt"_s);
    const QString flujo = carpeta.filePath(u"flows.json"_s);
    {
        QFile salida(flujo);
        const QByteArray contenido
            = FlujoWifi(texto, fila.key, fila.id, QDir::toNativeSeparators(resultado), encendido).toUtf8();
        if (!salida.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || salida.write(contenido) != contenido.size() || !salida.flush())
            return falla(u"%1: %2"_s.arg(flujo, Text::inSpanish(salida.errorString())));
    }

    const Sys::RunResult corrida = ShellExecute_AndWait(programa, { flujo }, static_cast<int>(espera.count()));
    const bool confirmado = QFileInfo::exists(resultado);
    if (!corrida.succeeded()) {
        const QString porque = corrida.outcome == Sys::RunResult::Outcome::Finished
            ? u"%1: terminó con el código %2"_s.arg(programa).arg(corrida.exitCode)
            : corrida.error;
        return falla(porque, true);
    }
    if (!confirmado)
        return falla(u"%1: el flujo no dejó el archivo de resultado"_s.arg(programa), true);
    return { true, false, {} };
}

} // namespace LucesDetalle

template <class F> void ServicioLuces::enHilo(F trabajo)
{
    QMetaObject::invokeMethod(m_contexto.get(), std::move(trabajo), Qt::QueuedConnection);
}

ServicioLuces::ServicioLuces(const Services &services, QObject *parent)
    : ServicioLuces(services, Opciones {}, parent)
{
}

ServicioLuces::ServicioLuces(const Services &services, const Opciones &opciones, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_opciones(opciones)
    , m_contexto(std::make_unique<QObject>())
{
    m_hilo.setObjectName(u"luces"_s);
    m_contexto->moveToThread(&m_hilo);
    m_hilo.start();
    leeControlLuces();
}

ServicioLuces::~ServicioLuces()
{
    m_hilo.quit();
    m_hilo.wait();
}

void ServicioLuces::leeControlLuces()
{
    m_controLuz = m_services.settings ? LeeControlLuces(m_services.settings->readString(
                      QString::fromUtf16(SETTINGS_SECTION), QString::fromUtf16(AJUSTE_CONTROL_LUCES)))
                                      : std::vector<ControLuz> {};
}

ControlDeMesa ServicioLuces::controlDe(int mesa)
{
    Q_ASSERT(m_services.cataFIB);
    return EligeControlLuz(mesa, m_controLuz, *m_services.cataFIB);
}

ControlLuz ServicioLuces::CambiaLuz(int mesa, bool Encendido)
{
    const ControlDeMesa control = controlDe(mesa);
    switch (control.tipo) {
    case ControlLuz::Ninguno: break;
    case ControlLuz::Serie: Luces(control.serie, Encendido); break;
    case ControlLuz::Sain: LucesSain(control.red, Encendido); break;
    case ControlLuz::Wifi: LucesWifi(control.red, Encendido); break;
    }
    return control.tipo;
}

void ServicioLuces::Luces(const ControLuz &fila, bool Encendido)
{
    emit cambiando(TextoCambioLuz(fila.Mesa, Encendido));
    ResultadoLuz resultado { fila.Mesa, Encendido, ControlLuz::Serie, EstadoLuz::Fallo, {} };
    const QString dispositivo = m_services.settings
        ? Sys::serialDevice(*m_services.settings, QString::fromUtf16(SETTINGS_SECTION), fila.Puerto)
        : QString();
    if (dispositivo.isEmpty()) {
        resultado.detalle = u"%1: el puerto no tiene dispositivo"_s.arg(fila.Puerto);
        return termina(resultado);
    }
    if (fila.Pin < 0) {
        resultado.detalle = u"%1: sin número de pin"_s.arg(fila.Puerto);
        return termina(resultado);
    }
    const QByteArray orden = OrdenLuzSerie(fila.Pin, Encendido);
    enHilo([this, resultado, dispositivo, orden, opciones = m_opciones]() mutable {
        const LucesDetalle::Salida salida
            = LucesDetalle::enviaSerie(dispositivo, orden, opciones.pausaSerie, opciones.esperaEscritura);
        resultado.estado = salida.hecho ? EstadoLuz::Hecho : EstadoLuz::Fallo;
        resultado.detalle = salida.detalle;
        QMetaObject::invokeMethod(
            this, [this, resultado] { termina(resultado); }, Qt::QueuedConnection);
    });
}

void ServicioLuces::LucesSain(const CtrlLuz &fila, bool Encendido)
{
    emit cambiando(TextoCambioLuz(fila.mesa, Encendido));
    ResultadoLuz resultado { fila.mesa, Encendido, ControlLuz::Sain, EstadoLuz::Fallo, {} };
    if (fila.canales != CANALES_SAIN) {
        // The frame of other boards is not known: nothing is sent rather than bytes no board reads.
        resultado.estado = EstadoLuz::NoAdmitido;
        resultado.detalle = u"tablero de %1 canales no admitido"_s.arg(fila.canales);
        return termina(resultado);
    }
    const std::optional<QString> host = NormalizaIp(fila.ip);
    if (!host) {
        resultado.detalle = u"IP no válida: \"%1\""_s.arg(fila.ip);
        return termina(resultado);
    }
    if (fila.pin < 0 || fila.pin > 255) {
        resultado.detalle = u"relevador fuera del tablero: %1"_s.arg(fila.pin);
        return termina(resultado);
    }
    const QByteArray trama = TramaSain(fila.pin, Encendido);
    enHilo([this, resultado, host = *host, trama, opciones = m_opciones]() mutable {
        const LucesDetalle::Salida salida = LucesDetalle::enviaSain(
            host, opciones.puertoSain, trama, opciones.esperaConexion, opciones.esperaEscritura);
        resultado.estado = salida.hecho ? EstadoLuz::Hecho : EstadoLuz::Fallo;
        resultado.detalle = salida.detalle;
        QMetaObject::invokeMethod(
            this, [this, resultado] { termina(resultado); }, Qt::QueuedConnection);
    });
}

void ServicioLuces::LucesWifi(const CtrlLuz &fila, bool Encendido)
{
    intentoWifi(fila, Encendido, 1);
}

void ServicioLuces::intentoWifi(const CtrlLuz &fila, bool encendido, int intento)
{
    emit cambiando(TextoCambioLuz(fila.mesa, encendido));
    ResultadoLuz resultado { fila.mesa, encendido, ControlLuz::Wifi, EstadoLuz::Fallo, {} };
    const std::optional<QString> confiable = programaConfiable(resultado);
    if (!confiable)
        return termina(resultado);
    const QString programa = *confiable;
    const QString plantilla
        = (m_services.values ? m_services.values->gRutaPrograma : QString()) + QString::fromUtf16(PLANTILLA_WIFI);
    enHilo([this, fila, encendido, intento, resultado, plantilla, programa, espera = m_opciones.esperaPrograma]() {
        const LucesDetalle::Salida salida = LucesDetalle::corraFlujo(plantilla, fila, encendido, programa, espera);
        QMetaObject::invokeMethod(
            this,
            [this, fila, encendido, intento, resultado, salida]() mutable {
                resultado.estado = salida.hecho ? EstadoLuz::Hecho : EstadoLuz::Fallo;
                resultado.detalle = salida.detalle;
                if (salida.hecho || !salida.reintentable || intento > 1 || !m_opciones.pregunta)
                    return termina(resultado);
                qCWarning(lcLuces).noquote()
                    << u"Mesa %1, intento %2: %3"_s.arg(fila.mesa).arg(intento).arg(salida.detalle);
                if (m_opciones.pregunta(PreguntaReintentoLuz(fila.mesa, encendido, m_opciones.bar)))
                    intentoWifi(fila, encendido, intento + 1);
                else
                    termina(resultado);
            },
            Qt::QueuedConnection);
    });
}

std::optional<QString> ServicioLuces::programaConfiable(ResultadoLuz &resultado)
{
    const QString ajuste = QString::fromUtf16(AJUSTE_PROGRAMA_LUCES);
    const std::optional<QString> leido = m_services.settings
        ? m_services.settings->readTrustedString(QString::fromUtf16(SETTINGS_SECTION), ajuste)
        : std::optional<QString>(QString());
    QString programa = leido ? leido->trimmed() : QString();
    if (leido && (programa.isEmpty() || !QDir::isAbsolutePath(programa))) {
        resultado.estado = EstadoLuz::NoConfigurado;
        resultado.detalle = programa.isEmpty() ? u"falta el ajuste %1"_s.arg(ajuste)
                                               : u"el ajuste %1 no es una ruta absoluta: %2"_s.arg(ajuste, programa);
        return std::nullopt;
    }
    // Every station runs what the setting names, as whoever runs the program: an operator must
    // not be able to choose it.
    QString rechazo;
    if (!leido) {
        rechazo = m_services.settings->errorString();
    } else {
        const Settings::TrustedProgram confiable = Settings::trustedProgram(programa);
        if (!confiable.refusal.isEmpty())
            rechazo = u"el programa de %1 no se ejecuta: %2"_s.arg(ajuste, confiable.refusal);
        programa = confiable.path;
    }
    if (rechazo.isEmpty())
        return programa;
    resultado.estado = EstadoLuz::NoConfiable;
    resultado.detalle = rechazo;
    if (!m_avisoNoConfiable && m_opciones.avisa) {
        m_avisoNoConfiable = true;
        m_opciones.avisa(u"No se cambió la luz de la mesa %1: el programa de las luces no es de "
                         u"confianza (%2). Avise al administrador."_s.arg(resultado.mesa)
                             .arg(rechazo));
    }
    return std::nullopt;
}

void ServicioLuces::termina(const ResultadoLuz &resultado)
{
    if (resultado.estado != EstadoLuz::Hecho)
        qCWarning(lcLuces).noquote() << u"No se pudo %1 la luz de la mesa %2: %3"_s
                                            .arg(resultado.encendido ? u"encender"_s : u"apagar"_s)
                                            .arg(resultado.mesa)
                                            .arg(resultado.detalle);
    emit terminado(resultado);
}
