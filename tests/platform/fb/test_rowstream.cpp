/*
 * Tests reading a result row by row through a callback instead of collecting it in a RowSet. The
 * callback returns true to go on and false to stop, and forEachRow returns how many rows it handed
 * over. The other ways for a read to end are covered too: an exception from the callback, a
 * refused statement, and the connection closed halfway. The tests also check what is left
 * afterwards, such as open transactions and whether the connection can be used again.
 */
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "tests/support/scratchdatabase.h"

using namespace Qt::Literals::StringLiterals;
using Fb::Decimal;
using Fb::Value;

namespace {

class RowStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fb::Connection &c = db.connection();
        c.execute(u"CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, GRUPO VARCHAR(10), IMPORTE NUMERIC(15,2))"_s);
        c.execute(u"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 500) DO BEGIN "
                  "INSERT INTO R VALUES (:I, 'G' || MOD(:I, 3), :I / 100.00); I = I + 1; END END"_s);
    }

    ::Test::ScratchDatabase db;
};

} // namespace

TEST_F(RowStream, HandsEveryRowInOrderWithBoundParameters)
{
    int expected = 10;
    Decimal sum;
    const std::int64_t count = db.connection().forEachRow(
        u"SELECT ID, GRUPO, IMPORTE FROM R WHERE ID >= :DESDE AND GRUPO <> :FUERA ORDER BY ID"_s,
        { { u"DESDE"_s, 10 }, { u"FUERA"_s, u"G0"_s } }, [&](const Fb::RowView &row) {
            // Multiples of 3 belong to group G0, which the query leaves out; after 11 the next id
            // expected is 13.
            while (expected % 3 == 0)
                ++expected;
            EXPECT_EQ(row.at(0).toInt(), expected);
            // The column is named in lower case on purpose: the lookup by name ignores case.
            EXPECT_EQ(row.value(u"grupo"_s).toString(), u"G%1"_s.arg(expected % 3));
            sum = sum + row.value(u"IMPORTE"_s).toDecimal();
            ++expected;
            return true;
        });
    // 491 ids from 10 to 500, less the 163 multiples of 3 among them.
    EXPECT_EQ(count, 328);
    EXPECT_EQ(sum,
        db.connection().selectValue(u"SELECT SUM(IMPORTE) FROM R WHERE ID >= 10 AND MOD(ID, 3) <> 0"_s).toDecimal());
}

TEST_F(RowStream, StopsWhenTheCallbackSaysSo)
{
    int seen = 0;
    const std::int64_t count = db.connection().forEachRow(
        u"SELECT ID FROM R ORDER BY ID"_s, {}, [&](const Fb::RowView &) { return ++seen < 7; });
    // The seventh call returns false. That row was already handed over, so it counts, and no
    // eighth call follows.
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(count, 7);
}

TEST_F(RowStream, ReadsInAReadOnlyReadCommittedTransactionThatEnds)
{
    Fb::Connection &c = db.connection();
    // Without this flag the test would pass unnoticed if the callback were never called.
    bool checked = false;
    c.forEachRow(u"SELECT ID FROM R WHERE ID = 1"_s, {}, [&](const Fb::RowView &) {
        // The report's own transaction, seen from a statement of another transaction.
        const Fb::RowSet mine = c.select(u"SELECT MON$READ_ONLY, MON$ISOLATION_MODE FROM MON$TRANSACTIONS "
                                         "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
                                         "AND MON$TRANSACTION_ID <> CURRENT_TRANSACTION"_s);
        EXPECT_EQ(mine.size(), 1);
        // ASSERT_EQ cannot be used here, because its bare return does not fit a lambda that
        // returns bool; this check keeps row(0) from being read on an empty result.
        if (mine.size() == 1) {
            EXPECT_EQ(mine.row(0).at(0).toInt(), 1);
            EXPECT_EQ(mine.row(0).at(1).toInt(), 2); // read committed, record versions
        }
        checked = true;
        return true;
    });
    EXPECT_TRUE(checked);
    const auto openTransactions = [&] {
        return c
            .selectValue(u"SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
                         "AND MON$TRANSACTION_ID <> CURRENT_TRANSACTION"_s)
            .toInt();
    };
    EXPECT_EQ(openTransactions(), 0);

    // A callback that throws ends the read and its transaction; the connection stays usable.
    EXPECT_THROW(
        c.forEachRow(u"SELECT ID FROM R"_s, {}, [](const Fb::RowView &) -> bool { throw std::runtime_error("stop"); }),
        std::runtime_error);
    // The count runs after the exception has passed through forEachRow, so a transaction left open
    // on the way out would show here.
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(RowStream, RefusesStatementsWithoutRowsAndMissingParameters)
{
    Fb::Connection &c = db.connection();
    const auto never = [](const Fb::RowView &) {
        ADD_FAILURE() << "no row expected";
        return true;
    };
    EXPECT_THROW(c.forEachRow(u"UPDATE R SET IMPORTE = 0"_s, {}, never), Fb::Error);
    // The UPDATE was refused before it changed anything. The smallest amount stored is 0.01, so a
    // zero could only come from it.
    EXPECT_EQ(c.selectValue(u"SELECT COUNT(*) FROM R WHERE IMPORTE = 0"_s).toInt(), 0);
    // The error is caught by hand because its kind matters as well as its type.
    try {
        c.forEachRow(u"SELECT ID FROM R WHERE ID = :X"_s, {}, never);
        ADD_FAILURE() << "a missing parameter must throw";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::NoData);
    }
}

TEST_F(RowStream, ClosingTheConnectionFromTheCallbackEndsTheRead)
{
    // A connection of its own, so that closing it leaves the fixture's connection alone.
    std::unique_ptr<Fb::Connection> station = db.connect();
    int seen = 0;
    try {
        station->forEachRow(u"SELECT ID FROM R ORDER BY ID"_s, {}, [&](const Fb::RowView &) {
            // The callback closes the connection but still returns true, so the read tries to go
            // on and must report Unavailable instead of ending as if the rows had run out.
            if (++seen == 3)
                station->close();
            return true;
        });
        ADD_FAILURE() << "the read must end with an error";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::Unavailable);
    }
    EXPECT_EQ(seen, 3);
    EXPECT_FALSE(station->isOpen());
    // The same object can be opened again after being closed in the middle of a read.
    station->open(db.database());
    EXPECT_EQ(station->selectValue(u"SELECT COUNT(*) FROM R"_s).toInt(), 500);
}
