#include <gtest/gtest.h>

#include <QProcess>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/limbo.h"
#include "platform/fb/transaction.h"
#include "tests/support/scratchdatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class LimboRecovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (::Test::ScratchDatabase *db : { &a, &b })
            db->connection().execute(u"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"_s);
    }

    /// A writer process that dies between the two commit phases of a two-database insert.
    void writerDiesAfterPrepare(int id)
    {
        QProcess writer;
        const QString insert = u"INSERT INTO T (ID) VALUES (%1)"_s.arg(id);
        writer.start(QStringLiteral(LIMBO_WRITER), { a.database(), b.database(), insert, insert });
        ASSERT_TRUE(writer.waitForFinished(30000));
        ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }

    /// A scan inside a transaction of several statements, which is never retried for the caller.
    static Fb::Error::Kind scanError(Fb::Connection &connection)
    {
        try {
            Fb::Transaction transaction(connection);
            transaction.select(u"SELECT COUNT(*) FROM T"_s);
        } catch (const Fb::Error &e) {
            return e.kind();
        }
        return Fb::Error::Kind::Other;
    }

    static std::int64_t count(Fb::Connection &connection, int id)
    {
        return connection.selectValue(u"SELECT COUNT(*) FROM T WHERE ID = :ID"_s, { { u"ID"_s, id } }).toInt();
    }

    ::Test::ScratchDatabase a;
    ::Test::ScratchDatabase b;
};

} // namespace

TEST_F(LimboRecovery, NoLimboMeansNothingToRecover)
{
    EXPECT_TRUE(Fb::limboTransactions(a.connection()).empty());
    EXPECT_EQ(Fb::recoverLimbo(a.connection()), 0);
}

TEST_F(LimboRecovery, WriterKilledBetweenTheCommitsIsCommittedInBothDatabases)
{
    writerDiesAfterPrepare(7);

    // The fault as a station meets it: a full scan stops at the prepared row.
    ASSERT_EQ(Fb::limboTransactions(a.connection()).size(), 1u);
    ASSERT_EQ(Fb::limboTransactions(b.connection()).size(), 1u);
    EXPECT_EQ(scanError(a.connection()), Fb::Error::Kind::InLimbo);

    // Recovering one database resolves the other part too.
    EXPECT_EQ(Fb::recoverLimbo(a.connection()), 1);
    EXPECT_TRUE(Fb::limboTransactions(a.connection()).empty());
    EXPECT_TRUE(Fb::limboTransactions(b.connection()).empty());
    EXPECT_EQ(Fb::recoverLimbo(b.connection()), 0);

    // Every part was prepared, so the row stands in both databases and scans work again.
    EXPECT_EQ(count(a.connection(), 7), 1);
    EXPECT_EQ(count(b.connection(), 7), 1);
    EXPECT_EQ(a.connection().selectValue(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
}

TEST_F(LimboRecovery, SeveralLimboTransactionsAreAllResolved)
{
    writerDiesAfterPrepare(1);
    writerDiesAfterPrepare(2);
    ASSERT_EQ(Fb::limboTransactions(b.connection()).size(), 2u);

    EXPECT_EQ(Fb::recoverLimbo(b.connection()), 2);
    EXPECT_TRUE(Fb::limboTransactions(a.connection()).empty());
    for (const int id : { 1, 2 }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(count(a.connection(), id), 1);
        EXPECT_EQ(count(b.connection(), id), 1);
    }
}

TEST_F(LimboRecovery, RecoveryRefusedByTheServerLeavesAnInLimboError)
{
    writerDiesAfterPrepare(3);
    Fb::Login stranger { u"NOBODY_HERE"_s, u"wrong"_s, {} };
    try {
        Fb::recoverLimbo(a.connection(), stranger);
        ADD_FAILURE() << "a wrong login recovered the limbo transaction";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::Login);
    }
    EXPECT_EQ(Fb::limboTransactions(a.connection()).size(), 1u);
    EXPECT_EQ(Fb::recoverLimbo(a.connection()), 1);
}

TEST_F(LimboRecovery, AStatementOfItsOwnResolvesTheLimboAndRunsAgain)
{
    writerDiesAfterPrepare(4);
    ASSERT_EQ(scanError(b.connection()), Fb::Error::Kind::InLimbo);

    EXPECT_EQ(b.connection().selectValue(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
    EXPECT_EQ(b.connection().execute(u"UPDATE T SET ID = 5 WHERE ID = 4"_s), 1);
    EXPECT_TRUE(Fb::limboTransactions(a.connection()).empty());
    EXPECT_EQ(count(a.connection(), 4), 1);
}
