/*
 * Saves a laid-out report to one file and reads it back: a magic number and version, the titles,
 * orientation and columns, then each page in the compressed form PageStore holds. The reader takes
 * the fields in exactly the order and types the writer puts them, so both must change together,
 * along with VERSION. Bands and groups are not stored: a report read back can be drawn, not run
 * again.
 */
#include "platform/print/reportdocument.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace Print {

namespace {

constexpr quint32 MAGIC = 0x5A565250; // "ZVRP"
constexpr quint16 VERSION = 1;

} // namespace

bool writeDocument(const QString &path, const Report &report, const PageStore &pages)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing document
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    // Pinned here and in readDocument, so that the encoding of strings and dates does not change
    // with the Qt in use.
    out.setVersion(QDataStream::Qt_6_0);
    out << MAGIC << VERSION << report.documentTitle << report.brand << report.company << report.title
        << qint8(static_cast<int>(report.orientation)) << report.printedAt << report.printedAtText
        << quint32(report.columns.size());
    for (const ReportColumn &c : report.columns)
        out << c.caption << c.widthMm << qint8(static_cast<int>(c.align));
    out << quint32(pages.count());
    for (int i = 0; i < pages.count(); ++i)
        out << pages.compressedAt(i);
    return out.status() == QDataStream::Ok && file.commit();
}

std::optional<ReportDocument> readDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (magic != MAGIC || version != VERSION)
        return std::nullopt;
    ReportDocument doc;
    Report &r = doc.report;
    qint8 orientation = 0;
    quint32 columns = 0;
    in >> r.documentTitle >> r.brand >> r.company >> r.title >> orientation >> r.printedAt >> r.printedAtText
        >> columns;
    // A count above 1000 is taken as a damaged file before any column is read.
    if (in.status() != QDataStream::Ok || columns > 1000)
        return std::nullopt;
    // Any value other than Landscape reads as Portrait.
    r.orientation = orientation == static_cast<int>(Orientation::Landscape) ? Orientation::Landscape
                                                                           : Orientation::Portrait;
    for (quint32 i = 0; i < columns; ++i) {
        ReportColumn c;
        qint8 align = 0;
        in >> c.caption >> c.widthMm >> align;
        c.align = static_cast<Align>(align);
        r.columns.push_back(c);
    }
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray page;
        in >> page;
        // One page that does not unpack rejects the whole document.
        if (in.status() != QDataStream::Ok || !doc.pages.appendCompressed(page))
            return std::nullopt;
    }
    if (in.status() != QDataStream::Ok || doc.pages.count() != static_cast<int>(count))
        return std::nullopt;
    return doc;
}

} // namespace Print
