/*
 * Checks that Xlsx::Workbook::open() reads .xlsx packages and Excel 97 .xls files into the same
 * kind of cells, and that it reports unusable files as an Xlsx::Error of the right kind. Input
 * comes from the test writer, from packages assembled by hand out of the XML parts below, and from
 * an .xls fixture with an .xlsx twin. An .xls file is read by a separate process whose answer
 * travels through encodeAnswer() and decodeAnswer(), so scripts that play that process are tested
 * as well. Rows and columns count from 1.
 */
#include "platform/xlsx/workbook.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/xlsx/workbook_p.h"
#include "tests/support/workbookwriter.h"

using namespace Qt::Literals::StringLiterals;
using Xlsx::CellKind;

namespace {

const QString XLS_FIXTURE
    = QStringLiteral(ZORVEL_TEST_DATA_DIR) + u"/ProductsSheetWithTextNumbersFormulasDateAndBlankKey.xls"_s;

/// Writes a zip of the given parts (name, content), as a package of another writer would be.
void writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &parts)
{
    // Starts from nothing, so the package holds just the parts given.
    QFile::remove(path);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, content] : parts) {
        // libzip does not copy the buffer and reads it only in zip_close(), so the contents must
        // stay alive until then. They do, being references into parts. The 0 tells libzip not to
        // free them.
        zip_source_t *source
            = zip_source_buffer(zip, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
        ASSERT_GE(zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// Declares no content types at all, so the workbook has to be found through the relationships.
const QByteArray CONTENT_TYPES = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
// Points to the workbook with an absolute target in an unusual folder. A reader that assumed
// xl/workbook.xml would find nothing.
const QByteArray ROOT_RELS = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/data/book.xml"/>
</Relationships>)";
// The elements carry a namespace prefix, and the chart sheet is listed before the worksheet. The
// date1904 attribute changes which day serial 0 stands for, which cell E7 of the sheet tests.
const QByteArray BOOK = R"(<?xml version="1.0" encoding="UTF-8"?>
<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
  xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<x:workbookPr date1904="1"/>
<x:sheets><x:sheet name="Grafica" sheetId="2" r:id="rId9"/><x:sheet name="Datos" sheetId="1" r:id="rId1"/></x:sheets>
</x:workbook>)";
// These targets are relative to the folder of the workbook part, so hojas/datos.xml means
// data/hojas/datos.xml. The ids are neither in order nor without gaps; sheets are matched by id
// and type.
const QByteArray BOOK_RELS = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="hojas/datos.xml"/>
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="hojas/grafica.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="textos.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="estilos.xml"/>
</Relationships>)";
// The second string is split into formatted runs that must be joined to "CAFE DE OLLA". The rPh
// element holds a reading aid, and its KAFE must not end up in the text.
const QByteArray STRINGS = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><t>CAFE</t></si>
<si><r><t>CAFE </t></r><r><rPr><b/></rPr><t>DE OLLA</t></r><rPh sb="0" eb="1"><t>KAFE</t></rPh></si>
</sst>)";
// A cell's s attribute counts within cellXfs: s="1" is format 164, a date, and s="2" is 165, a
// number. The xf under cellStyleXfs is there to mislead: if it were counted too, s="1" would land
// on format 0 and s="2" on the date.
const QByteArray STYLES = R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts><numFmt numFmtId="164" formatCode="[$-80A]dddd, d &quot;de&quot; mmmm"/><numFmt numFmtId="165" formatCode="&quot;Clave &quot;0"/></numFmts>
<cellStyleXfs><xf numFmtId="14"/></cellStyleXfs>
<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>
</styleSheet>)";
// Cells without references, a numeric formula, text and boolean formulas, an error, an inline
// string, an ISO date, a date by its custom format, a number whose format only looks like text,
// formulas saved without a result (none, or an empty one).
const QByteArray SHEET = R"(<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<x:dimension ref="A1:Z900"/>
<x:sheetData>
<x:row r="2"><x:c t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c><x:c><x:f>1+1</x:f><x:v>2</x:v></x:c></x:row>
<x:row><x:c t="str"><x:f>A2&amp;"X"</x:f><x:v>CAFEX</x:v></x:c><x:c t="b"><x:v>1</x:v></x:c><x:c t="e"><x:f>1/0</x:f><x:v>#DIV/0!</x:v></x:c></x:row>
<x:row r="7"><x:c r="B7" t="inlineStr"><x:is><x:t>en linea</x:t></x:is></x:c><x:c r="D7" t="d"><x:v>2024-03-15T10:30:00</x:v></x:c><x:c r="E7" s="1"><x:v>0</x:v></x:c><x:c r="F7" s="2"><x:v>7</x:v></x:c></x:row>
<x:row r="9"><x:c r="A9" s="2"/><x:c r="B9"><x:f>A1</x:f></x:c><x:c r="C9"><x:f>B2*2</x:f><x:v></x:v></x:c><x:c r="D9" t="b"><x:f>TRUE()</x:f><x:v/></x:c><x:c r="E9" t="str"><x:f>A2</x:f><x:v></x:v></x:c></x:row>
</x:sheetData>
</x:worksheet>)";

