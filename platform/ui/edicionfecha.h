#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

class QDateTimeEdit;
class QWidget;

namespace Gui {

/// How every window shows a day, a time and a moment: one way, with a four-digit year.
inline constexpr char16_t FORMATO_FECHA[] = u"dd/MM/yyyy";
inline constexpr char16_t FORMATO_HORA[] = u"HH:mm";
inline constexpr char16_t FORMATO_HORA_SEGUNDOS[] = u"HH:mm:ss";

QString textoFecha(const QDate &fecha);
QString textoFechaHora(const QDateTime &momento, bool segundos = true);

/// The one set-up of a date, time or date-and-time edit. The format follows the edit's sections
/// (day/month/year with four digits, hours:minutes with or without seconds) unless one is given.
/// Tab and Shift+Tab leave the edit for the next (previous) field instead of walking its sections
/// (Enter does what it does in any field of the window: the next field or the default button);
/// the first digit typed after entering it by the keyboard starts the value again from its first
/// section (a time's later sections go to 0), so "18" typed in 16:59 reads 18:00.
void preparaEdicionFecha(QDateTimeEdit *edit, const QString &formato = {});

/// Moves the focus to the next (or previous) field of the window that takes Tab, skipping `campo`
/// and whatever lies inside it. Returns false when there is none.
bool enfocaSiguiente(QWidget *campo, bool adelante = true);

} // namespace Gui
