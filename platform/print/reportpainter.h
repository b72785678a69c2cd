#pragma once

#include <QFont>

#include "platform/print/report.h"
#include "platform/print/reportstore.h"

class QPainter;

namespace Print {

/// The font of a kind of line (sizes in points; families with the ones every Linux has last).
QFont reportFont(Style style);

/// Paints a laid-out page. The painter's unit is the point (1/72 inch), origin at the page's
/// top-left corner: scale a device by its resolution / 72 first.
void paintPage(QPainter &painter, const Report &report, const Page &page);

/// Widens the columns whose texts on `pages` (captions included) would be cut, taking the room
/// from the columns that have more than their texts need; when the page is too narrow for every
/// text, each column gets its share of the width in proportion to what it needs. Columns wide
/// enough are left as they are, so fitting twice changes nothing.
void fitColumns(Report &report, const PageStore &pages);

} // namespace Print
