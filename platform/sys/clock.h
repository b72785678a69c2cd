#pragma once

#include <QDateTime>

namespace Sys {

/// The station's clock. Logic that depends on the time takes one, so tests can set it.
class Clock
{
public:
    virtual ~Clock() = default;
    /// The station's local wall-clock reading, tagged Qt::UTC like every zone-less timestamp
    /// (see Fb::Value), so that it compares and subtracts as plain wall-clock arithmetic.
    virtual QDateTime now() const = 0;
};

/// The real clock.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
};

/// The reading of `clock`, or of the real clock where none was given.
QDateTime nowOf(const Clock *clock);

} // namespace Sys
