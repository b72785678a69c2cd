/*
 * Keeps laid-out pages as compressed bytes and rebuilds them on demand. Being a PageSink, the
 * store can take pages straight from runReport, and replay later hands them in order to another
 * sink. writeDocument saves the same compressed bytes, so the field order used here is also part
 * of the document format.
 */
#include "reportstore.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>

namespace Print {

namespace {

// Must match readCell field by field. A missing alignment is written as -1; a missing number as a
// false flag followed by zeros, so that each cell has the same fields.
void write(QDataStream &out, const Cell &c)
{
    out << qint16(c.column) << qint16(c.span) << c.text << qint8(c.align ? static_cast<int>(*c.align) : -1)
        << bool(c.number) << qint64(c.number ? c.number->raw() : 0) << qint8(c.number ? c.number->scale() : 0)
        << qint8(static_cast<int>(c.kind)) << c.ruleAbove << c.when;
}

Cell readCell(QDataStream &in)
{
    Cell c;
    qint16 column = 0, span = 0;
    qint8 align = 0, scale = 0, kind = 0;
    bool hasNumber = false;
    qint64 raw = 0;
    in >> column >> span >> c.text >> align >> hasNumber >> raw >> scale >> kind >> c.ruleAbove >> c.when;
    c.column = column;
    c.span = span;
    if (align >= 0)
        c.align = static_cast<Align>(align);
    // The raw value and scale are read either way to keep the stream in step, but used only when
    // the flag is set.
    if (hasNumber)
        c.number = Fb::Decimal(raw, scale);
    c.kind = static_cast<NumberKind>(kind);
    return c;
}

} // namespace

bool PageStore::page(const Page &page)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(page.number) << quint32(page.lines.size());
    for (const PlacedLine &l : page.lines) {
        out << l.yMm << qint8(static_cast<int>(l.part)) << qint8(static_cast<int>(l.line.style)) << l.line.ruleAbove
            << l.line.ruleBelow << quint32(l.line.cells.size());
        for (const Cell &c : l.line.cells)
            write(out, c);
    }
    // Level 1 is zlib's fastest, as this runs for each page during layout.
    m_pages.push_back(qCompress(bytes, 1));
    // Counts the compressed size, not the size of the unpacked page.
    m_bytes += static_cast<std::size_t>(m_pages.back().size());
    return true;
}

Page PageStore::at(int index) const
{
    // Each call unpacks the page anew, and the caller owns the result.
    const QByteArray bytes = qUncompress(m_pages.at(static_cast<size_t>(index)));
    QDataStream in(bytes);
    Page page;
    qint32 number = 0;
    quint32 lines = 0;
    in >> number >> lines;
    page.number = number;
    page.lines.reserve(lines);
    for (quint32 i = 0; i < lines; ++i) {
        PlacedLine l;
        qint8 part = 0, style = 0;
        quint32 cells = 0;
        in >> l.yMm >> part >> style >> l.line.ruleAbove >> l.line.ruleBelow >> cells;
        l.part = static_cast<Part>(part);
        l.line.style = static_cast<Style>(style);
        l.line.cells.reserve(cells);
        for (quint32 k = 0; k < cells; ++k)
            l.line.cells.push_back(readCell(in));
        page.lines.push_back(std::move(l));
    }
    return page;
}

bool PageStore::appendCompressed(const QByteArray &compressed)
{
    // Unpacked only as a check, since qUncompress returns an empty array for damaged data; the
    // bytes are stored as they came.
    if (qUncompress(compressed).isEmpty())
        return false;
    m_pages.push_back(compressed);
    m_bytes += static_cast<std::size_t>(compressed.size());
    return true;
}

bool PageStore::replay(PageSink &sink) const
{
    // One page at a time is unpacked, and a refusal ends the run; an empty store counts as
    // success.
    for (int i = 0; i < count(); ++i) {
        if (!sink.page(at(i)))
            return false;
    }
    return true;
}

} // namespace Print
