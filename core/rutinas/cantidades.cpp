/*
 * Turns typed text or a decimal into either a value ready to store or a Spanish refusal.
 * LeeCantidad parses and hands over to RevisaCantidad, which tests sign and zero, rounds to the
 * rule's places and then tests the limits on the rounded value, so the number checked is the
 * number handed back. RevisaNumeroTecleado is the stricter path for other fields: it refuses
 * surplus places instead of rounding them. The rule builders supply the places, maximum and sign
 * policy, and no state is kept between calls.
 */
#include "core/rutinas/cantidades.h"

#include <algorithm>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int DECIMALES_VENTA = 2; // PART_VENTAS.CANTIDAD
constexpr int DECIMALES_MOVIMIENTO = 4; // MOV_INVENTARIO.CANTIDAD
constexpr int DECIMALES_CONTEO = 3; // PART_INV_FISICO.CANTIDAD

/// A number as typed, with thousands separators and only the places it has.
QString escrito(const Fb::Decimal &valor, const LocaleFormat &locale)
{
    // One '#' stands for each place of the scale: scale 3 gives ",0.###", scale 0 gives ",0"
    // without a decimal point.
    QString mascara = u",0"_s;
    if (valor.scale() > 0)
        mascara += u"."_s + QString(valor.scale(), u'#');
    return FormateaMascara(valor, mascara, locale);
}

CantidadRevisada rechazo(MotivoCantidad motivo, QString mensaje)
{
    // cantidad stays default-constructed in a refusal, so callers must test aceptada() before
    // using it.
    CantidadRevisada r;
    r.motivo = motivo;
    r.mensaje = std::move(mensaje);
    return r;
}

} // namespace

ReglaCantidad ReglaCantidadVenta(const QString &mensajeVacia)
{
    return { DECIMALES_VENTA, Fb::Decimal::fromInt(MAXIMO_CANTIDAD_VENTA), mensajeVacia };
}

ReglaCantidad ReglaCantidadMovimiento(const QString &mensajeVacia)
{
    // The trailing true sets admiteNegativa; the other two rules leave it at its default, false.
    return { DECIMALES_MOVIMIENTO, Fb::Decimal::fromInt(MAXIMO_CANTIDAD_INVENTARIO), mensajeVacia, true };
}

ReglaCantidad ReglaCantidadConteo(const QString &mensajeVacia)
{
    return { DECIMALES_CONTEO, Fb::Decimal::fromInt(MAXIMO_CANTIDAD_INVENTARIO), mensajeVacia };
}

Fb::Decimal MaximoImporte()
{
    // The raw integer counts units of the last money place, so fifteen nines fill all the digits
    // of NUMERIC(15,2).
    return Fb::Decimal(999'999'999'999'999, Fb::MONEY_SCALE);
}

std::optional<QString> RevisaNumeroTecleado(
    const QString &texto, int decimales, bool conSigno, const QString &campo, const LocaleFormat &locale)
{
    const std::optional<Fb::Decimal> numero = TextoANumero(texto, true, locale);
    if (!numero) {
        return u"«%1» en «%2» no es un número: el separador decimal es «%3» y los miles van en grupos de tres"_s.arg(
            texto.trimmed(), campo, QString(locale.decimalSeparator));
    }
    if (numero->isNegative() && !conSigno)
        return u"«%1» no puede ser negativo"_s.arg(campo);
    // Cutting the number and comparing finds surplus digits that are not zero: with two places
    // 1.500 stays equal and passes, while 1.505 becomes 1.50 and is refused. The min never raises
    // the scale, so a long number gains no digits here.
    const Fb::Decimal guardado = numero->rescaled(std::min(decimales, numero->scale()), Fb::Rounding::Down);
    if (guardado != *numero) {
        const QString escritoNumero = escrito(*numero, locale);
        // With two places 0.004 is cut to 0, so the message names the minimum 0.01 instead of the
        // permitted places.
        if (guardado.isZero())
            return u"%1 en «%2» es menor que %3, lo mínimo que se puede registrar"_s.arg(
                escritoNumero, campo, escrito(Fb::Decimal(1, decimales), locale));
        if (decimales == 0)
            return u"«%1» no admite decimales: %2"_s.arg(campo, escritoNumero);
        return u"«%1» admite hasta %2 decimales: %3 tiene más"_s.arg(campo, QString::number(decimales), escritoNumero);
    }
    // Both signs are compared because conSigno lets negative numbers get this far.
    if (*numero > MAXIMO_IMPORTE_TECLEADO || -*numero > MAXIMO_IMPORTE_TECLEADO)
        return u"%1 en «%2» pasa del máximo permitido de %3"_s.arg(
            escrito(*numero, locale), campo, escrito(MAXIMO_IMPORTE_TECLEADO, locale));
    return std::nullopt;
}

