#pragma once

// The data layer's private bridge to the Firebird client library. Not for use outside platform/fb.

#include <cstdint>
#include <vector>

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/fb/error.h"
#include "platform/fb/rowset.h"
#include "platform/fb/rowview.h"

namespace Fb {

class Connection;
struct TransactionPrivate;

struct ConnectionPrivate
{
    Firebird::IAttachment *attachment = nullptr;
    QString database;
    /// Transactions still running on this attachment; rolled back before it closes.
    std::vector<TransactionPrivate *> transactions;
};

struct TransactionPrivate
{
    Firebird::ITransaction *transaction = nullptr;
    std::vector<Connection *> connections;

    /// Forgets the transaction handle and leaves the connections' lists.
    void detachFromConnections();
    /// Rolls back quietly (used when a connection closes under a live transaction).
    void abandon() noexcept;
};

namespace Detail {

Firebird::IMaster *master();
Firebird::IUtil *util();

/// One status object per call; each call of the wrapper resets it.
class Status
{
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::ThrowStatusWrapper *operator&() { return &m_wrapper; }

private:
    Firebird::ThrowStatusWrapper m_wrapper;
};

/// Releases a reference-counted client interface on scope exit.
template <class T> class Ref
{
public:
    explicit Ref(T *p = nullptr)
        : m_p(p)
    {
    }
    ~Ref()
    {
        if (m_p)
            m_p->release();
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    T *operator->() const { return m_p; }
    T *get() const { return m_p; }
    /// Hands the pointer over (after a call that released it, such as close()).
    T *take()
    {
        T *p = m_p;
        m_p = nullptr;
        return p;
    }
    void reset(T *p)
    {
        if (m_p)
            m_p->release();
        m_p = p;
    }

private:
    T *m_p;
};

/// The server's status as our Error, with its kind found by scanning the whole vector.
Error errorFromStatus(const Firebird::IStatus *status);

/// ":NAME" parameters turned into "?" and the names in the order they appear.
struct TranslatedSql
{
    QByteArray sql;
    QStringList names;
};
TranslatedSql translateNamedParams(const QString &sql);

/// Checks that a generator or table name is a plain identifier before it goes into SQL.
QString checkedIdentifier(const QString &name);

struct Outcome
{
    RowSet rows;
    std::int64_t affected = 0;
};

/// Prepares and runs one statement in the given transaction. With `named`, ":NAME" parameters
/// are bound from `params`; without, the text goes to the server as it is (scripts, DDL).
Outcome run(Firebird::IAttachment *attachment, Firebird::ITransaction *transaction, const QString &sql,
    const Params &params, bool named);

/// Runs a select in a read-only, read-committed transaction of its own and hands each row to
/// `callback` as it is fetched, without keeping the rows; the callback returning false stops the
/// read. Returns the rows handed over. The transaction commits when the read ends (rolled back
/// when the callback or the server throws).
std::int64_t forEachRow(Connection &connection, const QString &sql, const Params &params, const RowCallback &callback);

/// The transaction parameter buffer of the house: write, nowait, read committed, rec_version (or a snapshot).
std::vector<unsigned char> transactionParameters(bool snapshot);

} // namespace Detail

} // namespace Fb
