#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Settings::Detail {

/// The settings file as lines of bytes, so that a rewrite gives back every line it did not
/// change byte for byte (also bytes that are not UTF-8). Names and values are found by
/// decoding a copy of each line.
struct Document
{
    QList<QByteArray> lines; ///< without their line feed; a carriage return stays part of the line
    bool bom = false;
    bool crlf = false; ///< the file ends its lines with CR LF: new lines do too
    bool finalNewline = true;
};

/// The message for a write that failed with `error` (an errno value); a full disk or quota
/// says so in as many words.
QString writeFailure(const QString &path, int error);

} // namespace Settings::Detail
