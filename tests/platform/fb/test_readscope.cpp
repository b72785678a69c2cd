/*
 * Checks which server transaction a read runs in while a ReadScope lives on its connection, by
 * asking the server for transaction numbers and monitoring rows. Reads under a scope share one
 * transaction, nested scopes join it, and writes run apart from it. A failed read or a reopened
 * connection replaces the transaction, while the scope itself goes on.
 */
#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/readscope.h"
#include "tests/support/scratchdatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class ReadScopes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.connection().execute(u"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"_s);
        db.connection().execute(u"INSERT INTO T VALUES (1)"_s);
    }

    std::int64_t transactionOfRead()
    {
        // The number is the same for whichever row is read, so the rows that tests add to T do not
        // matter.
        return db.connection().selectValue(u"SELECT CURRENT_TRANSACTION FROM T"_s).toInt();
    }
    /// This attachment's transactions besides the one asking.
    std::int64_t otherTransactions()
    {
        // The asking transaction is left out because it is always open during the count; 0 then
        // means that nothing else was left behind.
        return db.connection()
            .selectValue(u"SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
                         "AND MON$TRANSACTION_ID <> CURRENT_TRANSACTION"_s)
            .toInt();
    }

    ::Test::ScratchDatabase db;
};

} // namespace

TEST_F(ReadScopes, ReadsOfAScopeShareOneReadOnlyTransactionThatEndsWithIt)
{
    Fb::Connection &c = db.connection();
    EXPECT_NE(transactionOfRead(), transactionOfRead()) << "each read outside a scope has its own";
    std::int64_t shared = 0;
    {
        const Fb::ReadScope scope(c);
        shared = transactionOfRead();
        EXPECT_EQ(transactionOfRead(), shared);
        const Fb::RowSet kind = c.select(u"SELECT MON$READ_ONLY, MON$ISOLATION_MODE FROM MON$TRANSACTIONS "
                                         "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION"_s);
        ASSERT_EQ(kind.size(), 1);
        EXPECT_EQ(kind.row(0).at(0).toInt(), 1);
        EXPECT_EQ(kind.row(0).at(1).toInt(), 2); // read committed, record versions
        {
            const Fb::ReadScope inner(c);
            EXPECT_EQ(transactionOfRead(), shared) << "a nested scope reads in the outer one's transaction";
        }
        EXPECT_EQ(transactionOfRead(), shared) << "the inner scope's end leaves the outer one's open";

        // A write keeps a transaction of its own, committed at once, and the next read sees it.
        EXPECT_EQ(c.execute(u"INSERT INTO T VALUES (2)"_s), 1);
        std::unique_ptr<Fb::Connection> other = db.connect();
        // A second connection sees only committed rows, so 2 (the row from SetUp and the new one)
        // proves that the write was committed while the scope was still open.
        EXPECT_EQ(other->selectValue(u"SELECT COUNT(*) FROM T"_s).toInt(), 2);
        EXPECT_EQ(other->execute(u"INSERT INTO T VALUES (3)"_s), 1);
        other->close();
        // The third row was committed by the other connection after the shared transaction began.
        // A snapshot would not show it.
        EXPECT_EQ(c.selectValue(u"SELECT COUNT(*) FROM T"_s).toInt(), 3) << "read committed: each read sees the latest";
        EXPECT_EQ(transactionOfRead(), shared);
    }
    EXPECT_EQ(otherTransactions(), 0) << "the scope's transaction ended with it";
    EXPECT_NE(transactionOfRead(), shared);
}

TEST_F(ReadScopes, AFailedReadOrAReopenedConnectionLeavesTheScopeReading)
{
    Fb::Connection &c = db.connection();
    const Fb::ReadScope scope(c);
    const std::int64_t shared = transactionOfRead();
    // The error comes from the statement alone; the connection stays open and can read again at
    // once.
    EXPECT_THROW(c.select(u"SELECT * FROM NO_SUCH_TABLE"_s), Fb::Error);
    const std::int64_t afterFailure = transactionOfRead();
    EXPECT_NE(afterFailure, shared) << "a failed read ends the scope's transaction: none open while it is shown";
    EXPECT_EQ(transactionOfRead(), afterFailure) << "the next reads share a new one";

    // As "Reintentar" does: the connection opened again under the same scope.
    c.close();
    // With the connection closed a read throws; the living scope does not open it again.
    EXPECT_THROW(c.select(u"SELECT ID FROM T"_s), Fb::Error);
    c.open(db.database());
    EXPECT_EQ(c.selectValue(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
    // The old transaction went with the closed attachment, so the same scope now reads in another
    // one.
    EXPECT_NE(transactionOfRead(), afterFailure);
}
