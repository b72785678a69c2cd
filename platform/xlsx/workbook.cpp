/*
 * Opens a spreadsheet file, keeps its first sheet as a sparse grid and turns cells into text or
 * numbers. The first bytes of the file choose the reader, which fills the Workbook through
 * setCell. That method keeps each row sorted by column and stores no empty cell, and the lookups,
 * the row count and the ordered visit rest on both. In Detail, isDateFormat tells date formats
 * from plain number formats, and dateFromSerial turns a serial day into a calendar date.
 */
#include "platform/xlsx/workbook.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFileInfo>

#include "platform/xlsx/workbook_p.h"

using namespace Qt::Literals::StringLiterals;

namespace Xlsx {

namespace {

const QByteArray ZIP_SIGNATURE("PK\x03\x04", 4);
const QByteArray COMPOUND_FILE_SIGNATURE("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

QString numberText(double value)
{
    if (value == 0)
        return u"0"_s; // also -0
    // Shortest digits that read back as the same double, without an exponent: 0.1 gives "0.1", not
    // its long binary expansion.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

std::optional<double> readNumber(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The C locale goes first, so "1.234" is 1.234 even where the dot groups thousands. "12,5"
    // fails there and reads as 12.5 only if the given locale has a decimal comma.
    for (QLocale l : { QLocale::c(), locale }) {
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double value = l.toDouble(trimmed, &ok);
        // Texts such as "inf" and "nan" can convert with ok set, so the finite check is what
        // refuses them.
        if (ok && std::isfinite(value))
            return value;
    }
    return std::nullopt;
}

} // namespace

// The detail becomes the UTF-8 text of what(); callers tell the cases apart by the kind.
Error::Error(Kind kind, const QString &detail)
    : std::runtime_error(detail.toStdString())
    , m_kind(kind)
{
}

Workbook Workbook::open(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw Error(Error::Kind::Unreadable, u"cannot open "_s + path);
    if (file.size() == 0)
        throw Error(Error::Kind::EmptyFile, u"empty file "_s + path);
    // A file of fewer than 8 bytes gives a shorter head, which can still start with the 4-byte ZIP
    // signature but never equals the 8-byte compound one.
    const QByteArray head = file.read(8);

    Workbook book;
    if (head.startsWith(ZIP_SIGNATURE)) {
        file.close();
        Detail::readOoxml(path, book);
    } else if (head == COMPOUND_FILE_SIGNATURE) {
        // A password-protected .xlsx is not a package but a compound file holding it encrypted;
        // so is an .xls. Only the first has the encrypted-package stream.
        if (file.size() > Detail::MAX_PART_BYTES)
            throw Error(Error::Kind::TooLarge, u"file too large"_s);
        file.seek(0);
        const QByteArray bytes = file.readAll();
        file.close();
        // Checked before the reader process is started, so a password is reported as Protected and
        // not as whatever the .xls reader makes of the container.
        if (Detail::isEncryptedPackage(bytes))
            throw Error(Error::Kind::Protected, u"encrypted package"_s);
        Detail::readBiffApart(path, book, Detail::xlsReaderProgram(), Detail::XLS_READER_TIMEOUT_MS);
    } else {
        throw Error(Error::Kind::NotAWorkbook, u"unknown signature"_s);
    }
    return book;
}

int Workbook::rowCount() const
{
    // The last key is the answer only because setCell adds a row together with its first cell,
    // never an empty row.
    return m_rows.empty() ? 0 : m_rows.rbegin()->first;
}

Cell Workbook::cell(int row, int column) const
{
    const auto r = m_rows.find(row);
    if (r == m_rows.end())
        return {};
    const auto &cells = r->second;
    const auto c = std::lower_bound(
        cells.begin(), cells.end(), column, [](const std::pair<int, Cell> &p, int col) { return p.first < col; });
    if (c == cells.end() || c->first != column)
        return {};
    return c->second;
}

void Workbook::forEachCell(const std::function<void(int row, int column, const Cell &cell)> &visit) const
{
    for (const auto &[row, cells] : m_rows) {
        for (const auto &[column, cell] : cells)
            visit(row, column, cell);
    }
}

// An empty cell is dropped before the row is touched, so it neither creates a row nor erases a
// cell stored earlier at that place.
void Workbook::setCell(int row, int column, Cell cell)
{
    if (cell.kind == CellKind::Empty || row < 1 || column < 1)
        return;
    auto &cells = m_rows[row];
    // Files list cells in column order, so this is almost always an append.
    if (cells.empty() || cells.back().first < column) {
        cells.emplace_back(column, std::move(cell));
        return;
    }
    const auto c = std::lower_bound(
        cells.begin(), cells.end(), column, [](const std::pair<int, Cell> &p, int col) { return p.first < col; });
    // A column given twice keeps the later cell; a new column goes in at the found position, so
    // the order that the binary searches need holds.
    if (c != cells.end() && c->first == column)
        c->second = std::move(cell);
    else
        cells.emplace(c, column, std::move(cell));
}

QString asText(const Cell &cell)
{
    switch (cell.kind) {
    case CellKind::Empty: return {};
    case CellKind::Number: return numberText(cell.number);
    case CellKind::Date: {
        // A serial beyond the calendar has no date to show, so its plain number is given instead.
        if (!cell.dateTime.isValid())
            return numberText(cell.number);
        const QTime time = cell.dateTime.time();
        // The serial decides, not the date: 0.5 gives "12:00:00" alone, while 1.5 gives
        // "01/01/1900 12:00:00".
        if (cell.number >= 0 && cell.number < 1)
            return time.toString(u"HH:mm:ss"_s);
        const QString day = cell.dateTime.date().toString(u"dd/MM/yyyy"_s);
        return time == QTime(0, 0) ? day : day + u' ' + time.toString(u"HH:mm:ss"_s);
    }
    case CellKind::Text:
    case CellKind::Error: return cell.text;
    case CellKind::Boolean: return cell.number != 0 ? u"VERDADERO"_s : u"FALSO"_s;
    }
    return {};
}

std::optional<double> asNumber(const Cell &cell, const QLocale &locale)
{
    switch (cell.kind) {
    case CellKind::Number: return cell.number;
    case CellKind::Text: return readNumber(cell.text, locale);
    // A date's serial day and a boolean's 1 are no quantity anyone typed.
    case CellKind::Date:
    case CellKind::Boolean:
    case CellKind::Empty:
    case CellKind::Error: break;
    }
    return std::nullopt;
}

namespace Detail {

bool isDateFormat(int numFmtId, const QString &formatCode)
{
    // A built-in date id settles the matter without a look at the format code.
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 27 && numFmtId <= 36) || (numFmtId >= 45 && numFmtId <= 47)
        || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    if (formatCode.isEmpty())
        return false;
    // Only the first section decides (positive numbers); the others follow it.
    bool quoted = false;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // an escaped character, a space as wide as it, a fill character
        } else if (c == u'[') {
            const qsizetype end = formatCode.indexOf(u']', i);
            // A bracket that is not closed ends the scan as "not a date".
            if (end < 0)
                return false;
            // [h], [mm], [ss]: elapsed time; [Red], [$-409], [>100]: colours, locales, conditions.
            const QString inside = formatCode.mid(i + 1, end - i - 1).toLower();
            // The content must be one letter, h, m or s, repeated: [hh] passes. [Red] does not,
            // and the scan goes on behind its bracket, so its "d" is not taken for a day.
            if (!inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [&inside](QChar x) {
                    return x == inside.front() && (x == u'h' || x == u'm' || x == u's');
                }))
                return true;
            i = end;
        } else if (c == u';') {
            return false;
        } else {
            // One placeholder letter is enough. "General" has none of the five and ends as a
            // number, as does "0.00".
            switch (c.toLower().unicode()) {
            case u'd':
            case u'm':
            case u'y':
            case u'h':
            case u's': return true;
            default: break;
            }
        }
    }
    return false;
}

