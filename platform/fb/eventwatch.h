#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include <QString>
#include <QStringList>

#include "platform/fb/connection.h"

namespace Fb {

/// Named events a database posts (POST_EVENT in a trigger; the server delivers them when the
/// posting transaction commits, never for one rolled back), watched from a thread and an
/// attachment of their own: asking costs no round trip, and a link that cannot be made never
/// holds up the program (events come over a second connection, to a port the server names:
/// RemoteAuxPort, through any firewall between).
///
/// `generation(name)` is a number that changes each time the event is delivered and each time the
/// watch starts listening anew (after a lost link: what was posted meanwhile is unknown); nothing
/// while it is not listening. Something read when the generation was G is still current while the
/// generation is G, up to the short delay of the delivery itself. The watch checks its link every
/// `check` and attaches again after a failure (less often while attaching keeps failing); it stops
/// with its destructor. A check the server does not answer within PING_ANSWER (a link that froze
/// rather than broke) means not listening until it is answered; answered late, the generations move.
class EventWatch
{
public:
    static constexpr std::chrono::seconds DEFAULT_CHECK { 10 };
    static constexpr std::chrono::seconds PING_ANSWER { 3 };

    EventWatch(const QString &database, const Login &login, const QStringList &names,
        std::chrono::milliseconds check = DEFAULT_CHECK);
    ~EventWatch();
    EventWatch(const EventWatch &) = delete;
    EventWatch &operator=(const EventWatch &) = delete;

    /// See the class; empty while not listening or for a name not watched.
    std::optional<std::uint64_t> generation(const QString &name) const;
    bool listening() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace Fb
