#include "tests/support/workbookwriter.h"

#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace Test {

namespace {

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

lxw_datetime toLxw(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return { d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0 };
}

} // namespace

bool writeXlsx(
    const QString &path, const std::vector<std::pair<QString, SheetRows>> &sheets, const WorkbookOptions &options)
{
    QFile::remove(path);
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options lxwOptions {};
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
    auto check = [&ok](lxw_error error) {
        if (error != LXW_NO_ERROR) {
            ADD_FAILURE() << "libxlsxwriter: " << lxw_strerror(error);
            ok = false;
        }
    };
    int index = 0;
    for (const auto &[name, rows] : sheets) {
        lxw_worksheet *sheet = workbook_add_worksheet(book, name.toUtf8().constData());
        if (index++ == options.activeSheet)
            worksheet_activate(sheet);
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                std::visit(Overloaded {
                               [](std::monostate) {},
                               [&](const QString &text) {
                                   check(worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr));
                               },
                               [&](double number) { check(worksheet_write_number(sheet, row, col, number, nullptr)); },
                               [&](const Formula &f) {
                                   check(worksheet_write_formula_num(
                                       sheet, row, col, f.expression.toUtf8().constData(), nullptr, f.result));
                               },
                               [&](const TextFormula &f) {
                                   check(worksheet_write_formula_str(sheet, row, col, f.expression.toUtf8().constData(),
                                       nullptr, f.result.toUtf8().constData()));
                               },
                               [&](QDate date) {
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
    check(workbook_close(book));
    return ok;
}

bool writeXlsx(const QString &path, const SheetRows &rows)
{
    return writeXlsx(path, { { u"Productos"_s, rows } });
}

} // namespace Test
