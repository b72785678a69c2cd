#pragma once

#include <vector>

#include <QString>

#include "platform/fb/decimal.h"
#include "core/ventas/lineasventa.h"
#include "core/ventas/reglaslinea.h"
#include "core/services.h"

class DatosMesas;

/// VENTAS.FLG: the states of a sale.
inline constexpr int FLG_ABIERTA = 0;
inline constexpr int FLG_CERRADA = 1; ///< closed, waiting to be charged
inline constexpr int FLG_CANCELADA = 2;
inline constexpr int FLG_COBRADA = 3;

/// "Abierta", "Cerrada", "Cancelada", "Cobrada"; empty for any other value.
QString EstadoVenta(int flg);

/// The concept of the stock entries that give back what a cancelled or joined sale took:
/// "Canc. Folio N".
QString ConceptoCancelacion(int folio);

/// The receivable payment kind and document with which a cancellation takes a charged sale's
/// balance back (a credit note of the whole balance).
inline constexpr int MOV_CANCELACION = 7;
inline constexpr char16_t DOCUMENTO_CANCELACION[] = u"CANCELACION";

enum class ResultadoCancelacion
{
    Cancelada,
    YaCancelada, ///< the sale was shown cancelled: nothing asked, nothing written
    Cambiada ///< the sale no longer has the state shown (charged, cancelled elsewhere): nothing written
};

struct CancelacionHecha
{
    ResultadoCancelacion resultado = ResultadoCancelacion::Cancelada;
    int entradas = 0; ///< stock entry movements written or added to
    Fb::Decimal saldo; ///< receivable balance taken back
    Fb::Decimal puntos; ///< points taken from the customer (and from its host)
};

/// Cancels sale `folio`, shown with state `flgMostrado`, in one transaction over both databases,
/// committed once: FLG 2 only while the sale still has the state shown; an entry movement
/// (MOV '1', "Canc. Folio N", today) per storable product of its lines and per material its own
/// exits took ("Mat. Prima. Folio N", as recorded), each product's stock row made when missing;
/// and for a charged sale (3) its receivable balance back through a COBRANZA payment
/// (MOV_CANCELACION, DOCUMENTO_CANCELACION, the balance read under the note's lock) and the points
/// it gave taken back in SQL from the customer and its host. A lock held by another station is
/// waited out by redoing the whole transaction; Fb::Error for server failures (nothing written).
CancelacionHecha CancelaVenta(
    const Services &services, int folio, int flgMostrado, const ReintentosBloqueo &reintentos = {});

/// "El folio N ya esta cancelado".
QString MensajeYaCancelado(int folio);

enum class ResultadoJunta
{
    Juntada,
    SinSeleccion, ///< no sale chosen
    DestinoCambiado, ///< the target is no longer waiting: nothing written
    VentaCambiada ///< a chosen sale is no longer waiting (`folioRechazado`): nothing written
};

struct JuntaHecha
{
    ResultadoJunta resultado = ResultadoJunta::Juntada;
    int folioRechazado = 0;
    int lineas = 0; ///< lines moved to the target
    Fb::Decimal propina; ///< tips carried to the target
};

/// Joins sales `folios` (waiting, FLG 1) into sale `destino` (waiting) in one transaction,
/// committed once: the target locked while it still waits; each joined sale, in folio order, to
/// FLG 2 only while it still waits; its lines copied to the target as they are (start and end
/// of time lines kept) with new CONSE numbers under the target's lock (InsertaLineaVenta); a
/// stock entry ("Canc. Folio N") per storable product of its lines, since its own lines stay and
/// count as exits; its material exits ("Mat. Prima. Folio N") moved to the target's, as its lines
/// were; its tip added to the target's. Any refusal rolls everything back.
JuntaHecha JuntaVentas(
    const Services &services, int destino, std::vector<int> folios, const ReintentosBloqueo &reintentos = {});

/// The caption of the next named order of a screen: "Orden " + the orders it will then have.
QString CaptionOrden(int ordenes);

/// "Re-Abrir Folio": sale `folio` of the screen's list of sales to charge back to an open named
/// order (ORDEN "Orden n", the waiter, FLG 0), written only while the sale still waits as the list
/// read it; then the screen's order map (`Ordenes`) gets the row (Item n - 1, Folio) and its open
/// sales are read again on their row. Returns the caption, empty when another station got there
/// first (nothing written). A lock held by another station is waited out (`reintentos`), then
/// thrown as Fb::Error like other server failures.
QString ReabreFolio(DatosMesas &datos, int folio, int mesero, const ReintentosBloqueo &reintentos = {});
