/*
 * Finds gfix on the search path and runs it as a child process, reporting a missing tool, a
 * timeout and a failed run alike as false.
 */
#include "tests/support/gfix.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "platform/fb/connection.h"

using namespace Qt::Literals::StringLiterals;

namespace Test {

bool hasGfix()
{
    return !QStandardPaths::findExecutable(u"gfix"_s).isEmpty();
}

bool gfix(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(u"gfix"_s);
    if (program.isEmpty())
        return false;
    // Shutting a database down is the owner's; the programs' login has data rights only.
    const Fb::Login login = Fb::Login::owner();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the environment, so this process keeps its own unchanged.
    environment.insert(u"ISC_USER"_s, login.user);
    environment.insert(u"ISC_PASSWORD"_s, login.password);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The exit code means something only after a normal exit, so it is read last.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace Test
