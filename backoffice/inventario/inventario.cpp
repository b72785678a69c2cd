#include "backoffice/inventario/inventario.h"

#include <map>

#include <QLocale>

#include "core/rutinas/cantidades.h"
#include "core/ventas/codigobarras.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Fb::Decimal CERO = Fb::Decimal::fromInt(0);

/// A typed stock quantity through the check of every typed quantity: the refusal, or the
/// quantity as the column keeps it.
std::variant<Fb::Decimal, Rechazo> revisa(const Fb::Decimal &cantidad, const ReglaCantidad &regla)
{
    const CantidadRevisada r = RevisaCantidad(cantidad, regla, LocaleFormat::system());
    if (!r.aceptada())
        return Rechazo { r.mensaje, Campo::Cantidad };
    return r.cantidad;
}

std::variant<Fb::Decimal, Rechazo> revisaMovimiento(const Fb::Decimal &cantidad)
{
    return revisa(cantidad, ReglaCantidadMovimiento(u"Introduzca la cantidad"_s));
}

std::variant<Fb::Decimal, Rechazo> revisaConteo(const Fb::Decimal &cantidad)
{
    return revisa(cantidad, ReglaCantidadConteo(u"Introduzca la cantidad de productos"_s));
}

[[noreturn]] void otraEstacion(const QString &que)
{
    throw Fb::Error(Fb::Error::Kind::ChangedElsewhere, que);
}

/// Changes the quantity (and `extra`) of the row `donde` finds by its old key (:OLD), and the key
/// column `columnaClave` only when `claveNueva` is given, so an unchanged key is never rewritten.
/// No row => another station removed or closed it first (`porque`).
void cambiaConClave(Fb::Connection &datos, const QString &tabla, const QString &extra, const QString &columnaClave,
    const std::optional<QString> &claveNueva, const QString &donde, Fb::Params p, const QString &porque)
{
    QString sql = u"Update "_s + tabla + u" Set CANTIDAD = :Q"_s + extra;
    if (claveNueva) {
        sql += u", "_s + columnaClave + u" = :NUEVA"_s;
        p.emplace_back(u"NUEVA"_s, *claveNueva);
    }
    if (datos.execute(sql + u" Where "_s + donde, p) == 0)
        otraEstacion(porque);
}

QString num(const Fb::Decimal &v, const QString &mascara)
{
    return FormateaMascara(v, mascara, LocaleFormat::system());
}

/// Descriptions of every product, by key.
std::map<QString, QString> descripciones(Fb::Connection &cata)
{
    std::map<QString, QString> mapa;
    cata.forEachRow(u"Select CLAVE, DESCRIPCION From PRODUCTOS"_s, {}, [&](const Fb::RowView &r) {
        mapa.emplace(r.at(0).toString().toUpper(), r.at(1).toString());
        return true;
    });
    return mapa;
}

QString descripcion(const std::map<QString, QString> &mapa, const QString &clave)
{
    const auto i = mapa.find(clave.toUpper());
    return i == mapa.end() ? u" "_s : i->second;
}

Fb::Column columna(const QString &nombre)
{
    Fb::Column c;
    c.name = nombre;
    return c;
}

Print::Cell celdaNumero(int col, const Fb::Value &v, const QString &mascara)
{
    if (v.isNull())
        return Print::textCell(col, QString());
    const Fb::Decimal d = v.toDecimal();
    return Print::numberCell(col, num(d, mascara), d);
}

} // namespace

QString ClaveMovimiento(TipoMovimiento tipo)
{
    return tipo == TipoMovimiento::Entrada ? u"1"_s : u"2"_s;
}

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
    const Fb::RowSet r
        = m_datos.select(u"Select CLAVE, ENTRADAS, SALIDAS, SALDO From INV_SALDOS(:K)"_s, { { u"K"_s, clave } });
    if (r.isEmpty())
        return std::nullopt;
    return SaldoProducto { r.value(0, u"CLAVE"_s).toString(), r.value(0, u"ENTRADAS"_s).toDecimalOr(CERO),
        r.value(0, u"SALIDAS"_s).toDecimalOr(CERO), r.value(0, u"SALDO"_s).toDecimalOr(CERO) };
}