// Builds the expected value of a whole cell, so that one comparison covers more than the kind.
// Arguments left out stay empty, and formula stays false.
Xlsx::Cell cellOf(
    CellKind kind, double number, const QString &text = {}, const QDateTime &dateTime = {}, bool formula = false)
{
    Xlsx::Cell cell;
    cell.kind = kind;
    cell.number = number;
    cell.text = text;
    cell.dateTime = dateTime;
    cell.formula = formula;
    return cell;
}

} // namespace

class WorkbookTest : public testing::Test
{
protected:
    // A fatal failure in SetUp() keeps the test body from running, so the tests can use path()
    // without checking the folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(WorkbookTest, ReadsEveryKindOfCellOfAWorkbookWrittenByLibxlsxwriter)
{
    // A text cell can point into a table shared by the workbook or hold its text itself. Both
    // forms are written, and the expectations are the same for both.
    for (const bool inlineStrings : { false, true }) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        const QString file = path(u"tipos.xlsx"_s);
        ASSERT_TRUE(::Test::writeXlsx(file,
            { { u"Productos"_s,
                {
                    { u"Clave"_s, u"Descripción"_s },
                    { u"A-1"_s, 1001.0, u"12.50"_s, ::Test::Formula { u"=B2*2"_s, 2002 }, QDate(2024, 3, 15) },
                    { true, ::Test::TextFormula { u"=A2&\"Z\""_s, u"A-1Z"_s },
                        QDateTime(QDate(2024, 3, 15), QTime(18, 45)), -0.5 },
                } } },
            { inlineStrings, 0 }));
        const Xlsx::Workbook book = Xlsx::Workbook::open(file);
        EXPECT_EQ(book.sheetName(), u"Productos"_s);
        EXPECT_EQ(book.rowCount(), 3);
        EXPECT_EQ(book.cell(1, 2).text, u"Descripción"_s);
        EXPECT_EQ(book.cell(2, 1), (cellOf(CellKind::Text, 0, u"A-1"_s, {}, false)));
        EXPECT_EQ(book.cell(2, 2), (cellOf(CellKind::Number, 1001, {}, {}, false)));
        EXPECT_EQ(book.cell(2, 3).kind, CellKind::Text) << "a number stored as text stays text";
        EXPECT_EQ(book.cell(2, 4), (cellOf(CellKind::Number, 2002, {}, {}, true)));
        const Xlsx::Cell date = book.cell(2, 5);
        EXPECT_EQ(date.kind, CellKind::Date);
        // A date without a time is midnight. Expected values are in UTC, so neither the machine's
        // time zone nor a clock change can shift them.
        EXPECT_EQ(date.dateTime, QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC));
        EXPECT_EQ(book.cell(3, 1).kind, CellKind::Boolean);
        EXPECT_EQ(book.cell(3, 2), (cellOf(CellKind::Text, 0, u"A-1Z"_s, {}, true)));
        EXPECT_EQ(book.cell(3, 3).dateTime, QDateTime(QDate(2024, 3, 15), QTime(18, 45), Qt::UTC));
        EXPECT_EQ(book.cell(3, 4).number, -0.5);
        // Asking beyond the end of a row, or below the last row as in the next line, gives an
        // empty cell and not an error.
        EXPECT_EQ(book.cell(3, 9).kind, CellKind::Empty);
        EXPECT_EQ(book.cell(40, 1).kind, CellKind::Empty);
    }
}

