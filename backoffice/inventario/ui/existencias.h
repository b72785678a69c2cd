#pragma once

#include <memory>

#include <QWidget>

#include "core/services.h"
#include "backoffice/inventario/ui/ayudasinventario.h"

class PanelCatalogo;

namespace Fb {
class RecordSet;
}
namespace Gui {
class MoneyEdit;
}

/// "Existencias de productos": the products whose balance is at or below a threshold.
class TFExistencias final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFExistencias)

public:
    TFExistencias(QWidget *parent, const Services &services);
    ~TFExistencias() override;

    Fb::RecordSet &lista();
    PanelCatalogo *panel() const { return m_panel; }
    Gui::MoneyEdit *umbral() const { return m_umbral; }
    void setPresentacion(PresentaReporte p) { m_presentacion = std::move(p); }
    /// Reads the list for the threshold shown.
    void consulta();
    void imprimir();

private:
    Services m_services;
    std::unique_ptr<class MemLista> m_lista;
    PanelCatalogo *m_panel = nullptr;
    Gui::MoneyEdit *m_umbral = nullptr;
    PresentaReporte m_presentacion;
};
