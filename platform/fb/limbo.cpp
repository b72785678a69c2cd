#include "limbo.h"

#include <cstring>
#include <limits>
#include <memory>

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

// Tags of the description a two-database transaction leaves with each of its prepared parts.
constexpr unsigned char DESCRIPTION_VERSION = 1;
constexpr unsigned char DESCRIPTION_PATH = 2;
constexpr unsigned char DESCRIPTION_TRANSACTION = 3;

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
    if (description.isEmpty() || static_cast<unsigned char>(description.at(0)) != DESCRIPTION_VERSION)
        return parts;
    qsizetype i = 1;
    while (i + 2 <= description.size()) {
        const auto tag = static_cast<unsigned char>(description.at(i));
        const auto length = static_cast<unsigned char>(description.at(i + 1));
        if (i + 2 + length > description.size())
            break;
        const QByteArray data = description.mid(i + 2, length);
        if (tag == DESCRIPTION_PATH)
            parts.push_back({ QString::fromUtf8(data), 0 });
        else if (tag == DESCRIPTION_TRANSACTION && !parts.empty())
            parts.back().transaction = littleEndian(
                reinterpret_cast<const unsigned char *>(data.constData()), static_cast<unsigned>(data.size()));
        i += 2 + length;
    }
    return parts;
}

enum class State
{
    Limbo,
    Committed,
    RolledBack
};

QByteArray transactionId(std::int64_t transaction)
{
    QByteArray id(sizeof(std::int64_t), Qt::Uninitialized);
    for (int i = 0; i < id.size(); ++i)
        id[i] = static_cast<char>((std::uint64_t(transaction) >> (8 * i)) & 0xff);
    // A number that fits four bytes goes as four: that is what every server version takes.
    return transaction <= std::numeric_limits<std::int32_t>::max() ? id.left(4) : id;
}

ITransaction *reconnect(Connection &connection, std::int64_t transaction)
{
    const QByteArray id = transactionId(transaction);
    Status st;
    return connection.d()->attachment->reconnectTransaction(
        &st, static_cast<unsigned>(id.size()), reinterpret_cast<const unsigned char *>(id.constData()));
}

/// A part that is not in limbo any more was either committed by the second phase or rolled back
/// (its program died before the first phase ended there); the server says which when asked to
/// reconnect it.
State stateOf(Connection &connection, std::int64_t transaction)
{
    for (const std::int64_t id : limboTransactions(connection)) {
        if (id == transaction)
            return State::Limbo;
    }
    try {
        ITransaction *found = reconnect(connection, transaction);
        // Not in the limbo list a moment ago: leave it as it is.
        found->release();
        return State::Limbo;
    } catch (const FbException &e) {
        const intptr_t *v = e.getStatus()->getErrors();
        for (; v && *v != isc_arg_end; v += (*v == isc_arg_cstring ? 3 : 2)) {
            if (*v == isc_arg_string && std::strcmp(reinterpret_cast<const char *>(v[1]), "committed") == 0)
                return State::Committed;
        }
        return State::RolledBack;
    }
}

/// Ends one limbo transaction the way the server's two-phase recovery does: committed when every
/// part reached the first phase (or a part was already committed), otherwise rolled back.
void resolve(Connection &connection, std::int64_t transaction, const Login &login)
{
    std::vector<Part> parts = partsOf(connection, transaction);
    if (parts.empty())
        parts.push_back({ connection.database(), transaction });
    std::vector<std::unique_ptr<Connection>> others;
    std::vector<Connection *> where;
    std::vector<State> states;
    for (const Part &part : parts) {
        Connection *on = &connection;
        if (part.database != connection.database()) {
            others.push_back(std::make_unique<Connection>());
            others.back()->open(part.database, login);
            on = others.back().get();
        }
        where.push_back(on);
        states.push_back(stateOf(*on, part.transaction));
    }
    bool commit = true;
    for (const State state : states) {
        if (state == State::Committed) {
            commit = true;
            break;
        }
        if (state == State::RolledBack)
            commit = false;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (states[i] != State::Limbo)
            continue;
        ITransaction *limbo = reconnect(*where[i], parts[i].transaction);
        try {
            Status st;
            if (commit)
                limbo->commit(&st);
            else
                limbo->rollback(&st);
        } catch (const FbException &) {
            limbo->release();
            throw;
        }
    }
}

} // namespace

std::vector<std::int64_t> limboTransactions(Connection &connection)
{
    if (!connection.isOpen())
        throw Error(Error::Kind::Other, u"The connection to the database is not open"_s);
    const unsigned char request[] = { isc_info_limbo, isc_info_end };
    std::vector<unsigned char> buffer(1024);
    for (;;) {
        try {
            Status st;
            connection.d()->attachment->getInfo(
                &st, sizeof request, request, static_cast<unsigned>(buffer.size()), buffer.data());
        } catch (const FbException &e) {
            throw Detail::errorFromStatus(e.getStatus());
        }
        std::vector<std::int64_t> ids;
        bool truncated = false;
        std::size_t i = 0;
        while (i < buffer.size()) {
            const unsigned char item = buffer[i];
            if (item == isc_info_end)
                break;
            if (item == isc_info_truncated) {
                truncated = true;
                break;
            }
            if (i + 3 > buffer.size())
                throw Error(Error::Kind::Other, u"Malformed answer to the limbo query"_s);
            const unsigned length = buffer[i + 1] | (unsigned(buffer[i + 2]) << 8);
            if (i + 3 + length > buffer.size())
                throw Error(Error::Kind::Other, u"Malformed answer to the limbo query"_s);
            if (item == isc_info_limbo)
                ids.push_back(littleEndian(buffer.data() + i + 3, length));
            i += 3 + length;
        }
        if (!truncated)
            return ids;
        buffer.resize(buffer.size() * 8);
    }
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

} // namespace Fb
