/*
 * Prints tickets for the windows and turns printing failures into a log entry and a false result.
 * Both print functions hold a guard on the window and hand the work to one shared helper, which
 * prepares the ticket, settles on a printer and renders. They differ in whether the printer is
 * opened there or supplied by the caller. The pre-bill checks for a printer first, builds the
 * sale's data and then takes the same path.
 */
#include "tables/ticket/ui/imprimeticket.h"

#include <exception>
#include <functional>
#include <memory>

#include <QPrinter>

#include "platform/fb/error.h"
#include "platform/print/ui/printers.h"
#include "platform/print/ui/ticketguard.h"
#include "platform/print/ui/ticketrender.h"
#include "platform/ui/messageservice.h"
#include "tables/mesas/datosmesas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool imprime(const Services &services, const std::function<std::unique_ptr<QPrinter>()> &abre, QPrinter *dada,
    const FormatoTicket &formato, const Fb::RecordSet &general, const Fb::RecordSet *partidas)
{
    const QString archivo = QString::fromUtf16(formato.archivo);
    try {
        // The ticket is prepared before any printer is opened, so a layout or data failure reaches
        // the catch blocks without opening one.
        const TicketListo ticket = PreparaTicket(services, formato, general, partidas);
        // Owns a printer opened here and stays empty when the caller gave one. It is declared
        // outside the if because the rendering and the log line still use the raw pointer.
        std::unique_ptr<QPrinter> propia;
        QPrinter *impresora = dada;
        if (!impresora) {
            propia = abre();
            impresora = propia.get();
        }
        Print::renderTicket(ticket.layout, ticket.datos, ticket.contexto, *impresora);
        qCInfo(Print::lcTicket).noquote()
            << "ticket" << archivo << "impreso en"
            << (impresora->outputFileName().isEmpty() ? impresora->printerName() : impresora->outputFileName());
        return true;
    } catch (const Print::TicketError &e) {
        qCWarning(Print::lcTicket).noquote() << "no se imprimió" << archivo << "-" << e.message();
    } catch (const Fb::Error &e) {
        qCWarning(Print::lcTicket).noquote() << "no se imprimió" << archivo << "-" << e.what();
    } catch (const std::exception &e) {
        qCWarning(Print::lcTicket).noquote() << "no se imprimió" << archivo << "-" << e.what();
    } catch (...) {
        qCWarning(Print::lcTicket).noquote() << "no se imprimió" << archivo << "- error desconocido";
    }
    return false;
}

void avisaSinImpresora(const Services &services, const FormatoTicket &formato)
{
    if (formato.sinImpresora == SinImpresora::Mensaje && services.messages)
        services.messages->information(QString::fromUtf16(MENSAJE_SIN_IMPRESORA));
}

} // namespace

Print::Printers &ImpresorasDe(const Services &services)
{
    return services.printers ? *services.printers : Print::systemPrinters();
}

std::optional<QString> ImpresoraTicket(const Services &services)
{
    return ImpresoraTicketEntre(services, [&services] { return ImpresorasDe(services).names(); });
}

bool HayImpresoraTicket(const Services &services, const FormatoTicket &formato)
{
    if (ImpresoraTicket(services))
        return true;
    avisaSinImpresora(services, formato);
    return false;
}

bool ImprimeTicket(const Services &services, const FormatoTicket &formato, const Fb::RecordSet &general,
    const Fb::RecordSet *partidas, QWidget *ventana)
{
    const Print::BusyWindow ocupada(ventana);
    const std::optional<QString> nombre = ImpresoraTicket(services);
    if (!nombre) {
        avisaSinImpresora(services, formato);
        return false;
    }
    // Opening is passed as a callback so that it runs inside the try of imprime, where an
    // exception from it is logged and becomes false.
    return imprime(
        services, [&] { return ImpresorasDe(services).open(*nombre); }, nullptr, formato, general, partidas);
}

bool ImprimeTicketEn(const Services &services, QPrinter &impresora, const FormatoTicket &formato,
    const Fb::RecordSet &general, const Fb::RecordSet *partidas, QWidget *ventana)
{
    const Print::BusyWindow ocupada(ventana);
    return imprime(services, {}, &impresora, formato, general, partidas);
}

bool ImprimePrecuenta(const Services &services, DatosMesas &datos, int folio, QWidget *ventana)
{
    if (!HayImpresoraTicket(services, TICKET_CLIENTE))
        return false;
    // Needed besides the guard inside ImprimeTicket, which starts only after the data has been
    // built.
    const Print::BusyWindow ocupada(ventana);
    // Runs outside the catch blocks of imprime, so an error while reading the sale reaches the
    // caller.
    ConstruyeTicketCliente(services, TicketCliente::Precuenta, folio, datos.General, datos.Datos);
    return ImprimeTicket(services, TICKET_CLIENTE, datos.General, &datos.Datos, ventana);
}
