#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <chrono>
#include <thread>
#include <vector>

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

/// A local TCP relay to the server that can stop passing anything on, as a link that froze
/// (no reset, no answer) does.
class FrozenLink
{
public:
    FrozenLink()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&a), length) != 0 || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &length) != 0)
            throw std::runtime_error("relay");
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { relay(); });
    }
    ~FrozenLink()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }
    void freeze() { m_frozen = true; }

private:
    void relay()
    {
        std::vector<int> fds; // pairs: client, server
        while (!m_stop) {
            std::vector<pollfd> p { { m_listener, POLLIN, 0 } };
            for (int fd : fds)
                p.push_back({ fd, static_cast<short>(m_frozen ? 0 : POLLIN), 0 });
            if (::poll(p.data(), p.size(), 20) <= 0)
                continue;
            if (p[0].revents & POLLIN) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a {};
                a.sin_family = AF_INET;
                a.sin_port = htons(3050);
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
                    fds.push_back(client);
                    fds.push_back(server);
                } else {
                    ::close(client);
                    ::close(server);
                }
            }
            // Only the links that were polled: a link accepted above has no entry in p yet.
            for (size_t i = 0; i + 1 < p.size(); ++i) {
                if (!(p[i + 1].revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[65536];
                const ssize_t n = ::read(fds[i], buffer, sizeof buffer);
                if (n > 0)
                    (void)::write(fds[i ^ 1], buffer, size_t(n));
            }
        }
        for (int fd : fds)
            ::close(fd);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_frozen { false };
    std::thread m_thread;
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

TEST_F(EventWatches, APingThatIsNotAnsweredMeansNotListening)
{
    auto link = std::make_unique<FrozenLink>();
    QString database = db.database();
    database.replace(0, database.indexOf(u':'), u"127.0.0.1/"_s + QString::number(link->port()));
    auto watch = std::make_unique<Fb::EventWatch>(database, Fb::Login::fromDeployment(), QStringList { u"T_A"_s }, 100ms);
    ASSERT_TRUE(::Test::waitUntil([&] { return watch->listening(); }));
    link->freeze();
    // The server never answers the ping; a few seconds later the watch no longer claims to listen.
    EXPECT_TRUE(::Test::waitUntil([&] { return !watch->listening(); }));
    EXPECT_FALSE(watch->generation(u"T_A"_s));
    // The relay gone, the link fails at last and the watch's thread ends.
    link.reset();
    watch.reset();
}
