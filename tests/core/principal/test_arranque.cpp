/*
 * Runs the start-up sequence and its small helper functions with recorded callbacks in place of
 * windows. The fixture writes the settings, hands EjecutaArranque the steps built by pasos(), and
 * then compares three things: the returned result, the step names collected in m_pasos and the
 * messages collected in m_messages. Table rows share one fixture object, so each loop that
 * compares steps or messages empties both records before it starts the program again. The tests at
 * the end need no fixture: they pass values straight to the functions for the money format, serial
 * ports and the assistant's position.
 */
#include <unistd.h>

#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/fb/value.h"
#include "platform/settings/store.h"
#include "core/principal/arranque.h"
#include "core/rutinas/procesos.h"
#include "tests/support/scriptedmessages.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A settings file of its own and a record of the start-up steps that ran.
class ArranqueTest : public ::testing::Test
{
protected:
    // The rights key is stored here so that tests about other conditions get past the check for
    // it. The server is left out, so a test that must reach Ejecutar has to write Servidor itself.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        ASSERT_TRUE(m_store->createSection(u"Zorvel"_s));
        ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"ClaveDerechos"_s, u"clave"_s));
    }

    // Builds the steps with fixed answers for the process count and the login. The arguments are
    // captured by value, but the callbacks also hold the fixture's address, so the returned object
    // must not be used after the test ends.
    PasosArranque pasos(int procesos, bool acceso)
    {
        PasosArranque p;
        p.nombreEjecutable = u"Zorvel"_s;
        p.cuentaProcesos = [this, procesos](const QString &nombre) {
            m_nombreContado = nombre;
            return procesos;
        };
        // The explicit return type matters: without it the lambda would return a copy, and what
        // the start-up writes would not reach m_values, which the database name test reads
        // afterwards.
        p.creaPrincipal = [this]() -> ProgramValues & {
            m_pasos << u"crea"_s;
            return m_values;
        };
        p.ejecutaAcceso = [this, acceso] {
            m_pasos << u"acceso"_s;
            return acceso;
        };
        p.muestraPrincipal = [this] { m_pasos << u"muestra"_s; };
        p.liberaPrincipal = [this] { m_pasos << u"libera"_s; };
        // The error flag survives only as the icon. The tests here compare the kind and text of a
        // message, not its icon.
        p.avisa = [this](const QString &texto, bool error) {
            m_messages.standardMessage(texto, error ? Gui::Icon::Error : Gui::Icon::Information);
        };
        return p;
    }

    // Declared before the store, and so destroyed after it: the folder outlives the object that
    // works on a file inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_store;
    ::Test::ScriptedMessages m_messages;
    ProgramValues m_values;
    QStringList m_pasos;
    QString m_nombreContado;
};

// Each row gives the conditions and the exact list of steps. An empty list means the guard refused
// before the main window was created. Once "crea" has run, a start that is turned down must end
// with "libera" and must not reach "muestra".
TEST_F(ArranqueTest, FollowsTheOrderAndStopsWhereItMust)
{
    const QString sinServidor = MensajeSinServidor(m_store->filePath());
    const struct
    {
        const char *name;
        int procesos;
        QString servidor;
        bool acceso;
        ResultadoArranque esperado;
        QStringList pasos;
        QString mensaje;
        // Rows that leave this out get a usable key through the default initializer; the last row
        // overrides it with an empty string.
        QString clave = u"clave"_s;
    } cases[] = {
        { "runs", 1, u"localhost"_s, true, ResultadoArranque::Ejecutar, { u"crea"_s, u"acceso"_s, u"muestra"_s }, {} },
        { "login refused", 1, u"localhost"_s, false, ResultadoArranque::AccesoNegado,
            { u"crea"_s, u"acceso"_s, u"libera"_s }, {} },
        { "second copy", 2, u"localhost"_s, true, ResultadoArranque::SegundaCopia, {}, MensajeSegundaCopia() },
        { "third copy", 3, u"localhost"_s, true, ResultadoArranque::SegundaCopia, {}, MensajeSegundaCopia() },
        { "empty server", 1, QString(), true, ResultadoArranque::SinServidor, { u"crea"_s, u"libera"_s },
            sinServidor },
        { "blank server", 1, u"   "_s, true, ResultadoArranque::SinServidor, { u"crea"_s, u"libera"_s },
            sinServidor },
        { "tab and blanks", 1, u" \t "_s, true, ResultadoArranque::SinServidor, { u"crea"_s, u"libera"_s },
            sinServidor },
        // Without the key no user's rights decipher: every menu would stay disabled after the login.
        { "no rights key", 1, u"localhost"_s, true, ResultadoArranque::SinClaveDerechos, { u"crea"_s, u"libera"_s },
            MensajeSinClaveDerechos(m_store->filePath()), QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_pasos.clear();
        m_messages.clearEntries();
        // Both values are written for every row, even when unchanged, because the file keeps what
        // the previous row stored: a blank server would otherwise spoil the "no rights key" row.
        ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"Servidor"_s, c.servidor));
        ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"ClaveDerechos"_s, c.clave));

        const ResultadoArranque result = EjecutaArranque(pasos(c.procesos, c.acceso), *m_store);

        EXPECT_EQ(result, c.esperado);
        EXPECT_EQ(m_pasos, c.pasos);
        if (c.mensaje.isEmpty()) {
            EXPECT_TRUE(m_messages.entries().isEmpty());
        } else {
            // An ASSERT rather than an EXPECT, since last() below needs an entry to read.
            ASSERT_EQ(m_messages.entries().size(), 1);
            EXPECT_EQ(m_messages.last().kind, ::Test::ScriptedMessages::Kind::Standard);
            EXPECT_EQ(m_messages.last().text, c.mensaje);
        }
    }
}

