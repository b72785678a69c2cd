#pragma once

#include <memory>

#include <QDialog>

#include "platform/input/barcodecapture.h"
#include "backoffice/inventario/inventario.h"
#include "backoffice/inventario/ui/lectorcodigos.h"

class ComboLookup;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TFInventario;

namespace Gui {
class MoneyEdit;
}

/// "Inventario inicial de productos [Añadir]": opening quantities under one concept, typed or
/// scanned (the reader is heard only while the product combo has the focus).
class TFAlprodinvini final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAlprodinvini)

public:
    TFAlprodinvini(TFInventario &inventario, std::unique_ptr<Input::BufferTimer> timer = {});
    ~TFAlprodinvini() override;

    QLineEdit *concepto() const { return m_concepto; }
    QDateEdit *fecha() const { return m_fecha; }
    ComboLookup *producto() const { return m_producto; }
    Gui::MoneyEdit *cantidad() const { return m_cantidad; }
    QPushButton *anadirButton() const { return m_anadir; }
    Input::BarcodeCapture &captura() { return m_lector->captura(); }

    void anadir();
    void codigoLeido(const QString &codigo);

private:
    /// The checks of entering "Cantidad": a message, or "&Añadir" enabled.
    void entraCantidad();
    void enfoca(Campo campo);

    TFInventario &m_inventario;
    QLineEdit *m_concepto = nullptr;
    QDateEdit *m_fecha = nullptr;
    ComboLookup *m_producto = nullptr;
    Gui::MoneyEdit *m_cantidad = nullptr;
    QPushButton *m_anadir = nullptr;
    QPushButton *m_salir = nullptr;
    std::unique_ptr<LectorCodigos> m_lector;
};
