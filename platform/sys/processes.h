#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

namespace Sys {

/// The executable file names (without folder) of the processes running on this machine, one
/// entry per process. Read from /proc: the executable's path where we may see it, otherwise
/// the name the process was started under.
QStringList runningProcessNames();

/// How many running processes have this executable file name, compared without regard to case.
int countProcesses(const QString &executableName);
/// The same, counting only the processes whose real user id is `realUid` (getuid() for our own):
/// another user's copy of a program is no copy of ours.
int countProcesses(const QString &executableName, uid_t realUid);

/// Starts a program on its own, not waiting for it. The arguments go to it as they are; no
/// shell sees them. Returns false (and sets *error when given) when it could not be started;
/// *pid receives the started process's id.
bool startDetached(
    const QString &program, const QStringList &arguments, QString *error = nullptr, qint64 *pid = nullptr);

/// What came of running a program and waiting for it.
struct RunResult
{
    enum class Outcome
    {
        Finished, ///< ended by itself; exitCode holds its code
        FailedToStart, ///< missing, not executable, or refused by the system
        Crashed, ///< killed by a signal
        TimedOut ///< still running at the time-out; it was stopped
    };
    Outcome outcome = Outcome::FailedToStart;
    int exitCode = -1;
    QString error; ///< empty when it finished by itself

    bool succeeded() const { return outcome == Outcome::Finished && exitCode == 0; }
};

/// Runs a program with an argument list (no shell) and blocks until it ends or timeoutMs passes;
/// a program still running then is stopped, so nothing is left behind. Its output goes to ours.
RunResult runAndWait(const QString &program, const QStringList &arguments, int timeoutMs);

} // namespace Sys