TEST_F(ArranqueTest, MessagesReadAsTheSystemWritesThem)
{
    EXPECT_EQ(MensajeSegundaCopia(),
        u"Ya se encuentra ejecutando el sistema de \"Zorvel\", NO es posible ejecutarlo mas de 1 vez, "
        u"cierre o verifique que no este minimizado en la parte inferior derecha"_s);
    // The system's text first, then which program that is and what to do when it finds nothing.
    const QString sinServidor = MensajeSinServidor(u"/etc/zorvel/settings/settings.ini"_s);
    // Only the beginning is compared literally; the checks below look for the path and the command
    // anywhere in the text, so the wording around them can change.
    EXPECT_TRUE(sinServidor.startsWith(u"Configure El Servidor Con \"Configuración De Acceso A Base De Datos\" "
                                       u"(el programa Dravon)"_s))
        << sinServidor.toStdString();
    EXPECT_TRUE(sinServidor.contains(u"/etc/zorvel/settings/settings.ini"_s));
    EXPECT_TRUE(sinServidor.contains(u"zorvel-initdb --setting Servidor="_s));
    EXPECT_TRUE(MensajeSinClaveDerechos(u"/x.ini"_s).contains(u"zorvel-initdb --setting ClaveDerechos="_s));
}

TEST_F(ArranqueTest, GuardCountsTheProgramsOwnName)
{
    (void)EjecutaArranque(pasos(1, true), *m_store);
    // The result above is discarded because no server is configured in this test; what counts is
    // the name that reached cuentaProcesos.
    EXPECT_EQ(m_nombreContado, u"Zorvel"_s);
}

TEST_F(ArranqueTest, AnotherRunningCopyOfTheSameUserIsRefused)
{
    // Stand-ins for the program under a name no other process has; the guard compares
    // names without regard to case. One copy is "this one"; a second means another is running.
    const QString nombre = u"ZorvelGuarda%1"_s.arg(QCoreApplication::applicationPid());
    // Both copies need the same file name to be counted together, so each one goes into its own
    // folder, c0 and c1.
    QProcess copias[2];
    for (int i = 0; i < 2; ++i) {
        const QString ruta = m_dir.filePath(u"c%1/"_s.arg(i)) + nombre;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(ruta).path()));
        ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, ruta));
        // The copies live for 30 seconds, so the whole table has to finish within that time or the
        // counts would drop by themselves.
        copias[i].start(ruta, { u"30"_s });
        ASSERT_TRUE(copias[i].waitForStarted());
    }

    ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"Servidor"_s, u"localhost"_s));
    // The guard counts the copies of the user starting the program: both copies are ours, so
    // another user (another real uid) starting it is not blocked by them.
    const struct
    {
        const char *caso;
        // The uid handed to the count, not one that a process is started under: getuid() + 1
        // simply matches neither copy.
        uid_t usuario;
        bool otraCorriendo;
        ResultadoArranque resultado;
    } cases[] = {
        { "another copy of ours running", ::getuid(), true, ResultadoArranque::SegundaCopia },
        { "another user's copies running", ::getuid() + 1, true, ResultadoArranque::Ejecutar },
        { "alone", ::getuid(), false, ResultadoArranque::Ejecutar },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caso);
        // Killing the second copy is not undone, so the "alone" row must stay last. Waiting for it
        // to finish makes sure it is gone before the count, which then finds one copy and lets the
        // start go on.
        if (!c.otraCorriendo) {
            copias[1].kill();
            copias[1].waitForFinished();
        }
        m_pasos.clear();
        m_messages.clearEntries();
        // The 0 has no effect, because cuentaProcesos is replaced below by the real count. The
        // lower-case name exercises the comparison without regard to case.
        PasosArranque p = pasos(0, true);
        p.nombreEjecutable = nombre.toLower();
        p.cuentaProcesos = [&c](const QString &n) { return CuentaProcesosDelUsuario(n, c.usuario); };
        const ResultadoArranque result = EjecutaArranque(p, *m_store);
        EXPECT_EQ(result, c.resultado);
        // Both expectations follow from the result: a refused copy shows the message and runs no
        // step, while an accepted one runs steps and does not show it.
        EXPECT_EQ(m_messages.shown(MensajeSegundaCopia()), c.resultado == ResultadoArranque::SegundaCopia);
        EXPECT_EQ(m_pasos.isEmpty(), c.resultado == ResultadoArranque::SegundaCopia);
    }
    copias[0].kill();
    copias[0].waitForFinished();
}

