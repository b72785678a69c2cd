/*
 * Supplies the database fixtures with logins, scratch paths, template copies and the calls that
 * prepare or drop a database. A template is copied as a plain file, outside the server, and then
 * handed to the user who owns the original, so that the server can open it. Missing logins and
 * failed copies are thrown as std::runtime_error with a readable message, while dropQuietly
 * reports database errors on stderr because it runs during cleanup. Turning forced writes off goes
 * straight to the Firebird client interface, which needs its objects released by hand.
 */
#include "testserver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include "platform/fb/error.h"

using namespace Qt::Literals::StringLiterals;

namespace Test::Server {

namespace {

// Closes a descriptor on every path.
class Descriptor
{
public:
    // Takes ownership of the descriptor. A negative value from a failed open is accepted, and the
    // destructor then closes nothing.
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, and by then it could belong to another file.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The error number is a parameter because building the message or cleaning up could change errno
// first.
std::runtime_error copyFailure(const QString &what, const QString &path, int error)
{
    return std::runtime_error("Copying the template database failed (" + what.toStdString() + " " + path.toStdString()
        + "): " + std::strerror(error));
}

// In the kernel where the file system can (no bytes through us), else by reading and writing.
bool copyContents(int in, int out, off_t size)
{
    // Both loops count down the same value. The null offsets below make the kernel advance the
    // descriptors' own positions, so the second loop carries on exactly where the first one
    // stopped.
    off_t left = size;
    while (left > 0) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
        if (copied > 0) {
            left -= copied;
            continue;
        }
        // Zero means the source ended before the size measured at the start. The call sets no
        // errno for that, so EIO gives the caller something to report.
        if (copied == 0) {
            errno = EIO;
            return false;
        }
        // These codes mean that this way of copying does not work here, so the read and write loop
        // takes over. Others, such as a full disk, end the copy.
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            return false;
        break;
    }
    char buffer[1 << 16];
    while (left > 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            errno = EIO;
        if (got <= 0)
            return false;
        // A write may take less than it was given. With 65536 bytes read and 40000 written, the
        // next turn writes the other 25536 from offset 40000.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0)
                return false;
            done += put;
        }
        left -= got;
    }
    return true;
}

} // namespace

QString scratchDirectory()
{
    // The static initializer runs once per process, so later calls only return the stored path.
    static const QString directory = []() -> QString {
        const QString path = u"/tmp/zorvel-tests"_s;
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 01777);
        return path + u'/';
    }();
    return directory;
}

QString uniqueName()
{
    // Id128 gives 32 hexadecimal digits without braces or dashes, which fit into a file name as
    // they are.
    return QUuid::createUuid().toString(QUuid::Id128);
}

Fb::Login requireLogin()
{
    Fb::Login login = Fb::Login::fromDeployment();
    if (login.user.isEmpty() || login.password.isEmpty()) {
        throw std::runtime_error("No database login: set ISC_USER/ISC_PASSWORD or make /etc/zorvel/dblogin.conf "
                                 "(or $ZORVEL_DBLOGIN) readable — run scripts/firebird.sh");
    }
    return login;
}

Fb::Login requireOwner()
{
    Fb::Login owner = Fb::Login::owner();
    if (owner.user.isEmpty() || owner.password.isEmpty()) {
        throw std::runtime_error("No owner login for test databases: make /etc/zorvel/dbowner.conf (or "
                                 "$ZORVEL_DBOWNER) readable — run scripts/firebird.sh as root and the tests as root");
    }
    return owner;
}

void createEmpty(const QString &database)
{
    const Fb::Login login = requireLogin();
    Fb::Connection connection;
    connection.create(database, requireOwner());
    for (const char *privilege : { "create table", "create view", "create procedure", "create function",
             "create sequence", "create exception", "create domain", "drop database" }) {
        // A quoted name is matched exactly, while Firebird stores unquoted names in upper case,
        // hence toUpper. A quote inside the name is doubled: ana"b becomes "ANA""B".
        connection.execute(u"grant "_s + QString::fromLatin1(privilege) + u" to user \""_s
            + QString(login.user.toUpper()).replace(u'"', u"\"\""_s) + u'"');
    }
}

