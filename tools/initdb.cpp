#include "initdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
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
bool databaseExists(const QString &database)
{
    Fb::Connection probe;
    try {
        probe.open(database);
    } catch (const Fb::Error &e) {
        if (e.kind() == Fb::Error::Kind::Unavailable)
            return false;
        throw;
    }
    probe.close();
    return true;
}

void dropDatabase(const QString &database)
{
    Fb::Connection connection;
    connection.open(database);
    connection.drop();
}

void createDatabase(const QString &database, const std::vector<QString> &scripts)
{
    Fb::Connection connection;
    connection.create(database);
    try {
        // Indexes made on empty tables say nothing to the optimizer until their statistics are
        // computed again: after the schema, and after the demo rows.
        for (const QString &script : scripts) {
            Fb::runScript(connection, script);
            Fb::recomputeIndexStatistics(connection);
        }
    } catch (...) {
        connection.drop();
        throw;
    }
}

} // namespace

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
    for (const QString &dir : std::as_const(candidates)) {
        if (QFileInfo::exists(dir + u"/catalog.sql"_s))
            return QDir::cleanPath(dir);
    }
    throw Failure(u"The schema scripts were not found (looked in: "_s + candidates.join(u", "_s) + u")"_s);
}

QString normalizedDirectory(const QString &directory)
{
    if (directory.isEmpty() || directory.endsWith(u'/') || directory.endsWith(u'\\'))
        return directory;
    return directory + u'/';
}

QString demoSection(const QString &demoScript, const QString &fileName)
{
    static const QRegularExpression header(u"^--\\s*@database\\s+(\\S+)\\s*$"_s);
    QString section;
    bool inside = false;
    QStringList lines = demoScript.split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the script's final newline
    for (const QString &line : std::as_const(lines)) {
        const QRegularExpressionMatch m = header.match(line.trimmed());
        if (m.hasMatch()) {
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
    scripts.push_back(readFile(dir + (fileName == CATALOG_FILE ? u"/catalog.sql"_s : u"/operations.sql"_s)));
    if (withDemo) {
        const QString demo = demoSection(readFile(dir + u"/demo.sql"_s), fileName);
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

    // Read every script and check every target before anything is created.
    std::vector<std::vector<QString>> scripts;
    for (const QString &file : files)
        scripts.push_back(scriptsFor(file, withDemo));
    for (const QString &file : files) {
        const QString database = Fb::Connection::databaseString(server, dir, file);
        if (!databaseExists(database))
            continue;
        if (!force)
            throw Failure(database + u" already exists; use --force to replace it"_s);
        dropDatabase(database);
    }

    QStringList created;
    try {
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString database = Fb::Connection::databaseString(server, dir, files.at(i));
            createDatabase(database, scripts.at(static_cast<size_t>(i)));
            created << database;
        }
    } catch (...) {
        for (const QString &database : std::as_const(created)) {
            try {
                dropDatabase(database);
            } catch (const Fb::Error &) {
                // The first error is the one worth reporting.
            }
        }
        throw;
    }
}

} // namespace InitDb
