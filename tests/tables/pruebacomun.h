#pragma once

#include <QDateTime>

#include "platform/fb/decimal.h"
#include "platform/sys/clock.h"

// What the fixtures of the table screens and of the charge share.
namespace PruebaComun {

inline Fb::Decimal dec(const char *texto)
{
    return *Fb::Decimal::parse(QString::fromLatin1(texto));
}

/// Sunday 1 March 2026, 21:30, unless a test moves it.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return ahora; }
    QDateTime ahora { QDate(2026, 3, 1), QTime(21, 30), Qt::UTC };
};

} // namespace PruebaComun
