/*
 * Checks helpers for text, numbers, money and network addresses by running inputs against expected
 * results, mostly from tables. Two handmade formats, one with a decimal point and one with a
 * decimal comma, keep many of the expected texts apart from Qt's locale data, while other cases
 * build their format from real Qt locales. Amounts are exact decimals, a raw integer plus a count
 * of places, and the money tests cover typed text, rounding, capping and the masked text on
 * display. Each table loop opens a trace for its row, so a failure tells which input caused it.
 */
#include <optional>

#include <gtest/gtest.h>

#include <QLocale>

#include "core/rutinas/rutinas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Code 0 puts the symbol straight before the digits, as in $1,234.50.
LocaleFormat pointLocale()
{
    return LocaleFormat { u'.', u","_s, u"$"_s, 0 };
}

// The mirror case: separators swapped, and code 3 puts the symbol after the digits and a blank, as
// in 1.234,50 €.
LocaleFormat commaLocale()
{
    return LocaleFormat { u',', u"."_s, u"€"_s, 3 };
}

// Exact: same digits and same number of places.
void expectDecimal(const std::optional<Fb::Decimal> &actual, std::int64_t raw, int scale)
{
    // A fatal assertion returns from this helper only, which is enough to keep the two reads below
    // away from an empty optional. The calling test goes on with its next row.
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(actual->raw(), raw);
    EXPECT_EQ(actual->scale(), scale);
}

} // namespace

TEST(TextoANumero, ReadsATypedTextStrictlyByTheStationsFormatOrRefusesIt)
{
    // The stations' own formats: point decimal (C, es_MX) and comma decimal (es_ES).
    const struct
    {
        const char *name;
        LocaleFormat format;
        bool commaDecimal;
    } formats[] = {
        { "C", LocaleFormat::fromLocale(QLocale::c()), false },
        { "es_MX", LocaleFormat::fromLocale(QLocale(QLocale::Spanish, QLocale::Mexico)), false },
        { "es_ES", LocaleFormat::fromLocale(QLocale(QLocale::Spanish, QLocale::Spain)), true },
        { "point, $ before", pointLocale(), false },
        { "comma, € after", commaLocale(), true },
    };
    // The value expected is raw divided by ten to the scale: { true, 1500, 3 } is 1.500 and {
    // true, 1500, 0 } is 1500.
    struct Read
    {
        bool number;
        std::int64_t raw = 0;
        int scale = 0;
    };
    // Refused text. It differs from { true, 0, 0 }, which is what an empty field reads as.
    const Read NO { false };
    const struct
    {
        const char16_t *typed;
        // Whether a leading minus is allowed. It must come first and once, so "5-3" and "--5" are
        // refused even when this is true.
        bool conSigno;
        // The same text may mean two numbers. "1,500" is 1500 here, because a comma followed by
        // exactly three digits groups thousands, and 1.500 in the next column. "1,5" has no full
        // group, so only the comma station reads it.
        Read point; // read by a point-decimal station
        Read comma; // read by a comma-decimal station
    } cases[] = {
        { u"1,5", false, NO, { true, 15, 1 } },
        { u"1.5", false, { true, 15, 1 }, NO },
        { u"1,500", false, { true, 1500, 0 }, { true, 1500, 3 } },
        { u"1.500", false, { true, 1500, 3 }, { true, 1500, 0 } },
        { u"1,5,0", false, NO, NO },
        { u"1.5.0", false, NO, NO },
        { u"12a", false, NO, NO },
        { u"1 5", false, NO, NO },
        { u"12,34,567", false, NO, NO },
        { u",500", false, NO, { true, 500, 3 } },
        { u"1,2345", false, NO, { true, 12345, 4 } },
        { u"1,234,567", false, { true, 1234567, 0 }, NO },
        { u"1.234.567", false, NO, { true, 1234567, 0 } },
        { u"1,234.5", false, { true, 12345, 1 }, NO },
        { u"1.234,5", false, NO, { true, 12345, 1 } },
        { u"1,234.5,6", false, NO, NO },
        { u"  25 ", false, { true, 25, 0 }, { true, 25, 0 } },
        { u"", false, { true, 0, 0 }, { true, 0, 0 } },
        { u".5", false, { true, 5, 1 }, NO },
        { u"5.", false, { true, 5, 0 }, NO },
        { u"007", false, { true, 7, 0 }, { true, 7, 0 } },
        { u".", false, NO, NO },
        { u"-5", true, { true, -5, 0 }, { true, -5, 0 } },
        { u"-5", false, NO, NO }, // never read as 5 where no sign is allowed
        { u"-", true, NO, NO },
        { u"5-3", true, NO, NO },
        { u"--5", true, NO, NO },
        { u"12345678901234567890", true, NO, NO },
    };
    // Every text runs under every format, so the Qt locales must give the same readings as the
    // handmade formats with the same separator.
    for (const auto &f : formats) {
        for (const auto &c : cases) {
            const QString typed = QString::fromUtf16(c.typed);
            SCOPED_TRACE(std::string(f.name) + " \"" + typed.toStdString() + "\"" + (c.conSigno ? " signed" : ""));
            const Read &expected = f.commaDecimal ? c.comma : c.point;
            // In the refusal branch below, the message dereferences the result only when the check
            // fails, which is just when it holds a value.
            const std::optional<Fb::Decimal> read = TextoANumero(typed, c.conSigno, f.format);
            if (expected.number)
                expectDecimal(read, expected.raw, expected.scale);
            else
                EXPECT_FALSE(read.has_value()) << read->toString().toStdString();
        }
    }
}

