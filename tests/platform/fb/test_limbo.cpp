#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <future>
#include <optional>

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

    /// A writer process that dies at `step` of the commit of a two-database insert
    /// (both-prepared: between the two commit phases).
    void writerDies(int id, const QString &step = u"both-prepared"_s)
    {
        QProcess writer;
        const QString insert = u"INSERT INTO T (ID) VALUES (%1)"_s.arg(id);
        writer.start(QStringLiteral(LIMBO_WRITER), { a.database(), b.database(), insert, insert, step });
        ASSERT_TRUE(writer.waitForFinished(30000));
        ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }
    void writerDiesAfterPrepare(int id) { writerDies(id); }

    /// A part left in limbo in `a` whose description names `other` as its other database.
    void planted(int id, const QString &other)
    {
        QProcess writer;
        writer.start(QStringLiteral(LIMBO_WRITER),
            { u"--plant"_s, a.database(), u"INSERT INTO T (ID) VALUES (%1)"_s.arg(id), other });
        ASSERT_TRUE(writer.waitForFinished(30000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }

    /// A scan inside a transaction of several statements; the error it ends with, if any.
    static std::optional<Fb::Error::Kind> scanError(
        Fb::Connection &connection, Fb::Transaction::Isolation isolation = Fb::Transaction::Isolation::ReadCommitted)
    {
        try {
            Fb::Transaction transaction(connection, isolation);
            transaction.select(u"SELECT COUNT(*) FROM T"_s);
            transaction.select(u"SELECT MAX(ID) FROM T"_s);
            transaction.commit();
        } catch (const Fb::Error &e) {
            return e.kind();
        }
        return std::nullopt;
    }

    /// The server frees the attachment of a program that ended a moment after it ended; until
    /// then its prepared transaction counts as a commit under way.
    static void untilListed(Fb::Connection &connection, std::size_t expected)
    {
        for (int i = 0; i < 500 && Fb::limboTransactions(connection).size() != expected; ++i)
            QThread::msleep(10);
        ASSERT_EQ(Fb::limboTransactions(connection).size(), expected);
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

    untilListed(a.connection(), 1);
    untilListed(b.connection(), 1);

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
    untilListed(b.connection(), 2);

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
    untilListed(a.connection(), 1);
    Fb::Login stranger;
    stranger.user = u"NOBODY_HERE"_s;
    stranger.password = u"wrong"_s;
    try {
        Fb::recoverLimbo(a.connection(), stranger);
        ADD_FAILURE() << "a wrong login recovered the limbo transaction";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::InLimbo);
    }
    EXPECT_EQ(Fb::limboTransactions(a.connection()).size(), 1u);
    EXPECT_EQ(Fb::recoverLimbo(a.connection()), 1);
}

TEST_F(LimboRecovery, AStatementOfItsOwnResolvesTheLimboAndRunsAgain)
{
    writerDiesAfterPrepare(4);
    untilListed(b.connection(), 1);

    EXPECT_EQ(b.connection().selectValue(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
    EXPECT_EQ(b.connection().execute(u"UPDATE T SET ID = 5 WHERE ID = 4"_s), 1);
    EXPECT_TRUE(Fb::limboTransactions(a.connection()).empty());
    EXPECT_EQ(count(a.connection(), 4), 1);
}

// Dies at each step of the commit; whichever database is recovered first, the insert stands in
// both or in neither. Between the two prepares the second database has nothing prepared: the
// server rolled its part back, and the prepared first part must not be committed.
TEST_F(LimboRecovery, RecoveryKeepsBothHalvesOrNeitherAtEveryStepOfTheCommit)
{
    struct Case
    {
        const char *step;
        bool recoverSecondFirst;
        std::size_t limboInA;
        std::size_t limboInB;
        int rows;
    };
    const Case cases[] = {
        { "first-prepared", false, 1, 0, 0 },
        { "first-prepared", true, 1, 0, 0 },
        { "both-prepared", false, 1, 1, 1 },
        { "both-prepared", true, 1, 1, 1 },
        { "first-committed", false, 0, 1, 1 },
        { "first-committed", true, 0, 1, 1 },
    };
    int id = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << (c.recoverSecondFirst ? ", second database first" : ""));
        ++id;
        writerDies(id, QString::fromLatin1(c.step));
        untilListed(a.connection(), c.limboInA);
        untilListed(b.connection(), c.limboInB);

        Fb::Connection &first = c.recoverSecondFirst ? b.connection() : a.connection();
        Fb::Connection &second = c.recoverSecondFirst ? a.connection() : b.connection();
        EXPECT_EQ(Fb::recoverLimbo(first) + Fb::recoverLimbo(second), 1);
        EXPECT_TRUE(Fb::limboTransactions(a.connection()).empty());
        EXPECT_TRUE(Fb::limboTransactions(b.connection()).empty());
        EXPECT_EQ(count(a.connection(), id), c.rows);
        EXPECT_EQ(count(b.connection(), id), c.rows);
    }
}

// A running station's transaction of several statements (read committed or a snapshot) meets the
// row a dead station left in limbo: the limbo is resolved and the statement runs on.
TEST_F(LimboRecovery, ATransactionMeetingALimboRowResolvesItAndRunsOn)
{
    for (const auto isolation : { Fb::Transaction::Isolation::ReadCommitted, Fb::Transaction::Isolation::Snapshot }) {
        SCOPED_TRACE(static_cast<int>(isolation));
        const int id = isolation == Fb::Transaction::Isolation::Snapshot ? 12 : 11;
        writerDies(id, u"first-prepared"_s);
        untilListed(a.connection(), 1);
        Fb::Transaction transaction(a.connection(), isolation);
        EXPECT_EQ(transaction.selectValue(u"SELECT COUNT(*) FROM T WHERE ID = :ID"_s, { { u"ID"_s, id } }).toInt(), 0);
        EXPECT_EQ(transaction.execute(u"INSERT INTO T (ID) VALUES (:ID)"_s, { { u"ID"_s, id } }), 1);
        transaction.commit();
        EXPECT_TRUE(Fb::limboTransactions(a.connection()).empty());
        EXPECT_EQ(count(b.connection(), id), 0);
    }
    // The same in the other database of a two-database transaction.
    writerDies(13);
    untilListed(b.connection(), 1);
    Fb::Transaction both(a.connection(), b.connection());
    EXPECT_EQ(both.selectValue(b.connection(), u"SELECT COUNT(*) FROM T WHERE ID = 13"_s).toInt(), 1);
    both.commit();
    EXPECT_EQ(count(a.connection(), 13), 1);
}

// A station stopped alive between its two prepares: another station that starts neither waits
// on it nor resolves it; a reader that meets its row is told of a lock, not of a limbo, and the
// commit ends as its own station decides once it goes on (here: it dies, and is rolled back).
TEST_F(LimboRecovery, AStationStoppedInItsCommitIsLeftAlone)
{
    QProcess writer;
    const QString insert = u"INSERT INTO T (ID) VALUES (21)"_s;
    writer.start(
        QStringLiteral(LIMBO_WRITER), { a.database(), b.database(), insert, insert, u"first-prepared"_s, u"pause"_s });
    ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().toStdString();
    ASSERT_EQ(writer.readAllStandardOutput().trimmed(), "paused");

    EXPECT_TRUE(Fb::limboTransactions(a.connection()).empty());
    EXPECT_EQ(Fb::recoverLimbo(a.connection()), 0);
    // A reader of committed rows passes its row by; a snapshot waits a moment for it as for a
    // lock, then says so. Never a limbo.
    EXPECT_EQ(scanError(a.connection()), std::nullopt);
    EXPECT_EQ(scanError(a.connection(), Fb::Transaction::Isolation::Snapshot), Fb::Error::Kind::LockConflict);
    // Rows it does not hold are read as ever.
    EXPECT_EQ(count(b.connection(), 21), 0);

    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(30000));
    untilListed(a.connection(), 1);
    EXPECT_EQ(scanError(a.connection()), std::nullopt);
    EXPECT_EQ(count(a.connection(), 21), 0);
    EXPECT_EQ(count(b.connection(), 21), 0);
}

