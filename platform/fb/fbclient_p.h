#pragma once

// The data layer's private bridge to the Firebird client library. Not for use outside platform/fb.
// Statements and the kept-statement cache live in fbclient.cpp, status and errors in fbstatus.cpp,
// statement text in fbsqltext.cpp, values to and from message buffers in fbvalues.cpp.

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include <firebird/Interface.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/fb/error.h"
#include "platform/fb/rowset.h"
#include "platform/fb/rowview.h"

namespace Fb {

class Connection;
class ReadScope;
struct TransactionPrivate;

namespace Detail {

/// Statements prepared on one attachment, by their text, the least recently used dropped first.
/// A prepared statement outlives the transaction it was prepared in and runs in any later one.
class StatementCache
{
public:
    static constexpr size_t CAPACITY = 64;

    struct Entry
    {
        QString sql;
        Firebird::IStatement *statement = nullptr;
        /// ":NAME" parameters in the order of the "?" the server sees.
        QStringList names;
        /// The first keyword (INSERT, UPDATE, ...): the server calls a write with RETURNING a procedure call.
        QString verb;
        /// An INSERT of a SELECT's rows, whose count the server must be asked for.
        bool insertsSelected = false;
    };

    StatementCache() = default;
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    /// The entry, now the most recently used; nullptr when the text was not prepared here.
    Entry *find(const QString &sql);
    /// Takes the statement over; the least recently used one is freed when the cache is full.
    Entry *insert(Entry entry);
    /// Frees the statement of that text (after it failed: it is prepared afresh next time).
    void remove(const QString &sql) noexcept;
    /// Frees every statement (before detaching, after DDL).
    void clear() noexcept;
    size_t size() const { return m_entries.size(); }

private:
    std::list<Entry> m_entries;
    QHash<QString, std::list<Entry>::iterator> m_index;
};

} // namespace Detail

struct ConnectionPrivate
{
    Firebird::IAttachment *attachment = nullptr;
    QString database;
    /// Transactions still running on this attachment; rolled back before it closes.
    std::vector<TransactionPrivate *> transactions;
    Detail::StatementCache statements;
    /// Tables' primary keys, columns and computed columns as the metadata gave them.
    QHash<QString, QStringList> primaryKeys;
    QHash<QString, QStringList> columns;
    QHash<QString, QStringList> computedColumns;

    /// The outermost read scope alive on this attachment: plain selects run in its transaction.
    ReadScope *readScope = nullptr;

    /// The process's DDL count when the kept statements were checked last.
    std::uint64_t ddlSeen = 0;

    /// Frees the prepared statements and forgets the tables' metadata: after DDL, before detaching.
    void forgetStatements() noexcept;
    /// Forgets them when any connection of this process ran DDL since they were kept: the server
    /// keeps running a prepared statement on the table as it was when prepared, without an error.
    void checkDdl() noexcept;
};

struct TransactionPrivate
{
    /// The transaction on the first (or only) connection; null once the transaction ended.
    Firebird::ITransaction *transaction = nullptr;
    /// The part on the second connection of a two-database transaction.
    Firebird::ITransaction *second = nullptr;
    std::vector<Connection *> connections;
    /// DDL ran in it: statements prepared meanwhile may see a table that the end of the
    /// transaction changes again, so they are dropped when it ends.
    bool ranDdl = false;

    /// Forgets the transaction handle and leaves the connections' lists.
    void detachFromConnections();
    /// Rolls back quietly (used when a connection closes under a live transaction).
    void abandon() noexcept;
    /// The handle statements on `on` run in.
    Firebird::ITransaction *handleFor(const Connection &on) const;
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

/// The first `count` keywords of a statement, after blanks and comments, in upper case.
QString leadingWords(const QString &sql, int count);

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
    /// Rows changed: counted by the server for UPDATE, DELETE, MERGE and INSERT ... SELECT; 1 for
    /// any other INSERT; 0 for everything else.
    std::int64_t affected = 0;
    /// The statement was DDL (the connection's prepared statements were dropped before it ran).
    bool ddl = false;
};

/// Runs one statement in the given transaction. With `named`, ":NAME" parameters are bound
/// from `params` and the prepared statement is kept in the connection's cache; without, the
/// text goes to the server as it is and is prepared for this run only (scripts, DDL).
Outcome run(ConnectionPrivate &connection, Firebird::ITransaction *transaction, const QString &sql,
    const Params &params, bool named);

/// Counts DDL run through any connection of this process (run, and the end of its transaction).
void noteDdl() noexcept;
std::uint64_t ddlCount() noexcept;

/// The access plan the optimizer chooses for a statement ("PLAN (T INDEX (I))").
QString plan(ConnectionPrivate &connection, Firebird::ITransaction *transaction, const QString &sql);

/// Whether a statement only reads, so that a read-only transaction can run it: a SELECT (or
/// WITH ... SELECT) without WITH LOCK. Generators may still advance (they are not transactional).
bool isPlainRead(const QString &sql);

enum class TransactionKind
{
    ReadCommitted, ///< write, nowait, read committed, rec_version: the house default
    Snapshot, ///< write, nowait, snapshot
    ReadOnly ///< read only, read committed, rec_version: reads that never block and never write
};

/// The transaction parameter buffer of each kind.
std::vector<unsigned char> transactionParameters(TransactionKind kind);

/// Tags of the description each prepared part of a two-database transaction keeps (in
/// RDB$TRANSACTIONS), the layout the server's own two-phase recovery reads.
constexpr unsigned char DESCRIPTION_VERSION = 1;
constexpr unsigned char DESCRIPTION_PATH = 2;
constexpr unsigned char DESCRIPTION_TRANSACTION = 3;

/// The points of a two-database commit where a test can stop the program: after the first
/// database prepared, after both prepared, after the first committed.
enum class CommitStep
{
    FirstPrepared,
    BothPrepared,
    FirstCommitted
};
/// Called at each step of every two-database commit of this process (empty: nothing is called).
/// For tests that end the program there, as a station that dies mid-commit.
void setCommitStepHook(std::function<void(CommitStep)> hook);
void commitStep(CommitStep step);

/// After a statement on `on` met a row in limbo (`attempt` 1, 2, ..., the first at `met1st`):
/// resolves the two-database transactions that stations which are gone left prepared, each on its
/// own, or waits a moment for a commit under way at a running station. Returns when the statement
/// is to run again (a failed statement leaves its transaction as it was); otherwise throws, about
/// a second after `met1st` at most: `met` when what a gone station left could not be resolved, a
/// lock conflict when a running station's commit still holds the row.
void afterLimbo(Connection &on, const Error &met, int attempt, std::chrono::steady_clock::time_point met1st);

/// Runs `run` (one statement) again as afterLimbo says.
template <class F> auto retriedAfterLimbo(Connection &on, F &&run)
{
    std::chrono::steady_clock::time_point met1st;
    for (int attempt = 1;; ++attempt) {
        try {
            return run();
        } catch (const Error &error) {
            if (error.kind() != Error::Kind::InLimbo)
                throw;
            if (attempt == 1)
                met1st = std::chrono::steady_clock::now();
            afterLimbo(on, error, attempt, met1st);
        }
    }
}

/// Runs a select in a read-only, read-committed transaction of its own and hands each row to
/// `callback` as it is fetched, without keeping the rows; the callback returning false stops the
/// read. Returns the rows handed over. The transaction commits when the read ends (rolled back
/// when the callback or the server throws).
std::int64_t forEachRow(Connection &connection, const QString &sql, const Params &params, const RowCallback &callback);

} // namespace Detail

} // namespace Fb