TEST(TextoANumero, TakesTheStationsCurrencySymbolWhereItsFormatPutsIt)
{
    // The symbol and the thousands separator are dropped, and both typed decimals count, so the
    // scale is 2 and the trailing zero stays in the raw 123450.
    expectDecimal(TextoANumero(u"$1,234.50"_s, false, pointLocale()), 123450, 2);
    // The minus goes before the symbol, and the sign has to be allowed by the second argument.
    expectDecimal(TextoANumero(u"-$12.75"_s, true, pointLocale()), -1275, 2);
    expectDecimal(TextoANumero(u"1.234,50 €"_s, false, commaLocale()), 123450, 2);
    EXPECT_FALSE(TextoANumero(u"$1,234.50"_s, false, commaLocale()).has_value()) << "not this station's symbol";
    // Digits are not gathered from between other characters: this is refused, not read as 73.
    EXPECT_FALSE(TextoANumero(u"abc 7 x 3"_s, false, pointLocale()).has_value());
}

TEST(ExtraeCampo, SplitsAtEverySeparatorInUse)
{
    struct Case
    {
        const char16_t *text;
        char16_t separator;
        // Fields count from one. Zero and numbers past the last field give an empty text.
        int n;
        const char16_t *field;
    };
    const Case cases[] = {
        { u"a|b|c", u'|', 1, u"a" },
        { u"a|b|c", u'|', 2, u"b" },
        { u"a|b|c", u'|', 3, u"c" },
        { u"a|b|c", u'|', 4, u"" },
        { u"1|Cancelar Ventas|2|", u'|', 3, u"2" },
        { u"1|Cancelar Ventas|2|", u'|', 4, u"" },
        { u"abc", u'|', 1, u"abc" },
        { u"abc", u'|', 2, u"" },
        { u"1,5,12", u',', 2, u"5" },
        { u",5", u',', 1, u"" },
        { u"1,,3", u',', 2, u"" },
        { u"1,,3", u',', 3, u"3" },
        { u"FOLIO;CONSE", u';', 1, u"FOLIO" },
        { u"FOLIO;CONSE", u';', 2, u"CONSE" },
        { u"select * from VENTAS", u' ', 1, u"select" },
        { u"select * from VENTAS", u' ', 4, u"VENTAS" },
        { u"a|b", u'|', 0, u"" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " field " + std::to_string(c.n));
        // An empty result does not tell an empty field from a missing one: field 2 of "1,,3"
        // exists and field 4 of "a|b|c" does not, yet both compare equal to "". A null QString
        // also equals an empty one, so either would pass.
        EXPECT_EQ(ExtraeCampo(QString::fromUtf16(c.text), c.n, QChar(c.separator)), QString::fromUtf16(c.field));
    }
}

TEST(PosicionSeparador, CountsFromOneAndGivesZeroWhenMissing)
{
    // The last argument picks which separator to find. In "a|b|c" the first is the second
    // character and the second is the fourth; there is no third, hence 0, which can never be a
    // real position.
    EXPECT_EQ(PosicionSeparador(u"a|b|c"_s, u'|', 1), 2);
    EXPECT_EQ(PosicionSeparador(u"a|b|c"_s, u'|', 2), 4);
    EXPECT_EQ(PosicionSeparador(u"a|b|c"_s, u'|', 3), 0);
    EXPECT_EQ(PosicionSeparador(u""_s, u'|', 1), 0);
}

