#pragma once

#include <memory>

#include <QString>

#include "platform/print/report.h"

class QPagedPaintDevice;
class QPainter;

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

/// A PDF file, uncompressed, written from laid-out pages through libharu: the fonts the preview
/// uses embedded where their files are found (the base-14 ones otherwise), each cell measured once.
class PdfPageSink final : public PageSink
{
public:
    PdfPageSink(const QString &path, const Report &report);
    ~PdfPageSink() override;
    bool page(const Page &page) override;
    /// Writes the file; false when it could not be written or no page came.
    bool finish();

private:
    struct Writer;
    std::unique_ptr<Writer> m_writer;
};

} // namespace Print
