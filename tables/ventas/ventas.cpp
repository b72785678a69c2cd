/*
 * Cancels, joins and re-opens sales of the VENTAS table while keeping stock, receivables and
 * points in step. CancelaVenta and JuntaVentas settle the easy answers first, then run one full
 * attempt inside a retry, and each attempt builds its result from nothing. An attempt begins by
 * claiming the sale with a guarded update or a lock, gathers the stock to give back in an ordered
 * map, writes it under a concept that carries the folio, and commits once at the end. ReabreFolio
 * works through the screen's own data module and changes the screen's lists only after the sale
 * was written.
 */
#include "tables/ventas/ventas.h"

#include <algorithm>
#include <map>

#include <QLoggingCategory>

#include "core/catalogos/llaves.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tables/mesas/datosmesas.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcVentas, "zorvel.ventas")

namespace {

QDate hoy(const Services &services)
{
    return Sys::nowOf(services.clock).date();
}

/// Stock entries to write, by product key (ordered, so every station writes them in one order).
using Entradas = std::map<QString, Fb::Decimal>;

// Merges repeated products into one entry: two lines of the same key with 2 and 3 leave a single
// 5. Empty keys and zero quantities are dropped so that no movement is written for them.
void suma(Entradas &entradas, const QString &clave, const Fb::Decimal &cantidad)
{
    if (clave.isEmpty() || cantidad.isZero())
        return;
    auto [it, nueva] = entradas.try_emplace(clave, cantidad);
    if (!nueva)
        it->second += cantidad;
}

/// Writes the entries under `concepto`: the product's stock row when missing, then the movement
/// added to or made.
void escribeEntradas(
    Fb::Transaction &t, Fb::Connection &datos, const Entradas &entradas, const QString &concepto, const QDate &fecha)
{
    for (const auto &[clave, cantidad] : entradas) {
        // RDB$DATABASE has exactly one row, so this inserts one stock row or none, depending on
        // the Not Exists test.
        t.execute(datos,
            u"Insert Into INVENTARIO (CLAVE) Select :K From RDB$DATABASE "
            u"Where Not Exists (Select 1 From INVENTARIO Where CLAVE = :K)"_s,
            { { u"K"_s, clave } });
        const Fb::Params p { { u"K"_s, clave }, { u"C"_s, concepto }, { u"Q"_s, cantidad }, { u"F"_s, fecha } };
        // Update first, insert only when no row was touched, which keeps one entry per product and
        // concept. With 5 already recorded and 2 to add the row ends at 7; Coalesce is needed
        // because null plus 2 would stay null.
        if (t.execute(datos,
                u"Update MOV_INVENTARIO Set CANTIDAD = Coalesce(CANTIDAD, 0) + :Q "
                u"Where CLAVE = :K And MOV = '1' And CONCEPTO = :C"_s,
                p)
            == 0) {
            t.execute(datos,
                u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) Values (:K, '1', :C, :F, :Q)"_s,
                p);
        }
    }
}

/// Whether each product is storable, asked once per key.
class Almacenables
{
public:
    // The reader is passed in because the two users read differently: a cancellation asks through
    // its transaction, which spans both databases, while a join asks the catalog connection
    // directly, its transaction covering only the data side.
    explicit Almacenables(std::function<Fb::Value(const QString &)> lee)
        : m_lee(std::move(lee))
    {
    }
    bool operator()(const QString &clave)
    {
        auto it = m_vistos.find(clave);
        // Only the exact value S counts as storable; other values are remembered as no. The answer
        // lives as long as the object, that is, one attempt.
        if (it == m_vistos.end())
            it = m_vistos.emplace(clave, m_lee(clave).toString() == u"S"_s).first;
        return it->second;
    }

private:
    std::function<Fb::Value(const QString &)> m_lee;
    std::map<QString, bool> m_vistos;
};

const QString SQL_ALMACENABLE = u"Select ALMACENABLE From PRODUCTOS Where CLAVE = :K"_s;