TEST(Recorta, RemovesOnlyBlanksAtTheAskedEnds)
{
    // The tab marks where trimming stops. Only the blank after it is removed on the right; the tab
    // and the blank before it stay, so a trim that took all white space would fail here.
    const QString text = u"  a b \t "_s;
    EXPECT_EQ(Recorta(text), u"a b \t"_s);
    EXPECT_EQ(RecortaDerecha(text), u"  a b \t"_s);
    EXPECT_EQ(RecortaIzquierda(text), u"a b \t "_s);
    EXPECT_EQ(Recorta(u"    "_s), QString());
}

TEST(RellenaIzquierda, FillsToWidthOnly)
{
    EXPECT_EQ(RellenaIzquierda(u"5"_s, 2, u"0"_s), u"05"_s);
    // A text already wider than asked is returned whole, never cut.
    EXPECT_EQ(RellenaIzquierda(u"123"_s, 2, u"0"_s), u"123"_s);
    EXPECT_EQ(RellenaIzquierda(u""_s, 3, u"*"_s), u"***"_s);
    // The width sets how many copies of the filler are added, not the final length. One character
    // out of 3 leaves two copies of "ab", so the result has five characters.
    EXPECT_EQ(RellenaIzquierda(u"7"_s, 3, u"ab"_s), u"abab7"_s);
}

TEST(NumeroALetra, WritesAmountsUpToNineDigits)
{
    struct Case
    {
        std::int64_t n;
        const char16_t *words;
    };
    // The number is read in groups of three digits: 12345678 is 12 millions, 345 thousands and
    // 678. Exactly 1000 is "Mil" alone, while 1001 begins with "Un Mil". Exactly one hundred is
    // "Cien", but 101 starts with "Ciento". Negative numbers and anything above 999999999 give an
    // empty text.
    const Case cases[] = {
        { 0, u"Cero" },
        { 1, u"Un" },
        { 15, u"Quince" },
        { 16, u"Dieciseis" },
        { 20, u"Veinte" },
        { 21, u"Veintiun" },
        { 26, u"Veintiseis" },
        { 30, u"Treinta" },
        { 31, u"Treinta y Un" },
        { 99, u"Noventa y Nueve" },
        { 100, u"Cien" },
        { 101, u"Ciento Un" },
        { 255, u"Doscientos Cincuenta y Cinco" },
        { 500, u"Quinientos" },
        { 999, u"Novecientos Noventa y Nueve" },
        { 1000, u"Mil" },
        { 1001, u"Un Mil Un" },
        { 1500, u"Un Mil Quinientos" },
        { 2000, u"Dos mil" },
        { 2015, u"Dos mil Quince" },
        { 21000, u"Veintiun mil" },
        { 45300, u"Cuarenta y Cinco mil Trescientos" },
        { 100000, u"Cien mil" },
        { 250075, u"Doscientos Cincuenta mil Setenta y Cinco" },
        { 1000000, u"Un millon" },
        { 1000001, u"Un millon Un" },
        { 1001000, u"Un millon Un mil" },
        { 2500000, u"Dos millones Quinientos mil" },
        { 12345678, u"Doce millones Trescientos Cuarenta y Cinco mil Seiscientos Setenta y Ocho" },
        { 100000000, u"Cien millones" },
        { 999999999,
            u"Novecientos Noventa y Nueve millones Novecientos Noventa y Nueve mil Novecientos Noventa y Nueve" },
        { 1000000000, u"" },
        { -5, u"" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NumeroALetra(c.n), QString::fromUtf16(c.words));
    }
}

TEST(NumeroALetra, WordTablesGiveNothingOutsideTheirRange)
{
    // The arguments sit one step outside each table: -1 and 100 for the tens, 99 and 1000 for the
    // hundreds.
    EXPECT_EQ(DecenasALetra(100), QString());
    EXPECT_EQ(DecenasALetra(-1), QString());
    EXPECT_EQ(CentenasALetra(99), QString());
    EXPECT_EQ(CentenasALetra(1000), QString());
}

