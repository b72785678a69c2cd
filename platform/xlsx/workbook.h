#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace Xlsx {

/// What a cell holds. A formula's cell has the kind of its cached result (`Cell::formula` set).
enum class CellKind
{
    Empty,
    Number,
    Date, ///< a number shown through a date or time format
    Text,
    Boolean,
    Error ///< "#DIV/0!", "#N/A"...
};

struct Cell
{
    CellKind kind = CellKind::Empty;
    double number = 0; ///< Number, Date (the serial day number), Boolean (1 or 0)
    QString text; ///< Text, Error
    QDateTime dateTime; ///< Date: wall clock tagged Qt::UTC; invalid beyond the calendar
    bool formula = false; ///< the value is the result a spreadsheet program stored for a formula

    friend bool operator==(const Cell &, const Cell &) = default;
};

/// Why a file could not be read as a workbook.
class Error : public std::runtime_error
{
public:
    enum class Kind
    {
        Unreadable, ///< missing, or the file cannot be opened for reading
        EmptyFile, ///< zero bytes
        NotAWorkbook, ///< neither an .xlsx package nor an .xls file (text, another document...)
        Damaged, ///< looks like a workbook but its parts cannot be read
        Protected, ///< encrypted with a password
        TooLarge ///< a part bigger than a workbook of products ever needs
    };

    Error(Kind kind, const QString &detail);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

/// The first worksheet of a workbook, read whole into memory. Both formats: the Office Open XML
/// package (.xlsx) and the binary format of Excel 97-2003 (.xls); which one is decided by the
/// file's content, not its name. Rows and columns count from 1.
class Workbook
{
public:
    /// Opens the file and reads its first worksheet; throws Xlsx::Error.
    static Workbook open(const QString &path);

    /// The name of the sheet that was read.
    QString sheetName() const { return m_sheetName; }
    /// The last row holding a cell that is not empty; 0 when the sheet has none.
    int rowCount() const;
    /// The cell at (row, column); an empty one outside what the sheet holds.
    Cell cell(int row, int column) const;

    /// Every cell that is not empty, by row, then column.
    void forEachCell(const std::function<void(int row, int column, const Cell &cell)> &visit) const;

    /// For the readers: stores a cell (an empty one is not kept).
    void setCell(int row, int column, Cell cell);
    void setSheetName(const QString &name) { m_sheetName = name; }

private:
    QString m_sheetName;
    /// Row -> (column, cell) pairs in column order; only non-empty cells.
    std::map<int, std::vector<std::pair<int, Cell>>> m_rows;
};

/// The cell as text: an empty cell gives ""; a number its shortest decimal text ("1001",
/// "12.5", '.' as separator, no exponent); a date "dd/MM/yyyy", with " HH:mm:ss" when it has a
/// time of day ("HH:mm:ss" alone for a time without a day); a text itself; a boolean
/// "VERDADERO" or "FALSO"; an error its code. A formula gives the text of its result.
QString asText(const Cell &cell);

/// The cell as a number: a number gives itself, a text that reads whole as a finite number
/// (blanks around it allowed; '.' or the locale's decimal separator, no thousands separators)
/// that number. nullopt for an empty cell, a date or time, a boolean, an error, and any other
/// text. A formula gives its result read the same way. The two conversions a product sheet
/// needs; where "not a number" means 0, write `asNumber(c).value_or(0)`.
std::optional<double> asNumber(const Cell &cell, const QLocale &locale = QLocale::c());

} // namespace Xlsx
