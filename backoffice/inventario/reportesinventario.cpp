/*
 * Builds the printed stock reports and the row sets behind them. Stock rows come from one
 * connection and product descriptions from another, so the two are joined in memory by product
 * key. Reports are returned as layouts whose band callbacks run later, while printing, so those
 * callbacks own copies or shared pointers of what they read and touch no connection.
 * ReporteInventarioProductos hands over its rows together with the layout; ReporteExistencias and
 * ReporteInvFisico return the layout alone, and their detail bands read by name the columns that
 * ExistenciasHasta and LineasInvFisico produce.
 */
#include "backoffice/inventario/reportesinventario.h"

#include <map>

#include <QLocale>

#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "backoffice/inventario/invfisico.h"
#include "backoffice/inventario/inventario_p.h"

using namespace Qt::Literals::StringLiterals;
using namespace InventarioDetalle;

namespace {

QString num(const Fb::Decimal &v, const QString &mascara)
{
    return FormateaMascara(v, mascara, LocaleFormat::system());
}

/// Descriptions of every product, by key.
std::map<QString, QString> descripciones(Fb::Connection &cata)
{
    // Keys are stored in upper case to match the lookup in descripcion(). If two products differ
    // only in case, emplace keeps the first one read and drops the second.
    std::map<QString, QString> mapa;
    cata.forEachRow(u"Select CLAVE, DESCRIPCION From PRODUCTOS"_s, {}, [&](const Fb::RowView &r) {
        mapa.emplace(r.at(0).toString().toUpper(), r.at(1).toString());
        return true;
    });
    return mapa;
}

QString descripcion(const std::map<QString, QString> &mapa, const QString &clave)
{
    // The upper-casing must mirror descripciones(): "ab1" finds the product stored as "AB1". A key
    // with no product gives a single space, not an empty string, so a stock row is still listed
    // when its product is gone from the catalog.
    const auto i = mapa.find(clave.toUpper());
    return i == mapa.end() ? u" "_s : i->second;
}

Fb::Column columna(const QString &nombre)
{
    Fb::Column c;
    c.name = nombre;
    return c;
}

/// The rows of `conClave` (CLAVE, then `columnas`) with each product's DESCRIPCION after its key.
Fb::RowSet conDescripcion(Fb::Connection &cata, const Fb::RowSet &conClave, const QStringList &columnas)
{
    // One pass over the whole catalog replaces a query per row; its cost is the same for one row
    // as for thousands.
    const std::map<QString, QString> nombres = descripciones(cata);
    std::vector<Fb::Column> encabezados { columna(u"CLAVE"_s), columna(u"DESCRIPCION"_s) };
    for (const QString &c : columnas)
        encabezados.push_back(columna(c));
    Fb::RowSet filas(std::move(encabezados), {});
    for (int i = 0; i < conClave.size(); ++i) {
        const QString clave = conClave.value(i, u"CLAVE"_s).toString();
        // Cells must follow the order of `encabezados`: key, description, then `columnas` in the
        // order given. Both loops walk the same list, which keeps names and values aligned.
        std::vector<Fb::Value> fila { clave, descripcion(nombres, clave) };
        for (const QString &c : columnas)
            fila.push_back(conClave.value(i, c));
        filas.append(std::move(fila));
    }
    return filas;
}

Print::Cell celdaNumero(int col, const Fb::Value &v, const QString &mascara)
{
    // A null stays blank on paper, so it can be told apart from a real 0. Otherwise the cell
    // carries both the masked text and the decimal itself.
    if (v.isNull())
        return Print::textCell(col, QString());
    const Fb::Decimal d = v.toDecimal();
    return Print::numberCell(col, num(d, mascara), d);
}

} // namespace

