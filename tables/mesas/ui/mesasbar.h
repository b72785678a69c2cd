#pragma once

#include <QIcon>

#include "tables/mesas/ui/mesasbase.h"

/// The bar screen's table: free (grey) or occupied, with the persons seated written on it.
QIcon IconoMesaBar(bool ocupada, int personas);

/// "Mesas bar/Ordenes": the bar tables, occupied by opening a sale with the persons seated
/// ("Asignar mesa"), closed to be charged ("Cerrar mesa") or moved onto a billiard table ("Asignar
/// mesa zorvel"); the chosen waiter's orders and the cash-desk bar as on the billiard screen. No
/// time, no lights of its own, no table-number shortcut. A child window of the main window,
/// opened only with the cash open.
class TFMesasbar final : public TFMesasBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMesasbar)

public:
    TFMesasbar(QWidget *parent, const Services &services);

    // The table menu's actions, on the bar table of the last click.
    /// "Asignar mesa" > "n Personas": occupies the bar table.
    void asignaMesaBar(int personas);
    /// "Cerrar mesa": FLG 1, then the charge sequence.
    void cerrarMesa();
    /// "Asignar mesa zorvel" of a bar table: its sale onto a billiard table.
    void asignarMesaZorvel();

protected:
    void muestraAbiertas(const VentasPantalla &ventas, int total) override;
    std::optional<ClicMesa> clicMesaLado(int mesa, bool conMenu) override;
    QIcon icono(int mesa, bool corriendo, int personas) const override;
    void muestraMovimiento(const MovimientoMesa &movimiento) override;
    bool puedeAsignarOrden() override { return true; }
};
