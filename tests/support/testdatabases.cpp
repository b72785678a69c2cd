#include "testdatabases.h"

#include <cstdio>
#include <stdexcept>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include "platform/fb/error.h"
#include "tests/support/scratchdatabase.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace Test {

namespace {

void dropQuietly(Fb::Connection &connection, const QString &database)
{
    try {
        // Only the owner may drop them; the programs' login has data rights only.
        connection.close();
        connection.open(database, Fb::Login::owner());
        connection.drop();
    } catch (const Fb::Error &e) {
        // Usually another attachment the test left open. The file goes anyway where we may
        // remove it, so that /tmp does not fill up; the suite's results stand.
        std::fprintf(stderr, "TestDatabases: could not drop %s: %s\n", qPrintable(database), qPrintable(e.message()));
        connection.close();
        QFile::remove(database.mid(database.indexOf(u':') + 1));
    }
}

} // namespace

TestDatabases::TestDatabases()
    : m_cata(std::make_unique<Fb::Connection>())
    , m_datos(std::make_unique<Fb::Connection>())
{
    // Reaching the server at all: fails with the scratch database's clear message when not.
    QString scratchDirectory;
    {
        const ScratchDatabase probe;
        scratchDirectory = probe.directory();
    }

    // The files keep the names the program builds, so each pair gets a directory of its own,
    // writable by the server's user.
    m_directory = scratchDirectory + u"pair-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(13) + u'/';
    if (!QDir().mkpath(m_directory))
        throw std::runtime_error("Cannot make the test database directory " + m_directory.toStdString());
    ::chmod(m_directory.toLocal8Bit().constData(), 0777);

    try {
        InitDb::createDatabases(server(), m_directory, false);
        m_cata->open(cataDatabase());
        m_datos->open(datosDatabase());
    } catch (const std::exception &e) {
        QDir().rmdir(m_directory);
        throw std::runtime_error(std::string("Creating the test databases failed: ") + e.what());
    }
}

TestDatabases::~TestDatabases()
{
    dropQuietly(*m_cata, cataDatabase());
    dropQuietly(*m_datos, datosDatabase());
    QDir().rmdir(m_directory);
}

QString TestDatabases::server() const
{
    return u"localhost"_s;
}

QString TestDatabases::cataDatabase() const
{
    return Fb::Connection::databaseString(server(), m_directory, InitDb::CATALOG_FILE);
}

QString TestDatabases::datosDatabase() const
{
    return Fb::Connection::databaseString(server(), m_directory, InitDb::OPERATIONS_FILE);
}

std::unique_ptr<Fb::Connection> TestDatabases::connectCata() const
{
    auto connection = std::make_unique<Fb::Connection>();
    connection->open(cataDatabase());
    return connection;
}

std::unique_ptr<Fb::Connection> TestDatabases::connectDatos() const
{
    auto connection = std::make_unique<Fb::Connection>();
    connection->open(datosDatabase());
    return connection;
}

std::unique_ptr<Fb::Connection> TestDatabases::connectCataAsOwner() const
{
    auto connection = std::make_unique<Fb::Connection>();
    connection->open(cataDatabase(), Fb::Login::owner());
    return connection;
}

std::unique_ptr<Fb::Connection> TestDatabases::connectDatosAsOwner() const
{
    auto connection = std::make_unique<Fb::Connection>();
    connection->open(datosDatabase(), Fb::Login::owner());
    return connection;
}

} // namespace Test
