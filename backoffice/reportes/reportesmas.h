#pragma once

#include <optional>

#include <QDate>
#include <QLocale>
#include <QString>

#include "backoffice/reportes/marcoreporte.h"

// The cash and receivables reports: payment forms, expenses and income, account statement,
// movements by folio and by kind, and the aging of balances. Each builds the print of its filter
// dialog from the filters alone, so it runs and is tested without widgets.

/// What every report needs besides its filters: the two databases, the money texts and the
/// locale of the dates in titles and messages.
struct ContextoReporte
{
    Fb::Connection *datos = nullptr;
    Fb::Connection *cata = nullptr;
    TextosDinero dinero;
    LocaleFormat formato; ///< separators of the fixed masks (",0.00")
    QLocale locale;
};

/// Payment forms: the charged sales of the period that have a payment (of `formaPago` when one is
/// chosen), each with its payments; sums of sub-total, tip and total, and the amount paid per form.
/// `textoForma` is the combo's text (empty for all forms).
TrabajoReporte TrabajoFormasPago(const ContextoReporte &contexto, const QDate &inicial, const QTime &horaInicial,
    const QDate &final, const QTime &horaFinal, std::optional<int> formaPago, const QString &textoForma);

/// The "Tipo" of the expenses and income report.
enum class TipoGastos
{
    Gastos,
    Ingresos,
    Ambos
};
QString TextoTipoGastos(TipoGastos tipo);

TrabajoReporte TrabajoGastosIngresos(const ContextoReporte &contexto, const QDate &inicial, const QTime &horaInicial,
    const QDate &final, const QTime &horaFinal, TipoGastos tipo);

/// The reports' text of a movement kind, "1 Cargo En Nota De Venta" … "8 Abono En Otros"
/// (the receivables window's texts are DescripcionMovimiento); empty outside 1 to 8.
QString DescripcionMovimientoReporte(int movimiento);

/// The eleven items of the movements-by-kind list: the eight kinds, then all charges, all credits,
/// all movements.
QStringList ItemsMovimiento();
/// The kind range of item `item` (0-based) of ItemsMovimiento().
std::pair<int, int> RangoMovimiento(int item);

TrabajoReporte TrabajoEstadoCuenta(
    const ContextoReporte &contexto, const QDate &corte, int clienteInicial, int clienteFinal);
TrabajoReporte TrabajoMovimientosFolio(const ContextoReporte &contexto, int folioInicial, int folioFinal);
TrabajoReporte TrabajoMovimientosTipo(
    const ContextoReporte &contexto, const QDate &inicial, const QDate &final, int item);

/// The age column (0 = "1 A 7 DIAS" … 6 = "MAS DE 120 DIAS") of a note dated `fecha` at `corte`.
int ColumnaAntiguedad(const QDate &fecha, const QDate &corte);

/// Aging at the cut date: each note of the customer range dated up to the cut whose balance
/// (charges minus credits dated up to the cut, summed by the server) is not 0.00, under the column
/// of its age, grouped by customer.
TrabajoReporte TrabajoAntiguedad(
    const ContextoReporte &contexto, const QDate &corte, int clienteInicial, int clienteFinal);
