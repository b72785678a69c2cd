// The Office Open XML package (.xlsx): a zip of XML parts found through relationships.

#include <memory>
#include <optional>
#include <vector>

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>

#include "platform/xlsx/workbook.h"
#include "platform/xlsx/workbook_p.h"

using namespace Qt::Literals::StringLiterals;

namespace Xlsx::Detail {

namespace {

// Positions beyond these limits are refused while a sheet is read, so each cell handed to the book
// lies within 1 to MAX_ROW and 1 to MAX_COLUMN.
constexpr int MAX_ROW = 1048576;
constexpr int MAX_COLUMN = 16384;

struct ZipCloser
{
    // Discarding closes the archive without writing to it, which suits a package opened only for
    // reading.
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// It never returns, so callers may use a value right after the check that calls it.
[[noreturn]] void damaged(const QString &detail)
{
    throw Error(Error::Kind::Damaged, detail);
}

/// The package's parts, read whole on demand.
class Package
{
public:
    explicit Package(const QString &path)
    {
        // libzip fills in the code only when opening fails. It decides the kind of error: trouble
        // with the file itself is Unreadable, lack of memory TooLarge, and the rest Damaged.
        int code = 0;
        m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
        if (m_zip)
            return;
        switch (code) {
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_NOENT:
        case ZIP_ER_SEEK: throw Error(Error::Kind::Unreadable, u"cannot read the package"_s);
        case ZIP_ER_MEMORY: throw Error(Error::Kind::TooLarge, u"package too large"_s);
        default:
            // It starts like a zip (that is how it got here), so it is a damaged one.
            damaged(u"zip error "_s + QString::number(code));
        }
    }

    bool has(const QString &name) const { return index(name) >= 0; }

    /// The part's bytes; nullopt when the package has no such part.
    std::optional<QByteArray> part(const QString &name) const
    {
        const zip_int64_t i = index(name);
        if (i < 0)
            return std::nullopt;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            damaged(u"cannot stat "_s + name);
        // The declared size lets a large part be refused before anything is inflated. It may be
        // absent or wrong, so the loop below counts the real bytes too.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(MAX_PART_BYTES))
            throw Error(Error::Kind::TooLarge, name);
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(m_zip.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file) {
            // An encrypted package still opens, since its directory is readable; the encryption
            // shows only here, when a part is opened.
            const int code = zip_error_code_zip(zip_get_error(m_zip.get()));
            if (code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD)
                throw Error(Error::Kind::Protected, name);
            damaged(u"cannot open part "_s + name);
        }
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0)
                damaged(u"cannot read part "_s + name); // CRC or inflate error
            if (n == 0)
                break;
            // Tested before the append, so the collected bytes stay within MAX_PART_BYTES whatever
            // the archive declares.
            if (bytes.size() + n > MAX_PART_BYTES)
                throw Error(Error::Kind::TooLarge, name);
            bytes.append(buffer, static_cast<qsizetype>(n));
        }
        return bytes;
    }

private:
    zip_int64_t index(const QString &name) const
    {
        // Gives -1 when there is no such part. Case is ignored, so a target written
        // "xl/Styles.xml" finds "xl/styles.xml".
        return zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    }

    std::unique_ptr<zip_t, ZipCloser> m_zip;
};

struct Relationship
{
    QString type;
    QString target; ///< part name inside the package, without a leading '/'
};

/// The folder of a part ("xl/" for "xl/workbook.xml"), where its relative targets start.
QString folderOf(const QString &partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    // A part at the root has no slash and gives an empty folder, so its targets start at the root.
    return slash < 0 ? QString() : partName.left(slash + 1);
}

/// The relationships part of `partName` ("xl/_rels/workbook.xml.rels" for "xl/workbook.xml").
QString relationshipsOf(const QString &partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    // An empty name stands for the package itself: lastIndexOf gives -1, both halves are empty,
    // and the result is "_rels/.rels".
    return partName.left(slash + 1) + u"_rels/"_s + partName.mid(slash + 1) + u".rels"_s;
}

// To be called after each parse loop: atEnd() is also true once the parser has met an error, so
// without this check broken XML would pass for a short part.
void checkXml(const QXmlStreamReader &xml, const QString &partName)
{
    if (xml.hasError())
        damaged(partName + u": "_s + xml.errorString());
}

QHash<QString, Relationship> readRelationships(const Package &package, const QString &partName)
{
    QHash<QString, Relationship> relationships;
    const QString relsName = relationshipsOf(partName);
    const std::optional<QByteArray> bytes = package.part(relsName);
    // A part without relationships has no such file, so this is no error; callers see an empty
    // table and decide what they can do without.
    if (!bytes)
        return relationships;
    const QString base = folderOf(partName);
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != "Relationship"_L1)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // External targets are addresses outside the package and cannot be looked up as parts.
        if (attributes.value("TargetMode"_L1) == "External"_L1)
            continue;
        QString target = QUrl::fromPercentEncoding(attributes.value("Target"_L1).toUtf8());
        // A leading slash counts from the root: "/xl/styles.xml" becomes "xl/styles.xml". Other
        // targets start at the folder of the part: from "xl/", "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml" and "../a.xml" becomes "a.xml".
        target = target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(base + target);
        // When an Id occurs twice, the later entry replaces the earlier.
        relationships.insert(attributes.value("Id"_L1).toString(), { attributes.value("Type"_L1).toString(), target });
    }
    checkXml(xml, relsName);
    return relationships;
}

