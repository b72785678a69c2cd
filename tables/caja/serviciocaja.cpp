/*
 * Keeps the money of a cash shift: the counting grid, the summary, the final cut, withdrawals,
 * expenses and income, and the records for their tickets. The state lives in two databases, cata
 * with the parameter row and datos with the movements. Sales and expenses of the open shift carry
 * Corte 'S', and withdrawals carry the date 30.12.1899. The cut sums what bears these marks and
 * then replaces them, all in one transaction. Withdrawals and expense changes first lock the
 * parameter row, so the cash cannot close under them.
 */
#include "tables/caja/serviciocaja.h"

#include <algorithm>

#include <QLoggingCategory>

#include "core/principal/caja.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcCaja, "zorvel.caja")

namespace {

Fb::Decimal cero()
{
    return Fb::money(0);
}

// The sum of no rows is NULL in SQL, so a shift without movements counts as zero.
Fb::Decimal suma(const Fb::Value &v)
{
    return v.toMoneyOr(cero());
}

// The open shift is found by its mark: "Flg + 0" keeps the optimizer off the state index, which
// selects every closed sale of every shift before.
const QString SQL_VENTAS_CORTE = u"Select Count(*) Folios, cast(sum(Total) as decimal(18,2)) Totventa, "
                                 u"cast(sum(Propina) as decimal(18,2)) Totpropina, "
                                 u"cast(sum(Dtos) as decimal(18,2)) Totdtos, Min(Folio) Menor, Max(Folio) Mayor "
                                 u"From Ventas Where Corte = 'S' And Flg + 0 = 3"_s;

} // namespace

// An outer join is read from its left side whatever the index statistics say: from the open
// shift's sales by their mark, never from every payment ever made (a sale without payments gives
// a row without form, which counts as no cash).
const QString SQL_PAGOS_TURNO = u"Select F.FP, cast(sum(F.Importe) as decimal(18,2)) Importe From Ventas V "
                                u"Left Join Fp_Ventas F On F.Folio = V.Folio Where V.Corte = 'S' And V.Flg <> 2 "
                                u"Group By F.FP"_s;

namespace {

/// The parameter row, locked for the rest of `t` so that no cut closes the cash meanwhile.
Fb::RowSet parametrosBloqueados(Fb::Transaction &t, Fb::Connection &cata)
{
    return t.select(cata, u"Select CAJA_ABIERTA, EFECTIVO, CAJERO From Parametros Where Clave = '1' With Lock"_s);
}

// A missing parameter row counts as closed.
bool abierta(const Fb::RowSet &p)
{
    return !p.isEmpty() && p.value(0, u"CAJA_ABIERTA"_s).toString() == u"S";
}

} // namespace