TEST(FormatoMoneda, PlacesTheSymbolForEachCurrencyFormat)
{
    // The index is the currency code: 0 before, 1 after, 2 before with a blank, 3 after with a
    // blank. Code 4 stands for an unknown one and gives an empty mask. The loop below runs to the
    // last index, so both must change together.
    const QString expected[] = { u"$,0.00"_s, u",0.00$"_s, u"$ ,0.00"_s, u",0.00 $"_s, QString() };
    for (int code = 0; code < 5; ++code) {
        SCOPED_TRACE(code);
        const LocaleFormat locale { u'.', u","_s, u"$"_s, code };
        EXPECT_EQ(FormatoMoneda(u",0.00"_s, locale), expected[code]);
    }
}

TEST(FormateaMascara, WritesAmountsThroughDisplayMasks)
{
    struct Case
    {
        std::int64_t raw;
        int scale;
        // In a mask the comma always means grouping and the point always means decimals, whatever
        // the station uses; the locale only decides which characters are written. A "0" keeps its
        // digit and a "#" drops a zero, so 10.50 through "0.##" is 10.5.
        const char16_t *mask;
        bool commaLocale;
        const char16_t *shown;
    };
    // Rounding works on the exact decimal: raw 1005 at scale 3 is 1.005 and gives 1.01, where a
    // binary double, slightly below 1.005, would give 1.00. The percent sign is plain text in the
    // mask, so 10.5 is not multiplied by a hundred.
    const Case cases[] = {
        { 12345, 1, u"$,0.00", false, u"$1,234.50" },
        { 123450, 2, u",0.00 €", true, u"1.234,50 €" },
        { 123456789, 2, u"$,0", false, u"$1,234,568" }, // half away from zero
        { 5, 1, u"$,0", false, u"$1" },
        { -5, 1, u"$,0", false, u"-$1" },
        { -4, 1, u"$,0", false, u"$0" }, // rounds to zero: no sign
        { 0, 0, u"$,0.00", false, u"$0.00" },
        { -100000, 2, u"$,0.00", false, u"-$1,000.00" },
        { 1005, 3, u",0.00", false, u"1.01" },
        { 105, 1, u"0.00 %", false, u"10.50 %" },
        { 1050, 2, u"0.##", false, u"10.5" },
        { 50, 2, u"#.00", false, u".50" },
        { 1234567, 0, u"0", false, u"1234567" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.shown).toStdString());
        EXPECT_EQ(FormateaMascara(Fb::Decimal(c.raw, c.scale), QString::fromUtf16(c.mask),
                      c.commaLocale ? commaLocale() : pointLocale()),
            QString::fromUtf16(c.shown));
    }
}

TEST(MoneyDisplay, FollowsTheDecimalsParameter)
{
    const LocaleFormat locale = pointLocale();
    // Only "S" among these values brings two decimals; an unset parameter acts like "N".
    EXPECT_EQ(MascaraMoneda(u"S"_s, locale), u"$,0.00"_s);
    EXPECT_EQ(MascaraMoneda(u"N"_s, locale), u"$,0"_s);
    EXPECT_EQ(MascaraMoneda(QString(), locale), u"$,0"_s);
    // A missing amount shows as nothing, not as zero.
    EXPECT_EQ(MuestraImporte(std::nullopt, MascaraMoneda(u"S"_s, locale), locale), QString());
    // Fb::money takes hundredths, so 1250 is 12.50, which the mask without decimals rounds to 13.
    EXPECT_EQ(MuestraImporte(Fb::money(1250), MascaraMoneda(u"N"_s, locale), locale), u"$13"_s);
    EXPECT_EQ(FormatoImporte(Fb::money(15500), 2, locale), u"$155.00"_s);
    EXPECT_EQ(FormatoImporte(Fb::money(15550), 0, locale), u"$156"_s);
    EXPECT_EQ(FormatoImporte(Fb::money(123450), 2, commaLocale()), u"1.234,50 €"_s);
}

