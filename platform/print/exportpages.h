#pragma once

#include <QString>

#include "platform/print/report.h"
#include "platform/print/reportstore.h"

namespace Print {

/// Writes stored pages into a file; its ending chooses PDF, Excel (.xlsx), RTF or the preview's
/// own document (.zvr). The columns are widened to what they hold first (fitColumns). False when
/// the file could not be written or the ending is none of those.
bool exportPages(const PageStore &pages, const Report &report, const QString &path);

} // namespace Print
