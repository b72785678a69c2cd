/*
 * Tests counting, running and detaching processes with real programs. The fixture makes them on
 * the spot, either a shell script with a chosen body or a renamed copy of sleep, so that counts by
 * name are not disturbed by other processes. Tests that count wait for the programs to start, and
 * most also check that none is left once they have ended.
 */
#include <signal.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/sys/processes.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A program of our own in a temporary folder: a shell script, or a copy of a system binary
/// under a name no other process on the machine has.
class FakePrograms : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + '\n');
        // Must be closed before it is run: Linux refuses to execute a file that is still open for
        // writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    /// The copy's name is `name` plus this test process's own suffix (see unique()).
    QString copyOfSleep(const QString &name)
    {
        const QString path = m_dir.filePath(unique(name));
        EXPECT_TRUE(QFile::copy(QStandardPaths::findExecutable(u"sleep"_s), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    /// ctest runs several test programs at once, and other runs may share the machine.
    static QString unique(const QString &name) { return name + u"_%1x"_s.arg(QCoreApplication::applicationPid()); }

    QTemporaryDir m_dir;
};

TEST(CountProcesses, CountsThisTestProgramWhateverTheCase)
{
    // ctest runs other cases of this program at the same time, so only "at least this one" holds.
    EXPECT_GE(Sys::countProcesses(u"test_sys"_s), 1);
    EXPECT_GE(Sys::countProcesses(u"TEST_SYS"_s), 1);
    EXPECT_EQ(Sys::countProcesses(u"no-such-program-zv"_s), 0);
}

TEST_F(FakePrograms, CountsEveryCopyOfAProgramAndNoneOnceTheyEnd)
{
    const QString program = copyOfSleep(u"ZvDormilon"_s);
    QProcess first, second;
    first.start(program, { u"30"_s });
    second.start(program, { u"30"_s });
    // Waits until the program really runs; counted earlier, the child might not yet carry the
    // copy's name.
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(second.waitForStarted());

    // With process id 4321 the name is "ZvDormilon_4321x", 16 characters, one more than the kernel
    // keeps in its short process name. A count that relied on the short name would miss it.
    const QString name = unique(u"ZvDormilon"_s);
    EXPECT_EQ(Sys::countProcesses(name.toLower()), 2);
    EXPECT_EQ(Sys::countProcesses(name.toUpper()), 2);
    // The name is the whole file name, not a part of it.
    EXPECT_EQ(Sys::countProcesses(name.chopped(1)), 0);

    first.kill();
    second.kill();
    // Waiting also collects the ended child. Until then a killed process remains as a zombie that
    // could still be found in the process list.
    first.waitForFinished();
    second.waitForFinished();
    EXPECT_EQ(Sys::countProcesses(name), 0);
}

TEST_F(FakePrograms, CountsOnlyTheCopiesOfTheGivenUser)
{
    const QString program = copyOfSleep(u"ZvCajero"_s);
    QProcess first, second;
    first.start(program, { u"30"_s });
    second.start(program, { u"30"_s });
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(second.waitForStarted());

    const QString name = unique(u"ZvCajero"_s);
    EXPECT_EQ(Sys::countProcesses(name, ::getuid()), 2);
    // The same copies seen from another user's side are none of theirs.
    EXPECT_EQ(Sys::countProcesses(name, ::getuid() + 1), 0);
    EXPECT_EQ(Sys::countProcesses(name), 2);

    first.kill();
    second.kill();
    first.waitForFinished();
    second.waitForFinished();
    EXPECT_EQ(Sys::countProcesses(name, ::getuid()), 0);
}

TEST_F(FakePrograms, RunAndWaitReportsHowTheProgramEnded)
{
    struct Case
    {
        const char *label;
        QByteArray body;
        Sys::RunResult::Outcome outcome;
        int exitCode;
    };
    // In the third script $$ is the shell's own process id, so it kills itself and ends by a
    // signal instead of an exit code. Its -1 is not compared with the result; it only keeps the
    // expected success false.
    const Case cases[] = {
        { "success", "exit 0", Sys::RunResult::Outcome::Finished, 0 },
        { "failure code", "exit 3", Sys::RunResult::Outcome::Finished, 3 },
        { "killed", "kill -9 $$", Sys::RunResult::Outcome::Crashed, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const Sys::RunResult result = Sys::runAndWait(script(u"fake"_s, c.body), {}, 30000);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == Sys::RunResult::Outcome::Finished) {
            EXPECT_EQ(result.exitCode, c.exitCode);
        }
        EXPECT_EQ(result.succeeded(), c.exitCode == 0 && c.outcome == Sys::RunResult::Outcome::Finished);
        // The error text tells of programs that did not end by themselves. Exit code 3 is a normal
        // end, so succeeded() is false while the error stays empty.
        EXPECT_EQ(result.error.isEmpty(), c.outcome == Sys::RunResult::Outcome::Finished);
    }
}

TEST_F(FakePrograms, RunAndWaitCannotStartAMissingOrNonExecutableFile)
{
    const QString plain = m_dir.filePath(u"plain.txt"_s);
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();
    // The second file exists but was created without execute permission, so both must end as
    // FailedToStart and not as a run that failed.
    for (const QString &program : { m_dir.filePath(u"missing"_s), plain }) {
        SCOPED_TRACE(program.toStdString());
        const Sys::RunResult result = Sys::runAndWait(program, {}, 30000);
        EXPECT_EQ(result.outcome, Sys::RunResult::Outcome::FailedToStart);
        EXPECT_FALSE(result.succeeded());
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST_F(FakePrograms, RunAndWaitStopsAProgramThatOutlivesItsTimeOut)
{
    const QString program = copyOfSleep(u"ZvEspera"_s);
    // The program would sleep for 60 seconds but is allowed 300 milliseconds. The count afterwards
    // shows that it was stopped and has gone, not merely abandoned.
    const Sys::RunResult result = Sys::runAndWait(program, { u"60"_s }, 300);
    EXPECT_EQ(result.outcome, Sys::RunResult::Outcome::TimedOut);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(Sys::countProcesses(unique(u"ZvEspera"_s)), 0);
}

TEST_F(FakePrograms, ArgumentsReachTheProgramUntouchedByAnyShell)
{
    const QString out = m_dir.filePath(u"args.txt"_s);
    // The script writes each argument on a line of its own to the file named in ZV_OUT, which it
    // inherits from this process. The variable therefore has to be set before the run.
    const QString program = script(u"echoargs"_s, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ZV_OUT\"");
    qputenv("ZV_OUT", QFile::encodeName(out));
    const QStringList arguments = { u"con blancos"_s, u"\"comillas\""_s, u"$HOME"_s, u"a;b|c"_s, u"$(touch x)"_s };
    const Sys::RunResult result = Sys::runAndWait(program, arguments, 30000);
    // Unset before the ASSERT below, which would leave the function on failure and keep the
    // variable for later tests.
    qunsetenv("ZV_OUT");
    ASSERT_TRUE(result.succeeded()) << result.error.toStdString();

    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), arguments.join(u'\n') + u'\n');
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"x"_s)));
}

TEST_F(FakePrograms, StartDetachedLeavesTheProgramRunning)
{
    const QString program = copyOfSleep(u"ZvSuelto"_s);
    QString error;
    qint64 pid = 0;
    ASSERT_TRUE(Sys::startDetached(program, { u"30"_s }, &error, &pid)) << error.toStdString();
    // Has to be fatal: kill() with process id 0 would signal the whole process group of this test.
    // No QProcess owns the detached program, so the test ends it by its id.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Sys::countProcesses(unique(u"ZvSuelto"_s)), 1);
    ::kill(static_cast<pid_t>(pid), SIGKILL);

    EXPECT_FALSE(Sys::startDetached(m_dir.filePath(u"missing"_s), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