TEST(MoneyEdit, RoundsToTheDecimalsAndCapsAtTheMaximum)
{
    struct Case
    {
        Fb::Decimal value;
        int places;
        Fb::Decimal maximum;
        Fb::Decimal kept;
    };
    // With a maximum of 25.999 and no decimals, 30 is cut to 25: rounding the maximum to 26 would
    // let the amount pass the limit.
    const Case cases[] = {
        { Fb::Decimal(10040, 2), 0, {}, Fb::Decimal(100, 0) }, { Fb::Decimal(10050, 2), 0, {}, Fb::Decimal(101, 0) },
        { Fb::Decimal(-10050, 2), 0, {}, Fb::Decimal(-101, 0) }, { Fb::Decimal(12345, 3), 2, {}, Fb::Decimal(1235, 2) },
        { Fb::Decimal(500, 0), 2, Fb::money(25000), Fb::money(25000) },
        { Fb::Decimal(250, 0), 2, Fb::money(25000), Fb::money(25000) },
        { Fb::Decimal(24999, 2), 2, Fb::money(25000), Fb::money(24999) },
        { Fb::Decimal(1000000, 0), 2, {}, Fb::money(100000000) }, // 0 = no limit
        { Fb::Decimal(30, 0), 0, Fb::Decimal(25999, 3), Fb::Decimal(25, 0) }, // cap never above the maximum
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " max " + c.maximum.toString().toStdString());
        const Fb::Decimal kept = AjustaImporte(c.value, c.places, c.maximum);
        EXPECT_EQ(kept, c.kept);
        // The scale is checked separately, so an amount given as 250 must come back with two
        // places even when its value does not change.
        EXPECT_EQ(kept.scale(), c.places);
    }
}

TEST(MoneyEdit, ReadsATypedAmount)
{
    const LocaleFormat locale = pointLocale();
    // 1234.567 is read in full first and then rounded to two places, giving 1234.57.
    EXPECT_EQ(LeeImporte(u"$1,234.567"_s, 2, {}, locale), std::optional(Fb::Decimal(123457, 2)));
    EXPECT_EQ(LeeImporte(u"-20"_s, 2, {}, locale), std::optional(Fb::Decimal(-2000, 2)));
    // An amount over the maximum is lowered to it, here from 900 to 500.00, while unreadable text
    // gives no value at all.
    EXPECT_EQ(LeeImporte(u"900"_s, 2, Fb::money(50000), locale), std::optional(Fb::money(50000)));
    EXPECT_FALSE(LeeImporte(u"1.2.3"_s, 2, {}, locale).has_value());
}

TEST(LocaleFormat, ReadsSymbolPlacementFromQtLocales)
{
    struct Case
    {
        QLocale::Language language;
        QLocale::Territory territory;
        QChar decimal;
        int code;
    };
    const Case cases[] = {
        { QLocale::Spanish, QLocale::Mexico, u'.', 0 },
        { QLocale::English, QLocale::UnitedStates, u'.', 0 },
        { QLocale::German, QLocale::Germany, u',', 3 },
        { QLocale::Spanish, QLocale::Spain, u',', 3 },
    };
    for (const Case &c : cases) {
        const QLocale locale(c.language, c.territory);
        SCOPED_TRACE(locale.name().toStdString() + " " + locale.toCurrencyString(1.0).toStdString());
        const LocaleFormat format = LocaleFormat::fromLocale(locale);
        EXPECT_EQ(format.decimalSeparator, c.decimal);
        // The expected symbol comes from the QLocale itself, so this compares the two readings and
        // pins no symbol of Qt's data. The separator and the code are pinned by the table.
        EXPECT_EQ(format.currencySymbol, locale.currencySymbol(QLocale::CurrencySymbol));
        EXPECT_EQ(format.currencyFormat, c.code);
    }
}

TEST(NormalizaIp, FourDecimalGroupsFrom0To255)
{
    const struct
    {
        QString texto;
        std::optional<QString> ip;
    } cases[] = {
        { u"10.0.0.25"_s, u"10.0.0.25"_s },
        { u"10 .0  .0  .25 "_s, u"10.0.0.25"_s },
        { u"010.000.000.025"_s, u"10.0.0.25"_s },
        { u"192.168.001.010"_s, u"192.168.1.10"_s }, // "010" is ten, not octal eight
        { u"255.255.255.255"_s, u"255.255.255.255"_s },
        { u"256.1.1.1"_s, std::nullopt },
        { u"999.999.999.999"_s, std::nullopt },
        { u"10.0.0"_s, std::nullopt },
        { u"10.1"_s, std::nullopt },
        { u"10.0..1"_s, std::nullopt },
        { u"10 .0  .   .25 "_s, std::nullopt },
        { u"a.b.c.d"_s, std::nullopt },
        { u"0x1.0.0.1"_s, std::nullopt },
        { u"1 2.0.0.1"_s, std::nullopt },
        { u"-1.0.0.1"_s, std::nullopt },
        { QString(), std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(NormalizaIp(c.texto), c.ip);
    }
}
