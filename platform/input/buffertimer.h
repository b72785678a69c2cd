#pragma once

#include <chrono>
#include <functional>

#include <QTimer>

namespace Input {

/// The one-shot timer that empties a capture's buffer. An interface, so that tests move time
/// themselves instead of waiting for it.
class BufferTimer
{
public:
    virtual ~BufferTimer() = default;
    /// Called when the timer runs out.
    virtual void setTimeout(std::function<void()> timeout) = 0;
    /// Starts it; a running timer starts again from now.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

/// BufferTimer on a single-shot QTimer of the user-interface thread.
class QtBufferTimer final : public BufferTimer
{
public:
    QtBufferTimer();
    void setTimeout(std::function<void()> timeout) override;
    void start(std::chrono::milliseconds interval) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer m_timer;
    std::function<void()> m_timeout;
};

} // namespace Input
