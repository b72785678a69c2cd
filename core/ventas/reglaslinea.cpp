/*
 * Prices the lines of a sale and adds, changes or deletes them, keeping the material exits in
 * Mov_Inventario in step. New lines have their catalog data read and every quantity computed
 * first; then one transaction locks the sale's header row, writes the line, moves the exits and
 * commits, and ReintentaBloqueo repeats it whole on a lock conflict. No state is held in memory
 * between calls: the exits of a sale are found again through the text of ConceptoMateriaPrima, one
 * row per material and folio. A scan can be done in two steps, LeeProductoEscaneado for the
 * catalog and AgregaProductoEscaneado for the write, or by AgregaUnidadEscaneada in one call.
 */
#include "core/ventas/reglaslinea.h"

#include <algorithm>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/rowset.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Fb::Decimal CIEN = Fb::Decimal::fromInt(100);
const Fb::Decimal UNO = Fb::Decimal::fromInt(1);
// Decimals of a material quantity, the same as the numeric(18,4) parameter in SalidaMaterial;
// DevuelveMaterial compares for equality, so amounts must be computed at one scale.
constexpr int ESCALA_MATERIAL = 4;
constexpr int ESCALA_ESCANEO = 4;
// The MOV value of a material exit. With CLAVE and CONCEPTO it picks out the row, so each
// statement on exits has to use this same value.
const QString MOV_SALIDA = u"2"_s;
// The promotion rows (alias R) whose hours hold :O_HORA (hhmm, both ends included); every
// lookup of a promotion takes them so, the weekday rule is PromocionDeFilas.
const QString PROMOCION_DE_LA_HORA = u":O_HORA >= R.HORA_INI And :O_HORA <= R.HORA_FIN"_s;

// Every line write starts here: the sale's header row, taken only while the sale is open. Held
// until the commit, so a close, a charge or a cancel of another station waits for this write (or
// this write finds the sale closed); the totals trigger needs the same row anyway.
const QString SQL_TOMA_VENTA_ABIERTA = u"Select FOLIO From Ventas Where FOLIO = :F And FLG = 0 With Lock"_s;
// An express sale taken to be charged, put on a table or named meanwhile is no longer the counter's.
const QString SQL_TOMA_VENTA_EXPRESS = u"Select FOLIO From Ventas Where FOLIO = :F And FLG = 0 "
                                       u"And (MESA Is Null Or MESA = 0) And (ORDEN Is Null Or Trim(ORDEN) = '') "
                                       u"With Lock"_s;

// False when the select finds no row: the sale does not exist, is closed or, for Express, has left
// the counter. Cualquiera is treated like Abierta here, so a closed sale is refused for it too.
// The caller must stay in this transaction until its commit, as the lock ends with it.
bool TomaVentaAbierta(Fb::Transaction &transaction, int folio, VentaLineas venta = VentaLineas::Abierta)
{
    return !transaction
                .select(venta == VentaLineas::Express ? SQL_TOMA_VENTA_EXPRESS : SQL_TOMA_VENTA_ABIERTA,
                    { { u"F"_s, folio } })
                .isEmpty();
}

// A product missing from the catalog counts as not storable, so no stock row is made for it.
bool EsAlmacenable(Fb::Connection &cataFIB, const QString &clave)
{
    const Fb::RowSet r = cataFIB.select(u"Select ALMACENABLE From Productos Where CLAVE = :C"_s, { { u"C"_s, clave } });
    return !r.isEmpty() && r.value(0, u"ALMACENABLE"_s).toString() == u"S"_s;
}

// The line as it stood before a change or delete: just what is needed to work out which materials
// it had taken.
struct LineaLeida
{
    QString cveProd;
    Fb::Decimal cantidad = Fb::money(0);
};

// Call it after TomaVentaAbierta, so that no other writer of the sale changes the line between
// this read and the write based on it. A missing line throws ChangedElsewhere, which is no lock
// conflict and so is not retried; a null quantity reads as zero.
LineaLeida LeeLinea(Fb::Transaction &transaction, int folio, int conse)
{
    const Fb::RowSet r = transaction.select(u"Select CVE_PROD, CANTIDAD From Part_Ventas "
                                            u"Where FOLIO = :F And CONSE = :C"_s,
        { { u"F"_s, folio }, { u"C"_s, conse } });
    if (r.isEmpty())
        throw Fb::Error(
            Fb::Error::Kind::ChangedElsewhere, u"La partida %1 del folio %2 ya no existe"_s.arg(conse).arg(folio));
    return { r.value(0, u"CVE_PROD"_s).toString(), r.value(0, u"CANTIDAD"_s).toDecimalOr(Fb::money(0)) };
}