std::optional<Rechazo> GestionInventario::agregaProducto(const QString &clave)
{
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
    const int movimientos = t.execute(u"Delete From MOV_INVENTARIO Where CLAVE = :K"_s, p);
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
        while (s.endsWith(u' '))
            s.chop(1);
        return s;
    };
    if (conceptoAnterior && sinBlancos(*conceptoAnterior) == sinBlancos(concepto))
        return std::nullopt;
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
    const std::variant<Fb::Decimal, Rechazo> revisada
        = revisaEscrituraMovimiento(*this, clave, tipo, concepto, cantidad, std::nullopt);
    if (const auto *r = std::get_if<Rechazo>(&revisada))
        return *r;
    // Only while the product is still in stock.
    const int n = m_datos.execute(u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) "
                                  "Select CLAVE, :M, :C, :F, :Q From INVENTARIO Where CLAVE = :K"_s,
        { { u"K"_s, clave }, { u"M"_s, ClaveMovimiento(tipo) }, { u"C"_s, concepto }, { u"F"_s, fecha },
            { u"Q"_s, std::get<Fb::Decimal>(revisada) } });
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
    const std::variant<Fb::Decimal, Rechazo> revisada = revisaMovimiento(cantidad);
    if (const auto *r = std::get_if<Rechazo>(&revisada))
        return *r;
    if (m_datos.select(u"Select 1 From INVENTARIO Where CLAVE = :K"_s, { { u"K"_s, clave } }).isEmpty())
        return Rechazo { u"No existe un producto con clave "_s + clave + u" en inventario"_s, Campo::Producto };
    if (auto r = agregaMovimiento(clave, TipoMovimiento::Entrada, concepto, fecha, cantidad)) {
        // A used concept points at the product, as on entering the quantity.
        if (r->campo == Campo::Concepto)
            r->campo = Campo::Producto;
        return r;
    }
    return std::nullopt;
}

ResultadoEscaneo GestionInventario::escaneaInicial(const QString &concepto, const QString &codigo, const QDate &fecha)
{
    if (concepto.trimmed().isEmpty())
        return { u"Introduzca el concepto de la entrada"_s, Campo::Concepto, {} };
    const ResultadoCodigo encontrado
        = BuscaCodigoBarras(m_cata, codigo.left(LARGO_CODIGO), BusquedaCodigo::SoloAlmacenables);
    if (!encontrado.producto)
        return { encontrado.mensaje, Campo::Producto, {} };
    const QString clave = encontrado.producto->clave;
    Fb::Transaction t(m_datos);
    const Fb::Params k { { u"K"_s, clave } };
    t.execute(u"Insert Into INVENTARIO (CLAVE) Select :K From RDB$DATABASE "
              "Where Not Exists (Select 1 From INVENTARIO Where CLAVE = :K)"_s,
        k);
    const Fb::Params p { { u"K"_s, clave }, { u"C"_s, concepto }, { u"F"_s, fecha } };
    // Relative: a scan at another station meanwhile is counted too.
    if (t.execute(u"Update MOV_INVENTARIO Set CANTIDAD = CANTIDAD + 1 "
                  "Where CLAVE = :K And MOV = '1' And CONCEPTO = :C"_s,
            { { u"K"_s, clave }, { u"C"_s, concepto } })
        == 0)
        t.execute(
            u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) Values (:K, '1', :C, :F, 1)"_s, p);
    t.commit();
    return { {}, Campo::Producto, clave };
}

// Physical inventories ---------------------------------------------------------------------------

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

