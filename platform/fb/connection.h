#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "platform/fb/rowset.h"
#include "platform/fb/rowview.h"
#include "platform/fb/value.h"

namespace Fb {

struct ConnectionPrivate;

/// The role through which the programs' login gets its data rights in both databases
/// (select, insert, update, delete, sequences, procedures; no DDL). Firebird 3 has no default
/// role, so every attachment of the programs' login asks for it; a database without it (or a
/// login not granted it) attaches with no role.
inline constexpr char16_t PROGRAM_ROLE[] = u"ZORVEL_APP";

/// A database login: the programs' login of the deployment, or the owner of the databases.
struct Login
{
    QString user;
    QString password;
    QString role; ///< SQL role asked for at attachment; empty for none
    /// The authentication methods offered to the server, in order; empty for the client's own
    /// list (which ends with Legacy_Auth, whose password crosses the network weakly hashed).
    QString authentication;
    /// Why the login file gave no user and password ("FILE: reason"), when it could not be
    /// opened; opening a connection with this login then fails as Error::Kind::LoginUnreadable.
    QString unreadable;

    /// The programs' login, with PROGRAM_ROLE: Firebird's own ISC_USER / ISC_PASSWORD, else the
    /// file named by ZORVEL_DBLOGIN (default /etc/zorvel/dblogin.conf, operators' group) holding
    /// those two lines. Empty user and password when neither has them.
    static Login fromDeployment();
    /// The programs' login file: ZORVEL_DBLOGIN, else /etc/zorvel/dblogin.conf.
    static QString deploymentFile();
    /// The owner login that creates the databases and their grants: the file named by
    /// ZORVEL_DBOWNER (default /etc/zorvel/dbowner.conf, readable by root only), same format,
    /// never the environment. Empty user and password when it cannot be read. It offers only
    /// the SRP methods, never Legacy_Auth.
    static Login owner();
};

/// How long opening a connection may take before it fails as Error::Kind::Unavailable.
inline constexpr int CONNECT_TIMEOUT_SECONDS = 5;

/// One attachment to a database on a Firebird server.
///
/// Reads and single writes run in their own transactions: one statement, one commit. Writes
/// use the house parameters (write, nowait, rec_version, read_committed); plain selects a
/// read-only read-committed transaction. Several writes that must stand or fall together go
/// through a Transaction.
///
/// Each statement text is prepared once per attachment and kept (the 64 most recently used)
/// until the connection closes; DDL run through the connection drops them all first, and a
/// kept statement the server refuses is prepared afresh. Primary keys and columns read from
/// the metadata are kept the same way. A kept statement holds its tables in use on the server,
/// so DROP TABLE from another attachment fails until this one closes.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// The server, a colon, the directory and the file name, joined by exactly one separator
    /// ("/data" and "/data/" both give "srv:/data/X.FDB"; a folder written with backslashes gets
    /// a backslash). An empty directory adds none: the file name is then an alias or a path.
    static QString databaseString(const QString &server, const QString &directory, const QString &fileName);
    /// The directory ending in exactly one separator, as databaseString joins it; empty stays empty.
    static QString directoryWithSeparator(const QString &directory);

    /// Attaches; throws Error (Login, Unavailable, Other). An open connection is closed first.
    /// Gives up after CONNECT_TIMEOUT_SECONDS when the server does not answer.
    void open(const QString &database, const Login &login = Login::fromDeployment());
    /// Creates the database file and attaches to it (dialect 3, UTF8, page size 8192).
    void create(const QString &database, const Login &login = Login::fromDeployment());
    void close();
    /// Drops the attached database; the connection is closed afterwards.
    void drop();
    bool isOpen() const;
    QString database() const;

    /// Runs one statement in its own transaction and commits. Returns the rows it changed
    /// (UPDATE, DELETE, MERGE, INSERT; 0 for other statements).
    /// ":NAME" parameters are bound from `params` by name, without regard to case.
    int execute(const QString &sql, const Params &params = {});
    /// Runs a SELECT (or EXECUTE BLOCK / RETURNING) in its own transaction and returns every row.
    /// A SELECT without WITH LOCK runs read-only; anything else in a write transaction.
    RowSet select(const QString &sql, const Params &params = {});
    /// Runs a SELECT in a read-only, read-committed transaction of its own and hands each row to
    /// `callback` as it is fetched (forward only, nothing kept); the callback returning false ends
    /// the read early. Returns the number of rows handed over. The callback may run other
    /// statements on this connection; closing the connection from it ends the read with
    /// Error(Unavailable).
    std::int64_t forEachRow(const QString &sql, const Params &params, const RowCallback &callback);
    /// The first column of the first row, or NULL when there is no row.
    Value selectValue(const QString &sql, const Params &params = {});

    /// The next value of a generator (not transactional: a rolled-back caller leaves a gap).
    std::int64_t nextValue(const QString &generator, std::int64_t step = 1);

    /// Primary-key columns of a table in key order; empty when it has none. Names in upper case.
    QStringList primaryKey(const QString &table);
    /// Columns of a table that the database computes (COMPUTED BY).
    QStringList computedColumns(const QString &table);
    /// Column names of a table in their order.
    QStringList columns(const QString &table);

    /// The optimizer's plan for a statement, e.g. "PLAN (VENTAS INDEX (IDX_VENTAS_FLG))",
    /// prepared afresh so that it follows the index statistics of now. Nothing is run.
    QString plan(const QString &sql);

    /// For the data layer itself.
    ConnectionPrivate *d() const { return m_d.get(); }

private:
    std::unique_ptr<ConnectionPrivate> m_d;
};

} // namespace Fb