// One attempt at the cancellation, run again from the top by CancelaVenta after a lock conflict.
// Sums and counters are local, so a repeated attempt does not count anything twice.
CancelacionHecha cancelaUnaVez(const Services &services, int folio, int flgMostrado)
{
    Fb::Connection &cata = *services.cataFIB;
    Fb::Connection &datos = *services.datosFIB;
    CancelacionHecha hecho;
    Fb::Transaction t(cata, datos);
    // The guarded write first: it decides whether anything else is written, and holds the sale.
    if (t.execute(datos, u"Update VENTAS Set FLG = 2 Where FOLIO = :F And FLG = :MOSTRADO"_s,
            { { u"F"_s, folio }, { u"MOSTRADO"_s, flgMostrado } })
        == 0) {
        t.rollback();
        hecho.resultado = ResultadoCancelacion::Cambiada;
        return hecho;
    }

    Almacenables almacenable([&](const QString &k) { return t.selectValue(cata, SQL_ALMACENABLE, { { u"K"_s, k } }); });
    Entradas entradas;
    const Fb::RowSet lineas = t.select(
        datos, u"Select CVE_PROD, CANTIDAD From PART_VENTAS Where FOLIO = :F Order By CONSE"_s, { { u"F"_s, folio } });
    for (int i = 0; i < lineas.size(); ++i) {
        const QString clave = lineas.value(i, u"CVE_PROD"_s).toString();
        // Only storable products come back as themselves; what a sale took as raw material is
        // picked up from its recorded exits below.
        if (!clave.isEmpty() && almacenable(clave))
            suma(entradas, clave, lineas.value(i, u"CANTIDAD"_s).toDecimalOr(Fb::money(0)));
    }
    // The materials as the sale's own exits took them, not as today's recipe would.
    const Fb::RowSet materiales = t.select(datos,
        u"Select CLAVE, CANTIDAD From MOV_INVENTARIO Where MOV = '2' And CONCEPTO = :C Order By CLAVE"_s,
        { { u"C"_s, ConceptoMateriaPrima(folio) } });
    for (int i = 0; i < materiales.size(); ++i)
        suma(entradas, materiales.value(i, u"CLAVE"_s).toString(),
            materiales.value(i, u"CANTIDAD"_s).toDecimalOr(Fb::Decimal::fromInt(0)));
    // Products and materials share one map, so a key present in both gets one movement: 2 sold as
    // a product plus 1.5 taken as material are written as 3.5.
    escribeEntradas(t, datos, entradas, ConceptoCancelacion(folio), hoy(services));
    hecho.entradas = static_cast<int>(entradas.size());

    // Set explicitly so that a sale that was not charged, or that owed nothing, reports zero
    // amounts.
    hecho.saldo = Fb::money(0);
    hecho.puntos = Fb::money(0);
    // Receivables and points are touched only for a charged sale. The guarded update already
    // proved that the sale had this state when it was claimed, so the value shown can be relied on
    // here.
    if (flgMostrado == FLG_COBRADA) {
        const Fb::RowSet nota
            = t.select(datos, u"Select SALDO From CXC Where FOLIO = :F With Lock"_s, { { u"F"_s, folio } });
        if (!nota.isEmpty()) {
            const Fb::Decimal saldo = nota.value(0, u"SALDO"_s).toMoneyOr(Fb::money(0));
            // A balance of zero or less gets no COBRANZA row and hecho.saldo stays 0. For a sale
            // of 100 with 60 already paid, SALDO is 40 and the row written is for 40.
            if (saldo > Fb::money(0)) {
                t.execute(datos,
                    u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE, OBS) "
                    u"Values (:F, :M, :D, :FECHA, :I, :OBS)"_s,
                    { { u"F"_s, folio }, { u"M"_s, MOV_CANCELACION },
                        { u"D"_s, QString::fromUtf16(DOCUMENTO_CANCELACION) }, { u"FECHA"_s, hoy(services) },
                        { u"I"_s, saldo }, { u"OBS"_s, ConceptoCancelacion(folio) } });
                hecho.saldo = saldo;
            }
        }
        const Fb::RowSet venta
            = t.select(datos, u"Select CVE_CLI, PUNTOS From VENTAS Where FOLIO = :F"_s, { { u"F"_s, folio } });
        // Row 0 can be read without an isEmpty test because the update at the start of this
        // transaction matched this folio.
        const Fb::Value cliente = venta.value(0, u"CVE_CLI"_s);
        const Fb::Decimal puntos = venta.value(0, u"PUNTOS"_s).toMoneyOr(Fb::money(0));
        if (!cliente.isNull() && puntos > Fb::money(0)) {
            // Taken where they are stored, as the charge added them.
            const QString resta = u"Update CLIENTES Set PUNTOS = Coalesce(PUNTOS, 0) - :P Where CLAVE = :C"_s;
            // Subtracted in SQL from the current value, so points added meanwhile by another sale
            // are kept, which writing back a value read earlier would lose.
            t.execute(cata, resta, { { u"P"_s, puntos }, { u"C"_s, cliente } });
            const int anfitrion = static_cast<int>(
                t.selectValue(cata, u"Select ANFITRION From CLIENTES Where CLAVE = :C"_s, { { u"C"_s, cliente } })
                    .toIntOr(0));
            // The host loses the same amount as the customer, but hecho.puntos reports it once: 40
            // points taken from both are reported as 40, not 80. A null or 0 host means there is
            // none.
            if (anfitrion > 0)
                t.execute(cata, resta, { { u"P"_s, puntos }, { u"C"_s, anfitrion } });
            hecho.puntos = puntos;
        }
    }
    t.commit();
    return hecho;
}

