// Reading an .xls in a process of its own: FreeXL was seen reading out of bounds on damaged
// files; whatever it does there stays in the reader program and never touches ours.

#include <algorithm>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include "platform/xlsx/workbook.h"
#include "platform/xlsx/workbook_p.h"

using namespace Qt::Literals::StringLiterals;

namespace Xlsx::Detail {

namespace {

/// An answer never needs more than this: a sheet of 65,536 rows of 256 short cells is far below it.
constexpr qsizetype MAX_ANSWER_BYTES = 4 * MAX_PART_BYTES;

void stop(QProcess &reader)
{
    reader.kill();
    reader.waitForFinished(5000);
}

} // namespace

QString xlsReaderProgram()
{
    // The executable's own folder, also for programs that have no QCoreApplication (tests).
    const QFileInfo self(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath());
    return self.absolutePath() + u"/zorvel-xls"_s;
}

void readBiffApart(const QString &path, Workbook &book, const QString &program, int timeoutMs)
{
    if (!QFileInfo(program).isExecutable())
        throw Error(Error::Kind::Unreadable, u"the .xls reader "_s + program + u" is missing"_s);
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({ QFileInfo(path).absoluteFilePath() });
    reader.setStandardInputFile(QProcess::nullDevice());
    // What it says on its error output (a sanitizer's report) goes where ours goes.
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start();
    if (!reader.waitForStarted())
        throw Error(Error::Kind::Unreadable, u"the .xls reader did not start: "_s + reader.errorString());

    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (reader.state() != QProcess::NotRunning) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            stop(reader);
            throw Error(Error::Kind::Damaged, u"the .xls reader gave no answer in %1 ms"_s.arg(timeoutMs));
        }
        // The pipe is drained as it fills, so a large answer never stalls the reader.
        reader.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 1000)));
        answer += reader.readAllStandardOutput();
        if (answer.size() > MAX_ANSWER_BYTES) {
            stop(reader);
            throw Error(Error::Kind::TooLarge, u"the .xls reader's answer is too large"_s);
        }
    }
    answer += reader.readAllStandardOutput();
    if (reader.exitStatus() == QProcess::CrashExit)
        throw Error(Error::Kind::Damaged, u"the .xls reader stopped on this file: "_s + reader.errorString());
    if (reader.exitCode() != 0)
        throw Error(Error::Kind::Damaged, u"the .xls reader ended with code %1"_s.arg(reader.exitCode()));
    decodeAnswer(answer, book);
}

} // namespace Xlsx::Detail
