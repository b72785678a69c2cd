/*
 * Tests the checks made on a catalog record before it is saved, none of which needs a database. A
 * check takes the record's values and answers with nothing when they are acceptable, or with a
 * RechazoCatalogo that holds the sentence for the user and the name of the field to correct. Most
 * tests go through a table of cases and compare the whole answer, so changing a sentence or a
 * field name breaks them. Where a record has several faults, the cases also fix which one is
 * reported first.
 */
#include "backoffice/catalogos/registroscatalogos.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Found by argument lookup, so a failed comparison shows the sentence and the field.
void PrintTo(const RechazoCatalogo &r, std::ostream *os);
// It has to stay outside the unnamed namespace below: GoogleTest looks for PrintTo in the
// namespace of the type, which here is the global one.
void PrintTo(const RechazoCatalogo &r, std::ostream *os)
{
    *os << r.campo.toStdString() << ": " << r.mensaje.toStdString();
}

namespace {

const Fb::Decimal CERO = Fb::Decimal::fromInt(0);
const Fb::Decimal DIEZ = Fb::Decimal::fromInt(10);

// Returns an optional so that the expected value has the same type as the result of the checks and
// can share a column of cases with std::nullopt.
std::optional<RechazoCatalogo> rechazo(const QString &mensaje, const QString &campo)
{
    return RechazoCatalogo { mensaje, campo };
}

} // namespace

// Key and description count as missing when they hold only blanks. The price is required only with
// the last flag, on sale, so HIELO at 0 passes off sale. The case with everything empty must
// report the key, which puts the user on the first field.
TEST(RegistrosCatalogos, ProductNeedsKeyDescriptionAndAPriceWhileOnSale)
{
    const struct
    {
        const char *name;
        RegistroProducto producto;
        std::optional<RechazoCatalogo> esperado;
    } cases[] = {
        { "complete", { u"REF"_s, {}, u"Refresco"_s, DIEZ, true, true }, std::nullopt },
        { "blank key", { u"  "_s, {}, u"Refresco"_s, DIEZ, true, true },
            rechazo(u"Introduzca la clave del producto"_s, u"clave"_s) },
        { "blank description", { u"REF"_s, {}, u" "_s, DIEZ, true, true },
            rechazo(u"Introduzca la descripción del producto"_s, u"descripcion"_s) },
        { "on sale without a price", { u"REF"_s, {}, u"Refresco"_s, CERO, true, true },
            rechazo(u"Introduzca el precio del producto"_s, u"precio"_s) },
        { "off sale without a price", { u"HIELO"_s, {}, u"Hielo"_s, CERO, true, false }, std::nullopt },
        { "key checked before description", { {}, {}, {}, CERO, true, true },
            rechazo(u"Introduzca la clave del producto"_s, u"clave"_s) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RevisaProducto(c.producto), c.esperado);
    }
}

// The check is split in two. RevisaMateria looks only at whether a material was chosen and accepts
// a quantity of 0; RevisaCantidadMateria judges the quantity later.
TEST(RegistrosCatalogos, MaterialChosenWithAQuantityAboveZero)
{
    EXPECT_EQ(RevisaMateria({ u"P1"_s, {}, DIEZ, false }),
        rechazo(u"Seleccione la materia prima del producto"_s, u"materia"_s));
    EXPECT_EQ(RevisaMateria({ u"P1"_s, u"M1"_s, CERO, false }), std::nullopt);
    const auto sinCantidad = rechazo(u"Introduzca la cantidad de materia prima del producto"_s, u"cantidad"_s);
    // The limit is strictly above zero, with no minimum step: 0.0001, written as Decimal(1, 4), is
    // accepted while 0 and -1 are refused.
    const struct
    {
        Fb::Decimal cantidad;
        bool refused;
    } cases[] = { { CERO, true }, { Fb::Decimal::fromInt(-1), true }, { Fb::Decimal(1, 4), false }, { DIEZ, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cantidad.toString().toStdString());
        EXPECT_EQ(
            RevisaCantidadMateria({ u"P1"_s, u"M1"_s, c.cantidad, true }), c.refused ? sinCantidad : std::nullopt);
    }
}

