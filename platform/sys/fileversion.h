#pragma once

#include <QString>

namespace Sys {

/// The owner and type of the version note the build puts into the program's executables
/// (an ELF note section "Zorvel", type 1, holding "major.minor.release.build").
inline constexpr char VERSION_NOTE_OWNER[] = "Zorvel";
inline constexpr unsigned VERSION_NOTE_TYPE = 1;

/// The version of an executable as four numbers joined by points, read from its version
/// note; empty when the file does not exist, is not an ELF file or carries no such note.
QString fileVersion(const QString &path);

} // namespace Sys
