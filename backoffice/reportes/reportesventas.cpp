/*
 * Builds the jobs for the sales by product, the cash cuts, and the sales grouped by waiter or by
 * customer. A Trabajo function turns a filter into query parts, parameters, an empty-result
 * message and a creaReporte closure that makes the Print::Report. In that closure the band
 * callbacks share one Estado: onStart zeroes it, detail rows add to it, group footers print their
 * sums and pass them on to the report sums, and the summary prints the result. Sales and catalogs
 * live in different databases, so names are loaded into hashes while the report is created.
 * Grouped queries must order by the group key first, because only one group's sums are held at a
 * time.
 */
#include "reportesventas.h"

#include <array>
#include <memory>

#include <QHash>
#include <QLocale>

#include "core/rutinas/rutinas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString NO_EXISTE = u"NO EXISTE EN CATALOGO"_s;
// Both EsClaveTiempo and the In list of the summed query read this list, so the detailed and
// totals-only reports agree on which products are measured in time.
const QStringList CLAVES_TIEMPO { u"TIEMPODEZORVEL"_s, u"TIEMPODECARAMBO"_s, u"TIEMPODEDOMINO"_s, u"TIEMPOMESAPLUS"_s };

// The time keys as a list of the statement (program texts, not input).
QString ListaClavesTiempo()
{
    QStringList claves;
    // The keys are quoted but not escaped, which holds only while none of them contains an
    // apostrophe. The result reads 'TIEMPODEZORVEL', 'TIEMPODECARAMBO' and so on, ready to go
    // between the parentheses of In.
    for (const QString &c : CLAVES_TIEMPO)
        claves << u'\'' + c + u'\'';
    return claves.join(u", "_s);
}

struct TextosPeriodo
{
    QString desde;
    QString hasta;
};

// The bounds as titles and messages write them: as the pickers show them.
TextosPeriodo Textos(const PeriodoReporte &p, bool conHora)
{
    const QLocale locale;
    // UTC has no daylight-saving jumps, so the chosen date and hour print unchanged; a local time
    // that falls in a skipped hour could be shifted.
    return { TextoFechaReporte(QDateTime(p.fechaInicial, p.horaInicial, Qt::UTC), conHora, locale),
        TextoFechaReporte(QDateTime(p.fechaFinal, p.horaFinal, Qt::UTC), conHora, locale) };
}

// The parameter names must match the :O_Fecini and :O_Fecfin placeholders of the queries here.
// Those compare with >= and <, so the upper bound has to be the first instant outside the period.
Fb::Params Limites(const PeriodoReporte &p)
{
    const LimitesPeriodo l = LimitesDias(p.fechaInicial, p.horaInicial, p.fechaFinal, p.horaFinal);
    return { { u"O_FECINI"_s, l.desde }, { u"O_FECFIN"_s, l.hasta } };
}

// Key -> name of a catalog (two columns); catalogs live in the other database, so names are
// resolved here, never by a join.
QHash<QString, QString> Nombres(Fb::Connection *cata, const QString &sql)
{
    QHash<QString, QString> nombres;
    // Without a catalog connection the report still builds: group headers then print NO_EXISTE and
    // the name columns stay blank.
    if (!cata)
        return nombres;
    cata->forEachRow(sql, {}, [&](const Fb::RowView &r) {
        // A repeated key keeps the name read last, since insert replaces the earlier entry.
        nombres.insert(r.at(0).toString(), r.at(1).toString());
        return true;
    });
    return nombres;
}

// Joins the short date of the default locale with a fixed 24-hour time, so seven minutes past two
// in the afternoon ends in 14:07:00 in every locale. A null gives an empty string.
QString FechaHora(const Fb::Value &v)
{
    if (v.isNull())
        return {};
    const QDateTime t = v.toDateTime();
    return QLocale().toString(t.date(), QLocale::ShortFormat) + u' ' + t.time().toString(u"HH:mm:ss"_s);
}

Print::Cell Texto(int columna, const QString &texto, std::optional<Print::Align> align = std::nullopt, int span = 1)
{
    return Print::textCell(columna, texto, align, span);
}

/// A folio (or table number) printed as read; the exports write the number itself.
Print::Cell Entero(int columna, const Fb::Value &v)
{
    // A null becomes an empty text cell, so a missing table number is not mistaken for table 0.
    if (v.isNull())
        return Texto(columna, QString());
    return Print::numberCell(columna, v.toString(), Fb::Decimal::fromInt(v.toInt()), Print::NumberKind::Whole);
}