// Either a price or a discount is enough, and a missing pair is reported on the price field. The
// end must be later than the start, so 1400 to 1400 is refused like 1400 to 1359, and a promotion
// can't run past midnight.
TEST(RegistrosCatalogos, PromotionNeedsAPriceOrDiscountWeekdaysAndOrderedHours)
{
    const auto horas = rechazo(u"La hora final no puede ser menor o igual a la hora inicial"_s, u"horaFinal"_s);
    const struct
    {
        const char *name;
        RegistroPromocion promocion;
        std::optional<RechazoCatalogo> esperado;
    } cases[] = {
        { "price", { u"P1"_s, { 1400, 1600, u"12"_s }, DIEZ, CERO }, std::nullopt },
        { "discount only", { u"P1"_s, { 1400, 1600, u"7"_s }, CERO, DIEZ }, std::nullopt },
        { "neither", { u"P1"_s, { 1400, 1600, u"1"_s }, CERO, CERO },
            rechazo(u"Introduzca el precio o un descuento"_s, u"precio"_s) },
        { "no weekday", { u"P1"_s, { 1400, 1600, {} }, DIEZ, CERO },
            rechazo(u"Seleccione los días de aplicación"_s, u"dia1"_s) },
        { "same start and end", { u"P1"_s, { 1400, 1400, u"1"_s }, DIEZ, CERO }, horas },
        { "end before start", { u"P1"_s, { 1400, 1359, u"1"_s }, DIEZ, CERO }, horas },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RevisaPromocion(c.promocion), c.esperado);
    }
}

// A band carries no weekdays, and unlike a promotion it is accepted without them. Hour 0 is a
// valid start and not a missing value, so 0 to 2359 covers the day.
TEST(RegistrosCatalogos, RateBandNeedsAPriceAndOrderedHours)
{
    EXPECT_EQ(RevisaBanda({ u"1"_s, 0, { 0, 2359, {} }, DIEZ }), std::nullopt);
    EXPECT_EQ(RevisaBanda({ u"1"_s, 3, { 0, 2359, {} }, CERO }), rechazo(u"Introduzca el precio"_s, u"precio"_s));
    EXPECT_EQ(RevisaBanda({ u"2"_s, 3, { 1200, 1200, {} }, DIEZ }),
        rechazo(u"La hora final no puede ser menor o igual a la hora inicial"_s, u"horaFinal"_s));
    // The hour 930 has only three digits and must be filled to four before it is split, giving
    // 09:30.
    EXPECT_EQ(MensajeTraslape({ 930, 1200, {} }),
        u"La hora inicial o final ya esta incluida en el periodo 09:30 a las 12:00"_s);
}

TEST(RegistrosCatalogos, PaymentFormNeedsItsName)
{
    EXPECT_EQ(
        RevisaFormaPago({ 4, u"  "_s, false, false }), rechazo(u"Introduzca la forma de pago"_s, u"formaDePago"_s));
    EXPECT_EQ(RevisaFormaPago({ 4, u"Vales"_s, true, false }), std::nullopt);
}

// Both texts are trimmed before they are compared and before the ID enters the sentence. An empty
// confirmation points to the confirmation field, a different one to the ID field. Leaving both
// empty is valid, but a confirmation without an ID isn't.
TEST(RegistrosCatalogos, PointsIdConfirmedAndComparedTrimmed)
{
    const struct
    {
        QString id;
        QString confirmacion;
        std::optional<RechazoCatalogo> esperado;
    } cases[] = {
        { {}, {}, std::nullopt },
        { u"ABC1"_s, u" ABC1 "_s, std::nullopt },
        { u"ABC1"_s, {}, rechazo(u"Confirme el ID puntos ABC1"_s, u"confirmaIdPuntos"_s) },
        { u" ABC1 "_s, u"  "_s, rechazo(u"Confirme el ID puntos ABC1"_s, u"confirmaIdPuntos"_s) },
        { u"ABC1"_s, u"ABC2"_s, rechazo(u"Verifique el ID puntos ABC1"_s, u"idPuntos"_s) },
        { {}, u"ABC1"_s, rechazo(u"Verifique el ID puntos "_s, u"idPuntos"_s) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.id + u" / "_s + c.confirmacion).toStdString());
        EXPECT_EQ(RevisaIdPuntos(c.id, c.confirmacion), c.esperado);
    }
}

