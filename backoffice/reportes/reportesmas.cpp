/*
 * Prepares the print jobs for payment forms, expenses and income, receivables movements and
 * balance aging. Each Trabajo function turns the dialog's choices into a statement, bound
 * parameters, a no-rows message and a title, and adds a factory, creaReporte, that builds the
 * layout later. The factories capture copies, but the connections in the context are pointers and
 * must still be open when the report is created and printed. Sums live in a state shared by the
 * band callbacks: onStart zeroes it, the detail or sub-detail bands add to it, footers and the
 * summary print it, and the summary's afterPrint clears it.
 */
#include "reportesmas.h"

#include <array>
#include <map>
#include <memory>

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace {

using Print::Align;
using Print::Cell;
using Print::Line;
using Print::Style;

// Starting value of the sums and the amount Importe falls back to.
const Fb::Decimal CERO = Fb::money(0);

/// The names of a catalog by key, read once when the report is created (the catalogs live in the
/// other database, so names are never joined).
using Nombres = QHash<qint64, QString>;

// Expects the key in column 0 and the name in column 1. A key that comes twice keeps its last
// name, and without a connection the table is empty, so the reports still print but lack the
// names. The shared pointer lets several callbacks use one table.
std::shared_ptr<Nombres> LeeNombres(Fb::Connection *cata, const QString &sql)
{
    auto nombres = std::make_shared<Nombres>();
    if (!cata)
        return nombres;
    cata->forEachRow(sql, {}, [&](const Fb::RowView &r) {
        nombres->insert(r.at(0).toIntOr(0), r.at(1).toString());
        return true;
    });
    return nombres;
}

std::shared_ptr<Nombres> LeeClientes(const ContextoReporte &c)
{
    return LeeNombres(c.cata, u"Select CLAVE, NOMBRE From Clientes"_s);
}

std::unique_ptr<Print::Report> NuevoReporte(const QString &documento, const QString &titulo,
    Print::Orientation orientacion, std::vector<Print::ReportColumn> columnas)
{
    auto r = std::make_unique<Print::Report>();
    r->documentTitle = documento;
    r->title = titulo;
    r->orientation = orientacion;
    r->columns = std::move(columnas);
    return r;
}

// `reglaArriba` sets the rule for the line as a whole; ConRegla sets it for a single cell.
Line Renglon(Style estilo, std::vector<Cell> celdas, bool reglaArriba = false)
{
    Line l;
    l.style = estilo;
    l.cells = std::move(celdas);
    l.ruleAbove = reglaArriba;
    return l;
}

Cell Texto(int columna, const QString &texto, std::optional<Align> alineacion = std::nullopt, int ancho = 1)
{
    return Print::textCell(columna, texto, alineacion, ancho);
}

Cell ConRegla(Cell c)
{
    c.ruleAbove = true;
    return c;
}

// The date follows the locale, but the time is fixed at 24 hours with seconds, the same form
// TextoLimite gives the bounds in the titles.
QString FechaHora(const QLocale &locale, const Fb::Value &v)
{
    if (v.isNull())
        return {};
    const QDateTime m = v.toDateTime();
    return locale.toString(m.date(), QLocale::ShortFormat) + u' ' + m.time().toString(u"HH:mm:ss"_s);
}

QString Fecha(const QLocale &locale, const Fb::Value &v)
{
    return v.isNull() ? QString() : locale.toString(v.toDate(), QLocale::ShortFormat);
}

/// A folio (or table number) as printed; the exports write the number itself.
Cell Entero(int columna, const Fb::Value &v)
{
    if (v.isNull())
        return Texto(columna, QString());
    return Print::numberCell(columna, v.toString(), Fb::Decimal::fromInt(v.toInt()), Print::NumberKind::Whole);
}

/// A date (with its time when `conHora`) as printed; the exports write the date itself.
Cell CeldaFecha(int columna, const QLocale &locale, const Fb::Value &v, bool conHora)
{
    if (v.isNull())
        return Texto(columna, QString());
    // A date without time becomes midnight tagged UTC, the way LimitesDias tags its bounds, so the
    // moment does not depend on the station's time zone.
    return Print::dateCell(columna, conHora ? FechaHora(locale, v) : Fecha(locale, v),
        conHora ? v.toDateTime() : v.toDate().startOfDay(Qt::UTC), conHora);
}

/// A bound as the pickers showed it: the date and the time.
QString TextoLimite(const QLocale &locale, const QDate &fecha, const QTime &hora)
{
    // Shows what was picked, not the bounds of the query: 00:00:01 stays in the title although the
    // query starts at 00:00:00.
    return locale.toString(fecha, QLocale::ShortFormat) + u' ' + hora.toString(u"HH:mm:ss"_s);
}

QString FechaCorta(const QLocale &locale, const QDate &fecha)
{
    return locale.toString(fecha, QLocale::ShortFormat);
}

// A missing amount counts as CERO so that sums can go on; cells made with celdaCampo from the
// field itself still show it empty.
Fb::Decimal Importe(const Fb::RowView &r, const QString &campo)
{
    return r.value(campo).toMoneyOr(CERO);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Payment forms

TrabajoReporte TrabajoFormasPago(const ContextoReporte &contexto, const QDate &inicial, const QTime &horaInicial,
    const QDate &final, const QTime &horaFinal, std::optional<int> formaPago, const QString &textoForma)
{
    // From 1 March 00:00:01 to 2 March 23:59:59 the bounds are 1 March 00:00:00 and 3 March
    // 00:00:00, the end excluded. The two texts keep the picked times.
    const LimitesPeriodo limites = LimitesDias(inicial, horaInicial, final, horaFinal);
    const QString desde = TextoLimite(contexto.locale, inicial, horaInicial);
    const QString hasta = TextoLimite(contexto.locale, final, horaFinal);

    TrabajoReporte t;
    t.base = contexto.datos;
    // Flg <> 2 also leaves out a sale whose Flg is NULL, since in SQL that comparison is not true.
    // The folio settles the order of sales made at the same moment.
    t.consulta = { u"Select V.PROPINA, V.TOTAL, V.FOLIO, V.FEC_HORA, V.MESA, V.ORDEN, V.CVE_CLI From Ventas V"_s,
        u"Where V.Fec_Hora >= :O_Fecini And V.Fec_Hora < :O_Fecfin And V.Flg <> 2"_s,
        u"Order By V.Fec_Hora, V.Folio"_s };
    t.parametros = { { u"O_FECINI"_s, limites.desde }, { u"O_FECFIN"_s, limites.hasta } };
    // Only sales with a payment (of the chosen form): the server filters, no sale is read twice.
    QString pagos = u"Select FP, IMPORTE, OBS From Fp_Ventas Where Folio = :O_Folio"_s;
    // A chosen form filters twice: here it selects the sales, and in `pagos` it selects their
    // payments. With the first filter alone, a sale paid partly in cash and partly by card would
    // list both payments under either form.
    if (formaPago) {
        t.condiciones << u"And Exists (Select 1 From Fp_Ventas F Where F.Folio = V.Folio And F.Fp = :O_Fp)"_s;
        t.parametros.push_back({ u"O_FP"_s, *formaPago });
        pagos += u" And Fp = :O_Fp"_s;
    } else {
        // Sales without payments must stay out even when no form is chosen: their line is printed
        // with the first payment, so they would add to the sums without appearing.
        t.condiciones << u"And Exists (Select 1 From Fp_Ventas F Where F.Folio = V.Folio)"_s;
    }
    // Added last because the optional form condition has to come before the order.
    pagos += u" Order By Orden"_s;
    t.mensajeVacio = u"No existen ventas del "_s + desde + u" al "_s + hasta;

    const QString titulo
        = u"Reporte Por Formas De Pago "_s + textoForma.trimmed() + u" Del "_s + desde + u" Al "_s + hasta;
    // Runs after this function has returned, hence the captures by value. The catalog names are
    // read at that moment, not when the job is prepared.
    t.creaReporte = [contexto, formaPago, pagos, titulo]() {
        // Column positions, in the same order as the column list below. The cells address their
        // columns by these names, so the two lists must change together.
        enum
        {
            FOLIO,
            FECHA,
            MESA,
            ORDEN,
            CLIENTE,
            SUBTOTAL,
            PROPINA,
            TOTAL,
            FORMA,
            IMPORTE,
            OBS
        };
        // The widths add up to 259.4, the same total as in the other landscape report of this
        // file, the aging one.
        auto r = NuevoReporte(u"Reporte Por Formas De Pago"_s, titulo, Print::Orientation::Landscape,
            { { u"FOLIO"_s, 15, Align::Left }, { u"FECHA/HORA"_s, 29.5, Align::Left }, { u"MESA"_s, 14, Align::Right },
                { u"ORDEN"_s, 17, Align::Left }, { u"CLIENTE"_s, 21.9, Align::Left },
                { u"SUB-TOTAL"_s, 26, Align::Right }, { u"PROPINA"_s, 21, Align::Right },
                { u"TOTAL"_s, 18, Align::Right }, { u"FORMA DE PAGO"_s, 37, Align::Left },
                { u"IMPORTE"_s, 22, Align::Right }, { u"OBSERVACIONES"_s, 38, Align::Left } });
        struct Estado
        {
            Fb::Decimal sub, prop, tot;
            // Amount paid by form key. An empty optional sorts before any number, so payments
            // without a form come first in the summary.
            std::map<std::optional<qint64>, Fb::Decimal> porForma;
            std::vector<Cell> venta; ///< the sale's cells, printed with its first payment
        };
        // Shared because the callbacks outlive this function and must all work on the same sums.
        auto e = std::make_shared<Estado>();
        auto clientes = LeeClientes(contexto);
        auto formas = LeeNombres(contexto.cata, u"Select CLAVE, FORMA_DE_PAGO From Formas_Pago"_s);
        using Clave = std::optional<qint64>;
        // Key 3 named Efectivo reads "3 Efectivo"; a key that is not in the catalog prints as its
        // number, and a missing key as an empty text.
        const auto nombreForma = [formas](const Clave &clave) {
            if (!clave)
                return QString();
            const QString numero = QString::number(*clave);
            return formas->contains(*clave) ? numero + u' ' + formas->value(*clave) : numero;
        };
        // Keeps a NULL form apart from a form whose key is 0; toIntOr(0) alone would add both to
        // one sum.
        const auto claveDe = [](const Fb::Value &fp) { return fp.isNull() ? Clave() : Clave(fp.toIntOr(0)); };
        // The state lives as long as the report, so a run starts by replacing it whole. The three
        // sums have no initial value in the struct and are given CERO here.
        r->onStart = [e] { *e = Estado { CERO, CERO, CERO, {}, {} }; };
        r->detail.beforePrint = [e, contexto, clientes](Print::BandContext &b) {
            const Fb::RowView &v = *b.row;
            // The field TOTAL excludes the tip and goes under SUB-TOTAL; the column TOTAL is
            // computed. A sale with TOTAL 200 and PROPINA 20 prints 200, 20 and 220.
            const Fb::Decimal total = Importe(v, u"TOTAL"_s);
            const Fb::Decimal propina = Importe(v, u"PROPINA"_s);
            e->sub += total;
            e->prop += propina;
            e->tot += total + propina;
            const Fb::Value &cli = v.value(u"CVE_CLI"_s);
            // A customer key without a name in the catalog gives an empty text. The first two
            // amounts come from the fields and stay empty on NULL, while the computed total treats
            // NULL as zero.
            e->venta = { Entero(FOLIO, v.value(u"FOLIO"_s)), CeldaFecha(FECHA, contexto.locale, v.value(u"FEC_HORA"_s), true),
                Entero(MESA, v.value(u"MESA"_s)), Texto(ORDEN, v.value(u"ORDEN"_s).toString()),
                Texto(CLIENTE, cli.isNull() ? QString() : clientes->value(cli.toIntOr(0))),
                contexto.dinero.celdaCampo(SUBTOTAL, v.value(u"TOTAL"_s)),
                contexto.dinero.celdaCampo(PROPINA, v.value(u"PROPINA"_s)),
                contexto.dinero.celdaCalculada(TOTAL, total + propina) };
            // Nothing printed here: the sale's line is printed with its first payment.
        };
        // O_FP is bound only when a form was chosen, because only then does the text of `pagos`
        // name it.
        r->subRows = [contexto, formaPago, pagos](const Fb::RowView &venta, const Fb::RowCallback &cb) {
            Fb::Params p { { u"O_FOLIO"_s, venta.value(u"FOLIO"_s) } };
            if (formaPago)
                p.push_back({ u"O_FP"_s, *formaPago });
            contexto.datos->forEachRow(pagos, p, cb);
        };
        r->subDetail.beforePrint = [e, contexto, nombreForma, claveDe](Print::BandContext &b) {
            const Fb::RowView &pago = *b.row;
            const Fb::Decimal importe = Importe(pago, u"IMPORTE"_s);
            const Clave clave = claveDe(pago.value(u"FP"_s));
            // try_emplace inserts CERO the first time a form appears and otherwise leaves its sum
            // as it is; both ways it returns the entry to add to. Payments of 50 and 30 with one
            // form leave 80.
            e->porForma.try_emplace(clave, CERO).first->second += importe;
            std::vector<Cell> celdas;
            // The sale's cells go out with its first payment; later payments leave those columns
            // blank. Moving them is fine because the next sale's detail fills `venta` again before
            // it is read.
            if (b.subIndex == 0)
                celdas = std::move(e->venta);
            celdas.push_back(Texto(FORMA, nombreForma(clave)));
            // A NULL amount prints empty, although it went into the form's sum as zero.
            const Fb::Value &v = pago.value(u"IMPORTE"_s);
            celdas.push_back(v.isNull()
                    ? Texto(IMPORTE, QString())
                    : Print::numberCell(IMPORTE, FormateaMascara(importe, u",0.00"_s, contexto.formato), importe,
                        Print::NumberKind::Money));
            celdas.push_back(Texto(OBS, pago.value(u"OBS"_s).toString()));
            b.add(Renglon(Style::Detail, std::move(celdas)));
        };
        // The first line adds whole sales, the lines after it add payments. With a form chosen
        // they can differ: a sale of 100 paid 60 in cash and 40 by card, printed for cash, adds
        // 100 to the sub-total and 60 to the form.
        r->summary.beforePrint = [e, contexto, nombreForma](Print::BandContext &b) {
            b.add(Renglon(Style::Total,
                { Texto(CLIENTE, u"TOTAL"_s), ConRegla(contexto.dinero.celdaCalculada(SUBTOTAL, e->sub)),
                    ConRegla(contexto.dinero.celdaCalculada(PROPINA, e->prop)),
                    ConRegla(contexto.dinero.celdaCalculada(TOTAL, e->tot)) }));
            // The amount paid with each form, in the order of its key.
            bool primera = true;
            for (const auto &[fp, suma] : e->porForma) {
                Cell forma = Texto(FORMA, nombreForma(fp));
                Cell importe = contexto.dinero.celdaCalculada(IMPORTE, suma);
                std::vector<Cell> celdas;
                // The label spans SUBTOTAL, PROPINA and TOTAL, right-aligned to end next to the
                // form's name. It and the rules above the cells belong to the first form alone.
                if (primera)
                    celdas.push_back(Texto(SUBTOTAL, u"Total por forma de pago"_s, Align::Right, 3));
                celdas.push_back(primera ? ConRegla(forma) : forma);
                celdas.push_back(primera ? ConRegla(importe) : importe);
                b.add(Renglon(Style::Total, std::move(celdas)));
                primera = false;
            }
        };
        // Cleared after printing, not before, because beforePrint still reads the sums.
        r->summary.afterPrint = [e] { *e = Estado { CERO, CERO, CERO, {}, {} }; };
        return r;
    };
    return t;
}

// ---------------------------------------------------------------------------------------------
// Expenses and income

QString TextoTipoGastos(TipoGastos tipo)
{
    // The text goes into both the title and the no-rows message. Ambos leaves the switch and takes
    // the last return.
    switch (tipo) {
    case TipoGastos::Gastos: return u"Gastos"_s;
    case TipoGastos::Ingresos: return u"Ingresos"_s;
    case TipoGastos::Ambos: break;
    }
    return u"Gastos/Ingresos"_s;
}

// Same period rules as the payment forms report, with the newest entries first and the kind as an
// optional condition.
TrabajoReporte TrabajoGastosIngresos(const ContextoReporte &contexto, const QDate &inicial, const QTime &horaInicial,
    const QDate &final, const QTime &horaFinal, TipoGastos tipo)
{
    const LimitesPeriodo limites = LimitesDias(inicial, horaInicial, final, horaFinal);
    const QString desde = TextoLimite(contexto.locale, inicial, horaInicial);
    const QString hasta = TextoLimite(contexto.locale, final, horaFinal);
    const QString texto = TextoTipoGastos(tipo);

    TrabajoReporte t;
    t.base = contexto.datos;
    t.consulta = { u"Select FECHA_HORA, TIPO, IMPORTE, ENTREGA, OBS From Gastos_Ing"_s,
        u"Where Fecha_Hora >= :O_Fecini And Fecha_Hora < :O_Fecfin"_s, u"Order By Fecha_Hora Desc, Tipo"_s };
    t.parametros = { { u"O_FECINI"_s, limites.desde }, { u"O_FECFIN"_s, limites.hasta } };
    // A single kind adds the condition together with its parameter, "G" or "I". For Ambos neither
    // is added, so the parameters match the names in the text.
    if (tipo != TipoGastos::Ambos) {
        t.condiciones << u"And Tipo = :O_Tipo"_s;
        t.parametros.push_back({ u"O_TIPO"_s, tipo == TipoGastos::Gastos ? u"G"_s : u"I"_s });
    }
    t.mensajeVacio = u"No existen "_s + texto + u" del "_s + desde + u" al "_s + hasta;
    const QString titulo = u"Reporte De "_s + texto + u" Del "_s + desde + u" Al "_s + hasta;
    t.creaReporte = [contexto, titulo]() {
        enum
        {
            FECHA,
            TIPO,
            IMPORTE,
            ENTREGA,
            OBS
        };
        // The widths add up to 195.9, as in the movement reports, which are portrait too.
        auto r = NuevoReporte(u"Reporte De Gastos/Ingresos"_s, titulo, Print::Orientation::Portrait,
            { { u"FECHA/HORA"_s, 32, Align::Left }, { u"TIPO"_s, 16, Align::Left }, { u"IMPORTE"_s, 26, Align::Right },
                { u"A QUIEN/DE QUIEN"_s, 56, Align::Left }, { u"OBSERVACIONES"_s, 65.9, Align::Left } });
        struct Estado
        {
            // These initial values are what makes `*e = {}` a reset to zero money.
            Fb::Decimal gastos = Fb::money(0), ingresos = Fb::money(0);
        };
        auto e = std::make_shared<Estado>();
        r->onStart = [e] { *e = {}; };
        r->detail.beforePrint = [e, contexto](Print::BandContext &b) {
            const Fb::RowView &g = *b.row;
            const QString clase = g.value(u"TIPO"_s).toString();
            (clase == u"G"_s ? e->gastos : e->ingresos) += Importe(g, u"IMPORTE"_s);
            // The sums use the raw letter; this is just the word shown in the TIPO column, empty
            // for a letter other than G or I.
            const QString des = clase == u"G"_s ? u"Gasto"_s : clase == u"I"_s ? u"Ingreso"_s : QString();
            b.add(Renglon(Style::Detail,
                { CeldaFecha(FECHA, contexto.locale, g.value(u"FECHA_HORA"_s), true), Texto(TIPO, des),
                    contexto.dinero.celdaCampo(IMPORTE, g.value(u"IMPORTE"_s)),
                    Texto(ENTREGA, g.value(u"ENTREGA"_s).toString()), Texto(OBS, g.value(u"OBS"_s).toString()) }));
        };
        r->summary.beforePrint = [e, contexto](Print::BandContext &b) {
            // The label covers FECHA and TIPO, up to the amount. The final `true` rules off the
            // whole first line; the second total follows without a rule, and no difference between
            // the two is printed.
            b.add(Renglon(Style::Total,
                { Texto(FECHA, u"Total Gastos"_s, Align::Left, 2), contexto.dinero.celdaCalculada(IMPORTE, e->gastos) },
                true));
            b.add(Renglon(Style::Total,
                { Texto(FECHA, u"Total Ingresos"_s, Align::Left, 2),
                    contexto.dinero.celdaCalculada(IMPORTE, e->ingresos) }));
        };
        r->summary.afterPrint = [e] { *e = {}; };
        return r;
    };
    return t;
}

// ---------------------------------------------------------------------------------------------
// Receivables movements

QString DescripcionMovimientoReporte(int movimiento)
{
    // Movement n is at position n - 1: 5 gives textos.at(4), "5 Abono En Cheque". The range test
    // keeps at() from throwing, and a number outside 1 to 8 gives an empty text. The order also
    // carries the rule that 1 to 4 are charges and 5 to 8 credits.
    static const std::array<QString, 8> textos { u"1 Cargo En Nota De Venta"_s, u"2 Cargo En Devolución"_s,
        u"3 Cargo En Cheque Devuelto"_s, u"4 Cargo En Otros"_s, u"5 Abono En Cheque"_s, u"6 Abono En Efectivo"_s,
        u"7 Abono En Nota De Credito"_s, u"8 Abono En Otros"_s };
    return movimiento >= 1 && movimiento <= 8 ? textos.at(std::size_t(movimiento - 1)) : QString();
}

// The positions are a contract with RangoMovimiento: 0 to 7 are single movements, 8 the charges, 9
// the credits and 10 everything. A new item has to be added in both.
QStringList ItemsMovimiento()
{
    QStringList items;
    for (int m = 1; m <= 8; ++m)
        items << DescripcionMovimientoReporte(m);
    items << u"Todos Los Cargos"_s << u"Todos Los Abonos"_s << u"Todos Los Movimientos"_s;
    return items;
}

// First and last movement of a list item, both included: item 2 gives 3 to 3, item 8 gives 1 to 4
// and item 9 gives 5 to 8. Any other number, -1 among them, gives the full range 1 to 8.
std::pair<int, int> RangoMovimiento(int item)
{
    if (item >= 0 && item < 8)
        return { item + 1, item + 1 };
    if (item == 8)
        return { 1, 4 };
    if (item == 9)
        return { 5, 8 };
    return { 1, 8 };
}

namespace {

// How ReporteMovimientos groups its rows. Ninguno also switches the second column from the date to
// the customer.
enum class Agrupa
{
    Cliente,
    Folio,
    Ninguno
};

// Shared so that the three statements deliver the fields ReporteMovimientos reads. The customer
// comes from the note in Cxc, and the inner join drops a movement whose folio has no note there.
const QString SELECCION_MOVIMIENTOS = u"Select C.FOLIO, C.MOVIMIENTO, C.DOCUMENTO, C.FECHA, C.IMPORTE, C.OBS, "
                                      "N.CVE_CLI From Cobranza C Join Cxc N On N.Folio = C.Folio"_s;

/// The three movement reports share their columns, sums and charge/credit rule.
std::unique_ptr<Print::Report> ReporteMovimientos(
    const ContextoReporte &contexto, const QString &documento, const QString &titulo, Agrupa agrupa)
{
    const bool porTipo = agrupa == Agrupa::Ninguno;
    // Statement and by folio: FOLIO, FECHA, DOCUMENTO, MOVIMIENTO, CARGO, ABONO, SALDO, OBSERVACIONES;
    // by kind: FOLIO, CLIENTE, DOCUMENTO, MOVIMIENTO, CARGO, ABONO, SALDO, OBS.
    enum
    {
        FOLIO,
        SEGUNDA,
        DOCUMENTO,
        MOVIMIENTO,
        CARGO,
        ABONO,
        SALDO,
        OBS
    };
    // Both variants add up to 195.9: the second and last columns trade width, 38.9 + 14 by kind
    // and 15 + 37.9 otherwise, 52.9 either way.
    auto r = NuevoReporte(documento, titulo, Print::Orientation::Portrait,
        { { u"FOLIO"_s, 15, Align::Left }, { porTipo ? u"CLIENTE"_s : u"FECHA"_s, porTipo ? 38.9 : 15.0, Align::Left },
            { u"DOCUMENTO"_s, 30, Align::Left }, { u"MOVIMIENTO"_s, 44, Align::Left }, { u"CARGO"_s, 18, Align::Right },
            { u"ABONO"_s, 18, Align::Right }, { u"SALDO"_s, 18, Align::Right },
            { porTipo ? u"OBS."_s : u"OBSERVACIONES"_s, porTipo ? 14.0 : 37.9, Align::Left } });
    struct Estado
    {
        // `cargo` and `abono` belong to the current group, the other two to the whole report.
        Fb::Decimal cargo = Fb::money(0), abono = Fb::money(0), totCargo = Fb::money(0), totAbono = Fb::money(0);
    };
    auto e = std::make_shared<Estado>();
    auto clientes = LeeClientes(contexto);
    const auto nombre
        = [clientes](const Fb::Value &cli) { return cli.isNull() ? QString() : clientes->value(cli.toIntOr(0)); };
    // Prints the total line of a group or of the report. The balance is charges minus credits: 500
    // and 200 give 300. Detail rows leave SALDO blank, so it appears just on these lines.
    const auto sumas = [contexto](Print::BandContext &b, const Fb::Decimal &cargo, const Fb::Decimal &abono,
                           const QString &etiqueta) {
        b.add(Renglon(Style::Total,
            { Texto(DOCUMENTO, etiqueta, Align::Right, 2), ConRegla(contexto.dinero.celdaCalculada(CARGO, cargo)),
                ConRegla(contexto.dinero.celdaCalculada(ABONO, abono)),
                ConRegla(contexto.dinero.celdaCalculada(SALDO, cargo - abono)) }));
    };
    r->onStart = [e] { *e = {}; };
    if (agrupa != Agrupa::Ninguno) {
        Print::Group g;
        // The grouping field must be the first one in the statement's order, as it is in
        // TrabajoEstadoCuenta and TrabajoMovimientosFolio; otherwise the rows of one group would
        // not come together.
        const QString campo = agrupa == Agrupa::Cliente ? u"CVE_CLI"_s : u"FOLIO"_s;
        g.key = [campo](const Fb::RowView &row) { return row.value(campo).toString(); };
        g.header.beforePrint = [agrupa, nombre](Print::BandContext &b) {
            const QString cliente = nombre(b.row->value(u"CVE_CLI"_s));
            const QString texto
                = agrupa == Agrupa::Cliente ? cliente : b.row->value(u"FOLIO"_s).toString() + u"  "_s + cliente;
            b.add(Renglon(Style::GroupHeader, { Texto(-1, texto) }));
        };
        // With groups, the report's totals grow here and not in the detail, so a group is added
        // once, when it closes.
        g.footer.beforePrint = [e, sumas](Print::BandContext &b) {
            sumas(b, e->cargo, e->abono, QString());
            e->totCargo += e->cargo;
            e->totAbono += e->abono;
        };
        // The group's sums are cleared once its footer is out; without this the next group would
        // start from them.
        g.footer.afterPrint = [e] { e->cargo = e->abono = CERO; };
        r->groups.push_back(std::move(g));
    }
    r->detail.beforePrint = [e, contexto, porTipo, nombre](Print::BandContext &b) {
        const Fb::RowView &m = *b.row;
        const int mov = int(m.value(u"MOVIMIENTO"_s).toIntOr(0));
        const Fb::Decimal importe = Importe(m, u"IMPORTE"_s);
        // A movement outside 1 to 8, or a NULL one, which reads as 0, is neither charge nor
        // credit: its row prints without an amount and adds to no sum.
        const bool esCargo = mov >= 1 && mov <= 4;
        const bool esAbono = mov >= 5 && mov <= 8;
        // Without groups each row adds to the report's sums directly.
        Fb::Decimal &cargo = porTipo ? e->totCargo : e->cargo;
        Fb::Decimal &abono = porTipo ? e->totAbono : e->abono;
        if (esCargo)
            cargo += importe;
        if (esAbono)
            abono += importe;
        const Fb::Value &cli = m.value(u"CVE_CLI"_s);
        // By kind, the second column shows the customer's key followed by the name, since no group
        // heading tells whose movement it is.
        std::vector<Cell> celdas { Entero(FOLIO, m.value(u"FOLIO"_s)),
            porTipo ? Texto(SEGUNDA, cli.isNull() ? QString() : cli.toString() + u' ' + nombre(cli))
                    : CeldaFecha(SEGUNDA, contexto.locale, m.value(u"FECHA"_s), false),
            Texto(DOCUMENTO, m.value(u"DOCUMENTO"_s).toString()),
            Texto(MOVIMIENTO, DescripcionMovimientoReporte(mov)) };
        // The amount is placed under CARGO or ABONO by its kind; the other column gets no cell.
        if (esCargo)
            celdas.push_back(contexto.dinero.celdaCalculada(CARGO, importe));
        if (esAbono)
            celdas.push_back(contexto.dinero.celdaCalculada(ABONO, importe));
        celdas.push_back(Texto(OBS, m.value(u"OBS"_s).toString()));
        b.add(Renglon(Style::Detail, std::move(celdas)));
    };
    // Reads the same two totals in either mode: the footers filled them when there are groups, the
    // rows themselves when there are none.
    r->summary.beforePrint = [e, sumas](Print::BandContext &b) { sumas(b, e->totCargo, e->totAbono, u"TOTAL"_s); };
    r->summary.afterPrint = [e] { *e = {}; };
    return r;
}

} // namespace

TrabajoReporte TrabajoEstadoCuenta(
    const ContextoReporte &contexto, const QDate &corte, int clienteInicial, int clienteFinal)
{
    const LimitesPeriodo limites = LimitesDias(corte, corte);
    const QString fecha = FechaCorta(contexto.locale, corte);
    TrabajoReporte t;
    t.base = contexto.datos;
    t.consulta = { SELECCION_MOVIMIENTOS,
        u"Where N.Cve_Cli >= :O_Cve_Cli_Ini And N.Cve_Cli <= :O_Cve_Cli_Fin And C.Fecha < :O_Fecha"_s,
        u"Order By N.Cve_Cli, N.Folio, C.Fecha"_s };
    t.parametros = { { u"O_CVE_CLI_INI"_s, clienteInicial }, { u"O_CVE_CLI_FIN"_s, clienteFinal },
        { u"O_FECHA"_s, limites.hasta } };
    t.mensajeVacio = u"No hay movimientos de cobranza a la fecha de corte "_s + fecha;
    const QString titulo = u"Reporte de estado de cuenta con fecha de corte "_s + fecha;
    t.creaReporte = [contexto, titulo] {
        return ReporteMovimientos(contexto, u"Reporte De Estado De Cuenta CxC"_s, titulo, Agrupa::Cliente);
    };
    return t;
}

// Filters by folio alone, without dates, and includes both ends. If the first folio is greater
// than the last, no row qualifies and the no-rows message applies.
TrabajoReporte TrabajoMovimientosFolio(const ContextoReporte &contexto, int folioInicial, int folioFinal)
{
    const QString del = QString::number(folioInicial);
    const QString al = QString::number(folioFinal);
    TrabajoReporte t;
    t.base = contexto.datos;
    t.consulta = { SELECCION_MOVIMIENTOS, u"Where C.Folio >= :O_Fol_Ini And C.Folio <= :O_Fol_Fin"_s,
        u"Order By C.Folio, C.Fecha, C.Movimiento, C.Documento"_s };
    t.parametros = { { u"O_FOL_INI"_s, folioInicial }, { u"O_FOL_FIN"_s, folioFinal } };
    t.mensajeVacio = u"No hay movimientos de cobranza del folio "_s + del + u" al folio "_s + al;
    const QString titulo = u"Reporte de movimientos por folio, del folio "_s + del + u" al folio "_s + al;
    t.creaReporte = [contexto, titulo] {
        return ReporteMovimientos(contexto, u"Reporte De Movimientos Por Factura"_s, titulo, Agrupa::Folio);
    };
    return t;
}

// `item` is a position in ItemsMovimiento, not a movement number.
TrabajoReporte TrabajoMovimientosTipo(
    const ContextoReporte &contexto, const QDate &inicial, const QDate &final, int item)
{
    const LimitesPeriodo limites = LimitesDias(inicial, final);
    const auto [movIni, movFin] = RangoMovimiento(item);
    // QStringList::value gives an empty text for a position outside the list, where operator[]
    // would not tolerate it.
    const QString texto = ItemsMovimiento().value(item);
    const QString periodo = FechaCorta(contexto.locale, inicial) + u" al "_s + FechaCorta(contexto.locale, final)
        + u" y movimiento(s) "_s + texto;
    TrabajoReporte t;
    t.base = contexto.datos;
    t.consulta = { SELECCION_MOVIMIENTOS,
        u"Where C.Fecha >= :O_Fec_Ini And C.Fecha < :O_Fec_Fin And C.Movimiento >= :O_Mov_Ini "
        "And C.Movimiento <= :O_Mov_Fin"_s,
        u"Order By C.Folio, C.Fecha, C.Movimiento, C.Documento"_s };
    t.parametros = { { u"O_FEC_INI"_s, limites.desde }, { u"O_FEC_FIN"_s, limites.hasta }, { u"O_MOV_INI"_s, movIni },
        { u"O_MOV_FIN"_s, movFin } };
    t.mensajeVacio = u"No hay movimientos de cobranza del "_s + periodo;
    const QString titulo = u"Reporte de movimientos x tipo del "_s + periodo;
    t.creaReporte = [contexto, titulo] {
        return ReporteMovimientos(contexto, u"Reporte De Movimientos x Tipo"_s, titulo, Agrupa::Ninguno);
    };
    return t;
}

// ---------------------------------------------------------------------------------------------
// Aging

int ColumnaAntiguedad(const QDate &fecha, const QDate &corte)
{
    // Days from the note to the cut, upper limits included. A note of 1 March is 30 days old on 31
    // March and goes to column 2; a day later it is 31 and goes to column 3. Same-day notes, and
    // later ones with their negative count, go to column 0.
    const qint64 dias = fecha.daysTo(corte);
    if (dias <= 7)
        return 0;
    if (dias <= 15)
        return 1;
    if (dias <= 30)
        return 2;
    if (dias <= 60)
        return 3;
    if (dias <= 90)
        return 4;
    if (dias <= 120)
        return 5;
    return 6;
}

// The balance is computed in an inner select named A because a Where cannot use an alias of its
// own select list. A note without movements up to the cut has a NULL sum, which SALDO <> 0 leaves
// out as well.
TrabajoReporte TrabajoAntiguedad(
    const ContextoReporte &contexto, const QDate &corte, int clienteInicial, int clienteFinal)
{
    const LimitesPeriodo limites = LimitesDias(corte, corte);
    const QString fecha = FechaCorta(contexto.locale, corte);
    TrabajoReporte t;
    t.base = contexto.datos;
    // Each note's balance at the cut date is summed by the server (charges 1-4 minus credits 5-8,
    // movements after the cut left out); notes whose balance is 0.00 never leave it.
    t.consulta = { u"Select A.FOLIO, A.FECHA, A.CVE_CLI, A.SALDO From (Select N.FOLIO, N.FECHA, N.CVE_CLI, "
                   "(Select Sum(Case When C.Movimiento Between 1 And 4 Then C.Importe "
                   "When C.Movimiento Between 5 And 8 Then -C.Importe Else 0 End) From Cobranza C "
                   "Where C.Folio = N.Folio And C.Fecha < :O_Fecha) As SALDO From Cxc N "
                   "Where N.Fecha < :O_Fecha And N.Cve_Cli >= :O_Cve_Cli_Ini And N.Cve_Cli <= :O_Cve_Cli_Fin) A"_s,
        u"Where A.SALDO <> 0"_s, u"Order By A.CVE_CLI, A.FECHA, A.FOLIO"_s };
    // One bound limits both the notes and their movements. A note of 1000 with a credit of 400 on
    // the cut day and 600 the day after shows a balance of 600.
    t.parametros = { { u"O_FECHA"_s, limites.hasta }, { u"O_CVE_CLI_INI"_s, clienteInicial },
        { u"O_CVE_CLI_FIN"_s, clienteFinal } };
    t.mensajeVacio = u"No hay notas de venta con antiguedad de saldos a la fecha de corte "_s + fecha;
    const QString titulo = u"Reporte de antiguedad de saldos con fecha de corte "_s + fecha;
    t.creaReporte = [contexto, titulo, corte] {
        // DIA1 is the first of seven age columns, so DIA1 plus the result of ColumnaAntiguedad is
        // the printed column: result 3 gives column 5, "31 A 60 DIAS". The titles below must keep
        // that order.
        enum
        {
            NOTA,
            FECHA,
            DIA1
        };
        // FECHA is right-aligned and wider than a date needs because the total lines print an
        // amount in it. The nine widths add up to 259.4.
        std::vector<Print::ReportColumn> columnas { { u"NOTA"_s, 14, Align::Left },
            { u"FECHA"_s, 27.4, Align::Right } };
        for (const QString &c :
            { u"1 A 7 DIAS"_s, u"8 A 15 DIAS"_s, u"16 A 30 DIAS"_s, u"31 A 60 DIAS"_s, u"61 A 90 DIAS"_s })
            columnas.push_back({ c, 29, Align::Right });
        columnas.push_back({ u"91 A 120 DIAS"_s, 32, Align::Right });
        columnas.push_back({ u"MAS DE 120 DIAS"_s, 41, Align::Right });
        auto r = NuevoReporte(
            u"Reporte De Antiguedad De Saldos"_s, titulo, Print::Orientation::Landscape, std::move(columnas));
        // The constructor sets the eight amounts to zero money, so assigning {} to a Sumas, or to
        // the state holding two, is a full reset.
        struct Sumas
        {
            std::array<Fb::Decimal, 7> dia;
            Fb::Decimal total;
            Sumas()
                : total(CERO)
            {
                dia.fill(CERO);
            }
        };
        struct Estado
        {
            Sumas cliente, reporte;
        };
        auto e = std::make_shared<Estado>();
        auto clientes = LeeClientes(contexto);
        // The overall total goes under FECHA, beside its label, and the seven ages follow. They
        // add up to it because the detail puts a balance into one age and into the total.
        const auto totales = [contexto](Print::BandContext &b, const Sumas &s) {
            std::vector<Cell> celdas { Texto(NOTA, u"TOTAL"_s), contexto.dinero.celdaCalculada(FECHA, s.total) };
            for (int i = 0; i < 7; ++i)
                celdas.push_back(ConRegla(contexto.dinero.celdaCalculada(DIA1 + i, s.dia.at(std::size_t(i)))));
            b.add(Renglon(Style::Total, std::move(celdas)));
        };
        r->onStart = [e] { *e = {}; };
        Print::Group g;
        // The statement orders by customer first, which keeps a customer's notes in one group.
        g.key = [](const Fb::RowView &row) { return row.value(u"CVE_CLI"_s).toString(); };
        g.header.beforePrint = [clientes](Print::BandContext &b) {
            const Fb::Value &cli = b.row->value(u"CVE_CLI"_s);
            const qint64 clave = cli.toIntOr(0);
            QString texto = cli.toString();
            // A customer missing from the catalog is still identified by the key.
            if (clientes->contains(clave))
                texto += u' ' + clientes->value(clave);
            b.add(Renglon(Style::GroupHeader, { Texto(-1, texto) }));
        };
        // Prints the customer's sums and then adds them to the report's; the detail touches the
        // customer's sums alone.
        g.footer.beforePrint = [e, totales](Print::BandContext &b) {
            totales(b, e->cliente);
            for (std::size_t i = 0; i < 7; ++i)
                e->reporte.dia.at(i) += e->cliente.dia.at(i);
            e->reporte.total += e->cliente.total;
        };
        // Must wait until the footer has printed and added these sums; the next customer then
        // starts from zero.
        g.footer.afterPrint = [e] { e->cliente = {}; };
        r->groups.push_back(std::move(g));
        r->detail.beforePrint = [e, contexto, corte](Print::BandContext &b) {
            const Fb::RowView &n = *b.row;
            const Fb::Decimal saldo = Importe(n, u"SALDO"_s);
            // A note without a date would count as made on the cut day and fall in column 0. The
            // condition N.Fecha < :O_Fecha already drops such notes, so this just keeps toDate
            // from being asked of a NULL.
            const QDate nota = n.value(u"FECHA"_s).isNull() ? corte : n.value(u"FECHA"_s).toDate();
            const int columna = ColumnaAntiguedad(nota, corte);
            // The balance can be negative when credits exceed charges; it passes SALDO <> 0 and
            // lowers both its age column and the total.
            e->cliente.dia.at(std::size_t(columna)) += saldo;
            e->cliente.total += saldo;
            b.add(Renglon(Style::Detail,
                { Entero(NOTA, n.value(u"FOLIO"_s)), CeldaFecha(FECHA, contexto.locale, n.value(u"FECHA"_s), false),
                    contexto.dinero.celdaCalculada(DIA1 + columna, saldo) }));
        };
        // By now the last customer's footer has added its sums, so the report's totals are
        // complete.
        r->summary.beforePrint = [e, totales](Print::BandContext &b) { totales(b, e->reporte); };
        r->summary.afterPrint = [e] { *e = {}; };
        return r;
    };
    return t;
}
