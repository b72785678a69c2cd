#pragma once

#include <QString>
#include <QStringList>

namespace Test {

/// What a program wrote on its standard output (thirty seconds at most); empty when it could not
/// run or failed.
QString programOutput(const QString &program, const QStringList &arguments);
/// The text of a PDF as pdftotext reads it, laid out as printed; empty when it cannot be read.
QString pdfText(const QString &pdf);

} // namespace Test
