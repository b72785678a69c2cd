/*
 * Pins down the rules of Fb::Value: which C++ types may become one, what counts as NULL, how it
 * converts to numbers, money, dates and text, and when two values are equal and hash alike.
 * Conversions either give a result or throw Fb::Error, except for dates, where unreadable text
 * gives an invalid QDateTime. One test covers Fb::RowSet, which finds its columns by name and
 * holds rows of these values.
 */
#include <cmath>
#include <limits>
#include <type_traits>

#include <QHash>

#include <gtest/gtest.h>

#include "platform/fb/rowset.h"
#include "platform/fb/error.h"
#include "platform/fb/value.h"

using namespace Qt::Literals::StringLiterals;
using Fb::Decimal;
using Fb::Value;

TEST(Value, EmptyTextIsNull)
{
    EXPECT_TRUE(Value().isNull());
    EXPECT_TRUE(Value(u""_s).isNull());
    EXPECT_TRUE(Value(QString()).isNull());
    // A blank is text of length one and stays a value; just the empty string turns into NULL.
    EXPECT_FALSE(Value(u" "_s).isNull());
    EXPECT_FALSE(Value(0).isNull());
    // Two NULLs compare equal here, unlike in SQL, so values can serve as hash keys.
    EXPECT_EQ(Value(u""_s), Value());
}

// A narrow literal would otherwise reach Value(bool) through the pointer: "CAJERO" bound as true.
static_assert(!std::is_convertible_v<const char *, Value>);
static_assert(!std::is_constructible_v<Value, const char *>);
// The type of the literal "CAJERO" itself: six letters and the terminator.
static_assert(!std::is_constructible_v<Value, const char (&)[7]>);
static_assert(!std::is_constructible_v<Value, const void *>);
static_assert(!std::is_constructible_v<Value, char>);
static_assert(!std::is_constructible_v<Value, char16_t>); // u'1' would bind 49
// The pair inside Params must refuse a narrow literal as well, since parameters are written as
// braced pairs and not as explicit Values.
static_assert(!std::is_constructible_v<Fb::Params::value_type, QString, const char *>);
static_assert(std::is_convertible_v<const char16_t *, Value>);
static_assert(std::is_convertible_v<bool, Value>);

TEST(Value, WideLiteralIsAText)
{
    // The second CAJERO has no _s on purpose: it is a plain const char16_t pointer, which must end
    // up as text and not as the bool a pointer converts to.
    const Fb::Params params { { u"CAJERO"_s, u"CAJERO" } };
    ASSERT_TRUE(std::holds_alternative<QString>(params[0].second.variant()));
    EXPECT_EQ(params[0].second.toString(), u"CAJERO"_s);
    EXPECT_TRUE(std::holds_alternative<bool>(Value(true).variant()));
}

TEST(Value, ConvertsNumbersOrSaysWhyNot)
{
    struct Case
    {
        const char *name;
        Value value;
        QString text;
        std::optional<std::int64_t> integer; // nullopt: toInt() throws
        std::optional<QString> decimal; // nullopt: toDecimal() throws
    };
    // Rounding to an integer takes halves away from zero: 25 with one decimal is 2.5 and gives 3,
    // while -123.45 gives -123. Numeric text may have blanks around it, which toString() keeps and
    // the number drops. The int64 range ends near 9.22e18, so 1e19 and -9.3e18 must throw instead
    // of wrapping round. A double turns into a decimal with six places.
    const Case cases[] = {
        { "null", Value(), u""_s, std::nullopt, std::nullopt },
        { "empty text is null", Value(u""_s), u""_s, std::nullopt, std::nullopt },
        { "int", Value(42), u"42"_s, 42, u"42"_s },
        { "decimal", Value(Decimal(-12345, 2)), u"-123.45"_s, -123, u"-123.45"_s },
        { "decimal half", Value(Decimal(25, 1)), u"2.5"_s, 3, u"2.5"_s },
        { "numeric text", Value(u" 17.50 "_s), u" 17.50 "_s, 18, u"17.50"_s },
        { "other text", Value(u"abc"_s), u"abc"_s, std::nullopt, std::nullopt },
        { "text too long for 64 bits", Value(u"99999999999999999999"_s), u"99999999999999999999"_s, std::nullopt,
            std::nullopt },
        { "bool", Value(true), u"true"_s, 1, u"1"_s },
        { "double", Value(2.25), u"2.25"_s, 2, u"2.250000"_s },
        { "double beyond int64", Value(1e19), u"1e+19"_s, std::nullopt, std::nullopt },
        { "double just below -2^63", Value(-9.3e18), u"-9.3e+18"_s, std::nullopt, std::nullopt },
        { "double not a number", Value(std::nan("")), u"nan"_s, std::nullopt, std::nullopt },
        { "date", Value(QDate(2024, 1, 5)), u"2024-01-05"_s, std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.toString(), c.text);
        if (c.integer)
            EXPECT_EQ(c.value.toInt(), *c.integer);
        else
            EXPECT_THROW(c.value.toInt(), Fb::Error);
        if (c.decimal) {
            EXPECT_EQ(c.value.toDecimal().toString(), *c.decimal);
        } else {
            EXPECT_THROW(c.value.toDecimal(), Fb::Error);
            // Money is held to the same rule: what is no decimal is no amount either.
            EXPECT_THROW(c.value.toMoney(), Fb::Error);
        }
    }
}

