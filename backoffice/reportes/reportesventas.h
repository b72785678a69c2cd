#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include "backoffice/reportes/marcoreporte.h"
#include "core/services.h"

// The sales reports of the "Reportes" menu: sales by product, cuts of the cash, sales by waiter
// and by customer. Each builds the print of its filter dialog (statement, values, empty-result
// message, report) from filters given as values, so it runs and is tested without widgets.

/// A period as the pickers show it (dates and whole-second times).
struct PeriodoReporte
{
    QDate fechaInicial;
    QTime horaInicial;
    QDate fechaFinal;
    QTime horaFinal;
};

/// Whether a product key is one of the table-time products, whose quantities are H.MM.
bool EsClaveTiempo(const QString &clave);
/// The minutes of an H.MM quantity: 1.30 is 90, 0.05 is 5.
std::int64_t MinutosDeTiempo(const Fb::Decimal &cantidad);
/// Minutes as H.MM with the given separator between hours and minutes: 135 gives "2.15".
QString TextoTiempo(std::int64_t minutos, QChar separador);

struct FiltroVentas
{
    PeriodoReporte periodo;
    Fb::Value producto; ///< CLAVE of the product; NULL = every product
    QString textoProducto; ///< as the combo shows it, for the message
    bool detalle = true; ///< product headers, lines and footers
};

struct FiltroCortes
{
    QDate fechaInicial;
    QDate fechaFinal;
};

/// The waiter and customer reports: a period and optionally one waiter or customer.
struct FiltroClave
{
    PeriodoReporte periodo;
    Fb::Value clave; ///< NULL = everyone
    QString nombre; ///< as the combo shows it, for the message
};

/// Sales by product ("Reporte De Ventas"). Without the detail the sums come from one aggregate on
/// the server instead of the lines.
TrabajoReporte TrabajoRepovta(const Services &services, const FiltroVentas &filtro);
/// Final cuts of the cash, newest first ("Reporte De Cortes De Caja").
TrabajoReporte TrabajoRepocortes(const Services &services, const FiltroCortes &filtro);
/// Sales grouped by waiter, with the tip ("Reporte De Ventas x Mesero").
TrabajoReporte TrabajoRepovtamese(const Services &services, const FiltroClave &filtro);
/// Sales grouped by customer, with the customer's commission ("Reporte De Ventas x Cliente").
TrabajoReporte TrabajoRepovtacli(const Services &services, const FiltroClave &filtro);
