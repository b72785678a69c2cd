/*
 * Prepares and writes the first administrator of a new installation, and writes the rights
 * template a station needs. prepareFirstAdmin gathers the key, the rights list and the password
 * into an AdminSetup without touching a database; addFirstAdmin later opens the catalog as owner
 * and inserts the user through createFirstAdmin, so the catalog's schema must exist by then.
 * writeRightsTemplate stands apart: it needs only the settings and the rights list. Problems found
 * here are thrown as Failure.
 */
#include "tools/firstadmin.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "core/usuarios/password.h"
#include "platform/fb/connection.h"
#include "platform/settings/store.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace InitDb {

namespace {

/// One line typed on the terminal with the echo switched off; nullopt at end of input.
std::optional<QString> readHidden(const char *prompt)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved {};
    // tcgetattr fails when the input is not a terminal; the line is then read without touching any
    // terminal mode.
    const bool tty = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        // Only ECHO is cleared, so line editing such as backspace keeps working. TCSAFLUSH also
        // discards keys typed before the prompt.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool ended = false;
    for (int c = std::fgetc(stdin);; c = std::fgetc(stdin)) {
        // End of input after some characters still yields those characters; only end of input on
        // an empty line gives nullopt. Pressing Enter alone gives an empty string, which is a
        // different result.
        if (c == EOF) {
            ended = line.empty();
            break;
        }
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (tty)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter key was not echoed, so the cursor is moved to the next line here.
    std::fputc('\n', stderr);
    if (ended)
        return std::nullopt;
    // A line ending in CR LF would otherwise leave the CR as part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

QString rightsListPath()
{
    // applicationDirPath needs an application object, so without one only the source tree is
    // searched.
    if (QCoreApplication::instance()) {
        const QString besideProgram = QCoreApplication::applicationDirPath() + u"/derechos.txt"_s;
        if (QFileInfo::exists(besideProgram))
            return besideProgram;
    }
    const QString source = QStringLiteral(ZORVEL_SOURCE_DIR) + u"/resources/derechos.txt"_s;
    if (QFileInfo::exists(source))
        return source;
    throw Failure(u"The rights list derechos.txt was found neither beside the program nor in the source tree"_s);
}

RightsTree adminRights(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(u"Cannot read the rights list %1: %2"_s.arg(path, file.errorString()));
    RightsTree tree;
    QString error;
    if (!LeeListaDerechos(QString::fromUtf8(file.readAll()), tree, &error))
        throw Failure(u"The rights list %1 is not valid: %2"_s.arg(path, error));
    // Only nodes in the Unchecked state are changed; a node in another state keeps it.
    for (int i = 0; i < tree.size(); ++i)
        if (tree.node(i).state == RightsTree::Unchecked)
            tree.setState(i, RightsTree::Checked);
    return tree;
}

void checkAdmin(const QString &clave, const QString &password)
{
    // Comparing with the trimmed text finds blanks at the ends: " ANA" trims to "ANA", which
    // differs, so it is refused. A blank in the middle is accepted.
    if (clave.isEmpty() || clave.size() > 10 || clave.trimmed() != clave)
        throw Failure(u"The administrator's name must have 1 to 10 characters and no blanks at either end"_s);
    if (password.isEmpty() || password.size() > 10)
        throw Failure(u"The administrator's password must have 1 to 10 characters"_s);
}

std::optional<QString> adminPassword(QString *error)
{
    // A variable that is set but empty counts as set: the empty password is returned without
    // prompting, and prepareFirstAdmin then refuses it through checkAdmin.
    if (const char *fromEnvironment = std::getenv(ADMIN_PASSWORD_VARIABLE))
        return QString::fromLocal8Bit(fromEnvironment);
    if (!::isatty(STDIN_FILENO)) {
        *error = u"No terminal to type the administrator's password on; set %1"_s.arg(
            QString::fromLatin1(ADMIN_PASSWORD_VARIABLE));
        return std::nullopt;
    }
    const std::optional<QString> first = readHidden("Administrator's password: ");
    if (!first) {
        *error = u"No password was typed"_s;
        return std::nullopt;
    }
    const std::optional<QString> second = readHidden("Type it again: ");
    if (!second || *second != *first) {
        *error = u"The two passwords differ"_s;
        return std::nullopt;
    }
    return first;
}

void createFirstAdmin(Fb::Connection &cata, const QString &clave, const QString &password, const RightsTree &rights,
    const QByteArray &rightsKey)
{
    // Checked again although prepareFirstAdmin has done it, since this function can be called
    // directly with other values.
    checkAdmin(clave, password);
    if (rightsKey.isEmpty())
        throw Failure(u"The key text of the rights files is not set"_s);
    // The values travel as parameters, so a quote in the name cannot break the statement.
    cata.execute(u"Insert Into Usuarios (Clave, Passwd, Nombre, Acceso) Values (:CLAVE, :PASSWD, :NOMBRE, :ACCESO)"_s,
        { { u"CLAVE"_s, clave }, { u"PASSWD"_s, hashPassword(password) }, { u"NOMBRE"_s, u"Administrador"_s },
            { u"ACCESO"_s, GuardaArbol(rights, rightsKey) } });
}

AdminSetup prepareFirstAdmin(const QString &clave, const Settings::Store &settings)
{
    AdminSetup setup;
    setup.clave = clave;
    // The key and the rights list come before the password, so the operator is not asked to type
    // anything when one of them is missing.
    const std::optional<QByteArray> key = claveDerechos(settings);
    if (!key)
        throw Failure(u"The setting %1 (section Zorvel) with the key text of the rights files is missing in %2"_s.arg(
            QString::fromUtf16(RIGHTS_KEY_SETTING), settings.filePath()));
    setup.rightsKey = *key;
    setup.rights = adminRights(rightsListPath());
    QString error;
    const std::optional<QString> password = adminPassword(&error);
    if (!password)
        throw Failure(error);
    setup.password = *password;
    checkAdmin(setup.clave, setup.password);
    return setup;
}

void addFirstAdmin(const QString &server, const QString &directory, const AdminSetup &setup)
{
    Fb::Connection cata;
    cata.open(Fb::Connection::databaseString(server, directory, CATALOG_FILE), ownerLogin());
    createFirstAdmin(cata, setup.clave, setup.password, setup.rights, setup.rightsKey);
    cata.close();
}

// The key must be the one used for the rights in the Usuarios row; both this function and
// prepareFirstAdmin take it from claveDerechos.
void writeRightsTemplate(const QString &programFolder, const Settings::Store &settings)
{
    const std::optional<QByteArray> key = claveDerechos(settings);
    if (!key)
        throw Failure(
            u"The settings hold no rights key (ClaveDerechos in section Zorvel of "_s + settings.filePath() + u")"_s);
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QString error;
    const QString file = folder + QString::fromUtf16(ACCUSU_FILE);
    if (!EscribePlantillaDerechos(rightsListPath(), file, *key, &error))
        throw Failure(error);
    // Written by root (the demo's creation), it stays the program folder owner's: that user's own
    // later runs write it again.
    struct stat carpeta {};
    // Only root can give a file away, so other users skip this step. The conditions run in order:
    // stat fills in the folder's owner before lchown uses it. lchown acts on a link itself and not
    // on its target.
    if (::geteuid() == 0 && ::stat(QFile::encodeName(folder).constData(), &carpeta) == 0
        && ::lchown(QFile::encodeName(file).constData(), carpeta.st_uid, carpeta.st_gid) != 0) {
        throw Failure(u"Cannot give "_s + file + u" to the owner of its folder"_s);
    }
}

} // namespace InitDb