// A description naming a database of another server or folder: recovery never attaches there,
// leaves that part alone and still resolves what a dead station left; a statement that meets
// the part left alone gives up within about a lock's wait.
TEST_F(LimboRecovery, APartNamingAnotherDatabaseIsLeftAloneAndBlocksNoOther)
{
    QTcpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen(QHostAddress::LocalHost));
    const QString foreign = u"127.0.0.1/%1:/x.fdb"_s.arg(elsewhere.serverPort());
    planted(31, foreign);
    planted(32, u"localhost:/tmp/otherfolder/"_s + b.fileName());
    writerDiesAfterPrepare(33);
    untilListed(a.connection(), 3);

    static QStringList *logged = nullptr;
    QStringList lines;
    logged = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { logged->append(text); });
    try {
        Fb::recoverLimbo(a.connection());
        ADD_FAILURE() << "the planted parts were resolved";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::InLimbo);
    }
    qInstallMessageHandler(previous);
    logged = nullptr;

    EXPECT_FALSE(elsewhere.waitForNewConnection(200)) << "recovery attached " << foreign.toStdString();
    EXPECT_EQ(Fb::limboTransactions(a.connection()).size(), 2u);
    EXPECT_EQ(count(b.connection(), 33), 1);
    EXPECT_EQ(lines.filter(foreign).size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(u"/tmp/otherfolder/"_s).size(), 1) << lines.join(u'\n').toStdString();

    QElapsedTimer timer;
    timer.start();
    try {
        a.connection().selectValue(u"SELECT COUNT(*) FROM T"_s);
        ADD_FAILURE() << "a row held in limbo was read";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::InLimbo);
    }
    // About one second; far from the many seconds of a recovery that waits on other servers.
    EXPECT_LT(timer.elapsed(), 4000);
}

