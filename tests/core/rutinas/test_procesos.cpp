/*
 * Tests process counting, program launching, environment reading and serial port setup against the
 * real operating system. Programs are stood in for by copies of sleep and small shell scripts in a
 * temporary directory, and running ones are found again through /proc. Launching returns before
 * the program has finished, so those tests poll with waitFor(); the waiting variant is checked
 * straight after it returns. The serial test uses a pair of pseudo-terminals made by socat. All of
 * this needs a Linux system.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "core/rutinas/procesos.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A program name of this test process's own: ctest runs several test programs at once, and
/// other runs may share the machine.
QString unico(const QString &base)
{
    // For process id 432 and "ZvCaja" this gives ZvCaja_432x. The closing letter keeps it from
    // being the beginning of ZvCaja_4321x.
    return base + u"_%1x"_s.arg(QCoreApplication::applicationPid());
}

class Procesos : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Programs launched by EjecutaPrograma have no QProcess here to end them, so they are found by
    // their file and killed. This has to happen while m_dir exists: once the file is deleted, the
    // /proc link no longer reads as the plain path.
    void TearDown() override
    {
        for (qint64 pid : pidsOf(m_started))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    /// A copy of sleep under a name of our own; the processes it runs are killed at the end.
    QString copyOfSleep(const QString &name)
    {
        // A real copy is needed. With a symbolic link, /proc would show the original sleep and
        // pidsOf() would not find the process.
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(QFile::copy(QStandardPaths::findExecutable(u"sleep"_s), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_started << path;
        return path;
    }

    // Writes an executable shell script. Its process runs the shell's own file, so pidsOf() cannot
    // find it; scripts must therefore end by themselves.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + '\n');
        // Closed before it is used, both to flush the text and because Linux refuses to execute a
        // file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    /// Ids of the running processes started from these files.
    static QList<qint64> pidsOf(const QStringList &programs)
    {
        QList<qint64> pids;
        const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            // Entries of /proc that are not numbers are no processes. A process that ends
            // meanwhile, or whose link cannot be read, gives an empty target and is skipped.
            if (ok && programs.contains(QFile::symLinkTarget(u"/proc/"_s + entry + u"/exe"_s)))
                pids << pid;
        }
        return pids;
    }

    // Polls for up to 200 × 25 ms, about 5 seconds, and stops as soon as the condition holds. The
    // condition is evaluated once more for the result, so it must be harmless to repeat.
    static bool waitFor(const std::function<bool()> &condition)
    {
        for (int i = 0; i < 200 && !condition(); ++i)
            QThread::msleep(25);
        return condition();
    }

    QTemporaryDir m_dir;
    QStringList m_started;
};

TEST_F(Procesos, CuentaProcesosCountsEveryCopyWhateverTheCaseAndTheExeEnding)
{
    // This test program itself; other copies of it come and go while ctest runs.
    EXPECT_GE(CuentaProcesos(u"test_core"_s), 1);
    EXPECT_GE(CuentaProcesos(u"TEST_CORE.EXE"_s), 1);

    const QString nombre = unico(u"ZvCaja"_s);
    const QString program = copyOfSleep(nombre);
    // Both are ended when the test leaves this scope, since destroying a QProcess kills its
    // running program.
    QProcess first, second;
    first.start(program, { u"30"_s });
    second.start(program, { u"30"_s });
    ASSERT_TRUE(first.waitForStarted() && second.waitForStarted());

    const struct
    {
        // The name must match whole, apart from case and one ".exe" ending. One letter less finds
        // nothing, ".exe.exe" still has an ending left after the first is removed, and ".exe"
        // alone must not match every process.
        QString nombre;
        int cuantos;
    } cases[] = {
        { nombre, 2 },
        { nombre.toUpper() + u".EXE"_s, 2 },
        { nombre.toLower() + u".Exe"_s, 2 },
        { nombre.chopped(1), 0 },
        { nombre + u".exe.exe"_s, 0 },
        { u".exe"_s, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nombre.toStdString());
        EXPECT_EQ(CuentaProcesos(c.nombre), c.cuantos);
        EXPECT_EQ(ProcesoActivo(c.nombre), c.cuantos > 0);
    }
}

// Asking for a program that is already running counts as success: the second call returns true,
// yet the number of copies stays at one.
TEST_F(Procesos, EjecutaProgramaDoesNotStartASecondCopy)
{
    const QString nombre = unico(u"ZvDisenador"_s);
    const QString program = copyOfSleep(nombre);
    ASSERT_TRUE(EjecutaPrograma(u"\""_s + program + u"\""_s, u"\"30\""_s));
    ASSERT_TRUE(waitFor([&] { return CuentaProcesos(nombre) == 1; }));
    EXPECT_TRUE(EjecutaPrograma(u"\""_s + program + u"\""_s, u"\"30\""_s));
    // Gives a wrongly started second copy time to appear; counting at once could miss it.
    QThread::msleep(200);
    EXPECT_EQ(CuentaProcesos(nombre), 1);
}

TEST_F(Procesos, EjecutaProgramaSplitsItsParametersLikeACommandLineWithoutAShell)
{
    // The script writes one argument per line to a temporary name and then renames it, so once
    // args.txt exists its content is complete.
    const QString out = m_dir.filePath(u"args.txt"_s);
    const QString program = script(u"ZvFormatos"_s,
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + QFile::encodeName(out) + ".tmp\"; mv \""
            + QFile::encodeName(out) + ".tmp\" \"" + QFile::encodeName(out) + '"');
    // Quotes hold the path with blanks together and are then removed. The semicolon and $HOME must
    // arrive untouched, which shows that no shell reads the line: two arguments, not three or
    // more.
    ASSERT_TRUE(EjecutaPrograma(program, u"\"/ruta con blancos/Ticket.Rep\" otro;$HOME"_s));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(out); }));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("/ruta con blancos/Ticket.Rep\notro;$HOME\n"));
}

TEST_F(Procesos, EjecutaProgramaReportsAFileThatDoesNotExist)
{
    EXPECT_FALSE(EjecutaPrograma(m_dir.filePath(u"Repmandxp.exe"_s), QString()));
}

// Covers the ways a run can end: exit code 0, another exit code, a program that cannot start, and
// a timeout. Only the first counts as succeeded().
TEST_F(Procesos, ShellExecuteAndWaitWaitsForTheProgramAndReportsFailure)
{
    const Sys::RunResult bien = ShellExecute_AndWait(script(u"bien"_s, "exit 0"), {});
    EXPECT_TRUE(bien.succeeded());

    const Sys::RunResult mal = ShellExecute_AndWait(script(u"mal"_s, "exit 4"), {});
    EXPECT_EQ(mal.outcome, Sys::RunResult::Outcome::Finished);
    EXPECT_EQ(mal.exitCode, 4);
    EXPECT_FALSE(mal.succeeded());

    const Sys::RunResult falta = ShellExecute_AndWait(m_dir.filePath(u"node-red"_s), {});
    EXPECT_EQ(falta.outcome, Sys::RunResult::Outcome::FailedToStart);
    EXPECT_FALSE(falta.error.isEmpty());

    const QString nombre = unico(u"ZvLento"_s);
    // The program would sleep for 60 seconds but is given 300 ms. A timeout must also end it,
    // hence the count of zero right afterwards.
    const Sys::RunResult lento = ShellExecute_AndWait(copyOfSleep(nombre), { u"60"_s }, 300);
    EXPECT_EQ(lento.outcome, Sys::RunResult::Outcome::TimedOut);
    EXPECT_EQ(CuentaProcesos(nombre), 0);

    // The call returns only once the program has done its work.
    const QString marca = m_dir.filePath(u"status.txt"_s);
    // The script delays 0.3 seconds before creating the file, and the check below does not poll,
    // so a call that returned early would fail.
    ASSERT_TRUE(ShellExecute_AndWait(script(u"flujo"_s, "sleep 0.3; echo ok > \"$1\""), { marca }).succeeded());
    EXPECT_TRUE(QFile::exists(marca));
}

// A variable set to nothing and one that is not set give the same empty result, so a caller cannot
// tell them apart.
TEST(LeeVariableEntorno, ReadsTheValueOrNothing)
{
    qputenv("ZV_PRUEBA_ENTORNO", "C:\\Usuarios\\José Pérez");
    EXPECT_EQ(LeeVariableEntorno(u"ZV_PRUEBA_ENTORNO"_s), u"C:\\Usuarios\\José Pérez"_s);
    qputenv("ZV_PRUEBA_ENTORNO", "");
    EXPECT_EQ(LeeVariableEntorno(u"ZV_PRUEBA_ENTORNO"_s), QString());
    qunsetenv("ZV_PRUEBA_ENTORNO");
    EXPECT_EQ(LeeVariableEntorno(u"ZV_PRUEBA_ENTORNO"_s), QString());
}

// The port name is only a key: the settings map Com3 to a device path, and here that path is one
// end of a pseudo-terminal pair. The result is read back with stty, independently of the code
// under test.
TEST(ConfiguraPuerto, ConfiguresTheDeviceTheSettingsNameForThePort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socat = QStandardPaths::findExecutable(u"socat"_s);
    ASSERT_FALSE(socat.isEmpty()) << "socat is needed (scripts/install-deps.sh installs it)";
    const QString a = dir.filePath(u"a"_s);
    QProcess pair;
    pair.start(socat, { u"pty,raw,echo=0,link="_s + a, u"pty,raw,echo=0,link="_s + dir.filePath(u"b"_s) });
    ASSERT_TRUE(pair.waitForStarted());
    // A started socat has not necessarily created its links yet, so wait for up to 100 × 50 ms.
    for (int i = 0; i < 100 && !QFile::exists(a); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(a));

    Settings::Store settings(dir.filePath(u"settings.ini"_s));
    ASSERT_TRUE(settings.writeString(u"Zorvel"_s, u"Com3"_s, a));
    ASSERT_TRUE(settings.writeString(u"Zorvel"_s, u"Com4"_s, dir.filePath(u"missing"_s)));

    // 4800 baud, parity code 0, 8 data bits and stop-bits code 2, which must come out as two stop
    // bits.
    EXPECT_TRUE(ConfiguraPuerto(u"Com3"_s, 4800, 0, 8, 2, settings));
    QProcess stty;
    stty.start(u"stty"_s, { u"-F"_s, a, u"-a"_s });
    ASSERT_TRUE(stty.waitForFinished());
    const QString shown = QString::fromLocal8Bit(stty.readAllStandardOutput());
    EXPECT_TRUE(shown.contains(u"speed 4800 baud"_s)) << shown.toStdString();
    // The leading blank matters: stty prints "-cstopb" when the setting is off, and that would
    // contain the bare word as well.
    EXPECT_TRUE(shown.contains(u" cstopb"_s)) << shown.toStdString();

    // The last two cases name Com3, which was configured successfully above, so only the unknown
    // code can be the cause of the refusal.
    const struct
    {
        const char *label;
        QString puerto;
        int paridad;
        int parada;
    } fallan[] = {
        { "device missing", u"Com4"_s, 0, 0 },
        { "not a serial port name", u"Lpt1"_s, 0, 0 },
        { "unknown parity code", u"Com3"_s, 7, 0 },
        { "unknown stop-bits code", u"Com3"_s, 0, 3 },
    };
    for (const auto &c : fallan) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(ConfiguraPuerto(c.puerto, 9600, c.paridad, 8, c.parada, settings));
    }
    // socat keeps running until it is killed, and waiting for it lets it finish before the
    // directory is removed.
    pair.kill();
    pair.waitForFinished();
}

} // namespace