std::variant<int, Rechazo> GestionInvFisico::nuevo(const QString &responsable, const QDateTime &fechaHora)
{
    if (responsable.trimmed().isEmpty())
        return Rechazo { u"Introduzca el responsable del inventario"_s, Campo::Responsable };
    int numero = int(m_datos.selectValue(u"Select Coalesce(Max(CONSE), 0) From INV_FISICO"_s).toIntOr(0)) + 1;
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
    if (auto r = rechazoModificar(conse, flg))
        return r;
    if (responsable.trimmed().isEmpty())
        return Rechazo { u"Introduzca el responsable del inventario"_s, Campo::Responsable };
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

void GestionInvFisico::cancela(int conse)
{
    if (m_datos.execute(u"Update INV_FISICO Set FLG = 2 Where CONSE = :C And FLG = 1"_s, { { u"C"_s, conse } }) == 0)
        otraEstacion(u"the inventory is no longer open"_s);
}

std::optional<Rechazo> GestionInvFisico::revisaLinea(int conse, const QString &clave)
{
    if (clave.trimmed().isEmpty())
        return Rechazo { u"Seleccione el producto"_s, Campo::Producto };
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
    const bool cambiaClave = clave != claveAnterior;
    cambiaConClave(m_datos, u"PART_INV_FISICO"_s, {}, u"CLAVE"_s, cambiaClave ? std::optional(clave) : std::nullopt,
        u"CONSE = :C And CLAVE = :OLD And Exists (Select 1 From INV_FISICO Where CONSE = :C And FLG = 1)"_s,
        { { u"C"_s, conse }, { u"OLD"_s, claveAnterior }, { u"Q"_s, std::get<Fb::Decimal>(revisada) } },
        u"the line or the open inventory is gone"_s);
    return std::nullopt;
}

void GestionInvFisico::borraLinea(int conse, const QString &clave)
{
    if (m_datos.execute(u"Delete From PART_INV_FISICO Where CONSE = :C And CLAVE = :K "
                        "And Exists (Select 1 From INV_FISICO Where CONSE = :C And FLG = 1)"_s,
            { { u"C"_s, conse }, { u"K"_s, clave } })
        == 0)
        otraEstacion(u"the line or the open inventory is gone"_s);
}

ResultadoEscaneo GestionInvFisico::escanea(int conse, const QString &codigo)
{
    const ResultadoCodigo encontrado
        = BuscaCodigoBarras(m_cata, codigo.left(LARGO_CODIGO), BusquedaCodigo::SoloAlmacenables);
    if (!encontrado.producto)
        return { encontrado.mensaje, Campo::Producto, {} };
    const QString clave = encontrado.producto->clave;
    const Fb::Params p { { u"C"_s, conse }, { u"K"_s, clave } };
    Fb::Transaction t(m_datos);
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
    Fb::Transaction t(m_datos);
    const Fb::Params c { { u"C"_s, conse } };
    // Locks the header: a line written meanwhile by another station touches it and waits its turn.
    if (t.execute(u"Update INV_FISICO Set FLG = 1 Where CONSE = :C And FLG = 1"_s, c) == 0)
        otraEstacion(u"the inventory is no longer open"_s);
    const Fb::RowSet lineas
        = t.select(u"Select CLAVE, CANTIDAD From PART_INV_FISICO Where CONSE = :C Order By CLAVE"_s, c);
    if (lineas.isEmpty())
        return Rechazo { u"No existen productos para realizar el inventario fisico "_s + QString::number(conse) };
    for (int i = 0; i < lineas.size(); ++i) {
        const QString clave = lineas.value(i, u"CLAVE"_s).toString();
        const Fb::Decimal contado = lineas.value(i, u"CANTIDAD"_s).toDecimalOr(CERO);
        const Fb::Params k { { u"K"_s, clave } };
        // The count is recorded against the balance of this moment; the stock itself is left as
        // it is (differences are settled with entries and exits).
        const Fb::Value saldo = t.selectValue(u"Select SALDO From INV_SALDOS(:K)"_s, k);
        const Fb::Decimal libros = saldo.toDecimalOr(CERO).rescaled(4, Fb::Rounding::HalfUp);
        t.execute(u"Update PART_INV_FISICO Set INVENTARIO = :I, SALDO = :S Where CONSE = :C And CLAVE = :K"_s,
            { { u"C"_s, conse }, { u"K"_s, clave }, { u"I"_s, libros.rescaled(3, Fb::Rounding::HalfUp) },
                { u"S"_s, (libros - contado).rescaled(3, Fb::Rounding::HalfUp) } });
        if (avance)
            avance(i + 1, lineas.size());
    }
    if (t.execute(u"Update INV_FISICO Set FLG = 3, FECHA_HORA = :T Where CONSE = :C And FLG = 1"_s,
            { { u"C"_s, conse }, { u"T"_s, ahora } })
        == 0)
        otraEstacion(u"the inventory is no longer open"_s);
    t.commit();
    return std::nullopt;
}

// Reports ----------------------------------------------------------------------------------------

std::optional<ReporteInventario> ReporteInventarioProductos(Fb::Connection &cata, Fb::Connection &datos,
    const QString &primero, const QString &ultimo, const QDate &fechaInicial, const QDate &fechaFinal, QString *mensaje)
{
    const Fb::RowSet stock = datos.select(u"Select CLAVE, SALDO From INVENTARIO "
                                          "Where CLAVE >= :I And CLAVE <= :F Order By CLAVE"_s,
        { { u"I"_s, primero }, { u"F"_s, ultimo } });
    if (stock.isEmpty()) {
        if (mensaje)
            *mensaje = u"No existen productos con clave del "_s + primero + u" al "_s + ultimo;
        return std::nullopt;
    }
    const std::map<QString, QString> nombres = descripciones(cata);
    const std::vector<Fb::Column> columnasMaestro { columna(u"CLAVE"_s), columna(u"DESCRIPCION"_s),
        columna(u"SALDO_REAL"_s), columna(u"SALDO"_s), columna(u"ENTRADAS"_s), columna(u"SALIDAS"_s) };
    const std::vector<Fb::Column> columnasPar { columna(u"FECHA_ENT"_s), columna(u"CONCEPTO_ENT"_s),
        columna(u"CANTIDAD_ENT"_s), columna(u"FECHA_SAL"_s), columna(u"CONCEPTO_SAL"_s), columna(u"CANTIDAD_SAL"_s) };
    std::vector<std::vector<Fb::Value>> maestros;
    auto pares = std::make_shared<std::map<QString, std::vector<std::vector<Fb::Value>>>>();
    const QString movs = u"Select FECHA, CONCEPTO, CANTIDAD From MOV_INVENTARIO Where CLAVE = :K And MOV = :M "
                         "And FECHA >= :I And FECHA <= :F Order By FECHA Desc, CONCEPTO"_s;
    for (int i = 0; i < stock.size(); ++i) {
        const QString clave = stock.value(i, u"CLAVE"_s).toString();
        const Fb::RowSet ent = datos.select(
            movs, { { u"K"_s, clave }, { u"M"_s, u"1"_s }, { u"I"_s, fechaInicial }, { u"F"_s, fechaFinal } });
        const Fb::RowSet sal = datos.select(
            movs, { { u"K"_s, clave }, { u"M"_s, u"2"_s }, { u"I"_s, fechaInicial }, { u"F"_s, fechaFinal } });
        Fb::Decimal sumaEnt = Fb::Decimal(0, 4);
        Fb::Decimal sumaSal = Fb::Decimal(0, 4);
        std::vector<std::vector<Fb::Value>> filas;
        for (int n = 0; n < std::max(ent.size(), sal.size()); ++n) {
            std::vector<Fb::Value> fila(6);
            if (n < ent.size()) {
                fila[0] = ent.value(n, u"FECHA"_s);
                fila[1] = ent.value(n, u"CONCEPTO"_s);
                fila[2] = ent.value(n, u"CANTIDAD"_s);
                sumaEnt = sumaEnt + ent.value(n, u"CANTIDAD"_s).toDecimalOr(CERO);
            }
            if (n < sal.size()) {
                fila[3] = sal.value(n, u"FECHA"_s);
                fila[4] = sal.value(n, u"CONCEPTO"_s);
                fila[5] = sal.value(n, u"CANTIDAD"_s);
                sumaSal = sumaSal + sal.value(n, u"CANTIDAD"_s).toDecimalOr(CERO);
            }
            filas.push_back(std::move(fila));
        }
        (*pares)[clave] = std::move(filas);
        maestros.push_back(
            { clave, descripcion(nombres, clave), stock.value(i, u"SALDO"_s), sumaEnt - sumaSal, sumaEnt, sumaSal });
    }

    auto reporte = std::make_unique<Print::Report>();
    reporte->documentTitle = u"Reporte De Inventario Por Producto"_s;
    reporte->title = u"Reporte de inventario por producto con clave del "_s + primero + u" al "_s + ultimo;
    reporte->orientation = Print::Orientation::Landscape;
    reporte->columns = { { u"CLAVE"_s, 30 }, { u"DESCRIPCIÓN"_s, 81.4 }, { u"SALDO REAL"_s, 37, Print::Align::Right },
        { u"SALDO"_s, 37, Print::Align::Right }, { u"ENTRADAS"_s, 37, Print::Align::Right },
        { u"SALIDAS"_s, 37, Print::Align::Right } };
    const QLocale locale;
    const QString rango = locale.toString(fechaInicial, QLocale::ShortFormat) + u" al "_s
        + locale.toString(fechaFinal, QLocale::ShortFormat);
    // The two balances differ: a reader must tell which one counts the sales.
    reporte->titleBand.beforePrint = [rango](Print::BandContext &ctx) {
        ctx.add({ Print::Style::GroupHeader,
            { Print::textCell(-1, u"SALDO REAL: existencia actual, con movimientos y ventas."_s) } });
        ctx.add({ Print::Style::GroupHeader,
            { Print::textCell(-1, u"SALDO, ENTRADAS, SALIDAS: movimientos del "_s + rango + u", sin ventas."_s) } });
    };
    const QString m4 = u",0.0000"_s;
    reporte->detail.beforePrint = [m4](Print::BandContext &ctx) {
        const Fb::RowView &r = *ctx.row;
        ctx.add({ Print::Style::Detail,
            { Print::textCell(0, r.at(0).toString()), Print::textCell(1, r.at(1).toString()),
                celdaNumero(2, r.at(2), m4), celdaNumero(3, r.at(3), m4), celdaNumero(4, r.at(4), m4),
                celdaNumero(5, r.at(5), m4) } });
    };
    reporte->subRows = [pares, columnasPar](const Fb::RowView &maestro, const Fb::RowCallback &cb) {
        const auto i = pares->find(maestro.at(0).toString());
        if (i == pares->end())
            return;
        for (const auto &fila : i->second)
            if (!cb(Fb::RowView(columnasPar, fila)))
                return;
    };
    reporte->subDetail.beforePrint = [m4, locale](Print::BandContext &ctx) {
        if (ctx.subIndex == 0) {
            ctx.add({ Print::Style::GroupHeader,
                { Print::textCell(0, u"Entradas"_s, std::nullopt, 3),
                    Print::textCell(3, u"Salidas"_s, std::nullopt, 3) } });
            ctx.add({ Print::Style::GroupHeader,
                { Print::textCell(0, u"FECHA"_s), Print::textCell(1, u"CONCEPTO"_s),
                    Print::textCell(2, u"CANTIDAD"_s, Print::Align::Right), Print::textCell(3, u"FECHA"_s),
                    Print::textCell(4, u"CONCEPTO"_s), Print::textCell(5, u"CANTIDAD"_s, Print::Align::Right) } });
        }
        const Fb::RowView &r = *ctx.row;
        auto fecha = [&](int i) {
            return r.at(i).isNull() ? QString() : locale.toString(r.at(i).toDate(), QLocale::ShortFormat);
        };
        ctx.add({ Print::Style::Detail,
            { Print::textCell(0, fecha(0)), Print::textCell(1, r.at(1).toString()), celdaNumero(2, r.at(2), m4),
                Print::textCell(3, fecha(3)), Print::textCell(4, r.at(4).toString()), celdaNumero(5, r.at(5), m4) } });
    };
    ReporteInventario resultado;
    resultado.reporte = std::move(reporte);
    // The rows live as long as the source.
    resultado.renglones = [columnasMaestro, maestros = std::move(maestros)](const Fb::RowCallback &cb) {
        for (const auto &fila : maestros)
            if (!cb(Fb::RowView(columnasMaestro, fila)))
                return;
    };
    return resultado;
}

Fb::RowSet ExistenciasHasta(Fb::Connection &cata, Fb::Connection &datos, const Fb::Decimal &umbral)
{
    const Fb::RowSet saldos = datos.select(
        u"Select CLAVE, SALDO, ENTRADAS, SALIDAS From INV_SALDOS(NULL) Where SALDO <= :U Order By CLAVE"_s,
        { { u"U"_s, umbral } });
    const std::map<QString, QString> nombres = descripciones(cata);
    Fb::RowSet filas({ columna(u"CLAVE"_s), columna(u"DESCRIPCION"_s), columna(u"SALDO"_s), columna(u"ENTRADAS"_s),
                         columna(u"SALIDAS"_s) },
        {});
    for (int i = 0; i < saldos.size(); ++i) {
        const QString clave = saldos.value(i, u"CLAVE"_s).toString();
        filas.append({ clave, descripcion(nombres, clave), saldos.value(i, u"SALDO"_s), saldos.value(i, u"ENTRADAS"_s),
            saldos.value(i, u"SALIDAS"_s) });
    }
    return filas;
}

std::unique_ptr<Print::Report> ReporteExistencias(const Fb::Decimal &umbral)
{
    auto reporte = std::make_unique<Print::Report>();
    reporte->documentTitle = u"Reporte De Existencias De Productos"_s;
    reporte->title = u"Reporte de existencias de productos con saldo menor o igual a "_s + num(umbral, u",0.000"_s);
    reporte->orientation = Print::Orientation::Landscape;
    reporte->columns = { { u"CLAVE"_s, 35 }, { u"DESCRIPCIÓN"_s, 104.4 }, { u"SALDO"_s, 40, Print::Align::Right },
        { u"ENTRADAS"_s, 40, Print::Align::Right }, { u"SALIDAS"_s, 40, Print::Align::Right } };
    reporte->detail.beforePrint = [](Print::BandContext &ctx) {
        const Fb::RowView &r = *ctx.row;
        const QString m = u",0.000"_s;
        ctx.add({ Print::Style::Detail,
            { Print::textCell(0, r.value(u"CLAVE"_s).toString()),
                Print::textCell(1, r.value(u"DESCRIPCION"_s).toString()), celdaNumero(2, r.value(u"SALDO"_s), m),
                celdaNumero(3, r.value(u"ENTRADAS"_s), m), celdaNumero(4, r.value(u"SALIDAS"_s), m) } });
    };
    return reporte;
}

Fb::RowSet LineasInvFisico(Fb::Connection &cata, Fb::Connection &datos, int conse)
{
    const Fb::RowSet lineas = datos.select(
        u"Select CLAVE, CANTIDAD, INVENTARIO, SALDO From PART_INV_FISICO Where CONSE = :C Order By CLAVE"_s,
        { { u"C"_s, conse } });
    const std::map<QString, QString> nombres = descripciones(cata);
    Fb::RowSet filas({ columna(u"CLAVE"_s), columna(u"DESCRIPCION"_s), columna(u"CANTIDAD"_s), columna(u"INVENTARIO"_s),
                         columna(u"SALDO"_s) },
        {});
    for (int i = 0; i < lineas.size(); ++i) {
        const QString clave = lineas.value(i, u"CLAVE"_s).toString();
        filas.append({ clave, descripcion(nombres, clave), lineas.value(i, u"CANTIDAD"_s),
            lineas.value(i, u"INVENTARIO"_s), lineas.value(i, u"SALDO"_s) });
    }
    return filas;
}

std::unique_ptr<Print::Report> ReporteInvFisico(Fb::Connection &datos, int conse)
{
    const Fb::RowSet h = datos.select(u"Select * From INV_FISICO Where CONSE = :C"_s, { { u"C"_s, conse } });
    if (h.isEmpty())
        otraEstacion(u"the inventory is gone"_s);
    auto reporte = std::make_unique<Print::Report>();
    reporte->documentTitle = u"Reporte De Inventario Fisico De Productos"_s;
    reporte->title = u"Reporte De Inventario Fisico De Productos"_s;
    reporte->columns = { { u"CLAVE"_s, 35 }, { u"PRODUCTO"_s, 70.9 }, { u"CANTIDAD"_s, 30, Print::Align::Right },
        { u"INVENTARIO"_s, 30, Print::Align::Right }, { u"SALDO"_s, 30, Print::Align::Right } };
    const QString m = u",0.000"_s;
    auto texto = [&](const QString &c) {
        const Fb::Value v = h.value(0, c);
        return v.isNull() ? QString() : num(v.toDecimal(), m);
    };
    const QDateTime fh = h.value(0, u"FECHA_HORA"_s).isNull() ? QDateTime() : h.value(0, u"FECHA_HORA"_s).toDateTime();
    const QString l1 = u"CONSECUTIVO: "_s + QString::number(conse) + u"    FECHA/HORA: "_s
        + fh.toString(u"dd/MM/yyyy HH:mm:ss"_s) + u"    RESPONSABLE: "_s + h.value(0, u"RESPONSABLE"_s).toString();
    const QString l2 = u"CANTIDAD: "_s + texto(u"CANTIDAD"_s) + u"    ESTADO: "_s
        + TextoEstadoInvFisico(int(h.value(0, u"FLG"_s).toIntOr(0))) + u"    INVENTARIO: "_s + texto(u"INVENTARIO"_s)
        + u"    SALDO: "_s + texto(u"SALDO"_s);
    reporte->titleBand.beforePrint = [l1, l2](Print::BandContext &ctx) {
        ctx.add({ Print::Style::GroupHeader, { Print::textCell(-1, l1) } });
        ctx.add({ Print::Style::GroupHeader, { Print::textCell(-1, l2) } });
    };
    reporte->detail.beforePrint = [m](Print::BandContext &ctx) {
        const Fb::RowView &r = *ctx.row;
        ctx.add({ Print::Style::Detail,
            { Print::textCell(0, r.value(u"CLAVE"_s).toString()),
                Print::textCell(1, r.value(u"DESCRIPCION"_s).toString()), celdaNumero(2, r.value(u"CANTIDAD"_s), m),
                celdaNumero(3, r.value(u"INVENTARIO"_s), m), celdaNumero(4, r.value(u"SALDO"_s), m) } });
    };
    return reporte;
}
