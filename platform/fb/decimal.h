#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include <QString>

namespace Fb {

/// How a value is brought to fewer decimal places.
enum class Rounding
{
    HalfEven, ///< banker's rounding: 2.5 -> 2, 3.5 -> 4
    HalfUp, ///< away from zero at the half: 2.5 -> 3, -2.5 -> -3
    Down, ///< towards zero
    Up ///< away from zero whenever anything is dropped
};

/// An exact decimal: raw × 10^-scale. Money is a Decimal of scale 2; NUMERIC columns arrive
/// as Decimals with the column's scale. Never converted through double. No operation overflows
/// silently: a result beyond 64 bits throws std::overflow_error.
class Decimal
{
public:
    constexpr Decimal() = default;
    constexpr Decimal(std::int64_t raw, int scale)
        : m_raw(raw)
        , m_scale(scale)
    {
    }
    /// A whole number.
    static constexpr Decimal fromInt(std::int64_t value) { return Decimal(value, 0); }
    /// Parses "-123.45" (a '.' separator, optional sign, no grouping). nullopt when not a number.
    static std::optional<Decimal> parse(const QString &text);
    /// The nearest decimal of the given scale to a double (HalfUp), for values that come as doubles.
    static Decimal fromDouble(double value, int scale);

    constexpr std::int64_t raw() const { return m_raw; }
    constexpr int scale() const { return m_scale; }

    /// The same value at another scale; dropping places rounds as asked.
    Decimal rescaled(int scale, Rounding rounding = Rounding::HalfEven) const;
    /// The raw value at the given scale (e.g. cents for scale 2).
    std::int64_t rawAt(int scale, Rounding rounding = Rounding::HalfEven) const
    {
        return rescaled(scale, rounding).raw();
    }
    double toDouble() const;
    bool isZero() const { return m_raw == 0; }
    bool isNegative() const { return m_raw < 0; }

    /// "-1234.50": '.' separator, as many places as the scale, no grouping.
    QString toString() const;

    /// Throws for the smallest 64-bit raw value, whose negation does not fit.
    Decimal operator-() const;
    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    /// Exact product; the scale is the sum of both scales.
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    /// a × b ÷ c at `scale` places, rounded once as asked, through 128-bit intermediates so
    /// that only a result beyond 64 bits overflows. c == 0 throws std::domain_error.
    static Decimal mulDiv(const Decimal &a, const Decimal &b, const Decimal &c, int scale, Rounding rounding);
    Decimal &operator+=(const Decimal &other) { return *this = *this + other; }
    Decimal &operator-=(const Decimal &other) { return *this = *this - other; }

    /// Compared by value: 1.50 == 1.5.
    friend bool operator==(const Decimal &a, const Decimal &b);
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b);

private:
    std::int64_t m_raw = 0;
    int m_scale = 0;
};

/// Money is kept at two decimal places.
inline constexpr int MONEY_SCALE = 2;
inline Decimal money(std::int64_t cents)
{
    return Decimal(cents, MONEY_SCALE);
}

} // namespace Fb
