#pragma once

#include <QString>
#include <QtGlobal>

namespace Sys {

/// The program's log: every Qt message (qCWarning and friends, by logging category) is appended
/// to `zorvel.log` in a folder, with time, category and level. When the file passes `maxBytes`
/// it becomes `zorvel.log.1` (the older ones move up, the last is dropped), so the log never
/// holds more than `keep` + 1 files. Only one log is installed at a time; the previous message
/// handler is put back when it goes. Technical details of failures go here, never to the user.
class LogFile
{
public:
    explicit LogFile(const QString &folder, qint64 maxBytes = 1024 * 1024, int keep = 3);
    ~LogFile();
    Q_DISABLE_COPY_MOVE(LogFile)

    /// The user's state folder for the program: $XDG_STATE_HOME/zorvel, else ~/.local/state/zorvel.
    static QString defaultFolder();
    /// The file being written.
    QString fileName() const;
};

} // namespace Sys
