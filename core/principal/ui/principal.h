#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QDate>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>

#include "core/services.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class FondoMdi;
class EstadoTeclas;
class Estacion;
class AsistentePrincipal;

namespace Gui {
class TitleFit;
class Assistant;
} // namespace Gui
namespace Ui {
class Principal;
}

/// Creates the window a menu item opens. Child windows are plain widgets put into the client
/// area; modal windows are QDialogs run with exec().
using FabricaVentana = std::function<QWidget *(QWidget *parent, const Services &services)>;

/// How a menu item opens its window.
enum class ModoVentana
{
    Hija, ///< a child window of the client area, one at a time
    HijaMaximizada, ///< the same, maximized
    HijaConCaja, ///< a child window that needs the cash to be open
    Modal, ///< a modal dialog
    ModalCajaCerrada, ///< a modal dialog refused while the cash is open
    ModalSinOtrasVentanas ///< a modal dialog refused while another window is on screen
};

/// A window of the main menu: the object name of its item (e.g. "actionMesasZorvel"), how it
/// opens and what makes it. Each window is registered once, with everything in one place.
struct Ventana
{
    QString accion;
    ModoVentana modo;
    FabricaVentana fabrica;
};

/// The date of the status bar: weekday, two-digit day, "de", month, "de", year, in the names
/// of `locale` ("jueves 17 de diciembre de 2026").
QString FechaLarga(const QDate &date, const QLocale &locale);
/// The time of the status bar in the locale's long time format, without the time zone.
QString HoraLarga(const QTime &time, const QLocale &locale);

/// The multiple-document main window: menu, button bar, status bar, tray icon and assistant. It
/// shows the station's menus and windows; the station (connections, rights, values) is given.
class TPrincipal final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPrincipal)

public:
    /// `estacion` outlives the window.
    explicit TPrincipal(Estacion &estacion, QWidget *parent = nullptr);
    ~TPrincipal() override;

    /// What every window is given: connections, settings, clock, rights, values.
    const Services &services() const;
    Estacion &estacion() { return m_estacion; }
    QMenuBar *MainMenu1() const;
    QMdiArea *mdiArea() const;
    Gui::Assistant *Assistant1() const;
    /// The status-bar panel of the logged-in user's key.
    void setUsuario(const QString &usuario);

    /// Registers the window its item opens, and how. An item of the menu that the main window
    /// does not handle itself and whose window is not registered stays disabled, whatever the
    /// rights say. Registering an item again replaces its window.
    void registraVentana(Ventana ventana);
    bool tieneVentana(const QString &accion) const;
    /// Disables every item of the menu whose window is missing; run after the rights walk.
    void deshabilitaSinVentana();

    /// Puts `ventana` into the client area as a child window, disabling `item` until the
    /// window is gone (closed or destroyed). The window is deleted when it closes.
    QMdiSubWindow *AbreHija(QAction *item, QWidget *ventana, bool maximizada = false);

    /// Shows the catalog window as a full-screen dialog (to add a missing entry from another
    /// dialog), closing the catalog child window first. Returns when the dialog closes. The user
    /// needs the right "Catalogos", or a supervisor's approval; afterwards the item "Catalogos"
    /// is enabled only when the user has the right.
    void MuestraCatalogos();
    /// Asks a supervisor for rights (AutorizaUsuario unless replaced, e.g. by tests).
    using Autorizacion = std::function<std::optional<QString>(const QStringList &derechos)>;
    void setAutorizacion(Autorizacion autoriza) { m_autoriza = std::move(autoriza); }

    /// Refreshes the clock panels from the clock (the timer calls it every second).
    void actualizaReloj();
    /// Rewrites the key-state panels.
    void actualizaTeclas();
    /// Whether the first showing has run.
    bool lVez() const { return m_lVez; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void primeraVista();
    /// The rest of the first showing, once the databases are connected (tool bar, assistant,
    /// ports, background); runs once.
    void aplicaPreferencias();
    /// The item's window from its factory, or nullptr after telling the user why not.
    QWidget *creaVentana(QAction *item, const FabricaVentana &fabrica, QWidget *padre);
    void configuraPuertos();
    void cargaFondo();
    void construyeBarraEstado();
    void conectaMenu();

    /// The item's registered window, opened as its mode says.
    void abreItem(QAction *item);
    void abreVentana(QAction *item);
    void abreHijaProtegida(QAction *item);
    void abreCaja(QAction *item);
    void abreSinOtrasVentanas(QAction *item);
    void cambiaBarra();
    void restauraHija();
    void cierraHija();
    void muestraCalculadora();
    void ejecutaDisenador();
    void muestraAyuda();
    void restauraDeBandeja();
    /// "S" in PARAMETROS.CAJA_ABIERTA; nullopt after a database error (already shown).
    std::optional<bool> cajaAbierta();

    std::unique_ptr<Ui::Principal> m_ui;
    Estacion &m_estacion;
    const Services &m_services;
    ProgramValues &m_values;
    std::map<QString, Ventana> m_ventanas;
    /// The items the main window handles itself; every other item opens a registered window.
    QList<QAction *> m_propias;
    QPointer<QWidget> m_catalogosHija;
    Autorizacion m_autoriza;
    Gui::TitleFit *m_titulos = nullptr;
    AsistentePrincipal *m_asistente = nullptr;
    QSystemTrayIcon *m_RxTrayIcon1 = nullptr;
    QTimer *m_Timer1 = nullptr;
    EstadoTeclas *m_teclas = nullptr;
    QLabel *m_paneles[7] = {};
    bool m_lVez = false;
    bool m_preferenciasAplicadas = false;
};
