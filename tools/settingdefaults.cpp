/*
 * Stores one NAME=VALUE text; failures throw, so false only means an existing value was kept.
 */
#include "tools/settingdefaults.h"

#include "platform/settings/store.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace InitDb {

bool writeDefaultSetting(Settings::Store &settings, const QString &nameValue, bool replace)
{
    const qsizetype eq = nameValue.indexOf(u'=');
    // Zero is refused too: "=5" has no name.
    if (eq <= 0)
        throw Failure(u"A setting is written as NAME=VALUE: "_s + nameValue);
    const QString section = u"Zorvel"_s;
    const QString name = nameValue.left(eq);
    // Checked before the lookup, so unreadable settings throw whatever `replace` says.
    if (!settings.readable())
        throw Failure(settings.errorString());
    if (!replace && settings.valueExists(section, name))
        return false;
    // Only the first "=" splits: "A=b=c" stores "b=c" under A.
    if (!settings.writeString(section, name, nameValue.mid(eq + 1)))
        throw Failure(settings.errorString());
    return true;
}

} // namespace InitDb
