#pragma once

#include <memory>

#include <QDialog>

#include "core/services.h"
#include "platform/fb/decimal.h"

class DatosMesas;
namespace Ui {
class TFPropina;
}

/// "Ventas x cobrar [Propina]": the tip of sale `folio` (FLG 1), as an amount or a percentage of
/// its TOTAL; billiard and bar (TFPropina, TFPropinabar) are this one class. The write is
/// AplicaPropina (tables/descuento.h): PROPINA only, while the sale is still waiting.
class TFPropina final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFPropina)

public:
    TFPropina(QWidget *parent, DatosMesas &datos, int folio);
    ~TFPropina() override;

    /// Shows the dialog; true when the tip was written.
    static bool aplica(QWidget *parent, DatosMesas &datos, int folio);

    /// "&Aplicar".
    void aplicar();
    bool aplicado() const { return m_aplicado; }

private:
    std::unique_ptr<Ui::TFPropina> m_ui;
    DatosMesas &m_datos;
    Services m_services;
    int m_folio;
    Fb::Decimal m_total;
    bool m_aplicado = false;
};
