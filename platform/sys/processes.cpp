#include "platform/sys/processes.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "platform/text/systemerror.h"

using namespace Qt::Literals::StringLiterals;

namespace Sys {

namespace {

// Time a program stopped at its time-out gets to end before it is killed.
constexpr int TERMINATE_GRACE_MS = 2000;

/// The executable name of one process, empty when it has none (kernel threads) or is gone.
QString processName(const QString &procDir)
{
    // The executable's own path is exact, but other users' processes hide it from us.
    QString target = QFile::symLinkTarget(procDir + u"/exe"_s);
    if (!target.isEmpty()) {
        // A program replaced on disk while it runs still counts as that program.
        if (target.endsWith(u" (deleted)"_s))
            target.chop(10);
        return QFileInfo(target).fileName();
    }
    QFile cmdline(procDir + u"/cmdline"_s);
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QByteArray arguments = cmdline.readAll();
    const QByteArray first = arguments.left(arguments.indexOf('\0'));
    return QFileInfo(QFile::decodeName(first)).fileName();
}

/// The real user id of one process, nullopt when it is gone.
std::optional<uid_t> realUserOf(const QString &procDir)
{
    QFile status(procDir + u"/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "Uid:" real, effective, saved and file-system ids.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        const uint uid = ids.value(0).toUInt(&ok);
        return ok ? std::optional<uid_t>(static_cast<uid_t>(uid)) : std::nullopt;
    }
    return std::nullopt;
}

/// Calls `visit` with the /proc folder of every process.
template <typename Visit> void forEachProcess(Visit visit)
{
    const QDir proc(u"/proc"_s);
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (isPid)
            visit(proc.filePath(entry));
    }
}

QString describe(const QProcess &process)
{
    return u"%1: %2"_s.arg(process.program(), Text::inSpanish(process.errorString()));
}

} // namespace

QStringList runningProcessNames()
{
    QStringList names;
    forEachProcess([&](const QString &procDir) {
        const QString name = processName(procDir);
        if (!name.isEmpty())
            names << name;
    });
    return names;
}

int countProcesses(const QString &executableName)
{
    int count = 0;
    for (const QString &name : runningProcessNames()) {
        if (name.compare(executableName, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

int countProcesses(const QString &executableName, uid_t realUid)
{
    int count = 0;
    forEachProcess([&](const QString &procDir) {
        if (realUserOf(procDir) == realUid && processName(procDir).compare(executableName, Qt::CaseInsensitive) == 0)
            ++count;
    });
    return count;
}

bool startDetached(const QString &program, const QStringList &arguments, QString *error, qint64 *pid)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached(pid))
        return true;
    if (error)
        *error = describe(process);
    return false;
}

RunResult runAndWait(const QString &program, const QStringList &arguments, int timeoutMs)
{
    RunResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // Unread pipes would fill up and stall the program; its output goes where ours goes.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted()) {
        result.outcome = RunResult::Outcome::FailedToStart;
        result.error = describe(process);
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        result.outcome = RunResult::Outcome::TimedOut;
        result.error = u"%1: no terminó en %2 ms"_s.arg(program).arg(timeoutMs);
        process.terminate();
        if (!process.waitForFinished(TERMINATE_GRACE_MS)) {
            process.kill();
            process.waitForFinished();
        }
        return result;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        result.outcome = RunResult::Outcome::Crashed;
        result.error = describe(process);
        return result;
    }
    result.outcome = RunResult::Outcome::Finished;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace Sys
