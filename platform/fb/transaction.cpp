#include "transaction.h"

#include <algorithm>

#include "fbclient_p.h"
#include "platform/fb/connection.h"

using namespace Firebird;
using namespace Qt::Literals::StringLiterals;

namespace Fb {

using Detail::Status;

void TransactionPrivate::detachFromConnections()
{
    if (ranDdl)
        Detail::noteDdl();
    for (Connection *c : connections) {
        if (ranDdl) {
            c->d()->forgetStatements();
            c->d()->ddlSeen = Detail::ddlCount();
        }
        auto &list = c->d()->transactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    connections.clear();
    transaction = nullptr;
}

void TransactionPrivate::abandon() noexcept
{
    if (transaction) {
        try {
            Status st;
            transaction->rollback(&st);
        } catch (...) {
            // The handle is released below either way; releasing an active transaction rolls it back.
            transaction->release();
        }
    }
    detachFromConnections();
}

namespace {

IAttachment *attachmentOf(Connection &connection)
{
    if (!connection.isOpen())
        throw Error(Error::Kind::Other, u"The connection to the database is not open"_s);
    return connection.d()->attachment;
}

Connection &firstConnection(const TransactionPrivate &d)
{
    if (!d.transaction || d.connections.empty())
        throw Error(Error::Kind::Other, u"The transaction has already ended"_s);
    return *d.connections.front();
}

Detail::TransactionKind kindOf(Transaction::Isolation isolation)
{
    switch (isolation) {
    case Transaction::Isolation::Snapshot: return Detail::TransactionKind::Snapshot;
    case Transaction::Isolation::ReadOnly: return Detail::TransactionKind::ReadOnly;
    case Transaction::Isolation::ReadCommitted: break;
    }
    return Detail::TransactionKind::ReadCommitted;
}

} // namespace

Transaction::Transaction(Connection &connection, Isolation isolation)
    : m_d(std::make_unique<TransactionPrivate>())
{
    IAttachment *attachment = attachmentOf(connection);
    const std::vector<unsigned char> tpb = Detail::transactionParameters(kindOf(isolation));
    try {
        Status st;
        m_d->transaction = attachment->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
    } catch (const FbException &e) {
        throw Detail::errorFromStatus(e.getStatus());
    }
    m_d->connections = { &connection };
    connection.d()->transactions.push_back(m_d.get());
}

Transaction::Transaction(Connection &first, Connection &second)
    : Transaction(first, Isolation::ReadCommitted, second, Isolation::ReadCommitted)
{
}

Transaction::Transaction(Connection &first, Isolation firstIsolation, Connection &second, Isolation secondIsolation)
    : m_d(std::make_unique<TransactionPrivate>())
{
    if (&first == &second)
        throw Error(Error::Kind::Other, u"A two-database transaction needs two different connections"_s);
    IAttachment *a = attachmentOf(first);
    IAttachment *b = attachmentOf(second);
    // Kept alive until start(): the builder keeps pointers to them.
    const std::vector<unsigned char> tpbA = Detail::transactionParameters(kindOf(firstIsolation));
    const std::vector<unsigned char> tpbB = Detail::transactionParameters(kindOf(secondIsolation));
    Status st;
    IDtcStart *start = nullptr;
    try {
        start = Detail::master()->getDtc()->startBuilder(&st);
        start->addWithTpb(&st, a, static_cast<unsigned>(tpbA.size()), tpbA.data());
        start->addWithTpb(&st, b, static_cast<unsigned>(tpbB.size()), tpbB.data());
        m_d->transaction = start->start(&st);
    } catch (const FbException &e) {
        if (start)
            start->dispose();
        throw Detail::errorFromStatus(e.getStatus());
    }
    m_d->connections = { &first, &second };
    first.d()->transactions.push_back(m_d.get());
    second.d()->transactions.push_back(m_d.get());
}

Transaction::~Transaction()
{
    m_d->abandon();
    ended(false);
}

void Transaction::whenEnded(std::function<void(bool committed)> action)
{
    if (!m_d->transaction)
        throw Error(Error::Kind::Other, u"The transaction has already ended"_s);
    m_whenEnded.push_back(std::move(action));
}

void Transaction::ended(bool committed) noexcept
{
    std::vector<std::function<void(bool)>> actions;
    actions.swap(m_whenEnded);
    for (const auto &action : actions)
        action(committed);
}

int Transaction::execute(const QString &sql, const Params &params)
{
    return execute(firstConnection(*m_d), sql, params);
}

RowSet Transaction::select(const QString &sql, const Params &params)
{
    return select(firstConnection(*m_d), sql, params);
}

Value Transaction::selectValue(const QString &sql, const Params &params)
{
    return selectValue(firstConnection(*m_d), sql, params);
}

namespace {

void checkTakesPart(const TransactionPrivate &d, const Connection &on)
{
    if (!d.transaction)
        throw Error(Error::Kind::Other, u"The transaction has already ended"_s);
    if (std::find(d.connections.begin(), d.connections.end(), &on) == d.connections.end())
        throw Error(Error::Kind::Other, u"The connection does not take part in this transaction"_s);
}

} // namespace

int Transaction::execute(Connection &on, const QString &sql, const Params &params)
{
    checkTakesPart(*m_d, on);
    const Detail::Outcome outcome = Detail::run(*on.d(), m_d->transaction, sql, params, true);
    m_d->ranDdl = m_d->ranDdl || outcome.ddl;
    return static_cast<int>(outcome.affected);
}

RowSet Transaction::select(Connection &on, const QString &sql, const Params &params)
{
    checkTakesPart(*m_d, on);
    Detail::Outcome outcome = Detail::run(*on.d(), m_d->transaction, sql, params, true);
    m_d->ranDdl = m_d->ranDdl || outcome.ddl;
    return std::move(outcome.rows);
}

Value Transaction::selectValue(Connection &on, const QString &sql, const Params &params)
{
    const RowSet rows = select(on, sql, params);
    if (rows.isEmpty() || rows.columns().empty())
        return {};
    return rows.row(0).front();
}

void Transaction::commit()
{
    if (!m_d->transaction)
        throw Error(Error::Kind::Other, u"The transaction has already ended"_s);
    try {
        Status st;
        m_d->transaction->commit(&st);
    } catch (const FbException &e) {
        // Still ours: the destructor (or rollback()) undoes it, prepared parts included.
        throw Detail::errorFromStatus(e.getStatus());
    }
    m_d->detachFromConnections();
    ended(true);
}

void Transaction::rollback()
{
    if (!m_d->transaction)
        return;
    try {
        Status st;
        m_d->transaction->rollback(&st);
    } catch (const FbException &e) {
        const Error error = Detail::errorFromStatus(e.getStatus());
        m_d->transaction->release();
        m_d->detachFromConnections();
        ended(false);
        throw error;
    }
    m_d->detachFromConnections();
    ended(false);
}

bool Transaction::isActive() const
{
    return m_d->transaction != nullptr;
}

} // namespace Fb
