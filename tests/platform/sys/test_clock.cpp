#include <gtest/gtest.h>

#include "platform/sys/clock.h"
#include "tests/support/zonahoraria.h"

TEST(SystemClock, GivesTheLocalWallClockTaggedUtc)
{
    // New York is never at UTC's figures, so a converted reading could not pass.
    ::Test::ZonaHoraria zona("America/New_York");
    const QDateTime antes = QDateTime::currentDateTime();
    const QDateTime ahora = Sys::SystemClock().now();
    const QDateTime despues = QDateTime::currentDateTime();
    EXPECT_EQ(ahora.timeSpec(), Qt::UTC);
    EXPECT_GE(ahora, QDateTime(antes.date(), antes.time(), Qt::UTC));
    EXPECT_LE(ahora, QDateTime(despues.date(), despues.time(), Qt::UTC));
}