TEST_F(WorkbookTest, TakesTheFirstSheetAndCountsRowsUpToTheLastCellWithAValue)
{
    const QString file = path(u"hojas.xlsx"_s);
    // The 1 in the options at the end makes the second sheet the active one. The first sheet has
    // values in rows 1 and 4 and formats in rows 6 and 7, so the count must be 4: the blank rows 2
    // and 3 count because a value follows them.
    ASSERT_TRUE(::Test::writeXlsx(file,
        {
            { u"Productos"_s,
                { { u"Clave"_s }, {}, {}, { u"P1"_s }, {}, { ::Test::FormatOnly {} }, { {}, ::Test::FormatOnly {} } } },
            { u"Otra"_s, { {}, {}, {}, {}, {}, {}, {}, {}, { u"no"_s } } },
        },
        { false, 1 }));
    const Xlsx::Workbook book = Xlsx::Workbook::open(file);
    EXPECT_EQ(book.sheetName(), u"Productos"_s) << "the first sheet, although the second was active";
    EXPECT_EQ(book.rowCount(), 4) << "rows that only carry a format do not count";
    EXPECT_EQ(book.cell(4, 1).text, u"P1"_s);
}

TEST_F(WorkbookTest, ReadsAPackageAsOtherWritersMakeIt)
{
    const QString file = path(u"otro.xlsx"_s);
    // Reading has to follow the chain from _rels/.rels to data/book.xml, from there to its own
    // .rels part, and on to the strings, the styles and the sheet.
    writeZip(file,
        { { u"[Content_Types].xml"_s, CONTENT_TYPES }, { u"_rels/.rels"_s, ROOT_RELS }, { u"data/book.xml"_s, BOOK },
            { u"data/_rels/book.xml.rels"_s, BOOK_RELS }, { u"data/textos.xml"_s, STRINGS },
            { u"data/estilos.xml"_s, STYLES }, { u"data/hojas/datos.xml"_s, SHEET } });
    const Xlsx::Workbook book = Xlsx::Workbook::open(file);
    EXPECT_EQ(book.sheetName(), u"Datos"_s) << "the first worksheet; a chart sheet holds no cells";
    EXPECT_EQ(book.rowCount(), 7) << "not the dimension element; row 9 holds no value";
    EXPECT_EQ(book.cell(2, 1).text, u"CAFE"_s);
    EXPECT_EQ(book.cell(2, 2).text, u"CAFE DE OLLA"_s) << "rich runs joined, phonetic guide left out";
    // The cells of row 2 have no reference of their own, so the column comes from the position:
    // this is the third cell.
    EXPECT_EQ(book.cell(2, 3), (cellOf(CellKind::Number, 2, {}, {}, true)));
    EXPECT_EQ(book.cell(3, 1), (cellOf(CellKind::Text, 0, u"CAFEX"_s, {}, true))) << "row without r follows row 2";
    EXPECT_EQ(book.cell(3, 2).kind, CellKind::Boolean);
    EXPECT_EQ(book.cell(3, 3), (cellOf(CellKind::Error, 0, u"#DIV/0!"_s, {}, true)));
    EXPECT_EQ(book.cell(7, 2).text, u"en linea"_s);
    // This cell holds its date as ISO text and not as a serial day, so the 1904 setting has no
    // part in it.
    EXPECT_EQ(book.cell(7, 4).dateTime, QDateTime(QDate(2024, 3, 15), QTime(10, 30), Qt::UTC));
    EXPECT_EQ(book.cell(7, 5).dateTime, QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC)) << "1904 date system";
    EXPECT_EQ(book.cell(7, 6).kind, CellKind::Number) << "\"Clave \"0 only quotes a d";
    // Columns 2 to 5 are B9 to E9: a formula with no value element and three with an empty one, in
    // a plain, a boolean and a text cell. None of them may turn into a 0, a false or an empty
    // text.
    for (const int column : { 2, 3, 4, 5 }) {
        SCOPED_TRACE(column);
        EXPECT_EQ(book.cell(9, column).kind, CellKind::Empty) << "a formula never calculated";
    }
}

