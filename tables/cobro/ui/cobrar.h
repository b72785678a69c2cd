#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "core/services.h"
#include "platform/fb/decimal.h"

class DatosMesas;
class QStandardItemModel;
namespace Fb {
class TableModel;
}
namespace Ui {
class TFCobrar;
}

/// "Mesas/Consumos [Cobrar]": charges sale `folio` (waiting, FLG 1) of a table screen, billiard or
/// bar by the side of its `DatosMesas` (TFCobrar and TFCobrarbar are this one class). Payment rows
/// live in the screen's `FP`; the writes are Cobra (tables/cobro.h). Modal.
class TFCobrar final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFCobrar)

public:
    /// `muestraCatalogos` shows the catalog window as a dialog (the "+" button); empty: the
    /// services' own (Services::muestraCatalogos), and none there hides the button.
    TFCobrar(QWidget *parent, DatosMesas &datos, int folio, std::function<void()> muestraCatalogos = {});
    ~TFCobrar() override;

    /// What the screens, the consumption screen, the express sale and the sales-to-charge window
    /// call: refuses ("El folio N ya fue cobrado ó cancelado, verifique por favor") a sale no longer
    /// waiting, otherwise shows the dialog. `alCobrar` runs once the sale is charged (the express
    /// sale's gCobrada). Returns whether the sale was charged.
    static bool cobra(QWidget *parent, DatosMesas &datos, int folio, std::function<void()> muestraCatalogos = {},
        std::function<void()> alCobrar = {});

    /// Runs after a successful charge, before the printing (the express sale's gCobrada).
    void setAlCobrar(std::function<void()> alCobrar) { m_alCobrar = std::move(alCobrar); }
    bool cobrado() const { return m_cobrado; }
    /// False when the sale was not found waiting when the dialog opened (the dialog shows nothing).
    bool valido() const { return m_valido; }

    /// The customer chosen (key); runs what choosing it in the box runs.
    void eligeCliente(int clave);
    /// "&Cobrar".
    void cobrar();

private:
    void leeListas();
    void clienteElegido();
    void propinaCambio();
    void sigueFilaEfectivo();
    void porcentajeCambio();
    void efectivoCambio();
    Fb::Decimal efectivoDebido() const;
    void evaluaCobro();
    void imprime(const Fb::Decimal &total, const Fb::Decimal &propina, int personas);
    Fb::Decimal propina() const;
    int clave(const QStandardItemModel *modelo, int fila) const;

    std::unique_ptr<Ui::TFCobrar> m_ui;
    DatosMesas &m_datos;
    Services m_services;
    int m_folio;
    std::function<void()> m_muestraCatalogos;
    std::function<void()> m_alCobrar;
    QStandardItemModel *m_clientes;
    QStandardItemModel *m_meseros;
    Fb::TableModel *m_pagos = nullptr;
    Fb::Decimal m_total;
    bool m_valido = false;
    bool m_cobrado = false;
    bool m_cobrando = false;
    bool m_efectivoTecleado = false;
    bool m_filaEfectivoTecleada = false; ///< the cashier typed the EFECTIVO row's amount
};
