/*
 * Checks how the lights of tables are switched over three routes: a relay board on TCP, a serial
 * port and an external automation program. The plain functions (frame, map parser, template,
 * texts) run on tables of cases; the service runs against loopback sockets, pseudo-terminals and
 * shell scripts. A service test sets its options, settings and rows first, then calls
 * creaServicio(), switches a light and waits in espera() for results that arrive by signal.
 * Results and balloon texts pile up in the fixture, so tests that loop over cases clear the
 * results before each switch. One test changes file owners and has to run as root.
 */
#include "tables/luces/luces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "platform/fb/connection.h"
#include "platform/settings/store.h"
#include "tables/luces/ui/avisosluces.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Takes out the spaces so a frame can be written as byte pairs; a 23-character literal gives the 8
// raw bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The third byte is 12 for on and 11 for off, the seventh is the relay and the last is the low
// byte of the sum of the other seven. Relay 5 on: 58 + 01 + 12 + 05 = 70 in hex. Relay 95 on adds
// up to 100, so its checksum is 00.
TEST(TramaSain, EightBytesWithTheChecksum)
{
    const struct
    {
        int pin;
        bool encendido;
        QByteArray trama;
    } casos[] = {
        { 5, true, hex("58 01 12 00 00 00 05 70") }, { 5, false, hex("58 01 11 00 00 00 05 6F") },
        { 16, true, hex("58 01 12 00 00 00 10 7B") },
        { 0x95, true, hex("58 01 12 00 00 00 95 00") }, // the sum wraps at a byte
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.pin);
        // Compared as spaced hex so that a failure prints both frames legibly instead of as raw
        // bytes.
        EXPECT_EQ(TramaSain(c.pin, c.encendido).toHex(' '), c.trama.toHex(' '));
    }
}

TEST(LeeControlLuces, RowsOfThreeFieldsUpToTheFirstBlank)
{
    // A row is table, port and pin. Fields are trimmed and the port is put in upper case. A pin
    // that is no number keeps its row with -1, whereas a table that is no number ("siete") yields
    // no row. The blank fourth field of the second case hides the complete row 6|COM2|1 behind it.
    const struct
    {
        QString valor;
        std::vector<ControLuz> mapa;
    } casos[] = {
        { u"3|com4|2|5|Com1|7"_s, { { 3, u"COM4"_s, 2 }, { 5, u"COM1"_s, 7 } } },
        { u" 3 | com4 | 2 |  |6|COM2|1"_s, { { 3, u"COM4"_s, 2 } } },
        { u"3|COM4|x"_s, { { 3, u"COM4"_s, -1 } } },
        { u"3|COM4|2|siete|COM1|1"_s, { { 3, u"COM4"_s, 2 } } },
        { QString(), {} },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor.toStdString());
        EXPECT_EQ(LeeControlLuces(c.valor), c.mapa);
    }
}

