/*
 * Keeps stock rows and the entries and exits booked against them: checks run first in a fixed
 * order, then the write. Bad input comes back as a Rechazo with its text and field, while a
 * guarded write that touches no row ends in otraEstacion, which throws, so callers need to handle
 * both paths. The checks are separate selects, so the Where clause or Insert ... Select of the
 * write itself settles what changed since. Balances are read through the INV_SALDOS procedure, and
 * the helpers in InventarioDetalle also serve the physical inventories.
 */
#include "backoffice/inventario/inventario.h"

#include "core/rutinas/cantidades.h"
#include "core/ventas/codigobarras.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "backoffice/inventario/inventario_p.h"

using namespace Qt::Literals::StringLiterals;

namespace InventarioDetalle {

// Hands back r.cantidad rather than the argument; callers store that value, so what is written is
// what the rule accepted. A refusal from here points at Campo::Cantidad.
std::variant<Fb::Decimal, Rechazo> revisa(const Fb::Decimal &cantidad, const ReglaCantidad &regla)
{
    const CantidadRevisada r = RevisaCantidad(cantidad, regla, LocaleFormat::system());
    if (!r.aceptada())
        return Rechazo { r.mensaje, Campo::Cantidad };
    return r.cantidad;
}

// Being noreturn, it lets callers end a branch without a return value. Thrown inside a
// transaction, it leaves the commit unreached.
[[noreturn]] void otraEstacion(const QString &que)
{
    throw Fb::Error(Fb::Error::Kind::ChangedElsewhere, que);
}

// The table, column and condition texts are pasted into the statement, so they are fixed SQL from
// the callers, and values travel only in `p`. That list must already hold :Q and whatever `extra`
// and `donde` name; it is taken by value, so adding :NUEVA does not reach the caller's list.
void cambiaConClave(Fb::Connection &datos, const QString &tabla, const QString &extra, const QString &columnaClave,
    const std::optional<QString> &claveNueva, const QString &donde, Fb::Params p, const QString &porque)
{
    QString sql = u"Update "_s + tabla + u" Set CANTIDAD = :Q"_s + extra;
    // For a movement whose concept changes, the Set part becomes CANTIDAD = :Q, FECHA = :F,
    // CONCEPTO = :NUEVA, while the Where still finds the row by :OLD. With the concept unchanged
    // it stops after :F.
    if (claveNueva) {
        sql += u", "_s + columnaClave + u" = :NUEVA"_s;
        p.emplace_back(u"NUEVA"_s, *claveNueva);
    }
    if (datos.execute(sql + u" Where "_s + donde, p) == 0)
        otraEstacion(porque);
}

} // namespace InventarioDetalle

void ListaSaldos(Fb::Dataset &lista, bool hastaUmbral)
{
    // The outer join runs the procedure for each stock row the page takes, in key order down the
    // primary key, never for every product.
    QString sql = u"Select I.CLAVE, S.SALDO, S.ENTRADAS, S.SALIDAS From INVENTARIO I "
                  u"Left Join INV_SALDOS(I.CLAVE) S On 1 = 1"_s;
    // With a threshold of 5, balances of 5 and 3 stay and 6 is left out. Only the condition is
    // added here, so the user of the list has to supply O_UMBRAL.
    if (hastaUmbral)
        sql += u" Where S.SALDO <= :O_UMBRAL"_s;
    lista.setSelectSql(sql);
    lista.setPaging({ { u"CLAVE"_s, u"I.CLAVE"_s } }, 100);
    // Rereads one row by its key and does not repeat the threshold condition.
    lista.setRefreshSql(u"Select CLAVE, SALDO, ENTRADAS, SALIDAS From INV_SALDOS(:CLAVE)"_s);
}

using namespace InventarioDetalle;

namespace {

std::variant<Fb::Decimal, Rechazo> revisaMovimiento(const Fb::Decimal &cantidad)
{
    return revisa(cantidad, ReglaCantidadMovimiento(u"Introduzca la cantidad"_s));
}

} // namespace

// escaneaInicial writes the entry kind as a literal '1' in its SQL, so a change of these values
// has to be made there too.
QString ClaveMovimiento(TipoMovimiento tipo)
{
    return tipo == TipoMovimiento::Entrada ? u"1"_s : u"2"_s;
}

