/*
 * Tests how a connection keeps prepared statements and reuses them by their text. The tests look
 * from both sides: at the values and errors the caller gets, and at the server's monitoring
 * tables, which show what is prepared and whether a transaction is read-only. They cover reuse
 * across transactions and after failures, renewal after DDL, the limit on how many are kept, the
 * choice between read-only and write transactions, and the row counts of writes.
 */
#include <functional>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/fbclient_p.h"
#include "platform/fb/transaction.h"
#include "tests/support/scratchdatabase.h"

using namespace Qt::Literals::StringLiterals;
using Fb::Value;

namespace {

// Runs the action and returns the kind of the Fb::Error it throws. If nothing is thrown it records
// a failure and then returns Other, so a test that expects Other still fails. Exceptions of other
// types pass through to the test framework.
Fb::Error::Kind kindOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Fb::Error &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no Fb::Error was thrown";
    return Fb::Error::Kind::Other;
}

class KeptStatements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        c().execute(u"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER)"_s);
        c().execute(u"INSERT INTO T (ID, I) SELECT 1, 10 FROM RDB$DATABASE UNION ALL SELECT 2, 20 FROM RDB$DATABASE "
                    "UNION ALL SELECT 3, 30 FROM RDB$DATABASE"_s);
    }

    Fb::Connection &c() { return db.connection(); }

    /// Statements of this attachment the server holds prepared with exactly this text.
    int preparedOnServer(const QString &serverText)
    {
        // The stored text is cast to VARCHAR so that it can be compared with a parameter. This
        // query's own text differs from the one sought, so it does not count itself.
        return c()
            .selectValue(u"SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
                         "AND CAST(MON$SQL_TEXT AS VARCHAR(1000)) = :TEXT"_s,
                { { u"TEXT"_s, serverText } })
            .toInt();
    }

    ::Test::ScratchDatabase db;
};

const QString SELECT_I = u"SELECT I FROM T WHERE ID = :ID"_s;
// The server knows only positional marks: the named :ID reaches it as a question mark, and the
// monitoring tables show that form.
const QString SELECT_I_ON_SERVER = u"SELECT I FROM T WHERE ID = ?"_s;

} // namespace

TEST_F(KeptStatements, OneStatementServesOtherValuesOtherTransactionsAndAfterARollback)
{
    // The same text runs with different values; only the bound value changes, not the prepared
    // statement.
    EXPECT_EQ(c().selectValue(SELECT_I, { { u"ID"_s, 1 } }), Value(10));
    EXPECT_EQ(c().selectValue(SELECT_I, { { u"ID"_s, 2 } }), Value(20));
    {
        Fb::Transaction t(c());
        EXPECT_EQ(t.execute(u"UPDATE T SET I = :I WHERE ID = :ID"_s, { { u"I"_s, 21 }, { u"ID"_s, 2 } }), 1);
        // Inside the transaction its own uncommitted 21 is read; after the rollback the same
        // statement must give 20 again.
        EXPECT_EQ(t.selectValue(SELECT_I, { { u"ID"_s, 2 } }), Value(21));
        t.rollback();
    }
    EXPECT_EQ(c().selectValue(SELECT_I, { { u"ID"_s, 2 } }), Value(20));
    {
        Fb::Transaction t(c(), Fb::Transaction::Isolation::Snapshot);
        EXPECT_EQ(t.selectValue(SELECT_I, { { u"ID"_s, 3 } }), Value(30));
        // A run that finds no row gives NULL and must leave the statement ready for the next run.
        EXPECT_TRUE(t.selectValue(SELECT_I, { { u"ID"_s, 99 } }).isNull());
        t.commit();
    }
    // Prepared once, still there between runs.
    EXPECT_EQ(preparedOnServer(SELECT_I_ON_SERVER), 1);
}

TEST_F(KeptStatements, AFailedRunDoesNotSpoilTheStatement)
{
    const QString insert = u"INSERT INTO T (ID, I) VALUES (:ID, :I)"_s;
    EXPECT_EQ(c().execute(insert, { { u"ID"_s, 4 }, { u"I"_s, 40 } }), 1);
    // The three failures come at different points: the server rejects a repeated key, a text does
    // not fit an integer column, and a value is missing. None of them leaves a row, so ID 5 is
    // still free for the good run that follows.
    EXPECT_EQ(kindOf([&] { c().execute(insert, { { u"ID"_s, 4 }, { u"I"_s, 41 } }); }), Fb::Error::Kind::DuplicateKey);
    EXPECT_EQ(kindOf([&] { c().execute(insert, { { u"ID"_s, 5 }, { u"I"_s, u"many"_s } }); }), Fb::Error::Kind::Other);
    EXPECT_EQ(kindOf([&] { c().execute(insert, { { u"ID"_s, 5 } }); }), Fb::Error::Kind::NoData);
    EXPECT_EQ(c().execute(insert, { { u"ID"_s, 5 }, { u"I"_s, 50 } }), 1);

    // A statement the server cannot prepare fails every time and leaves the others alone.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(kindOf([&] { c().select(u"SELECT NO_SUCH FROM T"_s); }), Fb::Error::Kind::Other);
    // The total of 150 confirms that only the rows with 40 and 50 were added.
    EXPECT_EQ(c().selectValue(u"SELECT SUM(I) FROM T"_s), Value(10 + 20 + 30 + 40 + 50));
}

