/*
 * Checks the rules that decide whether a quantity or a typed number may be stored, and the exact
 * Spanish text shown when it may not. Each test walks a table of cases: the first gives
 * RevisaCantidad numbers already parsed, the second gives LeeCantidad raw text, and the third
 * checks typed text for a named field. Two fixed locale formats, one with a decimal point and one
 * with a decimal comma, keep the results independent of the machine's locale.
 */
#include <optional>

#include <gtest/gtest.h>

#include "core/rutinas/cantidades.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Decimal point with commas between thousands, so 1234.5 is written 1,234.5.
LocaleFormat puntoDecimal()
{
    return LocaleFormat { u'.', u","_s, u"$"_s, 0 };
}

// The mirror image of puntoDecimal(): 1234.5 is written 1.234,5. The same text can therefore be
// valid under one format and refused under the other.
LocaleFormat comaDecimal()
{
    return LocaleFormat { u',', u"."_s, u"€"_s, 3 };
}

// Dereferences the parse result without checking it, so the text must be a valid number written
// with a decimal point.
Fb::Decimal dec(const char *texto)
{
    return *Fb::Decimal::parse(QString::fromLatin1(texto));
}

} // namespace

// Three rules with different scales and limits: a sale keeps 2 places up to 9,999, a stock
// movement 4 places up to 9,999,999 and may be negative, and a count keeps 3 places and may not.
// The amounts check comes in only when a price is given.
TEST(RevisaCantidad, RefusesQuantitiesNoOneMeans)
{
    const ReglaCantidad venta = ReglaCantidadVenta(u"Introduzca la cantidad de producto"_s);
    const ReglaCantidad movimiento = ReglaCantidadMovimiento(u"Introduzca la cantidad"_s);
    const ReglaCantidad conteo = ReglaCantidadConteo(u"Introduzca la cantidad de productos"_s);
    struct Caso
    {
        const char *nombre;
        // A reference, so the three rules above must stay alive as long as the table.
        const ReglaCantidad &regla;
        // Rounding is half up at the rule's scale: 1.255 becomes 1.26 for a sale and 0.00005
        // becomes 0.0001 for a movement, while 2.1254 becomes 2.125 for a count.
        const char *cantidad;
        const char *precio; ///< nullptr: no amount to check
        // Zero and "too small" are different refusals. A sale of 0 is Vacia and asks for the
        // quantity; 0.004 is not zero but would be stored as 0.00, so it is MenorQueMinima.
        MotivoCantidad motivo;
        // Does double duty: nullptr also means the case must be refused, which the loop checks
        // through aceptada().
        const char *escrita; ///< the quantity to write when accepted
        // Compared word for word; an accepted quantity must leave it empty.
        QString mensaje;
    } casos[] = {
        { "a plain quantity", venta, "2", "12.50", MotivoCantidad::Aceptada, "2.00", {} },
        { "rounded half up to the column", venta, "1.255", "10", MotivoCantidad::Aceptada, "1.26", {} },
        { "the maximum itself", venta, "9999", "10", MotivoCantidad::Aceptada, "9999.00", {} },
        { "a bar code read into the field", venta, "7501000100042", "18", MotivoCantidad::MayorQueMaxima, nullptr,
            u"La cantidad 7,501,000,100,042 pasa del máximo permitido de 9,999"_s },
        { "eleven nines", venta, "99999999999", nullptr, MotivoCantidad::MayorQueMaxima, nullptr,
            u"La cantidad 99,999,999,999 pasa del máximo permitido de 9,999"_s },
        { "just above the maximum", venta, "9999.01", nullptr, MotivoCantidad::MayorQueMaxima, nullptr,
            u"La cantidad 9,999.01 pasa del máximo permitido de 9,999"_s },
        { "negative", venta, "-5", "10", MotivoCantidad::Negativa, nullptr, u"La cantidad no puede ser negativa"_s },
        { "zero", venta, "0", "10", MotivoCantidad::Vacia, nullptr, u"Introduzca la cantidad de producto"_s },
        { "gone once rounded", venta, "0.004", "10", MotivoCantidad::MenorQueMinima, nullptr,
            u"La cantidad 0.004 es menor que 0.01, la mínima que se puede registrar"_s },
        { "an amount beyond the money columns", venta, "9000", "9999999999999.99", MotivoCantidad::ImporteExcesivo,
            nullptr, u"El importe de 9,000 × 9,999,999,999,999.99 pasa del máximo que se puede registrar"_s },
        { "an amount beyond 64 bits", venta, "9999", "90000000000000000", MotivoCantidad::ImporteExcesivo, nullptr,
            u"El importe de 9,999 × 90,000,000,000,000,000 pasa del máximo que se puede registrar"_s },
        { "the largest amount that fits", venta, "1", "9999999999999.99", MotivoCantidad::Aceptada, "1.00", {} },
        { "a stock entry that broke the balances", movimiento, "922337203685477.5807", nullptr,
            MotivoCantidad::MayorQueMaxima, nullptr,
            u"La cantidad 922,337,203,685,477.5807 pasa del máximo permitido de 9,999,999"_s },
        { "a stock correction of minus two", movimiento, "-2", nullptr, MotivoCantidad::Aceptada, "-2.0000", {} },
        { "a keg in millilitres", movimiento, "120000", nullptr, MotivoCantidad::Aceptada, "120000.0000", {} },
        { "a negative count", conteo, "-2", nullptr, MotivoCantidad::Negativa, nullptr,
            u"La cantidad no puede ser negativa"_s },
        { "a stock entry stored as nothing", movimiento, "0.00001", nullptr, MotivoCantidad::MenorQueMinima, nullptr,
            u"La cantidad 0.00001 es menor que 0.0001, la mínima que se puede registrar"_s },
        { "a stock entry to four places", movimiento, "0.00005", nullptr, MotivoCantidad::Aceptada, "0.0001", {} },
        { "a large stock entry", movimiento, "25000", nullptr, MotivoCantidad::Aceptada, "25000.0000", {} },
        { "a count to three places", conteo, "2.1254", nullptr, MotivoCantidad::Aceptada, "2.125", {} },
        { "a count of zero", conteo, "0", nullptr, MotivoCantidad::Vacia, nullptr,
            u"Introduzca la cantidad de productos"_s },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A null price becomes nullopt rather than zero, so the amount is not checked. With a
        // price, 1 × 9999999999999.99 still fits, but 9,000 times the same price is refused though
        // the quantity alone is fine.
        const std::optional<Fb::Decimal> precio = c.precio ? std::optional(dec(c.precio)) : std::nullopt;
        const CantidadRevisada r = RevisaCantidad(dec(c.cantidad), c.regla, puntoDecimal(), precio);
        EXPECT_EQ(r.motivo, c.motivo);
        EXPECT_EQ(r.mensaje, c.mensaje);
        EXPECT_EQ(r.aceptada(), c.escrita != nullptr);
        if (c.escrita) {
            // Comparing text also checks the scale: "2" must come back as "2.00", which a numeric
            // comparison would not notice.
            EXPECT_EQ(r.cantidad.toString(), QString::fromLatin1(c.escrita));
        }
    }
}

