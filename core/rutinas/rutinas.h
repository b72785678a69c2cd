#pragma once

#include <cstdint>
#include <optional>

#include <QChar>
#include <QString>

#include "platform/fb/decimal.h"
#include "platform/text/moneyformat.h"

/// How the station writes numbers and money (separators, currency symbol and its place); the
/// money edit shares it, so edits and grids show and read amounts alike.
using LocaleFormat = Text::LocaleFormat;

/// The number typed in `texto`, read strictly as `locale` writes numbers (Text::parseNumber):
/// thousands separators only between groups of three, one decimal separator, with `conSigno` a
/// leading "-"; an empty text reads 0 and anything else is nullopt, never another number.
std::optional<Fb::Decimal> TextoANumero(const QString &texto, bool conSigno, const LocaleFormat &locale);

/// Position (from 1) of the `n`-th `separador` in `texto`; 0 when there are fewer.
int PosicionSeparador(const QString &texto, QChar separador, int n);

/// Field `n` (from 1) of `texto` split at `separador`; empty when there are fewer fields.
QString ExtraeCampo(const QString &texto, int n, QChar separador);

/// Blanks (the space character only) removed at both ends, at the end, at the start.
QString Recorta(const QString &texto);
QString RecortaDerecha(const QString &texto);
QString RecortaIzquierda(const QString &texto);

/// `relleno` prepended (`ancho` - length of `texto`) times; `texto` as is when long enough.
QString RellenaIzquierda(const QString &texto, int ancho, const QString &relleno);

/// An IPv4 address as four groups 0-255 separated by dots, each read as decimal (so "010" is ten,
/// never octal; shortened forms such as "10.1" are refused); blanks around a group, as a masked
/// edit leaves them, are ignored. Written back without blanks or leading zeros; nullopt when it
/// is not one. Relay boards are stored and reached by this form.
std::optional<QString> NormalizaIp(const QString &texto);

/// 0 to 99 in Spanish words ("Cero", "Quince", "Veintiun", "Treinta y Un"); empty outside.
QString DecenasALetra(std::int64_t n);
/// 100 to 999 in Spanish words ("Cien", "Ciento Un"); empty outside.
QString CentenasALetra(std::int64_t n);
/// 0 to 999,999,999 in Spanish words, for the amount in words of the tickets; empty for larger
/// or negative numbers.
QString NumeroALetra(std::int64_t n);

/// A display mask with the currency symbol placed as the locale's currency format says
/// (",0.00" -> "$,0.00" for code 0); empty for an unknown format code.
QString FormatoMoneda(const QString &mascara, const LocaleFormat &locale);

/// `value` written through a display mask such as "$,0.00", ",0" or "0.00 %": "," anywhere in
/// the digits asks for thousands separators, "0" is a digit always written, "#" a digit written
/// only when significant, "." places the decimals; other characters are copied. Rounded half away
/// from zero to the decimals of the mask; a negative amount starts with "-".
QString FormateaMascara(const Fb::Decimal &value, const QString &mascara, const LocaleFormat &locale);

/// The display mask of money fields of datasets and the money edits' mask: FormatoMoneda(",0.00")
/// when `decimales` ("PARAMETROS.DECIMALES") is "S", FormatoMoneda(",0") otherwise.
QString MascaraMoneda(const QString &decimales, const LocaleFormat &locale);

/// A money field of a dataset as displayed: nothing for a null value, otherwise through `mascara`.
QString MuestraImporte(const std::optional<Fb::Decimal> &value, const QString &mascara, const LocaleFormat &locale);

/// A money label or computed amount in the currency format of the station with `numDecimales`
/// decimals ("$1,234.50").
QString FormatoImporte(const Fb::Decimal &value, int numDecimales, const LocaleFormat &locale);

/// An amount as a money edit keeps it: rounded half away from zero to `numDecimales` places and
/// capped at `maximo`, a maximum of 0 meaning no limit.
Fb::Decimal AjustaImporte(const Fb::Decimal &value, int numDecimales, const Fb::Decimal &maximo = {});

/// The amount typed in a money edit (TextoANumero with sign, then AjustaImporte); nullopt when the
/// text is not a number.
std::optional<Fb::Decimal> LeeImporte(
    const QString &texto, int numDecimales, const Fb::Decimal &maximo, const LocaleFormat &locale);
