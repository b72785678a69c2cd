#pragma once

#include <concepts>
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

/// One column or parameter value. Timestamps are zone-less wall-clock values carried as Qt::UTC
/// so that every stored value exists and minutes between two are plain arithmetic; blobs are
/// bytes; NUMERIC/DECIMAL columns are exact Decimals. No implicit conversion changes a value's
/// kind: a pointer never becomes a bool and a narrow string literal does not compile (texts are
/// QStrings or u"" literals).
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
    Value(const char *) = delete;
    /// A character is neither a text nor a number: say QString(c).
    Value(char) = delete;
    Value(char16_t) = delete;
    Value(QDate v)
        : m_v(v)
    {
    }
    Value(QTime v)
        : m_v(v)
    {
    }
    /// Kept as the wall clock it shows: a value of another time spec is re-tagged Qt::UTC with
    /// its own date() and time(), never converted.
    Value(const QDateTime &v);
    Value(const QByteArray &v)
        : m_v(v)
    {
    }
    /// Only a real bool: pointers and numbers never turn into one.
    template <std::same_as<bool> B>
    Value(B v)
        : m_v(static_cast<bool>(v))
    {
    }

    /// NULL, or an empty text (which the database stores as NULL).
    bool isNull() const;
    const Variant &variant() const { return m_v; }

    /// Texts: NULL gives an empty text. Texts come right-trimmed from CHAR columns already.
    QString toString() const;
    /// Numbers: a numeric text gives its number, a bool 1 or 0. NULL, anything else that is not a
    /// number, and a value beyond the target's range throw Fb::Error; where NULL means something
    /// (0, a default), the caller says so with the `…Or` form.
    /// Whole number; fractions round HalfUp.
    std::int64_t toInt() const;
    std::int64_t toIntOr(std::int64_t whenNull) const { return isNull() ? whenNull : toInt(); }
    /// Exact decimal; integers give scale 0, doubles HalfUp at 6 places.
    Decimal toDecimal() const;
    Decimal toDecimalOr(const Decimal &whenNull) const { return isNull() ? whenNull : toDecimal(); }
    /// Decimal brought to two places (HalfEven).
    Decimal toMoney() const;
    Decimal toMoneyOr(const Decimal &whenNull) const { return isNull() ? whenNull : toMoney(); }
    double toDouble() const;
    /// Dates and times: NULL or an unreadable text gives an invalid value. Timestamps are Qt::UTC.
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

/// Agrees with operator==: equal values hash alike (numbers of any kind by their value, an empty
/// text as NULL), so a QHash or an index keyed by values finds what a comparison would.
size_t qHash(const Value &value, size_t seed = 0);

} // namespace Fb
