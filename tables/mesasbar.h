#pragma once

#include "tables/mesas.h"

/// "Mesas bar/Ordenes": the bar tables, occupied by opening a sale with the persons seated
/// ("Asignar mesa"), closed to be charged ("Cerrar mesa") or moved onto a billiard table ("Asignar
/// mesa zorvel"); the chosen waiter's orders and the cash-desk bar as on the billiard screen. No
/// time, no lights of its own, no table-number shortcut. A child window of the main window,
/// opened only with the cash open.
class TFMesasbar final : public TFMesas
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMesasbar)

public:
    TFMesasbar(QWidget *parent, const Services &services)
        : TFMesas(parent, services, true)
    {
    }
};