TEST_F(ArranqueTest, ASettingsFileThatCannotBeUsedIsReportedAsSuchNotAsAMissingServer)
{
    const QString ruta = m_store->filePath();
    // The link's target is a readable file with a server in it, so the refusal must come from the
    // link itself and not from its content.
    const QString ajeno = m_dir.filePath(u"ajeno.ini"_s);
    {
        QFile file(ajeno);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Zorvel]\nServidor=localhost\n");
    }
    const struct
    {
        const char *caso;
        // An ASSERT that fails inside one of these lambdas leaves only the lambda; the loop body
        // goes on and its own checks still run.
        std::function<void()> prepara;
        const char16_t *motivo;
    } cases[] = {
        { "damaged",
            [&] {
                QFile file(ruta);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                // The explicit length keeps a NUL byte in the file. The text before it takes 9 + 9
                // + 3 = 21 bytes, so 22 includes the first NUL; without a length the array would
                // end just before it.
                file.write(QByteArray("[Zorvel]\nServidor=loc\0\0\0", 22));
            },
            u"dañado" },
        { "a symbolic link", [&] { ASSERT_TRUE(QFile::link(ajeno, ruta)); }, u"enlace simbólico" },
        { "a folder", [&] { ASSERT_TRUE(QDir().mkdir(ruta)); }, u"no es un archivo normal" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caso);
        // The previous row may have left a file, a link or a folder at this path. The first call
        // removes a file or the link without touching its target, the second an empty folder; the
        // call that does not apply just fails.
        QFile::remove(ruta);
        QDir().rmdir(ruta);
        c.prepara();
        m_pasos.clear();
        m_messages.clearEntries();
        EXPECT_EQ(EjecutaArranque(pasos(1, true), *m_store), ResultadoArranque::ConfiguracionIlegible);
        EXPECT_EQ(m_pasos, (QStringList { u"crea"_s, u"libera"_s }));
        ASSERT_EQ(m_messages.entries().size(), 1);
        EXPECT_FALSE(m_messages.shown(MensajeSinServidor(m_store->filePath())));
        EXPECT_TRUE(m_messages.last().text.contains(QString::fromUtf16(c.motivo)))
            << m_messages.last().text.toStdString();
        EXPECT_TRUE(m_messages.last().text.contains(ruta));
    }
}