/// A sale's date and time as printed; the exports write the date itself.
Print::Cell FechaHoraCelda(int columna, const Fb::Value &v)
{
    return v.isNull() ? Texto(columna, QString()) : Print::dateCell(columna, FechaHora(v), v.toDateTime(), true);
}

// The cell is taken by value, so the rule is set on a copy and a cell the caller keeps is not
// altered.
Print::Cell ConRegla(Print::Cell celda)
{
    celda.ruleAbove = true;
    return celda;
}

// Gives the sums a zero to add where a field is null. The printed cells are built from the field
// itself, not from this result.
Fb::Decimal DecimalDe(const Fb::Value &v)
{
    return v.toDecimalOr(Fb::Decimal());
}

std::unique_ptr<Print::Report> Reporte(
    const QString &documento, Print::Orientation orientacion, std::vector<Print::ReportColumn> columnas, QString titulo)
{
    auto r = std::make_unique<Print::Report>();
    r->documentTitle = documento;
    r->orientation = orientacion;
    r->columns = std::move(columnas);
    r->title = std::move(titulo);
    return r;
}

// A group header line: "Producto: <name>", or the word with "NO EXISTE EN CATALOGO".
Print::Line Encabezado(const QString &palabra, const QHash<QString, QString> &nombres, const QString &clave)
{
    // A lookup with constFind tells an absent key from a key whose name is blank: only the absent
    // one prints NO_EXISTE, while a blank name leaves just the word and the colon.
    const auto it = nombres.constFind(clave);
    Print::Line l;
    l.style = Print::Style::GroupHeader;
    l.cells.push_back(Texto(-1, palabra + u": "_s + (it == nombres.constEnd() ? NO_EXISTE : it.value())));
    return l;
}

// Units and minutes are kept apart because they cannot be added together. In the detailed report a
// product fills only one of the two, while the report sums can hold both.
struct SumasVenta
{
    Fb::Decimal cantidad;
    std::int64_t minutos = 0;
    Fb::Decimal total;
    Fb::Decimal dtos;

    void suma(const SumasVenta &o)
    {
        cantidad += o.cantidad;
        minutos += o.minutos;
        total += o.total;
        dtos += o.dtos;
    }
};

// The values are column indexes, so their order must match the column list in TrabajoRepovta. A
// column inserted in one place and not in the other shifts the cells under the wrong captions. The
// enum is unscoped so that its values pass as int to the cell functions.
enum ColumnaVenta
{
    V_FOLIO,
    V_FECHA,
    V_MESA,
    V_ORDEN,
    V_CANTIDAD,
    V_PRECIO,
    V_TOTAL,
    V_PORC,
    V_DTOS,
    V_CLIENTE,
    V_MESERO
};

} // namespace

bool EsClaveTiempo(const QString &clave)
{
    return CLAVES_TIEMPO.contains(clave, Qt::CaseSensitive);
}

// Reads a quantity written as H.MM, where the two decimals are minutes and not hundredths of an
// hour: 2.45 becomes 245, then 245 / 100 * 60 + 245 % 100 = 165 minutes.
std::int64_t MinutosDeTiempo(const Fb::Decimal &cantidad)
{
    const std::int64_t centesimas = cantidad.rescaled(2, Fb::Rounding::HalfUp).raw();
    // Integer division truncates toward zero and the remainder keeps the sign, so negative
    // quantities work too: -1.30 gives -60 + -30 = -90.
    return centesimas / 100 * 60 + centesimas % 100;
}

// Hours are not wrapped at a day, so 1500 minutes print as 25:00 with a colon as separator.
QString TextoTiempo(std::int64_t minutos, QChar separador)
{
    const std::int64_t m = minutos < 0 ? -minutos : minutos;
    // The sign is written separately because the hour part may be zero: -5 gives -0:05, where
    // dividing the signed value would lose the minus.
    return (minutos < 0 ? u"-"_s : QString()) + QString::number(m / 60) + separador
        + QString::number(m % 60).rightJustified(2, u'0');
}

