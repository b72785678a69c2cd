#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "core/services.h"
#include "tables/mesas/accionesmesas.h"
#include "tables/mesas/datosmesas.h"

class BarraCaja;
class ListaOrdenes;
struct MovimientoMesa;
class QAction;
class QListWidget;
class QMdiSubWindow;
class QMenu;
class SelectorMesero;
class ServicioLuces;

/// The order picture of both table screens. Drawn, large, to read from afar.
QIcon IconoOrden();

/// What the billiard screen (TFMesas) and the bar screen (TFMesasbar) share: the tables as a
/// list of pictures, the chosen waiter's named orders with their menu and dialogs, the cash-desk
/// buttons, "Añadir", "Ventas x cobrar" and "Venta express". Each side brings its table menu, its
/// click, its pictures and what it does on showing. A child window of the main window, opened only
/// with the cash open. Each click reads the open sales again: the state of a table is what the
/// database says, kept in the item's data (never read back from a picture).
class TFMesasBase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMesasBase)

public:
    ~TFMesasBase() override;
    bool esBar() const { return m_lado == DatosMesas::Lado::Bar; }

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

    /// Reads the parameters, the tables, the waiters and the open sales, and what the side does
    /// on showing. Done on the first showing.
    void carga();
    /// Whether the screen shows table `mesa` running (occupied, on the bar side).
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

    // The menu actions, on the table or order of the last click.
    void imprimirTicketMesa();
    void cerrarConsumo();
    void asignarMesa();
    void modificarNombre();
    void imprimirTicketOrden();
    /// "Consumo" of the table (TFConsumesa on the running sale) or of the order.
    void consumoMesa();
    void consumoOrden();
    /// "Cuentas Separadas" of the table or of the order: TFSeparacta.
    void cuentasSeparadasMesa();
    void cuentasSeparadasOrden();
    /// "Añadir": a new named order of the chosen waiter (TFAlconsumesa).
    void anadirOrden();
    /// "Ventas x cobrar" of the cash-desk bar: TFVtascobro over the screen's data.
    void ventasPorCobrar();
    /// "Venta express": the counter sale of this side (TFVtaexpress).
    void ventaExpress();

    /// Test seams: how a menu pops up (default: at the mouse, modal) and how a supervisor
    /// approves (default: AutorizaUsuario).
    void setMuestraMenu(std::function<void(QMenu &)> muestra) { m_muestraMenu = std::move(muestra); }
    void setAutoriza(std::function<std::optional<QString>(const QStringList &)> autoriza)
    {
        m_autoriza = std::move(autoriza);
    }
    /// Arms (on) or disarms (off) the table-number shortcut of a side that has one; follows the
    /// window's activation.
    virtual void setCapturaActiva(bool activa);
    virtual bool capturaActiva() const { return false; }

protected:
    TFMesasBase(QWidget *parent, const Services &services, DatosMesas::Lado lado);
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

    /// The side's parameters read on showing, before the tables are laid out.
    virtual void leeParametrosLado() { }
    /// The side's open tables shown after loading; `total` tables are laid out.
    virtual void muestraAbiertas(const VentasPantalla &ventas, int total) = 0;
    /// What the side does once the tables and the orders are shown.
    virtual void trasCarga(const VentasPantalla &, int) { }
    /// The side's click on a table in range.
    virtual std::optional<ClicMesa> clicMesaLado(int mesa, bool conMenu) = 0;
    /// The picture of table `mesa`.
    virtual QIcon icono(int mesa, bool corriendo, int personas) const = 0;
    /// The pictures after a move of the table dialogs, then the open sales read again.
    virtual void muestraMovimiento(const MovimientoMesa &movimiento) = 0;
    /// Whether an order may go onto a billiard table ("Asignar mesa zorvel" of an order).
    virtual bool puedeAsignarOrden() = 0;

    /// The empty table menu with the screens' font; the side fills it.
    QMenu *nuevoMenuMesa();
    void construyeMenuOrden();

    /// Reads the open sales (QryVentas) again.
    VentasPantalla leeVentas();
    /// The same, through EjecutaAccion, after an action changed them.
    void releeVentas();
    /// Gives table `mesa` the free or the running picture and remembers the state.
    void muestraMesa(int mesa, bool corriendo, int personas = 0);
    /// Asks `pregunta` with Ok/Cancel, no key capture seeing its keys.
    bool confirma(const QString &pregunta);
    /// Whether sale `folio` is still open (false too when it could not be read).
    bool sigueAbierta(int folio, const QString &que);
    /// The table's sale re-read: still open, or the table shown free and false.
    bool mesaSigueAbierta(int mesa, int folio);
    /// Runs a table dialog that moves a sale, with no key capture seeing its keys.
    MovimientoMesa mueveVenta(const QString &queFallo, const std::function<MovimientoMesa()> &dialogo);
    /// A sale just closed: the open sales read again and its charge sequence.
    void cobraCerrada(int folio);
    /// The chosen waiter; nullopt after asking to choose one.
    std::optional<int> meseroElegido();
    bool autorizado(const QString &derecho);
    /// The right to open and close tables (or a supervisor); says so when refused.
    bool autorizadoAbrirCerrar();
    /// "La mesa n ya fue abierta en otra estación ...".
    void avisaYaAbierta(int mesa);

    Services m_services;
    std::unique_ptr<DatosMesas> m_datos;
    std::unique_ptr<ServicioLuces> m_luces;
    QListWidget *m_mesas = nullptr;
    ListaOrdenes *m_ordenes = nullptr;
    SelectorMesero *m_mesero = nullptr;
    QMenu *m_menuMesa = nullptr;
    std::function<void(QMenu &)> m_muestraMenu;

    int m_mesa = 0; ///< gMesa + 1: the table of the last click
    int m_folio = 0; ///< the running sale of the last click
    QDateTime m_fecHora; ///< its FEC_HORA as the click read it

private:
    void construye();
    void subventanaCambio();
    /// The table's or the order's sale found closed: the table shown free or the orders read again.
    void ventaCerrada(bool orden, int mesa);
    void consumo(bool orden);
    void cuentasSeparadas(bool orden);
    /// The screen's charge sequence of a sale just closed, the main window disabled meanwhile.
    void cobro(int folio);
    /// The pre-bill of sale `folio`.
    void imprimePrecuenta(int folio);
    QStringList ordenesListadas() const;

    DatosMesas::Lado m_lado;
    BarraCaja *m_barra = nullptr;
    QMenu *m_menuOrden = nullptr;
    bool m_cargada = false;

    int m_orden = -1; ///< gConsumo: position of the order of the last click
    int m_folioOrden = 0;
    QString m_nombreOrden;

    QPointer<QMdiSubWindow> m_subventana;
    std::function<std::optional<QString>(const QStringList &)> m_autoriza;
};
