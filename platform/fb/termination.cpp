#include "platform/fb/termination.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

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

// The signal handler only writes a byte; the watcher thread calls the program's handler.
int g_wakeWrite = -1;

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_wakeWrite, &byte, 1);
    errno = saved;
}

void watch(int wakeRead)
{
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(wakeRead, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        std::function<void()> handler;
        {
            const std::lock_guard lock(handlerMutex());
            handler = currentHandler();
        }
        if (handler)
            handler();
    }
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
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw Error(Error::Kind::Other, QStringLiteral("No pipe for the termination handler"));
    g_wakeWrite = pipeEnds[1];
    // Lives as long as the process: a signal may come at any time until the end.
    std::thread(watch, pipeEnds[0]).detach();

    // Our own handler replaces the client library's, which would shut every attachment down
    // (and, under load, now and then missed the signal altogether).
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0)
        throw Error(Error::Kind::Other, QStringLiteral("The termination handler could not be installed"));
}

} // namespace Fb