// One attempt at the join. The target is locked first and stays locked until the end, because
// every copied line gets its number under that lock. The list must arrive without the target and
// without duplicates, which JuntaVentas takes care of.
JuntaHecha juntaUnaVez(const Services &services, int destino, const std::vector<int> &folios)
{
    Fb::Connection &datos = *services.datosFIB;
    Fb::Connection &cata = *services.cataFIB;
    JuntaHecha hecho;
    hecho.propina = Fb::money(0);
    Fb::Transaction t(datos);
    if (t.select(u"Select FOLIO From VENTAS Where FOLIO = :F And FLG = 1 With Lock"_s, { { u"F"_s, destino } })
            .isEmpty()) {
        t.rollback();
        hecho.resultado = ResultadoJunta::DestinoCambiado;
        return hecho;
    }
    Almacenables almacenable([&](const QString &k) { return cata.selectValue(SQL_ALMACENABLE, { { u"K"_s, k } }); });
    const QDate fecha = hoy(services);
    for (const int folio : folios) {
        // Claims each sale in turn and doubles as the check that it still waits. The first one
        // that fails undoes those already done: if 7 succeeded and 12 was charged meanwhile, 7
        // goes back to waiting too.
        if (t.execute(u"Update VENTAS Set FLG = 2 Where FOLIO = :F And FLG = 1"_s, { { u"F"_s, folio } }) == 0) {
            t.rollback();
            hecho.resultado = ResultadoJunta::VentaCambiada;
            hecho.folioRechazado = folio;
            // Earlier sales in the loop may already have raised these totals, and after the
            // rollback none of that was moved.
            hecho.lineas = 0;
            hecho.propina = Fb::money(0);
            return hecho;
        }
        // Read after the sale was claimed by the update above, so the tip added to the target is
        // the one the sale had when it was closed.
        hecho.propina += t.selectValue(u"Select PROPINA From VENTAS Where FOLIO = :F"_s, { { u"F"_s, folio } })
                             .toMoneyOr(Fb::money(0));
        const Fb::RowSet lineas = t.select(u"Select CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS, FEC_INI, "
                                           u"FEC_FIN, HORA_FELIZ From PART_VENTAS Where FOLIO = :F Order By CONSE"_s,
            { { u"F"_s, folio } });
        // A new map for each sale, because the entries are written under that sale's own concept;
        // one shared map would mix the quantities of several folios.
        Entradas entradas;
        for (int i = 0; i < lineas.size(); ++i) {
            // Keeps null apart from zero, so that a column that was null in the original line is
            // null in the copy as well.
            const auto decimal = [&](const QString &c) -> std::optional<Fb::Decimal> {
                const Fb::Value v = lineas.value(i, c);
                return v.isNull() ? std::nullopt : std::optional(v.toDecimal());
            };
            const auto momento = [&](const QString &c) {
                const Fb::Value v = lineas.value(i, c);
                return v.isNull() ? QDateTime() : v.toDateTime();
            };
            LineaVenta linea;
            linea.folio = destino;
            linea.cveProd = lineas.value(i, u"CVE_PROD"_s).toString();
            linea.cantidad = decimal(u"CANTIDAD"_s);
            linea.precio = decimal(u"PRECIO"_s);
            linea.total = decimal(u"TOTAL"_s);
            linea.dtos = decimal(u"DTOS"_s);
            linea.porcDtos = decimal(u"PORC_DTOS"_s);
            linea.fecIni = momento(u"FEC_INI"_s);
            linea.fecFin = momento(u"FEC_FIN"_s);
            linea.horaFeliz = lineas.value(i, u"HORA_FELIZ"_s).toString();
            // The target is locked: the number cannot be taken; nullopt would mean it vanished.
            if (!InsertaLineaVenta(t, linea))
                throw Fb::Error(Fb::Error::Kind::ChangedElsewhere, u"La venta %1 ya no existe"_s.arg(destino));
            ++hecho.lineas;
            // The original line stays in PART_VENTAS and the copy now counts too, so one entry
            // under the old folio balances the doubled exit. A line of 3 units is copied as 3 and
            // gives an entry of 3. Lines with a null quantity have nothing to balance.
            if (!linea.cveProd.isEmpty() && linea.cantidad && almacenable(linea.cveProd))
                suma(entradas, linea.cveProd, *linea.cantidad);
        }
        escribeEntradas(t, datos, entradas, ConceptoCancelacion(folio), fecha);
        // Its lines took their materials under its folio: they go with the lines to the target,
        // whose cancellation then gives them back.
        const Fb::RowSet materiales
            = t.select(u"Select CLAVE From MOV_INVENTARIO Where MOV = '2' And CONCEPTO = :C Order By CLAVE"_s,
                { { u"C"_s, ConceptoMateriaPrima(folio) } });
        // Every recorded material is re-labelled from the joined folio's concept to the target's.
        // Unlike the products above, nothing is duplicated for materials, so no entry is written
        // for them.
        for (int i = 0; i < materiales.size(); ++i)
            MueveSalidaMaterial(t, materiales.value(i, u"CLAVE"_s).toString(), ConceptoMateriaPrima(folio),
                ConceptoMateriaPrima(destino));
    }
    // With no tips in total the target row needs no update. Otherwise the guard on FLG 1 is
    // expected to hold, since the row is locked; if it does not, the exception comes before the
    // commit.
    if (!hecho.propina.isZero()) {
        if (t.execute(u"Update VENTAS Set PROPINA = Coalesce(PROPINA, 0) + :P Where FOLIO = :F And FLG = 1"_s,
                { { u"P"_s, hecho.propina }, { u"F"_s, destino } })
            == 0)
            throw Fb::Error(Fb::Error::Kind::ChangedElsewhere, u"La venta %1 ya no espera cobro"_s.arg(destino));
    }
    t.commit();
    return hecho;
}

} // namespace

