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
    EXPECT_FALSE(Value(u" "_s).isNull());
    EXPECT_FALSE(Value(0).isNull());
    EXPECT_EQ(Value(u""_s), Value());
}

TEST(Value, ConvertsLeniently)
{
    struct Case
    {
        const char *name;
        Value value;
        QString text;
        std::int64_t integer;
        QString decimal;
    };
    const Case cases[] = {
        { "null", Value(), u""_s, 0, u"0"_s },
        { "int", Value(42), u"42"_s, 42, u"42"_s },
        { "decimal", Value(Decimal(-12345, 2)), u"-123.45"_s, -123, u"-123.45"_s },
        { "decimal half", Value(Decimal(25, 1)), u"2.5"_s, 3, u"2.5"_s },
        { "numeric text", Value(u" 17.50 "_s), u" 17.50 "_s, 18, u"17.50"_s },
        { "other text", Value(u"abc"_s), u"abc"_s, 0, u"0"_s },
        { "bool", Value(true), u"true"_s, 1, u"1"_s },
        { "double", Value(2.25), u"2.25"_s, 2, u"2.250000"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.toString(), c.text);
        EXPECT_EQ(c.value.toInt(), c.integer);
        EXPECT_EQ(c.value.toDecimal().toString(), c.decimal);
    }
}

TEST(Value, DatesAndTimes)
{
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    EXPECT_EQ(Value(stamp).toString(), u"2024-02-29 23:59:58.123"_s);
    EXPECT_EQ(Value(stamp).toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(Value(stamp).toTime(), QTime(23, 59, 58, 123));
    EXPECT_EQ(Value(QDate(2024, 1, 5)).toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    EXPECT_EQ(Value(u"2024-01-05 10:20:30"_s).toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30)));
    EXPECT_EQ(Value(u"10:20"_s).toTime(), QTime(10, 20));
    EXPECT_FALSE(Value(u"not a date"_s).toDateTime().isValid());
    EXPECT_EQ(Value(stamp).toDateTime().timeSpec(), Qt::LocalTime);
}

TEST(Value, ComparesNumbersByValue)
{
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
    EXPECT_EQ(Value(Decimal(1050, 2)).toVariant(), QVariant(u"10.50"_s));
    EXPECT_EQ(Value(std::int64_t { 7 }).toVariant(), QVariant(qlonglong(7)));
    EXPECT_FALSE(Value().toVariant().isValid());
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
    rows.insert(1, { Value(9), Value(u"nueve"_s) });
    rows.remove(0);
    EXPECT_EQ(rows.value(0, u"CLAVE"_s), Value(9));
    EXPECT_EQ(rows.size(), 2);
}