TrabajoReporte TrabajoRepovta(const Services &services, const FiltroVentas &filtro)
{
    const TextosPeriodo textos = Textos(filtro.periodo, true);
    TrabajoReporte t;
    t.base = services.datosFIB;
    const QString desde = u"From Part_Ventas P Join Ventas V On V.Folio = P.Folio"_s;
    // The upper bound is exclusive. A sale whose Flg is null is left out as well, because in SQL a
    // comparison with null is not true.
    const QString periodo = u"Where V.Fec_Hora >= :O_Fecini And V.Fec_Hora < :O_Fecfin And V.Flg <> 2"_s;
    if (filtro.detalle) {
        // Cve_Prod leads the order so that the lines of a product arrive together, as the report
        // group needs; within a product they run by time, folio and line.
        t.consulta = { u"Select P.FOLIO, V.FEC_HORA, V.MESA, V.ORDEN, V.MESERO, V.CVE_CLI, P.CVE_PROD, P.CANTIDAD, "
                       u"P.PRECIO, P.TOTAL, P.PORC_DTOS, P.DTOS "_s
                + desde,
            periodo, u"Order By P.Cve_Prod, V.Fec_Hora, P.Folio, P.Conse"_s };
    } else {
        // Only the totals print: the server sums the lines, one row a product; time lines as
        // minutes (whole hours × 60 plus the two decimals).
        const QString esTiempo = u"P.Cve_Prod In ("_s + ListaClavesTiempo() + u")"_s;
        // The two Case sums split each line the way MinutosDeTiempo does: a time line of 1.30 adds
        // 0 to CANTIDAD and 1 * 60 + 30 = 90 to MINUTOS, and an ordinary line adds only to
        // CANTIDAD. The column aliases are the names the detail callback reads.
        t.consulta = { u"Select P.CVE_PROD, Sum(Case When "_s + esTiempo
                + u" Then 0 Else P.Cantidad End) As CANTIDAD, Sum(Case When "_s + esTiempo
                + u" Then Cast(Trunc(P.Cantidad) As Integer) * 60 + Cast((P.Cantidad - Trunc(P.Cantidad)) * 100 As "
                  u"Integer) Else 0 End) As MINUTOS, Sum(P.Total) As TOTAL, Sum(P.Dtos) As DTOS "_s
                + desde,
            periodo, u"Order By P.Cve_Prod"_s, u"Group By P.Cve_Prod"_s };
    }
    t.parametros = Limites(filtro.periodo);
    // A null product means all products. Otherwise the condition and its parameter must be added
    // together, and the message shows textoProducto rather than the key.
    if (!filtro.producto.isNull()) {
        t.condiciones << u"And P.Cve_Prod = :O_Cve_Prod"_s;
        t.parametros.push_back({ u"O_CVE_PROD"_s, filtro.producto });
        t.mensajeVacio = u"No existen ventas del producto "_s + filtro.textoProducto + u" del "_s + textos.desde
            + u" al "_s + textos.hasta;
    } else {
        t.mensajeVacio = u"No existen ventas de producto(s) del "_s + textos.desde + u" al "_s + textos.hasta;
    }

    const QString titulo = u"Reporte De Ventas Del "_s + textos.desde + u" Al "_s + textos.hasta;
    const bool detalle = filtro.detalle;
    Fb::Connection *cata = services.cataFIB;
    // The closure runs after this function has returned, so the program values are copied into it,
    // with defaults when there are none. The catalog connection is captured as a bare pointer and
    // must still be alive when creaReporte is called.
    const ProgramValues valores = services.values ? *services.values : ProgramValues {};
    t.creaReporte = [titulo, detalle, cata, valores]() {
        const LocaleFormat locale = LocaleFormat::system();
        const TextosDinero dinero(valores.gDecimales, valores.gNumDecimales, locale);
        auto r = Reporte(u"Reporte De Ventas"_s, Print::Orientation::Landscape,
            { { u"FOLIO"_s, 16, Print::Align::Left }, { u"FECHA/HORA"_s, 34, Print::Align::Left },
                { u"MESA"_s, 15, Print::Align::Center }, { u"ORDEN"_s, 19, Print::Align::Left },
                { u"CANTIDAD"_s, 25, Print::Align::Right }, { u"PRECIO"_s, 22, Print::Align::Right },
                { u"TOTAL"_s, 23, Print::Align::Right }, { u"% DESC."_s, 21, Print::Align::Right },
                { u"DESC."_s, 21, Print::Align::Right }, { u"CLIENTE"_s, 31, Print::Align::Left },
                { u"MESERO"_s, 32, Print::Align::Left } },
            titulo);
        struct Estado
        {
            SumasVenta producto;
            SumasVenta reporte;
            QHash<QString, QString> productos, meseros, clientes;
        };
        // The callbacks hold copies of this shared pointer, so the state lives as long as the
        // report that owns them and they all see the same sums.
        auto e = std::make_shared<Estado>();
        // Names appear only in group headers and detail lines, so the totals-only report skips the
        // three catalog queries.
        if (detalle) {
            e->productos = Nombres(cata, u"Select CLAVE, DESCRIPCION From Productos"_s);
            e->meseros = Nombres(cata, u"Select CLAVE, NOMBRE From Meseros"_s);
            e->clientes = Nombres(cata, u"Select CLAVE, NOMBRE From Clientes"_s);
        }
        const QString mascaraCantidad = u",0.00"_s;
        const auto cantidad
            = [locale, mascaraCantidad](const Fb::Decimal &v) { return FormateaMascara(v, mascaraCantidad, locale); };
        // Units of ordinary products and the H.MM of a time product are different things: a
        // product's footer shows one of them, the summary shows the units and, on a line of its
        // own, the time in hours and minutes.
        const auto lineaSumas = [dinero, cantidad, locale](const SumasVenta &s, bool esTiempo) {
            Print::Line l;
            l.style = Print::Style::Total;
            // The time of a product is written with the locale's decimal separator, in the same
            // H.MM form as the quantities above it; 195 minutes print as 3.15 where the separator
            // is a point.
            if (esTiempo)
                l.cells.push_back(ConRegla(Texto(V_CANTIDAD, TextoTiempo(s.minutos, locale.decimalSeparator))));
            else
                l.cells.push_back(ConRegla(Print::numberCell(V_CANTIDAD, cantidad(s.cantidad), s.cantidad)));
            l.cells.push_back(ConRegla(dinero.celdaCalculada(V_TOTAL, s.total)));
            l.cells.push_back(ConRegla(dinero.celdaCalculada(V_DTOS, s.dtos)));
            return l;
        };
        // Zeroing here as well as after printing keeps a run that stopped halfway from leaving its
        // sums to the next one.
        r->onStart = [e] {
            e->producto = {};
            e->reporte = {};
        };
        if (detalle) {
            Print::Group g;
            g.key = [](const Fb::RowView &row) { return row.value(u"CVE_PROD"_s).toString(); };
            g.header.beforePrint
                = [e](Print::BandContext &b) { b.add(Encabezado(u"Producto"_s, e->productos, b.groupKey)); };
            g.footer.beforePrint = [e, lineaSumas](Print::BandContext &b) {
                b.add(lineaSumas(e->producto, EsClaveTiempo(b.groupKey)));
                // The product's sums go into the report here, after the footer line is built and
                // before afterPrint clears them. Clearing earlier would lose the product from the
                // grand total; not clearing would carry it into the next product.
                e->reporte.suma(e->producto);
            };
            g.footer.afterPrint = [e] { e->producto = {}; };
            r->groups.push_back(std::move(g));
            r->detail.beforePrint = [e, dinero, cantidad](Print::BandContext &b) {
                const Fb::RowView &row = *b.row;
                const Fb::Value &cant = row.value(u"CANTIDAD"_s);
                // Time is added as minutes because H.MM values do not add as decimals: 1.45 and
                // 1.30 would give 2.75, whereas 105 + 90 = 195 minutes is 3 hours 15.
                if (EsClaveTiempo(row.value(u"CVE_PROD"_s).toString()))
                    e->producto.minutos += MinutosDeTiempo(DecimalDe(cant));
                else
                    e->producto.cantidad += DecimalDe(cant);
                e->producto.total += DecimalDe(row.value(u"TOTAL"_s));
                e->producto.dtos += DecimalDe(row.value(u"DTOS"_s));

                Print::Line l;
                l.cells = { Entero(V_FOLIO, row.value(u"FOLIO"_s)), FechaHoraCelda(V_FECHA, row.value(u"FEC_HORA"_s)),
                    Entero(V_MESA, row.value(u"MESA"_s)),
                    Texto(V_ORDEN, row.value(u"ORDEN"_s).toString()),
                    cant.isNull() ? Texto(V_CANTIDAD, QString())
                                  : Print::numberCell(V_CANTIDAD, cantidad(cant.toDecimal()), cant.toDecimal()),
                    dinero.celdaCampo(V_PRECIO, row.value(u"PRECIO"_s)),
                    dinero.celdaCampo(V_TOTAL, row.value(u"TOTAL"_s)) };
                const Fb::Value &porc = row.value(u"PORC_DTOS"_s);
                // The text and the exported number are both kept to two decimals, so 12.5 prints
                // as 12.50 % in a locale with a decimal point. A null percentage leaves the cell
                // empty instead of showing zero.
                l.cells.push_back(porc.isNull()
                        ? Texto(V_PORC, QString())
                        : Print::numberCell(V_PORC,
                            FormateaMascara(porc.toDecimal(), u"0.00"_s, LocaleFormat::system()) + u" %"_s,
                            porc.toDecimal().rescaled(2, Fb::Rounding::HalfUp), Print::NumberKind::Percent));
                l.cells.push_back(dinero.celdaCampo(V_DTOS, row.value(u"DTOS"_s)));
                // A key that is not in the catalog gives a blank cell here, unlike the group
                // header, which prints NO_EXISTE.
                l.cells.push_back(Texto(V_CLIENTE, e->clientes.value(row.value(u"CVE_CLI"_s).toString())));
                l.cells.push_back(Texto(V_MESERO, e->meseros.value(row.value(u"MESERO"_s).toString())));
                b.add(std::move(l));
            };
        } else {
            // One row a product, summed by the server.
            r->detail.enabled = false;
            // Adds no line and feeds the report sums directly, as there is no product group to
            // pass them on. The rows must still reach this callback, since the summary has no
            // other source for its totals.
            r->detail.beforePrint = [e](Print::BandContext &b) {
                const Fb::RowView &row = *b.row;
                e->reporte.cantidad += DecimalDe(row.value(u"CANTIDAD"_s));
                e->reporte.minutos += row.value(u"MINUTOS"_s).toIntOr(0);
                e->reporte.total += DecimalDe(row.value(u"TOTAL"_s));
                e->reporte.dtos += DecimalDe(row.value(u"DTOS"_s));
            };
        }
        r->summary.beforePrint = [e, lineaSumas](Print::BandContext &b) {
            // Passing false makes the quantity cell show units even when the report also has time;
            // the minutes get their own line below.
            Print::Line l = lineaSumas(e->reporte, false);
            // One rule over the whole line replaces the rules of the single cells, which are
            // switched off just below.
            l.ruleAbove = true;
            for (Print::Cell &c : l.cells)
                c.ruleAbove = false;
            // The caption spans the four columns from V_FOLIO to V_ORDEN and so ends just before
            // the quantity. It goes in front to keep the cells in column order.
            l.cells.insert(l.cells.begin(), Texto(V_FOLIO, u"TOTAL GENERAL"_s, std::nullopt, 4));
            b.add(std::move(l));
            // The time line appears only when there are minutes to show, and it uses a colon
            // whatever the locale, as its caption announces.
            if (e->reporte.minutos != 0) {
                Print::Line tiempo;
                tiempo.style = Print::Style::Total;
                tiempo.cells = { Texto(V_FOLIO, u"TIEMPO DE MESA (HORAS:MINUTOS)"_s, std::nullopt, 4),
                    Texto(V_CANTIDAD, TextoTiempo(e->reporte.minutos, u':')) };
                b.add(std::move(tiempo));
            }
        };
        r->summary.afterPrint = [e] { e->reporte = {}; };
        return r;
    };
    return t;
}