// Both sets are static, so the returned reference stays valid after the call. The texts are
// matched to the fields of TextosMovimiento by position, and as all are QString a swapped pair
// would still compile.
const TextosMovimiento &TextosDe(TipoMovimiento tipo)
{
    static const TextosMovimiento entradas { u"Entradas de productos"_s, u"Introduzca el concepto de la entrada"_s,
        u"Ya existe una entrada de producto con concepto "_s, u"Entradas [Borrar]"_s,
        u"Desea borrar la entrada con concepto "_s, u"Entradas [Buscar]"_s };
    static const TextosMovimiento salidas { u"Salidas de productos"_s, u"Introduzca el concepto de la salida"_s,
        u"Ya existe una salida de producto con concepto "_s, u"Salidas [Borrar]"_s,
        u"Desea borrar la salida con concepto "_s, u"Salidas [Buscar]"_s };
    return tipo == TipoMovimiento::Entrada ? entradas : salidas;
}

// Stock rows and movements ----------------------------------------------------------------------

GestionInventario::GestionInventario(Fb::Connection &cata, Fb::Connection &datos)
    : m_cata(cata)
    , m_datos(datos)
{
}

std::optional<SaldoProducto> GestionInventario::saldo(const QString &clave)
{
    // One select brings the three amounts together; reading them separately could mix values from
    // before and after another station's movement.
    const Fb::RowSet r
        = m_datos.select(u"Select CLAVE, ENTRADAS, SALIDAS, SALDO From INV_SALDOS(:K)"_s, { { u"K"_s, clave } });
    if (r.isEmpty())
        return std::nullopt;
    // Null amounts become zero here, so a caller tells a product without a stock row only by the
    // nullopt above.
    return SaldoProducto { r.value(0, u"CLAVE"_s).toString(), r.value(0, u"ENTRADAS"_s).toDecimalOr(CERO),
        r.value(0, u"SALIDAS"_s).toDecimalOr(CERO), r.value(0, u"SALDO"_s).toDecimalOr(CERO) };
}

std::optional<Rechazo> GestionInventario::agregaProducto(const QString &clave)
{
    // Trimming serves the emptiness test alone; the key is looked up and inserted as given.
    if (clave.trimmed().isEmpty())
        return Rechazo { u"Seleccione el producto"_s, Campo::Producto };
    if (!m_datos.select(u"Select 1 From INVENTARIO Where CLAVE = :K"_s, { { u"K"_s, clave } }).isEmpty())
        return Rechazo { u"Ya existe un producto con clave "_s + clave + u" en inventario"_s, Campo::Producto };
    m_datos.execute(u"Insert Into INVENTARIO (CLAVE) Values (:K)"_s, { { u"K"_s, clave } });
    return std::nullopt;
}

int GestionInventario::borraProducto(const QString &clave)
{
    Fb::Transaction t(m_datos);
    const Fb::Params p { { u"K"_s, clave } };
    // Having no movements is normal, so a count of 0 is accepted here and returned to the caller.
    const int movimientos = t.execute(u"Delete From MOV_INVENTARIO Where CLAVE = :K"_s, p);
    // The stock row decides whether the product was still there. If it is gone the throw comes
    // before the commit, so the movement deletion above is not committed alone.
    if (t.execute(u"Delete From INVENTARIO Where CLAVE = :K"_s, p) == 0)
        otraEstacion(u"the stock row was already removed"_s);
    t.commit();
    return movimientos;
}

std::optional<Rechazo> GestionInventario::revisaConcepto(
    const QString &clave, TipoMovimiento tipo, const QString &concepto, const std::optional<QString> &conceptoAnterior)
{
    const TextosMovimiento &textos = TextosDe(tipo);
    if (concepto.trimmed().isEmpty())
        return Rechazo { textos.conceptoVacio, Campo::Concepto };
    // The database compares texts without their trailing blanks.
    auto sinBlancos = [](QString s) {
        // Only trailing blanks go: "Compra  " equals "Compra", but " Compra" does not.
        while (s.endsWith(u' '))
            s.chop(1);
        return s;
    };
    // The row being modified would be found by the select below and refuse its own concept, so an
    // unchanged one leaves early.
    if (conceptoAnterior && sinBlancos(*conceptoAnterior) == sinBlancos(concepto))
        return std::nullopt;
    // A concept is unique per product and kind: the same text may name both an entry and an exit
    // of one product.
    if (!m_datos
             .select(u"Select 1 From MOV_INVENTARIO Where CLAVE = :K And MOV = :M And CONCEPTO = :C"_s,
                 { { u"K"_s, clave }, { u"M"_s, ClaveMovimiento(tipo) }, { u"C"_s, concepto } })
             .isEmpty())
        return Rechazo { textos.yaExiste + concepto, Campo::Concepto };
    return std::nullopt;
}