Fb::Decimal Redondea(const Fb::Decimal &valor, int decimales)
{
    return valor.rescaled(decimales, Fb::Rounding::HalfUp);
}

} // namespace

// Compares the whole key without regard to case; a key that merely contains one of these names
// does not match.
bool isTimeKey(const QString &cveProd)
{
    for (const char16_t *clave : { u"TIEMPODEZORVEL", u"TIEMPODEDOMINO", u"TIEMPODECARAMBO", u"TIEMPOMESAPLUS" }) {
        if (cveProd.compare(QString::fromUtf16(clave), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The two decimals are minutes, not hundredths of an hour: 1.30 is read as 130, giving 130 / 100 *
// 60 + 130 % 100 = 90 minutes. Further decimals are cut off, not rounded.
std::int64_t MinutosDeHMM(const Fb::Decimal &hmm)
{
    const std::int64_t centesimas = hmm.rawAt(2, Fb::Rounding::Down);
    return centesimas / 100 * 60 + centesimas % 100;
}

// The inverse of MinutosDeHMM: 90 minutes give 1 * 100 + 30 = 130 at two decimals, that is 1.30.
Fb::Decimal HMMDeMinutos(std::int64_t minutos)
{
    return Fb::Decimal(minutos / 60 * 100 + minutos % 60, 2);
}

// `filas` must come ordered by starting hour and already limited to the current hour, as both
// queries here deliver them. `diaSemana` follows Qt, 1 for Monday to 7 for Sunday. With no row for
// the day the default Promocion is returned.
Promocion PromocionDeFilas(const std::vector<FilaPromocion> &filas, int diaSemana)
{
    // Promotions of one product may share hours on different weekdays: the first row (by start)
    // whose weekdays hold today decides, not merely the first row of the hour.
    const QString dia = QString::number(diaSemana);
    // DIAS_APLICA is a text of day digits, so one character is enough to look for: "135" holds
    // Wednesday, 3, but not Tuesday, 2.
    const auto fila = std::ranges::find_if(filas, [&](const FilaPromocion &f) { return f.diasAplica.contains(dia); });
    if (fila == filas.end())
        return {};
    Promocion p;
    const Fb::Decimal descuento = fila->descuento.value_or(Fb::money(0));
    // A discount above zero wins even if the row also has a price. Otherwise the row sets a fixed
    // price, and a null price becomes zero.
    if (descuento > Fb::money(0)) {
        p.tipo = Promocion::Tipo::Descuento;
        p.porcentaje = descuento;
    } else {
        p.tipo = Promocion::Tipo::Precio;
        p.precio = fila->precio.value_or(Fb::money(0));
    }
    return p;
}

// Gives the hhmm number that HORA_INI and HORA_FIN are compared with: 18:05 is 1805 and 00:30 is
// 30. Seconds are dropped, so a promotion ending at 1800 still holds at 18:00:59.
int HoraPromocion(const QDateTime &momento)
{
    return momento.time().hour() * 100 + momento.time().minute();
}

Promocion BuscaPromocion(Fb::Connection &cataFIB, const QString &clave, const Sys::Clock &reloj)
{
    // One reading of the clock serves both the hour and the weekday, so they cannot fall on either
    // side of midnight.
    const QDateTime ahora = reloj.now();
    const Fb::RowSet r = cataFIB.select(u"Select R.PRECIO, R.DESCUENTO, R.DIAS_APLICA From PROMOCIONES R "
                                        u"Where R.CLAVE = :O_Clave And "_s
            + PROMOCION_DE_LA_HORA + u" Order By R.HORA_INI"_s,
        { { u"O_CLAVE"_s, clave }, { u"O_HORA"_s, HoraPromocion(ahora) } });
    std::vector<FilaPromocion> filas;
    for (int i = 0; i < r.size(); ++i) {
        FilaPromocion f;
        // Nulls stay as empty optionals, leaving PromocionDeFilas to decide what a missing price
        // or discount means.
        if (!r.value(i, u"PRECIO"_s).isNull())
            f.precio = r.value(i, u"PRECIO"_s).toDecimal();
        if (!r.value(i, u"DESCUENTO"_s).isNull())
            f.descuento = r.value(i, u"DESCUENTO"_s).toDecimal();
        f.diasAplica = r.value(i, u"DIAS_APLICA"_s).toString();
        filas.push_back(f);
    }
    return PromocionDeFilas(filas, ahora.date().dayOfWeek());
}

// Only a fixed-price promotion replaces the price. A discount keeps the catalog price here, and
// its percentage is applied later, when the line total is computed; doing both would discount
// twice.
Fb::Decimal PrecioPromocion(const Fb::Decimal &precioCatalogo, const Promocion &promocion)
{
    return promocion.tipo == Promocion::Tipo::Precio ? promocion.precio : precioCatalogo;
}

// The price is rounded before it is multiplied, so the total matches the price shown. With 2
// decimals, 10.005 becomes 10.01; 3 units make 30.03, 10 % is 3.003, and the line ends with a
// total of 27.03 and a discount of 3.00.
PrecioLinea PrecioMostrado(
    const Fb::Decimal &precio, const Fb::Decimal &cantidad, const Fb::Decimal &porcentaje, int decimales)
{
    PrecioLinea l;
    l.precio = Redondea(precio, decimales);
    Fb::Decimal total = cantidad * l.precio;
    Fb::Decimal descuento = Fb::money(0);
    if (porcentaje > Fb::money(0)) {
        // Six decimals are kept until the end, so that the subtraction below works on the finer
        // amount; total and discount are then rounded each on its own.
        descuento = Fb::Decimal::mulDiv(total, porcentaje, CIEN, 6, Fb::Rounding::HalfEven);
        total = total - descuento;
    }
    l.total = Redondea(total, decimales);
    l.dtos = Redondea(descuento, decimales);
    // A percentage of zero or less gives no discount and is recorded as zero, never as a
    // surcharge.
    l.porcDtos = porcentaje > Fb::money(0) ? porcentaje : Fb::money(0);
    return l;
}

// Unlike PrecioMostrado it works at four decimals throughout, and the discount is rounded before
// it is subtracted, so total plus discount gives exactly the undiscounted amount. One unit at
// 10.005 with 15 %: the discount 1.50075 becomes 1.5008 (half to even) and the total 8.5042.
PrecioLinea PrecioExpress(const Fb::Decimal &precio, const Fb::Decimal &cantidad, const Fb::Decimal &porcentaje)
{
    PrecioLinea l;
    l.precio = precio.rescaled(ESCALA_ESCANEO, Fb::Rounding::HalfUp);
    Fb::Decimal total = Fb::Decimal::mulDiv(cantidad, l.precio, UNO, ESCALA_ESCANEO, Fb::Rounding::HalfEven);
    // Zero at the same scale as a real discount, so the field has four decimals in both cases.
    l.dtos = Fb::Decimal(0, ESCALA_ESCANEO);
    if (porcentaje > Fb::money(0)) {
        l.dtos = Fb::Decimal::mulDiv(total, porcentaje, CIEN, ESCALA_ESCANEO, Fb::Rounding::HalfEven);
        total = total - l.dtos;
    }
    l.total = total;
    l.porcDtos = porcentaje > Fb::money(0) ? porcentaje : Fb::money(0);
    return l;
}

// Splits the promotion in two: a fixed price goes in as the price with no percentage, a discount
// as a percentage over the catalog price.
PrecioLinea PrecioEscaneado(const Fb::Decimal &precioProducto, const Promocion &promocion)
{
    // One unit by the rule of the express sale's add button.
    const Fb::Decimal porcentaje = promocion.tipo == Promocion::Tipo::Descuento ? promocion.porcentaje : Fb::money(0);
    return PrecioExpress(PrecioPromocion(precioProducto, promocion), Fb::Decimal::fromInt(1), porcentaje);
}

// Searches upward from the number after `ultimo`: with 5 last and 6 taken it returns 7. `existe`
// must become false at some number or the loop does not end. Nothing is reserved, so the number is
// free only as far as `existe` can tell.
int ConseLibre(int ultimo, const std::function<bool(int)> &existe)
{
    int conse = ultimo + 1;
    while (existe(conse))
        ++conse;
    return conse;
}

int ConseSiguiente(int ultimo)
{
    return ultimo + 1;
}

// Carries the material's key so the caller can name it; the runtime_error text is fixed.
// ReintentaBloqueo does not catch it, so it reaches the caller at the first try.
FactorInvalido::FactorInvalido(const QString &clave)
    : std::runtime_error("factor de materia prima en cero")
    , material(clave)
{
}

// Rows come in key order, so writers that walk the list touch the stock rows of shared materials
// in the same order. An empty list means the product uses no materials.
std::vector<MaterialProducto> MaterialesDe(Fb::Connection &cataFIB, const QString &producto)
{
    const Fb::RowSet r = cataFIB.select(u"Select CLAVE_PROD, CANTIDAD, FACTOR From Mat_Prod Where Clave = :O_Clave "
                                        u"Order By CLAVE_PROD"_s,
        { { u"O_CLAVE"_s, producto } });
    std::vector<MaterialProducto> materiales;
    for (int i = 0; i < r.size(); ++i) {
        MaterialProducto m;
        m.material = r.value(i, u"CLAVE_PROD"_s).toString();
        // A null quantity is kept apart from a number here; CantidadMaterial turns it into zero,
        // which a FACTOR row refuses.
        if (!r.value(i, u"CANTIDAD"_s).isNull())
            m.cantidad = r.value(i, u"CANTIDAD"_s).toDecimal();
        m.factor = r.value(i, u"FACTOR"_s).toString() == u"S"_s;
        materiales.push_back(m);
    }
    return materiales;
}

// How much of the material a line uses. A plain row multiplies: 0.25 per unit for 3 units is
// 0.7500. A FACTOR row divides, its quantity being how many units one measure of material yields:
// 3 units at 8 per measure use 0.3750. Both results have four decimals, so the same input gives an
// equal amount when it is returned later.
Fb::Decimal CantidadMaterial(const MaterialProducto &fila, const Fb::Decimal &cantidadLinea)
{
    const Fb::Decimal cantidad = fila.cantidad.value_or(Fb::Decimal(0, ESCALA_MATERIAL));
    if (fila.factor) {
        // A null or zero quantity cannot divide; throwing here names the material instead of
        // leaving a division by zero.
        if (cantidad.isZero())
            throw FactorInvalido(fila.material);
        return Fb::Decimal::mulDiv(cantidadLinea, UNO, cantidad, ESCALA_MATERIAL, Fb::Rounding::HalfEven);
    }
    return Fb::Decimal::mulDiv(cantidad, cantidadLinea, UNO, ESCALA_MATERIAL, Fb::Rounding::HalfEven);
}

// This text is part of the key of the exit rows. If its wording changed, exits already written
// would no longer be found, so deleting a line would not return their materials. Its 18 fixed
// characters and a folio of up to 10 digits fit the varchar(35) of SalidaMaterial.
QString ConceptoMateriaPrima(int folio)
{
    return u"Mat. Prima. Folio "_s + QString::number(folio);
}

// Can be called for a key that already has its stock row: then it changes nothing. Errors other
// than a duplicate key, lock conflicts among them, go up to the caller, whose retry repeats the
// transaction.
void AseguraInventario(Fb::Transaction &transaction, const QString &clave)
{
    // Only CLAVE: the three balance columns are computed. A block, so that no count of rows is
    // asked for afterwards (one round trip).
    try {
        transaction.execute(uR"(execute block (C varchar(15) = :C) as
            begin
              if (not exists (select 1 from Inventario where CLAVE = :C)) then
                insert into Inventario (CLAVE) values (:C);
            end)"_s,
            { { u"C"_s, clave } });
    } catch (const Fb::Error &e) {
        // Another station made it first: a failed statement leaves the transaction as it was.
        if (!e.isDuplicateKey())
            throw;
    }
}

// Lines of one sale that use the same material share a row: exits of 0.5 and 0.25 leave a single
// row of 0.75. `fecha` is used only when the row is made; a row already there keeps its date.
void SalidaMaterial(Fb::Transaction &transaction, const QString &material, const QString &concepto,
    const Fb::Decimal &cantidad, const QDate &fecha)
{
    // Added to the row, or the row made: one round trip.
    transaction.execute(uR"(execute block (C varchar(15) = :C, M varchar(1) = :M, K varchar(35) = :K, D date = :D,
                                           Q numeric(18,4) = :Q) as
        begin
          update Mov_Inventario set CANTIDAD = CANTIDAD + :Q where CLAVE = :C and MOV = :M and CONCEPTO = :K;
          if (row_count = 0) then
            insert into Mov_Inventario (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) values (:C, :M, :K, :D, :Q);
        end)"_s,
        { { u"C"_s, material }, { u"M"_s, MOV_SALIDA }, { u"K"_s, concepto }, { u"D"_s, fecha },
            { u"Q"_s, cantidad } });
}

namespace {

// An empty result means there is no exit row, which callers treat differently from a row whose
// quantity is null, read as zero.
std::optional<Fb::Decimal> CantidadSalida(
    Fb::Transaction &transaction, const QString &material, const QString &concepto)
{
    const Fb::RowSet r = transaction.select(u"Select CANTIDAD From Mov_Inventario "
                                            u"Where CLAVE = :C And MOV = :M And CONCEPTO = :K"_s,
        { { u"C"_s, material }, { u"M"_s, MOV_SALIDA }, { u"K"_s, concepto } });
    if (r.isEmpty())
        return std::nullopt;
    return r.value(0, u"CANTIDAD"_s).toDecimalOr(Fb::Decimal(0, ESCALA_MATERIAL));
}

void BorraSalida(Fb::Transaction &transaction, const QString &material, const QString &concepto)
{
    transaction.execute(u"Delete From Mov_Inventario Where CLAVE = :C And MOV = :M And CONCEPTO = :K"_s,
        { { u"C"_s, material }, { u"M"_s, MOV_SALIDA }, { u"K"_s, concepto } });
}

// Writes a final amount, not a change. The caller computes it from an earlier read, so the sale's
// header row must stay locked between the two or another station's exit would be overwritten.
void FijaSalida(Fb::Transaction &transaction, const QString &material, const QString &concepto, const Fb::Decimal &q)
{
    transaction.execute(u"Update Mov_Inventario Set CANTIDAD = :Q Where CLAVE = :C And MOV = :M And CONCEPTO = :K"_s,
        { { u"C"_s, material }, { u"M"_s, MOV_SALIDA }, { u"K"_s, concepto }, { u"Q"_s, q } });
}

} // namespace

// Takes `cantidad` back out of the exit: 2.0000 less 0.5000 leaves 1.5000, and an exact match
// deletes the row instead of leaving a zero. Without a row there is nothing to return and the call
// does nothing.
void DevuelveMaterial(
    Fb::Transaction &transaction, const QString &material, const QString &concepto, const Fb::Decimal &cantidad)
{
    const std::optional<Fb::Decimal> actual = CantidadSalida(transaction, material, concepto);
    if (!actual)
        return;
    if (*actual == cantidad)
        BorraSalida(transaction, material, concepto);
    else
        FijaSalida(transaction, material, concepto, *actual - cantidad);
}

// `cambio` is the difference to apply and `nueva` the whole amount the line now uses. Going from 2
// to 5 units at 0.5 each gives a change of 1.5 and a new amount of 2.5.
void CambiaSalidaMaterial(Fb::Transaction &transaction, const QString &material, const QString &concepto,
    const Fb::Decimal &cambio, const Fb::Decimal &nueva, const QDate &fecha)
{
    const std::optional<Fb::Decimal> actual = CantidadSalida(transaction, material, concepto);
    // With no row to correct, the difference alone would record too little, so the exit is made
    // with the full new amount.
    if (!actual) {
        SalidaMaterial(transaction, material, concepto, nueva, fecha);
        return;
    }
    const Fb::Decimal resultado = *actual + cambio;
    // A row brought down to zero or below is deleted, so this path leaves no empty or negative
    // exit.
    if (resultado <= Fb::Decimal(0, ESCALA_MATERIAL))
        BorraSalida(transaction, material, concepto);
    else
        FijaSalida(transaction, material, concepto, resultado);
}

// Moves an exit from concept `de` to concept `a` and returns how much was moved. Without
// `cantidad` everything goes; otherwise at most what the row holds: asked for 3 with 2 there, it
// moves 2 and deletes the source, while asked for 0.5 it leaves 1.5. Zero means that nothing was
// written.
Fb::Decimal MueveSalidaMaterial(Fb::Transaction &transaction, const QString &material, const QString &de,
    const QString &a, const std::optional<Fb::Decimal> &cantidad)
{
    const Fb::RowSet r = transaction.select(u"Select CANTIDAD, FECHA From Mov_Inventario "
                                            u"Where CLAVE = :C And MOV = :M And CONCEPTO = :K"_s,
        { { u"C"_s, material }, { u"M"_s, MOV_SALIDA }, { u"K"_s, de } });
    const Fb::Decimal cero(0, ESCALA_MATERIAL);
    if (r.isEmpty())
        return cero;
    const Fb::Decimal actual = r.value(0, u"CANTIDAD"_s).toDecimalOr(cero);
    const Fb::Decimal q = cantidad ? std::min(*cantidad, actual) : actual;
    if (q <= cero)
        return cero;
    if (q == actual)
        BorraSalida(transaction, material, de);
    else
        FijaSalida(transaction, material, de, actual - q);
    // No date here, as the update does not use one: an existing target row keeps its own, and only
    // a new row takes over the FECHA of the source.
    const Fb::Params llave { { u"C"_s, material }, { u"M"_s, MOV_SALIDA }, { u"K"_s, a }, { u"Q"_s, q } };
    if (transaction.execute(u"Update Mov_Inventario Set CANTIDAD = CANTIDAD + :Q "
                            u"Where CLAVE = :C And MOV = :M And CONCEPTO = :K"_s,
            llave)
        == 0)
        transaction.execute(u"Insert Into Mov_Inventario (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) "
                            u"Values (:C, :M, :K, :D, :Q)"_s,
            { { u"C"_s, material }, { u"M"_s, MOV_SALIDA }, { u"K"_s, a }, { u"D"_s, r.value(0, u"FECHA"_s) },
                { u"Q"_s, q } });
    return q;
}

QString MensajeFolioCerrado(int folio)
{
    return u"El folio %1 ya fue cobrado ó cancelado, verifique por favor"_s.arg(folio);
}

namespace {

// The write of a new line once the catalog was read: the line under the sale's lock, the product's
// stock row, the material exits; one transaction, repeated whole on a lock conflict.
std::optional<int> EscribeLineaNueva(Fb::Connection &datosFIB, int folio, const LineaProducto &linea, bool almacenable,
    const std::vector<std::pair<QString, Fb::Decimal>> &salidas, const QDate &fecha,
    const ReintentosBloqueo &reintentos, VentaLineas venta, LineaEscrita *escrita)
{
    const QString concepto = ConceptoMateriaPrima(folio);
    // There are two levels of retry. InsertaLineaVenta repeats only the select that locks the
    // header; if that gives up, or a later statement meets a lock, this level starts again with a
    // new transaction. With 12 tries the header can be asked for up to 12 * 12 = 144 times before
    // the conflict reaches the caller.
    return ReintentaBloqueo(
        [&]() -> std::optional<int> {
            Fb::Transaction transaction(datosFIB);
            LineaVenta l;
            l.folio = folio;
            l.cveProd = linea.cveProd;
            l.cantidad = linea.cantidad;
            l.precio = linea.precio.precio;
            l.total = linea.precio.total;
            l.dtos = linea.precio.dtos;
            l.porcDtos = linea.precio.porcDtos;
            // Filled inside the attempt and handed to `escrita` only after the commit, so a failed
            // attempt leaves the caller's object as it was.
            LineaEscrita leida;
            const std::optional<int> conse = InsertaLineaVenta(transaction, l, reintentos, venta, &leida);
            // The sale is missing or not of the kind asked for; no line was written, so stock must
            // not be touched either.
            if (!conse)
                return std::nullopt;
            if (almacenable)
                AseguraInventario(transaction, linea.cveProd);
            for (const auto &[material, cantidad] : salidas) {
                AseguraInventario(transaction, material);
                SalidaMaterial(transaction, material, concepto, cantidad, fecha);
            }
            transaction.commit();
            if (escrita)
                *escrita = std::move(leida);
            return conse;
        },
        reintentos);
}

// Computes all exits before a transaction is opened; a FactorInvalido from one material therefore
// stops the line before anything is written.
std::vector<std::pair<QString, Fb::Decimal>> Salidas(
    const std::vector<MaterialProducto> &materiales, const Fb::Decimal &cantidad)
{
    std::vector<std::pair<QString, Fb::Decimal>> salidas;
    for (const MaterialProducto &m : materiales)
        salidas.emplace_back(m.material, CantidadMaterial(m, cantidad));
    return salidas;
}

} // namespace

// Returns the CONSE of the new line, or nullopt when `venta` does not accept the sale. `fecha`
// dates only the material exits; the line's own timestamps are left empty.
std::optional<int> AgregaLineaProducto(Fb::Connection &cataFIB, Fb::Connection &datosFIB, int folio,
    const LineaProducto &linea, const QDate &fecha, const ReintentosBloqueo &reintentos, VentaLineas venta)
{
    // Catalog reads first, and every quantity computed, so a refused FACTOR writes nothing.
    const bool almacenable = EsAlmacenable(cataFIB, linea.cveProd);
    const auto salidas = Salidas(MaterialesDe(cataFIB, linea.cveProd), linea.cantidad);
    return EscribeLineaNueva(datosFIB, folio, linea, almacenable, salidas, fecha, reintentos, venta, nullptr);
}

// Replaces product, quantity and price of a line and corrects the exits to match. Returns false
// when the sale is no longer open, and throws ChangedElsewhere when the line is gone.
bool ModificaLineaProducto(Fb::Connection &cataFIB, Fb::Connection &datosFIB, int folio, int conse,
    const LineaProducto &linea, const QDate &fecha, const ReintentosBloqueo &reintentos)
{
    const bool almacenable = EsAlmacenable(cataFIB, linea.cveProd);
    const std::vector<MaterialProducto> nuevos = MaterialesDe(cataFIB, linea.cveProd);
    for (const MaterialProducto &m : nuevos)
        CantidadMaterial(m, linea.cantidad); // a refused FACTOR before anything is written
    const QString concepto = ConceptoMateriaPrima(folio);

    return ReintentaBloqueo(
        [&]() -> bool {
            Fb::Transaction transaction(datosFIB);
            if (!TomaVentaAbierta(transaction, folio))
                return false;
            // Must come before the update below, which overwrites the product and quantity needed
            // to work out the old exits.
            const LineaLeida anterior = LeeLinea(transaction, folio, conse);
            if (almacenable)
                AseguraInventario(transaction, linea.cveProd);
            transaction.execute(u"Update Part_Ventas Set CVE_PROD = :P, CANTIDAD = :Q, PRECIO = :PR, TOTAL = :T, "
                                u"PORC_DTOS = :PD, DTOS = :D Where FOLIO = :F And CONSE = :C"_s,
                { { u"P"_s, linea.cveProd }, { u"Q"_s, linea.cantidad }, { u"PR"_s, linea.precio.precio },
                    { u"T"_s, linea.precio.total }, { u"PD"_s, linea.precio.porcDtos }, { u"D"_s, linea.precio.dtos },
                    { u"F"_s, folio }, { u"C"_s, conse } });

            const bool otroProducto = anterior.cveProd.compare(linea.cveProd, Qt::CaseInsensitive) != 0;
            // The recipe is the catalog's current one, not a copy from when the line was sold. It
            // is read inside the attempt because the old product is known only under the lock.
            const std::vector<MaterialProducto> viejos = MaterialesDe(cataFIB, anterior.cveProd);
            // Another product: all its materials go back first, then the new ones are taken in
            // full. If both use a material, the old 1.0 is removed before the new 0.4 is added,
            // leaving 0.4.
            if (otroProducto) {
                for (const MaterialProducto &m : viejos) {
                    AseguraInventario(transaction, m.material);
                    DevuelveMaterial(transaction, m.material, concepto, CantidadMaterial(m, anterior.cantidad));
                }
            }
            for (const MaterialProducto &m : nuevos) {
                AseguraInventario(transaction, m.material);
                const Fb::Decimal p = CantidadMaterial(m, linea.cantidad);
                // For the same product only the difference is moved: from 2 to 3 units at 0.25
                // each, `p` is 0.75 and the change 0.25. A smaller quantity gives a negative
                // change, which lowers the exit.
                const Fb::Decimal cambio = otroProducto ? p : p - CantidadMaterial(m, anterior.cantidad);
                CambiaSalidaMaterial(transaction, m.material, concepto, cambio, p, fecha);
            }
            transaction.commit();
            return true;
        },
        reintentos);
}

// Returns the line's materials and deletes it, in one transaction. False means the sale was not of
// the kind `venta` accepts; a missing line throws ChangedElsewhere.
bool BorraLineaProducto(Fb::Connection &cataFIB, Fb::Connection &datosFIB, int folio, int conse,
    const ReintentosBloqueo &reintentos, VentaLineas venta)
{
    const QString concepto = ConceptoMateriaPrima(folio);
    return ReintentaBloqueo(
        [&]() -> bool {
            Fb::Transaction transaction(datosFIB);
            if (!TomaVentaAbierta(transaction, folio, venta))
                return false;
            // Read before the delete, as the product and quantity of the line decide what goes
            // back to stock.
            const LineaLeida linea = LeeLinea(transaction, folio, conse);
            if (EsAlmacenable(cataFIB, linea.cveProd))
                AseguraInventario(transaction, linea.cveProd);
            for (const MaterialProducto &m : MaterialesDe(cataFIB, linea.cveProd)) {
                AseguraInventario(transaction, m.material);
                DevuelveMaterial(transaction, m.material, concepto, CantidadMaterial(m, linea.cantidad));
            }
            // If no row was deleted, throwing here skips the commit, so the materials returned
            // above are not kept without the line having gone.
            if (transaction.execute(u"Delete From Part_Ventas Where FOLIO = :F And CONSE = :C"_s,
                    { { u"F"_s, folio }, { u"C"_s, conse } })
                == 0)
                throw Fb::Error(Fb::Error::Kind::ChangedElsewhere,
                    u"La partida %1 del folio %2 ya no existe"_s.arg(conse).arg(folio));
            transaction.commit();
            return true;
        },
        reintentos);
}

// For a product already found by its code: looks up the promotion, prices one unit and leaves the
// materials and the write to AgregaLineaProducto.
std::optional<int> AgregaUnidadEscaneada(Fb::Connection &cataFIB, Fb::Connection &datosFIB, int folio,
    const ProductoCodigo &producto, const Sys::Clock &reloj, const ReintentosBloqueo &reintentos, VentaLineas venta)
{
    LineaProducto linea;
    linea.cveProd = producto.clave;
    linea.cantidad = Fb::Decimal::fromInt(1);
    linea.precio = PrecioEscaneado(producto.precio, BuscaPromocion(cataFIB, producto.clave, reloj));
    return AgregaLineaProducto(cataFIB, datosFIB, folio, linea, reloj.now().date(), reintentos, venta);
}

namespace {

// The product of the code, its promotion rows of the hour and its materials, one row each, told
// apart by CUAL (0 product, 1 promotion, 2 material). Several products may carry one code: always
// the same one is taken.
const QString SQL_PRODUCTO_ESCANEADO = uR"(With P As (
      Select First 1 CLAVE, DESCRIPCION, PRECIO, ALMACENABLE From Productos Where CODIGO = :O_CODIGO
      Order By CLAVE)
    Select 0 As CUAL, 0 As ORDEN, P.CLAVE, P.DESCRIPCION, P.ALMACENABLE As TEXTO, P.PRECIO,
        Cast(Null As Numeric(15,2)) As DESCUENTO, Cast(Null As Numeric(18,4)) As CANTIDAD From P
    Union All
    Select 1, R.HORA_INI, R.CLAVE, Null, R.DIAS_APLICA, R.PRECIO, R.DESCUENTO, Null
      From Promociones R Join P On R.CLAVE = P.CLAVE
      Where )"_s
    + PROMOCION_DE_LA_HORA + uR"(
    Union All
    Select 2, 0, M.CLAVE_PROD, Null, M.FACTOR, Null, Null, M.CANTIDAD
      From Mat_Prod M Join P On M.CLAVE = P.CLAVE
    Order By 1, 2, 3)"_s;

