#pragma once

#include <memory>

#include <QString>

#include "platform/fb/connection.h"

namespace Test {

/// An empty database of its own for one test on the local server (under ctest a copy of the
/// run's empty template database), dropped again.
///
/// The constructor throws (failing the test with a message that says how to start the server)
/// when the server cannot be reached or the deployment login is missing: database tests never
/// pass by being skipped.
class ScratchDatabase
{
public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    /// "localhost:/tmp/zorvel-tests/<unique>.fdb"
    QString database() const { return m_database; }
    /// The server name, directory and file name as Connection::databaseString glues them.
    QString server() const { return QStringLiteral("localhost"); }
    QString directory() const;
    QString fileName() const;

    /// The connection the database was made (or copied) with; it stays open for the test.
    Fb::Connection &connection() { return *m_connection; }
    /// A further attachment of its own (for a second station); close it before the database is dropped.
    std::unique_ptr<Fb::Connection> connect() const;

    /// Runs a script through Fb::runScript, e.g. a schema file.
    void runScript(const QString &script);
    void runScriptFile(const QString &path);

private:
    QString m_path;
    QString m_database;
    std::unique_ptr<Fb::Connection> m_connection;
};

} // namespace Test