// A blank ID gets the sentence asking for it, not the one about characters, though a blank is
// itself a refused character. The two faults need different sentences, so presence is checked
// first.
TEST(RegistrosCatalogos, WifiPlugNeedsSafeIdAndKey)
{
    const struct
    {
        QString id;
        QString key;
        std::optional<RechazoCatalogo> esperado;
    } cases[] = {
        { u"plug_1"_s, u"k-1"_s, std::nullopt },
        { u" "_s, u"k"_s, rechazo(u"Introduzca el ID del contacto wifi"_s, u"id"_s) },
        { u"plug"_s, {}, rechazo(u"Introduzca el KEY del contacto wifi"_s, u"key"_s) },
        { u"plug;x"_s, u"k"_s, rechazo(u"El ID del contacto wifi solo puede tener letras, números, - y _"_s, u"id"_s) },
        { u"plug"_s, u"k k"_s,
            rechazo(u"El KEY del contacto wifi solo puede tener letras, números, - y _"_s, u"key"_s) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.id + u" / "_s + c.key).toStdString());
        EXPECT_EQ(RevisaContactoWifi(c.id, c.key), c.esperado);
    }
}

TEST(RegistrosCatalogos, SerialLightEntryFreeTableAndPortPin)
{
    // Two tables share one port on different pins, which is allowed: what has to be unique is the
    // table number and the pair of port and pin.
    const std::vector<EntradaLuz> mapa = { { 3, u"Com3"_s, 2 }, { 5, u"Com3"_s, 4 } };
    const auto mesaTomada = rechazo(u"Ya existe un control de luces automatico para la mesa 3"_s, u"mesa"_s);
    // The map holds "Com3" but the sentence says COM3, and an entry typed either way clashes with
    // it. Comparing the names exactly would let two tables use one pin.
    const auto pinTomado = rechazo(u"Ya existe una mesa con el puerto serial COM3 y pin 4"_s, u"puerto"_s);
    const struct
    {
        const char *name;
        EntradaLuz entrada;
        // The position in the map of the row being modified, or nothing for a new entry. That row
        // is skipped in the comparison, so saving it unchanged passes, while taking pin 4 or table
        // 5 from the other row is still refused.
        std::optional<std::size_t> propia;
        std::optional<RechazoCatalogo> esperado;
    } cases[] = {
        { "a new table on a free pin", { 6, u"Com3"_s, 7 }, {}, std::nullopt },
        { "no port", { 6, {}, 7 }, {}, rechazo(u"Seleccione el puerto serial"_s, u"puerto"_s) },
        { "port checked before the table", { 3, u"Com3|"_s, 7 }, {},
            rechazo(u"Seleccione el puerto serial"_s, u"puerto"_s) },
        { "a table that has one", { 3, u"Com4"_s, 1 }, {}, mesaTomada },
        { "the port in another case with a used pin", { 6, u"COM3"_s, 4 }, {}, pinTomado },
        { "its own row, modified", { 3, u"Com3"_s, 2 }, std::size_t(0), std::nullopt },
        { "its own row given another's pin", { 3, u"COM3"_s, 4 }, std::size_t(0), pinTomado },
        { "its own row moved onto another's table", { 5, u"Com3"_s, 2 }, std::size_t(0),
            rechazo(u"Ya existe un control de luces automatico para la mesa 5"_s, u"mesa"_s) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RevisaEntradaArduino(c.entrada, mapa, c.propia), c.esperado);
    }
    // The table number can be checked alone, before a port and pin are known, and gives the same
    // refusal and the same exception for the entry's own row.
    EXPECT_EQ(RevisaMesaArduino(3, mapa, {}), mesaTomada);
    EXPECT_EQ(RevisaMesaArduino(3, mapa, std::size_t(0)), std::nullopt);
}