TrabajoReporte TrabajoRepocortes(const Services &services, const FiltroCortes &filtro)
{
    // This filter has dates only, so the hours come from the two constants; the texts are made
    // without the hour to match.
    const PeriodoReporte periodo { filtro.fechaInicial, HORA_INICIAL_VISIBLE, filtro.fechaFinal, HORA_FINAL_VISIBLE };
    const TextosPeriodo textos = Textos(periodo, false);
    TrabajoReporte t;
    t.base = services.datosFIB;
    t.consulta = { u"Select FECHA_HORA, INICIAL, VENDIDO, PROPINAS, GASTOS, INGRESO, TOTAL, CONTEO, CORTES_Z, SALDO, "
                   u"CAJERO From Cortes"_s,
        u"Where Fecha_Hora >= :O_Fecini And Fecha_Hora < :O_Fecfin"_s, u"Order By Fecha_Hora Desc"_s };
    t.parametros = Limites(periodo);
    t.mensajeVacio = u"No existen cortes de caja del "_s + textos.desde + u" al "_s + textos.hasta;
    const QString titulo = u"Reporte De Cortes De Caja Del "_s + textos.desde + u" Al "_s + textos.hasta;
    Fb::Connection *cata = services.cataFIB;
    const ProgramValues valores = services.values ? *services.values : ProgramValues {};
    t.creaReporte = [titulo, cata, valores]() {
        // The order is that of columns 1 to 9: CAMPOS[i] prints in column i + 1, between the date
        // in column 0 and the cashier in column 10. A change here must also be made in the
        // captions and in the size of the sums. Being static, the list is usable in the nested
        // callbacks without a capture.
        static const QStringList CAMPOS { u"INICIAL"_s, u"VENDIDO"_s, u"PROPINAS"_s, u"GASTOS"_s, u"INGRESO"_s,
            u"TOTAL"_s, u"CONTEO"_s, u"CORTES_Z"_s, u"SALDO"_s };
        const TextosDinero dinero(valores.gDecimales, valores.gNumDecimales, LocaleFormat::system());
        // Eleven captions do not fit one line of the landscape page: the long ones go on two.
        struct Encabezado
        {
            // Inside this closure the local struct hides the Encabezado function that writes group
            // headers.
            QString arriba;
            QString abajo;
            double ancho;
            Print::Align align;
        };
        const Encabezado encabezados[] = { { u"FECHA/HORA"_s, {}, 34, Print::Align::Left },
            { u"FONDO"_s, u"INICIAL"_s, 20, Print::Align::Right },
            { u"TOTAL"_s, u"VENDIDO (+)"_s, 29, Print::Align::Right },
            { u"PROPINAS"_s, u"(+)"_s, 26, Print::Align::Right }, { u"GASTOS"_s, u"(-)"_s, 19, Print::Align::Right },
            { u"INGRESOS"_s, u"(+)"_s, 25, Print::Align::Right }, { u"TOTAL"_s, u"(=)"_s, 20, Print::Align::Right },
            { u"CONTEO"_s, {}, 20, Print::Align::Right }, { u"RETIRO DE"_s, u"DINERO"_s, 26, Print::Align::Right },
            { u"SALDO"_s, {}, 19, Print::Align::Right }, { u"CAJERO"_s, {}, 21, Print::Align::Left } };
        std::vector<Print::ReportColumn> columnas;
        Print::Line segunda;
        segunda.style = Print::Style::ColumnHeader;
        // The first caption line becomes the report's columns and the second is gathered in a
        // separate line. The index size() - 1 is that of the column just added, so INICIAL lands
        // under FONDO in column 1; captions without a second part add no cell.
        for (const Encabezado &e : encabezados) {
            columnas.push_back({ e.arriba, e.ancho, e.align });
            if (!e.abajo.isEmpty())
                segunda.cells.push_back(Texto(static_cast<int>(columnas.size()) - 1, e.abajo));
        }
        auto r = Reporte(
            u"Reporte De Cortes De Caja [Todos]"_s, Print::Orientation::Landscape, std::move(columnas), titulo);
        r->columnHeader.beforePrint = [segunda](Print::BandContext &b) { b.add(segunda); };
        struct Estado
        {
            std::vector<Fb::Decimal> sumas = std::vector<Fb::Decimal>(9);
            QHash<QString, QString> cajeros;
        };
        auto e = std::make_shared<Estado>();
        e->cajeros = Nombres(cata, u"Select CLAVE, NOMBRE From Cajeros"_s);
        // The vector is refilled with nine zeros rather than cleared, because the detail and
        // summary index it without checking its size.
        r->onStart = [e] { e->sumas.assign(9, Fb::Decimal()); };
        r->detail.beforePrint = [e, dinero](Print::BandContext &b) {
            const Fb::RowView &row = *b.row;
            Print::Line l;
            l.cells.push_back(Texto(0, FechaHora(row.value(u"FECHA_HORA"_s))));
            for (int i = 0; i < CAMPOS.size(); ++i) {
                // The field goes to its cell as read while its sum takes a null as zero, so one
                // missing amount does not spoil the column total.
                const Fb::Value &v = row.value(CAMPOS[i]);
                e->sumas[static_cast<size_t>(i)] += DecimalDe(v);
                l.cells.push_back(dinero.celdaCampo(i + 1, v));
            }
            l.cells.push_back(Texto(10, e->cajeros.value(row.value(u"CAJERO"_s).toString())));
            b.add(std::move(l));
        };
        r->summary.beforePrint = [e, dinero](Print::BandContext &b) {
            Print::Line l;
            l.style = Print::Style::Total;
            l.cells.push_back(Texto(0, u"TOTALES"_s));
            // Uses the same i + 1 shift as the detail, so each total stands under the amounts it
            // sums.
            for (int i = 0; i < CAMPOS.size(); ++i)
                l.cells.push_back(ConRegla(dinero.celdaCalculada(i + 1, e->sumas[static_cast<size_t>(i)])));
            b.add(std::move(l));
        };
        r->summary.afterPrint = [e] { e->sumas.assign(9, Fb::Decimal()); };
        return r;
    };
    return t;
}