/// The first relationship whose type ends with `suffix` ("/officeDocument", "/styles"...).
std::optional<Relationship> findByType(const QHash<QString, Relationship> &relationships, QStringView suffix)
{
    // The hash keeps no document order, so with two relationships of one type either may be
    // returned. That is why readOoxml picks the worksheet through the sheet list and not through
    // this. Only the end of the type is compared, as the address before it differs between the
    // transitional and strict forms of the format.
    for (const Relationship &r : relationships) {
        if (r.type.endsWith(suffix))
            return r;
    }
    return std::nullopt;
}

/// The text of a string item: its <t> elements, those of rich-text runs included, without the
/// phonetic guides (<rPh>). Called on the item's start element; returns on its end element.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    // Counts the open elements, beginning with the item itself, so the loop stops exactly on the
    // item's end element.
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == "rPh"_L1)
                ++phonetic;
            else if (xml.name() == "t"_L1 && phonetic == 0) {
                // readElementText() reads past the end of the element. The loop never sees that
                // end, so the depth is taken back here. Texts of several runs are joined as they
                // come: "Jan" and "uary" give "January".
                text += xml.readElementText();
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (xml.name() == "rPh"_L1)
                --phonetic;
            break;
        default: break;
        }
    }
    // On broken XML this returns what was read so far; the caller's checkXml turns that into an
    // error.
    return text;
}

std::vector<QString> readSharedStrings(const Package &package, const QString &partName)
{
    std::vector<QString> strings;
    const std::optional<QByteArray> bytes = package.part(partName);
    if (!bytes)
        return strings;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        // Each item adds one entry, even an empty one, because cells refer to strings by their
        // position in this table.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == "si"_L1)
            strings.push_back(readStringItem(xml));
    }
    checkXml(xml, partName);
    return strings;
}

/// For each cell format (the cells' "s" index), whether it shows numbers as dates.
std::vector<bool> readDateFormats(const Package &package, const QString &partName)
{
    std::vector<bool> dates;
    const std::optional<QByteArray> bytes = package.part(partName);
    if (!bytes)
        return dates;
    QHash<int, QString> codes;
    // The same element name is used for the formats of named styles, which cells do not index.
    // Only those inside cellXfs may be counted, or the positions would shift.
    bool inCellFormats = false;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == "cellXfs"_L1) {
            inCellFormats = false;
        } else if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (xml.name() == "numFmt"_L1) {
                codes.insert(attributes.value("numFmtId"_L1).toInt(), attributes.value("formatCode"_L1).toString());
            } else if (xml.name() == "cellXfs"_L1) {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == "xf"_L1) {
                const int id = attributes.value("numFmtId"_L1).toInt();
                // The format codes stand before cellXfs in the part, so they are known by now. A
                // built-in format has no code there, and isDateFormat then gets its id with an
                // empty string.
                dates.push_back(isDateFormat(id, codes.value(id)));
            }
        }
    }
    checkXml(xml, partName);
    return dates;
}

// Without the attribute or its element the answer is false. Errors in the XML are not checked
// here: readOoxml calls readSheetList on the same bytes first, and that does check them.
bool readDate1904(const QByteArray &workbookXml)
{
    QXmlStreamReader xml(workbookXml);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == "workbookPr"_L1) {
            const QStringView value = xml.attributes().value("date1904"_L1);
            return value == "1"_L1 || value == "true"_L1;
        }
    }
    return false;
}

struct SheetEntry
{
    QString name;
    QString relationshipId;
};

std::vector<SheetEntry> readSheetList(const QByteArray &workbookXml, const QString &partName)
{
    std::vector<SheetEntry> sheets;
    QXmlStreamReader xml(workbookXml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != "sheet"_L1)
            continue;
        SheetEntry entry;
        // The namespace tells the attributes apart: name has none, while the relationship's id
        // carries a prefix and thus a namespace. The value of sheetId is not used.
        for (const QXmlStreamAttribute &attribute : xml.attributes()) {
            if (attribute.name() == "name"_L1 && attribute.namespaceUri().isEmpty())
                entry.name = attribute.value().toString();
            else if (attribute.name() == "id"_L1 && !attribute.namespaceUri().isEmpty())
                entry.relationshipId = attribute.value().toString();
        }
        sheets.push_back(entry);
    }
    checkXml(xml, partName);
    return sheets;
}