TEST_F(WorkbookTest, ReadsTheFirstSheetOfAnExcel97Workbook)
{
    const Xlsx::Workbook book = Xlsx::Workbook::open(XLS_FIXTURE);
    EXPECT_EQ(book.sheetName(), u"Productos"_s) << "the first sheet, although the second was active";
    EXPECT_EQ(book.rowCount(), 8);
    EXPECT_EQ(Xlsx::asText(book.cell(2, 1)), u"X100"_s);
    EXPECT_EQ(Xlsx::asNumber(book.cell(2, 3)), 15.5);
    EXPECT_EQ(Xlsx::asText(book.cell(2, 4)), u"7501055300075"_s);
    EXPECT_EQ(Xlsx::asText(book.cell(3, 1)), u"1001"_s);
    EXPECT_EQ(Xlsx::asNumber(book.cell(3, 3)), 12.5) << "price stored as text";
    EXPECT_EQ(Xlsx::asText(book.cell(3, 4)), u"7501055363057"_s) << "bar code stored as a number";
    // A key made of blanks keeps its three spaces: asText() does not trim, so the caller has to
    // decide whether such a key is empty.
    EXPECT_EQ(Xlsx::asText(book.cell(5, 1)), u"   "_s);
    EXPECT_EQ(book.cell(6, 2).kind, CellKind::Date);
    EXPECT_EQ(Xlsx::asText(book.cell(6, 2)), u"15/03/2024"_s);
    EXPECT_EQ(Xlsx::asNumber(book.cell(6, 2)), std::nullopt) << "a date is no number";
    EXPECT_EQ(Xlsx::asNumber(book.cell(6, 5)), 2.5);
    // What FreeXL leaves out, read from the records themselves.
    EXPECT_EQ(book.cell(4, 3), cellOf(CellKind::Number, 19.5, {}, {}, true));
    EXPECT_EQ(book.cell(4, 5), cellOf(CellKind::Number, 24, {}, {}, true));
    EXPECT_EQ(book.cell(7, 2), cellOf(CellKind::Boolean, 1));
    EXPECT_EQ(book.cell(8, 1), cellOf(CellKind::Text, 0, u"FORMULA"_s, {}, true));
    EXPECT_EQ(book.cell(8, 6), cellOf(CellKind::Error, 0, u"#DIV/0!"_s, {}, true));
    EXPECT_EQ(book.cell(8, 7), cellOf(CellKind::Boolean, 1, {}, {}, true));
}

TEST_F(WorkbookTest, TheSameWorkbookSavedInBothFormatsReadsTheSame)
{
    QString xlsx = XLS_FIXTURE;
    // Turns the name ending in .xls into the one ending in .xlsx, its twin in the same folder.
    xlsx.append(u'x');
    const Xlsx::Workbook fromXls = Xlsx::Workbook::open(XLS_FIXTURE);
    const Xlsx::Workbook fromXlsx = Xlsx::Workbook::open(xlsx);
    EXPECT_EQ(fromXlsx.sheetName(), u"Productos"_s);
    // The loop runs over the rows of the .xls file alone, so unequal counts have to stop the test
    // first; extra rows in the other file would go unnoticed.
    ASSERT_EQ(fromXlsx.rowCount(), fromXls.rowCount());
    for (int row = 1; row <= fromXls.rowCount(); ++row) {
        for (int column = 1; column <= 8; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            const Xlsx::Cell a = fromXls.cell(row, column);
            const Xlsx::Cell b = fromXlsx.cell(row, column);
            EXPECT_EQ(a.kind, b.kind);
            EXPECT_EQ(a.formula, b.formula);
            EXPECT_EQ(Xlsx::asText(a), Xlsx::asText(b));
            EXPECT_EQ(Xlsx::asNumber(a), Xlsx::asNumber(b));
        }
    }
}

TEST_F(WorkbookTest, AnExcel97WorkbookIsReadInAProcessOfItsOwn)
{
    const Xlsx::Workbook book = Xlsx::Workbook::open(XLS_FIXTURE);
    // Shows that the file was really read, which gives the check below its meaning: nothing would
    // be loaded if nothing had been read.
    EXPECT_EQ(book.cell(2, 3), cellOf(CellKind::Number, 15.5));
    // Linux lists here the files mapped into the running process, shared libraries included. The
    // check comes after the workbook was opened, when a library loaded for that purpose would
    // appear.
    QFile maps(u"/proc/self/maps"_s);
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libfreexl")) << "FreeXL is never loaded into the program";
}

