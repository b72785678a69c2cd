#pragma once

#include <stdexcept>
#include <vector>

#include <QString>

namespace Fb {
class Connection;
struct Login;
} // namespace Fb

namespace InitDb {

/// The two database files, in the order they are created.
inline const QString CATALOG_FILE = QStringLiteral("CATAZORVEL.FDB");
inline const QString OPERATIONS_FILE = QStringLiteral("DATOSZORVEL.FDB");

/// A step that could not be done; the message is for the operator.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// The folder with catalog.sql, operations.sql and demo.sql: share/schema beside the program
/// when installed, otherwise the source tree's schema/. Throws Failure when neither exists.
QString schemaDirectory();

/// The directory as the connection string joins it: ending in exactly one separator.
QString normalizedDirectory(const QString &directory);

/// The scripts for one database file, in run order: its schema, then (with the demo) its part
/// of demo.sql. demo.sql holds one section per file, each opened by a line
/// "-- @database <FILE>".
std::vector<QString> scriptsFor(const QString &fileName, bool withDemo);

/// The statements of demo.sql that belong to one file (empty when it has no section).
QString demoSection(const QString &demoScript, const QString &fileName);

/// The owner login (Fb::Login::owner()); throws Failure when it cannot be read.
Fb::Login ownerLogin();

/// Creates the role Fb::PROGRAM_ROLE in the database of `owner` with the data rights on every
/// object of the schema (select, insert, update and delete on tables and views, usage of
/// sequences and exceptions, execute of procedures, functions and packages; no DDL) and grants
/// it to `programUser`. Run by the owner once the schema is complete.
void grantProgramRights(Fb::Connection &owner, const QString &programUser);

/// Creates both databases on the server in the directory (UTF8, dialect 3) as the owner login,
/// runs their scripts and grants the programs' login (Fb::Login::fromDeployment()) its role.
/// An existing file is refused unless `force`, which drops it first. Nothing is left behind
/// when a step fails. Throws Failure or Fb::Error.
void createDatabases(const QString &server, const QString &directory, bool withDemo, bool force = false);

/// What one maintenance pass did on one database.
struct Maintenance
{
    QString database;
    int limboResolved = 0;
    int indexesRecomputed = 0;
    /// Transactions left in limbo that could not be decided (logged), or the statistics that
    /// could not be recomputed because of them; empty when all went well.
    QString left;
};

/// The installation's maintenance pass over both databases, as the owner login (the programs'
/// login has data rights only): resolves transactions left in limbo by a station that died
/// between the two commits, then recomputes the statistics of every index so the optimizer
/// keeps choosing indexes as the sales pile up. Run daily and after loading data. A transaction
/// that cannot be decided stops neither the rest of the pass nor the other database (see
/// Maintenance::left). Throws Failure or Fb::Error.
std::vector<Maintenance> runMaintenance(const QString &server, const QString &directory);

} // namespace InitDb
