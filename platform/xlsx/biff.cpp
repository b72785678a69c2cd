// The binary workbook of Excel 97-2003 (.xls), through FreeXL.

#include <freexl.h>

#include <QFile>

#include "platform/xlsx/workbook.h"
#include "platform/xlsx/workbook_p.h"

using namespace Qt::Literals::StringLiterals;

namespace Xlsx::Detail {

namespace {

/// FreeXL wants its handle closed also when opening failed.
class Handle
{
public:
    Handle() = default;
    ~Handle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    Q_DISABLE_COPY_MOVE(Handle)

    const void **out() { return &m_handle; }
    const void *get() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

[[noreturn]] void fail(int code, const char *what)
{
    const QString detail = QString::fromLatin1(what) + u" (FreeXL "_s + QString::number(code) + u')';
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: throw Error(Error::Kind::Unreadable, detail);
    case FREEXL_INSUFFICIENT_MEMORY: throw Error(Error::Kind::TooLarge, detail);
    // A compound file without a workbook stream: a Word document, an installer package...
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: throw Error(Error::Kind::NotAWorkbook, detail);
    default: throw Error(Error::Kind::Damaged, detail);
    }
}

/// FreeXL gives dates and times already formatted: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "HH:MM:SS".
Cell dateCell(const char *text, int type)
{
    const QString value = QString::fromLatin1(text);
    QDate date(1899, 12, 30);
    QTime time(0, 0);
    if (type == FREEXL_CELL_DATE) {
        date = QDate::fromString(value, u"yyyy-MM-dd"_s);
    } else if (type == FREEXL_CELL_DATETIME) {
        const QDateTime dateTime = QDateTime::fromString(value, u"yyyy-MM-dd HH:mm:ss"_s);
        date = dateTime.date();
        time = dateTime.time();
    } else {
        time = QTime::fromString(value, u"HH:mm:ss"_s);
    }
    Cell cell;
    if (!date.isValid() || !time.isValid()) {
        // Not what FreeXL promises; keep what it said rather than lose the cell.
        cell.kind = CellKind::Text;
        cell.text = value;
        return cell;
    }
    cell.kind = CellKind::Date;
    cell.dateTime = QDateTime(date, time, Qt::UTC);
    qint64 days = QDate(1899, 12, 30).daysTo(date);
    // From March 1900 on, serials count a 29 February 1900 that never was; before it they are one less.
    if (days >= 1 && days < 61)
        --days;
    cell.number = static_cast<double>(days) + time.msecsSinceStartOfDay() / 86400000.0;
    return cell;
}

} // namespace

void readBiff(const QString &path, Workbook &book)
{
    Handle handle;
    const int opened = freexl_open(QFile::encodeName(path).constData(), handle.out());
    if (opened != FREEXL_OK)
        fail(opened, "cannot open the workbook");

    unsigned int info = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw Error(Error::Kind::Protected, u"the workbook is encrypted"_s);
    if (freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        throw Error(Error::Kind::Damaged, u"no worksheet"_s);

    if (const int code = freexl_select_active_worksheet(handle.get(), 0); code != FREEXL_OK)
        fail(code, "cannot select the first sheet");
    const char *name = nullptr;
    if (freexl_get_worksheet_name(handle.get(), 0, &name) == FREEXL_OK && name)
        book.setSheetName(QString::fromUtf8(name));

    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int code = freexl_worksheet_dimensions(handle.get(), &rows, &columns); code != FREEXL_OK)
        fail(code, "cannot read the sheet's size");
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (const int code = freexl_get_cell_value(handle.get(), r, c, &value); code != FREEXL_OK)
                fail(code, "cannot read a cell");
            Cell cell;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.kind = CellKind::Number;
                cell.number = value.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = CellKind::Number;
                cell.number = value.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (value.value.text_value && *value.value.text_value) {
                    cell.kind = CellKind::Text;
                    cell.text = QString::fromUtf8(value.value.text_value);
                }
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: cell = dateCell(value.value.text_value, value.type); break;
            default: break; // FREEXL_CELL_NULL
            }
            book.setCell(static_cast<int>(r) + 1, c + 1, std::move(cell));
        }
    }
    try {
        readBiffResults(path, book);
    } catch (const Error &) {
        // FreeXL read the file; what it leaves out stays empty rather than refusing a workbook
        // that the second reading does not understand.
    }
}

} // namespace Xlsx::Detail
