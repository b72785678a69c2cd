/*
 * Runs a stored callback when a single-shot QTimer expires, unless stop comes first.
 */
#include "platform/input/buffertimer.h"

namespace Input {

QtBufferTimer::QtBufferTimer()
{
    m_timer.setSingleShot(true);
    // An expiry without a callback is ignored, because calling an empty std::function throws.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_timeout)
            m_timeout();
    });
}

void QtBufferTimer::setTimeout(std::function<void()> timeout)
{
    m_timeout = std::move(timeout);
}

void QtBufferTimer::start(std::chrono::milliseconds interval)
{
    m_timer.start(interval);
}

void QtBufferTimer::stop()
{
    m_timer.stop();
}

bool QtBufferTimer::isActive() const
{
    return m_timer.isActive();
}

} // namespace Input
