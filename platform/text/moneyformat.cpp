/*
 * Converts between decimal values and the text people read and type, following a locale's
 * separators and currency symbol. A LocaleFormat is filled from a QLocale and passed to the other
 * functions. Parsing strips sign and symbol, checks the grouping and collects the digits into one
 * scaled integer. Formatting goes the other way: a mask says how many digits to show, and its text
 * around the digits is kept. Masks are written with a comma and a point; the locale's own
 * separators come in only when a number is formatted.
 */
#include "platform/text/moneyformat.h"

#include <cstdint>
#include <limits>

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace Text {

namespace {

// The digits of a display mask: integer digits with optional grouping commas, then the decimals.
const QRegularExpression &maskDigits()
{
    // The integer part must end in # or 0, so a comma right after the digits is left to the
    // surrounding text.
    static const QRegularExpression DIGITS(u"[#0,]*[#0](?:\\.[#0]*)?"_s);
    return DIGITS;
}

} // namespace

LocaleFormat LocaleFormat::fromLocale(const QLocale &locale)
{
    LocaleFormat format;
    const QString point = locale.decimalPoint();
    format.decimalSeparator = point.isEmpty() ? QChar(u'.') : point.front();
    format.thousandsSeparator = locale.groupSeparator();
    format.currencySymbol = locale.currencySymbol(QLocale::CurrencySymbol);
    format.currencyFormat = 0;

    // Where the locale puts its symbol is read off a formatted positive amount.
    const QString sample = locale.toCurrencyString(1.0);
    const qsizetype symbolAt = format.currencySymbol.isEmpty() ? -1 : sample.indexOf(format.currencySymbol);
    qsizetype firstDigit = 0;
    while (firstDigit < sample.size() && !sample.at(firstDigit).isDigit())
        ++firstDigit;
    // Without a symbol or a digit in the sample there is no position to read, and the format stays
    // 0.
    if (symbolAt < 0 || firstDigit == sample.size())
        return format;
    auto hasSpace = [](const QString &text) {
        for (const QChar c : text) {
            if (c.isSpace())
                return true;
        }
        return false;
    };
    // Codes 0 and 1 put the symbol before and after the number, 2 and 3 do the same with a space.
    // "$1.00" has nothing between symbol and digit and gives 0; "1,00 €" has a blank after its
    // last digit and gives 3.
    if (symbolAt < firstDigit) {
        const qsizetype from = symbolAt + format.currencySymbol.size();
        format.currencyFormat = hasSpace(sample.mid(from, firstDigit - from)) ? 2 : 0;
    } else {
        qsizetype lastDigit = symbolAt - 1;
        while (lastDigit > firstDigit && !sample.at(lastDigit).isDigit())
            --lastDigit;
        format.currencyFormat = hasSpace(sample.mid(lastDigit + 1, symbolAt - lastDigit - 1)) ? 3 : 1;
    }
    return format;
}

LocaleFormat LocaleFormat::system()
{
    return fromLocale(QLocale::system());
}

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Whether `c` separates thousands in `locale`: a station grouping with a no-break space also
// takes the plain space a person types.
bool isGroupSeparator(QChar c, const LocaleFormat &locale)
{
    // With a separator that is empty or longer than one character, typed numbers may not be
    // grouped at all.
    if (locale.thousandsSeparator.size() != 1)
        return false;
    const QChar g = locale.thousandsSeparator.front();
    return c == g || (c == u' ' && (g == QChar(0x00A0) || g == QChar(0x202F)));
}

// `text` without the currency symbol written before or after the number (blanks around it too).
QString withoutSymbol(const QString &text, const LocaleFormat &locale)
{
    const QString &symbol = locale.currencySymbol;
    if (symbol.isEmpty())
        return text;
    if (text.startsWith(symbol))
        return text.mid(symbol.size()).trimmed();
    if (text.endsWith(symbol))
        return text.chopped(symbol.size()).trimmed();
    return text;
}

} // namespace