QDateTime FechaSinCorte()
{
    // The same date as the '30.12.1899' literal in the statements, which marks withdrawals that no
    // cut has taken yet.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

// ---- Counting grid ---------------------------------------------------------------------------

std::vector<Fb::MemTable::Campo> CamposConteo(int tamObs)
{
    using T = Fb::MemTable::Tipo;
    // The 7 characters of Tipo just hold "Billete", the default that ReglaFilaConteo writes.
    return { { u"FP"_s, T::Entero }, { u"Importe"_s, T::Numero }, { u"Obs"_s, T::Texto, tamObs },
        { u"Cantidad"_s, T::Entero }, { u"Tipo"_s, T::Texto, 7 }, { u"Denominacion"_s, T::Numero } };
}

void ConfiguraConteo(Fb::MemTable &fp, Fb::Dataset *formas, int numDecimales)
{
    if (formas)
        fp.addLookup(u"Des_FP"_s, formas, u"FP"_s, u"CLAVE"_s, u"FORMA_DE_PAGO"_s);
    // The hook keeps a reference to the table it is stored in, so the table must stay at its
    // address while the hook is set. The system format is fetched at each post.
    fp.beforePost = [&fp, numDecimales] { ReglaFilaConteo(fp, numDecimales, Text::LocaleFormat::system()); };
}

// A new row starts as form 1, the form for which ReglaFilaConteo multiplies quantity by
// denomination.
void NuevaFilaConteo(Fb::MemTable &fp)
{
    if (fp.append())
        fp.setValue(u"FP"_s, 1);
}

bool EsFilaEfectivo(const Fb::MemTable &fp, int fila)
{
    // An index outside the table, such as -1 for no row, is simply not cash; a row without a form
    // is not either.
    if (fila < 0 || fila >= fp.recordCount())
        return false;
    return fp.valueAt(fila, u"FP"_s).toIntOr(0) == 1;
}

void ReglaFilaConteo(Fb::MemTable &fp, int numDecimales, const Text::LocaleFormat &locale)
{
    // The quantity counts for form 1 only. For other forms it is taken as 0, so the amount typed
    // in the row stays as it is.
    const std::int64_t cantidad = fp.value(u"FP"_s).toIntOr(0) == 1 ? fp.value(u"Cantidad"_s).toIntOr(0) : 0;
    if (cantidad > 0) {
        const Fb::Decimal denominacion = fp.value(u"Denominacion"_s).toDecimalOr(cero());
        // Overwrites a typed amount: 3 pieces of 50 give 150.
        fp.setValue(u"Importe"_s, (Fb::Decimal::fromInt(cantidad) * denominacion).rescaled(Fb::MONEY_SCALE));
        QString tipo = fp.value(u"Tipo"_s).toString().trimmed();
        // Filled in before Obs is composed, so the row and its description name the same type.
        if (tipo.isEmpty()) {
            tipo = u"Billete"_s;
            fp.setValue(u"Tipo"_s, tipo);
        }
        // The two texts go in through one arg call, so a "%" followed by a digit inside Tipo is
        // not taken for a placeholder.
        fp.setValue(
            u"Obs"_s, u"%1 %2(s) De %3"_s.arg(cantidad).arg(tipo, FormatoImporte(denominacion, numDecimales, locale)));
    }
    // An amount left empty counts as nothing.
    if (fp.value(u"Importe"_s).isNull())
        fp.setValue(u"Importe"_s, cero());
}

// Adds the amounts of all payment forms, not only cash. Rows are read by index, with an empty
// amount as zero.
Fb::Decimal TotalConteo(const Fb::MemTable &fp)
{
    Fb::Decimal total = cero();
    for (int fila = 0; fila < fp.recordCount(); ++fila)
        total = total + fp.valueAt(fila, u"Importe"_s).toDecimalOr(cero());
    return total;
}

std::vector<FilaConteo> FilasConteo(const Fb::MemTable &fp)
{
    std::vector<FilaConteo> filas;
    for (int fila = 0; fila < fp.recordCount(); ++fila) {
        // A row without a form is handed on as form 1, and one without an amount as zero.
        filas.push_back({ static_cast<int>(fp.valueAt(fila, u"FP"_s).toIntOr(1)),
            fp.valueAt(fila, u"Importe"_s).toDecimalOr(cero()), fp.valueAt(fila, u"Obs"_s).toString() });
    }
    return filas;
}

// ---- Statements ------------------------------------------------------------------------------

ResumenCaja LeeResumen(Fb::Transaction &t, Fb::Connection &cata, Fb::Connection &datos)
{
    // Runs in the caller's transaction so that the cut can sum and stamp on the same view. It must
    // run before the stamps, because afterwards the shift's rows no longer meet these conditions.
    ResumenCaja r;
    const Fb::RowSet p = t.select(cata, u"Select CAJA_ABIERTA, EFECTIVO, CAJERO From Parametros Where Clave = '1'"_s);
    if (!p.isEmpty()) {
        r.abierta = p.value(0, u"CAJA_ABIERTA"_s).toString() == u"S";
        r.inicial = suma(p.value(0, u"EFECTIVO"_s));
        // Without a cashier in the row the field stays unset, and the cut then stores NULL.
        if (!p.value(0, u"CAJERO"_s).isNull())
            r.cajero = p.value(0, u"CAJERO"_s).toInt();
    } else {
        r.inicial = cero();
    }
    const Fb::RowSet v = t.select(datos, SQL_VENTAS_CORTE);
    // An aggregate without Group By returns one row even when no sale matches, so row 0 can be
    // read unchecked; the count is then 0 and the folios, being NULL, become 0.
    r.folios = v.value(0, u"FOLIOS"_s).toIntOr(0);
    r.vendido = suma(v.value(0, u"TOTVENTA"_s));
    r.propinas = suma(v.value(0, u"TOTPROPINA"_s));
    r.dtos = suma(v.value(0, u"TOTDTOS"_s));
    r.folioMenor = v.value(0, u"MENOR"_s).toIntOr(0);
    r.folioMayor = v.value(0, u"MAYOR"_s).toIntOr(0);
    // Only withdrawals still carrying the 1899 date belong to the open shift; the cut gives them
    // its own time.
    r.retiros = suma(t.selectValue(
        datos, u"Select cast(sum(Total) as decimal(18,2)) From Cortes_Z Where Fecha_Hora = '30.12.1899'"_s));
    r.gastos = suma(t.selectValue(datos,
        u"Select cast(sum(Importe) as decimal(18,2)) Totgasto From Gastos_Ing Where Tipo = 'G' And Corte = 'S'"_s));
    r.ingresos = suma(t.selectValue(datos,
        u"Select cast(sum(Importe) as decimal(18,2)) Toting From Gastos_Ing Where Tipo = 'I' And Corte = 'S'"_s));
    // Sales not yet charged are reported beside the other figures, and DineroEnCaja does not add
    // them.
    r.pendienteCobro
        = suma(t.selectValue(datos, u"Select cast(sum(Total) as decimal(18,2)) Totventa From Ventas Where Flg <= 1"_s));
    return r;
}

ResumenCaja LeeResumen(Fb::Connection &cata, Fb::Connection &datos)
{
    // One transaction spans both databases. The snapshot on datos makes the separate sums agree
    // with each other even if a sale is closed between two of them.
    Fb::Transaction t(cata, Fb::Transaction::Isolation::ReadCommitted, datos, Fb::Transaction::Isolation::Snapshot);
    ResumenCaja r = LeeResumen(t, cata, datos);
    t.commit();
    return r;
}

// Counts sales in every payment form, unlike EfectivoDisponible. With 500 at the start, 2000 sold,
// 100 in tips, 800 withdrawn, 150 in expenses and 50 of income it gives 1700. Discounts are left
// out.
Fb::Decimal DineroEnCaja(const ResumenCaja &r)
{
    return r.inicial + r.vendido + r.propinas - r.retiros - r.gastos + r.ingresos;
}

Fb::Decimal EfectivoDisponible(Fb::Transaction &t, Fb::Connection &cata, Fb::Connection &datos)
{
    // Starting money, plus payments in forms that give change, less withdrawals in those forms,
    // less expenses, plus income: 500 + 1200 - 300 - 100 + 50 = 1350.
    const Fb::RowSet p = t.select(cata, u"Select EFECTIVO From Parametros Where Clave = '1'"_s);
    Fb::Decimal disponible = p.isEmpty() ? cero() : suma(p.value(0, u"EFECTIVO"_s));
    // The payment forms that give change are money in the drawer; the catalog lives in the other
    // database, so the sums are taken per form and added for those forms only.
    const Fb::RowSet formas = t.select(cata, u"Select CLAVE From Formas_Pago Where Devo = 'S'"_s);
    std::vector<std::int64_t> efectivo;
    for (int i = 0; i < formas.size(); ++i)
        efectivo.push_back(formas.value(i, u"CLAVE"_s).toInt());
    // The null test must come first: the outer join yields a row without a form for sales that
    // have no payment, and that row is no cash.
    const auto esEfectivo = [&](const Fb::Value &fp) {
        return !fp.isNull() && std::find(efectivo.begin(), efectivo.end(), fp.toInt()) != efectivo.end();
    };
    // Takes the shift's sales with any Flg but 2, a wider choice than the Flg 3 of
    // SQL_VENTAS_CORTE.
    const Fb::RowSet ventas = t.select(datos, SQL_PAGOS_TURNO);
    for (int i = 0; i < ventas.size(); ++i) {
        if (esEfectivo(ventas.value(i, u"FP"_s)))
            disponible = disponible + suma(ventas.value(i, u"IMPORTE"_s));
    }
    // Grouped by form so that a withdrawal of, say, card slips does not lower the cash.
    const Fb::RowSet retiros = t.select(datos,
        u"Select FP, cast(sum(Importe) as decimal(18,2)) Importe From Fp_Cortes_Z "
        u"Where Fecha_Hora = '30.12.1899' Group By FP"_s);
    for (int i = 0; i < retiros.size(); ++i) {
        if (esEfectivo(retiros.value(i, u"FP"_s)))
            disponible = disponible - suma(retiros.value(i, u"IMPORTE"_s));
    }
    // Expenses and income are summed without a payment form, so their full amounts count as cash.
    disponible = disponible
        - suma(t.selectValue(
            datos, u"Select cast(sum(Importe) as decimal(18,2)) From Gastos_Ing Where Tipo = 'G' And Corte = 'S'"_s))
        + suma(t.selectValue(
            datos, u"Select cast(sum(Importe) as decimal(18,2)) From Gastos_Ing Where Tipo = 'I' And Corte = 'S'"_s));
    return disponible;
}

Fb::Decimal EfectivoDisponible(Fb::Connection &cata, Fb::Connection &datos)
{
    // Same pairing as in LeeResumen: the sums on datos come from one snapshot.
    Fb::Transaction t(cata, Fb::Transaction::Isolation::ReadCommitted, datos, Fb::Transaction::Isolation::Snapshot);
    const Fb::Decimal disponible = EfectivoDisponible(t, cata, datos);
    t.commit();
    return disponible;
}

// ---- Final cut -------------------------------------------------------------------------------

std::optional<ResultadoCorte> RechazoCorte(Fb::Connection &cata, Fb::Connection &datos)
{
    // Comparing the optional with true also refuses a missing parameter row. The answer is only
    // advance notice: hazCorteUnaVez tests both conditions again inside its transaction, since
    // another station may act in between.
    if (CajaAbierta(cata) != true)
        return ResultadoCorte::CajaCerrada;
    if (!datos.select(u"Select First 1 FOLIO From Ventas Where Flg = 1 Or Flg = 0"_s).isEmpty())
        return ResultadoCorte::VentasAbiertas;
    return std::nullopt;
}

namespace {

// Performs one attempt at the cut. The order matters: close the flag, store the count, sum, stamp,
// store the totals, commit. The refusals return before any row has changed, and a throw on the way
// skips the commit.
Corte hazCorteUnaVez(
    Fb::Connection &cata, Fb::Connection &datos, const Sys::Clock &clock, const std::vector<FilaConteo> &conteo)
{
    // The operations side is one snapshot: the sums and the stamps below see the same rows; a row
    // another station changes meanwhile makes the stamp fail (update conflict) and nothing stays.
    Fb::Transaction t(cata, Fb::Transaction::Isolation::ReadCommitted, datos, Fb::Transaction::Isolation::Snapshot);
    Corte corte;
    // Tested inside the snapshot that is summed later, so a sale found absent here is absent from
    // the sums too.
    if (!t.select(datos, u"Select First 1 FOLIO From Ventas Where Flg = 1 Or Flg = 0"_s).isEmpty()) {
        corte.resultado = ResultadoCorte::VentasAbiertas;
        return corte;
    }
    const Fb::RowSet p = t.select(cata, u"Select EFECTIVO, CAJERO From Parametros Where Clave = '1'"_s);
    // Only a station that finds the cash still open closes it; a second one finds nothing to close.
    if (p.isEmpty()
        || t.execute(cata, u"Update Parametros Set CAJA_ABIERTA = 'N' Where Clave = '1' And CAJA_ABIERTA = 'S'"_s)
            == 0) {
        corte.resultado = ResultadoCorte::CajaCerrada;
        return corte;
    }
    // Read once, because this value ties the cut together: the count lines, withdrawals, sales and
    // the Cortes row all carry it, and LlenaGeneralCorte finds the cut and its folios by it.
    const QDateTime fecha = clock.now();
    const Fb::Value T(fecha);

    Fb::Decimal conteoTotal = cero();
    // Raised before use, so the lines are numbered from 1 in the order of the count.
    int orden = 0;
    for (const FilaConteo &f : conteo) {
        t.execute(datos,
            u"Insert Into Fp_Cortes (FECHA_HORA, ORDEN, FP, IMPORTE, OBS) Values (:T, :ORDEN, :FP, :IMPORTE, :OBS)"_s,
            { { u"T"_s, T }, { u"ORDEN"_s, ++orden }, { u"FP"_s, f.fp },
                { u"IMPORTE"_s, f.importe.rescaled(Fb::MONEY_SCALE) }, { u"OBS"_s, f.obs } });
        conteoTotal = conteoTotal + f.importe;
    }

    // Read after the flag was set to 'N', which does no harm: the sums do not depend on the flag,
    // and the starting money is still in the row.
    const ResumenCaja r = LeeResumen(t, cata, datos);

    // Stamps: each statement takes exactly the rows the sums above saw (same snapshot, same
    // conditions); a count that differs means the snapshot was not kept and the cut stops.
    const int retirosLineas = t.execute(
        datos, u"Update Fp_Cortes_Z Set Fecha_Hora = :T Where Fecha_Hora = '30.12.1899'"_s, { { u"T"_s, T } });
    const int retiros
        = t.execute(datos, u"Update Cortes_Z Set Fecha_Hora = :T Where Fecha_Hora = '30.12.1899'"_s, { { u"T"_s, T } });
    // Sales of the shift with another Flg keep Corte 'S' and remain for a later cut.
    const int ventas = t.execute(datos,
        u"Update Ventas Set Corte = 'N', Fecha_Hora = :T Where Corte = 'S' And Flg + 0 = 3"_s, { { u"T"_s, T } });
    // Only the mark changes. Fecha_Hora keeps the moment of entry, so these rows do not carry the
    // time of the cut.
    t.execute(datos, u"Update Gastos_Ing Set Corte = 'N' Where Corte = 'S'"_s);
    // For example, 40 folios summed but 41 stamped would store totals that do not match the
    // stamped sales; the throw comes before the Cortes row and the commit.
    if (ventas != r.folios)
        throw Fb::Error(Fb::Error::Kind::ChangedElsewhere, u"The cut stamped other sales than it summed"_s);
    qCDebug(lcCaja) << "cut" << fecha << "sales" << ventas << "withdrawals" << retiros << "lines" << retirosLineas;

    // Withdrawals are not taken off here, unlike in DineroEnCaja, because the next line sets them
    // beside the count as money already handed over.
    const Fb::Decimal total = r.inicial + r.vendido + r.propinas - r.gastos + r.ingresos;
    // Positive when money is missing, negative when there is too much: a total of 2500 against
    // 1690 counted and 800 withdrawn leaves 10.
    const Fb::Decimal saldo = total - (conteoTotal + r.retiros);
    // Sales plus discounts is the figure the percentage refers to: 900 sold and 100 discounted
    // give 10. A shift with neither has a zero base and gets 0 instead of a division by zero.
    const Fb::Decimal base = r.vendido + r.dtos;
    const Fb::Decimal porcDtos = base.isZero()
        ? cero()
        : Fb::Decimal::mulDiv(r.dtos, Fb::Decimal::fromInt(100), base, Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
    t.execute(datos,
        u"Insert Into Cortes (FECHA_HORA, INICIAL, VENDIDO, PROPINAS, GASTOS, INGRESO, TOTAL, CONTEO, CORTES_Z, "
        u"SALDO, DTOS, PORC_DTOS, TOT_FOLIOS, CAJERO) Values (:T, :INICIAL, :VENDIDO, :PROPINAS, :GASTOS, "
        u":INGRESO, :TOTAL, :CONTEO, :CORTES_Z, :SALDO, :DTOS, :PORC_DTOS, :TOT_FOLIOS, :CAJERO)"_s,
        { { u"T"_s, T }, { u"INICIAL"_s, r.inicial }, { u"VENDIDO"_s, r.vendido }, { u"PROPINAS"_s, r.propinas },
            { u"GASTOS"_s, r.gastos }, { u"INGRESO"_s, r.ingresos }, { u"TOTAL"_s, total },
            { u"CONTEO"_s, conteoTotal }, { u"CORTES_Z"_s, r.retiros }, { u"SALDO"_s, saldo }, { u"DTOS"_s, r.dtos },
            { u"PORC_DTOS"_s, porcDtos }, { u"TOT_FOLIOS"_s, r.folios },
            { u"CAJERO"_s, r.cajero ? Fb::Value(*r.cajero) : Fb::Value() } });
    // The result is set to Hecho only after the commit went through, so a commit that throws never
    // reports a finished cut.
    t.commit();
    corte.resultado = ResultadoCorte::Hecho;
    corte.fechaHora = fecha;
    return corte;
}

} // namespace

Corte HazCorte(Fb::Connection &cata, Fb::Connection &datos, const Sys::Clock &clock,
    const std::vector<FilaConteo> &conteo, const ReintentosBloqueo &reintentos)
{
    // Each call of the lambda is a full attempt with its own transaction and clock reading;
    // nothing is carried over from an attempt that failed.
    return ReintentaBloqueo([&] { return hazCorteUnaVez(cata, datos, clock, conteo); }, reintentos);
}

// ---- Withdrawals -----------------------------------------------------------------------------

namespace {

Retiro guardaRetiroUnaVez(
    Fb::Connection &cata, Fb::Connection &datos, const Sys::Clock &clock, const std::vector<FilaConteo> &conteo)
{
    Retiro retiro;
    retiro.total = cero();
    // Nothing counted means nothing to store: the total is zero, resultado keeps its initial value
    // and no transaction is started.
    if (conteo.empty())
        return retiro;
    Fb::Transaction t(cata, datos);
    // The lock is taken with the check and held until the commit, so a cut cannot close the cash
    // between this test and the inserts.
    if (!abierta(parametrosBloqueados(t, cata))) {
        retiro.resultado = ResultadoRetiro::CajaCerrada;
        return retiro;
    }
    // The moment of the withdrawal links its lines to their Cortes_Z row. It goes to FECHA_HORA_Z,
    // since FECHA_HORA holds the 1899 mark until a cut replaces it in both tables.
    retiro.fechaHoraZ = clock.now();
    const Fb::Value Z(retiro.fechaHoraZ);
    int orden = 0;
    for (const FilaConteo &f : conteo) {
        t.execute(datos,
            u"Insert Into Fp_Cortes_Z (FECHA_HORA, FECHA_HORA_Z, ORDEN, FP, IMPORTE, OBS) "
            u"Values ('30.12.1899', :Z, :ORDEN, :FP, :IMPORTE, :OBS)"_s,
            { { u"Z"_s, Z }, { u"ORDEN"_s, ++orden }, { u"FP"_s, f.fp },
                { u"IMPORTE"_s, f.importe.rescaled(Fb::MONEY_SCALE) }, { u"OBS"_s, f.obs } });
        retiro.total = retiro.total + f.importe;
    }
    // Written after the lines, when the total is known; both become visible together at the
    // commit.
    t.execute(datos, u"Insert Into Cortes_Z (FECHA_HORA, FECHA_HORA_Z, TOTAL) Values ('30.12.1899', :Z, :TOTAL)"_s,
        { { u"Z"_s, Z }, { u"TOTAL"_s, retiro.total.rescaled(Fb::MONEY_SCALE) } });
    t.commit();
    retiro.resultado = ResultadoRetiro::Hecho;
    return retiro;
}

} // namespace

Retiro GuardaRetiro(Fb::Connection &cata, Fb::Connection &datos, const Sys::Clock &clock,
    const std::vector<FilaConteo> &conteo, const ReintentosBloqueo &reintentos)
{
    // As with the cut, each attempt locks, checks and stamps anew, so a cash closed in the
    // meantime is noticed.
    return ReintentaBloqueo([&] { return guardaRetiroUnaVez(cata, datos, clock, conteo); }, reintentos);
}

// ---- Expenses and income ---------------------------------------------------------------------

QString DescripcionGastoIng(const QString &tipo)
{
    if (tipo == u"G")
        return u"Gasto"_s;
    if (tipo == u"I")
        return u"Ingreso"_s;
    return {};
}

namespace {

/// What the row adds to the available cash: income adds, an expense takes away.
Fb::Decimal efecto(const GastoIng &g)
{
    return g.tipo == u"I" ? g.importe : cero() - g.importe;
}

std::optional<ResultadoGasto> validaCampos(const GastoIng &g)
{
    // Zero and negative amounts are both refused, because a negative expense would act as income
    // in the sums.
    if (g.importe.isNegative() || g.importe.isZero())
        return ResultadoGasto::SinImporte;
    if (g.entrega.trimmed().isEmpty())
        return ResultadoGasto::SinEntrega;
    return std::nullopt;
}

/// The checks against the cash: `disponibleSin` is the cash available without the row (its old
/// version taken out), `antes` with the old version, `despues` with the new one.
std::optional<ResultadoGasto> validaDisponible(
    const std::optional<GastoIng> &nuevo, const Fb::Decimal &disponibleSin, const Fb::Decimal &antes)
{
    // An expense may use up the cash but not exceed it: with 300 available, 300 passes and 301 is
    // refused.
    if (nuevo && nuevo->tipo == u"G") {
        if (!(disponibleSin > cero()))
            return ResultadoGasto::SinDisponible;
        if (nuevo->importe > disponibleSin)
            return ResultadoGasto::ExcedeDisponible;
        return std::nullopt;
    }
    // Reached for income and for a deletion. With 100 available including an income of 500, the
    // cash without it is -400: lowering the income to 300 would leave -100 and is refused, while
    // 450 leaves 50 and passes. A change that lifts an already negative figure also passes, as it
    // is not below the old one.
    const Fb::Decimal despues = nuevo ? disponibleSin + efecto(*nuevo) : disponibleSin;
    // Less income than before may not leave the expenses above the cash.
    if (despues.isNegative() && despues < antes)
        return ResultadoGasto::IngresoComprometido;
    return std::nullopt;
}

/// The checks before a row is added (no `anterior`) or changed, in the transaction that holds the
/// parameter row `p`. `disponible` is the cash without the row's old version: the figure the
/// expense is held to, and the one the user is told.
ResultadoGastoIng revisaGasto(Fb::Transaction &t, Fb::Connection &cata, Fb::Connection &datos, const Fb::RowSet &p,
    const GastoIng *anterior, const GastoIng &nuevo)
{
    // If no check fails, resultado is left at its initial value, which the callers compare with
    // Hecho before they write.
    ResultadoGastoIng res;
    if (!abierta(p)) {
        res.resultado = ResultadoGasto::CajaCerrada;
        return res;
    }
    const Fb::Decimal conAnterior = EfectivoDisponible(t, cata, datos);
    // Taking out an old expense gives its money back: 300 available with an expense of 200 in it
    // is 500 without it.
    res.disponible = anterior ? conAnterior - efecto(*anterior) : conAnterior;
    // Asked before the fields are checked, so the user hears that there is no cash before being
    // told of a missing amount or name.
    if (nuevo.tipo == u"G" && !(res.disponible > cero())) {
        res.resultado = ResultadoGasto::SinDisponible;
        return res;
    }
    if (auto falla = validaCampos(nuevo)) {
        res.resultado = *falla;
        return res;
    }
    if (auto falla = validaDisponible(nuevo, res.disponible, conAnterior))
        res.resultado = *falla;
    return res;
}

} // namespace

ResultadoGastoIng AgregaGastoIng(
    Fb::Connection &cata, Fb::Connection &datos, const Sys::Clock &clock, const GastoIng &nuevo)
{
    Fb::Transaction t(cata, datos);
    // Other entries and withdrawals lock this row too, so two expenses cannot both be checked
    // against the same money before either is stored.
    const Fb::RowSet p = parametrosBloqueados(t, cata);
    ResultadoGastoIng res = revisaGasto(t, cata, datos, p, nullptr, nuevo);
    if (res.resultado != ResultadoGasto::Hecho)
        return res;
    res.fechaHora = clock.now();
    // The cashier comes from the locked row, so the entry belongs to whoever is on duty at that
    // moment.
    const Fb::Value cajero = p.value(0, u"CAJERO"_s);
    t.execute(datos,
        u"Insert Into Gastos_Ing (FECHA_HORA, TIPO, IMPORTE, ENTREGA, OBS, CORTE, CAJERO) "
        u"Values (:F, :TIPO, :IMPORTE, :ENTREGA, :OBS, 'S', :CAJERO)"_s,
        { { u"F"_s, res.fechaHora }, { u"TIPO"_s, nuevo.tipo },
            { u"IMPORTE"_s, nuevo.importe.rescaled(Fb::MONEY_SCALE) }, { u"ENTREGA"_s, nuevo.entrega },
            { u"OBS"_s, nuevo.obs }, { u"CAJERO"_s, cajero } });
    // The time handed back in res identifies the row later, when ModificaGastoIng or BorraGastoIng
    // looks for it.
    t.commit();
    return res;
}

ResultadoGastoIng ModificaGastoIng(Fb::Connection &cata, Fb::Connection &datos, const QDateTime &fechaHora,
    const GastoIng &anterior, const GastoIng &nuevo)
{
    Fb::Transaction t(cata, datos);
    const Fb::RowSet p = parametrosBloqueados(t, cata);
    ResultadoGastoIng res = revisaGasto(t, cata, datos, p, &anterior, nuevo);
    if (res.resultado != ResultadoGasto::Hecho)
        return res;
    // The OLD_ names keep the values searched for apart from the new ones, which are bound under
    // the plain column names.
    Fb::Params params { { u"F"_s, fechaHora }, { u"OLD_TIPO"_s, anterior.tipo },
        { u"OLD_IMPORTE"_s, anterior.importe.rescaled(Fb::MONEY_SCALE) }, { u"OLD_ENTREGA"_s, anterior.entrega },
        { u"OLD_OBS"_s, anterior.obs }, { u"CAJERO"_s, p.value(0, u"CAJERO"_s) } };
    // The cashier is set at every change, so the Set list is never empty even if no other column
    // differs.
    QStringList cambios { u"CAJERO = :CAJERO"_s };
    const auto cambia = [&](const QString &col, const Fb::Value &antes, const Fb::Value &ahora) {
        if (antes == ahora)
            return;
        // Both %1 marks are replaced, giving for example "IMPORTE = :IMPORTE"; the name must
        // therefore be the column and the parameter at once.
        cambios << u"%1 = :%1"_s.arg(col);
        params.push_back({ col, ahora });
    };
    cambia(u"TIPO"_s, anterior.tipo, nuevo.tipo);
    // Both amounts are brought to the stored scale first, so digits that would not be saved do not
    // count as a change.
    cambia(u"IMPORTE"_s, anterior.importe.rescaled(Fb::MONEY_SCALE), nuevo.importe.rescaled(Fb::MONEY_SCALE));
    cambia(u"ENTREGA"_s, anterior.entrega, nuevo.entrega);
    cambia(u"OBS"_s, anterior.obs, nuevo.obs);
    // The old values in the condition make the update fail to match if another station edited the
    // row or a cut took it. Is Not Distinct From lets a NULL match a NULL, which "=" would not.
    const int n = t.execute(datos,
        u"Update Gastos_Ing Set %1 Where Fecha_Hora = :F And Tipo = :OLD_TIPO And Corte = 'S' "
        u"And Importe = :OLD_IMPORTE And Entrega Is Not Distinct From :OLD_ENTREGA "
        u"And Obs Is Not Distinct From :OLD_OBS"_s.arg(cambios.join(u", "_s)),
        params);
    if (n == 0) {
        res.resultado = ResultadoGasto::Cambiado;
        return res;
    }
    t.commit();
    return res;
}

ResultadoGastoIng BorraGastoIng(
    Fb::Connection &cata, Fb::Connection &datos, const QDateTime &fechaHora, const GastoIng &anterior)
{
    ResultadoGastoIng res;
    Fb::Transaction t(cata, datos);
    parametrosBloqueados(t, cata);
    res.disponible = EfectivoDisponible(t, cata, datos);
    // A deletion is checked as a change to nothing. Removing an expense only raises the cash and
    // passes; removing an income of 250 with 100 available would leave -150 and is refused.
    if (auto falla = validaDisponible(std::nullopt, res.disponible - efecto(anterior), res.disponible)) {
        res.resultado = *falla;
        return res;
    }
    const int n = t.execute(datos,
        u"Delete From Gastos_Ing Where Fecha_Hora = :F And Tipo = :OLD_TIPO And Corte = 'S' "
        u"And Importe = :OLD_IMPORTE"_s,
        { { u"F"_s, fechaHora }, { u"OLD_TIPO"_s, anterior.tipo },
            { u"OLD_IMPORTE"_s, anterior.importe.rescaled(Fb::MONEY_SCALE) } });
    // No row with this time, type and amount is left in the open shift, so it was changed, deleted
    // or taken by a cut.
    if (n == 0) {
        res.resultado = ResultadoGasto::Cambiado;
        return res;
    }
    t.commit();
    return res;
}

// ---- Ticket data -----------------------------------------------------------------------------

std::vector<Fb::MemTable::Campo> CamposGeneralCaja()
{
    using T = Fb::MemTable::Tipo;
    // One layout serves the cut, withdrawal and cash tickets. The filling functions set fields by
    // these names, and a ticket that does not need a field leaves it unset.
    std::vector<Fb::MemTable::Campo> c { { u"Fec_hora"_s, T::FechaHora } };
    for (const QString &n : { u"Total"_s, u"Inicial"_s, u"Vendido"_s, u"Propinas"_s, u"Gastos"_s, u"Ingresos"_s,
             u"Conteo"_s, u"Cortes_z"_s, u"Saldo"_s, u"Dtos"_s, u"Porc_dtos"_s })
        c.push_back({ n, T::Numero });
    c.push_back({ u"Cajero"_s, T::Texto, 120 });
    for (const QString &n : { u"Tot_folios"_s, u"Folio_ini"_s, u"Folio_fin"_s })
        c.push_back({ n, T::Entero });
    c.push_back({ u"Imp_fp"_s, T::Logico });
    return c;
}

std::vector<Fb::MemTable::Campo> CamposGeneralGasto()
{
    using T = Fb::MemTable::Tipo;
    // The 7 characters of Tipo just hold "Ingreso", the longer text from DescripcionGastoIng.
    return { { u"Tipo"_s, T::Texto, 7 }, { u"Fec_hora"_s, T::FechaHora }, { u"Total"_s, T::Numero },
        { u"Obs"_s, T::Memo }, { u"Cajero"_s, T::Texto, 120 }, { u"Entrega"_s, T::Texto, 75 } };
}

namespace {

// Leaves the table with a single new record that is still being edited; the caller sets the fields
// and must then post it.
void nuevaFila(Fb::MemTable &general)
{
    if (!general.isActive())
        general.open();
    general.clear();
    general.append();
}

} // namespace

void LlenaGeneralCorte(
    Fb::MemTable &general, Fb::Connection &datos, const QDateTime &fechaHora, const QString &cajero, bool impFp)
{
    const Fb::RowSet c = datos.select(u"Select * From Cortes Where Fecha_Hora = :T"_s, { { u"T"_s, fechaHora } });
    // Thrown before the table is cleared, so a failed lookup leaves the previous ticket data in
    // place.
    if (c.isEmpty())
        throw Fb::Error(Fb::Error::Kind::NoData, u"The cut is not in the database"_s);
    // The range is not stored in Cortes. It is found again through the sales that the cut stamped
    // with its own time.
    const Fb::RowSet f = datos.select(
        u"Select Min(Folio) Menor, Max(Folio) Mayor From Ventas Where Fecha_Hora = :T"_s, { { u"T"_s, fechaHora } });
    nuevaFila(general);
    general.setValue(u"Fec_hora"_s, fechaHora);
    // Pairs of ticket field and Cortes column. They are spelled out because the names do not
    // always agree: Ingresos is filled from INGRESO.
    const std::pair<const char16_t *, const char16_t *> montos[] = { { u"Inicial", u"INICIAL" },
        { u"Vendido", u"VENDIDO" }, { u"Propinas", u"PROPINAS" }, { u"Gastos", u"GASTOS" }, { u"Ingresos", u"INGRESO" },
        { u"Total", u"TOTAL" }, { u"Conteo", u"CONTEO" }, { u"Cortes_z", u"CORTES_Z" }, { u"Saldo", u"SALDO" },
        { u"Dtos", u"DTOS" }, { u"Porc_dtos", u"PORC_DTOS" } };
    for (const auto &[campo, columna] : montos)
        general.setValue(QString::fromUtf16(campo), suma(c.value(0, QString::fromUtf16(columna))));
    general.setValue(u"Tot_folios"_s, c.value(0, u"TOT_FOLIOS"_s).toIntOr(0));
    // The range reads as printed: first folio the lowest, last folio the highest.
    general.setValue(u"Folio_ini"_s, f.value(0, u"MENOR"_s).toIntOr(0));
    general.setValue(u"Folio_fin"_s, f.value(0, u"MAYOR"_s).toIntOr(0));
    general.setValue(u"Imp_fp"_s, impFp);
    general.setValue(u"Cajero"_s, cajero);
    general.post();
}

void LlenaGeneralRetiro(Fb::MemTable &general, const Retiro &retiro, const QString &cajero)
{
    nuevaFila(general);
    // The withdrawal's own moment is used, as its other date is only the 1899 mark until the cut.
    general.setValue(u"Fec_hora"_s, retiro.fechaHoraZ);
    general.setValue(u"Total"_s, retiro.total);
    general.setValue(u"Cajero"_s, cajero);
    general.post();
}

void LlenaGeneralDinero(Fb::MemTable &general, const QDateTime &ahora, const ResumenCaja &r, int numDecimales)
{
    const auto mostrado = [numDecimales](const Fb::Decimal &d) { return AjustaImporte(d, numDecimales); };
    nuevaFila(general);
    general.setValue(u"Fec_hora"_s, ahora);
    general.setValue(u"Inicial"_s, mostrado(r.inicial));
    general.setValue(u"Vendido"_s, mostrado(r.vendido));
    general.setValue(u"Propinas"_s, mostrado(r.propinas));
    general.setValue(u"Cortes_z"_s, mostrado(r.retiros));
    general.setValue(u"Gastos"_s, mostrado(r.gastos));
    general.setValue(u"Ingresos"_s, mostrado(r.ingresos));
    // The total is added up from the unadjusted figures and adjusted once, so it can differ
    // slightly from the sum of the amounts shown.
    general.setValue(u"Total"_s, mostrado(DineroEnCaja(r)));
    // On this ticket the Conteo field carries the sales still to be charged, not a count of money.
    general.setValue(u"Conteo"_s, mostrado(r.pendienteCobro));
    general.post();
}

void LlenaGeneralGasto(Fb::MemTable &general, const QDateTime &fechaHora, const GastoIng &gasto, const QString &cajero)
{
    nuevaFila(general);
    // The stored letter is turned into a word: "G" prints as "Gasto".
    general.setValue(u"Tipo"_s, DescripcionGastoIng(gasto.tipo));
    general.setValue(u"Fec_hora"_s, fechaHora);
    general.setValue(u"Total"_s, gasto.importe);
    general.setValue(u"Cajero"_s, cajero);
    general.setValue(u"Obs"_s, gasto.obs);
    general.setValue(u"Entrega"_s, gasto.entrega);
    general.post();
}

QString NombreCajero(Fb::Connection &cata, std::optional<int> clave)
{
    // A cash without a cashier gives an empty name and saves the query.
    if (!clave)
        return {};
    return cata.selectValue(u"Select NOMBRE From Cajeros Where Clave = :O_Clave"_s, { { u"O_Clave"_s, *clave } })
        .toString();
}
