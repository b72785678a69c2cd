#include "platform/fb/termination.h"

#include <mutex>
#include <utility>

#include <ibase.h>

#include "platform/fb/error.h"

namespace Fb {

namespace {

std::mutex &handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void()> &currentHandler()
{
    static std::function<void()> handler;
    return handler;
}

int shutdownCallback(const int reason, const int /*mask*/, void * /*arg*/)
{
    if (reason != fb_shutrsn_signal)
        return 0;
    std::function<void()> handler;
    {
        const std::lock_guard lock(handlerMutex());
        handler = currentHandler();
    }
    if (!handler)
        return 0;
    handler();
    // Non-zero cancels the library's own shutdown: the program ends its work and detaches itself.
    return 1;
}

} // namespace

void onTerminationSignal(std::function<void()> handler)
{
    bool first = false;
    {
        const std::lock_guard lock(handlerMutex());
        first = !currentHandler();
        currentHandler() = std::move(handler);
    }
    if (!first)
        return;
    ISC_STATUS_ARRAY status {};
    fb_shutdown_callback(status, shutdownCallback, fb_shut_confirmation, nullptr);
    if (status[0] == 1 && status[1] != 0)
        throw Error(Error::Kind::Other, QStringLiteral("The client library refused the termination handler"));
}

} // namespace Fb
