#pragma once

#include <QFont>

#include "platform/print/report.h"

class QPainter;

namespace Print {

/// The font of a kind of line (sizes in points; families with the ones every Linux has last).
QFont reportFont(Style style);

/// Paints a laid-out page. The painter's unit is the point (1/72 inch), origin at the page's
/// top-left corner: scale a device by its resolution / 72 first.
void paintPage(QPainter &painter, const Report &report, const Page &page);

} // namespace Print
