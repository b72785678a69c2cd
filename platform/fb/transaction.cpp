/*
 * Runs SQL in a transaction on one connection, or in a pair of transactions on two connections
 * that are committed in two phases. The constructors start the server transactions and enter the
 * private object in each connection's list; statements then pick the handle that belongs to their
 * connection. Commit, rollback and destruction finish the handles first, then detach from the
 * connections, and last run the registered end actions. A null first handle marks a transaction
 * that has ended. DDL is remembered along the way, so that the connections forget their statements
 * at the end.
 */
#include "transaction.h"

#include <algorithm>
#include <optional>

#include "fbclient_p.h"
#include "platform/fb/connection.h"

using namespace Firebird;
using namespace Qt::Literals::StringLiterals;

namespace Fb {

using Detail::Status;

// Only clears the handles, without releasing them, so the caller must have committed, rolled back
// or let go of each one before. The connections hold bare pointers to this object, which therefore
// has to leave their lists before it is destroyed.
void TransactionPrivate::detachFromConnections()
{
    // Noted before the loop, so that the count stored in ddlSeen is read after this transaction's
    // own DDL was reported. These connections forget their statements right here.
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
    second = nullptr;
}

namespace {

// Accepts null, so callers need not check whether a second transaction exists or whether the first
// was ever started. A successful rollback also gives up the handle, so release() is called only
// when it fails.
void rollbackQuietly(ITransaction *handle) noexcept
{
    if (!handle)
        return;
    try {
        Status st;
        handle->rollback(&st);
    } catch (...) {
        // Releasing an active transaction rolls it back.
        handle->release();
    }
}

} // namespace

// Used by the destructor, so nothing may be thrown. After a finished commit or rollback both
// handles are null and there is nothing left to roll back.
void TransactionPrivate::abandon() noexcept
{
    rollbackQuietly(transaction);
    rollbackQuietly(second);
    detachFromConnections();
}

// Any connection other than the second gets the first handle, even one that takes no part. That is
// why execute() and select() call checkTakesPart() before they come here.
ITransaction *TransactionPrivate::handleFor(const Connection &on) const
{
    return connections.size() > 1 && connections[1] == &on ? second : transaction;
}

namespace Detail {

namespace {

std::function<void(CommitStep)> &stepHook()
{
    static std::function<void(CommitStep)> hook;
    return hook;
}

} // namespace

void setCommitStepHook(std::function<void(CommitStep)> hook)
{
    stepHook() = std::move(hook);
}

void commitStep(CommitStep step)
{
    // Without a hook the commit steps do nothing, and setting an empty function turns the hook off
    // again.
    if (stepHook())
        stepHook()(step);
}

} // namespace Detail

namespace {

IAttachment *attachmentOf(Connection &connection)
{
    if (!connection.isOpen())
        throw Error(Error::Kind::Other, u"The connection to the database is not open"_s);
    return connection.d()->attachment;
}

// Detaching empties the connection list, so this check also keeps front() from being called on an
// empty vector.
Connection &firstConnection(const TransactionPrivate &d)
{
    if (!d.transaction || d.connections.empty())
        throw Error(Error::Kind::Other, u"The transaction has already ended"_s);
    return *d.connections.front();
}

Detail::TransactionKind kindOf(Transaction::Isolation isolation)
{
    // There is no default case, so a compiler can warn when a new isolation is left out.
    // ReadCommitted leaves the switch for the return below.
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
    // Registered only after the start succeeded: a constructor that throws gets no destructor
    // call, so nothing would take the pointer out of the connection's list.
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
    // handleFor() tells the two handles apart by the connection's address. With the same
    // connection twice, every statement would go to the second transaction.
    if (&first == &second)
        throw Error(Error::Kind::Other, u"A two-database transaction needs two different connections"_s);
    IAttachment *a = attachmentOf(first);
    IAttachment *b = attachmentOf(second);
    // Two transactions of our own, committed in two phases by commit(): the order of its steps is
    // what the limbo recovery relies on.
    const std::vector<unsigned char> tpbA = Detail::transactionParameters(kindOf(firstIsolation));
    const std::vector<unsigned char> tpbB = Detail::transactionParameters(kindOf(secondIsolation));
    try {
        Status st;
        m_d->transaction = a->startTransaction(&st, static_cast<unsigned>(tpbA.size()), tpbA.data());
        m_d->second = b->startTransaction(&st, static_cast<unsigned>(tpbB.size()), tpbB.data());
    } catch (const FbException &e) {
        const Error error = Detail::errorFromStatus(e.getStatus());
        // The destructor does not run when a constructor throws, so a first transaction already
        // started must be rolled back here. If the first start was the one that failed, the handle
        // is null and this does nothing.
        rollbackQuietly(m_d->transaction);
        m_d->transaction = nullptr;
        throw error;
    }
    m_d->connections = { &first, &second };
    first.d()->transactions.push_back(m_d.get());
    second.d()->transactions.push_back(m_d.get());
}

Transaction::~Transaction()
{
    m_d->abandon();
    // After an earlier commit or rollback the action list is already empty, so no action runs a
    // second time.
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
    // The list is swapped out before any action runs, so each action runs once even if one of them
    // leads back here. An exception from an action would end the program, as this method is
    // noexcept.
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
    const Detail::Outcome outcome
        = Detail::retriedAfterLimbo(on, [&] { return Detail::run(*on.d(), m_d->handleFor(on), sql, params, true); });
    // Once set, the flag stays set: a later plain statement must not hide earlier DDL from
    // detachFromConnections().
    m_d->ranDdl = m_d->ranDdl || outcome.ddl;
    return static_cast<int>(outcome.affected);
}

RowSet Transaction::select(Connection &on, const QString &sql, const Params &params)
{
    checkTakesPart(*m_d, on);
    Detail::Outcome outcome
        = Detail::retriedAfterLimbo(on, [&] { return Detail::run(*on.d(), m_d->handleFor(on), sql, params, true); });
    m_d->ranDdl = m_d->ranDdl || outcome.ddl;
    // The rows are a member of a local object, which a plain return would copy, hence the explicit
    // move.
    return std::move(outcome.rows);
}

Value Transaction::selectValue(Connection &on, const QString &sql, const Params &params)
{
    const RowSet rows = select(on, sql, params);
    // No row or no column gives a default Value instead of an error. Further rows are read but
    // ignored.
    if (rows.isEmpty() || rows.columns().empty())
        return {};
    return rows.row(0).front();
}

namespace {

std::vector<unsigned char> transactionNumber(ITransaction *handle)
{
    const unsigned char request[] = { isc_info_tra_id, isc_info_end };
    unsigned char answer[32] = {};
    Status st;
    handle->getInfo(&st, sizeof request, request, sizeof answer, answer);
    // The answer holds the item code, a two-byte length with the low byte first, and then the
    // number. Bytes 4 and 0 mean length 4, so the number is in answer[3] to answer[6]. At most 29
    // bytes fit after the three leading ones, and a longer claim is refused before copying.
    const unsigned length = answer[1] | (unsigned(answer[2]) << 8);
    if (answer[0] != isc_info_tra_id || length == 0 || length > sizeof answer - 3)
        throw Error(Error::Kind::Other, u"The server did not give the transaction number"_s);
    return std::vector<unsigned char>(answer + 3, answer + 3 + length);
}

// Disconnecting drops the client's handle but leaves the prepared transaction in limbo on the
// server, where a rollback would undo it.
void letGoPrepared(ITransaction *handle) noexcept
{
    try {
        Status st;
        handle->disconnect(&st);
    } catch (...) {
        // A link that broke keeps nothing to let go of; the server keeps the part prepared.
        handle->release();
    }
}

} // namespace

std::vector<unsigned char> Transaction::description() const
{
    // The layout the server's own recovery reads: a version, then per database its name as
    // attached and its transaction number.
    std::vector<unsigned char> text { Detail::DESCRIPTION_VERSION };
    for (std::size_t i = 0; i < m_d->connections.size(); ++i) {
        const QByteArray path = m_d->connections[i]->database().toUtf8();
        // The connections are listed in the order of the handles, so index 0 belongs to the first
        // transaction and index 1 to the second.
        const std::vector<unsigned char> number = transactionNumber(i == 0 ? m_d->transaction : m_d->second);
        // The length goes into a single byte, so the limit counts UTF-8 bytes, not characters. A
        // 6-byte name with a 4-byte number adds 2 + 6 + 2 + 4 = 14 bytes to the description.
        if (path.size() > 255)
            throw Error(Error::Kind::Other, u"The database name is too long for a two-database transaction"_s);
        text.push_back(Detail::DESCRIPTION_PATH);
        text.push_back(static_cast<unsigned char>(path.size()));
        text.insert(text.end(), path.begin(), path.end());
        text.push_back(Detail::DESCRIPTION_TRANSACTION);
        text.push_back(static_cast<unsigned char>(number.size()));
        text.insert(text.end(), number.begin(), number.end());
    }
    return text;
}

void Transaction::commit()
{
    if (!m_d->transaction)
        throw Error(Error::Kind::Other, u"The transaction has already ended"_s);
    if (!m_d->second) {
        try {
            Status st;
            m_d->transaction->commit(&st);
        } catch (const FbException &e) {
            // Still ours: the destructor (or rollback()) undoes it.
            throw Detail::errorFromStatus(e.getStatus());
        }
    } else {
        commitBoth();
    }
    // Reached only when every part has committed. The commits have given up the handles, so they
    // are just cleared. The actions run last and already find the transaction inactive.
    m_d->detachFromConnections();
    ended(true);
}

void Transaction::commitBoth()
{
    // Phase one, first then second. A failure here leaves both ours: the destructor (or
    // rollback()) undoes them, prepared parts included.
    try {
        // Built before anything is prepared, so a name that is too long or a missing transaction
        // number stops the commit while both parts can still be plainly rolled back. Both parts
        // get the same text.
        const std::vector<unsigned char> text = description();
        Status st;
        m_d->transaction->prepare(&st, static_cast<unsigned>(text.size()), text.data());
        Detail::commitStep(Detail::CommitStep::FirstPrepared);
        m_d->second->prepare(&st, static_cast<unsigned>(text.size()), text.data());
    } catch (const FbException &e) {
        throw Detail::errorFromStatus(e.getStatus());
    }
    Detail::commitStep(Detail::CommitStep::BothPrepared);
    // Phase two, in the same order, and the second only once the first committed: a part in limbo
    // whose earlier part is gone was committed, one whose later part is gone was never prepared
    // (limbo.cpp). When a commit fails the parts left are let go prepared, never rolled back (the
    // decision was to commit): the limbo recovery completes them.
    ITransaction *first = m_d->transaction;
    ITransaction *second = m_d->second;
    try {
        Status st;
        first->commit(&st);
    } catch (const FbException &e) {
        const Error error = Detail::errorFromStatus(e.getStatus());
        letGoPrepared(first);
        letGoPrepared(second);
        m_d->detachFromConnections();
        ended(false);
        throw error;
    }
    // The successful commit gave up this handle, so it must not be used or rolled back again.
    m_d->transaction = nullptr;
    Detail::commitStep(Detail::CommitStep::FirstCommitted);
    try {
        Status st;
        second->commit(&st);
    } catch (const FbException &e) {
        const Error error = Detail::errorFromStatus(e.getStatus());
        // The first database already has its changes at this point. The false passed to the
        // actions therefore means that the commit was not completed, not that nothing was saved.
        letGoPrepared(second);
        m_d->detachFromConnections();
        ended(false);
        throw error;
    }
}

// Does nothing once the transaction has ended. Both handles are tried even if the first fails, and
// the first error is kept. It is thrown only after detaching and running the actions, so the
// transaction has ended even when this method throws.
void Transaction::rollback()
{
    if (!m_d->transaction)
        return;
    std::optional<Error> failure;
    for (ITransaction *handle : { m_d->transaction, m_d->second }) {
        if (!handle)
            continue;
        try {
            Status st;
            handle->rollback(&st);
        } catch (const FbException &e) {
            if (!failure)
                failure = Detail::errorFromStatus(e.getStatus());
            handle->release();
        }
    }
    m_d->detachFromConnections();
    ended(false);
    if (failure)
        throw *failure;
}

bool Transaction::isActive() const
{
    return m_d->transaction != nullptr;
}

} // namespace Fb