TEST_F(WorkbookTest, AReaderProcessThatFailsMakesTheFileDamagedAndTheProgramGoesOn)
{
    // Writes a shell script that plays the reader process and returns its path. The file is closed
    // before it is used, because Linux refuses to run a program that is still open for writing,
    // and it needs the execute permission to be started.
    auto script = [this](const QString &name, const QByteArray &body) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + '\n');
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    };
    // The smallest useful workbook: one sheet name and one cell. Its encoded form is what the
    // scripts print in place of a real reader's answer.
    Xlsx::Workbook good;
    good.setSheetName(u"Hoja"_s);
    good.setCell(1, 1, cellOf(CellKind::Text, 0, u"CLAVE"_s));
    QFile answer(path(u"respuesta"_s));
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write(Xlsx::Detail::encodeAnswer(good));
    answer.close();
    QFile cut(path(u"cortada"_s));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The same answer without its last two bytes, as if the reader had stopped while writing.
    cut.write(Xlsx::Detail::encodeAnswer(good).chopped(2));
    cut.close();
    QFile refused(path(u"protegido"_s));
    ASSERT_TRUE(refused.open(QIODevice::WriteOnly));
    // A refusal is encoded as well and sent like any other answer. That is how the kind found in
    // the other process, here Protected, reaches the caller instead of becoming Damaged.
    refused.write(Xlsx::Detail::encodeAnswer(Xlsx::Error(Xlsx::Error::Kind::Protected, u"encrypted"_s)));
    refused.close();

    // Three outcomes are kept apart. A reader that answers is believed, whether it sends a sheet
    // or a refusal; one that starts but gives no usable answer makes the file Damaged; one that
    // cannot be started gives Unreadable.
    const struct
    {
        const char *caso;
        QString programa;
        std::optional<Xlsx::Error::Kind> falla; ///< nullopt: the sheet is read
    } casos[] = {
        { "a good answer", script(u"bueno"_s, "cat " + QFile::encodeName(answer.fileName())), std::nullopt },
        { "the reader's own refusal", script(u"rehusa"_s, "cat " + QFile::encodeName(refused.fileName())),
            Xlsx::Error::Kind::Protected },
        { "killed by a fault", script(u"falla"_s, "kill -SEGV $$"), Xlsx::Error::Kind::Damaged },
        { "aborted by a sanitizer", script(u"aborta"_s, "kill -ABRT $$"), Xlsx::Error::Kind::Damaged },
        { "an exit code", script(u"codigo"_s, "exit 3"), Xlsx::Error::Kind::Damaged },
        { "no answer", script(u"mudo"_s, "true"), Xlsx::Error::Kind::Damaged },
        { "nonsense", script(u"basura"_s, "echo hola"), Xlsx::Error::Kind::Damaged },
        { "an answer cut short", script(u"corta"_s, "cat " + QFile::encodeName(cut.fileName())),
            Xlsx::Error::Kind::Damaged },
        { "hangs past the time-out", script(u"cuelga"_s, "exec sleep 60"), Xlsx::Error::Kind::Damaged },
        { "missing reader", path(u"no-existe"_s), Xlsx::Error::Kind::Unreadable },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Xlsx::Workbook book;
        try {
            // The file passed is the good fixture, so a failure can come only from the script. The
            // last argument is the time-out, far shorter than the 60 seconds the hanging script
            // sleeps. That script uses exec, which puts sleep in the shell's place, so ending the
            // process leaves no child behind.
            Xlsx::Detail::readBiffApart(XLS_FIXTURE, book, c.programa, 2000);
            // Reached only when nothing was thrown, so it fails for a case that expected an error.
            // The handler below checks the opposite mistake.
            EXPECT_FALSE(c.falla.has_value()) << "read";
            EXPECT_EQ(book.sheetName(), u"Hoja"_s);
            EXPECT_EQ(book.cell(1, 1).text, u"CLAVE"_s);
        } catch (const Xlsx::Error &e) {
            ASSERT_TRUE(c.falla.has_value()) << e.what();
            EXPECT_EQ(e.kind(), *c.falla) << e.what();
        }
    }
}

