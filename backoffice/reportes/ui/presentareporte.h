#pragma once

#include <functional>

#include "platform/print/report.h"
#include "core/services.h"

class QWidget;

/// How a window shows a report: the preview, or a test's own (a PDF, the pages in memory).
using PresentaReporte = std::function<void(Print::Report &, const Print::RowSource &)>;

/// The preview over `parent`, maximized, with no key capture hearing the keys while it is open. A
/// report that fails while it is laid out closes the preview and is thrown from the call, for the
/// caller's EjecutaAccion to say in Spanish.
PresentaReporte PresentacionPreview(QWidget *parent, const Services &services);

/// The company line (read now, before the first page header) and the printing time (unless the
/// report has its own), then the presentation.
void PresentaConEmpresa(const Services &services, const PresentaReporte &presentacion, Print::Report &reporte,
    const Print::RowSource &renglones);
