#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "core/derechos/rightstree.h"

namespace Fb {
class Connection;
}
namespace Settings {
class Store;
}

namespace InitDb {

/// Login name of the first administrator unless the operator names another.
inline const QString DEFAULT_ADMIN = QStringLiteral("ADMIN");
/// The environment variable that may carry the administrator's password (for scripted setups).
inline constexpr char ADMIN_PASSWORD_VARIABLE[] = "ZORVEL_ADMIN_PASSWORD";

/// The rights list the template is made from: "derechos.txt" beside the program, otherwise the
/// source tree's resources/derechos.txt. Throws Failure when neither exists.
QString rightsListPath();

/// The tree of the rights list with every check box granted. Throws Failure for a list that
/// cannot be read or parsed.
RightsTree adminRights(const QString &rightsListPath);

/// Throws Failure unless `clave` can be typed in the login (1 to 10 characters, no blanks at
/// either end) and `password` has 1 to 10 characters, as the login's fields take them.
void checkAdmin(const QString &clave, const QString &password);

/// The administrator's password: from ZORVEL_ADMIN_PASSWORD when set, otherwise typed twice on
/// the terminal without echo. nullopt (with `error` set) when neither is possible or the two
/// typings differ.
std::optional<QString> adminPassword(QString *error);

/// Writes the first user of the catalog: `clave`, the name "Administrador", the hash of
/// `password` (never the password itself) and `rights` enciphered with the installation's key.
/// Throws Failure or Fb::Error.
void createFirstAdmin(Fb::Connection &cata, const QString &clave, const QString &password, const RightsTree &rights,
    const QByteArray &rightsKey);

/// What the first administrator needs, gathered before any database is created so that a missing
/// password, key or rights list stops the run before it changes anything.
struct AdminSetup
{
    QString clave;
    QString password;
    RightsTree rights;
    QByteArray rightsKey;
};

/// Reads the key text from the settings, the rights list and the password. Throws Failure.
AdminSetup prepareFirstAdmin(const QString &clave, const Settings::Store &settings);
/// Writes the administrator into the catalog database of `server` and `directory`.
void addFirstAdmin(const QString &server, const QString &directory, const AdminSetup &setup);

/// Writes the rights template "AccUsu.Elt" into `programFolder` from the rights list, enciphered
/// with the installation's key from the settings (every station of one installation needs it,
/// with the same key, to add and modify users). Throws Failure.
void writeRightsTemplate(const QString &programFolder, const Settings::Store &settings);

} // namespace InitDb
