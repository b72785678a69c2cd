#include "platform/settings/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QThread>

#include "platform/settings/store_p.h"
#include "platform/text/systemerror.h"

using namespace Qt::Literals::StringLiterals;

namespace Settings {

namespace {

// Another program holding the lock longer than this makes the write fail as "in use".
constexpr int LOCK_WAIT_MS = 5000;

using Detail::Document;

/// A line as text, without the carriage return of a CR LF ending.
QString textOf(const QByteArray &line)
{
    return QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
}

/// A new line as bytes, ending as the file's lines end.
QByteArray lineOf(const Document &doc, const QString &text)
{
    return doc.crlf ? text.toUtf8() + '\r' : text.toUtf8();
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isComment(QStringView trimmed)
{
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

/// The section a header line opens, or nullopt when the line is no header.
std::optional<QString> sectionOf(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.size() < 2 || !trimmed.startsWith(u'[') || !trimmed.endsWith(u']'))
        return std::nullopt;
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

/// Splits "name=value" at the first '='. The value is everything after it, untouched.
bool splitValue(const QString &line, QString *name, QString *value)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || isComment(trimmed))
        return false;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    *name = line.left(eq).trimmed();
    *value = line.mid(eq + 1);
    return !name->isEmpty();
}

/// Where a section sits in the document: its header line and the line after its last value.
struct SectionRange
{
    qsizetype header = -1;
    qsizetype end = -1; ///< insertion point for a new value
};

SectionRange findSection(const Document &doc, const QString &section)
{
    SectionRange range;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const auto header = sectionOf(textOf(doc.lines.at(i)));
        if (!header)
            continue;
        if (range.header >= 0)
            break; // the next section closes ours
        if (sameName(*header, section)) {
            range.header = i;
            range.end = i + 1;
        }
    }
    if (range.header < 0)
        return range;
    for (qsizetype i = range.header + 1; i < doc.lines.size(); ++i) {
        const QString line = textOf(doc.lines.at(i));
        if (sectionOf(line))
            break;
        QString name, value;
        if (splitValue(line, &name, &value))
            range.end = i + 1;
    }
    return range;
}

/// Index of the line holding the value, or -1.
qsizetype findValue(const Document &doc, const SectionRange &range, const QString &name)
{
    if (range.header < 0)
        return -1;
    for (qsizetype i = range.header + 1; i < doc.lines.size(); ++i) {
        const QString line = textOf(doc.lines.at(i));
        if (sectionOf(line))
            break;
        QString lineName, value;
        if (splitValue(line, &lineName, &value) && sameName(lineName, name))
            return i;
    }
    return -1;
}

Document parse(const QByteArray &bytes)
{
    Document doc;
    doc.bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = doc.bom ? bytes.mid(3) : bytes;
    if (body.isEmpty())
        return doc;
    doc.lines = body.split('\n');
    // A final newline leaves an empty last element that is not a line of the file.
    doc.finalNewline = body.endsWith('\n');
    if (doc.finalNewline)
        doc.lines.removeLast();
    doc.crlf = !doc.lines.isEmpty() && doc.lines.first().endsWith('\r');
    return doc;
}

QByteArray serialize(const Document &doc)
{
    QByteArray bytes = doc.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        bytes += doc.lines.at(i);
        if (i + 1 < doc.lines.size() || doc.finalNewline)
            bytes += '\n';
    }
    return bytes;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString systemError(int error)
{
    return Text::systemErrorText(error);
}

/// Closes a descriptor on every way out.
struct Descriptor
{
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f)
        : fd(f)
    {
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

/// Why an existing entry of the settings folder is not one we may read or replace: only a
/// regular file is, never a symbolic link (another user of the folder could point it at any
/// file) nor a device or pipe. Empty when it is fine.
QString refusedEntry(const QString &path, const struct stat &info)
{
    if (S_ISLNK(info.st_mode))
        return u"El archivo de configuración %1 es un enlace simbólico; no se usa"_s.arg(path);
    if (!S_ISREG(info.st_mode))
        return u"El archivo de configuración %1 no es un archivo normal; no se usa"_s.arg(path);
    return {};
}

/// Reads the file as it is now. A missing file is an empty document; a file that exists but
/// cannot be read, is no regular file or is damaged is an error, so a write never replaces
/// settings it could not see. `found` receives what was read, when it existed.
std::optional<Document> load(const QString &path, QString *error, std::optional<struct stat> *found = nullptr)
{
    error->clear();
    struct stat entry
    {
    };
    if (::lstat(native(path).constData(), &entry) != 0) {
        if (errno == ENOENT)
            return Document {};
        *error = u"No se puede leer el archivo de configuración %1: %2"_s.arg(path, systemError(errno));
        return std::nullopt;
    }
    if (QString refused = refusedEntry(path, entry); !refused.isEmpty()) {
        *error = refused;
        return std::nullopt;
    }
    // No link is followed and a pipe put there meanwhile does not block the open.
    const Descriptor file(::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened
    {
    };
    if (file.fd < 0 || ::fstat(file.fd, &opened) != 0) {
        *error = u"No se puede leer el archivo de configuración %1: %2"_s.arg(path, systemError(errno));
        return std::nullopt;
    }
    if (QString refused = refusedEntry(path, opened); !refused.isEmpty()) {
        *error = refused;
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = u"No se puede leer el archivo de configuración %1: %2"_s.arg(path, systemError(errno));
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    // A text file holds no NUL bytes: this is something else, or what is left of a crash.
    if (bytes.contains('\0')) {
        *error = u"El archivo de configuración %1 está dañado: no es un archivo de texto"_s.arg(path);
        return std::nullopt;
    }
    if (found)
        *found = opened;
    return parse(bytes);
}

} // namespace

QString Store::defaultPath()
{
    const QString fromEnvironment = qEnvironmentVariable("ZORVEL_SETTINGS");
    return fromEnvironment.isEmpty() ? u"/etc/zorvel/settings/settings.ini"_s : fromEnvironment;
}

Store::Store(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString Store::readString(const QString &section, const QString &name, const QString &defaultValue) const
{
    const std::optional<Document> doc = load(m_filePath, &m_error);
    if (!doc)
        return defaultValue;
    const qsizetype index = findValue(*doc, findSection(*doc, section), name);
    if (index < 0)
        return defaultValue;
    QString lineName, value;
    splitValue(textOf(doc->lines.at(index)), &lineName, &value);
    return value;
}

int Store::readInteger(const QString &section, const QString &name, int defaultValue) const
{
    const QString text = readString(section, name).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool Store::readBool(const QString &section, const QString &name, bool defaultValue) const
{
    // Stored as "1"/"0"; any other whole number reads as true when non-zero, as it always has.
    const QString text = readString(section, name).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value != 0 : defaultValue;
}

std::optional<QString> Store::readTrustedString(const QString &section, const QString &name) const
{
    std::optional<struct stat> opened;
    const std::optional<Document> doc = load(m_filePath, &m_error, &opened);
    if (!doc)
        return std::nullopt;
    const qsizetype index = findValue(*doc, findSection(*doc, section), name);
    if (index < 0)
        return QString();
    QString lineName, value;
    splitValue(textOf(doc->lines.at(index)), &lineName, &value);
    if (value.trimmed().isEmpty())
        return QString();
    // What was read is what was checked: the owner and mode of the descriptor read from.
    if (opened && (opened->st_uid != 0 || (opened->st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
        m_error = u"El archivo de configuración %1 no es solo de root (otros usuarios pueden modificarlo): "
                  u"el valor %2 no se usa"_s.arg(m_filePath, name);
        return std::nullopt;
    }
    return value;
}

bool Store::valueExists(const QString &section, const QString &name) const
{
    const std::optional<Document> doc = load(m_filePath, &m_error);
    return doc && findValue(*doc, findSection(*doc, section), name) >= 0;
}

QStringList Store::sections() const
{
    QStringList result;
    const std::optional<Document> doc = load(m_filePath, &m_error);
    if (!doc)
        return result;
    // Names seen so far, folded as sameName() compares them: a file of many sections lists in
    // one pass.
    QSet<QString> seen;
    for (const QByteArray &line : doc->lines) {
        const auto header = sectionOf(textOf(line));
        if (header && !header->isEmpty() && !seen.contains(header->toCaseFolded())) {
            seen.insert(header->toCaseFolded());
            result << *header;
        }
    }
    return result;
}

namespace {

bool validSection(const QString &section, QString *error)
{
    if (section.trimmed().isEmpty() || section.contains(u']') || hasLineBreak(section)) {
        *error = u"Nombre de sección no válido: \"%1\""_s.arg(section);
        return false;
    }
    return true;
}

bool validName(const QString &name, QString *error)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed != name || name.contains(u'=') || name.startsWith(u'[') || isComment(trimmed)
        || hasLineBreak(name)) {
        *error = u"Nombre de valor no válido: \"%1\""_s.arg(name);
        return false;
    }
    return true;
}

/// Writes all of `bytes`; false with errno set on failure.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return false;
        done += wrote;
    }
    return true;
}

/// Replaces the file with the document in one step: readers see the old file or the new one,
/// never a half-written one. The new content goes into a file of our own made beside it
/// (never opened through a link, written through its descriptor) and is renamed over the old
/// entry, so nothing is ever written through whatever the old entry points at. The new file
/// keeps the old one's permissions and group, so the operators' group can still replace it
/// after a member of it saved.
bool save(const QString &path, const Document &doc, const std::optional<struct stat> &old, QString *error)
{
    const QFileInfo info(path);
    QByteArray temporary = native(info.absolutePath() + u"/."_s + info.fileName() + u".XXXXXX"_s);
    const Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.fd < 0) {
        *error = Detail::writeFailure(path, errno);
        return false;
    }
    const QByteArray bytes = serialize(doc);
    bool written = writeAll(file.fd, bytes) && ::fsync(file.fd) == 0;
    if (written) {
        if (old) {
            // Best effort: a user outside the old group cannot hand the file to it.
            [[maybe_unused]] const int grouped = ::fchown(file.fd, static_cast<uid_t>(-1), old->st_gid);
            written = ::fchmod(file.fd, old->st_mode & 0666) == 0;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            written = ::fchmod(file.fd, 0666 & ~mask) == 0;
        }
    }
    if (!written || ::rename(temporary.constData(), native(path).constData()) != 0) {
        *error = Detail::writeFailure(path, errno);
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

/// The lock that makes read, change and replace one step among programs: an advisory lock on
/// "<file>.lock" beside the settings, opened without following links and only when it is a
/// regular file (nothing is ever written into it). The kernel drops it when its holder dies.
class WriteLock
{
public:
    bool acquire(const QString &settingsPath, QString *error)
    {
        const QString path = settingsPath + u".lock"_s;
        m_file.fd = ::open(native(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0664);
        if (m_file.fd < 0) {
            *error = errno == ELOOP
                ? u"El archivo de bloqueo %1 es un enlace simbólico; no se usa"_s.arg(path)
                : u"No se puede escribir el archivo de configuración %1: %2"_s.arg(settingsPath, systemError(errno));
            return false;
        }
        struct stat info
        {
        };
        if (::fstat(m_file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            *error = u"El archivo de bloqueo %1 no es un archivo normal; no se usa"_s.arg(path);
            return false;
        }
        for (int waited = 0;; waited += 20) {
            if (::flock(m_file.fd, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR) {
                *error = u"No se puede escribir el archivo de configuración %1: %2"_s.arg(
                    settingsPath, systemError(errno));
                return false;
            }
            if (waited >= LOCK_WAIT_MS) {
                *error = u"El archivo de configuración %1 está en uso"_s.arg(settingsPath);
                return false;
            }
            QThread::msleep(20);
        }
    }

private:
    Descriptor m_file; // closing it releases the lock
};

} // namespace

QString Detail::writeFailure(const QString &path, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return u"El disco está lleno: no se pudo guardar el archivo de configuración %1"_s.arg(path);
    return u"No se puede escribir el archivo de configuración %1: %2"_s.arg(path, systemError(error));
}

bool Store::writeString(const QString &section, const QString &name, const QString &value)
{
    m_error.clear();
    if (!validSection(section, &m_error) || !validName(name, &m_error))
        return false;
    if (hasLineBreak(value)) {
        m_error = u"El valor \"%1\" no puede contener saltos de línea"_s.arg(name);
        return false;
    }
    return modify([&](Document &doc) {
        const SectionRange range = findSection(doc, section);
        if (range.header < 0) {
            if (!doc.lines.isEmpty() && !textOf(doc.lines.last()).trimmed().isEmpty())
                doc.lines << lineOf(doc, QString());
            doc.lines << lineOf(doc, u'[' + section + u']');
            doc.lines << lineOf(doc, name + u'=' + value);
            return;
        }
        const qsizetype index = findValue(doc, range, name);
        if (index >= 0) {
            // Keep the name as the file spells it, and the line's own ending.
            const QByteArray &line = doc.lines.at(index);
            const qsizetype eq = line.indexOf('=');
            doc.lines[index] = line.left(eq + 1) + value.toUtf8() + (line.endsWith('\r') ? "\r" : "");
        } else {
            doc.lines.insert(range.end, lineOf(doc, name + u'=' + value));
        }
    });
}

bool Store::writeInteger(const QString &section, const QString &name, int value)
{
    return writeString(section, name, QString::number(value));
}

bool Store::writeBool(const QString &section, const QString &name, bool value)
{
    return writeString(section, name, value ? u"1"_s : u"0"_s);
}

bool Store::createSection(const QString &section)
{
    m_error.clear();
    if (!validSection(section, &m_error))
        return false;
    return modify([&](Document &doc) {
        if (findSection(doc, section).header >= 0)
            return;
        if (!doc.lines.isEmpty() && !textOf(doc.lines.last()).trimmed().isEmpty())
            doc.lines << lineOf(doc, QString());
        doc.lines << lineOf(doc, u'[' + section + u']');
    });
}

bool Store::modify(const std::function<void(Detail::Document &)> &change)
{
    // Two programs saving at once must not lose each other's value: the read, the change and
    // the replacement run under a lock beside the settings.
    WriteLock lock;
    if (!lock.acquire(m_filePath, &m_error))
        return false;
    std::optional<struct stat> old;
    std::optional<Document> doc = load(m_filePath, &m_error, &old);
    if (!doc)
        return false;
    const qsizetype before = doc->lines.size();
    change(*doc);
    // Lines added after a last line without its line feed need one between them.
    if (doc->lines.size() > before)
        doc->finalNewline = true;
    return save(m_filePath, *doc, old, &m_error);
}

bool Store::readable() const
{
    return load(m_filePath, &m_error).has_value();
}

} // namespace Settings
