#include "scratchdatabase.h"

#include <atomic>
#include <stdexcept>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "platform/fb/error.h"
#include "platform/fb/script.h"

using namespace Qt::Literals::StringLiterals;

namespace Test {

namespace {

// Owned by the test runner but written by the server's own user.
const QString SCRATCH_DIR = u"/tmp/zorvel-tests"_s;

void ensureScratchDir()
{
    QDir().mkpath(SCRATCH_DIR);
    ::chmod(SCRATCH_DIR.toLocal8Bit().constData(), 01777);
}

} // namespace

ScratchDatabase::ScratchDatabase()
    : m_connection(std::make_unique<Fb::Connection>())
{
    ensureScratchDir();
    m_path = SCRATCH_DIR + u"/zv-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(13) + u".fdb"_s;
    m_database = u"localhost:"_s + m_path;

    const Fb::Login login = Fb::Login::fromDeployment();
    if (login.user.isEmpty() || login.password.isEmpty()) {
        throw std::runtime_error("No database login: set ISC_USER/ISC_PASSWORD or make /etc/zorvel/dblogin.conf "
                                 "(or $ZORVEL_DBLOGIN) readable — run scripts/firebird.sh");
    }
    const Fb::Login owner = Fb::Login::owner();
    if (owner.user.isEmpty() || owner.password.isEmpty()) {
        throw std::runtime_error(
            "No owner login for test databases: make /etc/zorvel/dbowner.conf (or $ZORVEL_DBOWNER) "
            "readable — run scripts/firebird.sh as root and the tests as root");
    }
    try {
        // The owner creates it, as an installation does, and lets the programs' login build
        // what a data-layer test needs in this database only; everything else here runs as
        // the programs' login.
        m_connection->create(m_database, owner);
        for (const char *privilege : { "create table", "create view", "create procedure", "create function",
                 "create sequence", "create exception", "create domain", "drop database" }) {
            m_connection->execute(u"grant "_s + QString::fromLatin1(privilege) + u" to user \""_s
                + QString(login.user.toUpper()).replace(u'"', u"\"\""_s) + u'"');
        }
        m_connection->close();
        m_connection->open(m_database, login);
    } catch (const Fb::Error &e) {
        const std::string hint = e.kind() == Fb::Error::Kind::Login
            ? "The database login was refused at localhost:3050 — check the login from scripts/firebird.sh: "
            : "Firebird server not reachable at localhost:3050 — run scripts/firebird.sh: ";
        throw std::runtime_error(hint + e.message().toStdString());
    }
}

ScratchDatabase::~ScratchDatabase()
{
    try {
        if (!m_connection->isOpen())
            m_connection->open(m_database);
        m_connection->drop();
    } catch (const Fb::Error &) {
        // Another attachment is still open; the file goes anyway so /tmp does not fill up.
        m_connection->close();
        QFile::remove(m_path);
    }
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
