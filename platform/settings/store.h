#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

namespace Settings {

namespace Detail {
struct Document;
}

/// The machine-wide settings store (the program's "registry"): an INI-style file whose sections
/// are the installed systems ("Zorvel") and whose values are strings kept verbatim (UTF-8, no
/// escaping). Names are compared without regard to case; a missing value gives the caller's
/// default. The file is read afresh for every read and rewritten atomically for every write,
/// so nothing holds it open between operations and other processes see each write whole.
/// Lines a write does not change keep their bytes. The store reads and replaces only a regular
/// file, never through a symbolic link (the folder is shared by the operators' group, so any
/// of them could plant one for a program run by another user or by root).
class Store
{
public:
    /// $ZORVEL_SETTINGS when set, otherwise /etc/zorvel/settings/settings.ini (a folder of its own,
    /// writable by the operators' group, since every write replaces the file beside a lock file).
    static QString defaultPath();

    explicit Store(QString filePath = defaultPath());

    QString filePath() const { return m_filePath; }

    QString readString(const QString &section, const QString &name, const QString &defaultValue = {}) const;
    /// Decimal text; a missing or unreadable value gives the default.
    int readInteger(const QString &section, const QString &name, int defaultValue) const;
    /// "1"/"0"; a missing or unreadable value gives the default.
    bool readBool(const QString &section, const QString &name, bool defaultValue) const;
    bool valueExists(const QString &section, const QString &name) const;
    /// A value that names a program to run or a folder that the owner login writes: taken only
    /// from a file that belongs to root and that no one else may write (checked on the file as
    /// opened and read). A missing value gives an empty text; one in any other file gives nullopt,
    /// with the reason in errorString().
    std::optional<QString> readTrustedString(const QString &section, const QString &name) const;

    /// Each write returns false (and sets errorString()) when the file could not be written.
    [[nodiscard]] bool writeString(const QString &section, const QString &name, const QString &value);
    [[nodiscard]] bool writeInteger(const QString &section, const QString &name, int value);
    [[nodiscard]] bool writeBool(const QString &section, const QString &name, bool value);
    /// Creates an empty section when missing.
    [[nodiscard]] bool createSection(const QString &section);

    /// False (with errorString()) when the file exists but cannot be used: unreadable, not a
    /// regular file (a symbolic link is refused), or damaged (not text). A missing file is fine:
    /// it reads as empty.
    bool readable() const;

    /// The sections (installed systems), in file order.
    QStringList sections() const;
    QString errorString() const { return m_error; }

private:
    /// Reads the file, lets change edit its lines and replaces the file, under a lock.
    bool modify(const std::function<void(Detail::Document &doc)> &change);

    QString m_filePath;
    mutable QString m_error;
};

} // namespace Settings
