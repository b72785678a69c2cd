#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QString>

#include "core/ventas/lineasventa.h"
#include "core/services.h"
#include "platform/fb/decimal.h"

namespace Fb {
class MemTable;
}

/// One payment row of a charge: the payment form, the amount and the observation.
struct PagoCobro
{
    int fp = 0;
    Fb::Decimal importe;
    QString obs;
};

/// Everything a charge writes, as the charging dialog shows it. `totalMostrado` is the sale's
/// TOTAL the cashier saw: the charge happens only while the sale still has it (and FLG 1).
struct Cobro
{
    int folio = 0;
    Fb::Decimal totalMostrado;
    int cliente = 0;
    int mesero = 0;
    Fb::Decimal propina;
    int personas = 0;
    std::vector<PagoCobro> pagos;
};

/// Payment form 1 is cash, 3 is credit (it makes a receivable).
inline constexpr int FP_EFECTIVO = 1;
inline constexpr int FP_CREDITO = 3;

enum class ResultadoCobro
{
    Cobrado,
    /// The sale is no longer waiting: charged, cancelled or joined at another station. Nothing was
    /// written.
    YaCobrado,
    /// The sale still waits, with another total (lines changed elsewhere): `totalActual`. Nothing
    /// was written.
    TotalCambiado,
    ImporteNegativo, ///< a payment amount below zero
    PropinaNegativa, ///< a tip below zero: it would be a discount given without its right
    NoCuadra ///< the payments do not add up to the total plus tip
};

struct CobroHecho
{
    ResultadoCobro resultado = ResultadoCobro::Cobrado;
    Fb::Decimal puntos; ///< points given to the customer (and to its host)
    Fb::Decimal credito; ///< the amount charged on credit
    int pagosEscritos = 0;
    Fb::Decimal totalActual; ///< the sale's total as stored now (TotalCambiado)
    int fila = -1; ///< the payment row refused (ImporteNegativo)
};

inline constexpr char16_t MENSAJE_PROPINA_NEGATIVA[] = u"La propina no puede ser negativa";

/// "El folio N ya fue cobrado ó cancelado, verifique por favor".
QString MensajeFolioCobrado(int folio);
/// The user's message for a refused charge (empty for Cobrado).
QString MensajeCobro(const Cobro &cobro, const CobroHecho &hecho);

/// Points of a sale: TOTAL ÷ MONTO_PUNTO to two places (the tip earns none); 0 when MONTO_PUNTO is 0.
Fb::Decimal PuntosDeVenta(const Fb::Decimal &total, const Fb::Decimal &montoPunto);

/// The amount due as compared: TOTAL + tip, to whole units halves away from zero without decimals.
Fb::Decimal ImporteDebido(const Fb::Decimal &total, const Fb::Decimal &propina, bool conDecimales);

/// Whether `pagado` pays the amount due (ImporteDebido) to the cent; without decimals both to
/// whole units. The charge button and the charge itself ask this one rule.
bool PagadoCuadra(const Fb::Decimal &pagado, const Fb::Decimal &total, const Fb::Decimal &propina, bool conDecimales);

/// The part of the amount due left to pay in cash: TOTAL + tip less what the other payment forms
/// pay, never below 0; to whole units, halves away from zero, without decimals.
Fb::Decimal EfectivoDebido(
    const Fb::Decimal &total, const Fb::Decimal &propina, const std::vector<PagoCobro> &pagos, bool conDecimales);

/// The change to hand back: the cash handed over less the cash part due (EfectivoDebido); 0 when
/// the cash handed over does not exceed it.
Fb::Decimal Cambio(const Fb::Decimal &entregado, const Fb::Decimal &efectivoDebido);

/// The payment rows of the charging dialog's table (FP, Importe, Obs) in their order.
std::vector<PagoCobro> PagosDe(const Fb::MemTable &fp);

/// The checks that need no database: a negative tip, negative amounts and payments that do not add
/// up (PagadoCuadra). An observation is never required, whatever the form. The tip is taken to
/// cents half up first; the charge checks and writes that same tip.
CobroHecho RevisaCobro(const Cobro &cobro, bool conDecimales);

/// The charge: in one transaction over both databases, the sale to FLG 3 with waiter, customer,
/// CORTE 'S', tip, points and persons (only while it still has FLG 1 and the TOTAL shown), the
/// payments above 0 (FP_VENTAS, ORDEN 1, 2, ...), the credit (CXC with its due date from the
/// customer's DIAS_CREDITO and COBRANZA movement 1, each only when the folio has none), and the
/// points added in SQL to the customer and to its host. Committed once; a lock held by another
/// station is waited out by redoing the whole transaction (`reintentos`), then thrown. Checks
/// RevisaCobro first. Throws Fb::Error for server failures (nothing written).
CobroHecho Cobra(const Services &services, const Cobro &cobro, const ReintentosBloqueo &reintentos = {});
