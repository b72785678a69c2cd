#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "core/services.h"

namespace Ui {
class TFCargaexcel;
}

/// "Catálogo de productos [Carga excel]": loads products from a workbook (ImportacionProductos).
/// Modal; opened by "Carga Excel" of the catalog's product tab.
class TFCargaexcel final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFCargaexcel)

public:
    /// `reabreProductos` reopens the catalog's product list on its current row; called after a
    /// workbook was loaded, when the dialog closes. May be empty.
    TFCargaexcel(QWidget *parent, const Services &services, std::function<void()> reabreProductos = {});
    ~TFCargaexcel() override;

    /// The browse button: a file prompt for both workbook formats.
    void examinar();
    /// "Cargar".
    void cargar();

    /// File filters of the browse button.
    static const QString FILTROS;

private:
    void muestraAvance(int renglon, int total);

    std::unique_ptr<Ui::TFCargaexcel> m_ui;
    Services m_services;
    std::function<void()> m_reabreProductos;
};
