#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QTimer>

#include "platform/fb/decimal.h"
#include "platform/input/barcodecapture.h"
#include "tables/consumo/ui/lineaconsumo.h"

class DatosMesas;
class QLabel;
class QPrinter;
class QPushButton;
class QTableView;
class ServicioTiempo;
namespace Fb {
class TableModel;
}
namespace Input {
class CaptureGuard;
}

/// What a table screen opens the consumption screen on.
struct AperturaConsumo
{
    int folio = 0; ///< the open sale shown
    bool orden = false; ///< a named order (gModo) rather than a table
    int mesa = 0; ///< the table's number (tables only)
    QString nombreOrden; ///< ORDEN (orders only): the caption
};

/// How the screen ended.
enum class FinConsumo
{
    Abierta, ///< closed by the user, the sale still open
    Cerrada, ///< the sale was closed here (and the charge callback ran)
    YaCerrada ///< another station had closed, charged or cancelled it
};

/// The consumption screen of one open sale, billiard and bar alike (the side is the screen's
/// DatosMesas::lado()): the lines grid (the screen's QryPart_Ventas, opened here on the folio),
/// live time and amount every second and the rate-band split every 60 seconds (billiard tables
/// only), add / modify / delete of lines, the bar ticket of one line, the grouped view, the
/// bar-code reader, and the close that goes on to `cobro(folio)` (the screen's charge sequence,
/// run while this window is hidden and disabled; the window closes after it returns).
///
/// Both timers stop before every dialog, question, rights prompt, print dialog and close, and
/// start again only while the sale is still open. Every line write re-checks in its transaction
/// that the sale is open. The bar-code capture is pushed for the window's lifetime; every dialog
/// opened over it gets a "nothing" guard. Action buttons take no focus, so a reader's Enter
/// never presses one.
class TFConsumesa : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFConsumesa)

public:
    using Cobro = std::function<void(int folio)>;
    /// The printer of the bar ticket: nullptr when the user cancelled the print dialog.
    using EligeImpresora = std::function<std::unique_ptr<QPrinter>(QWidget *parent)>;

    /// Opens the screen's QryPart_Ventas on the folio (and QryProductos for the descriptions when
    /// closed); both are closed with the window. Throws Fb::Error when they cannot be read.
    TFConsumesa(QWidget *parent, DatosMesas &datos, const AperturaConsumo &apertura, Cobro cobro = {});
    ~TFConsumesa() override;

    FinConsumo fin() const { return m_fin; }
    int folio() const { return m_apertura.folio; }

    /// The supervisor prompt (default AutorizaUsuario).
    void setAutorizacion(Autorizacion autoriza) { m_autoriza = std::move(autoriza); }
    /// The print dialog of the bar ticket (default: the station's printers, Services::printers).
    void setEligeImpresora(EligeImpresora elige) { m_eligeImpresora = std::move(elige); }
    /// What opens the line dialogs (default exec()); tests drive them through it.
    void setAbreDialogo(std::function<int(QDialog &)> abre) { m_abreDialogo = std::move(abre); }

    bool relojesActivos() const { return m_reloj.isActive() || m_corte.isActive(); }

    // The actions, as the buttons run them.
    void Anadir();
    void Modificar();
    void Borrar();
    void ImprimeTicketBarra();
    void AgruparProductos();
    void Cerrar();
    void Refrescar();
    /// The once-a-second live time and the once-a-minute split.
    void tickTiempo();
    void tickCorte();
    /// A code read by the bar-code reader.
    void codigoLeido(const QString &codigo);

private:
    class Pausa;
    friend class Pausa;

    bool esMesaBillar() const;
    bool billar() const;
    int decimales() const;
    void reanudaRelojes();
    void refrescaTotales();
    void muestraTotales(const Fb::Decimal &consumo);
    void reabreLineas(std::optional<int> conse);
    /// Current line's key and description; nullopt when the grid is empty.
    struct LineaActual
    {
        int conse = 0;
        QString cveProd;
        QString desProd;
    };
    std::optional<LineaActual> lineaActual() const;
    /// Whether the sale is still open; when not, marks it and tells the user.
    bool sigueAbierta();
    bool autoriza(const QString &derecho, const QString &rechazo);
    int abre(QDialog &dialogo);
    void terminaCerrada(FinConsumo fin);

    DatosMesas &m_datos;
    AperturaConsumo m_apertura;
    Cobro m_cobro;
    Autorizacion m_autoriza;
    EligeImpresora m_eligeImpresora;
    std::function<int(QDialog &)> m_abreDialogo;
    std::unique_ptr<ServicioTiempo> m_tiempo;
    QChar m_tipo;
    bool m_abrioProductos = false;
    bool m_abierta = true;
    FinConsumo m_fin = FinConsumo::Abierta;
    int m_pausas = 0;

    QTimer m_reloj;
    QTimer m_corte;
    Input::BarcodeCapture m_captura;
    std::unique_ptr<Input::CaptureGuard> m_guardaCaptura;

    QTableView *m_grid = nullptr;
    Fb::TableModel *m_modelo = nullptr;
    QLabel *m_tiempoLabel = nullptr;
    QLabel *m_importeTiempoLabel = nullptr;
    QLabel *m_consumoLabel = nullptr;
    QLabel *m_totalLabel = nullptr;
    QPushButton *m_cerrar = nullptr;
    Fb::Decimal m_importeTiempo = Fb::money(0);
};

/// The bar twin is the same class on the bar screen's DatosMesas.
using TFConsumesabar = TFConsumesa;
