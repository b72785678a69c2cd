#pragma once

#include <QString>

namespace Settings {
class Store;
}

namespace InitDb {

/// Writes one "NAME=VALUE" text into section Zorvel of the settings unless a value of that
/// name is already there (names compared without regard to case, as the programs compare
/// them). Goes through the settings store, so it never writes through a link planted in the
/// settings folder. With `replace`, a value already there is replaced. Returns whether it
/// wrote; throws Failure for a text without "=" or a write the store refused.
bool writeDefaultSetting(Settings::Store &settings, const QString &nameValue, bool replace = false);

} // namespace InitDb
