#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QStringList>
#include <QWidget>

#include "core/services.h"
#include "backoffice/inventario/inventario.h"
#include "backoffice/inventario/ui/ayudasinventario.h"

class NombresPorClave;
class PanelCatalogo;
class QPushButton;
class QTabWidget;

namespace Fb {
class Dataset;
}

/// "Inventario de productos": the stock rows (entries, exits and balance from INV_SALDOS, one
/// moment each), the entries and exits of the current product on two tabs, adding and removing
/// products, the movement dialogs, the initial stock and the stock report.
class TFInventario final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFInventario)

public:
    TFInventario(QWidget *parent, const Services &services);
    ~TFInventario() override;

    const Services &services() const { return m_services; }
    GestionInventario &gestion() { return *m_gestion; }
    Fb::Dataset &QryInventario() { return *m_qryInventario; }
    Fb::Dataset &QryMovimientos(TipoMovimiento tipo) { return tipo == TipoMovimiento::Entrada ? *m_qryEnt : *m_qrySal; }
    Fb::Dataset &QryProductos2() { return *m_qryProductos2; }
    PanelCatalogo *panelInventario() const { return m_panel; }
    PanelCatalogo *panelMovimientos(TipoMovimiento tipo) const
    {
        return tipo == TipoMovimiento::Entrada ? m_panelEnt : m_panelSal;
    }
    QPushButton *inicialButton() const { return m_inicial; }
    /// Who approves a special action the user's own rights do not cover (by default a
    /// supervisor through AutorizaUsuario). Replaced by tests.
    void setAutorizacion(std::function<bool(const QStringList &)> autoriza) { m_autoriza = std::move(autoriza); }
    /// The report's presentation (tests).
    void setPresentacion(PresentaReporte p) { m_presentacion = std::move(p); }
    const PresentaReporte &presentacion() const { return m_presentacion; }

    void anadirProducto();
    void borrarProducto();
    void anadirMovimiento(TipoMovimiento tipo);
    void modificarMovimiento(TipoMovimiento tipo);
    void borrarMovimiento(TipoMovimiento tipo);
    void inventarioInicial();
    void imprimir();
    /// Reopens the stock list on the product `clave` (or the current one).
    void reabreInventario(const std::optional<QString> &clave = std::nullopt);
    /// Re-reads the current stock row (its values after a movement).
    void refrescaRenglon();

private:
    void cambioRenglon();
    /// The user holds every right of `derechos` ("Especiales" and the action's own), or a
    /// supervisor who holds them approves.
    bool autorizado(const QStringList &derechos);

    Services m_services;
    std::unique_ptr<GestionInventario> m_gestion;
    NombresPorClave *m_descripciones = nullptr;
    Fb::Dataset *m_qryProductos2 = nullptr;
    Fb::Dataset *m_qryInventario = nullptr;
    Fb::Dataset *m_qryEnt = nullptr;
    Fb::Dataset *m_qrySal = nullptr;
    PanelCatalogo *m_panel = nullptr;
    PanelCatalogo *m_panelEnt = nullptr;
    PanelCatalogo *m_panelSal = nullptr;
    QTabWidget *m_pestanas = nullptr;
    QPushButton *m_inicial = nullptr;
    std::optional<QString> m_gReginv;
    PresentaReporte m_presentacion;
    std::function<bool(const QStringList &)> m_autoriza;
};
