/*
 * Picks a writer by the path's ending, in any letter case, and feeds it the stored pages.
 */
#include "platform/print/exportpages.h"

#include "platform/print/exportpdf.h"
#include "platform/print/exporttable.h"
#include "platform/print/reportdocument.h"
#include "platform/print/reportpainter.h"

using namespace Qt::Literals::StringLiterals;

namespace Print {

bool exportPages(const PageStore &pages, const Report &shown, const QString &path)
{
    // fitColumns changes this copy, not the caller's report. The PDF sink keeps a reference to it,
    // so it must be declared before the sink and outlive it.
    Report report = shown;
    fitColumns(report, pages);
    const QString lower = path.toLower();
    if (lower.endsWith(u'.' + QString::fromUtf16(DOCUMENT_SUFFIX)))
        return writeDocument(path, report, pages);
    if (lower.endsWith(u".pdf"_s)) {
        PdfPageSink sink(path, report);
        return pages.replay(sink) && sink.finish();
    }
    if (lower.endsWith(u".xlsx"_s)) {
        XlsxPageSink sink(path, report);
        return pages.replay(sink) && sink.finish();
    }
    if (lower.endsWith(u".rtf"_s)) {
        RtfPageSink sink(path, report);
        return pages.replay(sink) && sink.finish();
    }
    return false;
}

} // namespace Print