// The key holds the text <ID>, so replacing one marker after another would put the id inside the
// key; a single pass leaves it as it is. The id is shaped to close its string and add a member
// "x", which shows up in the parsed object if quotes are not escaped.
TEST(FlujoWifi, ValuesAreEscapedForJsonInOnePass)
{
    const QString plantilla = u"{\"key\":\"<KEY>\",\"id\":\"<ID>\",\"arc\":\"<ARC>\",\"on\":<MODO>,\"k2\":\"<KEY>\"}"_s;
    const QString key = u"a\"b\\c<ID>\n"_s;
    const QString id = u"\"},\"x\":\"1"_s;
    const QString flujo = FlujoWifi(plantilla, key, id, u"C:\\zorvel\\status.txt"_s, false);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(flujo.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << flujo.toStdString();
    EXPECT_EQ(json.value(u"key"_s).toString(), key);
    EXPECT_EQ(json.value(u"k2"_s).toString(), key);
    EXPECT_EQ(json.value(u"id"_s).toString(), id);
    EXPECT_FALSE(json.contains(u"x"_s));
    EXPECT_EQ(json.value(u"arc"_s).toString(), u"C:\\zorvel\\status.txt"_s);
    // <MODO> has no quotes in the template, so it must become a JSON boolean and not a string.
    EXPECT_EQ(json.value(u"on"_s), QJsonValue(false));
    EXPECT_TRUE(FlujoWifi(u"<MODO>"_s, {}, {}, {}, true) == u"true"_s);
}

// The texts are compared to the letter, spacing included: with false as its last argument
// PreguntaReintentoLuz leaves two spaces after the verb, with true just one.
TEST(TextosLuces, BalloonAndQuestions)
{
    EXPECT_EQ(TextoCambioLuz(3, true), u"Encendiendo luz de la mesa 3"_s);
    EXPECT_EQ(TextoCambioLuz(12, false), u"Apagando luz de la mesa 12"_s);
    EXPECT_EQ(PreguntaEncenderLuz(4), u"Desea encender la luz de la mesa 4"_s);
    EXPECT_EQ(PreguntaReintentoLuz(4, true, false),
        u"No fue posible encender  la luz de la mesa 4 desea volver a intentar"_s);
    EXPECT_EQ(
        PreguntaReintentoLuz(4, false, false), u"No fue posible apagar  la luz de la mesa 4 desea volver a intentar"_s);
    EXPECT_EQ(
        PreguntaReintentoLuz(4, true, true), u"No fue posible encender la luz de la mesa 4 desea volver a intentar"_s);
}

/// A service over a settings file, a program folder and a scripted message service of its own;
/// `resultados` collects what it signals.
class Luces : public ::testing::Test
{
protected:
    // m_services holds plain pointers to members of this fixture, so they have to stay alive for
    // as long as the service does. The program folder is the temporary one and ends in a slash.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        m_valores.gRutaPrograma = m_dir.path() + u'/';
        m_services.settings = m_settings.get();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
    }

    // Call it once m_opciones, m_services and the settings are ready, since the service is built
    // from them here. A second call replaces the service but keeps the results and balloons
    // already collected. The service is also the context of both connections, so they end with it.
    void creaServicio()
    {
        m_servicio = std::make_unique<ServicioLuces>(m_services, ConMensajes(m_opciones, m_services));
        QObject::connect(m_servicio.get(), &ServicioLuces::cambiando, m_servicio.get(),
            [this](const QString &texto) { m_globos.append(texto); });
        QObject::connect(m_servicio.get(), &ServicioLuces::terminado, m_servicio.get(),
            [this](const ResultadoLuz &r) { m_resultados.push_back(r); });
    }

    /// Waits for the n-th result.
    bool espera(size_t n, int ms = 10000)
    {
        // Runs the event loop while waiting, which lets the service's sockets, processes and
        // timers advance. It returns false when the time is up. More than n results also count as
        // success, so a test that allows no extra result must check the size itself.
        return QTest::qWaitFor([&] { return m_resultados.size() >= n; }, ms);
    }

    /// Written as root writes the installation's settings: root's file, no one else may write it.
    void ajuste(const QString &nombre, const QString &valor)
    {
        // The mode is set after the write, so it depends neither on the umask nor on what an
        // earlier case left. A failed assertion here leaves this helper but not the calling test.
        ASSERT_TRUE(m_settings->writeString(u"Zorvel"_s, nombre, valor));
        ASSERT_EQ(::chmod(QFile::encodeName(m_settings->filePath()).constData(), 0644), 0);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_settings;
    ProgramValues m_valores;
    ::Test::ScriptedMessages m_mensajes;
    Services m_services;
    ServicioLuces::Opciones m_opciones;
    // Declared after the settings, values and messages it points to, so it is destroyed before
    // them.
    std::unique_ptr<ServicioLuces> m_servicio;
    // Texts of the signal cambiando, in order of arrival: one for each attempt, so a retry adds a
    // second.
    QStringList m_globos;
    std::vector<ResultadoLuz> m_resultados;
};

// A relay row for table 7, the number the expected balloons show. The default of 16 channels is a
// board the service accepts; a test passes 8 to have it refused.
CtrlLuz rele(const QString &ip, int pin, int canales = 16)
{
    CtrlLuz fila;
    fila.mesa = 7;
    fila.tipo = u"S"_s;
    fila.ip = ip;
    fila.pin = pin;
    fila.canales = canales;
    return fila;
}

TEST_F(Luces, RelayBoardGetsTheFrameOnItsPort)
{
    QTcpServer tablero;
    // Port 0 lets the system pick a free port, which is then handed to the service in place of its
    // usual one.
    ASSERT_TRUE(tablero.listen(QHostAddress::LocalHost, 0));
    m_opciones.puertoSain = tablero.serverPort();
    creaServicio();

    m_servicio->LucesSain(rele(u"127.0  .0  .1  "_s, 5), true);
    m_servicio->LucesSain(rele(u"127.0  .0  .1  "_s, 5), false);
    ASSERT_TRUE(espera(2));
    QByteArray recibido;
    // Two frames of 8 bytes make 16. The frames are joined in the order the connections are
    // accepted, so the comparison below also shows that "on" was sent before "off".
    while (recibido.size() < 16) {
        QTcpSocket *conexion = tablero.nextPendingConnection();
        if (!conexion) {
            ASSERT_TRUE(tablero.waitForNewConnection(5000));
            continue;
        }
        // Ends on a disconnect too, because the service may already have closed its side; the
        // bytes that arrived before that can still be read.
        while (conexion->bytesAvailable() < 8 && conexion->state() == QAbstractSocket::ConnectedState)
            conexion->waitForReadyRead(5000);
        recibido += conexion->readAll();
    }
    EXPECT_EQ(
        recibido.toHex(' '), QByteArray(hex("58 01 12 00 00 00 05 70") + hex("58 01 11 00 00 00 05 6F")).toHex(' '));
    for (const ResultadoLuz &r : m_resultados)
        EXPECT_EQ(r.estado, EstadoLuz::Hecho) << r.detalle.toStdString();
    EXPECT_EQ(m_globos, (QStringList { u"Encendiendo luz de la mesa 7"_s, u"Apagando luz de la mesa 7"_s }));
}

TEST_F(Luces, RelayBoardThatCannotBeSwitchedGetsNothing)
{
    QTcpServer tablero;
    ASSERT_TRUE(tablero.listen(QHostAddress::LocalHost, 0));
    m_opciones.puertoSain = tablero.serverPort();
    creaServicio();
    // Each row is refused for a different reason: a board with 8 channels is NoAdmitido, while an
    // address part of 300 or a relay of 300, which does not fit the frame's single byte, is Fallo.
    const struct
    {
        const char *nombre;
        CtrlLuz fila;
        EstadoLuz estado;
    } casos[] = {
        { "8 channels", rele(u"127.0.0.1"_s, 5, 8), EstadoLuz::NoAdmitido },
        { "bad address", rele(u"127.0.0.300"_s, 5), EstadoLuz::Fallo },
        { "relay beyond a byte", rele(u"127.0.0.1"_s, 300), EstadoLuz::Fallo },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        m_resultados.clear();
        m_servicio->LucesSain(c.fila, true);
        ASSERT_TRUE(espera(1));
        EXPECT_EQ(m_resultados.front().estado, c.estado);
        EXPECT_FALSE(m_resultados.front().detalle.isEmpty());
    }
    // The listener stays open through all the cases, so a connection made by one of them would be
    // waiting here.
    EXPECT_FALSE(tablero.waitForNewConnection(200));
}

TEST_F(Luces, UnreachableRelayBoardFailsWithinTheTimeOut)
{
    // A port nobody listens on.
    quint16 cerrado = 0;
    {
        // Listening and closing again yields a port that was free a moment ago; a connection to it
        // is refused at once.
        QTcpServer nadie;
        ASSERT_TRUE(nadie.listen(QHostAddress::LocalHost, 0));
        cerrado = nadie.serverPort();
    }
    // A listener whose queue is full: the connection is never answered.
    const int mudo = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(mudo, 0);
    sockaddr_in direccion {};
    direccion.sin_family = AF_INET;
    direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero, so the system chooses one; getsockname below writes it back into
    // direccion.
    ASSERT_EQ(::bind(mudo, reinterpret_cast<sockaddr *>(&direccion), sizeof direccion), 0);
    ASSERT_EQ(::listen(mudo, 0), 0);
    socklen_t largo = sizeof direccion;
    ASSERT_EQ(::getsockname(mudo, reinterpret_cast<sockaddr *>(&direccion), &largo), 0);
    // The sockets are kept here because destroying one would close its connection and could free
    // its place in the queue.
    std::vector<std::unique_ptr<QTcpSocket>> llenan;
    for (int i = 0; i < 8; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, ntohs(direccion.sin_port));
        // The first connection not made within 300 ms shows that the queue is full. How many fit
        // depends on the system, hence the loop of up to 8 instead of a fixed number.
        const bool entro = s->waitForConnected(300);
        llenan.push_back(std::move(s));
        if (!entro)
            break;
    }

    m_opciones.esperaConexion = 500ms;
    m_opciones.esperaEscritura = 500ms;
    // The closed port fails by refusal and the full one by time-out; both must end in one Fallo.
    // The options are set before creaServicio(), so each port gets a service of its own.
    for (const quint16 puerto : { cerrado, quint16(ntohs(direccion.sin_port)) }) {
        SCOPED_TRACE(puerto);
        m_opciones.puertoSain = puerto;
        creaServicio();
        m_resultados.clear();
        QElapsedTimer reloj;
        reloj.start();
        m_servicio->LucesSain(rele(u"127.0.0.1"_s, 5), true);
        ASSERT_TRUE(espera(1));
        // Given up by the service's own time-out, not the system's (which waits for minutes); the
        // bound leaves room for a loaded machine.
        EXPECT_LT(reloj.elapsed(), 500 + 9500);
        EXPECT_EQ(m_resultados.front().estado, EstadoLuz::Fallo);
        m_servicio.reset();
    }
    ::close(mudo);
}

