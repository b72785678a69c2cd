#pragma once

#include <utility>
#include <variant>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>

namespace Test {

/// A formula with the result a spreadsheet program would have stored for it.
struct Formula
{
    QString expression; ///< "=C2*2"
    double result = 0;
};
struct TextFormula
{
    QString expression;
    QString result;
};
/// A formula saved without a result, as scripts and some programs write them ("<v></v>").
struct UncalculatedFormula
{
    QString expression;
};
/// A cell that only carries a format (bold), no value.
struct FormatOnly
{
};

/// One cell written by a test: nothing, a text, a number, a formula (with or without its
/// result), a date (shown "dd/mm/yyyy"), a date and time (shown "dd/mm/yyyy hh:mm"), a
/// boolean, a formatted blank.
using CellValue = std::variant<std::monostate, QString, double, Formula, TextFormula, UncalculatedFormula, QDate,
    QDateTime, bool, FormatOnly>;
/// Rows from row 1 on; each row's cells from column A on.
using SheetRows = std::vector<std::vector<CellValue>>;

struct WorkbookOptions
{
    /// Strings written inline in the sheet instead of in the shared table (what writers that
    /// stream their rows do).
    bool inlineStrings = false;
    /// The sheet shown when the workbook opens (0 is the first).
    int activeSheet = 0;
};

/// Writes an .xlsx with libxlsxwriter: the sheets in order, each with its name. Fails the
/// running test (and returns false) when the library reports an error.
bool writeXlsx(
    const QString &path, const std::vector<std::pair<QString, SheetRows>> &sheets, const WorkbookOptions &options = {});
/// One sheet, "Productos".
bool writeXlsx(const QString &path, const SheetRows &rows);

} // namespace Test
