#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QThread>

#include "core/services.h"

namespace Fb {
class Connection;
}

Q_DECLARE_LOGGING_CATEGORY(lcLuces)

/// Settings value (section "Zorvel") with the serial light map: "mesa|puerto|pin|mesa|...".
inline constexpr char16_t AJUSTE_CONTROL_LUCES[] = u"ControlLuces";
/// Settings value (section "Zorvel") naming, by absolute path, the automation program that
/// switches WiFi plugs. It is started with one argument, the flow file to run; only from a
/// settings file, and a program, that belong to root and that no one else may write.
inline constexpr char16_t AJUSTE_PROGRAMA_LUCES[] = u"ProgramaLucesWifi";
/// The flow template of the WiFi plugs, in the program folder.
inline constexpr char16_t PLANTILLA_WIFI[] = u"wifi.json";
/// The TCP port of the relay boards.
inline constexpr quint16 PUERTO_SAIN = 3000;
/// The only relay board whose frame is known: 16 channels.
inline constexpr int CANALES_SAIN = 16;

/// A row of the serial light map: the table, its port ("COM4", upper case) and the board's pin.
struct ControLuz
{
    int Mesa = 0;
    QString Puerto;
    int Pin = -1; ///< -1 when the map gives no number
    bool operator==(const ControLuz &) const = default;
};

/// Reads the serial light map: fields split at "|", read up to the first one that is blank,
/// three to a row (table, port, pin). A row whose table is not a number ends the map.
std::vector<ControLuz> LeeControlLuces(const QString &valor);

/// A row of `CTRL_LUCES`: a networked controller.
struct CtrlLuz
{
    int mesa = 0;
    QString tipo; ///< "S" relay board, anything else WiFi plug
    QString ip; ///< as typed: four groups of three positions, blanks where empty
    int pin = 0;
    int canales = 0;
    QString id;
    QString key;
};

/// How a table's light is switched.
enum class ControlLuz
{
    Ninguno, ///< the table has no light
    Serie, ///< a board on a serial port (`Luces`)
    Sain, ///< a relay board over TCP (`LucesSain`)
    Wifi ///< a WiFi plug through the automation program (`LucesWifi`)
};

/// The controller chosen for one table, with the row it works from.
struct ControlDeMesa
{
    ControlLuz tipo = ControlLuz::Ninguno;
    ControLuz serie;
    CtrlLuz red;
};

/// Chooses the controller of a table: the serial map first (a table in it is never switched
/// through the network, even with a `CTRL_LUCES` row), then its `CTRL_LUCES` row. Throws
/// Fb::Error when the catalog cannot be read.
ControlDeMesa EligeControlLuz(int mesa, const std::vector<ControLuz> &mapa, Fb::Connection &cataFIB);

/// The relay board's 8-byte frame: 58 01 12|11 00 00 00 pin checksum (low byte of the sum).
QByteArray TramaSain(int pin, bool encendido);
/// What the serial board is sent: "E" (on) or "A" (off) followed by the pin, no terminator.
QByteArray OrdenLuzSerie(int pin, bool encendido);
/// The text as the inside of a JSON string: quotes, backslashes and control characters escaped.
QString EscapaJson(const QString &texto);
/// The flow made from the template: "<KEY>", "<ID>" and "<ARC>" replaced by the values escaped
/// for JSON, "<MODO>" by true or false. One pass, so a value that holds a placeholder stays as it is.
QString FlujoWifi(const QString &plantilla, const QString &key, const QString &id, const QString &arc, bool encendido);

/// "Encendiendo luz de la mesa n" / "Apagando luz de la mesa n": the balloon while a light switches.
QString TextoCambioLuz(int mesa, bool encendido);
/// "Desea encender la luz de la mesa n": asked before a WiFi plug is switched on at the showing
/// of the billiard screen.
QString PreguntaEncenderLuz(int mesa);
/// The question after a failed WiFi switch (the billiard screen's text holds two blanks after
/// the verb, the bar screen's one).
QString PreguntaReintentoLuz(int mesa, bool encendido, bool bar);