TEST(WorkbookAnswerTest, EveryKindOfCellCrossesUnchanged)
{
    Xlsx::Workbook book;
    book.setSheetName(u"Productos ñ"_s);
    // One cell of each kind that holds something, among them a negative number, a date with a
    // time, a text with characters outside ASCII, and formula flags both set and unset. A field
    // lost or mixed up on the way shows in the comparison.
    const Xlsx::Cell cells[] = {
        cellOf(CellKind::Number, -12.5),
        cellOf(CellKind::Date, 45366.75, {}, QDateTime(QDate(2024, 3, 15), QTime(18, 0), Qt::UTC)),
        cellOf(CellKind::Text, 0, u"CAFÉ \u20AC"_s, {}, true),
        cellOf(CellKind::Boolean, 1, {}, {}, true),
        cellOf(CellKind::Error, 0, u"#DIV/0!"_s),
    };
    // Lays the cells on a diagonal, from row 2, column 256 to row 6, column 252. Mixed-up rows and
    // columns would show, row 1 stays empty, and 256 is the last column an Excel 97 sheet can
    // have.
    for (int i = 0; i < 5; ++i)
        book.setCell(i + 2, 256 - i, cells[i]);
    Xlsx::Workbook back;
    Xlsx::Detail::decodeAnswer(Xlsx::Detail::encodeAnswer(book), back);
    EXPECT_EQ(back.sheetName(), book.sheetName());
    // The last cell is in row 6; the empty first row still counts.
    EXPECT_EQ(back.rowCount(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back.cell(i + 2, 256 - i), cells[i]) << i;
}

TEST_F(WorkbookTest, FilesThatAreNoReadableWorkbookSayWhy)
{
    // A valid package to damage.
    const QString good = path(u"bueno.xlsx"_s);
    ::Test::SheetRows rows;
    // 400 rows with differing texts give the package enough compressed data to be cut in half and
    // altered below.
    for (int r = 0; r < 400; ++r)
        rows.push_back({ u"CLAVE%1"_s.arg(r), u"DESCRIPCION LARGA DEL PRODUCTO %1"_s.arg(r), double(r) });
    ASSERT_TRUE(::Test::writeXlsx(good, rows));
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();

    // Writes a damaged variant and returns its path. The file is closed when the lambda ends, so
    // it is complete by the time the case opens it.
    auto write = [this](const QString &name, const QByteArray &content) {
        QFile out(path(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        return path(name);
    };
    // Only bytes in the first half are altered. A zip keeps its directory at the very end, so the
    // package can still be recognised and the damage lies in the parts themselves.
    QByteArray flipped = bytes;
    // Inside the compressed data of the first parts: the checksum no longer matches.
    for (qsizetype i = 200; i < flipped.size() / 2; i += 97)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encrypted.append(QByteArray(1024, '\0'));
    // The name is stored as UTF-16, each letter followed by a zero byte. It is what sets this file
    // apart from the damaged one below, which opens with the same eight bytes.
    for (const char c : QByteArrayLiteral("EncryptedPackage")) {
        encrypted.append(c);
        encrypted.append('\0');
    }
    QByteArray compoundJunk("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    compoundJunk.append(QByteArray(3000, '\x07'));
    const QString otherZip = path(u"otro.zip"_s);
    // A sound zip whose only part is a text file, so the reason must be that it is no workbook,
    // not that it is damaged.
    writeZip(otherZip, { { u"leame.txt"_s, "hola" } });

    // The kinds separate files that cannot be opened, empty ones, those that are something else
    // and those that are broken. The truncated package has lost the directory at its end and must
    // still be called Damaged, not NotAWorkbook.
    const struct
    {
        const char *name;
        QString file;
        Xlsx::Error::Kind kind;
    } cases[] = {
        { "missing file", path(u"no-existe.xlsx"_s), Xlsx::Error::Kind::Unreadable },
        { "a folder", m_dir.path(), Xlsx::Error::Kind::Unreadable },
        { "empty file", write(u"vacio.xlsx"_s, {}), Xlsx::Error::Kind::EmptyFile },
        { "text", write(u"lista.xlsx"_s, "Clave,Descripcion\nA,B\n"), Xlsx::Error::Kind::NotAWorkbook },
        { "a zip that holds no workbook", otherZip, Xlsx::Error::Kind::NotAWorkbook },
        { "truncated package", write(u"cortado.xlsx"_s, bytes.left(bytes.size() / 2)), Xlsx::Error::Kind::Damaged },
        { "corrupted package", write(u"alterado.xlsx"_s, flipped), Xlsx::Error::Kind::Damaged },
        { "password-protected package", write(u"protegido.xlsx"_s, encrypted), Xlsx::Error::Kind::Protected },
        { "damaged compound file", write(u"danado.xls"_s, compoundJunk), Xlsx::Error::Kind::Damaged },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Xlsx::Workbook::open(c.file);
            // Reached only if open() returned. The failure is not fatal, so the remaining files
            // are still tried.
            ADD_FAILURE() << "opened";
        } catch (const Xlsx::Error &error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
    }
}

TEST(WorkbookConversionTest, AsTextAndAsNumber)
{
    const Xlsx::Cell dateOnly = cellOf(CellKind::Date, 45366, {}, QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC));
    const Xlsx::Cell dateTime
        = cellOf(CellKind::Date, 45366.75, {}, QDateTime(QDate(2024, 3, 15), QTime(18, 0), Qt::UTC));
    // Serial 0 is 30 December 1899, so a value below 1 is a time without a day: 0.5 is noon and
    // its text leaves the date out. In the same way dateOnly, at midnight, leaves out the time,
    // while 45366.75 shows both, because .75 of a day is 18:00.
    const Xlsx::Cell timeOnly = cellOf(CellKind::Date, 0.5, {}, QDateTime(QDate(1899, 12, 30), QTime(12, 0), Qt::UTC));
    const struct
    {
        const char *name;
        Xlsx::Cell cell;
        // The text as a user would read it: whole numbers without decimals and long ones without
        // an exponent, so a bar code keeps its 13 digits. Text cells come back untouched, blanks
        // included.
        QString text;
        // std::nullopt where the cell gives no number. A text counts only if all of it is a number
        // apart from blanks around it: " 12.50 " gives 12.5, while "12abc" is refused and not read
        // as 12.
        std::optional<double> number;
    } cases[] = {
        { "empty", {}, u""_s, std::nullopt },
        { "whole number", cellOf(CellKind::Number, 1001), u"1001"_s, 1001 },
        { "fraction", cellOf(CellKind::Number, 12.5), u"12.5"_s, 12.5 },
        { "13-digit bar code", cellOf(CellKind::Number, 7501055363057), u"7501055363057"_s, 7501055363057 },
        { "big number has no exponent", cellOf(CellKind::Number, 1e20), u"100000000000000000000"_s, 1e20 },
        { "negative zero", cellOf(CellKind::Number, -0.0), u"0"_s, -0.0 },
        // A date's serial day or a boolean's 1 in a price column is no price.
        { "date", dateOnly, u"15/03/2024"_s, std::nullopt },
        { "date and time", dateTime, u"15/03/2024 18:00:00"_s, std::nullopt },
        { "time", timeOnly, u"12:00:00"_s, std::nullopt },
        { "text", cellOf(CellKind::Text, 0, u"REFRESCO"_s), u"REFRESCO"_s, std::nullopt },
        { "number as text", cellOf(CellKind::Text, 0, u" 12.50 "_s), u" 12.50 "_s, 12.5 },
        { "negative number as text", cellOf(CellKind::Text, 0, u"-3"_s), u"-3"_s, -3 },
        { "thousands separator is no number", cellOf(CellKind::Text, 0, u"1,234.5"_s), u"1,234.5"_s, std::nullopt },
        { "text after a number", cellOf(CellKind::Text, 0, u"12abc"_s), u"12abc"_s, std::nullopt },
        { "infinity is no number", cellOf(CellKind::Text, 0, u"inf"_s), u"inf"_s, std::nullopt },
        { "boolean", cellOf(CellKind::Boolean, 1), u"VERDADERO"_s, std::nullopt },
        { "false", cellOf(CellKind::Boolean, 0), u"FALSO"_s, std::nullopt },
        { "error", cellOf(CellKind::Error, 0, u"#N/A"_s), u"#N/A"_s, std::nullopt },
        { "formula result", cellOf(CellKind::Number, 19.5, {}, {}, true), u"19.5"_s, 19.5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Xlsx::asText(c.cell), c.text);
        EXPECT_EQ(Xlsx::asNumber(c.cell), c.number);
    }
    // The cases above pass no locale and take the point as decimal separator; with the locale of
    // Spain the comma takes that role.
    EXPECT_EQ(Xlsx::asNumber(cellOf(CellKind::Text, 0, u"12,5"_s), QLocale(QLocale::Spanish, QLocale::Spain)), 12.5)
        << "the station's decimal separator";
}

TEST(WorkbookFormatTest, DateFormatsAndSerialDays)
{
    // Formats 14 and 22 are built in and have no code here, so the id alone must decide. From 164
    // on the code decides, and a date letter counts only outside quotes, escapes and colour
    // brackets: the d in 0\d or in "dia" does not, nor does the one in [Red], whereas [h] is
    // elapsed hours and does.
    const struct
    {
        int id;
        const char *code;
        bool date;
    } formats[] = {
        { 0, "General", false },
        { 2, "0.00", false },
        { 14, "", true },
        { 22, "", true },
        { 164, "dd/mm/yyyy", true },
        { 164, "[$-80A]dddd, d \"de\" mmmm", true },
        { 164, "hh:mm AM/PM", true },
        { 164, "[h]:mm", true },
        { 164, "0.00E+00", false },
        { 164, "\"Clave \"0", false },
        { 164, "[Red]#,##0.00", false },
        { 164, "0\\d", false },
        { 164, "#,##0;[Red]-#,##0;\"dia\"", false },
    };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.code);
        EXPECT_EQ(Xlsx::Detail::isDateFormat(f.id, QString::fromUtf8(f.code)), f.date);
    }

    // Serial 60 is 29 February 1900, a day that never existed but that Excel counts. That is why
    // 59 is 28 February and 61 is already 1 March: up to 59 days count from 31 December 1899, and
    // from 61 on from 30 December.
    const struct
    {
        // The fraction is the time of day. 45366.9999999999 lies about 9 microseconds before
        // midnight and must round up to the next day, not show 23:59:59 of the day before.
        double serial;
        bool date1904;
        // An invalid QDateTime stands for a serial outside the calendar: -1 lies before its start,
        // and 3e6 lies past 2958465, the last day of the year 9999.
        QDateTime expected;
    } serials[] = {
        { 1, false, QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC) },
        { 59, false, QDateTime(QDate(1900, 2, 28), QTime(0, 0), Qt::UTC) },
        { 61, false, QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC) },
        { 45366.5, false, QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC) },
        { 45366.9999999999, false, QDateTime(QDate(2024, 3, 16), QTime(0, 0), Qt::UTC) },
        { 0, true, QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC) },
        { -1, false, QDateTime() },
        { 3e6, false, QDateTime() },
    };
    for (const auto &s : serials) {
        SCOPED_TRACE(s.serial);
        EXPECT_EQ(Xlsx::Detail::dateFromSerial(s.serial, s.date1904), s.expected);
    }
}

