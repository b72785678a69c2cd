/*
 * Shows a report through a replaceable presentation callable, once the company line and printing
 * time its pages carry are filled in.
 */
#include "backoffice/reportes/ui/presentareporte.h"

#include "platform/input/keylistener.h"
#include "platform/print/ui/preview.h"
#include "platform/sys/clock.h"
#include "backoffice/reportes/reportescatalogos.h"

PresentaReporte PresentacionPreview(QWidget *parent, const Services &services)
{
    return [parent, services](Print::Report &reporte, const Print::RowSource &renglones) {
        Input::CaptureGuard nadie(services.teclado);
        Print::PreviewDialog vista(parent, reporte, renglones, *services.messages);
        vista.run();
    };
}

void PresentaConEmpresa(const Services &services, const PresentaReporte &presentacion, Print::Report &reporte,
    const Print::RowSource &renglones)
{
    const QString empresa = EmpresaReporte(services.cataFIB);
    reporte.company = empresa;
    // Replaces any hook the header already had. It holds the name by value but the report by
    // address, so the report must stay alive and in place until layout ends.
    reporte.pageHeader.beforePrint = [r = &reporte, empresa](Print::BandContext &) { r->company = empresa; };
    if (!reporte.printedAt.isValid())
        reporte.printedAt = services.clock->now();
    presentacion(reporte, renglones);
}
