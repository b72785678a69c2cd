#include "limbo.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

#include <QStringList>

#include "fbclient_p.h"

using namespace Firebird;
using namespace Qt::Literals::StringLiterals;

namespace Fb {

using Detail::Status;

namespace {

std::int64_t littleEndian(const unsigned char *p, unsigned length)
{
    std::uint64_t value = 0;
    for (unsigned i = 0; i < length; ++i)
        value |= std::uint64_t(p[i]) << (8 * i);
    // Transaction numbers are never negative; a short item is simply a smaller number.
    return static_cast<std::int64_t>(value);
}

/// One part of a two-database transaction: the database as its program attached it and the
/// transaction number there.
struct Part
{
    QString database;
    std::int64_t transaction = 0;
};

std::vector<Part> partsOf(Connection &connection, std::int64_t transaction)
{
    const QByteArray description = connection
                                       .selectValue(u"SELECT RDB$TRANSACTION_DESCRIPTION FROM RDB$TRANSACTIONS "
                                                    "WHERE RDB$TRANSACTION_ID = :ID"_s,
                                           { { u"ID"_s, Value(transaction) } })
                                       .toBytes();
    std::vector<Part> parts;
    if (description.isEmpty() || static_cast<unsigned char>(description.at(0)) != Detail::DESCRIPTION_VERSION)
        return parts;
    qsizetype i = 1;
    while (i + 2 <= description.size()) {
        const auto tag = static_cast<unsigned char>(description.at(i));
        const auto length = static_cast<unsigned char>(description.at(i + 1));
        if (i + 2 + length > description.size())
            break;
        const QByteArray data = description.mid(i + 2, length);
        if (tag == Detail::DESCRIPTION_PATH)
            parts.push_back({ QString::fromUtf8(data), 0 });
        else if (tag == Detail::DESCRIPTION_TRANSACTION && !parts.empty())
            parts.back().transaction = littleEndian(
                reinterpret_cast<const unsigned char *>(data.constData()), static_cast<unsigned>(data.size()));
        i += 2 + length;
    }
    return parts;
}

/// "host:/path" splits at the first colon that is not a drive letter's.
qsizetype hostEnd(const QString &database)
{
    const qsizetype colon = database.indexOf(u':');
    return colon > 1 ? colon : -1;
}

/// A name in a description as this station can attach it: a name without a server (as other
/// programs' commits record it) is on the server of our own connection.
QString attachable(const QString &name, const Connection &own)
{
    if (hostEnd(name) >= 0)
        return name;
    const QString ours = own.database();
    const qsizetype end = hostEnd(ours);
    return end < 0 ? name : ours.left(end + 1) + name;
}

bool sameDatabase(const QString &a, const QString &b)
{
    return QStringView(a).mid(hostEnd(a) + 1) == QStringView(b).mid(hostEnd(b) + 1);
}

/// What a database keeps of a part it prepared: the row is written when the part prepares, set
/// to committed or rolled back when a recovery ends it, and erased when its own program commits it.
enum class State
{
    Limbo,
    Committed,
    RolledBack,
    /// No row: never prepared, or prepared and committed by its program.
    NoRow
};

State stateOf(Connection &connection, std::int64_t transaction)
{
    const Value state
        = connection.selectValue(u"SELECT RDB$TRANSACTION_STATE FROM RDB$TRANSACTIONS WHERE RDB$TRANSACTION_ID = :ID"_s,
            { { u"ID"_s, Value(transaction) } });
    switch (state.toIntOr(0)) {
    case 1: return State::Limbo;
    case 2: return State::Committed;
    case 3: return State::RolledBack;
    default: break;
    }
    return State::NoRow;
}

QByteArray transactionId(std::int64_t transaction)
{
    QByteArray id(sizeof(std::int64_t), Qt::Uninitialized);
    for (int i = 0; i < id.size(); ++i)
        id[i] = static_cast<char>((std::uint64_t(transaction) >> (8 * i)) & 0xff);
    // A number that fits four bytes goes as four: that is what every server version takes.
    return transaction <= std::numeric_limits<std::int32_t>::max() ? id.left(4) : id;
}

/// Commits or rolls back one prepared part. Another station may have ended it meanwhile:
/// then there is nothing left to do.
void end(Connection &connection, std::int64_t transaction, bool commit)
{
    const QByteArray id = transactionId(transaction);
    ITransaction *limbo = nullptr;
    try {
        Status st;
        limbo = connection.d()->attachment->reconnectTransaction(
            &st, static_cast<unsigned>(id.size()), reinterpret_cast<const unsigned char *>(id.constData()));
        if (commit)
            limbo->commit(&st);
        else
            limbo->rollback(&st);
    } catch (const FbException &e) {
        const Error error = Detail::errorFromStatus(e.getStatus());
        if (limbo)
            limbo->release();
        if (stateOf(connection, transaction) != State::Limbo)
            return;
        throw error;
    }
}

/// Ends one limbo transaction of a station that is gone. The parts prepare in the order the
/// description lists them and commit in that order, each only after the one before committed.
/// So, seen from the part in limbo here: an earlier part without its row was prepared and then
/// committed by its program; a later part without its row never prepared (it would have
/// committed only after this one). A part committed anywhere commits every part; otherwise
/// a part rolled back or never prepared rolls every part back; all prepared commits.
void resolve(Connection &connection, std::int64_t transaction, const Login &login)
{
    std::vector<Part> parts = partsOf(connection, transaction);
    const auto own = std::find_if(parts.begin(), parts.end(), [&](const Part &part) {
        return part.transaction == transaction && sameDatabase(part.database, connection.database());
    });
    if (own == parts.end()) {
        // No description that names this database: nothing else to ask, the part alone decides.
        end(connection, transaction, true);
        return;
    }
    const std::size_t here = static_cast<std::size_t>(own - parts.begin());
    std::vector<std::unique_ptr<Connection>> others;
    std::vector<Connection *> where(parts.size(), &connection);
    std::vector<State> states(parts.size(), State::Limbo);
    bool committed = false;
    bool undone = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i == here)
            continue;
        others.push_back(std::make_unique<Connection>());
        others.back()->open(attachable(parts[i].database, connection), login);
        where[i] = others.back().get();
        states[i] = stateOf(*where[i], parts[i].transaction);
        switch (states[i]) {
        case State::Limbo: break;
        case State::Committed: committed = true; break;
        case State::RolledBack: undone = true; break;
        case State::NoRow: (i < here ? committed : undone) = true; break;
        }
    }
    const bool commit = committed || !undone;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (states[i] == State::Limbo)
            end(*where[i], parts[i].transaction, commit);
    }
}

