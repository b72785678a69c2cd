/*
 * Runs sales reports through page layout and into PDF, Excel, RTF and the program's own document
 * format, then reads the results back and compares them with the rows they came from. Pages go
 * either straight into a PDF sink or into a page store, which is then exported or inspected line
 * by line. PDFs are read with the pdftotext, pdfinfo and pdffonts programs, worksheets with libzip
 * and an XML reader, and RTF with a small parser below. Band callbacks add up steps and sums while
 * a report runs, so tests can also tell what was computed but not printed. A PDF sink must be
 * finished before its file is read.
 */
#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "platform/print/exportpages.h"
#include "platform/print/exportpdf.h"
#include "platform/print/exporttable.h"
#include "platform/print/reportdocument.h"
#include "platform/print/reportpainter.h"
#include "platform/print/reportstore.h"
#include "platform/print/truetype.h"
#include "tests/platform/print/reportfixture.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Pages count from 1. The same number for -f and -l limits the output to that page, -layout keeps
// cells of one row on one text line, and the final "-" sends the text to standard output.
QString pdfPageText(const QString &pdf, int page)
{
    return Test::programOutput(
        u"pdftotext"_s, { u"-layout"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf, u"-"_s });
}

// The line of a page's text that holds `needle`, blanks squeezed; empty when none.
QString lineWith(const QString &text, const QString &needle)
{
    for (const QString &line : text.split(u'\n')) {
        // The first matching line wins and the needle may stand anywhere in it. Callers therefore
        // need a needle that cannot also occur in an earlier line.
        if (line.contains(needle))
            return line.simplified();
    }
    return {};
}

// Reads one entry of a zip archive, which is what an .xlsx file is. An archive that does not open
// and an entry that is not there both give empty bytes, so the caller's checks on the content are
// what fail.
QByteArray zipEntry(const QString &path, const char *entry)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t stat;
    if (zip_stat(archive, entry, 0, &stat) == 0) {
        if (zip_file_t *file = zip_fopen(archive, entry, 0)) {
            // The buffer takes the uncompressed size from the directory entry and is then cut to
            // what was really read. A negative count means a read error and leaves it empty.
            data.resize(static_cast<qsizetype>(stat.size));
            const zip_int64_t got = zip_fread(file, data.data(), stat.size);
            data.resize(got < 0 ? 0 : static_cast<qsizetype>(got));
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return data;
}

// One worksheet cell as the XML states it, with nothing converted, so tests can tell a number from
// a text that looks like one.
struct SheetCell
{
    QString type; ///< "t" attribute: empty for a number
    // The "s" attribute, an index into the formats of styles.xml; empty when the cell names no
    // format.
    QString style;
    QString value;
};

// Row number -> column letters -> cell, from a worksheet's XML.
std::map<int, std::map<QString, SheetCell>> sheetCells(const QByteArray &xml)
{
    std::map<int, std::map<QString, SheetCell>> cells;
    QXmlStreamReader reader(xml);
    // The reference and the cell outlive one pass of the loop: they are set at the opening of a
    // "c" element, filled by the elements inside it and stored at its end.
    QString ref;
    SheetCell cell;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"c") {
            ref = reader.attributes().value(u"r"_s).toString();
            cell = { reader.attributes().value(u"t"_s).toString(), reader.attributes().value(u"s"_s).toString(), {} };
        } else if (reader.isStartElement() && (reader.name() == u"v" || reader.name() == u"t")) {
            // Numbers come in "v" and inline texts in "t". Appending joins a text that is split
            // over several "t" elements of the same cell.
            cell.value += reader.readElementText();
        } else if (reader.isEndElement() && reader.name() == u"c") {
            // Splits a reference into column and row: "C12" gives the letters "C" and the number
            // 12, stored as cells[12]["C"].
            static const QRegularExpression split(u"^([A-Z]+)(\\d+)$"_s);
            const auto m = split.match(ref);
            cells[m.captured(2).toInt()][m.captured(1)] = cell;
        }
    }
    return cells;
}

// The text of an RTF document: control words dropped, cells as tabs, rows and paragraphs as
// lines, \uN characters decoded; nullopt when its braces do not balance.
std::optional<QString> rtfText(const QByteArray &rtf)
{
    QString out;
    // Number of open braces. The document itself is depth 1; tables of fonts or colours sit
    // deeper, and their plain characters are left out of the text.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // A closing brace without its opening one is caught here, even if a later brace would
            // bring the count back to zero.
            if (--depth < 0)
                return std::nullopt;
        } else if (c == '\\') {
            // An escaped backslash or brace is a character of the text. It has to be taken before
            // the control word is read, and it must not change the depth.
            if (i + 1 < rtf.size() && (rtf[i + 1] == '\\' || rtf[i + 1] == '{' || rtf[i + 1] == '}')) {
                out += QLatin1Char(rtf[++i]);
                continue;
            }
            qsizetype j = i + 1;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            while (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k]))))
                ++k;
            const int number = rtf.mid(j, k - j).toInt();
            // A blank right after a control word belongs to it; the "?" after \uN stands for
            // readers without Unicode.
            i = (k < rtf.size() && rtf[k] == ' ') ? k : k - 1;
            if (word == "u") {
                out += QChar(static_cast<char16_t>(static_cast<qint16>(number)));
                // Without this step each decoded character would be followed by a stray "?" in the
                // text.
                if (i + 1 < rtf.size() && rtf[i + 1] == '?')
                    ++i;
            } else if (word == "cell") {
                out += u'\t';
            } else if (word == "row" || word == "par") {
                out += u'\n';
            }
        } else if (c != '\n' && depth == 1) {
            out += QLatin1Char(c);
        }
    }
    // Braces still open at the end mean a truncated or badly nested document.
    if (depth != 0)
        return std::nullopt;
    return out;
}