std::runtime_error unreachable(const Fb::Error &error)
{
    // Every kind except Login gets the "not reachable" text, so callers check for Login or
    // Unavailable before they call this.
    const std::string hint = error.kind() == Fb::Error::Kind::Login
        ? "The database login was refused at localhost:3050 — check the login from scripts/firebird.sh: "
        : "Firebird server not reachable at localhost:3050 — run scripts/firebird.sh: ";
    return std::runtime_error(hint + error.message().toStdString());
}

QString templateDirectory()
{
    const QString directory = qEnvironmentVariable("ZORVEL_TEST_TEMPLATE");
    if (directory.isEmpty() || directory.endsWith(u'/'))
        return directory;
    return directory + u'/';
}

bool copyTemplate(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const Descriptor in(::open(from.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        // Only a refused permission returns false and lets the caller build the database instead.
        // This happens before the target is created, so there is nothing to clean up. A missing
        // template throws.
        if (errno == EACCES)
            return false;
        throw copyFailure(u"reading"_s, source, errno);
    }
    struct stat info
    {
    };
    if (::fstat(in.get(), &info) != 0)
        throw copyFailure(u"reading"_s, source, errno);

    // O_EXCL makes an existing target an error instead of overwriting it. The file stays private
    // to this user until the contents are complete.
    const Descriptor out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        throw copyFailure(u"creating"_s, target, errno);
    // errno is saved before unlink, which may change it. The partial target is removed, so a
    // failed copy leaves no file that looks like a database.
    const auto fail = [&](const QString &what) {
        const int error = errno;
        ::unlink(to.constData());
        return copyFailure(what, target, error);
    };
    if (!copyContents(in.get(), out.get(), info.st_size))
        throw fail(u"writing"_s);
    // The server's user must own the copy (to drop it in the sticky scratch folder); a user who
    // may not give files away makes it writable instead.
    if (::fchown(out.get(), info.st_uid, info.st_gid) == 0) {
        // The mask keeps the permission bits and drops the file type: 0100660 becomes 0660.
        if (::fchmod(out.get(), info.st_mode & 07777) != 0)
            throw fail(u"setting the mode of"_s);
    } else if (::fchmod(out.get(), 0666) != 0) {
        throw fail(u"setting the mode of"_s);
    }
    return true;
}

void setForcedWritesOff(const QString &database, const Fb::Login &login)
{
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    // This wrapper turns an error status into an FbException, so the calls below need no check
    // after each one.
    ThrowStatusWrapper status(master->getStatus());
    IXpbBuilder *dpb = nullptr;
    IProvider *provider = nullptr;
    IAttachment *attachment = nullptr;
    try {
        dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, login.user.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_password, login.password.toUtf8().constData());
        // Firebird stores this setting in the database itself, so attaching once and detaching is
        // enough, and later connections find it in force.
        dpb->insertInt(&status, isc_dpb_force_write, 0);
        provider = master->getDispatcher();
        attachment = provider->attachDatabase(
            &status, database.toUtf8().constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        // A successful detach also releases the attachment. The pointer is cleared so that the
        // handler below cannot release it a second time.
        attachment->detach(&status);
        attachment = nullptr;
    } catch (const FbException &e) {
        char text[512];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        // The pointers start as null, so only what was obtained before the failure is released.
        if (attachment)
            attachment->release();
        if (provider)
            provider->release();
        if (dpb)
            dpb->dispose();
        status.dispose();
        throw std::runtime_error("Turning forced writes off on " + database.toStdString() + " failed: " + text);
    }
    provider->release();
    dpb->dispose();
    status.dispose();
}

void dropQuietly(Fb::Connection &connection, const QString &database)
{
    try {
        // Only the owner may drop them; the programs' login has data rights only.
        connection.close();
        connection.open(database, Fb::Login::owner());
        connection.drop();
    } catch (const Fb::Error &e) {
        // Usually another attachment the test left open. The file goes anyway where we may
        // remove it, so that /tmp does not fill up; the test's results stand.
        std::fprintf(stderr, "Test databases: could not drop %s: %s\n", qPrintable(database), qPrintable(e.message()));
        connection.close();
        // Cuts the server name off: in "localhost:/tmp/x" the colon is at index 9, so the path
        // starts at 10. Without a colon, indexOf gives -1 and the whole string is used.
        QFile::remove(database.mid(database.indexOf(u':') + 1));
    }
}

} // namespace Test::Server