/// Two connected pseudo-terminals made by socat, standing in for the cable to the board.
class PtyPar
{
public:
    // Without socat, or if the links do not appear within about 5 seconds (100 waits of 50 ms),
    // m_fd stays at -1 and listo() is false; callers must check that first.
    PtyPar(const QString &carpeta)
        : a(carpeta + u"/a"_s)
        , b(carpeta + u"/b"_s)
    {
        const QString socat = QStandardPaths::findExecutable(u"socat"_s);
        if (socat.isEmpty())
            return;
        // Raw mode without echo keeps the terminals from altering the bytes or sending them back,
        // so what is read at b is what was written at a.
        m_socat.start(socat, { u"pty,raw,echo=0,link="_s + a, u"pty,raw,echo=0,link="_s + b });
        for (int i = 0; i < 100 && !(QFile::exists(a) && QFile::exists(b)); ++i)
            QTest::qWait(50);
        // Not blocking, so that lee() can keep its time limit. O_NOCTTY keeps the terminal from
        // becoming the controlling one of the test process.
        m_fd = ::open(QFile::encodeName(b).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    }
    ~PtyPar()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Waits after the kill so that the process is gone before its QProcess is destroyed.
        m_socat.kill();
        m_socat.waitForFinished();
    }
    bool listo() const { return m_fd >= 0; }
    /// What reached the other end, waiting until `n` bytes came or two seconds passed.
    QByteArray lee(qsizetype n)
    {
        // The result may be shorter than n when time runs out, or longer, since a read takes up to
        // 64 bytes. No data and a read error are treated alike: wait 10 ms with the event loop
        // running, then try again.
        QByteArray leido;
        QElapsedTimer reloj;
        reloj.start();
        while (leido.size() < n && reloj.elapsed() < 2000) {
            char buf[64];
            const ssize_t r = ::read(m_fd, buf, sizeof buf);
            if (r > 0)
                leido.append(buf, r);
            else
                QTest::qWait(10);
        }
        return leido;
    }

