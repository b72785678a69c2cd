#include "limbo.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

#include <QDir>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include "fbclient_p.h"

using namespace Firebird;
using namespace Qt::Literals::StringLiterals;

namespace Fb {

using Detail::Status;

namespace {

Q_LOGGING_CATEGORY(lcLimbo, "zorvel.fb.limbo")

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

/// The folder of a database path on its server, with "." and ".." taken out.
QString folderOf(const QString &path)
{
    QString clean = path;
    clean.replace(u'\\', u'/');
    clean = QDir::cleanPath(clean);
    const qsizetype slash = clean.lastIndexOf(u'/');
    return slash < 0 ? QString() : clean.left(slash + 1);
}

/// A name in a description as this station may attach it: a database of this installation,
/// that is in the folder of our own connection's database, attached on our own server whatever
/// server the name gives (stations may call one server by different names, and whoever can
/// write a prepared part can write any name in its description). nullopt for anything else.
std::optional<QString> attachable(const QString &name, const Connection &own)
{
    const QString ours = own.database();
    const qsizetype ourEnd = hostEnd(ours);
    const QString path = name.mid(hostEnd(name) + 1);
    if (path.isEmpty() || path.contains(u"://"_s) || folderOf(path) != folderOf(ours.mid(ourEnd + 1)))
        return std::nullopt;
    return ours.left(ourEnd + 1) + path;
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
        const std::optional<QString> other = attachable(parts[i].database, connection);
        if (!other) {
            throw Error(Error::Kind::InLimbo,
                u"its description names %1, which is not a database of this installation"_s.arg(parts[i].database));
        }
        others.push_back(std::make_unique<Connection>());
        others.back()->open(*other, login);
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
/// The longest a statement waits on rows in limbo, recoveries included: about a lock's wait.
constexpr std::chrono::milliseconds LIMBO_WAIT { 1000 };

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

namespace {

/// Rows already logged as left alone, so that every statement that meets one does not log it again.
QSet<QString> &loggedOnce(QMutex **lock)
{
    static QMutex mutex;
    static QSet<QString> logged;
    *lock = &mutex;
    return logged;
}

void logLeftAlone(const Connection &connection, std::int64_t id, const QString &why)
{
    QMutex *mutex = nullptr;
    QSet<QString> &logged = loggedOnce(&mutex);
    const QMutexLocker locker(mutex);
    const QString key = connection.database() + u'#' + QString::number(id);
    if (logged.contains(key))
        return;
    logged.insert(key);
    qCWarning(lcLimbo).noquote()
        << u"The transaction %1 in limbo in %2 is left alone: %3"_s.arg(id).arg(connection.database(), why);
}

/// Resolves each limbo transaction on its own: one that cannot be decided is logged and left,
/// the rest are resolved. Returns how many were resolved; `left` receives the rest.
int recoverEach(Connection &connection, const Login &login, std::vector<std::int64_t> *left)
{
    const std::vector<std::int64_t> pending = limboTransactions(connection);
    int resolved = 0;
    for (const std::int64_t id : pending) {
        try {
            resolve(connection, id, login);
            ++resolved;
        } catch (const FbException &e) {
            logLeftAlone(connection, id, Detail::errorFromStatus(e.getStatus()).message());
        } catch (const Error &e) {
            logLeftAlone(connection, id, e.message());
        }
    }
    // What is listed now (a resolution may have ended parts of others, and a station may have
    // died meanwhile) is what stays.
    *left = limboTransactions(connection);
    return resolved;
}

} // namespace

int recoverLimbo(Connection &connection, const Login &login)
{
    std::vector<std::int64_t> left;
    const int resolved = recoverEach(connection, login, &left);
    if (!left.empty()) {
        QStringList ids;
        for (const std::int64_t id : left)
            ids << QString::number(id);
        throw Error(Error::Kind::InLimbo,
            u"Transactions still in limbo in %1: %2"_s.arg(connection.database(), ids.join(u", "_s)));
    }
    return resolved;
}

namespace Detail {

void afterLimbo(Connection &on, const Error &met, int attempt, std::chrono::steady_clock::time_point met1st)
{
    // The recovery reads through the same statements; what it meets is not recovered again.
    thread_local bool recovering = false;
    if (recovering)
        throw met;
    std::vector<std::int64_t> left;
    int resolved = 0;
    recovering = true;
    try {
        resolved = recoverEach(on, Login::fromDeployment(), &left);
    } catch (const Error &) {
        // The listing itself failed: as good as nothing resolved.
        left = { 0 };
    } catch (const FbException &) {
        left = { 0 };
    }
    recovering = false;
    if (resolved > 0 && attempt < LIMBO_TRIES)
        return;
    // Nothing (more) left by a station that is gone: the row belongs to a commit under way
    // elsewhere, which ends in a moment, as a lock does. The listing can also catch a running
    // station's part between its prepare and its commit as one left behind, or hold one that
    // cannot be decided: what is still there after the wait was really left. Never longer than
    // the wait for a lock, whatever the recovery took.
    const auto pause = LIMBO_PAUSE * (1 << std::min(attempt - 1, 4));
    if (attempt >= LIMBO_TRIES || std::chrono::steady_clock::now() + pause - met1st > LIMBO_WAIT) {
        if (!left.empty())
            throw met;
        throw Error(Error::Kind::LockConflict, met.message(), met.sqlCode(), met.codes());
    }
    std::this_thread::sleep_for(pause);
}

} // namespace Detail

} // namespace Fb
