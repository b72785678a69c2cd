/*
 * Turns rows of typed cells into an .xlsx file, choosing the libxlsxwriter call by the type each
 * cell holds. The library cannot leave a formula without a result, so such formulas get a marker
 * number first. Once the workbook is closed, the package is reopened with libzip and the markers
 * are emptied. Errors fail the running test through ADD_FAILURE and also make the result false.
 */
#include "tests/support/workbookwriter.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace Test {

namespace {

// Inherits from every lambda given to it and joins their call operators into one overload set,
// from which std::visit picks by cell type. A cell type that no lambda accepts does not compile.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

/// libxlsxwriter always stores a result with a formula: this one marks those to strip after.
constexpr double NO_RESULT = -987654321;
// Must match the text the library writes for NO_RESULT, so change both together. A real result
// with this value would be emptied too if its workbook also holds an uncalculated formula.
const QByteArray NO_RESULT_VALUE = "<v>-987654321</v>";

/// Empties the marked results in the package's worksheets.
bool stripMarkedResults(const QString &path)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!zip) {
        ADD_FAILURE() << "libzip cannot reopen " << path.toStdString();
        return false;
    }
    std::vector<QByteArray> contents; // kept alive until zip_close
    bool ok = true;
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < entries && ok; ++i) {
        const QByteArray name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name.startsWith("xl/worksheets/"))
            continue;
        zip_stat_t stat;
        zip_file_t *file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        // The stat is read only when the entry could be opened. Its size is the uncompressed one,
        // which is what zip_fread delivers, and a shorter read counts as a failure.
        ok = file && zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) == 0;
        QByteArray xml(ok ? static_cast<qsizetype>(stat.size) : 0, '\0');
        ok = ok && zip_fread(file, xml.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
        if (file)
            zip_fclose(file);
        if (!ok || !xml.contains(NO_RESULT_VALUE))
            continue;
        // libzip gets a pointer and makes no copy, and it reads the bytes only in zip_close. When
        // the vector grows, the QByteArrays move but their heap data stays in place, so earlier
        // pointers remain valid.
        contents.push_back(xml.replace(NO_RESULT_VALUE, "<v></v>"));
        zip_source_t *source = zip_source_buffer(
            zip, contents.back().constData(), static_cast<zip_uint64_t>(contents.back().size()), 0);
        ok = source && zip_file_replace(zip, static_cast<zip_uint64_t>(i), source, 0) == 0;
    }
    // The replaced sheets are written to disk here, so a failure at this point counts like one in
    // the loop.
    if (zip_close(zip) != 0)
        ok = false;
    if (!ok)
        ADD_FAILURE() << "cannot strip the formula results of " << path.toStdString();
    return ok;
}

lxw_datetime toLxw(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    // The library takes seconds as a double, so milliseconds become a fraction: 30 s and 250 ms
    // give 30.25.
    return { d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0 };
}

} // namespace

bool writeXlsx(
    const QString &path, const std::vector<std::pair<QString, SheetRows>> &sheets, const WorkbookOptions &options)
{
    QFile::remove(path);
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options lxwOptions {};
    // In constant memory mode the library writes strings inline and flushes each row when a later
    // one begins. Cells must therefore arrive row by row, as the loops below send them.
    lxwOptions.constant_memory = options.inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(file.constData(), &lxwOptions);
    if (!book) {
        ADD_FAILURE() << "libxlsxwriter could not start " << path.toStdString();
        return false;
    }
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    lxw_format *dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat, "dd/mm/yyyy hh:mm");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);

    bool ok = true;
    // Records the error and lets the writing go on, so one run reports every failing cell and the
    // workbook is still closed.
    auto check = [&ok](lxw_error error) {
        if (error != LXW_NO_ERROR) {
            ADD_FAILURE() << "libxlsxwriter: " << lxw_strerror(error);
            ok = false;
        }
    };
    bool stripResults = false;
    int index = 0;
    for (const auto &[name, rows] : sheets) {
        lxw_worksheet *sheet = workbook_add_worksheet(book, name.toUtf8().constData());
        // Compares first and counts afterwards: activeSheet 1 activates the second sheet.
        if (index++ == options.activeSheet)
            worksheet_activate(sheet);
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                // An empty cell writes nothing but still takes its column, so the cells after it
                // keep their place.
                std::visit(Overloaded {
                               [](std::monostate) {},
                               [&](const QString &text) {
                                   check(worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr));
                               },
                               [&](double number) { check(worksheet_write_number(sheet, row, col, number, nullptr)); },
                               [&](const Formula &f) {
                                   // The library does not calculate formulas. It stores the given
                                   // result, and a reader of the file sees that number even if it
                                   // disagrees with the expression.
                                   check(worksheet_write_formula_num(
                                       sheet, row, col, f.expression.toUtf8().constData(), nullptr, f.result));
                               },
                               [&](const TextFormula &f) {
                                   check(worksheet_write_formula_str(sheet, row, col, f.expression.toUtf8().constData(),
                                       nullptr, f.result.toUtf8().constData()));
                               },
                               [&](const UncalculatedFormula &f) {
                                   // Only noted here, because the package can be edited only after
                                   // workbook_close has written it.
                                   stripResults = true;
                                   check(worksheet_write_formula_num(
                                       sheet, row, col, f.expression.toUtf8().constData(), nullptr, NO_RESULT));
                               },
                               [&](QDate date) {
                                   // Midnight leaves no fraction of a day, so the cell holds a
                                   // pure date.
                                   lxw_datetime value = toLxw(QDateTime(date, QTime(0, 0)));
                                   check(worksheet_write_datetime(sheet, row, col, &value, dateFormat));
                               },
                               [&](const QDateTime &dateTime) {
                                   lxw_datetime value = toLxw(dateTime);
                                   check(worksheet_write_datetime(sheet, row, col, &value, dateTimeFormat));
                               },
                               [&](bool value) { check(worksheet_write_boolean(sheet, row, col, value, nullptr)); },
                               [&](FormatOnly) { check(worksheet_write_blank(sheet, row, col, bold)); },
                           },
                    rows[r][c]);
            }
        }
    }
    // Closing writes the file and frees the workbook with its sheets and formats, so it runs even
    // after a failed cell.
    check(workbook_close(book));
    // The markers are stripped only from a workbook that was written without errors.
    return ok && (!stripResults || stripMarkedResults(path));
}

bool writeXlsx(const QString &path, const SheetRows &rows)
{
    return writeXlsx(path, { { u"Productos"_s, rows } });
}

} // namespace Test
