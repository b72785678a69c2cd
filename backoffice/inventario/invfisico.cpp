/*
 * Runs a physical inventory from opening to closing: a header in INV_FISICO and one counted line
 * per product in PART_INV_FISICO. The header's FLG steers it all: nuevo writes 1 (open), cancela
 * moves it to 2 and realiza to 3, and nothing here goes back to 1 from those. Checks that receive
 * `flg` judge the state the caller last read, so the writes test FLG = 1 again in their own SQL
 * and call otraEstacion when no row matches. Only realiza compares the counts with the book
 * balances.
 */
#include "backoffice/inventario/invfisico.h"

#include "core/rutinas/cantidades.h"
#include "core/ventas/codigobarras.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "backoffice/inventario/inventario_p.h"

using namespace Qt::Literals::StringLiterals;
using namespace InventarioDetalle;

namespace {

// Counts share the quantity check with movements but bring their own rule and their own text for a
// missing quantity.
std::variant<Fb::Decimal, Rechazo> revisaConteo(const Fb::Decimal &cantidad)
{
    return revisa(cantidad, ReglaCantidadConteo(u"Introduzca la cantidad de productos"_s));
}

} // namespace

// An unknown state gives an empty text, not an error.
QString TextoEstadoInvFisico(int flg)
{
    switch (flg) {
    case INV_ALTA: return u"Alta"_s;
    case INV_CANCELADO: return u"Cancelado"_s;
    case INV_REALIZADO: return u"Realizado"_s;
    default: return {};
    }
}

GestionInvFisico::GestionInvFisico(Fb::Connection &cata, Fb::Connection &datos)
    : m_cata(cata)
    , m_datos(datos)
{
}

// The number is one above the highest in use, whatever the state of that inventory, and the insert
// itself finds out whether it is still free.
std::variant<int, Rechazo> GestionInvFisico::nuevo(const QString &responsable, const QDateTime &fechaHora)
{
    if (responsable.trimmed().isEmpty())
        return Rechazo { u"Introduzca el responsable del inventario"_s, Campo::Responsable };
    // An empty table gives 0 and so starts at 1; with 7 as the highest, the first try is 8.
    int numero = int(m_datos.selectValue(u"Select Coalesce(Max(CONSE), 0) From INV_FISICO"_s).toIntOr(0)) + 1;
    // If 8 is taken meanwhile, the duplicate key leads to 9, and so on. The counter runs from 0 to
    // 20, so there are at most 21 inserts before the error goes to the caller; errors other than a
    // duplicate key leave at once.
    for (int intento = 0;; ++intento) {
        try {
            m_datos.execute(u"Insert Into INV_FISICO (CONSE, FECHA_HORA, RESPONSABLE, FLG) Values (:C, :T, :R, 1)"_s,
                { { u"C"_s, numero }, { u"T"_s, fechaHora }, { u"R"_s, responsable } });
            return numero;
        } catch (const Fb::Error &e) {
            // Another station took the number: the next one.
            if (!e.isDuplicateKey() || intento >= 20)
                throw;
            ++numero;
        }
    }
}

// Asks nothing of the database: `flg` is the state the caller read earlier, so a nullopt is no
// promise that the inventory is still open.
std::optional<Rechazo> GestionInvFisico::rechazoModificar(int conse, int flg)
{
    const QString n = QString::number(conse);
    if (flg == INV_CANCELADO)
        return Rechazo { u"El inventario fisico de productos "_s + n
            + u" Esta Cancelado, No Es Posible Modificarlo"_s };
    if (flg == INV_REALIZADO)
        return Rechazo { u"El inventario fisico de productos "_s + n
            + u" Ya Fue Realizado, No Es Posible Modificarlo"_s };
    return std::nullopt;
}

std::optional<Rechazo> GestionInvFisico::cambiaResponsable(int conse, int flg, const QString &responsable)
{
    // The state comes before the typed name, so a closed inventory is reported even when the name
    // is empty.
    if (auto r = rechazoModificar(conse, flg))
        return r;
    if (responsable.trimmed().isEmpty())
        return Rechazo { u"Introduzca el responsable del inventario"_s, Campo::Responsable };
    // FLG = 1 covers a cancel or a close at another station after `flg` was read; without it a
    // closed header could still change.
    if (m_datos.execute(u"Update INV_FISICO Set RESPONSABLE = :R Where CONSE = :C And FLG = 1"_s,
            { { u"R"_s, responsable }, { u"C"_s, conse } })
        == 0)
        otraEstacion(u"the inventory is no longer open"_s);
    return std::nullopt;
}

std::optional<Rechazo> GestionInvFisico::rechazoCancelar(int conse, int flg)
{
    const QString n = QString::number(conse);
    if (flg == INV_CANCELADO)
        return Rechazo { u"El inventario fisico de productos "_s + n + u" ya esta cancelado"_s };
    if (flg == INV_REALIZADO)
        return Rechazo { u"El inventario fisico de productos "_s + n
            + u" ya fue realizado, no es posible cancelarlo"_s };
    return std::nullopt;
}

