#pragma once

#include <optional>

#include <QString>

#include "platform/print/report.h"
#include "platform/print/reportstore.h"

namespace Print {

/// The file ending of the preview's own documents.
inline constexpr char16_t DOCUMENT_SUFFIX[] = u"zvr";

/// A report as the preview showed it: what its pages need to be drawn again (titles,
/// orientation, columns, time of printing) and the pages themselves.
struct ReportDocument
{
    Report report;
    PageStore pages;
};

/// Writes `report`'s page facts and `pages` into `path`, for the preview to open and show again
/// exactly as laid out. False when the file could not be written.
bool writeDocument(const QString &path, const Report &report, const PageStore &pages);

/// Reads a file written by writeDocument; nullopt when it cannot be read or is no such file.
std::optional<ReportDocument> readDocument(const QString &path);

} // namespace Print
