/*
 * Checks a fixed-point number whose value is a 64-bit raw integer divided by ten to the power of
 * its scale, so raw -12345 at scale 2 is -123.45. Tables of cases drive parsing, rescaling,
 * arithmetic, mulDiv and comparison, and a trace names the row that failed. Where the number of
 * places matters, results are compared as text or by raw and scale, because equality goes by value
 * alone. No state is shared between the tests, so their order does not matter.
 */
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/fb/decimal.h"

using namespace Qt::Literals::StringLiterals;
using Fb::Decimal;
using Fb::Rounding;

// The scale is the count of digits written after the point, trailing zeros included, so 12.00 is
// raw 1200 at scale 2 and prints its zeros again. Outer blanks, a plus sign and a missing digit on
// one side of the point are accepted but not printed back: .5 becomes 0.5.
TEST(Decimal, ParsesAndPrints)
{
    struct Case
    {
        QString text;
        // The sign lives here alone: -0.005 is raw -5 at scale 3, and printing has to put back the
        // zeros before the 5.
        std::int64_t raw;
        int scale;
        QString printed;
    };
    const Case cases[] = {
        { u"0"_s, 0, 0, u"0"_s },
        { u"-123.45"_s, -12345, 2, u"-123.45"_s },
        { u"+7.5"_s, 75, 1, u"7.5"_s },
        { u" 12.00 "_s, 1200, 2, u"12.00"_s },
        { u"0.05"_s, 5, 2, u"0.05"_s },
        { u"-0.005"_s, -5, 3, u"-0.005"_s },
        { u".5"_s, 5, 1, u"0.5"_s },
        { u"5."_s, 5, 0, u"5"_s },
        { u"9223372036854775807"_s, std::numeric_limits<std::int64_t>::max(), 0, u"9223372036854775807"_s },
        { u"-92233720368547758.07"_s, -9223372036854775807, 2, u"-92233720368547758.07"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<Decimal> d = Decimal::parse(c.text);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->raw(), c.raw);
        EXPECT_EQ(d->scale(), c.scale);
        EXPECT_EQ(d->toString(), c.printed);
    }
}

// Bad input gives an empty optional, not an exception, and the text is taken whole or not at all:
// 12a does not give 12. The last text is well formed, but its twenty digits go beyond 64 bits, and
// it is refused in the same way.
TEST(Decimal, RejectsWhatIsNotANumber)
{
    for (const QString &text :
        { u""_s, u"-"_s, u"."_s, u"1.2.3"_s, u"1,5"_s, u"12a"_s, u"1 000"_s, u"1e5"_s, u"99999999999999999999"_s }) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(Decimal::parse(text).has_value());
    }
}

// The smallest raw value has no positive counterpart in 64 bits, so printing cannot simply negate
// it and put a minus in front.
TEST(Decimal, PrintsTheSmallestValue)
{
    EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min(), 2).toString(), u"-92233720368547758.08"_s);
}