// The words are shown to the user; an unknown state gives an empty text rather than an error.
QString EstadoVenta(int flg)
{
    switch (flg) {
    case FLG_ABIERTA: return u"Abierta"_s;
    case FLG_CERRADA: return u"Cerrada"_s;
    case FLG_CANCELADA: return u"Cancelada"_s;
    case FLG_COBRADA: return u"Cobrada"_s;
    default: return {};
    }
}

// Besides being shown, this text is the key by which escribeEntradas finds an existing movement,
// so a change of wording would make it miss the rows written before.
QString ConceptoCancelacion(int folio)
{
    return u"Canc. Folio "_s + QString::number(folio);
}

QString MensajeYaCancelado(int folio)
{
    return u"El folio %1 ya esta cancelado"_s.arg(folio);
}

// A sale shown as already cancelled is answered before the databases are even needed. The state
// shown is passed down to the guarded update, so a sale that changed after the screen read it
// comes back as Cambiada instead of being cancelled.
CancelacionHecha CancelaVenta(const Services &services, int folio, int flgMostrado, const ReintentosBloqueo &reintentos)
{
    if (flgMostrado == FLG_CANCELADA)
        return { ResultadoCancelacion::YaCancelada, 0, Fb::money(0), Fb::money(0) };
    if (!services.cataFIB || !services.datosFIB)
        throw Fb::Error(Fb::Error::Kind::Other, u"La cancelación necesita las dos bases de datos"_s);
    CancelacionHecha hecho = ReintentaBloqueo([&] { return cancelaUnaVez(services, folio, flgMostrado); }, reintentos);
    if (hecho.resultado == ResultadoCancelacion::Cancelada)
        qCInfo(lcVentas) << "folio" << folio << "cancelado," << hecho.entradas << "entradas, saldo"
                         << hecho.saldo.toString() << ", puntos" << hecho.puntos.toString();
    else
        qCInfo(lcVentas) << "folio" << folio << "no cancelado: ya no tenía el estado mostrado" << flgMostrado;
    return hecho;
}

