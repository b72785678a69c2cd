#include "platform/settings/store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace Settings {

namespace {

// Another station's program holding the lock longer than this is taken as dead.
constexpr int LOCK_WAIT_MS = 5000;

/// The file as lines, with what the parser needs to find sections and values again.
/// Lines are kept as they were, so comments and lines we do not understand survive a rewrite.
struct Document
{
    QStringList lines;
    bool bom = false;
};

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
        const auto header = sectionOf(doc.lines.at(i));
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
        if (sectionOf(doc.lines.at(i)))
            break;
        QString name, value;
        if (splitValue(doc.lines.at(i), &name, &value))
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
        if (sectionOf(doc.lines.at(i)))
            break;
        QString lineName, value;
        if (splitValue(doc.lines.at(i), &lineName, &value) && sameName(lineName, name))
            return i;
    }
    return -1;
}

Document parse(const QByteArray &bytes)
{
    Document doc;
    // Checked on the bytes: the UTF-8 decoder drops a leading byte-order mark by itself.
    doc.bom = bytes.startsWith("\xEF\xBB\xBF");
    QString text = QString::fromUtf8(doc.bom ? bytes.mid(3) : bytes);
    if (text.isEmpty())
        return doc;
    doc.lines = text.split(u'\n');
    // A final newline leaves an empty last element that is not a line of the file.
    if (doc.lines.last().isEmpty())
        doc.lines.removeLast();
    for (QString &line : doc.lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return doc;
}

QByteArray serialize(const Document &doc)
{
    QString text;
    for (const QString &line : doc.lines)
        text += line + u'\n';
    const QByteArray bytes = text.toUtf8();
    return doc.bom ? "\xEF\xBB\xBF" + bytes : bytes;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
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

namespace {

/// Reads the file as it is now. A missing file is an empty document; a file that exists but
/// cannot be read is an error, so a write never replaces settings it could not see.
std::optional<Document> load(const QString &path, QString *error)
{
    error->clear();
    QFile file(path);
    if (!file.exists())
        return Document {};
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"No se puede leer el archivo de configuración %1: %2"_s.arg(path, file.errorString());
        return std::nullopt;
    }
    return parse(file.readAll());
}

} // namespace

QString Store::readString(const QString &section, const QString &name, const QString &defaultValue) const
{
    const std::optional<Document> doc = load(m_filePath, &m_error);
    if (!doc)
        return defaultValue;
    const qsizetype index = findValue(*doc, findSection(*doc, section), name);
    if (index < 0)
        return defaultValue;
    QString lineName, value;
    splitValue(doc->lines.at(index), &lineName, &value);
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
    for (const QString &line : doc->lines) {
        const auto header = sectionOf(line);
        if (header && !header->isEmpty() && !result.contains(*header, Qt::CaseInsensitive))
            result << *header;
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

/// Replaces the file with the document in one step: readers see the old file or the new one,
/// never a half-written one. The new file keeps the old one's permissions and group, so the
/// operators' group can still write it after a member of it saved.
bool save(const QString &path, const Document &doc, QString *error)
{
    struct stat old
    {
    };
    const bool existed = ::stat(QFile::encodeName(path).constData(), &old) == 0;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = u"No se puede escribir el archivo de configuración %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = serialize(doc);
    if (file.write(bytes) != bytes.size()) {
        *error = u"No se puede escribir el archivo de configuración %1: %2"_s.arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = u"No se puede guardar el archivo de configuración %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    if (existed) {
        const QByteArray native = QFile::encodeName(path);
        // Best effort: a user outside the old group cannot hand the file to it, and the
        // write itself has succeeded.
        [[maybe_unused]] const int grouped = ::chown(native.constData(), static_cast<uid_t>(-1), old.st_gid);
        [[maybe_unused]] const int moded = ::chmod(native.constData(), old.st_mode & 07777);
    }
    return true;
}

} // namespace

bool Store::writeString(const QString &section, const QString &name, const QString &value)
{
    m_error.clear();
    if (!validSection(section, &m_error) || !validName(name, &m_error))
        return false;
    if (hasLineBreak(value)) {
        m_error = u"El valor \"%1\" no puede contener saltos de línea"_s.arg(name);
        return false;
    }
    return modify([&](QStringList &lines) {
        Document doc;
        doc.lines = lines;
        SectionRange range = findSection(doc, section);
        if (range.header < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << u'[' + section + u']';
            lines << name + u'=' + value;
            return;
        }
        const qsizetype index = findValue(doc, range, name);
        if (index >= 0) {
            // Keep the name as the file spells it.
            QString lineName, old;
            splitValue(lines.at(index), &lineName, &old);
            lines[index] = lineName + u'=' + value;
        } else {
            lines.insert(range.end, name + u'=' + value);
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
    return modify([&](QStringList &lines) {
        Document doc;
        doc.lines = lines;
        if (findSection(doc, section).header >= 0)
            return;
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << u'[' + section + u']';
    });
}

bool Store::modify(const std::function<void(QStringList &)> &change)
{
    // Two programs saving at once must not lose each other's value: the read, the change and
    // the replacement run under a lock file beside the settings.
    QLockFile lock(m_filePath + u".lock"_s);
    lock.setStaleLockTime(LOCK_WAIT_MS * 2);
    if (!lock.tryLock(LOCK_WAIT_MS)) {
        m_error = lock.error() == QLockFile::LockFailedError
            ? u"El archivo de configuración %1 está en uso"_s.arg(m_filePath)
            : u"No se puede escribir el archivo de configuración %1: permiso denegado o carpeta inexistente"_s.arg(
                m_filePath);
        return false;
    }
    std::optional<Document> doc = load(m_filePath, &m_error);
    if (!doc)
        return false;
    change(doc->lines);
    return save(m_filePath, *doc, &m_error);
}

} // namespace Settings
