#pragma once

#include <QString>

namespace Settings {

/// A program named by the settings, as it may be run.
struct TrustedProgram
{
    QString path; ///< the program with every link resolved: what is run (empty when refused)
    QString refusal; ///< why it may not run; empty when it may
};

/// Whether the program that `path` names may be run on the settings' word: an absolute path to a
/// regular file that belongs to root and that no one else may write, in folders of root's that no
/// one else may write either (a folder with the sticky bit, as /tmp, lets no one replace root's
/// file). Links are resolved first, and the program is run by the resolved path.
TrustedProgram trustedProgram(const QString &path);

} // namespace Settings