// A row-by-row read (every report) that meets what a dead station left recovers it and reads.
TEST_F(LimboRecovery, ARowByRowReadResolvesTheLimboAndReads)
{
    a.connection().execute(u"INSERT INTO T (ID) VALUES (1)"_s);
    writerDies(41);
    untilListed(a.connection(), 1);
    QList<std::int64_t> ids;
    a.connection().forEachRow(u"SELECT ID FROM T ORDER BY ID"_s, {}, [&](const Fb::RowView &row) {
        ids << row.at(0).toInt();
        return true;
    });
    EXPECT_EQ(ids, (QList<std::int64_t> { 1, 41 }));
    EXPECT_TRUE(Fb::limboTransactions(b.connection()).empty());
}

// The owner login offers the server only the SRP methods: a server that asks for Legacy_Auth
// gets nothing it can use.
TEST(OwnerLogin, OffersNoLegacyAuthentication)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    auto attaching = std::async(std::launch::async, [port = server.serverPort()] {
        Fb::Connection connection;
        try {
            connection.open(u"127.0.0.1/%1:/x.fdb"_s.arg(port), Fb::Login::owner());
        } catch (const Fb::Error &) {
        }
    });
    ASSERT_TRUE(server.waitForNewConnection(10000));
    QTcpSocket *socket = server.nextPendingConnection();
    QByteArray offered;
    while (socket->waitForReadyRead(1000))
        offered += socket->readAll();
    socket->close();
    attaching.wait();
    EXPECT_TRUE(offered.contains("Srp")) << offered.toStdString();
    EXPECT_FALSE(offered.contains("Legacy_Auth")) << offered.toStdString();
}
