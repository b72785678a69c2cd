#pragma once

#include <memory>

#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/print/report.h"

// The catalog list reports: what the catalog window lists, in its order, printed from its
// "Imprimir" buttons without a filter dialog (the rows come from RenglonesDeLista).

enum class ReporteCatalogo
{
    Productos,
    Meseros,
    Cajeros,
    FormasPago,
    Clientes
};

/// The report of a catalog list. The products report reads each product's raw materials and
/// promotions from `cata` as its sub-detail (the window's own lists are never moved). Only the
/// columns the report names are printed: a customer's points card and host never are.
std::unique_ptr<Print::Report> CreaReporteCatalogo(
    ReporteCatalogo cual, Fb::Connection &cata, const LocaleFormat &formato);

/// The company line of every report: PARAMETROS.EMPRESA_SIS.
QString EmpresaReporte(Fb::Connection *cata);