/// How a switch ended.
enum class EstadoLuz
{
    Hecho, ///< sent (serial, relay) or confirmed by the automation program (plug)
    Fallo, ///< the controller could not be reached or did not confirm; see `detalle`
    NoAdmitido, ///< a relay board of other than 16 channels: nothing is sent
    NoConfigurado, ///< no automation program set (or not by absolute path)
    NoConfiable ///< the settings file or the program named is not root's alone: nothing runs
};

struct ResultadoLuz
{
    int mesa = 0;
    bool encendido = false;
    ControlLuz tipo = ControlLuz::Ninguno;
    EstadoLuz estado = EstadoLuz::Fallo;
    QString detalle; ///< why it failed, for the log
};

/// Switches the lights over the tables. The slow part (serial pauses, TCP connection, the
/// automation program) runs on a thread of the service, one switch after the other in the order
/// asked, so an unreachable board never holds the screen; `cambiando` and `terminado` tell the
/// screen what is being switched and when it ended (its balloon, and for a plug the windows it
/// disables meanwhile). Failures are logged under "zorvel.luces"; only a failed plug switch asks,
/// through the window's `Opciones::pregunta`, whether to try once more. Nothing is remembered
/// about a light.
class ServicioLuces final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServicioLuces)

public:
    struct Opciones
    {
        quint16 puertoSain = PUERTO_SAIN;
        std::chrono::milliseconds esperaConexion { 2000 }; ///< relay board: connecting
        std::chrono::milliseconds esperaEscritura { 2000 }; ///< relay and serial: writing
        std::chrono::milliseconds pausaSerie { 1000 }; ///< serial board: after each opening
        std::chrono::milliseconds esperaPrograma { 30000 }; ///< automation program
        bool bar = false; ///< the bar screen's text of the retry question
        /// Asks the user a yes/no question (whether to try a failed plug switch once more);
        /// true for yes. Unset: no second try.
        std::function<bool(const QString &pregunta)> pregunta;
        /// Tells the user what only the administrator can mend (the lights' program not to be
        /// trusted), once per service. Unset: the log alone.
        std::function<void(const QString &aviso)> avisa;
    };

    /// Uses the settings (map, ports, program), the catalog and the program folder of
    /// `services`; reads the serial map now. The user is asked and told only through `opciones`.
    explicit ServicioLuces(const Services &services, QObject *parent = nullptr);
    ServicioLuces(const Services &services, const Opciones &opciones, QObject *parent = nullptr);
    /// Waits for the switch under way (bounded by the time-outs); switches not started are dropped.
    ~ServicioLuces() override;

    /// Reads the serial map from the settings again.
    void leeControlLuces();
    const std::vector<ControLuz> &controLuz() const { return m_controLuz; }

    /// The controller of a table (serial map first, then `CTRL_LUCES`). Throws Fb::Error.
    ControlDeMesa controlDe(int mesa);
    /// Chooses the controller of `mesa` and switches its light; returns the controller used
    /// (Ninguno: nothing happens and nothing is signalled). Throws Fb::Error from the choice.
    ControlLuz CambiaLuz(int mesa, bool Encendido);
    /// The serial board of a map row.
    void Luces(const ControLuz &fila, bool Encendido);
    /// The relay board of a `CTRL_LUCES` row.
    void LucesSain(const CtrlLuz &fila, bool Encendido);
    /// The WiFi plug of a `CTRL_LUCES` row.
    void LucesWifi(const CtrlLuz &fila, bool Encendido);

signals:
    /// A switch starts: the balloon's text ("Encendiendo luz de la mesa 3"). A retried plug
    /// switch signals again.
    void cambiando(const QString &texto);
    /// A switch ended, however it ended.
    void terminado(const ResultadoLuz &resultado);

private:
    void intentoWifi(const CtrlLuz &fila, bool encendido, int intento);
    void termina(const ResultadoLuz &resultado);
    /// The program the settings name, when it may run; otherwise the refusal is told once.
    std::optional<QString> programaConfiable(ResultadoLuz &resultado);
    /// Runs `trabajo` on the service's thread.
    template <class F> void enHilo(F trabajo);

    Services m_services;
    Opciones m_opciones;
    std::vector<ControLuz> m_controLuz;
    QThread m_hilo;
    std::unique_ptr<QObject> m_contexto; ///< lives on m_hilo; jobs are posted to it
    bool m_avisoNoConfiable = false; ///< the refused program was told to the user
};