// Google Test builds this anew for each test, so changes to the report and the sums its callbacks
// gather do not carry over. Inside it and the tests using it, the plain name Test finds the base
// class testing::Test, hence the leading "::" on the helpers' namespace.
class ListReport : public ::testing::Test
{
protected:
    // Removed with its files when the test ends, so tests can reuse file names.
    QTemporaryDir dir;
    ::Test::SalesReport sales { 120 };
};

} // namespace

// Follows the rows through the printed PDF: the same page texts are first checked for what repeats
// on each page, then for the rows, the group sums and the grand total.
TEST_F(ListReport, ThreePagesToPdfWithSumsAndPageNumbersWhereTheyBelong)
{
    const QString pdf = dir.filePath(u"ventas.pdf"_s);
    Print::PdfPageSink sink(pdf, sales.report);
    const int pages = Print::runReport(sales.report, Print::rowsInMemory(sales.columns, sales.rows), sink);
    // The file is complete only after finish(), and pdftotext reads it from disk, so this has to
    // come first. It is an assertion because nothing below means anything without the file.
    ASSERT_TRUE(sink.finish());
    ASSERT_EQ(pages, 3);

    std::vector<QString> text;
    for (int p = 1; p <= 3; ++p) {
        text.push_back(pdfPageText(pdf, p));
        ASSERT_FALSE(text.back().isEmpty()) << "pdftotext read nothing from page " << p;
    }
    // One page past the end must give no text, which confirms in the file itself the count that
    // runReport returned.
    EXPECT_TRUE(pdfPageText(pdf, 4).isEmpty());
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const QString &page = text[static_cast<size_t>(p - 1)];
        // Every page: heading, captions and a footer with the printing time and its own number.
        EXPECT_TRUE(page.contains(u"ZORVEL"_s));
        EXPECT_TRUE(page.contains(u"Billares Sánchez"_s));
        EXPECT_TRUE(page.contains(u"Ventas del 01/02/2026 al 28/02/2026"_s));
        EXPECT_EQ(lineWith(page, u"FOLIO"_s), u"FOLIO PRODUCTO IMPORTE"_s);
        // The expected time is a constant, so the report has to take its printing time from the
        // test data and not from the clock.
        EXPECT_EQ(lineWith(page, u"Página"_s), u"17/12/2026 10:30:00 Página %1"_s.arg(p));
    }

    // Every row once, with its fields on one line; each group's sum on the page of its last row.
    std::map<QString, int> lastPageOf;
    // The whole squeezed line is compared, so a field that slipped to another line or a foreign
    // word between the fields fails as well.
    for (const auto &row : sales.rows) {
        const QString folio = row.at(0).toString();
        int found = 0;
        for (int p = 1; p <= 3; ++p) {
            // The blank after the folio keeps it from matching the beginning of a longer number.
            const QString line = lineWith(text[static_cast<size_t>(p - 1)], folio + u' ');
            if (!line.isEmpty()) {
                ++found;
                EXPECT_EQ(line, folio + u' ' + row.at(1).toString() + u' ' + ::Test::moneyText(row.at(2).toDecimal()));
                // Overwritten by each later row of the product, so after the loop it holds the
                // page of the product's last row, where its sum is expected.
                lastPageOf[row.at(1).toString()] = p;
            }
        }
        // Counts the pages that show the row: 0 means it was lost, 2 that it was repeated after a
        // page break.
        EXPECT_EQ(found, 1) << folio.toStdString();
    }
    ASSERT_EQ(lastPageOf.size(), 3u);
    for (const auto &[product, page] : lastPageOf) {
        SCOPED_TRACE(product.toStdString());
        EXPECT_EQ(lineWith(text[static_cast<size_t>(page - 1)], u"Suma de "_s + product),
            u"Suma de "_s + product + u' ' + ::Test::moneyText(sales.expectedSum(product)));
        EXPECT_TRUE(text[0].contains(u"Producto: "_s + product) || text[1].contains(u"Producto: "_s + product)
            || text[2].contains(u"Producto: "_s + product));
    }
    // The total belongs after the last row, so it must be on page 3 and must not already show on
    // page 1.
    EXPECT_EQ(lineWith(text[2], u"TOTAL GENERAL"_s), u"TOTAL GENERAL "_s + ::Test::moneyText(sales.expectedTotal()));
    EXPECT_TRUE(lineWith(text[0], u"TOTAL GENERAL"_s).isEmpty());
}

// A band that is switched off is not printed, but its callback still runs. A summary without rows
// depends on this, since the sums are gathered in those callbacks.
TEST_F(ListReport, SumsCountEveryRowWithTheirBandsSwitchedOff)
{
    sales.report.detail.enabled = false;
    sales.report.groups.front().header.enabled = false;
    sales.report.groups.front().footer.enabled = false;
    const QString pdf = dir.filePath(u"resumen.pdf"_s);
    Print::PdfPageSink sink(pdf, sales.report);
    // Without rows, group headers and group sums, what is left of the 120 sales fits on one page.
    EXPECT_EQ(Print::runReport(sales.report, Print::rowsInMemory(sales.columns, sales.rows), sink), 1);
    ASSERT_TRUE(sink.finish());

    // The callbacks were called for each of the 120 rows and closed all three groups, although
    // none of those bands reached the paper.
    EXPECT_EQ(sales.detailSteps, 120);
    ASSERT_EQ(sales.groupSums.size(), 3u);
    for (const auto &[product, sum] : sales.groupSums)
        EXPECT_EQ(sum, sales.expectedSum(product)) << product.toStdString();
    const QString page = pdfPageText(pdf, 1);
    EXPECT_EQ(lineWith(page, u"TOTAL GENERAL"_s), u"TOTAL GENERAL "_s + ::Test::moneyText(sales.expectedTotal()));
    EXPECT_FALSE(page.contains(u"Suma de"_s));
    // The folio of the first row, which would show if the detail band had been printed.
    EXPECT_FALSE(page.contains(u"1000"_s));
}

