#include "eventwatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <QLoggingCategory>

#include "fbclient_p.h"
#include "platform/fb/error.h"

using namespace Firebird;

namespace {
Q_LOGGING_CATEGORY(lcAvisos, "zorvel.fb")
}

namespace Fb {

struct EventWatch::State
{
    QString database;
    Login login;
    QStringList names;
    std::chrono::milliseconds check;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool finished = false;
    bool listening = false;
    std::vector<std::uint64_t> generations;
    /// The counts the server delivered last, not yet taken by the watch's thread.
    std::vector<unsigned char> delivered;
    bool arrived = false;
    /// The attachment listening now: a late callback of one before it is not its answer.
    std::uint64_t attachment = 0;
    /// A failure to listen was logged: the next time it listens is logged too.
    bool failureLogged = false;
    /// When the ping under way was sent: one unanswered for PING_ANSWER means not listening.
    std::optional<std::chrono::steady_clock::time_point> pingSent;

    /// With the mutex held.
    bool listensNow() const
    {
        return listening
            && (!pingSent || std::chrono::steady_clock::now() - *pingSent < EventWatch::PING_ANSWER);
    }
};

namespace {

/// The event parameter block: version 1, then each name with the count already seen.
std::vector<unsigned char> eventBlock(const QStringList &names, const std::vector<std::uint32_t> &counts)
{
    std::vector<unsigned char> block { 1 };
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray name = names.at(i).toUtf8();
        block.push_back(static_cast<unsigned char>(name.size()));
        block.insert(block.end(), name.begin(), name.end());
        for (int byte = 0; byte < 4; ++byte)
            block.push_back(static_cast<unsigned char>(counts[size_t(i)] >> (8 * byte)));
    }
    return block;
}

/// The counts of a block the server delivered, in the order of the names.
std::vector<std::uint32_t> countsOf(const std::vector<unsigned char> &block, qsizetype names)
{
    std::vector<std::uint32_t> counts;
    size_t at = 1;
    for (qsizetype i = 0; i < names && at < block.size(); ++i) {
        at += 1 + block[at];
        std::uint32_t count = 0;
        for (int byte = 0; byte < 4 && at + size_t(byte) < block.size(); ++byte)
            count |= std::uint32_t(block[at + size_t(byte)]) << (8 * byte);
        at += 4;
        counts.push_back(count);
    }
    counts.resize(size_t(names), 0);
    return counts;
}

/// Runs on the client library's own thread: hands the counts over and wakes the watch.
class Delivery final : public IEventCallbackImpl<Delivery, ThrowStatusWrapper>
{
public:
    Delivery(std::shared_ptr<EventWatch::State> state, std::uint64_t attachment)
        : m_state(std::move(state))
        , m_attachment(attachment)
    {
    }
    void addRef() override { ++m_references; }
    int release() override
    {
        if (--m_references == 0) {
            delete this;
            return 0;
        }
        return 1;
    }
    void eventCallbackFunction(unsigned length, const unsigned char *events) override
    {
        // A queue released or cancelled is called back empty: nothing was posted.
        if (length == 0 || events == nullptr)
            return;
        {
            const std::lock_guard lock(m_state->mutex);
            if (m_state->attachment != m_attachment)
                return;
            m_state->delivered.assign(events, events + length);
            m_state->arrived = true;
        }
        m_state->wake.notify_all();
    }

private:
    std::shared_ptr<EventWatch::State> m_state;
    std::uint64_t m_attachment;
    std::atomic<int> m_references { 1 };
};

/// One attachment's life: listens until the link fails or the watch stops.
void listen(const std::shared_ptr<EventWatch::State> &state)
{
    Connection connection;
    connection.open(state->database, state->login);
    IAttachment *attachment = connection.d()->attachment;
    std::vector<std::uint32_t> seen(size_t(state->names.size()), 0);
    std::uint64_t attachmentNumber = 0;
    {
        const std::lock_guard lock(state->mutex);
        attachmentNumber = ++state->attachment;
        state->arrived = false;
    }
    Detail::Ref<Delivery> delivery(new Delivery(state, attachmentNumber));
    Detail::Ref<IEvents> queued;
    const auto queue = [&] {
        const std::vector<unsigned char> block = eventBlock(state->names, seen);
        Detail::Status st;
        // The spent queue goes first: released after the new one, it took the new one with it.
        queued.reset(nullptr);
        queued.reset(attachment->queEvents(&st, delivery.get(), unsigned(block.size()), block.data()));
    };
    const auto cancel = [&] {
        if (!queued.get())
            return;
        try {
            Detail::Status st;
            queued->cancel(&st);
        } catch (const FbException &) {
            // The link went first; the handle goes with the reference.
        }
    };
    try {
        // The server answers a first queue at once with the counts so far: that answer says
        // the link works and the watch listens.
        queue();
        std::unique_lock lock(state->mutex);
        bool first = true;
        while (!state->stop) {
            if (!state->wake.wait_for(lock, state->check, [&] { return state->stop || state->arrived; })) {
                state->pingSent = std::chrono::steady_clock::now();
                lock.unlock();
                Detail::Status st;
                try {
                    attachment->ping(&st);
                } catch (const FbException &) {
                    lock.lock();
                    state->pingSent.reset();
                    throw;
                }
                lock.lock();
                // Answered late: what was posted while the link stood still is unknown.
                if (std::chrono::steady_clock::now() - *state->pingSent >= EventWatch::PING_ANSWER) {
                    for (std::uint64_t &g : state->generations)
                        ++g;
                }
                state->pingSent.reset();
                continue;
            }
            if (state->stop)
                break;
            const std::vector<std::uint32_t> counts = countsOf(state->delivered, state->names.size());
            state->arrived = false;
            for (size_t i = 0; i < counts.size(); ++i) {
                if (first || counts[i] != seen[i])
                    ++state->generations[i];
            }
            seen = counts;
            state->listening = true;
            first = false;
            if (state->failureLogged) {
                state->failureLogged = false;
                qCInfo(lcAvisos, "Los avisos de cambios de %s llegan de nuevo", qUtf8Printable(state->database));
            }
            lock.unlock();
            // A delivered queue is spent: queue again from the counts now seen.
            queue();
            lock.lock();
        }
        lock.unlock();
        cancel();
    } catch (const FbException &) {
        cancel();
        throw;
    }
}

void run(const std::shared_ptr<EventWatch::State> &state)
{
    // A server that never gets through (its second link refused) is tried less and less often.
    constexpr std::chrono::milliseconds LONGEST_PAUSE = std::chrono::minutes(5);
    std::chrono::milliseconds pause = state->check;
    for (;;) {
        // Not listening: askers read as if nothing were known, until the next attachment.
        QString failure;
        try {
            listen(state);
        } catch (const FbException &e) {
            failure = Detail::errorFromStatus(e.getStatus()).message();
        } catch (const Error &e) {
            failure = e.message();
        }
        std::unique_lock lock(state->mutex);
        if (state->stop)
            break;
        // Once per loss, not at every attempt.
        if (state->listening || !state->failureLogged) {
            qCWarning(lcAvisos,
                "Los avisos de cambios de %s no llegan (%s): las listas leen los nombres en cada "
                "actualización",
                qUtf8Printable(state->database), qUtf8Printable(failure));
            state->failureLogged = true;
        }
        pause = state->listening ? state->check : std::min(pause * 2, LONGEST_PAUSE);
        state->listening = false;
        if (state->wake.wait_for(lock, pause, [&] { return state->stop; }))
            break;
    }
    {
        const std::lock_guard lock(state->mutex);
        state->listening = false;
        state->finished = true;
    }
    state->wake.notify_all();
}

} // namespace