// Going to fewer places divides raw by a power of ten and rounds by what was dropped. From scale 4
// to 2, raw 12351 gives 123 with 51 of 100 left, above the half, so HalfEven makes it 124; 12346
// leaves 46 and stays at 123.
TEST(Decimal, RescalesWithEachRounding)
{
    struct Case
    {
        std::int64_t raw;
        // May exceed the digits a 64-bit value can hold: from scale 30 to 0 the divisor is 10^30,
        // and Up must still tell a tiny remainder from none.
        int scale;
        // May be negative: raw 4 at scale 1 is 0.4, and rounded Up to scale -1, which counts tens,
        // it becomes raw 1.
        int to;
        Rounding rounding;
        std::int64_t expected;
    };
    const Case cases[] = {
        // The half: even, away from zero, towards zero, away whenever anything is dropped.
        { 25, 1, 0, Rounding::HalfEven, 2 },
        { 35, 1, 0, Rounding::HalfEven, 4 },
        { -25, 1, 0, Rounding::HalfEven, -2 },
        { -35, 1, 0, Rounding::HalfEven, -4 },
        { 25, 1, 0, Rounding::HalfUp, 3 },
        { -25, 1, 0, Rounding::HalfUp, -3 },
        { 25, 1, 0, Rounding::Down, 2 },
        { -25, 1, 0, Rounding::Down, -2 },
        { 25, 1, 0, Rounding::Up, 3 },
        { -25, 1, 0, Rounding::Up, -3 },
        // Not at the half.
        { 12346, 4, 2, Rounding::HalfEven, 123 },
        { 12351, 4, 2, Rounding::HalfEven, 124 },
        { 12349, 4, 2, Rounding::HalfUp, 123 },
        { 12301, 4, 2, Rounding::Up, 124 },
        { 12399, 4, 2, Rounding::Down, 123 },
        { -12301, 4, 2, Rounding::Up, -124 },
        // Exact values are untouched by every rounding.
        { 12300, 4, 2, Rounding::Up, 123 },
        { -12300, 4, 2, Rounding::HalfUp, -123 },
        // Half only when everything dropped is exactly five: 0.12501 is above the half.
        { 12501, 5, 2, Rounding::HalfEven, 13 },
        { 12500, 5, 2, Rounding::HalfEven, 12 },
        // Adding places.
        { 5, 0, 2, Rounding::HalfEven, 500 },
        { -123, 2, 4, Rounding::Down, -12300 },
        // Everything dropped.
        { 4, 1, -1, Rounding::Up, 1 },
        { 1, 30, 0, Rounding::Up, 1 },
        { 1, 30, 0, Rounding::HalfUp, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Decimal(c.raw, c.scale).toString().toStdString() + " to " + std::to_string(c.to) + " rounding "
            + std::to_string(static_cast<int>(c.rounding)));
        const Decimal r = Decimal(c.raw, c.scale).rescaled(c.to, c.rounding);
        EXPECT_EQ(r.raw(), c.expected);
        EXPECT_EQ(r.scale(), c.to);
    }
}

TEST(Decimal, ArithmeticAlignsScales)
{
    struct Case
    {
        Decimal a;
        char op;
        Decimal b;
        // Kept as text so that the resulting scale is checked too. Sums and differences take the
        // larger of the two scales, products add them: 1.25 × 1.5 is 125 × 15 = 1875 at scale 3.
        QString expected;
    };
    const Case cases[] = {
        { Decimal(150, 2), '+', Decimal(25, 1), u"4.00"_s },
        { Decimal(1, 0), '-', Decimal(1, 3), u"0.999"_s },
        { Decimal(-105, 2), '-', Decimal(-105, 2), u"0.00"_s },
        { Decimal(1999, 2), '*', Decimal(3, 0), u"59.97"_s },
        { Decimal(125, 2), '*', Decimal(15, 1), u"1.875"_s },
        { Decimal(-2, 0), '*', Decimal(35, 1), u"-7.0"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.toString().toStdString() + c.op + c.b.toString().toStdString());
        const Decimal r = c.op == '+' ? c.a + c.b : c.op == '-' ? c.a - c.b : c.a * c.b;
        EXPECT_EQ(r.toString(), c.expected);
    }
}

