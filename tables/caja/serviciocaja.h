#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "core/ventas/lineasventa.h"
#include "platform/fb/decimal.h"
#include "platform/text/moneyformat.h"
#include "platform/fb/memtable.h"

namespace Fb {
class Connection;
class Dataset;
class Transaction;
} // namespace Fb
namespace Sys {
class Clock;
}

/// The cash desk without widgets: the statements of the open shift (sales, tips, discounts,
/// pending withdrawals, expenses and income), the final cut, withdrawals, expenses and income,
/// and the ticket data of each. Every write is one transaction; every check that decides a write
/// runs inside it.

/// The zero timestamp: a withdrawal that no cut has taken yet.
QDateTime FechaSinCorte();

// ---- Counting grid --------------------------------------------------------------------------

/// Fields of the counting grid's memory table; `tamObs` is 50 (cut, cuts window) or 40 (screens).
std::vector<Fb::MemTable::Campo> CamposConteo(int tamObs);
/// Wires the grid's rules into `fp`: the Des_FP lookup over `formas` (CLAVE, FORMA_DE_PAGO) when
/// given, the row rule before each post (ReglaFilaConteo). New rows take FP 1 through NuevaFilaConteo.
void ConfiguraConteo(Fb::MemTable &fp, Fb::Dataset *formas, int numDecimales);
/// Appends a row to the grid with FP 1 (cash); the row is left being inserted.
void NuevaFilaConteo(Fb::MemTable &fp);
/// Whether the cash fields (quantity, denomination, kind) of row `fila` may be typed: cash rows only.
bool EsFilaEfectivo(const Fb::MemTable &fp, int fila);
/// The rule of a row about to be posted: a cash row with a quantity takes Importe = Cantidad ×
/// Denominacion, Tipo "Billete" when empty and the remark "3 Billete(s) De $500.00" (cut to the
/// field). An amount left at 0 stays 0: nothing was counted.
void ReglaFilaConteo(Fb::MemTable &fp, int numDecimales, const Text::LocaleFormat &locale);
/// Σ Importe of the grid.
Fb::Decimal TotalConteo(const Fb::MemTable &fp);

struct FilaConteo
{
    int fp = 1;
    Fb::Decimal importe;
    QString obs;
};
/// The posted rows of the grid, in grid order.
std::vector<FilaConteo> FilasConteo(const Fb::MemTable &fp);

// ---- Statements of the open shift ---------------------------------------------------------

struct ResumenCaja
{
    std::optional<bool> abierta; ///< nullopt: no parameter row
    Fb::Decimal inicial; ///< PARAMETROS.EFECTIVO
    std::optional<std::int64_t> cajero;
    Fb::Decimal vendido; ///< charged sales not cut (FLG 3, CORTE 'S')
    Fb::Decimal propinas;
    Fb::Decimal dtos;
    std::int64_t folios = 0;
    std::int64_t folioMenor = 0; ///< lowest and highest folio of those sales (0 without sales)
    std::int64_t folioMayor = 0;
    Fb::Decimal retiros; ///< pending withdrawals
    Fb::Decimal gastos; ///< pending expenses
    Fb::Decimal ingresos; ///< pending income
    Fb::Decimal pendienteCobro; ///< sales open or waiting to be charged (FLG 0 or 1)
};

/// Reads the parameters and the statements through `t`, which takes part on both databases. Under a snapshot every sum
/// sees the same rows.
ResumenCaja LeeResumen(Fb::Transaction &t, Fb::Connection &cata, Fb::Connection &datos);
/// The same in a transaction of its own (a snapshot on the operations side).
ResumenCaja LeeResumen(Fb::Connection &cata, Fb::Connection &datos);

/// Money in the drawer: float + sold + tips − pending withdrawals − expenses + income.
Fb::Decimal DineroEnCaja(const ResumenCaja &r);

/// The open shift's payments summed per form (FP, IMPORTE), read from the shift's sales.
extern const QString SQL_PAGOS_TURNO;

/// Cash available for an expense: float + amounts on pending, not cancelled sales paid with a
/// form that allows change (DEVO 'S') − pending expenses + pending income − the pending
/// withdrawals' rows of such forms (money already taken out of the drawer).
Fb::Decimal EfectivoDisponible(Fb::Transaction &t, Fb::Connection &cata, Fb::Connection &datos);
Fb::Decimal EfectivoDisponible(Fb::Connection &cata, Fb::Connection &datos);

// ---- Final cut -------------------------------------------------------------------------------

enum class ResultadoCorte
{
    Hecho,
    CajaCerrada, ///< also when another station cut it meanwhile
    VentasAbiertas
};

struct Corte
{
    ResultadoCorte resultado = ResultadoCorte::CajaCerrada;
    QDateTime fechaHora; ///< key of the new CORTES row
};

