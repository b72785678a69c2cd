#pragma once

#include <memory>
#include <optional>

#include <QIcon>

#include "tables/mesas/ui/mesasbase.h"

class ServicioTiempo;
namespace Input {
class CaptureGuard;
class TableNumberCapture;
} // namespace Input

/// The pictures of the billiard screen: a free and a running picture per kind ('1' billiard, '2'
/// carambola, '3' domino, '4' plus). Drawn, large, to read from afar.
QIcon IconoMesa(QChar tipo, bool corriendo);

/// "Mesas zorvel/Ordenes": the billiard tables (free or running, by kind) with their time and
/// lights, the table menu, and the table-number shortcut while the screen is the active window;
/// the orders and the cash-desk buttons as on the bar screen (TFMesasBase).
class TFMesas final : public TFMesasBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMesas)

public:
    TFMesas(QWidget *parent, const Services &services);
    ~TFMesas() override;

    /// The shortcut's number: opens a free table or closes a running one, as their menu items.
    void numeroTecleado(int mesa);

    // The table menu's actions, on the table of the last click.
    void abrirTiempo();
    void cerrarTiempo();
    void cerrarTiempoPasarConsumo();
    void modificarFechaHora();
    /// "Transferir Mesa": TFMesaDestino on the running sale.
    void transferirMesa();

    void setCapturaActiva(bool activa) override;
    bool capturaActiva() const override { return m_captura != nullptr; }
    Input::TableNumberCapture &capturaNumero() { return *m_numero; }

protected:
    void leeParametrosLado() override;
    void muestraAbiertas(const VentasPantalla &ventas, int total) override;
    /// The lights of the running tables switched on (a WiFi plug after its question).
    void trasCarga(const VentasPantalla &ventas, int total) override;
    std::optional<ClicMesa> clicMesaLado(int mesa, bool conMenu) override;
    QIcon icono(int mesa, bool corriendo, int personas) const override;
    void muestraMovimiento(const MovimientoMesa &movimiento) override;
    bool puedeAsignarOrden() override;

private:
    void construyeMenus();
    void cambiaLuz(int mesa, bool encendido);
    QString textoOrden() const;

    std::unique_ptr<ServicioTiempo> m_tiempo;
    QChar m_tipo; ///< gTipomesa
    std::unique_ptr<Input::TableNumberCapture> m_numero;
    std::unique_ptr<Input::CaptureGuard> m_captura;
};