std::optional<Fb::Decimal> parseNumber(const QString &text, bool withSign, const LocaleFormat &locale)
{
    QString rest = text.trimmed();
    // Blank text counts as zero, not as an error.
    if (rest.isEmpty())
        return Fb::Decimal(0, 0);
    bool negative = false;
    // The sign is looked for before the symbol, so "-€5" is read but "€-5" is refused.
    if (rest.front() == u'-') {
        if (!withSign)
            return std::nullopt;
        negative = true;
        rest = rest.mid(1).trimmed();
    }
    rest = withoutSymbol(rest, locale);

    // Integer digits in groups of three where a separator is used at all, then the decimals.
    const qsizetype point = rest.indexOf(locale.decimalSeparator);
    const QString integer = point < 0 ? rest : rest.left(point);
    const QString fraction = point < 0 ? QString() : rest.mid(point + 1);
    // Either side of the separator may be missing, but not both: ",5" is 0.5 with a decimal comma,
    // while "," alone is refused.
    if (integer.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    qsizetype groupDigits = 0;
    bool grouped = false;
    QString digits;
    digits.reserve(rest.size());
    for (const QChar c : integer) {
        if (isAsciiDigit(c)) {
            digits.append(c);
            ++groupDigits;
            if (grouped && groupDigits > 3)
                return std::nullopt;
        } else if (isGroupSeparator(c, locale)) {
            // The first group has one to three digits and each later one exactly three. With a
            // point as separator "1.234.567" passes, "1234.567" fails here, and "12.34" fails
            // after the loop because its last group has two.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (grouped && groupDigits != 3)
        return std::nullopt;
    for (const QChar c : fraction) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        digits.append(c);
    }

    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    std::int64_t raw = 0;
    for (const QChar c : digits) {
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, so raw never overflows. After 922337203685477580 a 7 still
        // fits and gives the maximum; an 8 is refused. Since raw is never negative here, changing
        // its sign below cannot overflow either.
        if (raw > (MAX - digit) / 10)
            return std::nullopt;
        raw = raw * 10 + digit;
    }
    // "1.234,56" with a decimal comma arrives here as raw 123456 with 2 places.
    return Fb::Decimal(negative ? -raw : raw, int(fraction.size()));
}

QString currencyMask(const QString &mask, const LocaleFormat &locale)
{
    const QString &s = locale.currencySymbol;
    switch (locale.currencyFormat) {
    case 0: return s + mask;
    case 1: return mask + s;
    case 2: return s + u' ' + mask;
    case 3: return mask + u' ' + s;
    default: return {};
    }
}

QString formatMask(const Fb::Decimal &value, const QString &mask, const LocaleFormat &locale)
{
    const QRegularExpressionMatch match = maskDigits().match(mask);
    if (!match.hasMatch())
        return mask;
    const QString section = match.captured();
    const qsizetype point = section.indexOf(u'.');
    const QString integerPart = point < 0 ? section : section.left(point);
    const QString fractionPart = point < 0 ? QString() : section.mid(point + 1);
    // One comma anywhere in the integer part turns on grouping by threes; where it stands does not
    // matter.
    const bool grouping = integerPart.contains(u',');
    const auto minInteger = integerPart.count(u'0');
    const auto minFraction = fractionPart.count(u'0');
    // Both # and 0 count as places to round to; the zeros alone say how many digits must stay.
    const int places = int(fractionPart.size());

    const Fb::Decimal rounded = value.rescaled(places, Fb::Rounding::HalfUp);
    const std::int64_t raw = rounded.raw();
    // Negating as unsigned also gives the right magnitude for the smallest 64-bit value, which has
    // no positive counterpart.
    std::uint64_t magnitude = raw < 0 ? 0 - std::uint64_t(raw) : std::uint64_t(raw);
    std::uint64_t unit = 1;
    for (int i = 0; i < places; ++i)
        unit *= 10;

    const std::uint64_t whole = magnitude / unit;
    // A mask with no 0 before the point shows no integer digit for values under one: 0.5 in "#.00"
    // gives ".50".
    QString integerText = whole == 0 && minInteger == 0 ? QString() : QString::number(whole);
    if (integerText.size() < minInteger)
        integerText = QString(minInteger - integerText.size(), u'0') + integerText;
    if (grouping) {
        // Works from the right, so an insertion does not shift the places still to come: 1234567
        // is cut at 4 and then at 1.
        for (qsizetype at = integerText.size() - 3; at > 0; at -= 3)
            integerText.insert(at, locale.thousandsSeparator);
    }

    QString fractionText;
    if (places > 0) {
        // Restores leading zeros: 1.05 with two places leaves a remainder of 5, shown as "05".
        // Trailing zeros beyond the required ones then go, so 1.50 in "0.0#" ends as "1.5".
        fractionText = QString::number(magnitude % unit).rightJustified(places, u'0');
        while (fractionText.size() > minFraction && fractionText.endsWith(u'0'))
            fractionText.chop(1);
    }

    QString number = integerText;
    if (!fractionText.isEmpty())
        number += locale.decimalSeparator + fractionText;
    QString text = mask.left(match.capturedStart()) + number + mask.mid(match.capturedEnd());
    // Uses the rounded value, so -0.004 at two places shows no minus. The sign goes before the
    // whole text, symbol included.
    if (raw < 0)
        text.prepend(u'-');
    return text;
}

QString maskWithPlaces(const QString &mask, int places)
{
    const QRegularExpressionMatch match = maskDigits().match(mask);
    const bool grouping = match.hasMatch() && match.captured().contains(u',');
    // ",0" is enough to keep grouping, as formatMask only looks for a comma. "#,##0.00 €" with 3
    // places becomes ",0.000 €".
    QString digits = grouping ? u",0"_s : u"0"_s;
    if (places > 0)
        digits += u'.' + QString(places, u'0');
    if (!match.hasMatch())
        return mask + digits;
    return mask.left(match.capturedStart()) + digits + mask.mid(match.capturedEnd());
}

} // namespace Text