std::optional<ReporteInventario> ReporteInventarioProductos(Fb::Connection &cata, Fb::Connection &datos,
    const QString &primero, const QString &ultimo, const QDate &fechaInicial, const QDate &fechaFinal, QString *mensaje)
{
    // Both ends of the key range are included, and the order of this query is the order of the
    // printed products.
    const Fb::RowSet stock = datos.select(u"Select CLAVE, SALDO From INVENTARIO "
                                          "Where CLAVE >= :I And CLAVE <= :F Order By CLAVE"_s,
        { { u"I"_s, primero }, { u"F"_s, ultimo } });
    if (stock.isEmpty()) {
        // `mensaje` may be null when the caller has no use for the text; the nullopt alone reports
        // the empty range.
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
    // Shared because the subRows callback outlives this function: copies of that callback then
    // point to one map instead of duplicating the movements.
    auto pares = std::make_shared<std::map<QString, std::vector<std::vector<Fb::Value>>>>();
    // MOV '1' selects entries and '2' exits; both days of the range are included. The newest
    // movement comes first, and CONCEPTO settles the order within equal dates.
    const QString movs = u"Select FECHA, CONCEPTO, CANTIDAD From MOV_INVENTARIO Where CLAVE = :K And MOV = :M "
                         "And FECHA >= :I And FECHA <= :F Order By FECHA Desc, CONCEPTO"_s;
    for (int i = 0; i < stock.size(); ++i) {
        const QString clave = stock.value(i, u"CLAVE"_s).toString();
        // Two queries run per stock row, so a range of 200 products costs 400 of them.
        const Fb::RowSet ent = datos.select(
            movs, { { u"K"_s, clave }, { u"M"_s, u"1"_s }, { u"I"_s, fechaInicial }, { u"F"_s, fechaFinal } });
        const Fb::RowSet sal = datos.select(
            movs, { { u"K"_s, clave }, { u"M"_s, u"2"_s }, { u"I"_s, fechaInicial }, { u"F"_s, fechaFinal } });
        Fb::Decimal sumaEnt = Fb::Decimal(0, 4);
        Fb::Decimal sumaSal = Fb::Decimal(0, 4);
        std::vector<std::vector<Fb::Value>> filas;
        // Entries and exits are paired by position only; sharing a row does not relate them. With
        // 3 entries and 1 exit there are 3 rows, and in the last two the exit cells 3 to 5 are
        // left untouched.
        for (int n = 0; n < std::max(ent.size(), sal.size()); ++n) {
            std::vector<Fb::Value> fila(6);
            if (n < ent.size()) {
                fila[0] = ent.value(n, u"FECHA"_s);
                fila[1] = ent.value(n, u"CONCEPTO"_s);
                fila[2] = ent.value(n, u"CANTIDAD"_s);
                // The sum falls back to CERO for a quantity without a decimal value, while the
                // cell above keeps the value as it was read.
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
        // Same order as `columnasMaestro`. The third value is the stored balance from INVENTARIO;
        // the fourth is worked out from the range alone. Entries of 10 and 4 with an exit of 3
        // give SALDO 11, ENTRADAS 14 and SALIDAS 3, whatever the stored balance says.
        maestros.push_back(
            { clave, descripcion(nombres, clave), stock.value(i, u"SALDO"_s), sumaEnt - sumaSal, sumaEnt, sumaSal });
    }

    auto reporte = std::make_unique<Print::Report>();
    reporte->documentTitle = u"Reporte De Inventario Por Producto"_s;
    reporte->title = u"Reporte de inventario por producto con clave del "_s + primero + u" al "_s + ultimo;
    reporte->orientation = Print::Orientation::Landscape;
    // The widths add up to 259.4, the same total as in ReporteExistencias, also landscape.
    // Widening one column means taking it from another to keep that total.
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
    // Cells are read by position, so the indexes here, `columnasMaestro` and the order in which
    // `maestros` is filled have to change together.
    reporte->detail.beforePrint = [m4](Print::BandContext &ctx) {
        const Fb::RowView &r = *ctx.row;
        ctx.add({ Print::Style::Detail,
            { Print::textCell(0, r.at(0).toString()), Print::textCell(1, r.at(1).toString()),
                celdaNumero(2, r.at(2), m4), celdaNumero(3, r.at(3), m4), celdaNumero(4, r.at(4), m4),
                celdaNumero(5, r.at(5), m4) } });
    };
    // The map is searched with the key exactly as it was stored, without the upper-casing used for
    // descriptions; both sides come from the same stock row. A product without movements has an
    // empty list and gets no sub rows. A false from `cb` stops the walk.
    reporte->subRows = [pares, columnasPar](const Fb::RowView &maestro, const Fb::RowCallback &cb) {
        const auto i = pares->find(maestro.at(0).toString());
        if (i == pares->end())
            return;
        for (const auto &fila : i->second)
            if (!cb(Fb::RowView(columnasPar, fila)))
                return;
    };
    reporte->subDetail.beforePrint = [m4, locale](Print::BandContext &ctx) {
        // The two heading lines go out with a product's first pair, so a product without movements
        // prints no headings. "Entradas" stands over columns 0 to 2 and "Salidas" over 3 to 5,
        // matching the six cells of a pair.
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
        // The shorter side of a pair has no date, so null is tested before converting and prints
        // as blank.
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
    // The threshold itself is included: with 5, balances of 5 and -2 are listed and 5.001 is not.
    // A null SALDO fails the comparison and leaves the row out.
    const Fb::RowSet saldos = datos.select(
        u"Select CLAVE, SALDO, ENTRADAS, SALIDAS From INV_SALDOS(NULL) Where SALDO <= :U Order By CLAVE"_s,
        { { u"U"_s, umbral } });
    // These names are also the ones the detail band of ReporteExistencias asks for; renaming one
    // here means renaming it there.
    return conDescripcion(cata, saldos, { u"SALDO"_s, u"ENTRADAS"_s, u"SALIDAS"_s });
}

std::unique_ptr<Print::Report> ReporteExistencias(const Fb::Decimal &umbral)
{
    // Nothing is queried here. The title merely quotes `umbral`, so the caller has to pass the
    // value used for the rows, or the title will not match the list.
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
    // INVENTARIO and SALDO are the balance and difference that GestionInvFisico::realiza gives
    // each line.
    return conDescripcion(cata, lineas, { u"CANTIDAD"_s, u"INVENTARIO"_s, u"SALDO"_s });
}

std::unique_ptr<Print::Report> ReporteInvFisico(Fb::Connection &datos, int conse)
{
    const Fb::RowSet h = datos.select(u"Select * From INV_FISICO Where CONSE = :C"_s, { { u"C"_s, conse } });
    // Everything below reads row 0 of the header, so it relies on otraEstacion not returning here.
    if (h.isEmpty())
        otraEstacion(u"the inventory is gone"_s);
    auto reporte = std::make_unique<Print::Report>();
    reporte->documentTitle = u"Reporte De Inventario Fisico De Productos"_s;
    reporte->title = u"Reporte De Inventario Fisico De Productos"_s;
    reporte->columns = { { u"CLAVE"_s, 35 }, { u"PRODUCTO"_s, 70.9 }, { u"CANTIDAD"_s, 30, Print::Align::Right },
        { u"INVENTARIO"_s, 30, Print::Align::Right }, { u"SALDO"_s, 30, Print::Align::Right } };
    const QString m = u",0.000"_s;
    // Captures `h` and `m` by reference, so it must be used before this function returns. That is
    // why the title band receives the finished strings and not this lambda.
    auto texto = [&](const QString &c) {
        const Fb::Value v = h.value(0, c);
        return v.isNull() ? QString() : num(v.toDecimal(), m);
    };
    // A null time becomes an invalid QDateTime, whose toString gives an empty text, so the label
    // prints with nothing after it.
    const QDateTime fh = h.value(0, u"FECHA_HORA"_s).isNull() ? QDateTime() : h.value(0, u"FECHA_HORA"_s).toDateTime();
    const QString l1 = u"CONSECUTIVO: "_s + QString::number(conse) + u"    FECHA/HORA: "_s
        + fh.toString(u"dd/MM/yyyy HH:mm:ss"_s) + u"    RESPONSABLE: "_s + h.value(0, u"RESPONSABLE"_s).toString();
    // A null FLG turns into 0, for which TextoEstadoInvFisico gives an empty text; 3 prints as
    // "Realizado".
    const QString l2 = u"CANTIDAD: "_s + texto(u"CANTIDAD"_s) + u"    ESTADO: "_s
        + TextoEstadoInvFisico(int(h.value(0, u"FLG"_s).toIntOr(0))) + u"    INVENTARIO: "_s + texto(u"INVENTARIO"_s)
        + u"    SALDO: "_s + texto(u"SALDO"_s);
    // Both lines were composed when the report was built; a later change of the inventory shows
    // only in a newly built report.
    reporte->titleBand.beforePrint = [l1, l2](Print::BandContext &ctx) {
        ctx.add({ Print::Style::GroupHeader, { Print::textCell(-1, l1) } });
        ctx.add({ Print::Style::GroupHeader, { Print::textCell(-1, l2) } });
    };
    // The lines are not loaded here: the rows must carry the column names of LineasInvFisico.
    reporte->detail.beforePrint = [m](Print::BandContext &ctx) {
        const Fb::RowView &r = *ctx.row;
        ctx.add({ Print::Style::Detail,
            { Print::textCell(0, r.value(u"CLAVE"_s).toString()),
                Print::textCell(1, r.value(u"DESCRIPCION"_s).toString()), celdaNumero(2, r.value(u"CANTIDAD"_s), m),
                celdaNumero(3, r.value(u"INVENTARIO"_s), m), celdaNumero(4, r.value(u"SALDO"_s), m) } });
    };
    return reporte;
}
