/*
 * Reads, formats and limits numbers and amounts, cuts and pads text, checks IPv4 addresses and
 * spells integers in Spanish. Number parsing and masks go to the Text functions, with the amount
 * routines layered on top: LeeImporte parses, then AjustaImporte rounds and limits. The number
 * words are built in steps, with tens used by hundreds and both used by NumeroALetra. Separator
 * positions count from 1, so 0 is free to mean "not found".
 */
#include "core/rutinas/rutinas.h"

#include <array>

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

std::optional<Fb::Decimal> TextoANumero(const QString &texto, bool conSigno, const LocaleFormat &locale)
{
    return Text::parseNumber(texto, conSigno, locale);
}

std::optional<QString> NormalizaIp(const QString &texto)
{
    const QStringList grupos = texto.split(u'.');
    if (grupos.size() != 4)
        return std::nullopt;
    // At most three plain digits are allowed, which excludes signs and inner blanks and keeps
    // toInt from overflowing.
    static const QRegularExpression DIGITOS(u"^[0-9]{1,3}$"_s);
    QStringList limpios;
    for (const QString &grupo : grupos) {
        const QString g = grupo.trimmed();
        if (!DIGITOS.match(g).hasMatch() || g.toInt() > 255)
            return std::nullopt;
        limpios.append(QString::number(g.toInt()));
    }
    return limpios.join(u'.');
}

int PosicionSeparador(const QString &texto, QChar separador, int n)
{
    if (n < 1)
        return 0;
    int found = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // The counter advances only on a match because && evaluates it second. In "a,b,c" the
        // second comma has index 3, so the result is 4.
        if (texto.at(i) == separador && ++found == n)
            return int(i) + 1;
    }
    return 0;
}

QString ExtraeCampo(const QString &texto, int n, QChar separador)
{
    if (n < 1)
        return {};
    // Field n lies between separators n-1 and n; an end of 0 means no separator follows it.
    const int end = PosicionSeparador(texto, separador, n);
    if (n == 1)
        return end == 0 ? texto : texto.left(end - 1);
    const int start = PosicionSeparador(texto, separador, n - 1);
    // Without separator n-1 the text has fewer than n fields.
    if (start == 0)
        return {};
    // The last field gets an imaginary separator just past the text: for field 3 of "a,b,c", start
    // is 4 and stop is 6, so one character, "c", is taken.
    const int stop = end == 0 ? int(texto.size()) + 1 : end;
    return texto.mid(start, stop - start - 1);
}

QString RecortaDerecha(const QString &texto)
{
    qsizetype end = texto.size();
    // Only the plain space is removed; tabs and line breaks stay, unlike with trimmed().
    while (end > 0 && texto.at(end - 1) == u' ')
        --end;
    return texto.left(end);
}

QString RecortaIzquierda(const QString &texto)
{
    qsizetype start = 0;
    while (start < texto.size() && texto.at(start) == u' ')
        ++start;
    return texto.mid(start);
}

QString Recorta(const QString &texto)
{
    return RecortaIzquierda(RecortaDerecha(texto));
}

QString RellenaIzquierda(const QString &texto, int ancho, const QString &relleno)
{
    const qsizetype missing = ancho - texto.size();
    // Text already as wide as ancho, or wider, comes back uncut.
    if (missing <= 0)
        return texto;
    return relleno.repeated(missing) + texto;
}

namespace {

constexpr std::array<const char16_t *, 20> UNIDADES
    = { u"Cero", u"Un", u"Dos", u"Tres", u"Cuatro", u"Cinco", u"Seis", u"Siete", u"Ocho", u"Nueve", u"Diez", u"Once",
          u"Doce", u"Trece", u"Catorce", u"Quince", u"Dieciseis", u"Diecisiete", u"Dieciocho", u"Diecinueve" };
constexpr std::array<const char16_t *, 10> DECENAS
    = { u"", u"", u"Veinte", u"Treinta", u"Cuarenta", u"Cincuenta", u"Sesenta", u"Setenta", u"Ochenta", u"Noventa" };
constexpr std::array<const char16_t *, 10> CENTENAS = { u"", u"Ciento", u"Doscientos", u"Trescientos", u"Cuatrocientos",
    u"Quinientos", u"Seiscientos", u"Setecientos", u"Ochocientos", u"Novecientos" };

// A group of three digits: hundreds words above 99, tens words otherwise.
QString grupoALetra(std::int64_t n)
{
    // Zero would come out as "Cero", so NumeroALetra tests each group for 0 before calling this.
    return n > 99 ? CentenasALetra(n) : DecenasALetra(n);
}

} // namespace

QString DecenasALetra(std::int64_t n)
{
    if (n < 0 || n > 99)
        return {};
    if (n < 20)
        return QString::fromUtf16(UNIDADES[n]);
    const auto tens = n / 10;
    const auto unit = n % 10;
    if (n == 20)
        return u"Veinte"_s;
    // 21 to 29 are written as one word: 23 gives "Veintitres". 20 has to return earlier, or it
    // would become "Veinticero".
    if (tens == 2)
        return u"Veinti"_s + QString::fromUtf16(UNIDADES[unit]).toLower();
    QString words = QString::fromUtf16(DECENAS[tens]);
    if (unit != 0)
        words += u" y "_s + QString::fromUtf16(UNIDADES[unit]);
    return words;
}