QDateTime dateFromSerial(double serial, bool date1904)
{
    constexpr double LAST_SERIAL = 2958466; // 10000-01-01 in the 1900 system
    if (!std::isfinite(serial) || serial < 0 || serial >= LAST_SERIAL)
        return {};
    double days = std::floor(serial);
    // Milliseconds of the day, rounded; a value that rounds up to midnight is the next day.
    qint64 msecs = std::llround((serial - days) * 86400000.0);
    // With serial 1.999999999 the fraction is 86399999.9 ms, which rounds to 86400000; it becomes
    // day 2 at 00:00, since a QTime cannot hold a full day.
    if (msecs >= 86400000) {
        msecs -= 86400000;
        days += 1;
    }
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(static_cast<qint64>(days));
    } else if (days < 60) {
        // Serial 1 is 1900-01-01; 60 is 29 February 1900, which the format counts although it
        // never was; from 61 on the days line up with 1899-12-30 as day 0.
        date = days < 1 ? QDate(1899, 12, 30).addDays(static_cast<qint64>(days))
                        : QDate(1899, 12, 31).addDays(static_cast<qint64>(days));
    } else if (days == 60) {
        date = QDate(1900, 2, 28);
    } else {
        // Serial 61 gives 1900-03-01 and 45292 gives 2024-01-01. Serials 59 and 60 both end up on
        // 1900-02-28.
        date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)), Qt::UTC);
}

bool isEncryptedPackage(const QByteArray &fileBytes)
{
    // Directory entries name their streams in UTF-16LE.
    static const QByteArray name = [] {
        QByteArray utf16;
        for (const char c : QByteArrayLiteral("EncryptedPackage")) {
            utf16.append(c);
            utf16.append('\0');
        }
        return utf16;
    }();
    // The whole file is searched for the name's bytes; the container's directory is not parsed.
    return fileBytes.contains(name);
}

} // namespace Detail

} // namespace Xlsx
