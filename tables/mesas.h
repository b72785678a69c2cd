#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "core/services.h"
#include "tables/accionesmesas.h"

class BarraCaja;
class DatosMesas;
class ListaOrdenes;
struct MovimientoMesa;
class QAction;
class QListWidget;
class QMdiSubWindow;
class QMenu;
class SelectorMesero;
class ServicioLuces;
class ServicioTiempo;
namespace Input {
class CaptureGuard;
class TableNumberCapture;
} // namespace Input

/// The pictures of the table screens: a free and a running picture per kind ('1' billiard, '2'
/// carambola, '3' domino, '4' plus) and the order picture. Drawn, large, to read from afar.
QIcon IconoMesa(QChar tipo, bool corriendo);
QIcon IconoOrden();
/// The bar screen's table: free (grey) or occupied, with the persons seated written on it.
QIcon IconoMesaBar(bool ocupada, int personas);

/// "Mesas zorvel/Ordenes": the billiard tables (free or running, by kind), the chosen waiter's
/// named orders, the cash-desk buttons, the menus of a table and of an order, and the
/// table-number shortcut while the screen is the active window. A child window of the main
/// window, opened only with the cash open. Each click reads the open sales again: the state of a
/// table is what the database says, kept in the item's data (never read back from a picture).
/// The bar screen (TFMesasbar, tables/mesasbar.h) is this class on the bar side: bar tables
/// occupied with persons, no time, no shortcut, its own table menu; the orders are the same.
class TFMesas : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMesas)

public:
    TFMesas(QWidget *parent, const Services &services);
    ~TFMesas() override;
    bool esBar() const { return m_bar; }

    DatosMesas &datos() { return *m_datos; }
    QListWidget *listaMesas() const { return m_mesas; }
    ListaOrdenes *listaOrdenes() const { return m_ordenes; }
    SelectorMesero *selectorMesero() const { return m_mesero; }
    BarraCaja *barra() const { return m_barra; }
    QMenu *menuMesa() const { return m_menuMesa; }
    QMenu *menuOrden() const { return m_menuOrden; }
    /// An item of either menu by its caption ("Cerrar Tiempo" also when it shows the preview).
    QAction *accion(const QString &texto) const;
    ServicioLuces &luces() { return *m_luces; }

    /// Reads the parameters, the tables, the waiters and the open sales; switches the lights of
    /// the running tables on (a WiFi plug after its question). Done on the first showing.
    void carga();
    /// Whether the screen shows table `mesa` running.
    bool muestraCorriendo(int mesa) const;
    int numeroMesas() const;

    /// The click on table `mesa` (1-based): reads the state again and pops up the table menu
    /// unless `conMenu` is false (the shortcut). Returns what the click found; nullopt when it
    /// stopped before (cash closed, a failure).
    std::optional<ClicMesa> clicMesa(int mesa, bool conMenu = true);
    /// The click on the order at position `posicion`: pops up the order menu when it is still open.
    bool clicOrden(int posicion, bool conMenu = true);
    /// Reloads the chosen waiter's orders.
    void recargaOrdenes();
    /// The shortcut's number: opens a free table or closes a running one, as their menu items.
    void numeroTecleado(int mesa);

    // The menu actions, on the table or order of the last click.
    void abrirTiempo();
    void cerrarTiempo();
    void cerrarTiempoPasarConsumo();
    void modificarFechaHora();
    void imprimirTicketMesa();
    void cerrarConsumo();
    void asignarMesa();
    void modificarNombre();
    void imprimirTicketOrden();
    /// "Consumo" of the table (TFConsumesa on the running sale) or of the order.
    void consumoMesa();
    void consumoOrden();
    /// "Transferir Mesa": TFMesaDestino on the running sale.
    void transferirMesa();
    /// "Cuentas Separadas" of the table or of the order: TFSeparacta.
    void cuentasSeparadasMesa();
    void cuentasSeparadasOrden();
    /// "Añadir": a new named order of the chosen waiter (TFAlconsumesa).
    void anadirOrden();
    /// "Ventas x cobrar" of the cash-desk bar: TFVtascobro over the screen's data.
    void ventasPorCobrar();
    /// "Venta express": the counter sale of this side (TFVtaexpress).
    void ventaExpress();

    // The bar screen's table menu.
    /// "Asignar mesa" > "n Personas": occupies the bar table of the last click.
    void asignaMesaBar(int personas);
    /// "Cerrar mesa": FLG 1, then the charge sequence.
    void cerrarMesa();
    /// "Asignar mesa zorvel" of a bar table: its sale onto a billiard table.
    void asignarMesaZorvel();

    /// Test seams: how a menu pops up (default: at the mouse, modal) and how a supervisor
    /// approves (default: AutorizaUsuario).
    void setMuestraMenu(std::function<void(QMenu &)> muestra) { m_muestraMenu = std::move(muestra); }
    void setAutoriza(std::function<std::optional<QString>(const QStringList &)> autoriza)
    {
        m_autoriza = std::move(autoriza);
    }
    /// Arms (on) or disarms (off) the table-number shortcut; follows the window's activation.
    void setCapturaActiva(bool activa);
    bool capturaActiva() const { return m_captura != nullptr; }
    Input::TableNumberCapture &capturaNumero() { return *m_numero; }

