// zv_testtemplate create|drop DIRECTORY
//
// Makes (or drops) the template databases of a test run: the pair built from the scripts and an
// empty database, all with forced writes off. ctest runs it once before and once after the
// database tests (fixture zv_dbtemplate), which then copy the files instead of building each
// pair from the scripts.
#include <cstdio>
#include <exception>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "tests/support/testserver.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SERVER = u"localhost"_s;

QStringList templateFiles()
{
    return { InitDb::CATALOG_FILE, InitDb::OPERATIONS_FILE, Test::Server::EMPTY_FILE };
}

void dropTemplates(const QString &directory)
{
    for (const QString &file : templateFiles()) {
        if (!QFile::exists(directory + file))
            continue;
        Fb::Connection connection;
        Test::Server::dropQuietly(connection, Fb::Connection::databaseString(SERVER, directory, file));
    }
    QDir().rmdir(directory);
}

void createTemplates(const QString &directory)
{
    const Fb::Login owner = Test::Server::requireOwner();
    // What a run that stopped half-way left behind.
    dropTemplates(directory);
    if (!QDir().mkpath(directory))
        throw std::runtime_error("Cannot make the template directory " + directory.toStdString());
    ::chmod(QFile::encodeName(directory).constData(), 0777);

    InitDb::createDatabases(SERVER, directory, false);
    Test::Server::createEmpty(Fb::Connection::databaseString(SERVER, directory, Test::Server::EMPTY_FILE));
    for (const QString &file : templateFiles())
        Test::Server::setForcedWritesOff(Fb::Connection::databaseString(SERVER, directory, file), owner);
}

} // namespace

int main(int argc, char **argv)
{
    // InitDb finds the scripts beside the program.
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3 || (arguments.at(1) != u"create"_s && arguments.at(1) != u"drop"_s)) {
        std::fprintf(stderr, "usage: zv_testtemplate create|drop DIRECTORY\n");
        return 2;
    }
    const QString directory = InitDb::normalizedDirectory(arguments.at(2));
    try {
        if (arguments.at(1) == u"create"_s) {
            createTemplates(directory);
            std::printf("Template databases made in %s\n", qPrintable(directory));
        } else {
            dropTemplates(directory);
        }
    } catch (const std::exception &e) {
        const auto *error = dynamic_cast<const Fb::Error *>(&e);
        if (error && (error->kind() == Fb::Error::Kind::Login || error->kind() == Fb::Error::Kind::Unavailable))
            std::fprintf(stderr, "zv_testtemplate: %s\n", Test::Server::unreachable(*error).what());
        else
            std::fprintf(stderr, "zv_testtemplate: %s\n", e.what());
        if (arguments.at(1) == u"create"_s)
            dropTemplates(directory);
        return 1;
    }
    return 0;
}
