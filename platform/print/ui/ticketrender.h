#pragma once

#include <QString>

#include "platform/print/ticketdata.h"
#include "platform/print/ticketlayout.h"

class QPrinter;

namespace Print {

/// A value written as a ticket writes it. Numbers: "moneda" (the station's money mask), "horas"
/// (a time quantity H.MM as H:MM), any display mask (",0.00", "0.00 %", "$,0"), none (as
/// stored). Moments: "fecha", "hora", any Qt date format, none ("dd/MM/yyyy hh:mm"); the zero
/// moment writes nothing. Flags: "Sí"/"No", or the two words of a format "S/N". Texts:
/// "mayusculas", "minusculas", else as they are.
QString formatTicketValue(const TicketValue &value, const QString &format, const TicketContext &context);

/// Draws the ticket on `printer` (which must not be printing yet) and ends the job. The paper
/// is the printer's own when it is receipt paper (90 mm wide or narrower), else the layout's;
/// the page is as long as the ticket. On paper narrower than the layout's the letter shrinks in
/// proportion down to the layout's minimum and the cells wrap. Everything is laid out before the
/// printer starts, so a field the data lacks (TicketError) prints nothing; a printer that
/// cannot start or fails gives TicketError too.
void renderTicket(const TicketLayout &layout, const TicketData &data, const TicketContext &context, QPrinter &printer);

} // namespace Print
