#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "core/rutinas/rutinas.h"
#include "platform/fb/decimal.h"

// Every quantity a person types (a sale line, an express sale, a split, a stock movement, a
// counted line) passes one check before anything is written: a bar code read into the quantity
// field or a stray minus sign must never reach the stock or the money columns.

/// The most one sale line may hold (consumption, express sale, split).
inline constexpr std::int64_t MAXIMO_CANTIDAD_VENTA = 9'999;
/// The most one stock movement or counted line may hold: raw materials are kept in small units
/// (a 120-litre keg is 120,000 ml), and sums of many such lines still fit NUMERIC(15,3).
inline constexpr std::int64_t MAXIMO_CANTIDAD_INVENTARIO = 9'999'999;

/// Where a typed quantity is stored: the places of its column, the most one line may hold and
/// what is said when nothing (0) was typed.
struct ReglaCantidad
{
    int decimales = 2;
    Fb::Decimal maximo = Fb::Decimal::fromInt(MAXIMO_CANTIDAD_VENTA);
    QString mensajeVacia;
    /// A stock movement may be negative: a hall corrects a count that way. Bounded as above.
    bool admiteNegativa = false;
};

/// A sale line's quantity (PART_VENTAS.CANTIDAD, two places).
ReglaCantidad ReglaCantidadVenta(const QString &mensajeVacia);
/// A stock movement's quantity (MOV_INVENTARIO.CANTIDAD, four places; negative corrects).
ReglaCantidad ReglaCantidadMovimiento(const QString &mensajeVacia);
/// A physical count's quantity (PART_INV_FISICO.CANTIDAD, three places).
ReglaCantidad ReglaCantidadConteo(const QString &mensajeVacia);

/// Why a quantity was refused.
enum class MotivoCantidad
{
    Aceptada,
    Vacia, ///< 0 (or nothing) typed
    NoEsNumero,
    Negativa,
    MenorQueMinima, ///< above 0 as typed, 0 once rounded to the column's places
    MayorQueMaxima,
    ImporteExcesivo ///< quantity × unit price does not fit the money columns
};

/// The outcome of the check.
struct CantidadRevisada
{
    MotivoCantidad motivo = MotivoCantidad::Aceptada;
    Fb::Decimal cantidad; ///< rounded to the column's places; the value to write when accepted
    QString mensaje; ///< the Spanish refusal, empty when accepted

    bool aceptada() const { return motivo == MotivoCantidad::Aceptada; }
};

/// The largest amount the money columns (NUMERIC(15,2)) hold.
Fb::Decimal MaximoImporte();

/// The most a person may type as one amount (a float, a withdrawal, a tip, a payment, a price, a
/// counted amount): far above anything a hall handles at once, far below what the columns hold,
/// so a finger left on a key is refused instead of written.
inline constexpr Fb::Decimal MAXIMO_IMPORTE_TECLEADO { 999'999'999, Fb::MONEY_SCALE };

/// Why the text a person typed in the field `campo` cannot be taken: no number in `locale`'s
/// format (Text::parseNumber), negative without `conSigno`, more places than the field keeps
/// (`decimales`; trailing zeros aside), or above MAXIMO_IMPORTE_TECLEADO. nullopt when it can
/// be taken; the message names the field.
std::optional<QString> RevisaNumeroTecleado(
    const QString &texto, int decimales, bool conSigno, const QString &campo, const LocaleFormat &locale);

/// The check of a typed quantity: rounded half away from zero to the rule's places it must be
/// above 0 and at most the rule's maximum; with a unit price, quantity × price must fit the
/// money columns. Numbers in the messages are written with `locale`'s separators.
CantidadRevisada RevisaCantidad(const Fb::Decimal &cantidad, const ReglaCantidad &regla, const LocaleFormat &locale,
    const std::optional<Fb::Decimal> &precio = std::nullopt);
/// The same for a quantity as typed in a text field, read with `locale`'s separators ("1,5" is
/// one and a half where the comma is the decimal separator); an empty text is 0.
CantidadRevisada LeeCantidad(const QString &texto, const ReglaCantidad &regla, const LocaleFormat &locale,
    const std::optional<Fb::Decimal> &precio = std::nullopt);
