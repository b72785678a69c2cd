#include "clock.h"

namespace Sys {

QDateTime SystemClock::now() const
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

} // namespace Sys