/// "BC12" -> column 55, row 12. Either may be missing (0); false when malformed.
bool parseReference(QStringView reference, int &column, int &row)
{
    // An empty reference passes, with both left at 0. The caller then counts on from the previous
    // cell.
    column = 0;
    row = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        const char16_t c = reference[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return false;
        // Letters are digits in base 26 that run from 1 to 26: B gives 2, then C gives 2 * 26 + 3
        // = 55. XFD gives 16384, the last column allowed, and XFE is refused.
        column = column * 26 + (c - u'A' + 1);
        if (column > MAX_COLUMN)
            return false;
    }
    for (; i < reference.size(); ++i) {
        const char16_t c = reference[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        row = row * 10 + (c - u'0');
        // Tested after each digit, as the column is after each letter, so a reference of any
        // length is refused long before the int could overflow.
        if (row > MAX_ROW)
            return false;
    }
    return true;
}

/// A serial day number for a date written as text (cells of type "d").
double serialOf(const QDateTime &dateTime)
{
    // Days count from 30 December 1899, so 1 January 2000 is 36526, and noon on that day is
    // 36526.5.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(dateTime.date()))
        + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

// Walks a sheet's rows and cells in document order and turns each cell into a Cell, with the
// string table and date formats read beforehand. It keeps references to both, so they must outlive
// it.
class SheetReader
{
public:
    SheetReader(const std::vector<QString> &strings, const std::vector<bool> &dateFormats, bool date1904)
        : m_strings(strings)
        , m_dateFormats(dateFormats)
        , m_date1904(date1904)
    {
    }

    void read(const QByteArray &bytes, const QString &partName, Workbook &book)
    {
        QXmlStreamReader xml(bytes);
        // 0 means that no row has started yet; a cell met in that state is refused below.
        int row = 0;
        int column = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == "row"_L1) {
                const QStringView r = xml.attributes().value("r"_L1);
                bool ok = true;
                // A row may leave out its number and then follows the previous one: after row 5
                // comes 6.
                const int number = r.isEmpty() ? row + 1 : r.toInt(&ok);
                if (!ok || number < 1 || number > MAX_ROW)
                    damaged(partName + u": row "_s + r.toString());
                row = number;
                column = 0;
            } else if (xml.name() == "c"_L1) {
                if (row == 0)
                    damaged(partName + u": cell outside a row"_s);
                int cellColumn = 0;
                int cellRow = 0;
                const QStringView r = xml.attributes().value("r"_L1);
                if (!parseReference(r, cellColumn, cellRow))
                    damaged(partName + u": cell "_s + r.toString());
                // A cell without a column follows its neighbour: after C comes D. A given column
                // also sets where the counting goes on.
                column = cellColumn > 0 ? cellColumn : column + 1;
                if (column > MAX_COLUMN)
                    damaged(partName + u": too many columns"_s);
                // A row in the cell's own reference wins over that of the enclosing row, but does
                // not change the row count.
                book.setCell(cellRow > 0 ? cellRow : row, column, readCell(xml, partName));
            }
        }
        checkXml(xml, partName);
    }

private:
    /// Called on the <c> start element; returns on its end element.
    Cell readCell(QXmlStreamReader &xml, const QString &partName)
    {
        // Taken before the loop, because the first readNext() moves the reader off the start
        // element and its attributes are lost.
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString type = attributes.value("t"_L1).toString();
        const QStringView style = attributes.value("s"_L1);
        const int styleIndex = style.isEmpty() ? 0 : style.toInt();
        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        Cell cell;
        // Each branch below consumes its child element to the end, so the end element tested here
        // can only be the cell's own.
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == "c"_L1)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == "v"_L1) {
                value = xml.readElementText();
                // An empty value is no value: what writers that never calculate put beside a formula.
                hasValue = !value.trimmed().isEmpty();
            } else if (xml.name() == "f"_L1) {
                cell.formula = true;
                // Only the fact that there is a formula is kept; its text is skipped.
                xml.skipCurrentElement();
            } else if (xml.name() == "is"_L1) {
                inlineText = readStringItem(xml);
                hasInline = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        // Checked before the value is interpreted, so that a part cut off in mid-cell is reported
        // as broken XML and not as a bad number or date.
        checkXml(xml, partName);

        // Tested ahead of hasValue, because an inline text has its own element and such a cell
        // usually has no value.
        if (type == "inlineStr"_L1) {
            setText(cell, hasInline ? inlineText : value);
        } else if (!hasValue) {
            // A formula never calculated (no value or an empty one), or a cell that only carries a format.
        } else if (type == "s"_L1) {
            bool ok = false;
            const qulonglong index = value.toULongLong(&ok);
            // Positions start at 0: with three strings, 2 is the last valid index and 3 is damage.
            // A negative or non-numeric index fails the conversion.
            if (!ok || index >= m_strings.size())
                damaged(partName + u": shared string "_s + value);
            setText(cell, m_strings[index]);
        } else if (type == "str"_L1) {
            setText(cell, value);
        } else if (type == "b"_L1) {
            cell.kind = CellKind::Boolean;
            cell.number = value.trimmed() == "1"_L1 || value.trimmed() == "true"_L1 ? 1 : 0;
        } else if (type == "e"_L1) {
            cell.kind = CellKind::Error;
            cell.text = value;
        } else if (type == "d"_L1) {
            QDateTime dateTime = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
            if (!dateTime.isValid())
                dateTime = QDateTime(QDate::fromString(value.trimmed(), Qt::ISODate), QTime(0, 0));
            if (!dateTime.isValid())
                damaged(partName + u": date "_s + value);
            cell.kind = CellKind::Date;
            // Keeps the date and time as written and only relabels them as UTC, with no
            // conversion: 10:00 stays 10:00 whatever offset was given or zone the machine is in.
            cell.dateTime = QDateTime(dateTime.date(), dateTime.time(), Qt::UTC);
            cell.number = serialOf(cell.dateTime);
        } else {
            bool ok = false;
            cell.number = value.trimmed().toDouble(&ok);
            if (!ok)
                damaged(partName + u": number "_s + value);
            // The format decides between number and date. A cell without a style uses format 0,
            // and an index outside the table, as when there is no styles part, means a plain
            // number.
            const bool date = styleIndex >= 0 && static_cast<size_t>(styleIndex) < m_dateFormats.size()
                && m_dateFormats[static_cast<size_t>(styleIndex)];
            cell.kind = date ? CellKind::Date : CellKind::Number;
            // The number keeps the raw serial; the workbook's date system matters only for the
            // date derived from it.
            if (date)
                cell.dateTime = dateFromSerial(cell.number, m_date1904);
        }
        return cell;
    }

    // The cell keeps its default kind when the text is empty, but a formula flag set earlier
    // stays.
    static void setText(Cell &cell, const QString &text)
    {
        // An empty text (a formula giving "") is an empty cell: it ends no row count.
        if (text.isEmpty())
            return;
        cell.kind = CellKind::Text;
        cell.text = text;
    }

    const std::vector<QString> &m_strings;
    const std::vector<bool> &m_dateFormats;
    bool m_date1904;
};

} // namespace

