#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QWidget>

#include "platform/input/barcodecapture.h"
#include "platform/input/keylistener.h"
#include "platform/print/report.h"
#include "core/catalogos/llaves.h"
#include "core/services.h"
#include "backoffice/inventario/inventario.h"
#include "backoffice/inventario/ui/lectorcodigos.h"

class ComboLookup;
class PanelCatalogo;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace Fb {
class Connection;
class Dataset;
class RecordSet;
} // namespace Fb
namespace Gui {
class MoneyEdit;
}

/// How a report is shown: the preview window, or a test's own (a PDF).
using PresentaReporte = std::function<void(Print::Report &, const Print::RowSource &)>;
/// The preview window over `parent`, with the company line read now.
PresentaReporte PresentacionPreview(QWidget *parent, const Services &services);

/// The product lists of the stock windows: every product (QryProductos, the descriptions beside
/// the keys) and the stockable ones by description (QryProductos2, what the dialogs offer).
struct ConsultasProductos
{
    Fb::Dataset *todos = nullptr;
    Fb::Dataset *almacenables = nullptr;
};
ConsultasProductos NuevasConsultasProductos(QObject *padre, Fb::Connection &cata);

/// Runs `dialogo` with no capture hearing the keys: a reader's window stays deaf while a dialog
/// of its own is over it.
int EjecutaSinCaptura(QDialog &dialogo, const Services &services);

/// "Inventario de productos": the stock rows (entries, exits and balance from INV_SALDOS, one
/// moment each), the entries and exits of the current product on two tabs, adding and removing
/// products, the movement dialogs, the initial stock and the stock report.
class TFInventario final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFInventario)

public:
    TFInventario(QWidget *parent, const Services &services);
    ~TFInventario() override;

    const Services &services() const { return m_services; }
    GestionInventario &gestion() { return *m_gestion; }
    Fb::Dataset &QryInventario() { return *m_qryInventario; }
    Fb::Dataset &QryMovimientos(TipoMovimiento tipo) { return tipo == TipoMovimiento::Entrada ? *m_qryEnt : *m_qrySal; }
    Fb::Dataset &QryProductos2() { return *m_qryProductos2; }
    PanelCatalogo *panelInventario() const { return m_panel; }
    PanelCatalogo *panelMovimientos(TipoMovimiento tipo) const
    {
        return tipo == TipoMovimiento::Entrada ? m_panelEnt : m_panelSal;
    }
    QPushButton *inicialButton() const { return m_inicial; }
    /// Who approves a special action the user's own rights do not cover (by default a
    /// supervisor through AutorizaUsuario). Replaced by tests.
    void setAutorizacion(std::function<bool(const QStringList &)> autoriza) { m_autoriza = std::move(autoriza); }
    /// The report's presentation (tests).
    void setPresentacion(PresentaReporte p) { m_presentacion = std::move(p); }
    const PresentaReporte &presentacion() const { return m_presentacion; }

    void anadirProducto();
    void borrarProducto();
    void anadirMovimiento(TipoMovimiento tipo);
    void modificarMovimiento(TipoMovimiento tipo);
    void borrarMovimiento(TipoMovimiento tipo);
    void inventarioInicial();
    void imprimir();
    /// Reopens the stock list on the product `clave` (or the current one).
    void reabreInventario(const std::optional<QString> &clave = std::nullopt);
    /// Re-reads the current stock row (its values after a movement).
    void refrescaRenglon();

private:
    void cambioRenglon();
    /// The user holds every right of `derechos` ("Especiales" and the action's own), or a
    /// supervisor who holds them approves.
    bool autorizado(const QStringList &derechos);

    Services m_services;
    std::unique_ptr<GestionInventario> m_gestion;
    Fb::Dataset *m_qryProductos = nullptr;
    Fb::Dataset *m_qryProductos2 = nullptr;
    Fb::Dataset *m_qryInventario = nullptr;
    Fb::Dataset *m_qryEnt = nullptr;
    Fb::Dataset *m_qrySal = nullptr;
    PanelCatalogo *m_panel = nullptr;
    PanelCatalogo *m_panelEnt = nullptr;
    PanelCatalogo *m_panelSal = nullptr;
    QTabWidget *m_pestanas = nullptr;
    QPushButton *m_inicial = nullptr;
    std::optional<QString> m_gReginv;
    PresentaReporte m_presentacion;
    std::function<bool(const QStringList &)> m_autoriza;
};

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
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

/// "Inventario de productos [Imprimir]": key range and day range of the stock report.
class TFRepoinv final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFRepoinv)

public:
    TFRepoinv(TFInventario &inventario);
    ~TFRepoinv() override;

    ComboLookup *inicial() const { return m_inicial; }
    ComboLookup * final() const { return m_final; }
    QDateEdit *fechaInicial() const { return m_fechaInicial; }
    QDateEdit *fechaFinal() const { return m_fechaFinal; }
    void imprime();

private:
    TFInventario &m_inventario;
    Fb::Dataset *m_qryProductos3 = nullptr;
    Fb::Dataset *m_qryProductos4 = nullptr;
    ComboLookup *m_inicial = nullptr;
    ComboLookup *m_final = nullptr;
    QDateEdit *m_fechaInicial = nullptr;
    QDateEdit *m_fechaFinal = nullptr;
};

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
