#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace Settings {

/// The machine-wide settings store (the program's "registry"): an INI-style file whose sections
/// are the installed systems ("Zorvel") and whose values are strings kept verbatim (UTF-8, no
/// escaping). Names are compared without regard to case; a missing value gives the caller's
/// default. The file is read afresh for every read and rewritten atomically for every write,
/// so nothing holds it open between operations and other processes see each write whole.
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

    /// Each write returns false (and sets errorString()) when the file could not be written.
    [[nodiscard]] bool writeString(const QString &section, const QString &name, const QString &value);
    [[nodiscard]] bool writeInteger(const QString &section, const QString &name, int value);
    [[nodiscard]] bool writeBool(const QString &section, const QString &name, bool value);
    /// Creates an empty section when missing.
    [[nodiscard]] bool createSection(const QString &section);

    /// The sections (installed systems), in file order.
    QStringList sections() const;
    QString errorString() const { return m_error; }

private:
    /// Reads the file, lets change edit its lines and replaces the file, under a lock file.
    bool modify(const std::function<void(QStringList &lines)> &change);

    QString m_filePath;
    mutable QString m_error;
};

} // namespace Settings