// The value a sink returns from page() decides whether the run goes on.
TEST_F(ListReport, ASinkThatStopsEndsTheRunWithoutItsSummary)
{
    struct FirstPageOnly final : Print::PageSink
    {
        int pages = 0;
        // The first call raises the count to 1, and 1 < 1 is false, so the sink already refuses to
        // go on after its first page.
        bool page(const Print::Page &) override { return ++pages < 1; }
    } sink;
    Print::runReport(sales.report, Print::rowsInMemory(sales.columns, sales.rows), sink);
    EXPECT_EQ(sink.pages, 1);
    // Fewer than 120 steps shows that pages are handed over while rows are still being read. Were
    // everything laid out first, stopping would save no work.
    EXPECT_LT(sales.detailSteps, 120);
    EXPECT_TRUE(sales.groupSums.size() < 3u);
}

// Checks the worksheet's XML itself: amounts must be numbers that Excel can add, with the currency
// sign supplied by the format and not by the text.
TEST_F(ListReport, ExcelCellsHoldNumbersWithAMoneyFormat)
{
    Print::PageStore store;
    ASSERT_EQ(Print::runReport(sales.report, Print::rowsInMemory(sales.columns, sales.rows), store), 3);
    const QString xlsx = dir.filePath(u"ventas.xlsx"_s);
    // No format is passed: the ending of the path is what tells exportPages which kind of file to
    // write.
    ASSERT_TRUE(Print::exportPages(store, sales.report, xlsx));

    const auto cells = sheetCells(zipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(cells.empty());
    const QByteArray styles = zipEntry(xlsx, "xl/styles.xml");
    // Two spellings of the same money format are accepted, with the currency sign quoted (as
    // &quot; within the XML attribute) or bare.
    EXPECT_TRUE(styles.contains("formatCode=\"&quot;$&quot;#,##0.00\"") || styles.contains("formatCode=\"$#,##0.00\""))
        << styles.toStdString();

    // Heading once, then the captions, then group headers, rows, footers and the total.
    EXPECT_EQ(cells.at(1).at(u"A"_s).value, u"ZORVEL"_s);
    int detailRows = 0, captionRows = 0;
    bool totalSeen = false;
    for (const auto &[row, columns] : cells) {
        const auto a = columns.find(u"A"_s);
        const auto b = columns.find(u"B"_s);
        const auto c = columns.find(u"C"_s);
        // The stored report has three pages, each with captions, but a sheet has no pages, so they
        // are counted to show up once.
        if (a != columns.end() && a->second.value == u"FOLIO"_s)
            ++captionRows;
        // Folios run from 1000 to 1119, so four digits starting with 1 tell a detail row from
        // headings, group lines and totals.
        static const QRegularExpression folio(u"^1\\d{3}$"_s);
        if (a != columns.end() && folio.match(a->second.value).hasMatch() && c != columns.end()) {
            ++detailRows;
            // The folio gives the position of its source row: 1005 belongs to rows.at(5).
            const int index = a->second.value.toInt() - 1000;
            SCOPED_TRACE(index);
            // An empty type is how a worksheet marks a number; an amount written as text would
            // carry "inlineStr" here.
            EXPECT_TRUE(c->second.type.isEmpty()) << "an amount written as " << c->second.type.toStdString();
            EXPECT_EQ(
                c->second.value.toDouble(), sales.rows.at(static_cast<size_t>(index)).at(2).toDecimal().toDouble());
            // The folio stays a text although it is all digits, unlike the amount beside it.
            EXPECT_EQ(a->second.type, u"inlineStr"_s);
        }
        if (b != columns.end() && b->second.value == u"TOTAL GENERAL"_s) {
            totalSeen = true;
            // Must be an assertion: the lines below dereference the iterator, which is invalid
            // when the total has no cell in column C.
            ASSERT_NE(c, columns.end());
            EXPECT_TRUE(c->second.type.isEmpty());
            EXPECT_DOUBLE_EQ(c->second.value.toDouble(), sales.expectedTotal().toDouble());
        }
    }
    EXPECT_EQ(detailRows, 120);
    EXPECT_EQ(captionRows, 1);
    EXPECT_TRUE(totalSeen);
}

// The RTF is turned back into lines of tab-separated cells, so the checks do not depend on its
// control words or formatting.
TEST_F(ListReport, RtfHoldsTheReportLinesAsText)
{
    Print::PageStore store;
    Print::runReport(sales.report, Print::rowsInMemory(sales.columns, sales.rows), store);
    const QString path = dir.filePath(u"ventas.rtf"_s);
    ASSERT_TRUE(Print::exportPages(store, sales.report, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    const std::optional<QString> text = rtfText(rtf);
    ASSERT_TRUE(text.has_value()) << "unbalanced braces";
    const QStringList lines = text->split(u'\n');
    const auto has = [&](const QString &line) { return lines.contains(line); };
    EXPECT_TRUE(has(u"ZORVEL"_s));
    EXPECT_TRUE(has(u"Billares Sánchez"_s));
    // rtfText puts a tab after each cell, the last one too, so a row of three cells ends in a tab.
    // The heading lines above are paragraphs and have none.
    EXPECT_TRUE(has(u"FOLIO\tPRODUCTO\tIMPORTE\t"_s));
    EXPECT_TRUE(has(u"Producto: Café Americano\t"_s));
    EXPECT_TRUE(has(u"1000\tCafé Americano\t$1.01\t"_s));
    // The leading tab is an empty first cell: the label stands in the second column and the sum in
    // the third, under the amounts.
    EXPECT_TRUE(has(u"\tSuma de Refresco\t"_s + ::Test::moneyText(sales.expectedSum(u"Refresco"_s)) + u'\t'));
    EXPECT_TRUE(has(u"\tTOTAL GENERAL\t"_s + ::Test::moneyText(sales.expectedTotal()) + u'\t'));
    // Captions that repeat on each printed page are written once, and page footers, checked next,
    // are left out of the running text.
    EXPECT_EQ(lines.filter(u"FOLIO\t"_s).size(), 1);
    EXPECT_FALSE(text->contains(u"Página"_s));
}

namespace {

// The body lines of stored pages as "page: text|text|...".
QStringList bodyLines(const Print::PageStore &store)
{
    QStringList lines;
    for (int p = 0; p < store.count(); ++p) {
        for (const Print::PlacedLine &l : store.at(p).lines) {
            // Headings, captions and footers belong to the page and are skipped, so neighbouring
            // entries of the list are neighbouring lines of the body.
            if (l.part != Print::Part::Body)
                continue;
            QStringList cells;
            for (const Print::Cell &c : l.line.cells)
                cells << c.text;
            lines << QString::number(p + 1) + u": "_s + cells.join(u'|');
        }
    }
    return lines;
}

} // namespace

// Sub-detail rows come from a callback that receives the master row. The test checks their place
// right below that row, their numbering, a master without any, and that their callback keeps
// counting when the band is off.
TEST_F(ListReport, SubDetailRowsFollowTheirMasterRowAndCountWhenSwitchedOff)
{
    // Three sales, each with its payments from a second set of rows.
    ::Test::SalesReport few(3);
    const std::vector<Fb::Column> payColumns = [] {
        Fb::Column form, amount;
        form.name = u"FORMA"_s;
        amount.name = u"IMPORTE"_s;
        return std::vector<Fb::Column> { form, amount };
    }();
    Fb::Decimal paid;
    // Called for a master row to supply its sub-rows: 1000 and 1002 get two payments of their
    // folio's number each, 1001 gets none.
    few.report.subRows = [&](const Fb::RowView &master, const Fb::RowCallback &callback) {
        const std::int64_t folio = master.at(0).toInt();
        if (folio == 1001)
            return; // a sale without payments
        for (const QString &form : { u"Efectivo"_s, u"Tarjeta"_s }) {
            const std::vector<Fb::Value> row { Fb::Value(form), Fb::Value(Fb::money(folio)) };
            // A false result means that the receiver wants no more rows, so the source stops at
            // once.
            if (!callback(Fb::RowView(payColumns, row)))
                return;
        }
    };
    few.report.subDetail.beforePrint = [&](Print::BandContext &band) {
        // Adds up before anything is printed, so the sum does not depend on whether the line built
        // below reaches a page.
        paid += band.row->at(1).toDecimal();
        Print::Line line;
        line.cells.push_back(Print::textCell(
            1, u"%1 %2 de %3"_s.arg(band.subIndex).arg(band.row->at(0).toString(), band.master->at(0).toString())));
        band.add(line);
    };
    Print::PageStore store;
    Print::runReport(few.report, Print::rowsInMemory(few.columns, few.rows), store);
    const QStringList lines = bodyLines(store);
    // Position of a line of page 1 in the list, or -1 when it is missing. Comparing positions
    // proves the order, not just the presence.
    const auto at = [&](const QString &text) { return lines.indexOf(u"1: "_s + text); };
    EXPECT_GE(at(u"1000|Café Americano|$1.01"_s), 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(at(u"0 Efectivo de 1000"_s), at(u"1000|Café Americano|$1.01"_s) + 1);
    EXPECT_EQ(at(u"1 Tarjeta de 1000"_s), at(u"1000|Café Americano|$1.01"_s) + 2);
    EXPECT_EQ(lines.filter(u"de 1001"_s).size(), 0);
    EXPECT_EQ(at(u"0 Efectivo de 1002"_s), at(u"1002|Tiempo de mesa|$3.03"_s) + 1);
    // Two payments of 1000 and two of 1002 make 4004; folio 1001 adds nothing.
    EXPECT_EQ(paid, Fb::money(2 * 1000 + 2 * 1002));

    // The callbacks hold this variable by reference and the same report runs again, so without the
    // reset the second sum would come on top of the first.
    paid = {};
    few.report.subDetail.enabled = false;
    Print::PageStore off;
    Print::runReport(few.report, Print::rowsInMemory(few.columns, few.rows), off);
    // With the digits in the filter only payment lines match; the product "Tiempo de mesa" also
    // contains " de " and must not count.
    EXPECT_EQ(bodyLines(off).filter(u" de 10"_s).size(), 0);
    EXPECT_EQ(paid, Fb::money(2 * 1000 + 2 * 1002));
}

TEST_F(ListReport, AGroupHeaderIsNotLeftAloneAtTheFootOfAPage)
{
    // Groups of every size over a range, so that some header falls on the last line of a page.
    for (int count = 100; count <= 200; ++count) {
        ::Test::SalesReport report(count);
        Print::PageStore store;
        Print::runReport(report.report, Print::rowsInMemory(report.columns, report.rows), store);
        for (int p = 0; p < store.count(); ++p) {
            const Print::Page page = store.at(p);
            // Ends up as the style of the page's last body line. It stays empty on a page without
            // body lines, and an empty value differs from GroupHeader, so such a page passes.
            std::optional<Print::Style> last;
            for (const Print::PlacedLine &l : page.lines) {
                if (l.part == Print::Part::Body)
                    last = l.line.style;
            }
            EXPECT_NE(last, Print::Style::GroupHeader) << count << " rows, page " << p + 1;
        }
    }
}

// Checks the paper size in the file and that the report still reaches its total in both
// orientations.
TEST_F(ListReport, LetterPaperInEitherOrientation)
{
    struct Case
    {
        const char *name;
        Print::Orientation orientation;
        // Letter is 8.5 by 11 inches, at 72 points to the inch 612 by 792; landscape swaps the
        // two.
        QString size;
    };
    const Case cases[] = {
        { "portrait", Print::Orientation::Portrait, u"612 x 792 pts"_s },
        { "landscape", Print::Orientation::Landscape, u"792 x 612 pts"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the sink is created, because both the sink and the run take the report with
        // its orientation.
        sales.report.orientation = c.orientation;
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + u".pdf"_s);
        Print::PdfPageSink sink(pdf, sales.report);
        Print::runReport(sales.report, Print::rowsInMemory(sales.columns, sales.rows), sink);
        ASSERT_TRUE(sink.finish());
        const QString info = ::Test::programOutput(u"pdfinfo"_s, { pdf });
        EXPECT_TRUE(info.contains(u"Page size:"_s) && lineWith(info, u"Page size:"_s).contains(c.size))
            << info.toStdString();
        // A landscape page is wider and shorter: the rows of the report need more pages.
        const QString last = pdfPageText(pdf, c.orientation == Print::Orientation::Portrait ? 3 : 4);
        EXPECT_TRUE(last.contains(u"TOTAL GENERAL"_s));
    }
}

// The title belongs to the report and not to the page: it stands above the first group header and
// is not repeated on pages 2 and 3.
TEST_F(ListReport, TheTitleBandPrintsOnceBeforeTheRows)
{
    sales.report.titleBand.beforePrint = [](Print::BandContext &band) {
        Print::Line line;
        line.style = Print::Style::Total;
        line.cells.push_back(Print::textCell(0, u"CONSECUTIVO 7"_s, std::nullopt, 3));
        band.add(line);
    };
    Print::PageStore store;
    ASSERT_EQ(Print::runReport(sales.report, Print::rowsInMemory(sales.columns, sales.rows), store), 3);
    const QStringList lines = bodyLines(store);
    // value() gives an empty string when the list is too short, so a missing line fails the
    // comparison instead of ending the program.
    EXPECT_EQ(lines.value(0), u"1: CONSECUTIVO 7"_s);
    EXPECT_EQ(lines.value(1), u"1: Producto: Café Americano"_s);
    EXPECT_EQ(lines.filter(u"CONSECUTIVO"_s).size(), 1);
}

namespace {

// pdftotext's lines with their blanks squeezed and the empty ones left out: the words and their
// order on each line, not the exact spacing, which follows the font's widths.
QStringList squeezedLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        // simplified() also removes the form feed that pdftotext puts at the end of a page, so it
        // cannot stick to a word or count as a line.
        const QString words = line.simplified();
        if (!words.isEmpty())
            lines << words;
    }
    return lines;
}

/// One page of body lines, each a list of cells.
Print::PageStore onePage(const std::vector<std::vector<Print::Cell>> &lines)
{
    Print::Page page;
    // The page is built by hand, without runReport, so it holds just the given cells: no heading,
    // captions or footer. Part and style of the lines keep their defaults.
    page.number = 1;
    double y = 0;
    for (const auto &cells : lines) {
        Print::PlacedLine placed;
        placed.yMm = y;
        placed.line.cells = cells;
        page.lines.push_back(placed);
        y += 4;
    }
    Print::PageStore store;
    // A store is itself a page sink, so a finished page is handed to it the way a run would do it.
    store.page(page);
    return store;
}

} // namespace

namespace {

// What the preview shows of a page, line by line: each cell's text cut as it paints it, the cells
// in their order across the line, blanks squeezed.
QStringList previewLines(const Print::Report &report, const Print::Page &page)
{
    QStringList lines;
    std::vector<std::pair<double, QStringList>> byHeight;
    for (const Print::PlacedLine &placed : page.lines) {
        // The style decides the font and so the width of a text; the same words may be cut in one
        // kind of line and fit in another.
        const QFontMetricsF metrics(Print::reportFont(placed.line.style));
        std::vector<std::pair<double, QString>> cells;
        for (const Print::Cell &cell : placed.line.cells) {
            const Print::Report::CellPlace place = report.cellPlace(cell);
            // The text has 1 mm of blank on either side of its column, and the rest is turned from
            // millimetres into points: a column of 20 mm leaves 18 mm, about 51 points.
            const double box = (place.widthMm - 2) * 72 / 25.4;
            // Cells with a negative column belong to no column and are shown whole, however wide
            // they are.
            const QString text = cell.column >= 0 && metrics.horizontalAdvance(cell.text) > box
                ? metrics.elidedText(cell.text, Qt::ElideRight, box)
                : cell.text;
            if (!text.trimmed().isEmpty())
                cells.emplace_back(place.leftMm, text);
        }
        // Cells may be stored in another order than they stand on the paper, while pdftotext reads
        // from left to right, so they are sorted by their left edge.
        std::sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList words;
        for (const auto &[x, text] : cells)
            words << text;
        if (!words.isEmpty())
            lines << words.join(u' ').simplified();
    }
    return lines;
}

// A word as pdftotext reports it, with its left and right edges in points from the left edge of
// the page.
struct PdfWord
{
    QString text;
    double xMin;
    double xMax;
};

// The words of a PDF's first page with their boxes, as pdftotext finds them.
std::vector<PdfWord> pdfWords(const QString &pdf)
{
    // The -bbox option writes one "word" element with its box per word; -l 1 stops after the first
    // page.
    const QString html = ::Test::programOutput(u"pdftotext"_s, { u"-bbox"_s, u"-l"_s, u"1"_s, pdf, u"-"_s });
    static const QRegularExpression word(uR"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"_s);
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The groups of the pattern are left edge, right edge and text, in that order, while the
        // struct begins with the text.
        words.push_back({ m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble() });
    }
    return words;
}

} // namespace

// The PDF is written with the font files the preview measured with, whatever fonts the machine
// has (the suite also runs under fontconfig set-ups with more fonts, tests/platform/print/fonts):
// every cell is cut where the preview cuts it and its words stand where the preview puts them.
TEST_F(ListReport, PdfTextIsThePreviewsCutOfEveryCellWhereThePreviewPutsIt)
{
    // Texts a font must carry: accents, the specials of the Windows code page, letters of other
    // alphabets, and names too wide for their column (cut with "…", here and in the sum).
    ::Test::SalesReport few(12);
    const std::pair<size_t, QString> names[] = {
        { 1,
            u"Café Americano con leche de almendras, canela, vainilla, crema batida y chocolate amargo "
            "rallado encima"_s },
        { 4, u"Niño ¿Qué? €5 — “especial” ‰ Œuvre"_s },
        { 7, u"Łódź Kraków Wrocław"_s },
        { 8, u"Москва Пельмени"_s },
    };
    // Replaced before the run, so the names pass through layout, grouping and the sum lines like
    // any other product.
    for (const auto &[row, name] : names)
        few.rows.at(row).at(1) = Fb::Value(name);
    Print::PageStore store;
    // One page is required, because previewLines is given just page 0 and pdfWords reads just the
    // first page of the file.
    ASSERT_EQ(Print::runReport(few.report, Print::rowsInMemory(few.columns, few.rows), store), 1);

    // On the report's own widths (the long names are cut) and fitted to their texts as a save
    // from the preview does (every text fills its column, so a wider font runs into the next).
    Print::Report fitted = few.report;
    // Works on a copy, so few.report keeps its own widths for the other half of the comparison.
    Print::fitColumns(fitted, store);
    // The cap keeps the longest name wider than its column, so the check for "…" below also holds
    // for the fitted report.
    fitted.columns.at(1).widthMm = std::min(fitted.columns.at(1).widthMm, 80.0);
    for (const auto &[name, report] : { std::pair { "own widths", &few.report }, std::pair { "fitted", &fitted } }) {
        SCOPED_TRACE(name);
        const QString pdf = dir.filePath(QString::fromLatin1(name) + u".pdf"_s);
        Print::PdfPageSink sink(pdf, *report);
        // The same stored pages serve both passes. Widths are not part of them but come from the
        // report given to the sink, so one layout can be written with two sets of columns.
        ASSERT_TRUE(store.replay(sink));
        ASSERT_TRUE(sink.finish());

        const QStringList got = squeezedLines(::Test::programOutput(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s }));
        const QStringList expected = previewLines(*report, store.at(0));
        EXPECT_EQ(got, expected);
        // Makes sure that something was really cut; otherwise the comparison above would say
        // nothing about cutting.
        EXPECT_TRUE(got.join(u'\n').contains(u'…'));

        // The captions start and end where the preview draws them (a font other than the
        // preview's is wider or narrower by far more than the hinting of a glyph).
        const QFontMetricsF metrics(Print::reportFont(Print::Style::ColumnHeader));
        const std::vector<PdfWord> words = pdfWords(pdf);
        for (int c = 0; c < static_cast<int>(report->columns.size()); ++c) {
            const QString caption = report->columns.at(static_cast<size_t>(c)).caption;
            SCOPED_TRACE(caption.toStdString());
            // Close captions may read as one word; each still starts or ends where the preview has it.
            const auto word = std::find_if(
                words.begin(), words.end(), [&](const PdfWord &w) { return w.text.contains(caption); });
            // A cell made for the purpose gives the place and alignment of the column, from the
            // same function that previewLines uses.
            const Print::Report::CellPlace place = report->cellPlace(Print::textCell(c, caption));
            // Cell places count from the margin but pdftotext's boxes from the edge of the paper,
            // so the margin is added, then 1 mm of blank, and the sum is turned into points.
            const double boxLeft = (Print::Report::MARGIN_MM + place.leftMm + 1) * 72 / 25.4;
            const double boxRight = (Print::Report::MARGIN_MM + place.leftMm + place.widthMm - 1) * 72 / 25.4;
            const double width = metrics.horizontalAdvance(caption);
            // A caption wider than its box is printed shortened, so its full text would not be
            // found among the words.
            if (width > boxRight - boxLeft)
                continue; // cut, and read above
            ASSERT_NE(word, words.end()) << ::Test::programOutput(u"pdftotext"_s, { pdf, u"-"_s }).toStdString();
            // A right-aligned caption ends at the right edge of its box, so its start is that edge
            // less its width; otherwise it starts at the left edge.
            const double left = place.align == Print::Align::Right ? boxRight - width : boxLeft;
            // Half a point plus two percent of the width, for rounding that grows with each
            // letter: a caption of 50 points may be off by 1.5.
            const double tolerance = 0.5 + 0.02 * width;
            // When captions have run together, the word's left edge belongs to the first of them
            // and its right edge to the last, so an edge is compared only where this caption
            // reaches it.
            if (word->text.startsWith(caption)) {
                EXPECT_NEAR(word->xMin, left, tolerance);
            }
            if (word->text.endsWith(caption)) {
                EXPECT_NEAR(word->xMax, left + width, tolerance);
            }
        }

        // Saved without compression, every font embedded.
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A compressed PDF stream names its method under /Filter, so the absence of the word shows
        // that neither page contents nor fonts are compressed.
        EXPECT_FALSE(file.readAll().contains("/Filter"));
        // The first two lines of pdffonts are its column titles and a rule.
        const QStringList fonts = ::Test::programOutput(u"pdffonts"_s, { pdf }).split(u'\n').mid(2);
        EXPECT_FALSE(fonts.filter(u"CID TrueType"_s).isEmpty());
        for (const QString &font : fonts) {
            if (!font.trimmed().isEmpty()) {
                // The three columns tell whether the font is embedded, is a subset and has a map
                // to Unicode, which is what lets its text be searched and copied.
                EXPECT_TRUE(font.contains(u" yes yes yes "_s)) << font.toStdString();
            }
        }
    }
}

