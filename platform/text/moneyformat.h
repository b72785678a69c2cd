#pragma once

#include <optional>

#include <QChar>
#include <QLocale>
#include <QString>

#include "platform/fb/decimal.h"

namespace Text {

/// How the station writes numbers and money: decimal and thousands separators, currency symbol
/// and where the symbol goes. Passed in, so the routines never read the machine's locale themselves.
struct LocaleFormat
{
    QChar decimalSeparator = u'.';
    QString thousandsSeparator = QStringLiteral(",");
    QString currencySymbol = QStringLiteral("$");
    /// Positive currency format: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int currencyFormat = 0;

    /// The separators, symbol and symbol placement of a Qt locale.
    static LocaleFormat fromLocale(const QLocale &locale);
    /// The format of the station (QLocale::system()); what the program uses.
    static LocaleFormat system();

    friend bool operator==(const LocaleFormat &, const LocaleFormat &) = default;
};

/// The number typed in `text`, read strictly as `locale` writes numbers: digits, thousands
/// separators only between groups of three integer digits, the decimal separator at most once,
/// with `withSign` a leading "-", and the currency symbol before or after the number; blanks at
/// either end are ignored and an empty text reads 0. Anything else (a letter, a separator out of
/// place, a second decimal separator, more than 18 digits) gives nullopt: the text is never read
/// as some other number. The result keeps as many decimal places as were typed.
std::optional<Fb::Decimal> parseNumber(const QString &text, bool withSign, const LocaleFormat &locale);

/// A display mask with the currency symbol placed as the locale's currency format says
/// (",0.00" -> "$,0.00" for code 0); empty for an unknown format code.
QString currencyMask(const QString &mask, const LocaleFormat &locale);

/// `value` written through a display mask such as "$,0.00", ",0" or "0.00 %": "," anywhere in
/// the digits asks for thousands separators, "0" is a digit always written, "#" a digit written
/// only when significant, "." places the decimals; other characters are copied. Rounded half away
/// from zero to the decimals of the mask; a negative amount starts with "-". A mask without
/// digits comes back as it is.
QString formatMask(const Fb::Decimal &value, const QString &mask, const LocaleFormat &locale);

/// `mask` with its digits replaced by an integer part of at least one digit (grouped when the
/// mask groups) and exactly `places` decimals: "$,0" with 2 places is "$,0.00". A mask without
/// digits gets them at its end, so an empty mask gives the plain number.
QString maskWithPlaces(const QString &mask, int places);

} // namespace Text
