/*
 * Starts a private copy of the real program against temporary databases, waits until it is
 * attached to the catalog, sends it SIGTERM and requires an orderly exit with code 0. The copy
 * gets its settings, login and state folder through files in a temporary folder and environment
 * variables, so everything must be in place before the process starts. The database's own list of
 * attachments tells the test when the program is ready.
 */
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Whether a process of that executable name is attached to the database.
bool conectado(Fb::Connection &cata, const QString &ejecutable)
{
    // MON$ATTACHMENTS is Firebird's table of current connections. The slash put before the name
    // makes the whole last path component match: "/tmp/x/zvterm42" ends with "/zvterm42", while
    // "/tmp/x/otrozvterm42" does not.
    const Fb::RowSet filas = cata.select(u"Select MON$REMOTE_PROCESS From MON$ATTACHMENTS"_s);
    for (int i = 0; i < filas.size(); ++i)
        if (filas.value(i, u"MON$REMOTE_PROCESS"_s).toString().endsWith(u'/' + ejecutable))
            return true;
    return false;
}

TEST(Terminacion, ASignalWhileTheLoginIsUpEndsTheProgram)
{
    ::Test::TestDatabases pareja;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A name of its own: the program refuses to start when another copy of its name runs.
    const QString ejecutable = u"zvterm%1"_s.arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZORVEL_EXE), dir.filePath(ejecutable)));
    // The style file is taken from beside the built program and put beside the copy.
    const QString estilo = QFileInfo(QStringLiteral(ZORVEL_EXE)).dir().filePath(u"IcebergClassico.vsf"_s);
    ASSERT_TRUE(QFile::copy(estilo, dir.filePath(u"IcebergClassico.vsf"_s)));
    QFile ajustes(dir.filePath(u"settings.ini"_s));
    ASSERT_TRUE(ajustes.open(QIODevice::WriteOnly));
    ajustes.write(
        u"[Zorvel]\nServidor=%1\nDirectorio BD=%2\nClaveDerechos=prueba\n"_s.arg(pareja.server(), pareja.directory())
            .toUtf8());
    // Closing flushes the text to disk before the program is started and reads it.
    ajustes.close();

    const Fb::Login login = Fb::Login::fromDeployment();
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(u"ZORVEL_SETTINGS"_s, ajustes.fileName());
    entorno.insert(u"XDG_STATE_HOME"_s, dir.filePath(u"estado"_s));
    entorno.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    entorno.insert(u"ISC_USER"_s, login.user);
    entorno.insert(u"ISC_PASSWORD"_s, login.password);
    QProcess programa;
    programa.setProcessEnvironment(entorno);
    programa.setProcessChannelMode(QProcess::ForwardedChannels);
    programa.start(dir.filePath(ejecutable), {});
    ASSERT_TRUE(programa.waitForStarted(10000));

    // The login dialog is up once the program attached to the catalog.
    bool arriba = false;
    // At most 300 polls 100 ms apart, so about 30 seconds plus the time of the queries.
    for (int i = 0; i < 300 && !arriba && programa.state() == QProcess::Running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        arriba = conectado(pareja.cata(), ejecutable);
    }
    ASSERT_TRUE(arriba) << "the login dialog never attached";

    programa.terminate(); // SIGTERM
    const bool termino = programa.waitForFinished(10000);
    // A program that ignored the signal is killed and waited for, so no process outlives the test;
    // the expectation below still reports the failure.
    if (!termino) {
        programa.kill();
        programa.waitForFinished(5000);
    }
    EXPECT_TRUE(termino) << "the login dialog stayed up after SIGTERM";
    // A process that merely died of SIGTERM would also count as finished, but with CrashExit. Only
    // a program that handles the signal and returns passes this check.
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0);
}

} // namespace