// Failure has to come back as a result, so that a caller can report it, whether the path cannot be
// opened or there was nothing to write.
TEST_F(ListReport, APdfThatCannotBeWrittenSaysSo)
{
    Print::PageStore store;
    Print::runReport(sales.report, Print::rowsInMemory(sales.columns, sales.rows), store);
    EXPECT_FALSE(Print::exportPages(store, sales.report, dir.filePath(u"no-such-folder/ventas.pdf"_s)));
    // A sink that got no page writes no file.
    Print::PdfPageSink empty(dir.filePath(u"vacio.pdf"_s), sales.report);
    EXPECT_FALSE(empty.finish());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"vacio.pdf"_s)));
}

// Builds a page with one cell of each kind, so each conversion from printed text to Excel value
// can be checked by itself.
TEST_F(ListReport, ExcelWritesFoliosDatesAndPercentagesAsValuesWithTheirFormats)
{
    Print::Report report;
    report.columns = { { u"FOLIO"_s, 16 }, { u"FECHA/HORA"_s, 34 }, { u"% DESC."_s, 21 }, { u"FECHA"_s, 20 } };
    // Fixed in UTC, so the expected serial number does not depend on the time zone of the machine.
    const QDateTime cuando(QDate(2026, 12, 18), QTime(21, 30), Qt::UTC);
    const Print::PageStore store = onePage({ {
        Print::numberCell(0, u"1234"_s, Fb::Decimal::fromInt(1234), Print::NumberKind::Whole),
        Print::dateCell(1, u"18/12/26 21:30:00"_s, cuando, true),
        Print::numberCell(2, u"12.50 %"_s, Fb::Decimal(1250, 2), Print::NumberKind::Percent),
        Print::dateCell(3, u"18/12/26"_s, cuando, false),
    } });
    const QString xlsx = dir.filePath(u"tipos.xlsx"_s);
    ASSERT_TRUE(Print::exportPages(store, report, xlsx));
    const auto cells = sheetCells(zipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    ASSERT_EQ(cells.size(), 1u);
    const auto &row = cells.begin()->second;
    for (const QString &column : { u"A"_s, u"B"_s, u"C"_s, u"D"_s }) {
        SCOPED_TRACE(column.toStdString());
        ASSERT_TRUE(row.count(column));
        EXPECT_TRUE(row.at(column).type.isEmpty()) << "a value, not a text: " << row.at(column).type.toStdString();
        EXPECT_FALSE(row.at(column).style.isEmpty()) << "with its format";
    }
    EXPECT_EQ(row.at(u"A"_s).value, u"1234"_s);
    // Excel counts days, with the time as a fraction of one: 18/12/2026 is day 46374 and 21:30 is
    // 21.5 / 24 = 0.895833.
    EXPECT_NEAR(row.at(u"B"_s).value.toDouble(), 46374.895833, 1e-5) << "Excel's serial of the date and time";
    // Excel's percent format multiplies by 100 when it shows a value, so 12.50 % has to be stored
    // as 0.125.
    EXPECT_NEAR(row.at(u"C"_s).value.toDouble(), 0.125, 1e-9) << "a percentage as its fraction";
    // The cell got the same date and time as column B, but was marked as a date alone, so the
    // fraction has to be gone.
    EXPECT_NEAR(row.at(u"D"_s).value.toDouble(), 46374.0, 1e-9) << "the date without its time";
    const QByteArray styles = zipEntry(xlsx, "xl/styles.xml");
    for (const char *formato : { "formatCode=\"0.00%\"", "formatCode=\"dd/mm/yyyy hh:mm:ss\"",
             "formatCode=\"dd/mm/yyyy\"" }) {
        EXPECT_TRUE(styles.contains(formato)) << formato;
    }
}

TEST(FitColumns, ATextTooWideForItsColumnWidensItAtTheExpenseOfRoomyColumnsOnly)
{
    Print::Report report;
    // The columns take the whole printable width: the room must come from the roomy column.
    const double ancho = report.printableWidthMm();
    // 20 + 20 + (ancho - 40) is exactly the printable width: there is no spare room on the page,
    // and both narrow columns hold texts too wide for them.
    report.columns = { { u"CLAVE"_s, 20 }, { u"NOMBRE"_s, 20 }, { u"TOTAL"_s, ancho - 40 } };
    const Print::PageStore store = onePage({
        { Print::textCell(0, u"TIEMPODEZORVEL1"_s), Print::textCell(1, u"PUBLICO EN GENERAL"_s),
            Print::textCell(2, u"$1.00"_s) },
        { Print::textCell(-1, u"Una linea de todo el ancho que no cuenta para ninguna columna"_s) },
    });
    const QFontMetricsF detalle(Print::reportFont(Print::Style::Detail));
    // Width of a text in millimetres, from points at 72 to the inch. It leaves out the blank
    // beside the text, so the checks below are lower bounds.
    const auto necesita = [&](const QString &texto) { return detalle.horizontalAdvance(texto) * 25.4 / 72.0; };

    Print::fitColumns(report, store);
    EXPECT_GE(report.columns[0].widthMm, necesita(u"TIEMPODEZORVEL1"_s));
    EXPECT_GE(report.columns[1].widthMm, necesita(u"PUBLICO EN GENERAL"_s));
    EXPECT_LT(report.columns[2].widthMm, ancho - 40) << "the roomy column gave the width";
    EXPECT_GE(report.columns[2].widthMm, necesita(u"$1.00"_s));
    double total = 0;
    for (const Print::ReportColumn &c : report.columns)
        total += c.widthMm;
    EXPECT_LE(total, ancho + 1e-6) << "no wider than the page";

    // Fitting again changes nothing; columns wide enough are left alone.
    const std::vector<double> antes { report.columns[0].widthMm, report.columns[1].widthMm, report.columns[2].widthMm };
    // Repeated fitting has to be harmless; otherwise columns would creep a little with each save
    // of the same report.
    Print::fitColumns(report, store);
    for (size_t i = 0; i < antes.size(); ++i)
        EXPECT_DOUBLE_EQ(report.columns[i].widthMm, antes[i]);
}

// Writes stored pages and reads them back: positions and texts must return as they were, so that
// the document can be shown again without its rows.
TEST_F(ListReport, TheOwnDocumentKeepsThePagesAsLaidOut)
{
    Print::PageStore store;
    const int pages = Print::runReport(sales.report, Print::rowsInMemory(sales.columns, sales.rows), store);
    const QString path = dir.filePath(u"ventas.zvr"_s);
    ASSERT_TRUE(Print::exportPages(store, sales.report, path));

    const std::optional<Print::ReportDocument> doc = Print::readDocument(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->report.title, sales.report.title);
    EXPECT_EQ(doc->report.orientation, sales.report.orientation);
    ASSERT_EQ(doc->report.columns.size(), sales.report.columns.size());
    EXPECT_EQ(doc->report.columns[0].caption, sales.report.columns[0].caption);
    ASSERT_EQ(doc->pages.count(), pages);
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        const Print::Page a = store.at(p), b = doc->pages.at(p);
        // The sizes are asserted before the loops because the same index is then used on both
        // pages.
        ASSERT_EQ(a.lines.size(), b.lines.size());
        for (size_t l = 0; l < a.lines.size(); ++l) {
            EXPECT_DOUBLE_EQ(a.lines[l].yMm, b.lines[l].yMm);
            ASSERT_EQ(a.lines[l].line.cells.size(), b.lines[l].line.cells.size());
            for (size_t c = 0; c < a.lines[l].line.cells.size(); ++c)
                EXPECT_EQ(a.lines[l].line.cells[c].text, b.lines[l].line.cells[c].text);
        }
    }

    // Anything else is no document.
    QFile otro(dir.filePath(u"otro.zvr"_s));
    ASSERT_TRUE(otro.open(QIODevice::WriteOnly));
    otro.write("%PDF-1.4 no es un reporte");
    otro.close();
    EXPECT_FALSE(Print::readDocument(otro.fileName()));
    EXPECT_FALSE(Print::readDocument(dir.filePath(u"no-existe.zvr"_s)));
}

