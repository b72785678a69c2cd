#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "core/services.h"

class QStandardItemModel;

namespace Ui {
class TFAbrircaja;
}

/// The cash opening: the cashier on duty and the opening float. Modal; opened from
/// "Mesas › Abrir Caja" through abre(), which refuses while the cash is open.
class TFAbrircaja final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAbrircaja)

public:
    /// `muestraCatalogos` shows the catalog window as a dialog (the "+" button); may be empty.
    TFAbrircaja(QWidget *parent, const Services &services, std::function<void()> muestraCatalogos = {});
    ~TFAbrircaja() override;

    /// The menu item: "Ya fue abierta la caja" while the cash is open (the dialog is not shown),
    /// otherwise the dialog, modally. Returns whether the cash was opened.
    static bool abre(QWidget *parent, const Services &services, std::function<void()> muestraCatalogos = {});

    /// Reads the cashiers again (the list of the combo).
    void reabreCajeros();
    /// "&Abrir Caja".
    void abrirCaja();

private:
    std::unique_ptr<Ui::TFAbrircaja> m_ui;
    Services m_services;
    std::function<void()> m_muestraCatalogos;
    QStandardItemModel *m_cajeros;
};