TEST(Value, NullMeansWhatTheCallerSays)
{
    EXPECT_EQ(Value().toIntOr(7), 7);
    EXPECT_EQ(Value(u""_s).toDecimalOr(Fb::money(0)), Fb::money(0));
    EXPECT_EQ(Value().toMoneyOr(Fb::money(150)), Fb::money(150));
    EXPECT_THROW(Value().toDouble(), Fb::Error);
    // Only NULL takes the default: a wrong value is still an error.
    EXPECT_THROW(Value(u"abc"_s).toIntOr(0), Fb::Error);
    EXPECT_THROW(Value(u"abc"_s).toMoneyOr(Fb::money(0)), Fb::Error);
    // 12.345 gives 12.34: the half cent does not go up here, although toInt() takes 2.5 to 3.
    EXPECT_EQ(Value(Decimal(12345, 3)).toMoneyOr(Fb::money(0)), Fb::money(1234));
    // Going to two decimals multiplies the raw number by 100, which the largest int64 cannot bear;
    // it has to throw, not overflow.
    EXPECT_THROW(Value(Decimal(std::numeric_limits<std::int64_t>::max(), 0)).toMoney(), Fb::Error);
    try {
        Value().toInt();
        FAIL() << "NULL gave a number";
    } catch (const Fb::Error &e) {
        // The message must name NULL, so that a missing value can be told from a malformed one.
        EXPECT_TRUE(e.message().contains(u"NULL"_s)) << e.message().toStdString();
    }
}