// The sale rule is used throughout, so what varies is the reading of the text. "1,500" under the
// point format is 1500.00, since the comma is followed by a full group of three, and "1.234,5"
// under the comma format is 1234.50.
TEST(LeeCantidad, ReadsTheTextByTheStationsSeparators)
{
    const ReglaCantidad venta = ReglaCantidadVenta(u"Introduzca la cantidad de producto"_s);
    struct Caso
    {
        const char16_t *texto;
        // Selects the format: true for comaDecimal(), false for puntoDecimal().
        bool coma;
        MotivoCantidad motivo;
        const char *escrita;
    } casos[] = {
        { u"1,5", true, MotivoCantidad::Aceptada, "1.50" },
        { u"1.5", false, MotivoCantidad::Aceptada, "1.50" },
        // Where the comma groups thousands, "1,5" is no grouping: refused, never read as 15.
        { u"1,5", false, MotivoCantidad::NoEsNumero, nullptr },
        { u"1,500", false, MotivoCantidad::Aceptada, "1500.00" },
        { u"1.234,5", true, MotivoCantidad::Aceptada, "1234.50" },
        { u"", true, MotivoCantidad::Vacia, nullptr },
        { u"0,00", true, MotivoCantidad::Vacia, nullptr },
        { u"-1,5", true, MotivoCantidad::Negativa, nullptr },
        { u"1,2,3", true, MotivoCantidad::NoEsNumero, nullptr },
        { u"7501000100042", true, MotivoCantidad::MayorQueMaxima, nullptr },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QString::fromUtf16(c.texto).toStdString() + (c.coma ? " comma" : " point"));
        const CantidadRevisada r
            = LeeCantidad(QString::fromUtf16(c.texto), venta, c.coma ? comaDecimal() : puntoDecimal());
        EXPECT_EQ(r.motivo, c.motivo);
        EXPECT_EQ(r.aceptada(), c.escrita != nullptr);
        // A message must be present exactly when the text is refused.
        EXPECT_EQ(r.mensaje.isEmpty(), c.escrita != nullptr);
        if (c.escrita) {
            EXPECT_EQ(r.cantidad.toString(), QString::fromLatin1(c.escrita));
        }
    }
    // The refusal writes the number as the station does.
    EXPECT_EQ(LeeCantidad(u"12345,5"_s, venta, comaDecimal()).mensaje,
        u"La cantidad 12.345,5 pasa del máximo permitido de 9.999"_s);
}

