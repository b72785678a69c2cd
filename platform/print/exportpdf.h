#pragma once

#include <memory>

#include <QString>

#include "platform/print/report.h"

class QPagedPaintDevice;
class QPainter;
class QPdfWriter;

namespace Print {

/// Sets a paged device (PDF writer, printer) to the report's paper: Letter, its orientation,
/// no margins of the device's own (the layout keeps its own).
void setUpPaper(QPagedPaintDevice &device, const Report &report);

/// Paints each page into a paged device as it comes (printer or PDF), holding no page.
class DevicePageSink final : public PageSink
{
public:
    /// The device must already have the report's paper (setUpPaper).
    DevicePageSink(QPagedPaintDevice &device, const Report &report);
    ~DevicePageSink() override;
    bool page(const Page &page) override;
    /// Ends the painting; false when the device could not be painted on.
    bool finish();

private:
    QPagedPaintDevice &m_device;
    const Report &m_report;
    std::unique_ptr<QPainter> m_painter;
    bool m_first = true;
    bool m_ok = true;
};

/// A PDF file written page by page.
class PdfPageSink final : public PageSink
{
public:
    PdfPageSink(const QString &path, const Report &report);
    ~PdfPageSink() override;
    bool page(const Page &page) override;
    /// Closes the file; false when it could not be written.
    bool finish();

private:
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<DevicePageSink> m_pages;
};

} // namespace Print