TEST(Decimal, OverflowThrows)
{
    const Decimal big(std::numeric_limits<std::int64_t>::max(), 0);
    EXPECT_THROW(big + Decimal(1, 0), std::overflow_error);
    // Subtracting 1 would still fit, as the negative range reaches one further than the positive,
    // so it takes a 2 to overflow.
    EXPECT_THROW(-big - Decimal(2, 0), std::overflow_error);
    EXPECT_THROW(big * Decimal(2, 0), std::overflow_error);
    // Aligning scales can overflow too: the sum needs 10^2 × the whole value.
    EXPECT_THROW(Decimal(std::numeric_limits<std::int64_t>::max() / 10, 0) + Decimal(1, 2), std::overflow_error);
    EXPECT_THROW(big.rescaled(2), std::overflow_error);
    EXPECT_THROW(Decimal::fromDouble(1e30, 2), std::overflow_error);

    // The magnitude of this raw value is 2^63, one more than the largest positive one, so negating
    // it or multiplying it by -1 must throw instead of wrapping round.
    const Decimal smallest(std::numeric_limits<std::int64_t>::min(), 2);
    EXPECT_THROW(-smallest, std::overflow_error);
    EXPECT_THROW(smallest - Decimal(1, 2), std::overflow_error);
    EXPECT_THROW(smallest * Decimal(-1, 0), std::overflow_error);
    EXPECT_THROW(smallest.rescaled(3), std::overflow_error);
    EXPECT_EQ(
        (-Decimal(std::numeric_limits<std::int64_t>::max(), 2)).raw(), std::numeric_limits<std::int64_t>::min() + 1);
    // The final quotient has to fit at the asked scale: MAX × MAX / 1 does not, and neither does
    // MAX at two places, which needs raw MAX × 100.
    EXPECT_THROW(Decimal::mulDiv(big, big, Decimal(1, 0), 0, Rounding::HalfEven), std::overflow_error);
    EXPECT_THROW(Decimal::mulDiv(big, Decimal(1, 0), Decimal(1, 0), 2, Rounding::HalfEven), std::overflow_error);
    EXPECT_THROW(
        Decimal::mulDiv(Decimal(1, 0), Decimal(1, 0), Decimal(0, 2), 2, Rounding::HalfEven), std::domain_error);
}

