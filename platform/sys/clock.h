#pragma once

#include <QDateTime>

namespace Sys {

/// The station's clock. Logic that depends on the time takes one, so tests can set it.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Local wall-clock time.
    virtual QDateTime now() const = 0;
};

/// The real clock.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace Sys