// Takes no state and makes no refusal, so callers ask rechazoCancelar first for a message. A
// second cancel of the same inventory matches no row and throws. The counted lines are left as
// they are.
void GestionInvFisico::cancela(int conse)
{
    if (m_datos.execute(u"Update INV_FISICO Set FLG = 2 Where CONSE = :C And FLG = 1"_s, { { u"C"_s, conse } }) == 0)
        otraEstacion(u"the inventory is no longer open"_s);
}

std::optional<Rechazo> GestionInvFisico::revisaLinea(int conse, const QString &clave)
{
    if (clave.trimmed().isEmpty())
        return Rechazo { u"Seleccione el producto"_s, Campo::Producto };
    // One line per product is the rule within an inventory; the same product may appear in another
    // one.
    if (!m_datos
             .select(u"Select 1 From PART_INV_FISICO Where CONSE = :C And CLAVE = :K"_s,
                 { { u"C"_s, conse }, { u"K"_s, clave } })
             .isEmpty())
        return Rechazo { u"Ya existe un producto con clave "_s + clave + u" en el inventario fisico "_s
                + QString::number(conse),
            Campo::Producto };
    return std::nullopt;
}

namespace {

/// The checks of a count line added (no `claveAnterior`) or changed: the product chosen, the
/// quantity, the product not counted yet (unless it is the line's own). The quantity as stored,
/// or the refusal.
std::variant<Fb::Decimal, Rechazo> revisaEscrituraLinea(GestionInvFisico &g, int conse, const QString &clave,
    const Fb::Decimal &cantidad, const std::optional<QString> &claveAnterior)
{
    if (clave.trimmed().isEmpty())
        return Rechazo { u"Seleccione el producto"_s, Campo::Producto };
    const std::variant<Fb::Decimal, Rechazo> revisada = revisaConteo(cantidad);
    if (std::holds_alternative<Rechazo>(revisada))
        return revisada;
    // An absent `claveAnterior` compares as different from any key, so an added line is always
    // looked up. A changed line is looked up only when its product changes, as it would otherwise
    // find itself.
    if (claveAnterior != clave)
        if (auto r = g.revisaLinea(conse, clave))
            return *r;
    return revisada;
}

} // namespace

std::optional<Rechazo> GestionInvFisico::agregaLinea(int conse, const QString &clave, const Fb::Decimal &cantidad)
{
    const std::variant<Fb::Decimal, Rechazo> revisada = revisaEscrituraLinea(*this, conse, clave, cantidad, std::nullopt);
    if (const auto *r = std::get_if<Rechazo>(&revisada))
        return *r;
    // The line takes CONSE from the open header: one row while FLG is 1, none once it is
    // cancelled, closed or missing.
    if (m_datos.execute(u"Insert Into PART_INV_FISICO (CONSE, CLAVE, CANTIDAD) "
                        "Select CONSE, :K, :Q From INV_FISICO Where CONSE = :C And FLG = 1"_s,
            { { u"C"_s, conse }, { u"K"_s, clave }, { u"Q"_s, std::get<Fb::Decimal>(revisada) } })
        == 0)
        otraEstacion(u"the inventory is no longer open"_s);
    return std::nullopt;
}

std::optional<Rechazo> GestionInvFisico::modificaLinea(
    int conse, const QString &claveAnterior, const QString &clave, const Fb::Decimal &cantidad)
{
    const std::variant<Fb::Decimal, Rechazo> revisada = revisaEscrituraLinea(*this, conse, clave, cantidad, claveAnterior);
    if (const auto *r = std::get_if<Rechazo>(&revisada))
        return *r;
    // Correcting just the quantity passes no new key, so CLAVE stays out of the Set list.
    const bool cambiaClave = clave != claveAnterior;
    // No column besides the quantity and the key changes, so `extra` is empty. The Exists
    // condition ties the update to the open header, and a zero count therefore means either the
    // line or the open inventory is gone.
    cambiaConClave(m_datos, u"PART_INV_FISICO"_s, {}, u"CLAVE"_s, cambiaClave ? std::optional(clave) : std::nullopt,
        u"CONSE = :C And CLAVE = :OLD And Exists (Select 1 From INV_FISICO Where CONSE = :C And FLG = 1)"_s,
        { { u"C"_s, conse }, { u"OLD"_s, claveAnterior }, { u"Q"_s, std::get<Fb::Decimal>(revisada) } },
        u"the line or the open inventory is gone"_s);
    return std::nullopt;
}

