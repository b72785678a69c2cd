#pragma once

#include <memory>
#include <optional>

#include <QWidget>

#include "platform/input/barcodecapture.h"
#include "platform/input/keylistener.h"
#include "core/services.h"
#include "backoffice/inventario/ui/ayudasinventario.h"
#include "backoffice/inventario/invfisico.h"
#include "backoffice/inventario/ui/lectorcodigos.h"

class NombresPorClave;
class PanelCatalogo;
class QPushButton;

namespace Fb {
class Dataset;
}

/// "Inventario fisico de productos": the physical inventories, newest first, and the counted
/// lines of the current one; counting by hand or with the bar-code reader (heard while the focus
/// is anywhere in this window), cancelling, printing and realizing.
class TFInvfisico final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFInvfisico)

public:
    TFInvfisico(QWidget *parent, const Services &services, std::unique_ptr<Input::BufferTimer> timer = {});
    ~TFInvfisico() override;

    GestionInvFisico &gestion() { return *m_gestion; }
    Fb::Dataset &QryInv_Fisico() { return *m_qryInvFisico; }
    Fb::Dataset &QryPart_Inv_Fisico() { return *m_qryPart; }
    PanelCatalogo *panelInventarios() const { return m_panel; }
    PanelCatalogo *panelLineas() const { return m_panelLineas; }
    QPushButton *realizarButton() const { return m_realizar; }
    QPushButton *cancelarButton() const { return m_cancelar; }
    Input::BarcodeCapture &captura() { return m_lector->captura(); }
    void setPresentacion(PresentaReporte p) { m_presentacion = std::move(p); }

    void anadir();
    void modificar();
    void cancelar();
    void imprimir();
    void realizar();
    void anadirLinea();
    void modificarLinea();
    void borrarLinea();
    void codigoLeido(const QString &codigo);

    /// The shown inventory's number and state (nullopt when the list is empty).
    std::optional<int> conse() const;
    int flg() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cambioRenglon();
    void reabre(std::optional<int> conse = std::nullopt);
    void reabreLineas(const std::optional<QString> &clave = std::nullopt);

    Services m_services;
    std::unique_ptr<GestionInvFisico> m_gestion;
    Fb::Dataset *m_qryInvFisico = nullptr;
    Fb::Dataset *m_qryPart = nullptr;
    NombresPorClave *m_descripciones = nullptr;
    Fb::Dataset *m_qryProductos2 = nullptr;
    PanelCatalogo *m_panel = nullptr;
    PanelCatalogo *m_panelLineas = nullptr;
    QPushButton *m_cancelar = nullptr;
    QPushButton *m_realizar = nullptr;
    std::optional<int> m_gReginv;
    PresentaReporte m_presentacion;
    std::unique_ptr<LectorCodigos> m_lector;
};