// Covers the two steps before a font goes into a PDF: cutting the font file down to the glyphs in
// use, and reading from its licence bits whether it may be embedded.
TEST(PdfFonts, ASubsetKeepsItsGlyphsAndLicencesThatForbidEmbeddingAreRefused)
{
    const QRawFont font = QRawFont::fromFont(Print::reportFont(Print::Style::Detail));
    ASSERT_TRUE(font.isValid());
    QString whyNot;
    const std::optional<Print::TrueTypeFont> file = Print::TrueTypeFont::read(font, &whyNot);
    ASSERT_TRUE(file) << whyNot.toStdString();

    // The subset is a font Qt reads again, with the glyphs kept at their numbers and widths.
    const QList<quint32> glyphs = font.glyphIndexesForString(u"Añ€"_s);
    // Loaded at 100 pixels, a size unrelated to that of the original font, so widths have to be
    // scaled before they are compared.
    const QRawFont subset(file->subset({ glyphs.begin(), glyphs.end() }), 100);
    ASSERT_TRUE(subset.isValid());
    for (const quint32 g : glyphs) {
        // Advances grow in proportion to the size: a glyph 6 wide at 12 pixels must be 50 wide at
        // 100. Asking both fonts for the same number g also shows that glyphs were not renumbered.
        EXPECT_NEAR(subset.advancesForGlyphIndexes({ g }).front().x(),
            font.advancesForGlyphIndexes({ g }).front().x() * 100 / font.pixelSize(), 0.5);
        // A subset could keep the widths and still lose the drawings, so each of the three glyphs
        // must have an outline.
        EXPECT_FALSE(subset.pathForGlyph(g).isEmpty());
    }

    // A licence that forbids embedding (fsType 2) or allows bitmaps only is refused.
    for (const uint16_t fsType : { 0x0002, 0x0200 }) {
        EXPECT_FALSE(Print::embeddingAllowed(fsType)) << fsType;
    }
    // No restriction, embedding for preview and print, and embedding for editing: each of these
    // permits a font inside a PDF.
    for (const uint16_t fsType : { 0x0000, 0x0004, 0x0008 }) {
        EXPECT_TRUE(Print::embeddingAllowed(fsType)) << fsType;
    }
}
