#pragma once

#include <QWidget>

#include "core/services.h"
#include "backoffice/inventario/ui/ayudasinventario.h"

class NombresPorClave;
class PanelCatalogo;
class QTimer;

namespace Fb {
class Dataset;
class RecordSet;
} // namespace Fb
namespace Gui {
class MoneyEdit;
}

/// "Existencias de productos": the products whose balance is at or below a threshold, read a
/// page at a time; the threshold is read again once the typing stops.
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
    /// What typing in the threshold waits for before the list is read again.
    QTimer *espera() const { return m_espera; }
    void imprimir();

private:
    Services m_services;
    Fb::Dataset *m_lista = nullptr;
    NombresPorClave *m_descripciones = nullptr;
    QTimer *m_espera = nullptr;
    PanelCatalogo *m_panel = nullptr;
    Gui::MoneyEdit *m_umbral = nullptr;
    PresentaReporte m_presentacion;
};
