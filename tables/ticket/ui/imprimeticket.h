#pragma once

#include <optional>

#include <QString>

#include "tables/ticket/ticket.h"

class DatosMesas;
class QPrinter;
class QWidget;

// The windows' side of the ticket printouts: the station's printers, the window disabled while a
// ticket is built and printed (given back its state on every path), the notice without a ticket
// printer, and the drawing on the printer.

/// The station's printers: `services.printers`, else the system's.
Print::Printers &ImpresorasDe(const Services &services);

/// The ticket printer of the station (ImpresoraTicketEntre over the station's printers).
std::optional<QString> ImpresoraTicket(const Services &services);

/// Whether the station has a ticket printer. Without one, a printout of Mensaje behaviour shows
/// MENSAJE_SIN_IMPRESORA; a Silencio one shows nothing. Windows call it before asking "Desea
/// imprimir el ticket" and before building the data.
bool HayImpresoraTicket(const Services &services, const FormatoTicket &formato);

/// Prints `formato` on the ticket printer (PreparaTicket). Without a printer: as
/// HayImpresoraTicket. A missing or damaged layout, data the layout does not fit and a failing
/// printer are written to the log ("zorvel.print") and nothing is shown: the operation that asked
/// for the printout stands. `ventana` is disabled meanwhile and given back its state on every
/// path. True when the ticket went to the printer. Never throws.
bool ImprimeTicket(const Services &services, const FormatoTicket &formato, const Fb::RecordSet &general,
    const Fb::RecordSet *partidas, QWidget *ventana = nullptr);
/// The same on a printer the caller chose (the bar order ticket's print dialog).
bool ImprimeTicketEn(const Services &services, QPrinter &impresora, const FormatoTicket &formato,
    const Fb::RecordSet &general, const Fb::RecordSet *partidas, QWidget *ventana = nullptr);

/// "Imprimir ticket" of the table screens: the pre-bill of open sale `folio` (Precuenta) built
/// into the screen's General and Datos and printed with TICKET_CLIENTE. Without a printer: the
/// message, nothing built. `ventana` disabled meanwhile. True when printed. Throws Fb::Error
/// only for the reading of the sale (for EjecutaAccion); printing failures are logged.
bool ImprimePrecuenta(const Services &services, DatosMesas &datos, int folio, QWidget *ventana = nullptr);
