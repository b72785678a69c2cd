#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/termination.h"
#include "tests/support/scratchdatabase.h"

using namespace Qt::Literals::StringLiterals;

// A station being shut down (SIGTERM) must reach the program, not leave it on connections that
// the client library has silently shut down.
TEST(TerminationSignal, ReachesTheProgramAndLeavesTheConnectionsWorking)
{
    ::Test::ScratchDatabase db;
    std::atomic<bool> called = false;
    Fb::onTerminationSignal([&called] { called = true; });

    std::raise(SIGTERM);
    for (int i = 0; i < 3000 && !called; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    EXPECT_TRUE(called);
    EXPECT_EQ(db.connection().selectValue(u"select 1 from rdb$database"_s).toInt(), 1);
}