EventWatch::EventWatch(
    const QString &database, const Login &login, const QStringList &names, std::chrono::milliseconds check)
    : m_state(std::make_shared<State>())
{
    m_state->database = database;
    m_state->login = login;
    m_state->names = names;
    m_state->check = check;
    m_state->generations.assign(size_t(names.size()), 0);
    m_thread = std::thread([state = m_state] { run(state); });
}

EventWatch::~EventWatch()
{
    std::unique_lock lock(m_state->mutex);
    m_state->stop = true;
    lock.unlock();
    m_state->wake.notify_all();
    lock.lock();
    // A thread held up by a server that never answers (its attachment gives up after
    // CONNECT_TIMEOUT_SECONDS) is left to end on its own: it holds its own share of the state.
    if (m_state->wake.wait_for(
            lock, std::chrono::seconds(CONNECT_TIMEOUT_SECONDS + 1), [&] { return m_state->finished; })) {
        lock.unlock();
        m_thread.join();
    } else {
        lock.unlock();
        m_thread.detach();
    }
}

std::optional<std::uint64_t> EventWatch::generation(const QString &name) const
{
    const qsizetype at = m_state->names.indexOf(name);
    const std::lock_guard lock(m_state->mutex);
    if (!m_state->listensNow() || at < 0)
        return std::nullopt;
    return m_state->generations[size_t(at)];
}

bool EventWatch::listening() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->listensNow();
}

} // namespace Fb