namespace {

/// The checks of a movement added (no `conceptoAnterior`) or changed, in the order the user is
/// told: the concept typed, the quantity, the concept free. The quantity as stored, or the refusal.
std::variant<Fb::Decimal, Rechazo> revisaEscrituraMovimiento(GestionInventario &g, const QString &clave, TipoMovimiento tipo,
    const QString &concepto, const Fb::Decimal &cantidad, const std::optional<QString> &conceptoAnterior)
{
    // revisaConcepto makes this test too, but it runs after the quantity; testing here lets an
    // empty concept be reported before a wrong quantity.
    if (concepto.trimmed().isEmpty())
        return Rechazo { TextosDe(tipo).conceptoVacio, Campo::Concepto };
    const std::variant<Fb::Decimal, Rechazo> revisada = revisaMovimiento(cantidad);
    if (std::holds_alternative<Rechazo>(revisada))
        return revisada;
    if (auto r = g.revisaConcepto(clave, tipo, concepto, conceptoAnterior))
        return *r;
    return revisada;
}

} // namespace

std::optional<Rechazo> GestionInventario::agregaMovimiento(
    const QString &clave, TipoMovimiento tipo, const QString &concepto, const QDate &fecha, const Fb::Decimal &cantidad)
{
    // nullopt means there is no earlier concept to exempt, so a concept already in use is refused.
    const std::variant<Fb::Decimal, Rechazo> revisada
        = revisaEscrituraMovimiento(*this, clave, tipo, concepto, cantidad, std::nullopt);
    if (const auto *r = std::get_if<Rechazo>(&revisada))
        return *r;
    // Only while the product is still in stock.
    const int n = m_datos.execute(u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) "
                                  "Select CLAVE, :M, :C, :F, :Q From INVENTARIO Where CLAVE = :K"_s,
        { { u"K"_s, clave }, { u"M"_s, ClaveMovimiento(tipo) }, { u"C"_s, concepto }, { u"F"_s, fecha },
            { u"Q"_s, std::get<Fb::Decimal>(revisada) } });
    // The insert takes its row from INVENTARIO, giving one row when the product is there and none
    // when it was removed after the user chose it. Checking and writing in one statement leaves no
    // gap between them.
    if (n == 0)
        otraEstacion(u"the product left the stock"_s);
    return std::nullopt;
}

std::optional<Rechazo> GestionInventario::modificaMovimiento(const QString &clave, TipoMovimiento tipo,
    const QString &conceptoAnterior, const QString &concepto, const QDate &fecha, const Fb::Decimal &cantidad)
{
    const std::variant<Fb::Decimal, Rechazo> revisada
        = revisaEscrituraMovimiento(*this, clave, tipo, concepto, cantidad, conceptoAnterior);
    if (const auto *r = std::get_if<Rechazo>(&revisada))
        return *r;
    // This comparison is exact, unlike the one in revisaConcepto: going from "Compra" to "Compra "
    // passes there as the row's own concept and still rewrites the column here.
    const bool cambiaConcepto = conceptoAnterior != concepto;
    cambiaConClave(m_datos, u"MOV_INVENTARIO"_s, u", FECHA = :F"_s, u"CONCEPTO"_s,
        cambiaConcepto ? std::optional(concepto) : std::nullopt, u"CLAVE = :K And MOV = :M And CONCEPTO = :OLD"_s,
        { { u"K"_s, clave }, { u"M"_s, ClaveMovimiento(tipo) }, { u"OLD"_s, conceptoAnterior }, { u"F"_s, fecha },
            { u"Q"_s, std::get<Fb::Decimal>(revisada) } },
        u"the movement is gone"_s);
    return std::nullopt;
}

void GestionInventario::borraMovimiento(const QString &clave, TipoMovimiento tipo, const QString &concepto)
{
    // Product, kind and concept together identify the movement, the same three values the
    // duplicate check uses.
    if (m_datos.execute(u"Delete From MOV_INVENTARIO Where CLAVE = :K And MOV = :M And CONCEPTO = :C"_s,
            { { u"K"_s, clave }, { u"M"_s, ClaveMovimiento(tipo) }, { u"C"_s, concepto } })
        == 0)
        otraEstacion(u"the movement is gone"_s);
}