    // The end whose path goes into the settings as the serial port; b is the end the test reads.
    const QString a;
    const QString b;

private:
    QProcess m_socat;
    int m_fd = -1;
};

// Adds a catalogue database to the fixture. The databases are created once for the whole suite and
// shared, so SetUp() empties CTRL_LUCES to keep the rows of one test from reaching the next.
class LucesMesa : public Luces
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        Luces::SetUp();
        s_db->cata().execute(u"Delete From CTRL_LUCES"_s);
        m_services.cataFIB = &s_db->cata();
        m_opciones.pausaSerie = 50ms;
    }
    // Adds a network controller for a table. The channels are fixed at 16, so a row of type S is a
    // board the service will switch.
    static void controlRed(int mesa, const QString &tipo, const QString &ip, int pin)
    {
        s_db->cata().execute(u"Insert Into CTRL_LUCES (MESA, TIPO, IP, PIN, CANALES, ID, \"KEY\") "
                             u"Values (:M, :T, :IP, :P, 16, 'id', 'key')"_s,
            { { u"M"_s, mesa }, { u"T"_s, tipo }, { u"IP"_s, ip }, { u"P"_s, pin } });
    }

    static inline std::unique_ptr<::Test::TestDatabases> s_db;
};

// Table 3 has both a serial row and a relay row, and the serial one must win. Tables 4 and 5 have
// just a network row, of type S and W, and table 6 has nothing, so switching it returns Ninguno.
TEST_F(LucesMesa, SerialMapWinsOverTheNetworkController)
{
    PtyPar par(m_dir.path());
    ASSERT_TRUE(par.listo()) << "socat made no pty pair (scripts/install-deps.sh installs socat)";
    QTcpServer tablero;
    ASSERT_TRUE(tablero.listen(QHostAddress::LocalHost, 0));
    m_opciones.puertoSain = tablero.serverPort();
    ajuste(u"ControlLuces"_s, u"3|com4|2"_s);
    // The port name in the map leads to the setting of that name, whose value is the device path;
    // here, one end of the pseudo-terminal pair.
    ajuste(u"Com4"_s, par.a);
    controlRed(3, u"S"_s, u"127.0.0.1"_s, 5);
    controlRed(4, u"S"_s, u"127.0.0.1"_s, 6);
    controlRed(5, u"W"_s, u"127.0.0.1"_s, 0);
    creaServicio();

    EXPECT_EQ(m_servicio->controlDe(4).tipo, ControlLuz::Sain);
    EXPECT_EQ(m_servicio->controlDe(5).tipo, ControlLuz::Wifi);
    EXPECT_EQ(m_servicio->controlDe(6).tipo, ControlLuz::Ninguno);
    EXPECT_EQ(m_servicio->CambiaLuz(6, true), ControlLuz::Ninguno);

    EXPECT_EQ(m_servicio->CambiaLuz(3, true), ControlLuz::Serie);
    ASSERT_TRUE(espera(1));
    // The command is a letter and the pin: E2 turns pin 2 on and A2 turns it off.
    EXPECT_EQ(par.lee(2), "E2");
    EXPECT_EQ(m_servicio->CambiaLuz(3, false), ControlLuz::Serie);
    ASSERT_TRUE(espera(2));
    EXPECT_EQ(par.lee(2), "A2");
    for (const ResultadoLuz &r : m_resultados)
        EXPECT_EQ(r.estado, EstadoLuz::Hecho) << r.detalle.toStdString();
    // The board is really listening on the configured port, so silence shows that the relay row of
    // table 3 was passed over.
    EXPECT_FALSE(tablero.waitForNewConnection(200)) << "the relay board of table 3 was used";
}

