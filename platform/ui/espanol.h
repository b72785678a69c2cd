#pragma once

#include <QLocale>

class QCoreApplication;

namespace Gui {

/// The Spanish of the station's country: Spanish with the territory of `machine` when Qt knows
/// Spanish there (es_AR, es_US, ...), otherwise Spanish of Mexico. Whatever language the machine
/// speaks, the program's dates and names are Spanish.
QLocale spanishLocale(const QLocale &machine = QLocale::system());

/// Makes the program Spanish whatever the machine's language: `spanishLocale()` becomes the
/// default locale (dates, day and month names) and Qt's own texts (file dialog, edit menus,
/// standard buttons) are translated. Call once, after the application object exists and before
/// any window is made. Returns false when Qt's Spanish translation is not installed; the
/// locale is set anyway. Money separators stay the station's (`Text::LocaleFormat::system()`).
bool installSpanish(QCoreApplication &app);

} // namespace Gui