// mulDiv computes a × b / c and rounds only the final quotient. 100.00 × 2 / 3 is 66.666..., hence
// 66.67; rounding a third to 33.33 first would give 66.66. For a tie, 54 × 25.00 / 60 is 22.5,
// which HalfEven takes to 22 and HalfUp to 23.
TEST(Decimal, MulDivRoundsOnceAsAsked)
{
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    struct Case
    {
        const char *name;
        Decimal a, b, c;
        int scale;
        Rounding rounding;
        QString expected;
    };
    const Case cases[] = {
        // 65 minutes at 100.00 an hour: 108.333...
        { "time amount", Decimal(65, 0), Decimal(10000, 2), Decimal(60, 0), 0, Rounding::HalfEven, u"108"_s },
        { "half to even, down", Decimal(54, 0), Decimal(2500, 2), Decimal(60, 0), 0, Rounding::HalfEven, u"22"_s },
        { "half to even, up", Decimal(90, 0), Decimal(2500, 2), Decimal(60, 0), 0, Rounding::HalfEven, u"38"_s },
        { "half up", Decimal(54, 0), Decimal(2500, 2), Decimal(60, 0), 0, Rounding::HalfUp, u"23"_s },
        { "down", Decimal(119, 0), Decimal(1, 0), Decimal(60, 0), 0, Rounding::Down, u"1"_s },
        { "up", Decimal(61, 0), Decimal(1, 0), Decimal(60, 0), 0, Rounding::Up, u"2"_s },
        { "negative half even", Decimal(-25, 0), Decimal(1, 0), Decimal(10, 0), 0, Rounding::HalfEven, u"-2"_s },
        { "negative half up", Decimal(-25, 0), Decimal(1, 0), Decimal(10, 0), 0, Rounding::HalfUp, u"-3"_s },
        { "negative divisor", Decimal(25, 0), Decimal(1, 0), Decimal(-10, 0), 0, Rounding::HalfUp, u"-3"_s },
        { "negative up", Decimal(-61, 0), Decimal(1, 0), Decimal(60, 0), 0, Rounding::Up, u"-2"_s },
        // A third of 100.00 in money places: 33.33, and the share of 2 of 3 units: 66.67.
        { "share to cents", Decimal(10000, 2), Decimal(2, 0), Decimal(3, 0), 2, Rounding::HalfEven, u"66.67"_s },
        { "quantities with places", Decimal(1999, 2), Decimal(15, 1), Decimal(25, 1), 2, Rounding::HalfEven,
            u"11.99"_s }, // 11.994
        { "exact", Decimal(100, 0), Decimal(3, 0), Decimal(4, 0), 2, Rounding::Up, u"75.00"_s },
        // The product alone does not fit in 64 bits; the quotient does.
        { "wide intermediate", Decimal(MAX, 0), Decimal(60, 0), Decimal(120, 0), 0, Rounding::HalfEven,
            u"4611686018427387904"_s }, // MAX / 2 = ...903.5, to even
        { "wide intermediate half up", Decimal(MAX, 2), Decimal(7, 0), Decimal(7, 0), 2, Rounding::HalfUp,
            u"92233720368547758.07"_s },
        // 60 places to drop: the divisor itself goes beyond 128 bits.
        { "far smaller than a unit", Decimal(MAX, 30), Decimal(MAX, 30), Decimal(1, 0), 0, Rounding::HalfUp, u"0"_s },
        { "far smaller than a unit, up", Decimal(MAX, 30), Decimal(-MAX, 30), Decimal(1, 0), 0, Rounding::Up, u"-1"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Decimal r = Decimal::mulDiv(c.a, c.b, c.c, c.scale, c.rounding);
        EXPECT_EQ(r.toString(), c.expected);
        EXPECT_EQ(r.scale(), c.scale);
    }
}

TEST(Decimal, ComparesByValue)
{
    struct Case
    {
        Decimal a;
        Decimal b;
        std::strong_ordering expected;
    };
    const Case cases[] = {
        { Decimal(150, 2), Decimal(15, 1), std::strong_ordering::equal },
        { Decimal(0, 5), Decimal(0, 0), std::strong_ordering::equal },
        { Decimal(1, 2), Decimal(0, 0), std::strong_ordering::greater },
        { Decimal(-1, 2), Decimal(0, 4), std::strong_ordering::less },
        { Decimal(-101, 2), Decimal(-1, 0), std::strong_ordering::less },
        { Decimal(999, 3), Decimal(1, 0), std::strong_ordering::less },
        // Too large to align in 64 bits, still exact.
        { Decimal(std::numeric_limits<std::int64_t>::max(), 0), Decimal(std::numeric_limits<std::int64_t>::max(), 4),
            std::strong_ordering::greater },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.toString().toStdString() + " vs " + c.b.toString().toStdString());
        EXPECT_EQ(c.a <=> c.b, c.expected);
        // Comparing 0 with an ordering reverses it, less becoming greater and equal staying equal,
        // so each pair is checked in both directions.
        EXPECT_EQ(c.b <=> c.a, 0 <=> c.expected);
        EXPECT_EQ(c.a == c.b, c.expected == std::strong_ordering::equal);
    }
}

TEST(Decimal, FromDoubleRoundsWhatWasWritten)
{
    // 1.005 and 2.675 are just below the half in binary; the written value rounds up.
    EXPECT_EQ(Decimal::fromDouble(1.005, 2), Decimal(101, 2));
    EXPECT_EQ(Decimal::fromDouble(2.675, 2), Decimal(268, 2));
    // A half goes away from zero here; to even it would be -2.
    EXPECT_EQ(Decimal::fromDouble(-2.5, 0), Decimal(-3, 0));
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2, 2), Decimal(30, 2));
    // Equality ignores the scale, so the padding of 1234.5 to two places is checked on its own.
    EXPECT_EQ(Decimal::fromDouble(1234.5, 2).scale(), 2);
}

TEST(Decimal, MoneyHelpers)
{
    EXPECT_EQ(Fb::money(1050).toString(), u"10.50"_s);
    EXPECT_EQ(Decimal(12345, 3).rawAt(Fb::MONEY_SCALE), 1234); // 12.345 -> 12.34 (HalfEven)
    // Also a tie, 12.355, but the digit before the half is odd, so HalfEven goes up to 12.36.
    EXPECT_EQ(Decimal(12355, 3).rawAt(Fb::MONEY_SCALE), 1236);
    EXPECT_DOUBLE_EQ(Decimal(-12345, 2).toDouble(), -123.45);
}
