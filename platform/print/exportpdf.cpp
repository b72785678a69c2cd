#include "exportpdf.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "platform/print/reportpainter.h"

namespace Print {

void setUpPaper(QPagedPaintDevice &device, const Report &report)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
        report.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0)));
}

DevicePageSink::DevicePageSink(QPagedPaintDevice &device, const Report &report)
    : m_device(device)
    , m_report(report)
{
}

DevicePageSink::~DevicePageSink()
{
    finish();
}

bool DevicePageSink::page(const Page &page)
{
    if (!m_ok)
        return false;
    if (m_first) {
        m_first = false;
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(&m_device)) {
            m_ok = false;
            return false;
        }
    } else if (!m_device.newPage()) {
        m_ok = false;
        return false;
    }
    m_painter->save();
    // The device's full page starts at its paint origin (no device margins).
    const double scale = m_device.logicalDpiX() / 72.0;
    m_painter->scale(scale, m_device.logicalDpiY() / 72.0);
    paintPage(*m_painter, m_report, page);
    m_painter->restore();
    return true;
}

bool DevicePageSink::finish()
{
    if (m_painter && m_painter->isActive())
        m_ok = m_painter->end() && m_ok;
    m_painter.reset();
    return m_ok && !m_first;
}

PdfPageSink::PdfPageSink(const QString &path, const Report &report)
    : m_writer(std::make_unique<QPdfWriter>(path))
{
    m_writer->setResolution(600);
    m_writer->setTitle(report.documentTitle);
    m_writer->setCreator(QStringLiteral("Zorvel"));
    setUpPaper(*m_writer, report);
    m_pages = std::make_unique<DevicePageSink>(*m_writer, report);
}

PdfPageSink::~PdfPageSink()
{
    finish();
}

bool PdfPageSink::page(const Page &page)
{
    return m_pages->page(page);
}

bool PdfPageSink::finish()
{
    return m_pages ? m_pages->finish() : false;
}

} // namespace Print
