#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QCoreApplication>

#include "platform/fb/connection.h"
#include "platform/fb/eventwatch.h"
#include "platform/fb/transaction.h"
#include "tests/support/eventwait.h"
#include "tests/support/scratchdatabase.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

class EventWatches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.runScript(uR"(CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20));
SET TERM ^ ;
CREATE TRIGGER T_AVISA FOR T AFTER INSERT OR UPDATE OR DELETE AS
BEGIN
  POST_EVENT 'T_' || COALESCE(NEW.NOMBRE, OLD.NOMBRE);
END^
SET TERM ; ^
)"_s);
    }

    ::Test::ScratchDatabase db;
};

} // namespace

TEST_F(EventWatches, AGenerationChangesWithEachCommittedPostAndNeverForARolledBackOne)
{
    Fb::EventWatch watch(db.database(), Fb::Login::fromDeployment(), { u"T_A"_s, u"T_B"_s }, 100ms);
    ASSERT_TRUE(::Test::waitUntil([&] { return watch.listening(); })) << "the first queue is answered at once";
    EXPECT_FALSE(watch.generation(u"T_C"_s)) << "a name not watched";
    const std::optional<std::uint64_t> a = watch.generation(u"T_A"_s);
    const std::optional<std::uint64_t> b = watch.generation(u"T_B"_s);
    ASSERT_TRUE(a && b);

    db.connection().execute(u"INSERT INTO T VALUES (1, 'A')"_s);
    ASSERT_TRUE(::Test::waitUntil([&] { return watch.generation(u"T_A"_s) != a; }));
    EXPECT_EQ(watch.generation(u"T_B"_s), b) << "only the name posted";

    // A post rolled back is never delivered; the committed one after it tells when to look.
    const std::optional<std::uint64_t> a2 = watch.generation(u"T_A"_s);
    {
        Fb::Transaction t(db.connection());
        t.execute(u"UPDATE T SET NOMBRE = 'A' WHERE ID = 1"_s);
        t.rollback();
    }
    db.connection().execute(u"INSERT INTO T VALUES (2, 'B')"_s);
    ASSERT_TRUE(::Test::waitUntil([&] { return watch.generation(u"T_B"_s) != b; }));
    EXPECT_EQ(watch.generation(u"T_A"_s), a2);
}

TEST_F(EventWatches, ALostLinkIsFoundAndTheWatchListensAgainWithANewGeneration)
{
    Fb::EventWatch watch(db.database(), Fb::Login::fromDeployment(), { u"T_A"_s }, 100ms);
    ASSERT_TRUE(::Test::waitUntil([&] { return watch.listening(); }));
    const std::optional<std::uint64_t> antes = watch.generation(u"T_A"_s);

    // As the owner: the programs' login may not end attachments.
    Fb::Connection owner;
    owner.open(db.database(), Fb::Login::owner());
    const std::int64_t propia = db.connection().selectValue(u"SELECT CURRENT_CONNECTION FROM RDB$DATABASE"_s).toInt();
    owner.execute(u"DELETE FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = :P AND MON$ATTACHMENT_ID NOT IN (:A, "
                  "CURRENT_CONNECTION)"_s,
        { { u"P"_s, static_cast<std::int64_t>(QCoreApplication::applicationPid()) }, { u"A"_s, propia } });
    owner.close();

    // Nothing is posted: only listening anew moves the generation (what was posted meanwhile is
    // unknown), and only a check that found the link gone makes it listen anew.
    EXPECT_TRUE(::Test::waitUntil([&] {
        const std::optional<std::uint64_t> ahora = watch.generation(u"T_A"_s);
        return ahora && ahora != antes;
    }));
}

TEST(EventWatch, ADatabaseThatCannotBeReachedLeavesItNotListening)
{
    Fb::EventWatch watch(u"localhost:/nowhere/X.FDB"_s, Fb::Login::fromDeployment(), { u"T_A"_s }, 100ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(watch.listening());
    EXPECT_FALSE(watch.generation(u"T_A"_s));
}
