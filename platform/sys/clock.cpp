/*
 * Takes the local date and time and relabels them UTC without shifting the hour.
 */
#include "clock.h"

namespace Sys {

QDateTime SystemClock::now() const
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QDateTime nowOf(const Clock *clock)
{
    return clock ? clock->now() : SystemClock().now();
}

} // namespace Sys
