#pragma once

#include <cstdint>
#include <variant>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include "platform/fb/decimal.h"

namespace Fb {

/// One column or parameter value. Timestamps are plain wall-clock values (Qt::LocalTime, no
/// zone conversion); blobs are bytes; NUMERIC/DECIMAL columns are exact Decimals.
class Value
{
public:
    using Variant = std::variant<std::monostate, std::int64_t, Decimal, double, QString, QDate, QTime, QDateTime,
        QByteArray, bool>;

    Value() = default;
    Value(std::nullptr_t) { }
    Value(int v)
        : m_v(std::int64_t { v })
    {
    }
    Value(std::int64_t v)
        : m_v(v)
    {
    }
    Value(Decimal v)
        : m_v(v)
    {
    }
    Value(double v)
        : m_v(v)
    {
    }
    /// An empty text is stored as NULL (see isNull()).
    Value(const QString &v)
        : m_v(v)
    {
    }
    Value(const char16_t *v)
        : m_v(QString::fromUtf16(v))
    {
    }
    Value(QDate v)
        : m_v(v)
    {
    }
    Value(QTime v)
        : m_v(v)
    {
    }
    Value(const QDateTime &v)
        : m_v(v)
    {
    }
    Value(const QByteArray &v)
        : m_v(v)
    {
    }
    Value(bool v)
        : m_v(v)
    {
    }

    /// NULL, or an empty text (which the database stores as NULL).
    bool isNull() const;
    const Variant &variant() const { return m_v; }

    /// Conversions are lenient where the meaning is plain: a numeric text gives a number,
    /// NULL gives 0 / empty / invalid. Texts come right-trimmed from CHAR columns already.
    QString toString() const;
    std::int64_t toInt() const;
    /// Exact decimal; integers give scale 0, doubles HalfUp at 6 places.
    Decimal toDecimal() const;
    /// Decimal brought to two places (HalfEven).
    Decimal toMoney() const { return toDecimal().rescaled(MONEY_SCALE); }
    double toDouble() const;
    QDateTime toDateTime() const;
    QDate toDate() const;
    QTime toTime() const;
    QByteArray toBytes() const;
    /// "S" flag test: NULL counts as "N".
    bool isFlagSet() const { return toString() == u"S"; }
    /// For Qt views: numbers as numbers, decimals as their text.
    QVariant toVariant() const;

    friend bool operator==(const Value &a, const Value &b);

private:
    Variant m_v;
};

} // namespace Fb