protected:
    TFMesas(QWidget *parent, const Services &services, bool bar);
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void construye();
    void construyeMenus();
    void construyeMenuBar();
    void construyeMenuOrden();
    std::optional<ClicMesa> clicMesaBar(int mesa, bool conMenu);
    /// Reads the open sales (QryVentas) again.
    VentasPantalla leeVentas();
    /// Gives table `mesa` the free or the running picture of its kind and remembers the state.
    void muestraMesa(int mesa, bool corriendo, int personas = 0);
    void cambiaLuz(int mesa, bool encendido);
    void subventanaCambio();
    /// Whether sale `folio` is still open (false too when it could not be read).
    bool sigueAbierta(int folio, const QString &que);
    /// The table's sale re-read: still open, or the table shown free and false.
    bool mesaSigueAbierta(int mesa, int folio);
    /// Runs a table dialog that moves a sale, with no key capture seeing its keys.
    MovimientoMesa mueveVenta(const QString &queFallo, const std::function<MovimientoMesa()> &dialogo);
    void consumo(bool orden);
    void cuentasSeparadas(bool orden);
    /// The pictures after a move of the table dialogs, then the open sales read again.
    void muestraMovimiento(const MovimientoMesa &movimiento);
    /// The screen's charge sequence of a sale just closed, the main window disabled meanwhile.
    void cobro(int folio);
    QStringList ordenesListadas() const;
    bool autorizado(const QString &derecho);
    QString textoOrden() const;

    Services m_services;
    bool m_bar = false;
    std::unique_ptr<DatosMesas> m_datos;
    std::unique_ptr<ServicioTiempo> m_tiempo;
    std::unique_ptr<ServicioLuces> m_luces;
    BarraCaja *m_barra = nullptr;
    QListWidget *m_mesas = nullptr;
    ListaOrdenes *m_ordenes = nullptr;
    SelectorMesero *m_mesero = nullptr;
    QMenu *m_menuMesa = nullptr;
    QMenu *m_menuOrden = nullptr;
    bool m_cargada = false;

    int m_mesa = 0; ///< gMesa + 1: the table of the last click
    QChar m_tipo; ///< gTipomesa
    int m_folio = 0; ///< the running sale of the last click
    QDateTime m_fecHora; ///< its FEC_HORA as the click read it
    int m_orden = -1; ///< gConsumo: position of the order of the last click
    int m_folioOrden = 0;
    QString m_nombreOrden;

    std::unique_ptr<Input::TableNumberCapture> m_numero;
    std::unique_ptr<Input::CaptureGuard> m_captura;
    QPointer<QMdiSubWindow> m_subventana;
    std::function<void(QMenu &)> m_muestraMenu;
    std::function<std::optional<QString>(const QStringList &)> m_autoriza;
};