QString CentenasALetra(std::int64_t n)
{
    if (n < 100 || n > 999)
        return {};
    // Exactly 100 has its own word; 101 goes through the table and gives "Ciento Un".
    if (n == 100)
        return u"Cien"_s;
    QString words = QString::fromUtf16(CENTENAS[n / 100]);
    if (n % 100 != 0)
        words += u' ' + DecenasALetra(n % 100);
    return words;
}

QString NumeroALetra(std::int64_t n)
{
    if (n < 0 || n > 999'999'999)
        return {};
    // The digit count picks the branch. The range check above limits it to 1 to 9, so the default
    // branch handles 7 to 9 digits.
    const int length = int(QString::number(n).size());
    const std::int64_t r = n % 1000;
    switch (length) {
    case 1:
    case 2: return DecenasALetra(n);
    case 3: return CentenasALetra(n);
    case 4: {
        const std::int64_t d = n / 1000;
        // A single thousand is capitalised and drops "Un" when nothing follows: 1000 is "Mil",
        // 1001 is "Un Mil Un", while 2001 is "Dos mil Un".
        if (d == 1)
            return r == 0 ? u"Mil"_s : QString(u"Un Mil "_s + grupoALetra(r));
        return r == 0 ? QString(DecenasALetra(d) + u" mil"_s) : QString(DecenasALetra(d) + u" mil "_s + grupoALetra(r));
    }
    case 5:
    case 6: {
        const std::int64_t t = n / 1000;
        // Five digits leave 10 to 99 thousands and six leave 100 to 999, which keeps each function
        // inside its range.
        const QString head = length == 5 ? DecenasALetra(t) : CentenasALetra(t);
        return r == 0 ? QString(head + u" mil"_s) : QString(head + u" mil "_s + grupoALetra(r));
    }
    default: {
        const std::int64_t p = n / 1'000'000;
        // 21,005,300 splits into p 21, m 5 and r 300, giving "Veintiun millones Cinco mil
        // Trescientos". A group of 0 is skipped.
        const std::int64_t m = (n / 1000) % 1000;
        QString words = (length == 9 ? CentenasALetra(p) : DecenasALetra(p)) + (p == 1 ? u" millon"_s : u" millones"_s);
        if (m != 0)
            words += u' ' + grupoALetra(m) + u" mil"_s;
        if (r != 0)
            words += u' ' + grupoALetra(r);
        return words;
    }
    }
}

QString FormatoMoneda(const QString &mascara, const LocaleFormat &locale)
{
    return Text::currencyMask(mascara, locale);
}

QString FormateaMascara(const Fb::Decimal &value, const QString &mascara, const LocaleFormat &locale)
{
    return Text::formatMask(value, mascara, locale);
}

QString MascaraMoneda(const QString &decimales, const LocaleFormat &locale)
{
    // Only an exact "S" shows two decimals; any other text, including "s" or an empty one, shows
    // none.
    return FormatoMoneda(decimales == u"S"_s ? u",0.00"_s : u",0"_s, locale);
}

QString MuestraImporte(const std::optional<Fb::Decimal> &value, const QString &mascara, const LocaleFormat &locale)
{
    return value ? FormateaMascara(*value, mascara, locale) : QString();
}

QString FormatoImporte(const Fb::Decimal &value, int numDecimales, const LocaleFormat &locale)
{
    const QString digits = numDecimales > 0 ? u",0."_s + QString(numDecimales, u'0') : u",0"_s;
    QString mask = FormatoMoneda(digits, locale);
    // An empty currency mask falls back to the plain digits, such as ",0.00" for two decimals.
    if (mask.isEmpty())
        mask = digits;
    return FormateaMascara(value, mask, locale);
}

Fb::Decimal AjustaImporte(const Fb::Decimal &value, int numDecimales, const Fb::Decimal &maximo)
{
    const int places = numDecimales < 0 ? 0 : numDecimales;
    // Rounding comes before the comparison, so a value that rounds up past the maximum is caught
    // too.
    const Fb::Decimal rounded = value.rescaled(places, Fb::Rounding::HalfUp);
    // A maximum of 0 means no limit, and only the upper side is bounded. The maximum is cut, not
    // rounded: with one place and maximo 10.55, 10.56 rounds to 10.6 and comes back as 10.5.
    if (!maximo.isZero() && rounded > maximo)
        return maximo.rescaled(places, Fb::Rounding::Down);
    return rounded;
}

std::optional<Fb::Decimal> LeeImporte(
    const QString &texto, int numDecimales, const Fb::Decimal &maximo, const LocaleFormat &locale)
{
    // Unreadable text gives nullopt rather than 0, whereas an amount above the maximum is lowered
    // to it without notice to the caller.
    const std::optional<Fb::Decimal> typed = TextoANumero(texto, true, locale);
    if (!typed)
        return std::nullopt;
    return AjustaImporte(*typed, numDecimales, maximo);
}