void GestionInvFisico::borraLinea(int conse, const QString &clave)
{
    // Closed inventories keep their lines: the delete needs the open header as well as the line.
    if (m_datos.execute(u"Delete From PART_INV_FISICO Where CONSE = :C And CLAVE = :K "
                        "And Exists (Select 1 From INV_FISICO Where CONSE = :C And FLG = 1)"_s,
            { { u"C"_s, conse }, { u"K"_s, clave } })
        == 0)
        otraEstacion(u"the line or the open inventory is gone"_s);
}

ResultadoEscaneoInventario GestionInvFisico::escanea(int conse, const QString &codigo)
{
    // The search runs before the transaction opens, so an unknown code returns its message without
    // touching the count.
    const ResultadoCodigo encontrado
        = BuscaCodigoBarras(m_cata, codigo.left(LARGO_CODIGO), BusquedaCodigo::SoloAlmacenables);
    if (!encontrado.producto)
        return { encontrado.mensaje, Campo::Producto, {} };
    const QString clave = encontrado.producto->clave;
    const Fb::Params p { { u"C"_s, conse }, { u"K"_s, clave } };
    Fb::Transaction t(m_datos);
    // The && makes the insert run only when no line was updated: a first scan inserts 1, a second
    // makes it 2. Both statements need the open header, so two zeros mean it is no longer open.
    if (t.execute(u"Update PART_INV_FISICO Set CANTIDAD = CANTIDAD + 1 Where CONSE = :C And CLAVE = :K "
                  "And Exists (Select 1 From INV_FISICO Where CONSE = :C And FLG = 1)"_s,
            p)
            == 0
        && t.execute(u"Insert Into PART_INV_FISICO (CONSE, CLAVE, CANTIDAD) "
                     "Select CONSE, :K, 1 From INV_FISICO Where CONSE = :C And FLG = 1"_s,
               p)
            == 0)
        otraEstacion(u"the inventory is no longer open"_s);
    t.commit();
    return { {}, Campo::Producto, clave };
}

std::optional<Rechazo> GestionInvFisico::realiza(
    int conse, const QDateTime &ahora, const std::function<void(int, int)> &avance)
{
    // The balances, the line results and the closed state belong to one transaction, so a failure
    // halfway leaves no commit of a partly evaluated inventory.
    Fb::Transaction t(m_datos);
    const Fb::Params c { { u"C"_s, conse } };
    // Locks the header: a line written meanwhile by another station touches it and waits its turn.
    if (t.execute(u"Update INV_FISICO Set FLG = 1 Where CONSE = :C And FLG = 1"_s, c) == 0)
        otraEstacion(u"the inventory is no longer open"_s);
    const Fb::RowSet lineas
        = t.select(u"Select CLAVE, CANTIDAD From PART_INV_FISICO Where CONSE = :C Order By CLAVE"_s, c);
    // Leaves before the commit with the inventory still open, so lines can be added and the close
    // tried again.
    if (lineas.isEmpty())
        return Rechazo { u"No existen productos para realizar el inventario fisico "_s + QString::number(conse) };
    for (int i = 0; i < lineas.size(); ++i) {
        const QString clave = lineas.value(i, u"CLAVE"_s).toString();
        const Fb::Decimal contado = lineas.value(i, u"CANTIDAD"_s).toDecimalOr(CERO);
        const Fb::Params k { { u"K"_s, clave } };
        // The count is recorded against the balance of this moment; the stock itself is left as
        // it is (differences are settled with entries and exits).
        const Fb::Value saldo = t.selectValue(u"Select SALDO From INV_SALDOS(:K)"_s, k);
        // A null balance counts as 0. The fourth decimal is kept for the subtraction; both results
        // are rounded to three afterwards.
        const Fb::Decimal libros = saldo.toDecimalOr(CERO).rescaled(4, Fb::Rounding::HalfUp);
        // SALDO is books minus count: books 10 and count 8 store INVENTARIO 10 and SALDO 2, a
        // shortage, while a count of 12 stores -2, a surplus.
        t.execute(u"Update PART_INV_FISICO Set INVENTARIO = :I, SALDO = :S Where CONSE = :C And CLAVE = :K"_s,
            { { u"C"_s, conse }, { u"K"_s, clave }, { u"I"_s, libros.rescaled(3, Fb::Rounding::HalfUp) },
                { u"S"_s, (libros - contado).rescaled(3, Fb::Rounding::HalfUp) } });
        // The callback is optional and counts from 1: three lines report 1, 2 and 3 of 3. It runs
        // inside the transaction, so the last call still comes before the closing update and the
        // commit.
        if (avance)
            avance(i + 1, lineas.size());
    }
    // The closing time replaces the date and time that nuevo stored. This goes last, once each
    // line has its INVENTARIO and SALDO.
    if (t.execute(u"Update INV_FISICO Set FLG = 3, FECHA_HORA = :T Where CONSE = :C And FLG = 1"_s,
            { { u"C"_s, conse }, { u"T"_s, ahora } })
        == 0)
        otraEstacion(u"the inventory is no longer open"_s);
    t.commit();
    return std::nullopt;
}