// COM5 leads to an ordinary file and COM6 to a path that does not exist, while LPT1 is not a COM
// name. The pin of -1 is what LeeControlLuces() gives for a pin that is no number. Each must end
// in Fallo.
TEST_F(LucesMesa, SerialPortThatIsNoDeviceIsNeverWritten)
{
    const QString archivo = m_dir.filePath(u"no-es-puerto"_s);
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ajuste(u"Com5"_s, archivo);
    ajuste(u"Com6"_s, m_dir.filePath(u"no-existe"_s));
    creaServicio();
    const struct
    {
        const char *nombre;
        ControLuz fila;
    } casos[] = {
        { "a file", { 1, u"COM5"_s, 2 } },
        { "a missing device", { 1, u"COM6"_s, 2 } },
        { "not a port name", { 1, u"LPT1"_s, 2 } },
        { "no pin", { 1, u"COM5"_s, -1 } },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        m_resultados.clear();
        m_servicio->Luces(c.fila, true);
        ASSERT_TRUE(espera(1));
        EXPECT_EQ(m_resultados.front().estado, EstadoLuz::Fallo);
    }
    // An ordinary file would accept the command bytes, so its size of 0 is the proof that nothing
    // was written.
    EXPECT_EQ(QFileInfo(archivo).size(), 0);
}

