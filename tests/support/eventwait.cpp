/*
 * Polls a condition while handling Qt events by hand, and uses that polling to hand out an event
 * watch only once it reports that it is listening.
 */
#include "tests/support/eventwait.h"

#include <chrono>
#include <thread>

#include <QCoreApplication>

#include "platform/fb/connection.h"
#include "platform/fb/eventwatch.h"

namespace Test {

bool waitUntil(const std::function<bool()> &done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        // One last look past the deadline, so a condition that came true since the loop's own
        // check still counts.
        if (std::chrono::steady_clock::now() > until)
            return done();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::unique_ptr<Fb::EventWatch> listeningWatch(const QString &database, const QStringList &names)
{
    auto watch = std::make_unique<Fb::EventWatch>(
        database, Fb::Login::fromDeployment(), names, std::chrono::milliseconds(100));
    if (!waitUntil([&] { return watch->listening(); }))
        return nullptr;
    return watch;
}

} // namespace Test