std::optional<Fb::Decimal> Opcional(const Fb::Value &v)
{
    return v.isNull() ? std::nullopt : std::optional<Fb::Decimal>(v.toDecimal());
}

} // namespace

// Reads in one query all that a scan needs from the catalog and writes nothing. The result holds
// either the product or the message for the user, never both.
ResultadoEscaneo LeeProductoEscaneado(Fb::Connection &cataFIB, const QString &codigo, const Sys::Clock &reloj)
{
    // An empty or overlong code cannot name a product, so it is answered without a query.
    if (codigo.isEmpty() || codigo.size() > LARGO_CODIGO)
        return { std::nullopt, MensajeCodigoInexistente(codigo) };
    const QDateTime ahora = reloj.now();
    const Fb::RowSet r
        = cataFIB.select(SQL_PRODUCTO_ESCANEADO, { { u"O_CODIGO"_s, codigo }, { u"O_HORA"_s, HoraPromocion(ahora) } });
    // Promotions and materials are joined to the product, so no rows at all means that no product
    // has the code.
    if (r.isEmpty())
        return { std::nullopt, MensajeCodigoInexistente(codigo) };
    ProductoEscaneado p;
    // Kept with the product so that the later write dates its exits by the same moment that chose
    // the promotion.
    p.momento = ahora;
    std::vector<FilaPromocion> promociones;
    for (int i = 0; i < r.size(); ++i) {
        // TEXTO and CLAVE change meaning with CUAL: TEXTO is ALMACENABLE, DIAS_APLICA or FACTOR,
        // and CLAVE is the material's key in a material row. A change to the union's columns has
        // to be matched here.
        switch (r.value(i, u"CUAL"_s).toInt()) {
        case 0:
            p.producto.clave = r.value(i, u"CLAVE"_s).toString();
            p.producto.almacenable = r.value(i, u"TEXTO"_s).toString();
            p.producto.precio = r.value(i, u"PRECIO"_s).toMoneyOr(Fb::money(0));
            p.descripcion = r.value(i, u"DESCRIPCION"_s).toString();
            break;
        case 1:
            promociones.push_back({ Opcional(r.value(i, u"PRECIO"_s)), Opcional(r.value(i, u"DESCUENTO"_s)),
                r.value(i, u"TEXTO"_s).toString() });
            break;
        default:
            p.materiales.push_back({ r.value(i, u"CLAVE"_s).toString(), Opcional(r.value(i, u"CANTIDAD"_s)),
                r.value(i, u"TEXTO"_s).toString() == u"S"_s });
            break;
        }
    }
    // The query sorts promotion rows by HORA_INI, sent as ORDEN, which gives the order
    // PromocionDeFilas relies on.
    p.promocion = PromocionDeFilas(promociones, ahora.date().dayOfWeek());
    return { std::move(p), {} };
}

// Writes one unit from what LeeProductoEscaneado read, without going back to the catalog, so
// price, promotion and materials are those of the scan. `escrita` is filled only if the line was
// committed; on nullopt or an exception it keeps its earlier content.
std::optional<int> AgregaProductoEscaneado(Fb::Connection &datosFIB, int folio, const ProductoEscaneado &producto,
    LineaEscrita &escrita, const ReintentosBloqueo &reintentos, VentaLineas venta)
{
    LineaProducto linea;
    linea.cveProd = producto.producto.clave;
    linea.cantidad = Fb::Decimal::fromInt(1);
    linea.precio = PrecioEscaneado(producto.producto.precio, producto.promocion);
    const auto salidas = Salidas(producto.materiales, linea.cantidad);
    return EscribeLineaNueva(datosFIB, folio, linea, producto.producto.almacenable == u"S"_s, salidas,
        producto.momento.date(), reintentos, venta, &escrita);
}
