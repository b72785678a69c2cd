#pragma once

#include <stdexcept>

#include <QString>

#include "platform/fb/connection.h"

namespace Fb {
class Error;
}

/// What the database fixtures share: the scratch folder, the login, the run's template
/// databases and copying them. Not for the tests themselves.
namespace Test::Server {

/// The empty database file of the template folder, copied by ScratchDatabase.
inline const QString EMPTY_FILE = QStringLiteral("EMPTY.FDB");

/// "/tmp/zorvel-tests/", made on first use and writable by everybody (sticky), because the
/// server's own user writes the databases there.
QString scratchDirectory();

/// A name no other test process on this machine will pick.
QString uniqueName();

/// The deployment login; throws with what to do when there is none.
Fb::Login requireLogin();

/// The owner login of the databases (root's alone); throws with what to do when there is none.
Fb::Login requireOwner();

/// Creates an empty database as the owner does and lets the programs' login build what a
/// data-layer test needs in this database only (tables, procedures, sequences…); everything
/// else the tests do runs as the programs' login.
void createEmpty(const QString &database);

/// A failure to reach or log into the server, as a message that says what to do.
std::runtime_error unreachable(const Fb::Error &error);

/// The run's template folder (environment ZORVEL_TEST_TEMPLATE, set by ctest), ending in "/";
/// empty when the program runs outside ctest.
QString templateDirectory();

/// Copies the template database `source` to the new file `target`, owned by the server's user
/// like the template (or writable by everybody where we may not hand it over). Returns false,
/// leaving nothing behind, when the template cannot be read by this user; throws when it is
/// missing or the copy fails.
bool copyTemplate(const QString &source, const QString &target);

/// Turns forced writes off: a test database is thrown away, so a write need not reach the disk
/// before the statement returns. Nobody else may be attached.
void setForcedWritesOff(const QString &database, const Fb::Login &login);

/// Drops a database through the server, or removes its file when the server cannot (another
/// attachment still open). Reports what went wrong on stderr; never throws.
void dropQuietly(Fb::Connection &connection, const QString &database);

} // namespace Test::Server
