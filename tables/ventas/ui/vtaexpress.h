#pragma once

#include <memory>
#include <optional>

#include <QDialog>

#include "core/services.h"
#include "platform/fb/rowset.h"
#include "platform/input/barcodecapture.h"
#include "platform/input/keylistener.h"

class DatosMesas;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace Input {
class CaptureGuard;
}

/// "Mesas/Consumos [Venta express]": a counter sale without table or order, for either table
/// screen (TFVtaexpress and TFVtaexpressbar are this one class; the side is the `DatosMesas`
/// given). Products are chosen or read by a bar-code reader; the sale is charged at once through
/// the screen's charge dialog. The window closes only once the sale was charged (or found no
/// longer the counter's) or when it is empty, then cancelled. The writes: tables/ventaexpress.h.
class TFVtaexpress final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFVtaexpress)

public:
    /// The screens' "Venta express": "La caja no ha sido abierta" unless the cash is open, else
    /// the sale is created and the window shown modally.
    static void abre(QWidget *parent, DatosMesas &datos);
    /// Offers back, one by one, the express sales this station left open (its program ended while
    /// one was being filled): "Si" resumes it in the window, "No" cancels it, "Cancelar" leaves it.
    /// True when one was resumed.
    static bool ofrecePendientes(QWidget *parent, DatosMesas &datos);
    /// At start-up: the same offer, charged from the billiard side.
    static void alArrancar(QWidget *parent, const Services &services);

    /// Opens the window on express sale `folio` (AbreVentaExpress).
    TFVtaexpress(QWidget *parent, DatosMesas &datos, int folio);
    ~TFVtaexpress() override;

    int folio() const { return m_folio; }
    bool cobrada() const { return m_cobrada; }
    QComboBox *producto() const { return m_producto; }
    QLineEdit *cantidad() const { return m_cantidad; }
    QTableWidget *lineas() const { return m_lineas; }
    QLabel *total() const { return m_total; }

    /// The add button: the product chosen, the quantity as typed (1 when nothing was typed; an
    /// absurd one is refused with a message).
    void agrega();
    /// "Borrar": the current line, after the question.
    void borra();
    /// "Cobrar": the charge dialog of the side.
    void cobra();
    /// A code read by the reader: one unit of its product.
    void codigoLeido(const QString &codigo);
    /// The close box: closes only when charged or empty.
    void reject() override;

private:
    void leeProductos();
    void leeLineas(std::optional<int> conse = std::nullopt);
    /// Fills grid row `fila` from row `i` of `lineas` (PART_VENTAS columns).
    void ponFila(int fila, const Fb::RowSet &lineas, int i, const QString &descripcion);
    /// The sale is no longer the counter's: the message, and the window closes without a write.
    void yaNoEsPropia();
    bool puedeCerrar();

    DatosMesas &m_datos;
    Services m_services;
    int m_folio;
    bool m_cobrada = false;
    QComboBox *m_producto;
    QLineEdit *m_cantidad;
    QTableWidget *m_lineas;
    QLabel *m_total;
    /// Hands the keys to the reader unless the product box or the quantity has the focus: what a
    /// person types there (and its Enter) is theirs, never a code.
    class CapturaFueraDeCampos final : public Input::KeyCapture
    {
    public:
        explicit CapturaFueraDeCampos(TFVtaexpress &v)
            : m_v(v)
        {
        }
        void keyReleased(const QKeyEvent &event) override;

    private:
        TFVtaexpress &m_v;
    };

    Input::BarcodeCapture m_captura;
    CapturaFueraDeCampos m_capturaFuera { *this };
    std::unique_ptr<Input::CaptureGuard> m_guardaCaptura;
};