// The function returns the refusal as text, and nullopt when the number can be kept. Nothing is
// rounded here: 12.345 in a field of 2 places is refused, while 1.50 in a field of 1 place passes.
TEST(RevisaNumeroTecleado, RefusesWhatAFieldCannotKeepNamingTheField)
{
    const LocaleFormat punto = puntoDecimal();
    const struct
    {
        const char16_t *texto;
        // The field's places also set its minimum. With 4 places, 0.00001 is reported as smaller
        // than 0.0001, not as having too many decimals, so the minimum is judged before the number
        // of places.
        int decimales;
        // Whether a minus sign is allowed: -20 passes with it and is refused without it. The
        // maximum applies to the size of the number, so -10000000 is refused even where signs are
        // allowed.
        bool conSigno;
        const char16_t *mensaje; // nullptr: taken
    } casos[] = {
        { u"1,500.50", 2, false, nullptr },
        { u"1.50", 1, false, nullptr }, // a trailing zero loses nothing
        { u"-20", 2, true, nullptr },
        { u"9,999,999.99", 2, false, nullptr },
        { u"1,5", 2, false,
            u"«1,5» en «Fondo» no es un número: el separador decimal es «.» y los miles van en grupos de tres" },
        { u"12a", 2, false,
            u"«12a» en «Fondo» no es un número: el separador decimal es «.» y los miles van en grupos de tres" },
        { u"-20", 2, false, u"«Fondo» no puede ser negativo" },
        { u"0.00001", 4, false, u"0.00001 en «Fondo» es menor que 0.0001, lo mínimo que se puede registrar" },
        { u"12.345", 2, false, u"«Fondo» admite hasta 2 decimales: 12.345 tiene más" },
        { u"12.5", 0, false, u"«Fondo» no admite decimales: 12.5" },
        { u"10,000,000", 2, false, u"10,000,000 en «Fondo» pasa del máximo permitido de 9,999,999.99" },
        { u"999999999999999", 2, false, u"999,999,999,999,999 en «Fondo» pasa del máximo permitido de 9,999,999.99" },
        { u"-10000000", 2, true, u"-10,000,000 en «Fondo» pasa del máximo permitido de 9,999,999.99" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(QString::fromUtf16(c.texto).toStdString());
        const std::optional<QString> r
            = RevisaNumeroTecleado(QString::fromUtf16(c.texto), c.decimales, c.conSigno, u"Fondo"_s, punto);
        // The dereference in the last branch is safe for an accepted number, because gtest
        // evaluates the streamed text only when the expectation fails, and then r holds a message.
        if (c.mensaje)
            EXPECT_EQ(r, std::optional(QString::fromUtf16(c.mensaje)));
        else
            EXPECT_EQ(r, std::nullopt) << r->toStdString();
    }
}