CantidadRevisada RevisaCantidad(const Fb::Decimal &cantidad, const ReglaCantidad &regla, const LocaleFormat &locale,
    const std::optional<Fb::Decimal> &precio)
{
    // The sign is tested before rounding, so -0.001 is reported as negative and not as too small.
    if (cantidad.isNegative() && !regla.admiteNegativa)
        return rechazo(MotivoCantidad::Negativa, u"La cantidad no puede ser negativa"_s);
    if (cantidad.isZero())
        return rechazo(MotivoCantidad::Vacia, regla.mensajeVacia);
    // Built ahead of the rounding because both the overflow handler and the later comparison
    // return it.
    const QString mayor = u"La cantidad %1 pasa del máximo permitido de %2"_s.arg(
        escrito(cantidad, locale), escrito(regla.maximo, locale));
    Fb::Decimal redondeada;
    try {
        // In a sale 0.005 becomes 0.01 and is accepted, while 0.004 becomes 0 and is refused below
        // as under the minimum.
        redondeada = cantidad.rescaled(regla.decimales, Fb::Rounding::HalfUp);
    } catch (const std::overflow_error &) {
        // More digits than 64 bits hold at the column's places: far beyond any maximum.
        return rechazo(MotivoCantidad::MayorQueMaxima, mayor);
    }
    if (redondeada.isZero())
        return rechazo(MotivoCantidad::MenorQueMinima,
            u"La cantidad %1 es menor que %2, la mínima que se puede registrar"_s.arg(
                escrito(cantidad, locale), escrito(Fb::Decimal(1, regla.decimales), locale)));
    // The limit applies after rounding: a sale of 9999.004 passes as 9999.00, but 9999.005 becomes
    // 9999.01 and is refused.
    if (redondeada > regla.maximo || -redondeada > regla.maximo)
        return rechazo(MotivoCantidad::MayorQueMaxima, mayor);
    if (precio) {
        bool cabe = true;
        try {
            // Dividing by 1 makes this a plain product rounded once to money places. It uses the
            // rounded quantity, so a typed 1.005 in a sale is priced as 1.01.
            const Fb::Decimal importe = Fb::Decimal::mulDiv(
                redondeada, *precio, Fb::Decimal::fromInt(1), Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
            cabe = importe <= MaximoImporte() && -importe <= MaximoImporte();
        } catch (const std::overflow_error &) {
            cabe = false;
        }
        if (!cabe)
            return rechazo(MotivoCantidad::ImporteExcesivo,
                u"El importe de %1 × %2 pasa del máximo que se puede registrar"_s.arg(
                    escrito(redondeada, locale), escrito(*precio, locale)));
    }
    CantidadRevisada r;
    r.cantidad = redondeada;
    return r;
}

CantidadRevisada LeeCantidad(const QString &texto, const ReglaCantidad &regla, const LocaleFormat &locale,
    const std::optional<Fb::Decimal> &precio)
{
    // The sign is accepted here whatever the rule says, so that RevisaCantidad can answer with
    // Negativa instead of "not a number".
    const std::optional<Fb::Decimal> numero = TextoANumero(texto, true, locale);
    if (!numero)
        return rechazo(MotivoCantidad::NoEsNumero, u"La cantidad «%1» no es un número"_s.arg(texto.trimmed()));
    return RevisaCantidad(*numero, regla, locale, precio);
}
