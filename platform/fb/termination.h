#pragma once

#include <functional>

namespace Fb {

/// The client library catches SIGINT and SIGTERM itself and shuts every attachment down,
/// leaving the process running on dead connections ("connection shutdown"). This takes the
/// signal over: the library's shutdown is cancelled and `handler` is called instead, from the
/// library's own thread (so it must only post work to the program, e.g. a queued quit).
/// Calling it again replaces the handler.
void onTerminationSignal(std::function<void()> handler);

} // namespace Fb