std::optional<Rechazo> GestionInventario::revisaInicial(const QString &concepto, const QString &clave)
{
    if (concepto.trimmed().isEmpty())
        return Rechazo { u"Introduzca el concepto de la entrada"_s, Campo::Concepto };
    if (clave.trimmed().isEmpty())
        return Rechazo { u"Seleccione el producto"_s, Campo::Producto };
    // The concept is known not to be empty by now, so a refusal here means it is already used for
    // this product. Choosing another product can solve that, hence the focus moves there.
    if (auto r = revisaConcepto(clave, TipoMovimiento::Entrada, concepto)) {
        r->campo = Campo::Producto;
        return r;
    }
    return std::nullopt;
}

std::optional<Rechazo> GestionInventario::registraInicial(
    const QString &concepto, const QString &clave, const QDate &fecha, const Fb::Decimal &cantidad)
{
    if (concepto.trimmed().isEmpty())
        return Rechazo { u"Introduzca el concepto de la entrada"_s, Campo::Concepto };
    if (clave.trimmed().isEmpty())
        return Rechazo { u"Seleccione el producto"_s, Campo::Producto };
    // Checked ahead of the stock lookup so that a wrong quantity is reported first. The result is
    // not kept: agregaMovimiento gets the typed quantity and runs the same check again.
    const std::variant<Fb::Decimal, Rechazo> revisada = revisaMovimiento(cantidad);
    if (const auto *r = std::get_if<Rechazo>(&revisada))
        return *r;
    if (m_datos.select(u"Select 1 From INVENTARIO Where CLAVE = :K"_s, { { u"K"_s, clave } }).isEmpty())
        return Rechazo { u"No existe un producto con clave "_s + clave + u" en inventario"_s, Campo::Producto };
    // Only a Concepto refusal is redirected; other fields pass through as they are. The insert
    // inside still throws if the product leaves the stock after the lookup above.
    if (auto r = agregaMovimiento(clave, TipoMovimiento::Entrada, concepto, fecha, cantidad)) {
        // A used concept points at the product, as on entering the quantity.
        if (r->campo == Campo::Concepto)
            r->campo = Campo::Producto;
        return r;
    }
    return std::nullopt;
}

ResultadoEscaneoInventario GestionInventario::escaneaInicial(
    const QString &concepto, const QString &codigo, const QDate &fecha)
{
    if (concepto.trimmed().isEmpty())
        return { u"Introduzca el concepto de la entrada"_s, Campo::Concepto, {} };
    // The code is cut to LARGO_CODIGO characters before the search, which goes to the catalog
    // connection; the writes below use the operations one.
    const ResultadoCodigo encontrado
        = BuscaCodigoBarras(m_cata, codigo.left(LARGO_CODIGO), BusquedaCodigo::SoloAlmacenables);
    if (!encontrado.producto)
        return { encontrado.mensaje, Campo::Producto, {} };
    const QString clave = encontrado.producto->clave;
    Fb::Transaction t(m_datos);
    const Fb::Params k { { u"K"_s, clave } };
    // RDB$DATABASE is Firebird's one-row system table, so this inserts one stock row or none. It
    // comes before the movement so that the product is in stock when its entry is written.
    t.execute(u"Insert Into INVENTARIO (CLAVE) Select :K From RDB$DATABASE "
              "Where Not Exists (Select 1 From INVENTARIO Where CLAVE = :K)"_s,
        k);
    // The first scan finds nothing to update and inserts 1; the next two make it 2 and 3. The date
    // is used only by the insert, so later scans keep the date of the first.
    const Fb::Params p { { u"K"_s, clave }, { u"C"_s, concepto }, { u"F"_s, fecha } };
    // Relative: a scan at another station meanwhile is counted too.
    if (t.execute(u"Update MOV_INVENTARIO Set CANTIDAD = CANTIDAD + 1 "
                  "Where CLAVE = :K And MOV = '1' And CONCEPTO = :C"_s,
            { { u"K"_s, clave }, { u"C"_s, concepto } })
        == 0)
        t.execute(
            u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) Values (:K, '1', :C, :F, 1)"_s, p);
    // The stock row and its entry become visible together; a failure before this point commits
    // neither.
    t.commit();
    return { {}, Campo::Producto, clave };
}