// Puts the flow template in the program folder and keeps a second folder for what the fake program
// records. The records outlive the flow, which the service deletes after the run.
class LucesWifi : public Luces
{
protected:
    void SetUp() override
    {
        Luces::SetUp();
        ASSERT_TRUE(m_obs.isValid());
        QFile plantilla(m_dir.filePath(u"wifi.json"_s));
        ASSERT_TRUE(plantilla.open(QIODevice::WriteOnly));
        plantilla.write(R"({"key":"<KEY>","id":"<ID>","arc":"<ARC>","on":<MODO>})");
    }

    /// An automation program: records its argument, the flow and its mode, and ends with `fin`.
    QString programa(const QByteArray &fin)
    {
        // The script adds one x per run to corridas, then saves the path it was given, a copy of
        // the flow and the flow's mode. `fin` decides the outcome: creating status.txt beside the
        // flow counts as success, "exit 3" as failure. The path is the same at every call, so a
        // later script replaces the earlier one.
        const QString ruta = m_dir.filePath(u"automatiza"_s);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray obs = QFile::encodeName(m_obs.path());
        f.write("#!/bin/sh\necho x >> '" + obs + "/corridas'\necho \"$1\" > '" + obs + "/ruta'\ncp \"$1\" '" + obs
            + "/flujo'\nstat -c %a \"$1\" > '" + obs + "/modo'\n" + fin + "\n");
        // Closing writes out the script before it is used; Linux can also refuse to run a file
        // that is still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return ruta;
    }
    // Empty when the record does not exist, which tests read as "the program never ran". Trimming
    // drops the last newline, so two runs read back as "x\nx".
    QByteArray observado(const QString &nombre) const
    {
        QFile f(m_obs.filePath(nombre));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
    // The id and the key contain quotes and backslashes, so the flow is valid JSON with the same
    // values just when both were escaped.
    CtrlLuz enchufe() const
    {
        CtrlLuz fila;
        fila.mesa = 9;
        fila.tipo = u"W"_s;
        fila.id = u"id\"con\\raras"_s;
        fila.key = u"cla\"ve\\"_s;
        return fila;
    }

    QTemporaryDir m_obs;
};

TEST_F(LucesWifi, FlowIsWrittenEscapedOwnerOnlyAndRemovedAfterTheRun)
{
    ajuste(u"ProgramaLucesWifi"_s, programa("touch \"$(dirname \"$1\")/status.txt\""));
    creaServicio();
    m_servicio->LucesWifi(enchufe(), true);
    ASSERT_TRUE(espera(1));
    EXPECT_EQ(m_resultados.front().estado, EstadoLuz::Hecho) << m_resultados.front().detalle.toStdString();
    // A run that succeeds must not ask the user anything.
    EXPECT_TRUE(m_mensajes.entries().isEmpty());
    EXPECT_EQ(m_globos, QStringList { u"Encendiendo luz de la mesa 9"_s });

    QJsonParseError error;
    const QJsonObject flujo = QJsonDocument::fromJson(observado(u"flujo"_s), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << observado(u"flujo"_s).toStdString();
    EXPECT_EQ(flujo.value(u"key"_s).toString(), enchufe().key);
    EXPECT_EQ(flujo.value(u"id"_s).toString(), enchufe().id);
    EXPECT_EQ(flujo.value(u"on"_s), QJsonValue(true));
    const QString ruta = QString::fromLocal8Bit(observado(u"ruta"_s));
    // The flow names a status file in its own folder, the same place where the script creates it.
    EXPECT_EQ(flujo.value(u"arc"_s).toString(), QFileInfo(ruta).absolutePath() + u"/status.txt"_s);
    // The script took the mode while it was running, so 600 holds at the moment the program reads
    // the key, not just afterwards.
    EXPECT_EQ(observado(u"modo"_s), "600");
    EXPECT_FALSE(QFileInfo::exists(ruta));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(ruta).absolutePath())) << "the flow's folder stayed";
    EXPECT_FALSE(QFileInfo(ruta).absolutePath().startsWith(QDir::homePath() + u"/.node-red"_s));
}

