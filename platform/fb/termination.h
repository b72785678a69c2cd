#pragma once

#include <functional>

namespace Fb {

/// The client library catches SIGINT and SIGTERM itself and shuts every attachment down,
/// leaving the process running on dead connections ("connection shutdown"). This takes the
/// signals over with a handler of our own: the library never sees them, and `handler` is called
/// from a thread of its own (so it must only post work to the program, e.g. a queued quit).
/// Calling it again replaces the handler.
void onTerminationSignal(std::function<void()> handler);

} // namespace Fb