JuntaHecha JuntaVentas(
    const Services &services, int destino, std::vector<int> folios, const ReintentosBloqueo &reintentos)
{
    // Sorting lets unique drop repeats and makes all joins claim sales in ascending order, which
    // lowers the chance of two of them blocking each other. A repeated folio would fail its second
    // claim, and the target in its own list would be cancelled. For example, 12, 9, 12, 7 into
    // target 9 becomes 7, 12.
    std::sort(folios.begin(), folios.end());
    folios.erase(std::unique(folios.begin(), folios.end()), folios.end());
    folios.erase(std::remove(folios.begin(), folios.end(), destino), folios.end());
    // Tested after the cleaning, so choosing only the target itself also counts as no selection.
    if (folios.empty()) {
        JuntaHecha hecho;
        hecho.resultado = ResultadoJunta::SinSeleccion;
        return hecho;
    }
    if (!services.cataFIB || !services.datosFIB)
        throw Fb::Error(Fb::Error::Kind::Other, u"Juntar ventas necesita las dos bases de datos"_s);
    JuntaHecha hecho = ReintentaBloqueo([&] { return juntaUnaVez(services, destino, folios); }, reintentos);
    qCInfo(lcVentas) << "junta en el folio" << destino << ":" << static_cast<int>(hecho.resultado) << hecho.lineas
                     << "líneas, propina" << hecho.propina.toString();
    return hecho;
}

QString CaptionOrden(int ordenes)
{
    return u"Orden "_s + QString::number(ordenes);
}

// The caption is worked out from the orders the screen holds, the sale is written, and only then
// does the screen's map get its row. If the write is refused or throws, the map is left as it was.
QString ReabreFolio(DatosMesas &datos, int folio, int mesero, const ReintentosBloqueo &reintentos)
{
    const QString orden = CaptionOrden(datos.Ordenes.recordCount() + 1);
    try {
        // Another station writing the sale is waited out as every write of a sale does.
        ReintentaBloqueo(
            [&] {
                // PorCobrar names the list whose reading of the sale is expected to be still
                // valid; a mismatch arrives as the ChangedElsewhere error handled below.
                datos.cambiaVenta(folio,
                    { { u"ORDEN"_s, orden }, { u"MESERO"_s, mesero }, { u"FLG"_s, FLG_ABIERTA } },
                    DatosMesas::Ventas::PorCobrar);
            },
            reintentos);
    } catch (const Fb::Error &e) {
        // Charged, joined, cancelled or re-opened at another station: nothing was written.
        if (e.kind() != Fb::Error::Kind::ChangedElsewhere)
            throw;
        return {};
    }
    if (!datos.Ordenes.isOpen())
        datos.Ordenes.open();
    // Taken before the append, so it is the zero-based position of the new row: with two orders on
    // the screen the caption is "Orden 3" and Item is 2.
    const int item = datos.Ordenes.recordCount();
    datos.Ordenes.append();
    datos.Ordenes.setValue(u"Item"_s, item);
    datos.Ordenes.setValue(u"Folio"_s, folio);
    datos.Ordenes.post();
    // Re-read only if the screen already had it open, so that re-opening a folio does not open a
    // list nobody asked for.
    if (datos.QryVentas.isOpen())
        ReabrePosiciona(datos.QryVentas);
    qCInfo(lcVentas) << "folio" << folio << "re-abierto como" << orden;
    return orden;
}