TEST(Value, DatesAndTimes)
{
    // Timestamps are wall-clock values tagged UTC; a value of another spec keeps its figures.
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 123), Qt::UTC);
    EXPECT_EQ(Value(stamp).toString(), u"2024-02-29 23:59:58.123"_s);
    EXPECT_EQ(Value(stamp).toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(Value(stamp).toTime(), QTime(23, 59, 58, 123));
    // A bare date becomes midnight of that day.
    EXPECT_EQ(Value(QDate(2024, 1, 5)).toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(Value(u"2024-01-05 10:20:30"_s).toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30), Qt::UTC));
    // The offset in the text is dropped, not applied: 10:20:30.5+05:00 stays 10:20:30.500 and does
    // not become 05:20:30.500.
    EXPECT_EQ(Value(u"2024-01-05T10:20:30.5+05:00"_s).toDateTime(),
        QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30, 500), Qt::UTC));
    EXPECT_EQ(Value(u"10:20"_s).toTime(), QTime(10, 20));
    // Text that is no date, or names a day that does not exist such as 30 February, gives an
    // invalid QDateTime and no exception.
    EXPECT_FALSE(Value(u"not a date"_s).toDateTime().isValid());
    EXPECT_FALSE(Value(u"2024-02-30 10:00"_s).toDateTime().isValid());
    // QDateTime compares instants, so equality alone would not show which time spec the result
    // carries.
    EXPECT_EQ(Value(stamp).toDateTime().timeSpec(), Qt::UTC);

    // Five hours behind UTC. Converting the instant would give 14:30; the figures 9:30 must
    // survive.
    const QDateTime offset(QDate(2024, 7, 1), QTime(9, 30), Qt::OffsetFromUTC, -5 * 3600);
    EXPECT_EQ(Value(offset).toDateTime(), QDateTime(QDate(2024, 7, 1), QTime(9, 30), Qt::UTC));
    const QDateTime local(QDate(2024, 7, 1), QTime(9, 30), Qt::LocalTime);
    EXPECT_EQ(Value(local).toDateTime(), QDateTime(QDate(2024, 7, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(Value(local), Value(QDateTime(QDate(2024, 7, 1), QTime(9, 30), Qt::UTC)));
}

TEST(Value, ComparesNumbersByValue)
{
    // Numbers compare across types by what they amount to: 200 with two decimals is 2.00 and
    // equals the integer 2, and 201 is 2.01 and does not. Text stays apart from numbers even when
    // it reads the same.
    EXPECT_EQ(Value(2), Value(Decimal(200, 2)));
    EXPECT_NE(Value(2), Value(Decimal(201, 2)));
    EXPECT_EQ(Value(1.5), Value(Decimal(15, 1)));
    EXPECT_NE(Value(u"2"_s), Value(2));
    EXPECT_EQ(Value(u"abc"_s), Value(u"abc"_s));
    EXPECT_NE(Value(), Value(0));
}

TEST(Value, FlagsAndVariants)
{
    EXPECT_TRUE(Value(u"S"_s).isFlagSet());
    EXPECT_FALSE(Value(u"N"_s).isFlagSet());
    EXPECT_FALSE(Value().isFlagSet());
    // A decimal travels as text, which keeps its last zero: 10.50 and not 10.5.
    EXPECT_EQ(Value(Decimal(1050, 2)).toVariant(), QVariant(u"10.50"_s));
    EXPECT_EQ(Value(std::int64_t { 7 }).toVariant(), QVariant(qlonglong(7)));
    EXPECT_FALSE(Value().toVariant().isValid());
    // Bytes are the UTF-8 form, two of them for this one letter.
    EXPECT_EQ(Value(u"ü"_s).toBytes(), QByteArray("\xc3\xbc"));
}

TEST(RowSet, FindsColumnsWithoutRegardToCase)
{
    Fb::Column a;
    a.name = u"CLAVE"_s;
    Fb::Column b;
    b.name = u"Nombre"_s;
    Fb::RowSet rows({ a, b }, { { Value(1), Value(u"uno"_s) }, { Value(2), Value(u"dos"_s) } });
    EXPECT_EQ(rows.indexOf(u"nombre"_s), 1);
    // indexOf() answers -1 for an unknown name, while value() below throws NoData for it.
    EXPECT_EQ(rows.indexOf(u"missing"_s), -1);
    EXPECT_EQ(rows.value(1, u"clave"_s), Value(2));
    try {
        rows.value(0, u"missing"_s);
        FAIL() << "no error for an unknown column";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::NoData);
        EXPECT_TRUE(e.message().contains(u"missing"_s));
    }
    EXPECT_THROW(rows.value(5, u"clave"_s), Fb::Error);
    // The new row goes in before row 1, making the keys 1, 9, 2; removing row 0 leaves 9, 2.
    rows.insert(1, { Value(9), Value(u"nueve"_s) });
    rows.remove(0);
    EXPECT_EQ(rows.value(0, u"CLAVE"_s), Value(9));
    EXPECT_EQ(rows.size(), 2);
}

TEST(Value, EqualValuesHashAlike)
{
    // Each group compares equal among itself: a hash keyed by values must find one by another.
    const std::vector<std::vector<Value>> iguales {
        { Value(2), Value(std::int64_t { 2 }), Value(Decimal(200, 2)), Value(2.0) },
        { Value(Decimal(25, 1)), Value(2.5), Value(Decimal(2500, 3)) },
        { Value(0), Value(-0.0), Value(Decimal(0, 4)) },
        { Value(-7), Value(Decimal(-70, 1)) },
        { Value(), Value(u""_s) },
        { Value(u"ABC"_s), Value(u"ABC"_s) },
        { Value(QDate(2026, 12, 18)), Value(QDate(2026, 12, 18)) },
    };
    for (const auto &grupo : iguales) {
        for (const Value &v : grupo) {
            // Equality comes first: only values that compare equal are obliged to share a hash.
            // Both hashes below take the same seed, as they would inside one table.
            ASSERT_EQ(v, grupo.front()) << v.toString().toStdString();
            EXPECT_EQ(qHash(v, 7), qHash(grupo.front(), 7)) << v.toString().toStdString();
        }
    }
    QHash<Value, int> porValor;
    // Stored under 3.00 and found under the integer 3; the text "3" falls back to the default -1.
    porValor.insert(Value(Decimal(300, 2)), 1);
    EXPECT_EQ(porValor.value(Value(3), -1), 1);
    EXPECT_EQ(porValor.value(Value(u"3"_s), -1), -1) << "a text is not a number";
}