TEST_F(KeptStatements, DdlMakesEveryConnectionPrepareAfresh)
{
    // A kept statement holds its table in use: dropping it through the same connection frees it first.
    c().execute(u"CREATE TABLE GONE (ID INTEGER)"_s);
    // This run leaves a prepared statement on GONE, which is what could stand in the way of the
    // DROP.
    EXPECT_TRUE(c().select(u"SELECT * FROM GONE WHERE ID = :ID"_s, { { u"ID"_s, 1 } }).isEmpty());
    c().execute(u"DROP TABLE GONE"_s);
    // A table that no longer exists has an empty column list instead of an error.
    EXPECT_TRUE(c().columns(u"GONE"_s).isEmpty());

    const QString all = u"SELECT * FROM T WHERE ID = :ID"_s;
    auto other = db.connect();
    // Both connections now keep a statement for the same text, prepared while T has two columns.
    // Because of the asterisk, the column count tells whether a later run was prepared again.
    EXPECT_EQ(c().select(all, { { u"ID"_s, 1 } }).columns().size(), 2u);
    EXPECT_EQ(other->select(all, { { u"ID"_s, 1 } }).columns().size(), 2u);
    EXPECT_EQ(c().columns(u"T"_s), QStringList({ u"ID"_s, u"I"_s }));

    // Through this connection: its own statements and what it knew of T go first.
    c().execute(u"ALTER TABLE T ADD X INTEGER"_s);
    EXPECT_EQ(c().select(all, { { u"ID"_s, 1 } }).columns().size(), 3u);
    EXPECT_EQ(c().columns(u"T"_s), QStringList({ u"ID"_s, u"I"_s, u"X"_s }));
    // Through another connection: the server would go on running the kept statement on the
    // table as it was, without an error.
    EXPECT_EQ(other->select(all, { { u"ID"_s, 1 } }).columns().size(), 3u);
    other->execute(u"ALTER TABLE T DROP I"_s);
    // The other connection has dropped I, so this update must fail here instead of running against
    // the old shape of the table.
    EXPECT_EQ(kindOf([&] {
        c().execute(u"UPDATE T SET I = 0 WHERE ID = :ID"_s, { { u"ID"_s, 1 } });
    }),
        Fb::Error::Kind::Other);
    // ID and X remain: one column was added and one dropped, so the count is two again although
    // the columns differ.
    EXPECT_EQ(c().select(all, { { u"ID"_s, 1 } }).columns().size(), 2u);

    // DDL inside a transaction of several statements.
    {
        Fb::Transaction t(c());
        t.execute(u"ALTER TABLE T ADD Y INTEGER"_s);
        // X already exists before this transaction, so the update does not depend on the column
        // being added beside it.
        t.execute(u"UPDATE T SET X = 1 WHERE ID = :ID"_s, { { u"ID"_s, 1 } });
        t.commit();
    }
    // After the commit T has ID, X and Y, and both the kept query and the remembered column list
    // must show it.
    EXPECT_EQ(c().select(all, { { u"ID"_s, 1 } }).columns().size(), 3u);
    EXPECT_EQ(c().columns(u"T"_s), QStringList({ u"ID"_s, u"X"_s, u"Y"_s }));
}

TEST_F(KeptStatements, TheLeastRecentlyUsedGoFirst)
{
    const auto text = [](int i) { return u"SELECT %1 FROM RDB$DATABASE"_s.arg(i); };
    const int capacity = static_cast<int>(Fb::Detail::StatementCache::CAPACITY);
    // Each number makes a different text, so ten more than the capacity push the oldest ones out.
    for (int i = 0; i < capacity + 10; ++i)
        EXPECT_EQ(c().selectValue(text(i)), Value(i));
    // Text 0 was used first and never again, so it must be gone from the server too, while the
    // last one is still prepared.
    EXPECT_EQ(preparedOnServer(text(0)), 0);
    EXPECT_EQ(preparedOnServer(text(capacity + 9)), 1);
    // The count covers all statements of this attachment, the counting one included, hence the
    // room for one above the capacity.
    EXPECT_LE(
        c().selectValue(u"SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"_s).toInt(),
        capacity + 1);
    // A text that was pushed out still works; it is prepared again when needed.
    EXPECT_EQ(c().selectValue(text(0)), Value(0));
}