/// Prepared parts whose program still runs (their commit is under way) are listed in
/// MON$TRANSACTIONS; those of a program that ended are not.
const QString SQL_LEFT_IN_LIMBO = u"SELECT T.RDB$TRANSACTION_ID FROM RDB$TRANSACTIONS T "
                                  u"WHERE T.RDB$TRANSACTION_STATE = 1 AND NOT EXISTS (SELECT 1 FROM "
                                  u"MON$TRANSACTIONS M WHERE M.MON$TRANSACTION_ID = T.RDB$TRANSACTION_ID) "
                                  u"ORDER BY T.RDB$TRANSACTION_ID"_s;

/// How many times a statement that met a row of a commit under way at another station runs
/// again, and the pause before the first (doubled each time up to 16 times).
constexpr int LIMBO_TRIES = 10;
constexpr std::chrono::milliseconds LIMBO_PAUSE { 5 };

} // namespace

std::vector<std::int64_t> limboTransactions(Connection &connection)
{
    if (!connection.isOpen())
        throw Error(Error::Kind::Other, u"The connection to the database is not open"_s);
    const RowSet rows = connection.select(SQL_LEFT_IN_LIMBO);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < rows.size(); ++i)
        ids.push_back(rows.row(i).front().toInt());
    return ids;
}

int recoverLimbo(Connection &connection, const Login &login)
{
    const std::vector<std::int64_t> pending = limboTransactions(connection);
    for (const std::int64_t id : pending) {
        try {
            resolve(connection, id, login);
        } catch (const FbException &e) {
            throw Detail::errorFromStatus(e.getStatus());
        }
    }
    const std::vector<std::int64_t> left = limboTransactions(connection);
    if (!left.empty()) {
        QStringList ids;
        for (const std::int64_t id : left)
            ids << QString::number(id);
        throw Error(Error::Kind::InLimbo,
            u"Transactions still in limbo in %1: %2"_s.arg(connection.database(), ids.join(u", "_s)));
    }
    return static_cast<int>(pending.size());
}

namespace Detail {

void afterLimbo(Connection &on, const Error &met, int attempt)
{
    // The recovery reads through the same statements; what it meets is not recovered again.
    thread_local bool recovering = false;
    if (recovering)
        throw met;
    int resolved = 0;
    recovering = true;
    try {
        resolved = recoverLimbo(on);
    } catch (const Error &) {
        recovering = false;
        // The listing can catch a running station's part between its prepare and its commit as
        // one left behind; what is still there after the waits was really left.
        if (attempt >= LIMBO_TRIES)
            throw met;
        std::this_thread::sleep_for(LIMBO_PAUSE * (1 << std::min(attempt - 1, 4)));
        return;
    }
    recovering = false;
    if (resolved > 0)
        return;
    // Nothing left by a station that is gone: the row belongs to a commit under way elsewhere,
    // which ends in a moment, as a lock does.
    if (attempt >= LIMBO_TRIES)
        throw Error(Error::Kind::LockConflict, met.message(), met.sqlCode(), met.codes());
    std::this_thread::sleep_for(LIMBO_PAUSE * (1 << std::min(attempt - 1, 4)));
}

} // namespace Detail

} // namespace Fb
