#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

namespace Fb {
class EventWatch;
}

namespace Test {

/// Handles the program's events (when it has an application) until `done` holds, ten seconds at
/// most; whether it holds.
bool waitUntil(const std::function<bool()> &done);

/// A watch of the events `names` of `database`, as a station runs one but checking its link every
/// 100 ms, already listening; null when it does not listen within ten seconds.
std::unique_ptr<Fb::EventWatch> listeningWatch(const QString &database, const QStringList &names);

} // namespace Test