TEST_F(KeptStatements, PlainSelectsRunReadOnly)
{
    const QString readOnly
        = u"SELECT MON$READ_ONLY FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION"_s;
    // The query reports on the transaction it runs in, so 1 means that the connection chose a
    // read-only one for a plain select.
    EXPECT_EQ(c().selectValue(readOnly), Value(1));
    {
        Fb::Transaction t(c());
        // The same text in an explicit transaction gives 0: the mode belongs to the transaction,
        // not to the kept statement.
        EXPECT_EQ(t.selectValue(readOnly), Value(0));
        t.commit();
    }
    // A procedure that writes cannot hide behind a select.
    c().execute(u"CREATE PROCEDURE ADD_ROW RETURNS (N INTEGER) AS BEGIN "
                "INSERT INTO T (ID, I) VALUES (100, 0); N = 1; SUSPEND; END"_s);
    // The statement is a select by its text, so it runs read-only and the INSERT inside the
    // procedure fails; the next check confirms that row 100 was not stored.
    EXPECT_EQ(kindOf([&] { c().select(u"SELECT N FROM ADD_ROW"_s); }), Fb::Error::Kind::Other);
    EXPECT_TRUE(c().selectValue(u"SELECT I FROM T WHERE ID = 100"_s).isNull());
    // Selects that lock rows, and writes with RETURNING, still get a write transaction.
    EXPECT_EQ(c().select(u"SELECT I FROM T WHERE ID = 1 WITH LOCK"_s).size(), 1);
    // The text starts with UPDATE but goes through select, because RETURNING hands back a row: the
    // new value 11.
    EXPECT_EQ(c().select(u"UPDATE T SET I = 11 WHERE ID = 1 RETURNING I"_s).row(0).front(), Value(11));
    // Generators are not transactional: a read-only read may draw from one.
    c().execute(u"CREATE SEQUENCE S"_s);
    EXPECT_EQ(c().nextValue(u"S"_s), 1);
}

TEST_F(KeptStatements, RowsChangedAreCountedForEveryKindOfWrite)
{
    struct Case
    {
        const char *what;
        QString sql;
        int changed;
    };
    // The order matters, as each case works on the rows the earlier ones left. IDs 1 to 3 are
    // copied to 11, 12 and 13; those three are then updated and later deleted, so the second
    // delete finds none.
    const Case cases[] = {
        { "insert of values", u"INSERT INTO T (ID, I) VALUES (4, 40)"_s, 1 },
        { "insert of selected rows", u"INSERT INTO T (ID, I) SELECT ID + 10, I FROM T WHERE ID <= 3"_s, 3 },
        { "insert of no selected row", u"INSERT INTO T (ID, I) SELECT ID + 20, I FROM T WHERE ID < 0"_s, 0 },
        { "update of several", u"UPDATE T SET I = I + 1 WHERE ID > 10"_s, 3 },
        { "update of none", u"UPDATE T SET I = 0 WHERE ID = 99"_s, 0 },
        { "update or insert", u"UPDATE OR INSERT INTO T (ID, I) VALUES (1, 11) MATCHING (ID)"_s, 1 },
        { "merge",
            u"MERGE INTO T USING (SELECT 2 AS ID FROM RDB$DATABASE) S ON T.ID = S.ID "
            "WHEN MATCHED THEN UPDATE SET I = 22"_s,
            1 },
        { "delete of several", u"DELETE FROM T WHERE ID > 10"_s, 3 },
        { "delete of none", u"DELETE FROM T WHERE ID > 10"_s, 0 },
    };
    for (const Case &k : cases) {
        // Names the case in a failure message, since all of them share one check.
        SCOPED_TRACE(k.what);
        EXPECT_EQ(c().execute(k.sql), k.changed);
    }
    // Left are ID 1 with 11, ID 2 with 22, ID 3 untouched with 30 and ID 4 with 40: 103 in all.
    // This catches a write that reports the right count but changes the wrong rows.
    EXPECT_EQ(c().selectValue(u"SELECT SUM(I) FROM T"_s), Value(11 + 22 + 30 + 40));
}
