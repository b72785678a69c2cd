#pragma once

#include <memory>

#include <QString>

#include "platform/fb/connection.h"

namespace Test {

/// A fresh pair of databases, "CATAZORVEL.FDB" and "DATOSZORVEL.FDB", created from schema/
/// (no demo data; under ctest copied from the run's template pair, made once from schema/) in a
/// directory of their own on the local server, and dropped again. They are made as an
/// installation makes them: the owner login creates them and grants the role, and every
/// connection here is the programs' login with that role (data rights only), so the tests show
/// the program works without owning the databases.
///
/// Meant for a suite: create it in SetUpTestSuite and reset it in TearDownTestSuite (inside a
/// gtest fixture "Test::" names testing::Test, so write ::Test::TestDatabases). The
/// constructor throws with a message that says what to do when the server cannot be reached or
/// the login is missing, so the suite fails instead of being skipped:
///
///     static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
///     static void TearDownTestSuite() { s_db.reset(); }
///     void SetUp() override { ASSERT_TRUE(s_db) << "no test databases"; }
class TestDatabases
{
public:
    TestDatabases();
    ~TestDatabases();
    TestDatabases(const TestDatabases &) = delete;
    TestDatabases &operator=(const TestDatabases &) = delete;

    /// Open connections to the catalog and operations databases.
    Fb::Connection &cata() { return *m_cata; }
    Fb::Connection &datos() { return *m_datos; }

    /// "localhost", and the directory with its trailing separator, so that
    /// server + ":" + directory + "CATAZORVEL.FDB" names the catalog database.
    QString server() const;
    QString directory() const { return m_directory; }
    QString cataDatabase() const;
    QString datosDatabase() const;

    /// Further attachments (a second station); close them before the pair is dropped.
    std::unique_ptr<Fb::Connection> connectCata() const;
    std::unique_ptr<Fb::Connection> connectDatos() const;
    /// Attachments as the owner, for what only the owner may do (a test's own trigger).
    std::unique_ptr<Fb::Connection> connectCataAsOwner() const;
    std::unique_ptr<Fb::Connection> connectDatosAsOwner() const;

private:
    QString m_directory;
    std::unique_ptr<Fb::Connection> m_cata;
    std::unique_ptr<Fb::Connection> m_datos;
};

} // namespace Test
