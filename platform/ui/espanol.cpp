#include "platform/ui/espanol.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace Gui {

QLocale spanishLocale(const QLocale &machine)
{
    const QLocale::Territory territory = machine.territory();
    if (territory != QLocale::AnyTerritory) {
        // Qt falls back to Spain for a pair it does not know; only a real pair counts.
        const QLocale local(QLocale::Spanish, territory);
        if (local.language() == QLocale::Spanish && local.territory() == territory)
            return local;
    }
    return QLocale(QLocale::Spanish, QLocale::Mexico);
}

bool installSpanish(QCoreApplication &app)
{
    QLocale::setDefault(spanishLocale());
    // Owned by the application: a translator must live as long as the texts it serves.
    auto *translator = new QTranslator(&app);
    if (!translator->load(u"qtbase_es"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace Gui