// With No there is one run and one balloon. With Yes there are two of each, but still a single
// question and a single result, because the failure of the second run is final.
TEST_F(LucesWifi, FailedRunAsksOnceWhetherToTryAgain)
{
    ajuste(u"ProgramaLucesWifi"_s, programa("exit 3"));
    creaServicio();
    const struct
    {
        const char *nombre;
        Gui::Button respuesta;
        QByteArray corridas;
    } casos[] = {
        { "No: one run", Gui::Button::No, "x" },
        { "Yes: a second run, also checked", Gui::Button::Yes, "x\nx" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The script appends to this record, so runs of the previous case would be counted again.
        QFile::remove(m_obs.filePath(u"corridas"_s));
        m_resultados.clear();
        m_globos.clear();
        m_mensajes.clearEntries();
        // Has to be set before the switch, since the question comes up while the failed run is
        // being handled.
        m_mensajes.answer(c.respuesta);
        m_servicio->LucesWifi(enchufe(), false);
        ASSERT_TRUE(espera(1));
        QTest::qWait(50); // a second result would be a fault
        ASSERT_EQ(m_resultados.size(), 1u);
        EXPECT_EQ(m_resultados.front().estado, EstadoLuz::Fallo);
        EXPECT_TRUE(m_resultados.front().detalle.contains(u"código 3"_s)) << m_resultados.front().detalle.toStdString();
        EXPECT_EQ(m_mensajes.texts(),
            QStringList { u"No fue posible apagar  la luz de la mesa 9 desea volver a intentar"_s });
        EXPECT_EQ(observado(u"corridas"_s), c.corridas);
        EXPECT_EQ(m_globos.size(), c.respuesta == Gui::Button::Yes ? 2 : 1);
    }
}

TEST_F(LucesWifi, WithoutAnAbsoluteProgramNothingRuns)
{
    const QString ruta = programa("touch \"$(dirname \"$1\")/status.txt\"");
    // The second value is the bare name "automatiza". The script of that name does exist in the
    // program folder, so the refusal comes from the path not being absolute.
    for (const QString &valor : { QString(), QFileInfo(ruta).fileName() }) {
        SCOPED_TRACE(valor.toStdString());
        ajuste(u"ProgramaLucesWifi"_s, valor);
        creaServicio();
        m_resultados.clear();
        m_servicio->LucesWifi(enchufe(), true);
        ASSERT_TRUE(espera(1));
        EXPECT_EQ(m_resultados.front().estado, EstadoLuz::NoConfigurado);
        EXPECT_TRUE(observado(u"corridas"_s).isEmpty());
    }
    EXPECT_TRUE(m_mensajes.entries().isEmpty());
}

// Each case starts from a state the service accepts, breaks one condition and expects a refusal
// that gives the matching reason.
TEST_F(LucesWifi, AProgramSomeoneElseCouldChooseOrChangeIsNeverRun)
{
    ASSERT_EQ(::geteuid(), 0u) << "the owners are set as root sets them";
    const QString ruta = programa("touch \"$(dirname \"$1\")/status.txt\"");
    const QByteArray ajustes = QFile::encodeName(m_settings->filePath());
    const QByteArray prog = QFile::encodeName(ruta);
    const QByteArray carpeta = QFile::encodeName(m_dir.path());
    constexpr uid_t NADIE = 65534;
    struct Caso
    {
        const char *nombre;
        std::function<int()> cambio; ///< 0 when done
        const char16_t *motivo; ///< part of the refusal
    };
    const Caso casos[] = {
        { "settings writable by the operators' group", [&] { return ::chmod(ajustes.constData(), 0664); },
            u"no es solo de root" },
        { "settings written by an operator", [&] { return ::chown(ajustes.constData(), NADIE, NADIE); },
            u"no es solo de root" },
        { "a program of another user", [&] { return ::chown(prog.constData(), NADIE, NADIE); },
            u"no pertenece a root" },
        { "a program the group may write", [&] { return ::chmod(prog.constData(), 0770); },
            u"otros usuarios pueden modificar" },
        { "a program in a folder anyone may write", [&] { return ::chmod(carpeta.constData(), 0777); },
            u"otros usuarios pueden modificar" },
    };
    // ajuste() puts the mode of the settings file back to 0644, and the three calls after it
    // restore the program and its folder. The owner of the settings file is restored at the end of
    // the pass, before the next write.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ajuste(u"ProgramaLucesWifi"_s, ruta);
        ASSERT_EQ(::chown(prog.constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(prog.constData(), 0700), 0);
        ASSERT_EQ(::chmod(carpeta.constData(), 0700), 0);
        ASSERT_EQ(c.cambio(), 0);
        m_mensajes.clearEntries();
        m_resultados.clear();
        creaServicio();
        // Switches twice on the same service: both attempts must give NoConfiable, yet the user
        // sees one message. Each pass builds a new service, so that message is due again in every
        // case.
        for (bool encendido : { true, false })
            m_servicio->LucesWifi(enchufe(), encendido);
        ASSERT_TRUE(espera(2));
        for (const ResultadoLuz &r : m_resultados) {
            EXPECT_EQ(r.estado, EstadoLuz::NoConfiable);
            EXPECT_TRUE(r.detalle.contains(QString::fromUtf16(c.motivo))) << r.detalle.toStdString();
        }
        EXPECT_TRUE(observado(u"corridas"_s).isEmpty()) << "the program ran";
        ASSERT_EQ(m_mensajes.texts().size(), 1) << "told once, not at every switch";
        EXPECT_TRUE(m_mensajes.texts().front().startsWith(u"No se cambió la luz de la mesa 9"_s));
        ASSERT_EQ(::chown(ajustes.constData(), 0, 0), 0);
    }
    // The last case leaves the folder open to everyone; without this the run through the link
    // below would be refused as well.
    ASSERT_EQ(::chmod(carpeta.constData(), 0700), 0);
    ASSERT_EQ(::chown(prog.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(prog.constData(), 0700), 0);

    // The same program, root's alone, named through a link: it runs, by its own path.
    const QString enlace = m_dir.filePath(u"enlace"_s);
    ASSERT_TRUE(QFile::link(ruta, enlace));
    ajuste(u"ProgramaLucesWifi"_s, enlace);
    m_resultados.clear();
    creaServicio();
    m_servicio->LucesWifi(enchufe(), true);
    ASSERT_TRUE(espera(1));
    EXPECT_EQ(m_resultados.front().estado, EstadoLuz::Hecho) << m_resultados.front().detalle.toStdString();
    EXPECT_EQ(observado(u"corridas"_s), "x");
}

// Unlike a failed run, a missing template gives Fallo without offering a retry, and the program is
// never started.
TEST_F(LucesWifi, MissingTemplateIsReportedWithoutAQuestion)
{
    ajuste(u"ProgramaLucesWifi"_s, programa("touch \"$(dirname \"$1\")/status.txt\""));
    ASSERT_TRUE(QFile::remove(m_dir.filePath(u"wifi.json"_s)));
    creaServicio();
    m_servicio->LucesWifi(enchufe(), true);
    ASSERT_TRUE(espera(1));
    EXPECT_EQ(m_resultados.front().estado, EstadoLuz::Fallo);
    EXPECT_TRUE(observado(u"corridas"_s).isEmpty());
    EXPECT_TRUE(m_mensajes.entries().isEmpty());
}

} // namespace
