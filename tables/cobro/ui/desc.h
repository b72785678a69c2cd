#pragma once

#include <memory>

#include <QDialog>

#include "core/services.h"
#include "platform/fb/decimal.h"
#include "tables/cobro/descuento.h"

class DatosMesas;
namespace Ui {
class TFDesc;
}

/// "Ventas x cobrar [Aplicar descuento]" over sale `folio` (FLG 1). The billiard side (TFDesc)
/// offers the three kinds; the bar side (TFDescbar, the same class) a percentage on every line.
/// The writes are AplicaDescuento (tables/descuento.h). The caller checks the rights first
/// (PuedeAplicarDescuento / OfreceDescuento).
class TFDesc final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFDesc)

public:
    TFDesc(QWidget *parent, DatosMesas &datos, int folio);
    ~TFDesc() override;

    /// Shows the dialog; true when a discount was written.
    static bool aplica(QWidget *parent, DatosMesas &datos, int folio);

    TipoDescuento tipo() const;
    void setTipo(TipoDescuento tipo);
    /// "&Aplicar".
    void aplicar();
    bool aplicado() const { return m_aplicado; }

private:
    void tipoCambio();
    void muestra();

    std::unique_ptr<Ui::TFDesc> m_ui;
    DatosMesas &m_datos;
    Services m_services;
    int m_folio;
    BrutoVenta m_bruto;
    bool m_aplicado = false;
};

/// The caller's check before the discount of the sales-to-charge window: the user's own rights
/// ("Especiales" and "Aplicar Descuentos"), else a supervisor through AutorizaUsuario; when neither,
/// "Usted no esta autorizado a aplicar descuentos" and false.
bool PuedeAplicarDescuento(const Services &services, QWidget *parent = nullptr);

/// The close actions' offer: only for a user holding both rights, the question "Desea aplicar un
/// descuento al folio N"; true on Yes.
bool OfreceDescuento(const Services &services, int folio);
