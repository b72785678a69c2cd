/*
 * Runs a command-line program to its end and hands back its output decoded as UTF-8; reading a PDF
 * is one such run.
 */
#include "tests/support/programoutput.h"

#include <QProcess>

namespace Test {

QString programOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString &pdf)
{
    // The final dash sends the text to standard output instead of a file.
    return programOutput(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
}

} // namespace Test