namespace {

// The waiter and customer twins.
TrabajoReporte TrabajoPorClave(const Services &services, const FiltroClave &filtro, bool porMesero)
{
    const TextosPeriodo textos = Textos(filtro.periodo, true);
    TrabajoReporte t;
    t.base = services.datosFIB;
    // Both variants read the same fields and differ in order: the grouping field comes first so
    // that the sales of one waiter or customer stay together.
    t.consulta = { u"Select PROPINA, DTOS, TOTAL, FOLIO, FEC_HORA, MESA, ORDEN, MESERO, CVE_CLI From Ventas"_s,
        u"Where Fec_Hora >= :O_Fecini And Fec_Hora < :O_Fecfin And Flg <> 2"_s,
        porMesero ? u"Order By Mesero, Fec_Hora, Folio"_s : u"Order By Cve_Cli, Fec_Hora, Folio"_s };
    t.parametros = Limites(filtro.periodo);
    // A null key means everyone. The condition and the parameter name depend on the same flag and
    // must stay paired.
    if (!filtro.clave.isNull()) {
        t.condiciones << (porMesero ? u"And Mesero = :O_Mesero"_s : u"And Cve_Cli = :O_Cve_Cli"_s);
        t.parametros.push_back({ porMesero ? u"O_MESERO"_s : u"O_CVE_CLI"_s, filtro.clave });
        t.mensajeVacio = (porMesero ? u"No existen ventas del mesero "_s : u"No existen ventas del cliente "_s)
            + filtro.nombre + u" del "_s + textos.desde + u" al "_s + textos.hasta;
    } else {
        t.mensajeVacio = u"No existen ventas del "_s + textos.desde + u" al "_s + textos.hasta;
    }
    const QString titulo = (porMesero ? u"Reporte De Ventas x Mesero Del "_s : u"Reporte De Ventas x Cliente Del "_s)
        + textos.desde + u" Al "_s + textos.hasta;
    Fb::Connection *cata = services.cataFIB;
    const ProgramValues valores = services.values ? *services.values : ProgramValues {};
    t.creaReporte = [titulo, cata, valores, porMesero]() {
        const TextosDinero dinero(valores.gDecimales, valores.gNumDecimales, LocaleFormat::system());
        auto r = Reporte(porMesero ? u"Reporte De Ventas x Mesero"_s : u"Reporte De Ventas x Cliente"_s,
            Print::Orientation::Portrait,
            { { u"FOLIO"_s, 15, Print::Align::Left }, { u"FECHA/HORA"_s, 34, Print::Align::Left },
                { u"MESA"_s, 15, Print::Align::Center }, { u"ORDEN"_s, 19, Print::Align::Left },
                { porMesero ? u"SUB-TOTAL"_s : u"TOTAL"_s, 26, Print::Align::Right },
                { porMesero ? u"PROPINA"_s : u"DESCUENTO"_s, 28, Print::Align::Right },
                { porMesero ? u"TOTAL"_s : u"COMISION"_s, 24, Print::Align::Right },
                { porMesero ? u"CLIENTE"_s : u"MESERO"_s, 34.9, Print::Align::Left } },
            titulo);
        struct Estado
        {
            // Positions 0 to 2 are the amounts of columns 4 to 6: sub-total, tip and total by
            // waiter, or total, discount and commission by customer.
            std::array<Fb::Decimal, 3> grupo {};
            std::array<Fb::Decimal, 3> reporte {};
            Fb::Decimal porcentaje; ///< the customer's commission
            QHash<QString, QString> grupos; ///< names of the grouping catalog
            QHash<QString, QString> otros; ///< names of the last column
            QHash<QString, Fb::Decimal> comisiones;
        };
        auto e = std::make_shared<Estado>();
        if (porMesero) {
            e->grupos = Nombres(cata, u"Select CLAVE, NOMBRE From Meseros"_s);
            e->otros = Nombres(cata, u"Select CLAVE, NOMBRE From Clientes"_s);
        } else {
            e->grupos = Nombres(cata, u"Select CLAVE, NOMBRE From Clientes"_s);
            e->otros = Nombres(cata, u"Select CLAVE, NOMBRE From Meseros"_s);
            // This query calls the connection directly, so it needs its own null check; Nombres
            // already has one.
            if (cata) {
                cata->forEachRow(u"Select CLAVE, COMISION From Clientes"_s, {}, [&](const Fb::RowView &row) {
                    e->comisiones.insert(row.at(0).toString(), DecimalDe(row.at(1)));
                    return true;
                });
            }
        }
        const QString campoGrupo = porMesero ? u"MESERO"_s : u"CVE_CLI"_s;
        const QString campoOtro = porMesero ? u"CVE_CLI"_s : u"MESERO"_s;
        const auto lineaSumas = [dinero](const std::array<Fb::Decimal, 3> &s, bool reglaEnCeldas) {
            Print::Line l;
            l.style = Print::Style::Total;
            for (int i = 0; i < 3; ++i) {
                Print::Cell c = dinero.celdaCalculada(4 + i, s[static_cast<size_t>(i)]);
                c.ruleAbove = reglaEnCeldas;
                l.cells.push_back(std::move(c));
            }
            return l;
        };
        r->onStart = [e] {
            e->grupo = {};
            e->reporte = {};
        };
        Print::Group g;
        g.key = [campoGrupo](const Fb::RowView &row) { return row.value(campoGrupo).toString(); };
        g.header.beforePrint = [e, porMesero](Print::BandContext &b) {
            b.add(Encabezado(porMesero ? u"Mesero"_s : u"Cliente"_s, e->grupos, b.groupKey));
            // The header sets the commission before the sales of its group are printed, and the
            // detail depends on that order. A customer without a catalog entry gets a default
            // Decimal instead of the previous customer's rate.
            e->porcentaje = e->comisiones.value(b.groupKey);
        };
        // Prints the group, then adds it to the report; afterPrint zeroes the group only once both
        // are done.
        g.footer.beforePrint = [e, lineaSumas](Print::BandContext &b) {
            b.add(lineaSumas(e->grupo, true));
            for (size_t i = 0; i < 3; ++i)
                e->reporte[i] += e->grupo[i];
        };
        g.footer.afterPrint = [e] { e->grupo = {}; };
        r->groups.push_back(std::move(g));
        r->detail.beforePrint = [e, dinero, porMesero, campoOtro](Print::BandContext &b) {
            const Fb::RowView &row = *b.row;
            const Fb::Decimal total = DecimalDe(row.value(u"TOTAL"_s));
            Print::Line l;
            l.cells = { Entero(0, row.value(u"FOLIO"_s)), FechaHoraCelda(1, row.value(u"FEC_HORA"_s)),
                Entero(2, row.value(u"MESA"_s)), Texto(3, row.value(u"ORDEN"_s).toString()),
                dinero.celdaCampo(4, row.value(u"TOTAL"_s)) };
            Fb::Decimal segunda;
            Fb::Decimal tercera;
            if (porMesero) {
                segunda = DecimalDe(row.value(u"PROPINA"_s));
                // By waiter the third amount is the sale plus its tip: 200.00 and 30.00 give
                // 230.00. A null tip counts as zero here although its own cell is built from the
                // null field.
                tercera = total + segunda;
                l.cells.push_back(dinero.celdaCampo(5, row.value(u"PROPINA"_s)));
            } else {
                segunda = DecimalDe(row.value(u"DTOS"_s));
                // The commission is a percentage of the sale's TOTAL, with the discount not taken
                // into account: 250.00 at 5 gives 250.00 * 5 / 100 = 12.50. Each sale is rounded
                // to the money scale on its own, so the group adds rounded commissions and may
                // differ by cents from a commission worked out on the group total.
                tercera = Fb::Decimal::mulDiv(
                    total, e->porcentaje, Fb::Decimal::fromInt(100), Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
                l.cells.push_back(dinero.celdaCampo(5, row.value(u"DTOS"_s)));
            }
            l.cells.push_back(dinero.celdaCalculada(6, tercera));
            // Shows the party that is not the group: the customer in the waiter report, the waiter
            // in the customer report. An unknown key leaves it blank.
            l.cells.push_back(Texto(7, e->otros.value(row.value(campoOtro).toString())));
            e->grupo[0] += total;
            e->grupo[1] += segunda;
            e->grupo[2] += tercera;
            b.add(std::move(l));
        };
        r->summary.beforePrint = [e, lineaSumas](Print::BandContext &b) {
            // The cells come without rules because the line carries a single one across its width.
            Print::Line l = lineaSumas(e->reporte, false);
            l.ruleAbove = true;
            // The caption covers columns 0 to 3, up to the first amount in column 4.
            l.cells.insert(l.cells.begin(), Texto(0, u"TOTAL GENERAL"_s, std::nullopt, 4));
            b.add(std::move(l));
        };
        r->summary.afterPrint = [e] { e->reporte = {}; };
        return r;
    };
    return t;
}

} // namespace

// Takes the waiter variant, so filtro.clave is matched against MESERO.
TrabajoReporte TrabajoRepovtamese(const Services &services, const FiltroClave &filtro)
{
    return TrabajoPorClave(services, filtro, true);
}

// Takes the customer variant, so filtro.clave is matched against CVE_CLI and the commissions are
// loaded.
TrabajoReporte TrabajoRepovtacli(const Services &services, const FiltroClave &filtro)
{
    return TrabajoPorClave(services, filtro, false);
}