TEST_F(ArranqueTest, DatabaseNamesGlueServerDirectoryAndFile)
{
    const struct
    {
        QString servidor;
        QString directorio;
        QString catalogos;
        QString datos;
    } cases[] = {
        { u"  localhost "_s, u" /var/lib/zorvel/ "_s, u"localhost:/var/lib/zorvel/CATAZORVEL.FDB"_s,
            u"localhost:/var/lib/zorvel/DATOSZORVEL.FDB"_s },
        // A folder saved without its last separator still names the files inside it.
        { u"servidor"_s, u"/var/lib/zorvel"_s, u"servidor:/var/lib/zorvel/CATAZORVEL.FDB"_s,
            u"servidor:/var/lib/zorvel/DATOSZORVEL.FDB"_s },
        { u"servidor"_s, u"C:\\Datos"_s, u"servidor:C:\\Datos\\CATAZORVEL.FDB"_s,
            u"servidor:C:\\Datos\\DATOSZORVEL.FDB"_s },
        { u"192.168.1.5"_s, u"C:\\Datos\\"_s, u"192.168.1.5:C:\\Datos\\CATAZORVEL.FDB"_s,
            u"192.168.1.5:C:\\Datos\\DATOSZORVEL.FDB"_s },
    };
    // The names are checked through a full start, which carries both settings into m_values. Outer
    // blanks are dropped, and a folder without a final separator gets one of its own style:
    // "C:\Datos" gains a backslash, "/var/lib/zorvel" a slash.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.directorio.toStdString());
        ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"Servidor"_s, c.servidor));
        ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"Directorio BD"_s, c.directorio));
        ASSERT_EQ(EjecutaArranque(pasos(1, true), *m_store), ResultadoArranque::Ejecutar);
        EXPECT_EQ(NombreBaseDatos(m_values, QString::fromUtf16(ARCHIVO_CATALOGOS)), c.catalogos);
        EXPECT_EQ(NombreBaseDatos(m_values, QString::fromUtf16(ARCHIVO_DATOS)), c.datos);
    }
}

TEST(Decimales, MoneyFormatFollowsTheParameter)
{
    LocaleFormat pesos;
    pesos.currencySymbol = u"$"_s;
    // As the table shows, 0 puts the symbol directly before the number, and 3 below puts it after
    // the number with a space between.
    pesos.currencyFormat = 0;
    LocaleFormat euros;
    euros.currencySymbol = u"€"_s;
    euros.currencyFormat = 3;
    const struct
    {
        const char *name;
        Fb::Value decimales;
        LocaleFormat locale;
        int numDecimales;
        QString formato;
    } cases[] = {
        { "NULL", Fb::Value(), pesos, 0, u"$,0"_s },
        { "N", Fb::Value(u"N"_s), pesos, 0, u"$,0"_s },
        { "S", Fb::Value(u"S"_s), pesos, 2, u"$,0.00"_s },
        { "lower-case s is not S", Fb::Value(u"s"_s), pesos, 0, u"$,0"_s },
        { "S after the symbol", Fb::Value(u"S"_s), euros, 2, u",0.00 €"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh values for each row, so the two decimals of an "S" row cannot carry over into the
        // next.
        ProgramValues values;
        AplicaDecimales(values, c.decimales, c.locale);
        EXPECT_EQ(values.gNumDecimales, c.numDecimales);
        EXPECT_EQ(values.gFormatoMoneda, c.formato);
    }
}

TEST(Puertos, OnlyComWrittenExactlyNamesASerialPort)
{
    // The comparison respects case and does not trim: "Com12" passes, while "COM1" and " Com1" do
    // not.
    const struct
    {
        QString valor;
        bool serie;
    } cases[] = {
        { u"Com1"_s, true },
        { u"Com12"_s, true },
        { u"COM1"_s, false },
        { u"com1"_s, false },
        { u"Lpt1"_s, false },
        { u" Com1"_s, false },
        { QString(), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.valor.toStdString());
        EXPECT_EQ(EsPuertoSerie(c.valor), c.serie);
    }
}

TEST(Asistente, StandsAtTheRightEdgeCentredVertically)
{
    // The x is left + width - assistant width: 1366 - 128 = 1238, and 1920 + 1280 - 100 = 3100.
    // QRect::right() is one pixel less than left + width, so using it would shift the result.
    const struct
    {
        QRect monitor;
        QSize asistente;
        QPoint esperado;
    } cases[] = {
        { QRect(0, 0, 1366, 768), QSize(128, 128), QPoint(1238, 320) },
        // Halves go to the even pixel: 384 - 64.5 = 319.5 -> 320, 384 - 63.5 = 320.5 -> 320.
        { QRect(0, 0, 1366, 768), QSize(128, 129), QPoint(1238, 320) },
        { QRect(0, 0, 1366, 768), QSize(128, 127), QPoint(1238, 320) },
        // A second monitor to the right of the first.
        { QRect(1920, 0, 1280, 1024), QSize(100, 100), QPoint(3100, 462) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asistente.height());
        EXPECT_EQ(PosicionAsistente(c.monitor, c.asistente), c.esperado);
    }
}

} // namespace
