#pragma once

#include <memory>
#include <stdexcept>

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

/// A PDF that cannot be written as the pages were laid out; `message()` says why, in Spanish.
class PdfError : public std::runtime_error
{
public:
    explicit PdfError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

/// A PDF file, uncompressed, written page by page as the pages come (memory does not grow with
/// them): the texts in the very font files Qt lays the pages out with, embedded (subset) and
/// copyable. Throws PdfError when one of those fonts may not be embedded.
class PdfPageSink final : public PageSink
{
public:
    PdfPageSink(const QString &path, const Report &report);
    ~PdfPageSink() override;
    bool page(const Page &page) override;
    /// Ends the file; false when it could not be written or no page came (no file is left then).
    bool finish();

private:
    struct Writer;
    std::unique_ptr<Writer> m_writer;
    bool m_done = false;
    bool m_finished = false;
};

} // namespace Print