void readOoxml(const QString &path, Workbook &book)
{
    const Package package(path);

    QString workbookName = u"xl/workbook.xml"_s;
    // The package's own relationships name the workbook part; the usual path is used only when
    // they do not.
    if (const auto document = findByType(readRelationships(package, QString()), u"/officeDocument"))
        workbookName = document->target;
    const std::optional<QByteArray> workbookXml = package.part(workbookName);
    if (!workbookXml) {
        // A zip, but no spreadsheet in it (another kind of document, or any archive).
        throw Error(Error::Kind::NotAWorkbook, u"no workbook part"_s);
    }

    const QHash<QString, Relationship> relationships = readRelationships(package, workbookName);
    std::optional<Relationship> sheet;
    for (const SheetEntry &entry : readSheetList(*workbookXml, workbookName)) {
        const auto r = relationships.constFind(entry.relationshipId);
        // The first worksheet; chart and dialog sheets hold no cells.
        if (r != relationships.cend() && r->type.endsWith(u"/worksheet")) {
            sheet = *r;
            book.setSheetName(entry.name);
            break;
        }
    }
    if (!sheet)
        damaged(u"no worksheet"_s);

    // A package may lack this part. The table is then empty, and a cell that refers to a shared
    // string is reported as damage.
    std::vector<QString> strings;
    if (const auto part = findByType(relationships, u"/sharedStrings"))
        strings = readSharedStrings(package, part->target);
    std::vector<bool> dateFormats;
    if (const auto part = findByType(relationships, u"/styles"))
        dateFormats = readDateFormats(package, part->target);

    const std::optional<QByteArray> sheetXml = package.part(sheet->target);
    if (!sheetXml)
        damaged(u"missing part "_s + sheet->target);
    // The strings and formats are locals of this function and so outlive the reader that refers to
    // them.
    SheetReader(strings, dateFormats, readDate1904(*workbookXml)).read(*sheetXml, sheet->target, book);
}

} // namespace Xlsx::Detail