/// The final cut, one transaction over both databases, a snapshot on the operations side: the
/// cash closes only if still open; the counted rows, the pending withdrawals, the charged sales
/// and the pending expenses and income are summed and stamped as the same rows; the CORTES row
/// goes last. Anything failing leaves both databases as they were. A row another station holds or
/// changed meanwhile makes the whole cut run again on fresh rows (`reintentos`, as for locks).
Corte HazCorte(Fb::Connection &cata, Fb::Connection &datos, const Sys::Clock &clock,
    const std::vector<FilaConteo> &conteo, const ReintentosBloqueo &reintentos = {});
/// The refusal a cut would meet now ("Corte" checks it before showing the dialog).
std::optional<ResultadoCorte> RechazoCorte(Fb::Connection &cata, Fb::Connection &datos);

// ---- Withdrawals ---------------------------------------------------------------------------

enum class ResultadoRetiro
{
    Hecho,
    SinFilas,
    CajaCerrada
};

struct Retiro
{
    ResultadoRetiro resultado = ResultadoRetiro::SinFilas;
    QDateTime fechaHoraZ;
    Fb::Decimal total;
};

/// A counted withdrawal, header and lines in one transaction, stored pending (zero FECHA_HORA)
/// while the cash is open (the parameter row is locked meanwhile, so no cut passes in between).
/// Another station holding that row is waited out as the cut does (`ReintentaBloqueo`).
Retiro GuardaRetiro(Fb::Connection &cata, Fb::Connection &datos, const Sys::Clock &clock,
    const std::vector<FilaConteo> &conteo, const ReintentosBloqueo &reintentos = {});

// ---- Expenses and income -------------------------------------------------------------------

struct GastoIng
{
    QString tipo; ///< "G" or "I"
    Fb::Decimal importe;
    QString entrega;
    QString obs;
};

enum class ResultadoGasto
{
    Hecho,
    CajaCerrada,
    SinDisponible, ///< an expense with no cash available
    ExcedeDisponible, ///< an expense above the cash available now
    SinImporte,
    SinEntrega,
    IngresoComprometido, ///< lowering or deleting income would leave expenses above the cash
    Cambiado ///< the row was cut, changed or deleted by another station
};

struct ResultadoGastoIng
{
    ResultadoGasto resultado = ResultadoGasto::Hecho;
    Fb::Decimal disponible; ///< the cash available when saving, without the changed row's old amount
    QDateTime fechaHora; ///< key of the row added
};

/// Validations and the insert, in one transaction that holds the parameter row.
ResultadoGastoIng AgregaGastoIng(
    Fb::Connection &cata, Fb::Connection &datos, const Sys::Clock &clock, const GastoIng &nuevo);
/// Writes the changed fields of pending row (fechaHora, anterior.tipo) and CAJERO, guarded on the
/// values `anterior` as the dialog read them.
ResultadoGastoIng ModificaGastoIng(Fb::Connection &cata, Fb::Connection &datos, const QDateTime &fechaHora,
    const GastoIng &anterior, const GastoIng &nuevo);
/// Deletes pending row (fechaHora, anterior.tipo) as read.
ResultadoGastoIng BorraGastoIng(
    Fb::Connection &cata, Fb::Connection &datos, const QDateTime &fechaHora, const GastoIng &anterior);

/// "Gasto" / "Ingreso" / empty.
QString DescripcionGastoIng(const QString &tipo);

// ---- Ticket data (the GENERALES of the tickets) -------------------------------------------

/// Fields of `General` of the cut, withdrawal and drawer tickets.
std::vector<Fb::MemTable::Campo> CamposGeneralCaja();
/// Fields of `General` of the expenses ticket.
std::vector<Fb::MemTable::Campo> CamposGeneralGasto();

/// The cut ticket's row from CORTES row `corte` (a select of that table), the cashier's name, the
/// lowest and highest folio of the cut and the "Imprimir Formas De Pago (Ventas)" box.
void LlenaGeneralCorte(
    Fb::MemTable &general, Fb::Connection &datos, const QDateTime &fechaHora, const QString &cajero, bool impFp);
void LlenaGeneralRetiro(Fb::MemTable &general, const Retiro &retiro, const QString &cajero);
/// The drawer statement as shown (rounded to `numDecimales`); CONTEO carries the amount pending
/// to be charged.
void LlenaGeneralDinero(Fb::MemTable &general, const QDateTime &ahora, const ResumenCaja &r, int numDecimales);
void LlenaGeneralGasto(Fb::MemTable &general, const QDateTime &fechaHora, const GastoIng &gasto, const QString &cajero);

/// NOMBRE of cashier `clave` (empty when unknown).
QString NombreCajero(Fb::Connection &cata, std::optional<int> clave);
