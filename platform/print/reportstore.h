#pragma once

#include <vector>

#include <QByteArray>

#include "platform/print/report.h"

namespace Print {

/// The pages of a report run, kept compressed (a page of detail lines takes a few kilobytes),
/// so that a preview can page back and forth and export what it shows without reading the rows
/// again.
class PageStore final : public PageSink
{
public:
    bool page(const Page &page) override;
    int count() const { return static_cast<int>(m_pages.size()); }
    /// Page `index` (from 0).
    Page at(int index) const;
    /// Hands every page to `sink` in order; false when the sink stopped.
    bool replay(PageSink &sink) const;
    std::size_t bytes() const { return m_bytes; }
    /// Page `index` as kept (compressed), for a file that keeps the pages as they are.
    const QByteArray &compressedAt(int index) const { return m_pages.at(static_cast<std::size_t>(index)); }
    /// Appends a page kept by compressedAt(); false when it is no page.
    bool appendCompressed(const QByteArray &compressed);

private:
    std::vector<QByteArray> m_pages;
    std::size_t m_bytes = 0;
};

} // namespace Print
