#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/services.h"
#include "platform/fb/decimal.h"
#include "platform/print/ticketdata.h"
#include "platform/print/ticketlayout.h"
#include "platform/fb/memtable.h"

namespace Fb {
class RecordSet;
}

/// What a printout does when the station has no ticket printer: tell the user, or nothing.
enum class SinImpresora
{
    Mensaje,
    Silencio
};

/// A printout: its layout file in the program folder and its behaviour without a printer.
struct FormatoTicket
{
    const char16_t *archivo;
    SinImpresora sinImpresora;
};

/// Customer ticket, pre-bills and reprint (GENERALES + PARTIDAS).
inline constexpr FormatoTicket TICKET_CLIENTE { u"Ticket.rep", SinImpresora::Mensaje };
/// Exit pass, printed right after the customer ticket on the same printer.
inline constexpr FormatoTicket TICKET_SALIDA { u"Ticket_salida.rep", SinImpresora::Silencio };
/// Opening a billiard table's time.
inline constexpr FormatoTicket TICKET_INICIAL { u"Ticket_inicial.rep", SinImpresora::Silencio };
/// Bar order ticket: printed on the printer of a print dialog (ImprimeTicketEn), not "Imp_Win".
inline constexpr FormatoTicket TICKET_BARRA { u"Ticket_barra.rep", SinImpresora::Silencio };
/// Withdrawal (PARTIDAS: the counting table).
inline constexpr FormatoTicket TICKET_RETIRO { u"Ticket_retiro.rep", SinImpresora::Silencio };
/// Expense or income voucher (GENERALES only).
inline constexpr FormatoTicket TICKET_GASTOS { u"Ticket_gastos.rep", SinImpresora::Silencio };
/// Money in the drawer (GENERALES only).
inline constexpr FormatoTicket TICKET_DINERO { u"Ticket_dinero.rep", SinImpresora::Mensaje };
/// Cut ticket (PARTIDAS: the cut's sums by payment form).
inline constexpr FormatoTicket TICKET_CORTE { u"Ticket_corte.rep", SinImpresora::Mensaje };

inline constexpr char16_t MENSAJE_SIN_IMPRESORA[]
    = u"No es posible imprimir ticket, debe seleccionar una impresora de ticket en el menu de Utilerias/Parametros";

/// The fields of the table screens' ticket header `General` and ticket lines `Datos`.
std::vector<Fb::MemTable::Campo> CamposGeneral();
std::vector<Fb::MemTable::Campo> CamposDatos();

/// The ticket printer among the station's sorted printer list `nombres` (asked only when there is
/// a setting): the name at position "Imp_Win" (read with default -1). nullopt for -1 or a position
/// the list does not have (a printer taken away; logged), never another printer. The windows'
/// side (the station's printers, the busy window, the notice without a printer, the printing
/// itself) is in tables/imprimeticket.h.
std::optional<QString> ImpresoraTicketEntre(const Services &services, const std::function<QStringList()> &nombres);

/// A printout ready for a printer: its layout, its tables and the station's way of writing values.
struct TicketListo
{
    Print::TicketLayout layout;
    Print::TicketData datos;
    Print::TicketContext contexto;
};

/// `formato`'s layout from the program folder with GENERALES = `general` (its current row, else
/// its first) and PARTIDAS = `partidas` when given, and the context (money mask, company name; a
/// failed read of the name leaves it out). Throws Print::TicketError for a missing or damaged
/// layout.
TicketListo PreparaTicket(const Services &services, const FormatoTicket &formato, const Fb::RecordSet &general,
    const Fb::RecordSet *partidas);

/// A record set as a ticket table: its stored fields and lookups, every row. The header table
/// gives only its current row (the one just posted).
Print::TicketTable TablaTicket(const QString &nombre, const Fb::RecordSet &datos, bool soloActual = false);

// Customer ticket.

/// The four uses of the customer ticket; they differ in the header's TOTAL and extra fields.
enum class TicketCliente
{
    Cobro, ///< the charge: TOTAL + PROPINA, PROPINA, CANT_LETRA, PUNTOS
    Precuenta, ///< pre-bill of an open sale on the table screens: TOTAL only
    PrecuentaPorCobrar, ///< pre-bill of a sale to charge: TOTAL + PROPINA, PROPINA, PUNTOS
    PrecuentaPorCobrarBar, ///< the bar screen's one: also CANT_LETRA
    Reimpresion ///< reprint of a charged sale: as the charge
};

/// One line of a sale as the ticket shows it.
struct LineaTicket
{
    QString cveProd;
    QString desProd;
    Fb::Decimal cantidad;
    Fb::Decimal precio;
    Fb::Decimal total;
    Fb::Decimal dtos;
    Fb::Decimal porcDtos;
    QDateTime fecIni; ///< null for lines that are not time
    QDateTime fecFin;
};

/// The ticket's lines from the sale's lines in CONSE order. With `agrupa` (AGRUPA_TICKET 'S')
/// lines of one product (key without regard to case), one discount percentage and one start
/// become one row: quantities, totals and discounts added, price, description and end of the
/// first line kept. Time lines merge only when both have a start and it is the same moment;
/// their quantities (H.MM) add as hours and minutes. Without `agrupa`, one row per line.
/// Descriptions are cut to 20 characters.
std::vector<LineaTicket> AgrupaLineas(const std::vector<LineaTicket> &lineas, bool agrupa);

/// `datos` (a CamposDatos table) emptied and given one row per line: its fields and IMPORTE, the
/// line before its discount. Every table of ticket lines is written here. Throws Fb::Error when
/// the table takes no rows.
void LlenaLineasTicket(Fb::MemTable &datos, const std::vector<LineaTicket> &lineas);

/// CANT_LETRA: the amount's whole part in Spanish words (NumeroALetra), a blank, the two
/// decimals and "/100", in upper case: 1234.5 is "UN MIL DOSCIENTOS TREINTA Y CUATRO 50/100".
QString CantidadEnLetra(const Fb::Decimal &importe);

/// Fills `general` (one row) and `datos` (the grouped lines) with the customer ticket of sale
/// `folio`, read from the database (sale, lines, product descriptions, AGRUPA_TICKET). Throws
/// Fb::Error when the sale does not exist or the database fails.
void ConstruyeTicketCliente(
    const Services &services, TicketCliente variante, int folio, Fb::MemTable &general, Fb::MemTable &datos);
