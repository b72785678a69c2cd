#pragma once

#include <memory>

#include <QString>

#include "platform/print/report.h"

namespace Print {

/// Writes a report's lines as rows of an Excel workbook (.xlsx): the first page's heading, then
/// every body line; page footers and the repeated headings of later pages are left out. Cells
/// with a number are numbers (money with a currency format of the number's decimals), never text.
/// Rows go to the file as they come (libxlsxwriter's constant-memory mode).
class XlsxPageSink final : public PageSink
{
public:
    XlsxPageSink(const QString &path, const Report &report);
    ~XlsxPageSink() override;
    bool page(const Page &page) override;
    /// Writes and closes the workbook; false when it could not be written.
    bool finish();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

/// Writes a report's lines as an RTF document (a table row per line, under the report's
/// columns), with the same lines as the Excel export.
class RtfPageSink final : public PageSink
{
public:
    RtfPageSink(const QString &path, const Report &report);
    ~RtfPageSink() override;
    bool page(const Page &page) override;
    bool finish();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace Print
