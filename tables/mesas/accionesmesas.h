#pragma once

#include <optional>
#include <vector>

#include <QChar>
#include <QDateTime>
#include <QString>

#include "core/services.h"
#include "platform/fb/decimal.h"

namespace Fb {
class Connection;
class RecordSet;
} // namespace Fb
class ServicioTiempo;

/// The writes and reads behind the billiard-table screen's menus, without widgets. Every write
/// is one transaction, guarded on the sale's state as it is when the transaction locks it, so a
/// station that comes second writes nothing and is told so.

/// The right that opens and closes tables ("Especiales" is needed as well).
inline constexpr char16_t DERECHO_ABRIR_CERRAR_MESAS[] = u"Habilitar menu abrir/cerrar mesas";
/// The right of "Modificar Fecha/Hora" ("Especiales" as well).
inline constexpr char16_t DERECHO_FECHA_HORA_MESAS[] = u"Modificar Fecha/Hora Mesas";

/// The user holds "Especiales" and `derecho`.
bool TieneDerechoMesas(const Services &services, const QString &derecho);

/// A running billiard table or a named order: an open sale (FLG 0) as the screen reads it.
struct VentaAbierta
{
    int folio = 0;
    int mesa = 0;
    QString orden; ///< trimmed; empty for a running table
    int mesero = 0; ///< 0 when none
    bool mesaZorvel = false;
    QDateTime fecHora;
    QDateTime fechaHora;
    Fb::Decimal total = Fb::money(0);
    int personas = 0; ///< bar tables: the persons seated
};

/// The sales of the open-sales list (`Select * From Ventas Where Flg = 0 ...`) that the table
/// screens show: running billiard tables (table >= 1, no order name, MESA_ZORVEL 'S'), occupied
/// bar tables (the same with MESA_ZORVEL not 'S') and named orders.
struct VentasPantalla
{
    std::vector<VentaAbierta> mesas; ///< running tables
    std::vector<VentaAbierta> mesasBar; ///< occupied bar tables
    std::vector<VentaAbierta> ordenes; ///< every named order, in the list's order
    /// The running sale of table `mesa`; nullptr when the table is free.
    const VentaAbierta *mesa(int numero) const;
    /// The sale of bar table `numero`; nullptr when the table is free.
    const VentaAbierta *mesaBar(int numero) const;
    /// The orders of waiter `mesero`, in the list's order.
    std::vector<VentaAbierta> ordenesDe(int mesero) const;
};
VentasPantalla LeeVentasPantalla(const Fb::RecordSet &ventas);

/// What a click on table `mesa` found: the state to show and the menu to offer.
struct ClicMesa
{
    enum class Resultado
    {
        Libre, ///< free: the menu with "Abrir Tiempo" (when the rights allow)
        Corriendo, ///< running: the menu with the caption's preview
        SinInformacion, ///< its sale went while the click read it: the message, the free picture, no menu
        RelojAtrasado ///< the clock is not later than the opening: the message, no menu
    };
    Resultado resultado = Resultado::Libre;
    QChar tipo;
    int folio = 0;
    QDateTime fecHora; ///< FEC_HORA of the running sale after the splitting
    bool reparada = false; ///< the screen showed the other state (another station changed it)
    bool abrirTiempo = false; ///< "Abrir Tiempo" enabled
    bool cerrarTiempo = false; ///< "Cerrar Tiempo" enabled
    QString textoCerrar = QStringLiteral("Cerrar Tiempo"); ///< the caption of "Cerrar Tiempo"
    QString mensaje; ///< shown (and no menu) for SinInformacion and RelojAtrasado
    int lineasCortadas = 0; ///< time lines the splitting wrote
    bool corriendo() const { return resultado == Resultado::Corriendo || resultado == Resultado::RelojAtrasado; }
};

/// The click processing of a table, after the open sales were read again (`ventas`): the kind,
/// the repair of a state another station changed (`mostrabaCorriendo`: what the screen showed;
/// a table shown running without a sale is free again, silently), the clock check, the splitting at band changes
/// (CORTE_TIEMPO) and the preview "Cerrar Tiempo (Tiempo H:MM, Importe A, Productos T, TOTAL: A + T)". Reads the sale's
/// TOTAL again after the splitting. Throws Fb::Error.
ClicMesa ProcesaClicMesa(
    const Services &services, ServicioTiempo &tiempo, const VentasPantalla &ventas, int mesa, bool mostrabaCorriendo);

/// The click on bar table `mesa`: the repair of the picture (`mostrabaOcupada`), and for an
/// occupied table its sale read again (gone: SinInformacion, "No existe información de la mesa n
/// ...") and the caption "Cerrar mesa (TOTAL: A)". No rights and no clock check. Throws Fb::Error.
ClicMesa ProcesaClicMesaBar(const Services &services, const VentasPantalla &ventas, int mesa, bool mostrabaOcupada);

/// "Cerrar Tiempo (Tiempo 1:05, Importe $110.00, Productos $45.00, TOTAL: $155.00)".
QString TextoCerrarTiempo(const Services &services, std::int64_t horas, int minutos, const Fb::Decimal &importe,
    const Fb::Decimal &productos);

/// "Abrir Tiempo": the outcome of the write.
struct AperturaMesa
{
    enum class Resultado
    {
        Abierta,
        YaCorriendo, ///< another station opened the table first: nothing written
        CajaCerrada ///< the cash was closed meanwhile: nothing written
    };
    Resultado resultado = Resultado::Abierta;
    int folio = 0;
};
/// Inserts the running sale of table `mesa` (FEC_HORA = FECHA_HORA = `ahora`, MESA_ZORVEL 'S',
/// FLG 0) in one transaction over both databases that locks the parameter row (no table opens
/// while the final cut holds it) and then the table's BLOQUEO_MESAS row (BloqueaMesa), as the
/// transfer and the assignment do: two stations opening the same table, or an opening and a move
/// into it, see each other's sale. Throws Fb::Error (a lock held past the retries included).
AperturaMesa AbreTiempoMesa(const Services &services, int mesa, const QDateTime &ahora);
/// "Asignar mesa" of the bar screen: the bar table's sale (FEC_HORA = `ahora`, MESA_ZORVEL 'N',
/// PERSONAS, FLG 0, FECHA_HORA null) under the same locks as AbreTiempoMesa; a bar table already
/// occupied is YaCorriendo, nothing written.
AperturaMesa AbreMesaBar(const Services &services, int mesa, int personas, const QDateTime &ahora);

/// The close of a table's time: the time line and the state change in one transaction, written
/// only while the sale is still open (it is locked and read first, so the time is priced from
/// its FEC_HORA as it is then). False when it is no longer open: nothing written.
struct CierreTiempo
{
    bool hecho = false;
    QDateTime fecHora; ///< the start of the time charged
    QDateTime fin; ///< now
};
/// "Cerrar Tiempo": the time line, then FLG 1.
CierreTiempo CierraTiempoMesa(const Services &services, ServicioTiempo &tiempo, int folio, int mesa, QChar tipo);
/// "Cerrar Tiempo Y Pasar Consumo": the time line, then ORDEN = `orden` and MESERO = `mesero`;
/// the sale stays open as a named order.
CierreTiempo PasaTiempoAOrden(const Services &services, ServicioTiempo &tiempo, int folio, int mesa, QChar tipo,
    const QString &orden, int mesero);
/// "Cerrar Consumo": FLG 1 of an open named order. False when it is no longer one.
bool CierraConsumo(const Services &services, int folio);
/// Whether sale `folio` is still open (FLG 0).
bool SigueAbierta(const Services &services, int folio);
