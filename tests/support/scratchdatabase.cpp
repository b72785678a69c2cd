/*
 * Gives each test a database file under a name of its own and has it dropped when the object goes.
 * The path is settled first, then the file is copied or created, and only then is the member
 * connection opened on it. Scripts run on that same connection, while connect() opens separate
 * ones that belong to the caller.
 */
#include "scratchdatabase.h"

#include <stdexcept>

#include <QFile>
#include <QFileInfo>

#include "platform/fb/error.h"
#include "platform/fb/script.h"
#include "tests/support/testserver.h"

using namespace Qt::Literals::StringLiterals;

namespace Test {

ScratchDatabase::ScratchDatabase()
    : m_connection(std::make_unique<Fb::Connection>())
{
    const Fb::Login login = Server::requireLogin();
    m_path = Server::scratchDirectory() + u"zv-"_s + Server::uniqueName() + u".fdb"_s;
    m_database = u"localhost:"_s + m_path;

    // Under ctest the run's empty template database is copied, which is cheaper than creating one.
    const QString templates = Server::templateDirectory();
    try {
        // A copy that reports failure falls back to creating the database, so the template is only
        // a shortcut.
        if (templates.isEmpty() || !Server::copyTemplate(templates + Server::EMPTY_FILE, m_path))
            Server::createEmpty(m_database);
        m_connection->open(m_database, login);
    } catch (const Fb::Error &e) {
        // The destructor does not run when the constructor throws, so a file already made is
        // removed here.
        QFile::remove(m_path);
        throw Server::unreachable(e);
    }
}

ScratchDatabase::~ScratchDatabase()
{
    Server::dropQuietly(*m_connection, m_database);
}

QString ScratchDatabase::directory() const
{
    return QFileInfo(m_path).absolutePath() + u'/';
}

QString ScratchDatabase::fileName() const
{
    return QFileInfo(m_path).fileName();
}

std::unique_ptr<Fb::Connection> ScratchDatabase::connect() const
{
    auto connection = std::make_unique<Fb::Connection>();
    connection->open(m_database);
    return connection;
}

void ScratchDatabase::runScript(const QString &script)
{
    Fb::runScript(*m_connection, script);
}

void ScratchDatabase::runScriptFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read script " + path.toStdString() + ": " + file.errorString().toStdString());
    runScript(QString::fromUtf8(file.readAll()));
}

} // namespace Test
