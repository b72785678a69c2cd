/*
 * Creates, replaces and maintains the catalog and operations databases on a Firebird server.
 * createDatabases checks the arguments and logins, reads all the scripts and looks for existing
 * files before it creates anything; each database then gets its schema, optional demo rows, fresh
 * index statistics and the grants for the programs' login. When a creation fails, the databases
 * finished earlier in the same run are dropped again. runMaintenance works on existing databases
 * and settles limbo transactions before recomputing statistics. Both work under the owner login,
 * and the programs' login receives data rights through a role.
 */
#include "initdb.h"

#include <unistd.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/limbo.h"
#include "platform/fb/script.h"
#include "platform/fb/statistics.h"

using namespace Qt::Literals::StringLiterals;

namespace InitDb {

namespace {

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(u"Cannot read "_s + path + u": "_s + file.errorString());
    return QString::fromUtf8(file.readAll());
}

/// Whether a database file can be attached on the server (the server sees files we may not).
bool databaseExists(const QString &database, const Fb::Login &owner)
{
    // Attaching is the test for existence. Only the Unavailable kind means "not there"; any other
    // error, such as a refused login, is passed on so that it is not mistaken for a missing
    // database.
    Fb::Connection probe;
    try {
        probe.open(database, owner);
    } catch (const Fb::Error &e) {
        if (e.kind() == Fb::Error::Kind::Unavailable)
            return false;
        throw;
    }
    probe.close();
    return true;
}

void dropDatabase(const QString &database, const Fb::Login &owner)
{
    Fb::Connection connection;
    // Firebird drops the database one is attached to, so it has to be opened first.
    connection.open(database, owner);
    try {
        connection.drop();
    } catch (const Fb::Error &e) {
        // isc_obj_in_use: a station (or a tool) still has the database open.
        constexpr long OBJECT_IN_USE = 335544453L;
        // The error carries a list of codes, and the one for an object in use may stand anywhere
        // in it. Other errors go up unchanged; this one becomes a message that tells the operator
        // what to do.
        if (std::find(e.codes().begin(), e.codes().end(), OBJECT_IN_USE) == e.codes().end())
            throw;
        throw Failure(u"La base de datos "_s + database
            + u" está abierta por una estación u otro programa: cierre Zorvel en todas las estaciones "
              u"(o desconéctelas como root: gfix -shut full -force 0 con el usuario dueño) y repita la orden."_s);
    }
}

/// A name from the catalog as a quoted identifier.
QString quoted(const QString &name)
{
    // A quote inside the name is doubled, as SQL requires: a"b becomes "a""b". Quoting also keeps
    // the exact case of the name.
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

/// The non-system objects of one kind, as the catalog names them.
QStringList objectNames(Fb::Connection &connection, const QString &select)
{
    QStringList names;
    const Fb::RowSet rows = connection.select(select);
    // Names are read from the first column of the select. Firebird can pad catalog names with
    // blanks, and a padded name inside quotes would be wrong, hence the trimming.
    for (int i = 0; i < rows.size(); ++i)
        names << rows.row(i).at(0).toString().trimmed();
    return names;
}

void createDatabase(
    const QString &database, const std::vector<QString> &scripts, const Fb::Login &owner, const QString &programUser)
{
    Fb::Connection connection;
    // Outside the try block: if the creation itself fails, there is no new database for the
    // handler to drop.
    connection.create(database, owner);
    try {
        // Indexes made on empty tables say nothing to the optimizer until their statistics are
        // computed again: after the schema, and after the demo rows.
        for (const QString &script : scripts) {
            Fb::runScript(connection, script);
            Fb::recomputeIndexStatistics(connection);
        }
        // The grants are built from the objects found in the catalog, so they come after the last
        // script; an object created later would get none.
        grantProgramRights(connection, programUser);
    } catch (...) {
        // A half-built database is removed before the error goes on, so the caller only has to
        // undo the databases that were completed.
        connection.drop();
        throw;
    }
}

} // namespace

Fb::Login ownerLogin()
{
    const Fb::Login owner = Fb::Login::owner();
    // An operator running the daily maintenance or a creation: the file is root's alone.
    if (!owner.unreadable.isEmpty() && ::geteuid() != 0)
        throw Failure(u"Esta tarea necesita root: el usuario dueño de las bases de datos está en "_s + owner.unreadable
            + u", que solo root puede leer. Ejecútela con sudo."_s);
    if (owner.user.isEmpty() || owner.password.isEmpty())
        throw Failure(u"The owner login of the databases cannot be read from "_s
            + qEnvironmentVariable("ZORVEL_DBOWNER", u"/etc/zorvel/dbowner.conf"_s)
            + u" (as root, run scripts/firebird.sh)"_s);
    return owner;
}

void grantProgramRights(Fb::Connection &owner, const QString &programUser)
{
    const QString role = quoted(QString::fromUtf16(Fb::PROGRAM_ROLE));
    // All the names are collected before the first statement that changes the database. In these
    // selects a null system flag counts as 0, so such objects are treated as the schema's own.
    QStringList grants;
    for (const QString &name :
        objectNames(owner, u"select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0"_s))
        grants << u"grant select, insert, update, delete on "_s + quoted(name) + u" to role "_s + role;
    for (const QString &name :
        objectNames(owner, u"select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0"_s))
        grants << u"grant usage on sequence "_s + quoted(name) + u" to role "_s + role;
    // Procedures inside a package are left out because their right comes from the grant on the
    // package below; the same holds for functions.
    for (const QString &name : objectNames(owner,
             u"select rdb$procedure_name from rdb$procedures "
             u"where coalesce(rdb$system_flag, 0) = 0 and rdb$package_name is null"_s))
        grants << u"grant execute on procedure "_s + quoted(name) + u" to role "_s + role;
    for (const QString &name : objectNames(owner,
             u"select rdb$function_name from rdb$functions "
             u"where coalesce(rdb$system_flag, 0) = 0 and rdb$package_name is null"_s))
        grants << u"grant execute on function "_s + quoted(name) + u" to role "_s + role;
    for (const QString &name :
        objectNames(owner, u"select rdb$package_name from rdb$packages where coalesce(rdb$system_flag, 0) = 0"_s))
        grants << u"grant execute on package "_s + quoted(name) + u" to role "_s + role;
    for (const QString &name :
        objectNames(owner, u"select rdb$exception_name from rdb$exceptions where coalesce(rdb$system_flag, 0) = 0"_s))
        grants << u"grant usage on exception "_s + quoted(name) + u" to role "_s + role;

    // The role must exist before a grant can name it. Creating it fails if it is already there, so
    // this function is meant for a database that has not been through it yet.
    owner.execute(u"create role "_s + role);
    for (const QString &grant : std::as_const(grants))
        owner.execute(grant);
    // Firebird keeps user names in upper case unless they were created quoted.
    owner.execute(u"grant "_s + role + u" to user "_s + quoted(programUser.toUpper()));
}

// The text is stored as UTF-8, and message() decodes it as UTF-8, so accented letters survive the
// trip through what().
Failure::Failure(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString schemaDirectory()
{
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + u"/share/schema"_s;
    candidates << QStringLiteral(ZORVEL_SOURCE_DIR "/schema");
    // The first folder holding catalog.sql wins; the other scripts are not looked for here, so a
    // missing one shows up only when it is read.
    for (const QString &dir : std::as_const(candidates)) {
        if (QFileInfo::exists(dir + u"/catalog.sql"_s))
            return QDir::cleanPath(dir);
    }
    throw Failure(u"The schema scripts were not found (looked in: "_s + candidates.join(u", "_s) + u")"_s);
}

QString normalizedDirectory(const QString &directory)
{
    return Fb::Connection::directoryWithSeparator(directory);
}

QString demoSection(const QString &demoScript, const QString &fileName)
{
    // Matches a line such as "-- @database DATOSZORVEL.FDB" and captures the file name.
    static const QRegularExpression header(u"^--\\s*@database\\s+(\\S+)\\s*$"_s);
    QString section;
    bool inside = false;
    QStringList lines = demoScript.split(u'\n');
    // Splitting "a\nb\n" gives "a", "b" and an empty piece. Dropping that piece avoids adding a
    // blank line to the last section.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the script's final newline
    for (const QString &line : std::as_const(lines)) {
        const QRegularExpressionMatch m = header.match(line.trimmed());
        if (m.hasMatch()) {
            // Each header switches copying on or off until the next one. Lines before the first
            // header belong to no file, and several sections for the same file are joined in
            // order.
            inside = m.captured(1).compare(fileName, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inside)
            section += line + u'\n';
    }
    return section;
}

std::vector<QString> scriptsFor(const QString &fileName, bool withDemo)
{
    const QString dir = schemaDirectory();
    std::vector<QString> scripts;
    // Any name other than CATALOG_FILE, compared with case, gets the operations schema.
    scripts.push_back(readFile(dir + (fileName == CATALOG_FILE ? u"/catalog.sql"_s : u"/operations.sql"_s)));
    if (withDemo) {
        const QString demo = demoSection(readFile(dir + u"/demo.sql"_s), fileName);
        // A file without demo rows gets no second script, so an empty one is not run.
        if (!demo.trimmed().isEmpty())
            scripts.push_back(demo);
    }
    return scripts;
}

void createDatabases(const QString &server, const QString &directory, bool withDemo, bool force)
{
    if (server.trimmed().isEmpty() || directory.trimmed().isEmpty())
        throw Failure(u"Both the server and the directory are needed"_s);
    const QString dir = normalizedDirectory(directory);
    const QStringList files { CATALOG_FILE, OPERATIONS_FILE };
    const Fb::Login owner = ownerLogin();
    const QString programUser = Fb::Login::fromDeployment().user;
    if (programUser.trimmed().isEmpty())
        throw Failure(u"The programs' database login is not set (ISC_USER, or /etc/zorvel/dblogin.conf)"_s);

    // Read every script and check every target before anything is created.
    std::vector<std::vector<QString>> scripts;
    for (const QString &file : files)
        scripts.push_back(scriptsFor(file, withDemo));
    // Without force, the first existing file stops the run before anything is dropped. With force,
    // each one found is dropped here, ahead of all creation.
    for (const QString &file : files) {
        const QString database = Fb::Connection::databaseString(server, dir, file);
        if (!databaseExists(database, owner))
            continue;
        if (!force)
            throw Failure(database + u" already exists; use --force to replace it"_s);
        dropDatabase(database, owner);
    }

    QStringList created;
    try {
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString database = Fb::Connection::databaseString(server, dir, files.at(i));
            // scripts was filled in the order of files, so the same index belongs to the same
            // database.
            createDatabase(database, scripts.at(static_cast<size_t>(i)), owner, programUser);
            created << database;
        }
    } catch (...) {
        // Holds only completed databases. If the operations database fails, createDatabase drops
        // that one itself and this loop drops the catalog.
        for (const QString &database : std::as_const(created)) {
            try {
                dropDatabase(database, owner);
            } catch (const std::exception &) {
                // The first error is the one worth reporting.
            }
        }
        throw;
    }
}

std::vector<Maintenance> runMaintenance(const QString &server, const QString &directory)
{
    if (server.trimmed().isEmpty() || directory.trimmed().isEmpty())
        throw Failure(u"Both the server and the directory are needed"_s);
    const QString dir = normalizedDirectory(directory);
    const Fb::Login owner = ownerLogin();
    std::vector<Maintenance> done;
    for (const QString &file : { CATALOG_FILE, OPERATIONS_FILE }) {
        Maintenance pass;
        pass.database = Fb::Connection::databaseString(server, dir, file);
        Fb::Connection connection;
        connection.open(pass.database, owner);
        // Rows held in limbo would make the statistics scan fail.
        try {
            // The count is stored before the statistics run, so it is kept even if they fail on
            // limbo rows; indexesRecomputed then stays 0.
            pass.limboResolved = Fb::recoverLimbo(connection, owner);
            pass.indexesRecomputed = Fb::recomputeIndexStatistics(connection);
        } catch (const Fb::Error &e) {
            // Only a limbo error is noted in the result, and the loop goes on to the next
            // database. Any other error ends the whole pass, and no results are returned.
            if (e.kind() != Fb::Error::Kind::InLimbo)
                throw;
            pass.left = e.message();
        }
        done.push_back(pass);
    }
    return done;
}

} // namespace InitDb
