#include "decimal.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <QLocale>

namespace Fb {

namespace {

__extension__ typedef __int128 Wide;

constexpr int MAX_DIGITS = 38; // 10^38 still fits in a signed 128-bit integer

Wide pow10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

std::int64_t narrow(Wide v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("decimal value out of range");
    return static_cast<std::int64_t>(v);
}

// num / den rounded as asked; den > 0.
Wide quotientRounded(Wide num, Wide den, Rounding rounding)
{
    Wide quotient = num / den;
    const Wide remainder = num % den;
    if (remainder == 0)
        return quotient;
    const Wide dropped = remainder < 0 ? -remainder : remainder;
    const Wide rest = den - dropped; // compared instead of doubling, which could overflow
    bool awayFromZero = false;
    switch (rounding) {
    case Rounding::HalfEven: awayFromZero = dropped > rest || (dropped == rest && quotient % 2 != 0); break;
    case Rounding::HalfUp: awayFromZero = dropped >= rest; break;
    case Rounding::Down: break;
    case Rounding::Up: awayFromZero = true; break;
    }
    if (awayFromZero)
        quotient += num < 0 ? -1 : 1;
    return quotient;
}

// raw / 10^places rounded as asked.
Wide divideRounded(Wide raw, int places, Rounding rounding)
{
    if (places > MAX_DIGITS) {
        // Everything is dropped: only Up can give a non-zero result.
        if (raw != 0 && rounding == Rounding::Up)
            return raw < 0 ? -1 : 1;
        return 0;
    }
    return quotientRounded(raw, pow10(places), rounding);
}

// Both values brought to the larger scale, in 128 bits so that alignment itself cannot overflow.
std::pair<Wide, Wide> aligned(const Decimal &a, const Decimal &b, int &scale)
{
    scale = std::max(a.scale(), b.scale());
    const int da = scale - a.scale();
    const int db = scale - b.scale();
    if (da > 18 || db > 18)
        throw std::overflow_error("decimal scales too far apart");
    return { Wide(a.raw()) * pow10(da), Wide(b.raw()) * pow10(db) };
}

} // namespace

std::optional<Decimal> Decimal::parse(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    Wide raw = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        raw = raw * 10 + (c.unicode() - u'0');
        if (raw > std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
        ++digits;
        if (point)
            ++scale;
    }
    if (digits == 0)
        return std::nullopt;
    return Decimal(static_cast<std::int64_t>(negative ? -raw : raw), scale);
}

Decimal Decimal::fromDouble(double value, int scale)
{
    if (!std::isfinite(value))
        throw std::overflow_error("decimal from a non-finite double");
    // The shortest text that reads back as the same double is what the user saw (1.005 stays
    // 1.005 instead of 1.00499999...), so the half is rounded as expected.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const std::optional<Decimal> parsed = parse(text);
    if (!parsed) {
        // More digits than 64 bits hold: fall back to the binary value.
        const double scaled = std::round(value * std::pow(10.0, scale));
        if (std::fabs(scaled) >= 9.2e18)
            throw std::overflow_error("decimal value out of range");
        return Decimal(static_cast<std::int64_t>(scaled), scale);
    }
    return parsed->rescaled(scale, Rounding::HalfUp);
}

Decimal Decimal::rescaled(int scale, Rounding rounding) const
{
    if (scale == m_scale)
        return *this;
    if (scale > m_scale) {
        const int places = scale - m_scale;
        if (m_raw == 0)
            return Decimal(0, scale);
        if (places > 18)
            throw std::overflow_error("decimal value out of range");
        return Decimal(narrow(Wide(m_raw) * pow10(places)), scale);
    }
    return Decimal(narrow(divideRounded(m_raw, m_scale - scale, rounding)), scale);
}

double Decimal::toDouble() const
{
    return toString().toDouble();
}

QString Decimal::toString() const
{
    if (m_scale <= 0)
        return QString::number(rescaled(0).raw());
    const bool negative = m_raw < 0;
    // Through the unsigned magnitude so that the smallest int64 prints too.
    const std::uint64_t magnitude
        = negative ? 0 - static_cast<std::uint64_t>(m_raw) : static_cast<std::uint64_t>(m_raw);
    QString digits = QString::number(magnitude);
    if (digits.size() <= m_scale)
        digits.prepend(QString(m_scale - digits.size() + 1, u'0'));
    digits.insert(digits.size() - m_scale, u'.');
    if (negative)
        digits.prepend(u'-');
    return digits;
}

Decimal Decimal::operator-() const
{
    return Decimal(narrow(-Wide(m_raw)), m_scale);
}

Decimal Decimal::mulDiv(const Decimal &a, const Decimal &b, const Decimal &c, int scale, Rounding rounding)
{
    if (c.raw() == 0)
        throw std::domain_error("decimal division by zero");
    // raw = a.raw × b.raw × 10^shift ÷ c.raw, shift bringing the scales to the one asked.
    const int shift = scale + c.scale() - a.scale() - b.scale();
    Wide num = Wide(a.raw()) * Wide(b.raw()); // two 64-bit factors always fit
    Wide den = c.raw();
    if (den < 0) {
        num = -num;
        den = -den;
    }
    if (shift > 0) {
        if (shift > MAX_DIGITS || __builtin_mul_overflow(num, pow10(shift), &num))
            throw std::overflow_error("decimal value out of range");
    } else if (shift < 0) {
        if (-shift > MAX_DIGITS || __builtin_mul_overflow(den, pow10(-shift), &den)) {
            // The divisor exceeds 2^127 while |num| <= 2^126: less than half of one unit is left.
            if (num != 0 && rounding == Rounding::Up)
                return Decimal(num < 0 ? -1 : 1, scale);
            return Decimal(0, scale);
        }
    }
    return Decimal(narrow(quotientRounded(num, den, rounding)), scale);
}

Decimal operator+(const Decimal &a, const Decimal &b)
{
    int scale = 0;
    const auto [x, y] = aligned(a, b, scale);
    return Decimal(narrow(x + y), scale);
}

Decimal operator-(const Decimal &a, const Decimal &b)
{
    int scale = 0;
    const auto [x, y] = aligned(a, b, scale);
    return Decimal(narrow(x - y), scale);
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    return Decimal(narrow(Wide(a.raw()) * Wide(b.raw())), a.scale() + b.scale());
}

bool operator==(const Decimal &a, const Decimal &b)
{
    return (a <=> b) == std::strong_ordering::equal;
}

std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
{
    if (a.raw() == 0 || b.raw() == 0 || a.scale() == b.scale()) {
        if (a.scale() == b.scale())
            return a.raw() <=> b.raw();
        // Zero against anything: the sign decides.
        return (a.raw() > 0) - (a.raw() < 0) <=> (b.raw() > 0) - (b.raw() < 0);
    }
    const int scale = std::max(a.scale(), b.scale());
    const int da = scale - a.scale();
    const int db = scale - b.scale();
    if (da <= MAX_DIGITS - 19 && db <= MAX_DIGITS - 19) {
        const Wide x = Wide(a.raw()) * pow10(da);
        const Wide y = Wide(b.raw()) * pow10(db);
        return x < y ? std::strong_ordering::less : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
    // Scales this far apart only happen in odd inputs; bring both to the smaller scale, keeping the dropped part.
    const int low = std::min(a.scale(), b.scale());
    const Decimal &fine = a.scale() > b.scale() ? a : b;
    const Wide whole = divideRounded(fine.raw(), fine.scale() - low, Rounding::Down);
    const Wide other = (a.scale() > b.scale() ? b : a).raw();
    std::strong_ordering r = whole < other ? std::strong_ordering::less
        : whole > other                    ? std::strong_ordering::greater
                                           : std::strong_ordering::equal;
    const int places = fine.scale() - low;
    const bool exact = places <= MAX_DIGITS ? whole * pow10(places) == fine.raw() : fine.raw() == 0;
    if (r == std::strong_ordering::equal && !exact)
        r = fine.raw() > 0 ? std::strong_ordering::greater : std::strong_ordering::less;
    if (a.scale() > b.scale())
        return r;
    return 0 <=> r;
}

} // namespace Fb
