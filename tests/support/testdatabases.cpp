/*
 * Builds a pair of databases in a private directory, holds one open connection to each, and drops
 * both when the object ends. The constructor first tries to copy the template files and otherwise
 * builds the pair from the scripts. If a step after the directory is made throws, the constructor
 * undoes its own work, because C++ runs no destructor for an object whose constructor threw. Both
 * paths lead to the same database strings, derived from m_directory, which later connections and
 * the final drop use too.
 */
#include "testdatabases.h"

#include <stdexcept>

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "platform/fb/error.h"
#include "tests/support/testserver.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace Test {

TestDatabases::TestDatabases()
    : m_cata(std::make_unique<Fb::Connection>())
    , m_datos(std::make_unique<Fb::Connection>())
{
    // Asked for first, so that a missing login throws before any directory exists.
    const Fb::Login login = Server::requireLogin();

    // The files keep the names the program builds, so each pair gets a directory of its own,
    // writable by the server's user.
    m_directory = Server::scratchDirectory() + u"pair-"_s + Server::uniqueName() + u'/';
    if (!QDir().mkpath(m_directory))
        throw std::runtime_error("Cannot make the test database directory " + m_directory.toStdString());
    ::chmod(QFile::encodeName(m_directory).constData(), 0777);

    const QStringList files { InitDb::CATALOG_FILE, InitDb::OPERATIONS_FILE };
    try {
        // Under ctest the run's template pair is copied; run by hand, or by a user who may not
        // read the server's files, the pair is built from the scripts.
        const QString templates = Server::templateDirectory();
        // The copy is all or nothing. If the first file is copied and the second returns false,
        // copied ends false, the first copy is removed below and both databases are built from the
        // scripts.
        bool copied = !templates.isEmpty();
        for (const QString &file : files) {
            if (copied)
                copied = Server::copyTemplate(templates + file, m_directory + file);
        }
        if (!copied) {
            for (const QString &file : files)
                QFile::remove(m_directory + file);
            InitDb::createDatabases(server(), m_directory, false);
            // Copies come from templates that already have forced writes off, so only a pair built
            // here needs this. It must run before the two connections open, because nobody else
            // may be attached.
            Server::setForcedWritesOff(cataDatabase(), Server::requireOwner());
            Server::setForcedWritesOff(datosDatabase(), Server::requireOwner());
        }
        m_cata->open(cataDatabase(), login);
        m_datos->open(datosDatabase(), login);
    } catch (const std::exception &e) {
        // The connections are closed before their files are deleted, and the directory goes last
        // because rmdir removes only an empty one.
        m_cata->close();
        m_datos->close();
        for (const QString &file : files)
            QFile::remove(m_directory + file);
        QDir().rmdir(m_directory);
        // A refused login or an unavailable server gets the message that says what to do; other
        // errors keep their own text.
        if (const auto *error = dynamic_cast<const Fb::Error *>(&e);
            error && (error->kind() == Fb::Error::Kind::Login || error->kind() == Fb::Error::Kind::Unavailable))
            throw Server::unreachable(*error);
        throw std::runtime_error(std::string("Creating the test databases failed: ") + e.what());
    }
}

TestDatabases::~TestDatabases()
{
    // dropQuietly closes the connection and opens it again as the owner. If a file remains after
    // that, rmdir fails and the directory stays.
    Server::dropQuietly(*m_cata, cataDatabase());
    Server::dropQuietly(*m_datos, datosDatabase());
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