TEST_F(WorkbookTest, EveryCutOrAlteredByteOfAWorkbookOpensOrSaysWhyNeverAnythingElse)
{
    const QString xlsx = path(u"entero.xlsx"_s);
    // Small on purpose, since the file is written and opened again for every cut and every altered
    // byte below; it still holds text, a number and a formula.
    ASSERT_TRUE(::Test::writeXlsx(xlsx, { { u"Clave"_s }, { u"A"_s, u"X"_s, 1.0, ::Test::Formula { u"=1+1"_s, 2 } } }));
    for (const QString &source : { xlsx, XLS_FIXTURE }) {
        QFile in(source);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        // Opens the content and accepts two outcomes, success or an Xlsx::Error. An exception of
        // another type passes through and fails the test, and a crash would end the run.
        auto opens = [this](const QByteArray &content) {
            QFile out(path(u"cortado"_s));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(content);
            out.close();
            try {
                Xlsx::Workbook::open(out.fileName());
            } catch (const Xlsx::Error &) {
            }
        };
        // Steps of 61 here and 37 below take samples along the whole file, which keeps the number
        // of openings bearable. Both loops leave the first 8 bytes alone, so the start that
        // identifies the format stays intact.
        for (qsizetype length = 8; length < bytes.size(); length += 61) {
            SCOPED_TRACE(length);
            opens(bytes.left(length));
        }
        for (qsizetype at = 8; at < bytes.size(); at += 37) {
            SCOPED_TRACE(at);
            // A fresh copy each time, so exactly one byte is wrong. XOR with 0xFF flips all its
            // bits, which guarantees a different value whatever the byte was.
            QByteArray altered = bytes;
            altered[at] = static_cast<char>(altered[at] ^ 0xFF);
            opens(altered);
        }
    }
}
