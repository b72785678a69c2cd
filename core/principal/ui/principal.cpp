/*
 * Runs the main window: it builds the status bar, wires the menu and opens the windows that other
 * code registers by the name of their menu item. A click goes through abreItem(), which picks the
 * checks and the way of showing from the registered mode; the window ends up as a child in the
 * work area or as a modal dialog. Construction leaves items without a window disabled, and
 * registraVentana() enables them. The first showing connects to the databases and then applies the
 * stored preferences once. Minimizing can move the program to the notification area, from where a
 * double click brings it back.
 */
#include "core/principal/ui/principal.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include "platform/fb/connection.h"
#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "platform/text/systemerror.h"
#include "platform/ui/assistant.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/firstfield.h"
#include "platform/ui/titlefit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/accusu.h"
#include "core/principal/arranque.h"
#include "core/principal/ui/asistenteprincipal.h"
#include "core/principal/caja.h"
#include "core/principal/estacion.h"
#include "core/principal/ui/calculadora.h"
#include "core/rutinas/procesos.h"
#include "core/rutinas/ui/procesos_formas.h"
#include "core/derechos/rightstree.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/principal/ui/estadoteclas.h"
#include "core/principal/ui/fondomdi.h"
#include "core/principal/ui/iconosbarra.h"

#include "ui_principal.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SECCION = QString::fromUtf16(SETTINGS_SECTION);

/// Runs a window that is not a dialog inside a modal frame until one of them closes. The
/// window goes while the frame is still whole: left to the frame's destructor, its end would
/// call back into a frame already half destroyed.
void ejecutaEnMarco(QDialog &marco, QWidget *ventana)
{
    // Closing the window has to destroy it, because the frame ends on its destroyed signal.
    // Without this attribute the window would merely hide and leave an empty frame running.
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    marco.setWindowTitle(ventana->windowTitle());
    auto *layout = new QVBoxLayout(&marco);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ventana);
    // Becomes null if the window closed itself during exec(), so the delete at the end is then
    // harmless. If the user closed the frame instead, the window still exists and is deleted
    // there.
    const QPointer<QWidget> alojada(ventana);
    const QMetaObject::Connection fin = QObject::connect(ventana, &QObject::destroyed, &marco, &QDialog::accept);
    marco.exec();
    // Cut before the delete, so that destroying the window does not call accept() on a dialog that
    // has already ended.
    QObject::disconnect(fin);
    delete alojada.data();
}

// The index ties widths, names and m_paneles together: 0 time, 1 date, 2 to 4 the key states, 5
// the user, 6 free. A change of order must be made in both tables and wherever a panel is used by
// number.
constexpr int ANCHOS_PANELES[7] = { 85, 250, 65, 70, 100, 100, 150 };
constexpr const char16_t *NOMBRES_PANELES[7] = { u"panelHora", u"panelFecha", u"panelNumerico", u"panelMayusculas",
    u"panelInsertar", u"panelUsuario", u"panelLibre" };

const QString TITULO = u"Sistema administrador de zorvel"_s;

} // namespace

// ---------------------------------------------------------------------------------------------

QString FechaLarga(const QDate &date, const QLocale &locale)
{
    // The quotes keep "de" as plain text, since a bare d would be read as the day number. Day and
    // month names come from the locale: in Spanish, 5 March 2024 gives "martes 05 de marzo de
    // 2024".
    return locale.toString(date, u"dddd dd 'de' MMMM 'de' yyyy"_s);
}

QString HoraLarga(const QTime &time, const QLocale &locale)
{
    // Qt's long format names the time zone; the clock of the status bar shows only the time.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removes the zone letters together with the blanks and parentheses around them: "H:mm:ss (t)"
    // becomes "H:mm:ss", and "h:mm:ss AP t" becomes "h:mm:ss AP".
    format.remove(QRegularExpression(u"\\s*\\(?t+\\)?"_s));
    return locale.toString(time, format.trimmed());
}

// ---------------------------------------------------------------------------------------------

TPrincipal::TPrincipal(Estacion &estacion, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::Principal>())
    , m_estacion(estacion)
    , m_services(estacion.services())
    , m_values(estacion.values())
{
    m_ui->setupUi(this);
    setObjectName(u"Principal"_s);
    setWindowTitle(TITULO);
    setWindowIcon(QApplication::windowIcon());

    m_ui->mdiArea->setBackground(QColor(0x4a, 0x5d, 0x73));
    m_ui->mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_ui->mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // By default the area restores a maximized child when it activates another, and maximizes
    // whatever it activates next: a child keeps the size it has until the user changes it.
    m_ui->mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);

    const QStyle *estilo = style();
    m_ui->actionSalida->setIcon(IconoBarra(DibujoBarra::Salida));
    m_ui->actionCalculadora->setIcon(IconoBarra(DibujoBarra::Calculadora));
    m_ui->actionAcercaDe->setIcon(estilo->standardIcon(QStyle::SP_MessageBoxInformation));
    m_ui->actionCascada->setIcon(IconoBarra(DibujoBarra::Cascada));
    m_ui->actionTitulo->setIcon(estilo->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_ui->actionOrganizarIconos->setIcon(estilo->standardIcon(QStyle::SP_FileDialogListView));
    m_ui->actionSiguiente->setIcon(estilo->standardIcon(QStyle::SP_ArrowForward));
    m_ui->actionAnterior->setIcon(estilo->standardIcon(QStyle::SP_ArrowBack));
    m_ui->actionRestaurar->setIcon(IconoBarra(DibujoBarra::Restaurar));
    m_ui->actionCerrar->setIcon(IconoBarra(DibujoBarra::Cerrar));
    m_ui->ToolBar2->setIconSize(QSize(28, 28));

    // The panels must exist before the clock and key updates further down, which write straight
    // into them.
    construyeBarraEstado();

    m_asistente = new AsistentePrincipal(*this, *m_ui->mdiArea, *m_ui->actionAsistente, m_services);

    m_RxTrayIcon1 = new QSystemTrayIcon(this);
    m_RxTrayIcon1->setObjectName(u"RxTrayIcon1"_s);
    m_RxTrayIcon1->setToolTip(TITULO);
    m_RxTrayIcon1->setIcon(windowIcon().isNull() ? estilo->standardIcon(QStyle::SP_ComputerIcon) : windowIcon());
    connect(m_RxTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            restauraDeBandeja();
    });

    m_teclas = new EstadoTeclas(this);
    // Installed on the application rather than on this window, so that keys typed in dialogs count
    // too.
    qApp->installEventFilter(m_teclas);
    // Dialogs and work-area windows never cut their titles.
    m_titulos = new Gui::TitleFit(this);
    qApp->installEventFilter(m_titulos);
    // Every dialog opens with the keyboard in its first field.
    qApp->installEventFilter(new Gui::FirstFieldFocus(this));
    connect(m_teclas, &EstadoTeclas::cambio, this, &TPrincipal::actualizaTeclas);

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(u"Timer1"_s);
    m_Timer1->setInterval(1000);
    // Each second also reads the keyboard lights again, which catches a lock key pressed while
    // another program had the keyboard.
    connect(m_Timer1, &QTimer::timeout, this, [this] {
        actualizaReloj();
        m_teclas->leeLuces();
    });
    m_Timer1->start();
    // Fills the panels at once; otherwise the clock would stay blank until the first tick.
    actualizaReloj();
    actualizaTeclas();

    // Has to come before the items are disabled: it fills m_propias, the list of items that work
    // without a registered window.
    conectaMenu();
    // Items whose window is not in the program yet stay disabled.
    deshabilitaSinVentana();
}

TPrincipal::~TPrincipal()
{
    // Children first: their destroyed signals reach items that must still exist.
    m_ui->mdiArea->closeAllSubWindows();
    qApp->removeEventFilter(m_teclas);
    qApp->removeEventFilter(m_titulos);
    // The callback set in registraVentana() captures this window, so it must not stay behind in
    // the station after the window is gone.
    m_estacion.setMuestraCatalogos(nullptr);
}

const Services &TPrincipal::services() const
{
    return m_services;
}

Gui::Assistant *TPrincipal::Assistant1() const
{
    return m_asistente->assistant();
}

QMenuBar *TPrincipal::MainMenu1() const
{
    return m_ui->MainMenu1;
}

QMdiArea *TPrincipal::mdiArea() const
{
    return m_ui->mdiArea;
}

void TPrincipal::setUsuario(const QString &usuario)
{
    m_values.gUsuario = usuario;
    // Panel 5 shows the user. primeraVista() fills it again from the values, for a name that was
    // stored there without this call.
    m_paneles[5]->setText(usuario);
}

void TPrincipal::construyeBarraEstado()
{
    for (int i = 0; i < 7; ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QString::fromUtf16(NOMBRES_PANELES[i]));
        panel->setFixedWidth(ANCHOS_PANELES[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(2, 0, 2, 0);
        m_ui->StatusBar1->addWidget(panel);
        m_paneles[i] = panel;
    }
    // A key panel is never narrower than its longest text in the font it is drawn with.
    const std::pair<int, QStringList> textos[] = {
        { 2, { u"Numerico"_s } },
        { 3, { u"Mayusculas"_s, u"Minusculas"_s } },
        { 4, { u"Sobreescribir"_s, u"Insertar"_s } },
    };
    for (const auto &[indice, lista] : textos) {
        QLabel *panel = m_paneles[indice];
        const QMargins margenes = panel->contentsMargins();
        int ancho = ANCHOS_PANELES[indice];
        for (const QString &texto : lista) {
            // The frame, the margins and two average characters of air are added to the text. With
            // a text of 60 pixels, margins of 2 and 2, a frame of 1 and characters of 6, the
            // result is 60 + 4 + 2 + 12 = 78, which replaces a table width of 65.
            ancho = qMax(ancho,
                panel->fontMetrics().horizontalAdvance(texto) + margenes.left() + margenes.right()
                    + 2 * panel->frameWidth() + 2 * panel->fontMetrics().averageCharWidth());
        }
        panel->setFixedWidth(ancho);
    }
    m_paneles[0]->setAlignment(Qt::AlignCenter);
    m_paneles[2]->setAlignment(Qt::AlignCenter);
    m_paneles[3]->setAlignment(Qt::AlignCenter);
    m_paneles[4]->setAlignment(Qt::AlignCenter);
}

void TPrincipal::actualizaReloj()
{
    const QDateTime now = m_services.clock->now();
    m_paneles[0]->setText(HoraLarga(now.time(), locale()));
    m_paneles[1]->setText(FechaLarga(now.date(), locale()));
}

void TPrincipal::actualizaTeclas()
{
    // With Num Lock off the panel is left empty, while the other two name both of their states.
    m_paneles[2]->setText(m_teclas->numLock() ? u"Numerico"_s : QString());
    m_paneles[3]->setText(m_teclas->capsLock() ? u"Mayusculas"_s : u"Minusculas"_s);
    m_paneles[4]->setText(m_teclas->sobreescribir() ? u"Sobreescribir"_s : u"Insertar"_s);
}

// Connects the items this window handles itself and lists them in m_propias. An item added here
// must also join that list, or deshabilitaSinVentana() will disable it for having no registered
// window.
void TPrincipal::conectaMenu()
{
    connect(m_ui->actionDisenador, &QAction::triggered, this, &TPrincipal::ejecutaDisenador);
    connect(m_ui->actionCalculadora, &QAction::triggered, this, &TPrincipal::muestraCalculadora);
    connect(m_ui->actionBarraHerramientas, &QAction::triggered, this, &TPrincipal::cambiaBarra);
    connect(m_ui->actionAsistente, &QAction::triggered, m_asistente, &AsistentePrincipal::cambia);
    connect(m_ui->actionSalida, &QAction::triggered, this, &QWidget::close);
    connect(m_ui->actionAyuda, &QAction::triggered, this, &TPrincipal::muestraAyuda);

    QMdiArea *area = m_ui->mdiArea;
    connect(m_ui->actionCascada, &QAction::triggered, area, &QMdiArea::cascadeSubWindows);
    connect(m_ui->actionTitulo, &QAction::triggered, area, &QMdiArea::tileSubWindows);
    connect(m_ui->actionOrganizarIconos, &QAction::triggered, this, [area] {
        // Minimized children line up along the bottom edge of the client area.
        int x = 0;
        // Each minimized child starts where the previous one ended: with widths of 160 they stand
        // at 0, 160 and 320. Children that are not minimized are skipped and take no room.
        for (QMdiSubWindow *hija : area->subWindowList()) {
            if (!hija->isMinimized())
                continue;
            const QSize size = hija->size();
            hija->move(x, area->viewport()->height() - size.height());
            x += size.width();
        }
    });
    connect(m_ui->actionSiguiente, &QAction::triggered, area, &QMdiArea::activateNextSubWindow);
    connect(m_ui->actionAnterior, &QAction::triggered, area, &QMdiArea::activatePreviousSubWindow);
    connect(m_ui->actionRestaurar, &QAction::triggered, this, &TPrincipal::restauraHija);
    connect(m_ui->actionCerrar, &QAction::triggered, this, &TPrincipal::cierraHija);

    // Every other item of the menu opens a registered window.
    m_propias = { m_ui->actionDisenador, m_ui->actionCalculadora, m_ui->actionBarraHerramientas, m_ui->actionAsistente,
        m_ui->actionSalida, m_ui->actionAyuda, m_ui->actionCascada, m_ui->actionTitulo, m_ui->actionOrganizarIconos,
        m_ui->actionSiguiente, m_ui->actionAnterior, m_ui->actionRestaurar, m_ui->actionCerrar };
}

// ---------------------------------------------------------------------------------------------
// Windows

void TPrincipal::registraVentana(Ventana ventana)
{
    // Copied first, because `ventana` is moved into the map below and its name is still needed
    // afterwards.
    const QString accion = ventana.accion;
    QAction *action = findChild<QAction *>(accion);
    // Asked before the insertion, which would make the answer true in all cases. Registering a
    // name again replaces its entry but adds no second connection; with two, one click would open
    // the window twice.
    const bool nueva = !m_ventanas.contains(accion);
    m_ventanas.insert_or_assign(accion, std::move(ventana));
    // The dialogs' "+" buttons reach the catalog window once there is one.
    if (accion == m_ui->actionCatalogos->objectName())
        m_estacion.setMuestraCatalogos([this] { MuestraCatalogos(); });
    // A name without a menu item stays registered but has nothing to enable or connect.
    if (action == nullptr)
        return;
    action->setEnabled(true);
    if (nueva)
        connect(action, &QAction::triggered, this, [this, action] { abreItem(action); });
}

bool TPrincipal::tieneVentana(const QString &accion) const
{
    return m_ventanas.contains(accion);
}

namespace {

// Collects the items of a menu and, by recursion, those of its submenus. The entry that opens a
// submenu is not collected itself, so a submenu is never disabled as a whole here.
void itemsDe(const QMenu *menu, QList<QAction *> &items)
{
    for (QAction *action : menu->actions()) {
        if (action->menu() != nullptr)
            itemsDe(action->menu(), items);
        else if (!action->isSeparator())
            items.append(action);
    }
}

} // namespace

// Disables and never enables, so it can run again at the first showing without undoing what
// registraVentana() enabled for windows that are registered.
void TPrincipal::deshabilitaSinVentana()
{
    QList<QAction *> items;
    for (QAction *top : m_ui->MainMenu1->actions()) {
        if (top->menu() != nullptr)
            itemsDe(top->menu(), items);
    }
    for (QAction *action : items) {
        if (!m_propias.contains(action) && !tieneVentana(action->objectName()))
            action->setEnabled(false);
    }
}

// Puts a window into the work area and ties three lifetimes together: the item is disabled while
// the window exists, the frame goes when the window goes, and closing either one destroys it. A
// null `item` skips the first part.
QMdiSubWindow *TPrincipal::AbreHija(QAction *item, QWidget *ventana, bool maximizada)
{
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QAction> guardado(item);
    if (item != nullptr) {
        // While the window is open its item cannot open another one. The destroyed signal gives
        // the item back, however the window ended.
        item->setEnabled(false);
        connect(ventana, &QObject::destroyed, item, [guardado] {
            if (guardado)
                guardado->setEnabled(true);
        });
    }
    QMdiSubWindow *hija = m_ui->mdiArea->addSubWindow(ventana);
    hija->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself takes its frame with it. When the frame is what is being
    // destroyed (the program closing), only its QObject part is still whole: no downcast, and
    // the deferred delete goes with it.
    connect(ventana, &QObject::destroyed, hija, [marco = static_cast<QObject *>(hija)] { marco->deleteLater(); });
    if (maximizada)
        hija->showMaximized();
    else
        hija->show();
    return hija;
}

// The entry is looked up at the moment of the click, so a window registered again under the same
// name opens with its new factory and mode.
void TPrincipal::abreItem(QAction *item)
{
    const auto registro = m_ventanas.find(item->objectName());
    if (registro == m_ventanas.end())
        return;
    switch (registro->second.modo) {
    case ModoVentana::HijaConCaja: abreHijaProtegida(item); break;
    case ModoVentana::ModalCajaCerrada: abreCaja(item); break;
    case ModoVentana::ModalSinOtrasVentanas: abreSinOtrasVentanas(item); break;
    case ModoVentana::Hija:
    case ModoVentana::HijaMaximizada:
    case ModoVentana::Modal: abreVentana(item); break;
    }
}

QWidget *TPrincipal::creaVentana(QAction *item, const FabricaVentana &fabrica, QWidget *padre)
{
    QWidget *ventana = nullptr;
    // A window that cannot even be built leaves the main window as it was.
    EjecutaAccion(m_services, u"No se pudo abrir la ventana "_s + item->text().remove(u'&'),
        [&] { ventana = fabrica(padre, m_services); });
    // Null when the factory did not deliver a window. Callers treat that as nothing to open and
    // return without a message of their own.
    return ventana;
}

void TPrincipal::abreVentana(QAction *item)
{
    const auto registro = m_ventanas.find(item->objectName());
    if (registro == m_ventanas.end())
        return;
    const FabricaVentana &fabrica = registro->second.fabrica;
    const ModoVentana modo = registro->second.modo;

    // The two modes with a condition of their own also arrive here, after abreCaja() or
    // abreSinOtrasVentanas() has made its check. This method does not repeat it.
    if (modo == ModoVentana::Modal || modo == ModoVentana::ModalCajaCerrada
        || modo == ModoVentana::ModalSinOtrasVentanas) {
        QWidget *ventana = creaVentana(item, fabrica, this);
        if (ventana == nullptr)
            return;
        if (auto *dialogo = qobject_cast<QDialog *>(ventana)) {
            // The dialog has this window as its parent, so without the delete each opening would
            // leave one more hidden dialog until the program ends.
            dialogo->exec();
            delete dialogo;
        } else {
            // A modal window that is not a dialog runs in a dialog of its own.
            QDialog marco(this);
            ejecutaEnMarco(marco, ventana);
        }
        return;
    }

    // Built without a parent, since AbreHija() gives it to its frame in the work area.
    QWidget *ventana = creaVentana(item, fabrica, nullptr);
    if (ventana == nullptr)
        return;
    // Remembered so that MuestraCatalogos() can close this child before it shows the catalogs as a
    // dialog.
    if (item == m_ui->actionCatalogos)
        m_catalogosHija = ventana;
    AbreHija(item, ventana, modo == ModoVentana::HijaMaximizada);
}

// Has three outcomes: open, closed, or nullopt when the check itself could not be made. Callers
// must treat nullopt as a reason to stop and not as closed, since EjecutaAccion() has already
// dealt with the failure.
std::optional<bool> TPrincipal::cajaAbierta()
{
    std::optional<bool> abierta;
    // A missing parameter row counts as a closed cash.
    EjecutaAccion(m_services, u"No se pudo revisar si la caja está abierta"_s,
        [&] { abierta = CajaAbierta(*m_services.cataFIB).value_or(false); });
    return abierta;
}

// Opens a child window that needs an open cash. The check comes before the factory runs, so with a
// closed cash no window is built.
void TPrincipal::abreHijaProtegida(QAction *item)
{
    if (!tieneVentana(item->objectName()))
        return;
    const std::optional<bool> abierta = cajaAbierta();
    if (!abierta)
        return;
    if (!*abierta) {
        m_services.messages->information(u"La caja no ha sido abierta"_s);
        return;
    }
    // at() relies on the registration check at the top of the method; for an unknown name it would
    // throw.
    QWidget *ventana = creaVentana(item, m_ventanas.at(item->objectName()).fabrica, nullptr);
    if (ventana != nullptr)
        AbreHija(item, ventana);
}

// The mirror of abreHijaProtegida(): this window opens while the cash is still closed, and an open
// cash ends in a message.
void TPrincipal::abreCaja(QAction *item)
{
    if (!tieneVentana(item->objectName()))
        return;
    const std::optional<bool> abierta = cajaAbierta();
    if (!abierta)
        return;
    if (*abierta) {
        m_services.messages->information(u"Ya fue abierta la caja"_s);
        return;
    }
    abreVentana(item);
}

void TPrincipal::abreSinOtrasVentanas(QAction *item)
{
    // Only the main window may be on screen; a minimized child still counts.
    if (CuentaFormasVisibles() >= 2) {
        m_services.messages->information(u"Debe cerrrar todas las ventanas para poder modificar el tema"_s);
        return;
    }
    abreVentana(item);
}

// Shows the catalogs as a modal dialog over the whole available screen, for use from other
// dialogs. Registration is checked first, then the user's right or a supervisor's permission; just
// then is an open catalog child closed and the dialog run.
void TPrincipal::MuestraCatalogos()
{
    const auto registro = m_ventanas.find(m_ui->actionCatalogos->objectName());
    if (registro == m_ventanas.end())
        return;
    const QString derecho = m_ui->actionCatalogos->text().remove(u'&');
    if (!TieneAcceso(*m_services.treeUsu, derecho)) {
        // m_autoriza, when set, answers in place of the authorization dialog. No supervisor means
        // no permission, and the method ends with nothing changed.
        const std::optional<QString> supervisor
            = m_autoriza ? m_autoriza({ derecho }) : AutorizaUsuario(m_services, { derecho }, this);
        if (!supervisor)
            return;
    }
    // However the dialog ends, the item follows the user's rights again.
    const auto restauraItem = qScopeGuard([this, derecho] {
        // Tests the right of the current user and not the supervisor's, whose permission covers
        // this one opening. The guard is declared before the frame, so it runs after the frame has
        // been destroyed.
        m_ui->actionCatalogos->setEnabled(
            TieneAcceso(*m_services.treeUsu, derecho) && tieneVentana(u"actionCatalogos"_s));
    });
    if (m_catalogosHija) {
        // Its close gives the item "Catalogos" back.
        QWidget *hija = m_catalogosHija;
        // In the work area the parent is the subwindow, and closing that takes the window with it.
        // Closing the window alone is the fallback when it has no such frame.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(hija->parentWidget()))
            sub->close();
        else
            hija->close();
    }

    QDialog marco(this);
    marco.setObjectName(u"CatalogosDialogo"_s);
    QWidget *ventana = registro->second.fabrica(&marco, m_services);
    if (ventana == nullptr)
        return;
    const QScreen *pantalla = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (pantalla != nullptr) {
        // The whole screen less the desktop's own panels.
        marco.setGeometry(pantalla->availableGeometry());
    }
    ejecutaEnMarco(marco, ventana);
}

void TPrincipal::restauraHija()
{
    // Without an active child there is nothing to restore and the item does nothing.
    if (QMdiSubWindow *hija = m_ui->mdiArea->activeSubWindow())
        hija->showNormal();
}

void TPrincipal::cierraHija()
{
    if (QMdiSubWindow *hija = m_ui->mdiArea->activeSubWindow()) {
        // Leaves the maximized or minimized state first, so a child that refuses to close remains
        // at its normal size.
        hija->showNormal();
        hija->close();
    }
}

void TPrincipal::muestraCalculadora()
{
    // A new object each time: every opening starts at 0 and with an empty memory.
    TFCalculadora calculadora(this);
    calculadora.exec();
}

void TPrincipal::ejecutaDisenador()
{
    // File names are appended without a separator, so the stored path has to end in one. The same
    // holds for muestraAyuda().
    const QString ruta = m_values.gRutaPrograma;
    if (!EjecutaPrograma(u"\""_s + ruta + u"Repmandxp.exe\""_s, u"\""_s + ruta + u"Ticket.Rep\""_s))
        MuestraError(m_services, u"No es posible ejecutar "_s + ruta + u"Repmandxp.exe"_s);
}

void TPrincipal::muestraAyuda()
{
    const QString ayuda = m_values.gRutaPrograma + u"Zorvel.chm"_s;
    if (!EjecutaPrograma(ayuda, QString()))
        MuestraError(m_services, u"No es posible abrir la ayuda "_s + ayuda);
}

// ---------------------------------------------------------------------------------------------
// Button bar and assistant

void TPrincipal::cambiaBarra()
{
    // The item has already toggled its own tick when this runs.
    const bool visible = m_ui->actionBarraHerramientas->isChecked();
    // A failed write is reported but does not stop the change: the bar still follows the tick for
    // this session, and the next start reads whatever value is stored.
    if (!m_services.settings->writeBool(SECCION, u"Barra"_s, visible))
        MuestraError(m_services, m_services.settings->errorString());
    m_ui->ToolBar2->setVisible(visible);
}

// ---------------------------------------------------------------------------------------------
// First showing

void TPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window is shown again each time it returns from the notification area; the start-up work
    // belongs to the first showing.
    if (!m_lVez)
        primeraVista();
}

void TPrincipal::primeraVista()
{
    // Set before anything else, so that another show event during the connection or its messages
    // cannot start this work a second time.
    m_lVez = true;
    // A path that was already set is respected, and it is needed before cargaFondo() asks for the
    // default picture.
    if (m_values.gRutaPrograma.isEmpty())
        m_values.gRutaPrograma = CarpetaPrograma({});
    m_paneles[5]->setText(m_values.gUsuario);
    deshabilitaSinVentana();

    // Without the databases the window stays open without data until "Reintentar" connects; every
    // window that needs them fails alike meanwhile.
    if (EjecutaAccion(
            m_services, u"No se pudo conectar con las bases de datos"_s,
            [this] { m_estacion.conecta([this](const QString &aviso) { MuestraError(m_services, aviso); }); },
            [this] { aplicaPreferencias(); }))
        aplicaPreferencias();
}

void TPrincipal::aplicaPreferencias()
{
    // There are two ways in, the direct call after a connection and the one handed over for the
    // retry. The flag lets the first through and turns later calls into nothing, so the user's
    // changes since then are not overwritten.
    if (m_preferenciasAplicadas)
        return;
    m_preferenciasAplicadas = true;
    const Settings::Store &settings = *m_services.settings;
    const bool barra = settings.readBool(SECCION, u"Barra"_s, true);
    const bool asistente = settings.readBool(SECCION, u"Asistente"_s, true);
    const QString ayudante = settings.readString(SECCION, u"Ayudante"_s, u"Merlin"_s);

    m_ui->ToolBar2->setVisible(barra);
    // setChecked() does not emit triggered, so cambiaBarra() does not run and the value just read
    // is not written back.
    m_ui->actionBarraHerramientas->setChecked(barra);
    m_asistente->prepara(asistente, ayudante);
    configuraPuertos();
    cargaFondo();
}

void TPrincipal::configuraPuertos()
{
    const Settings::Store &settings = *m_services.settings;
    const struct
    {
        QString puerto;
        QString baudios;
    } puertos[] = { { u"Puerto"_s, u"Baudios"_s }, { u"Puerto_Cajon"_s, u"Baudios_Cajon"_s } };
    // Each pair names the settings of one device: its port and its speed. A device whose port is
    // not serial, including one left at the default, is skipped and the loop goes on with the
    // next.
    for (const auto &p : puertos) {
        const QString puerto = settings.readString(SECCION, p.puerto, u"Lpt1"_s);
        if (!EsPuertoSerie(puerto))
            continue;
        // A port that is missing or busy is left as it is, silently.
        (void)ConfiguraPuerto(puerto, settings.readInteger(SECCION, p.baudios, 9600), 0, 8, 0, settings);
    }
}

void TPrincipal::cargaFondo()
{
    const Settings::Store &settings = *m_services.settings;
    const QString archivo = settings.readString(SECCION, u"Imagen Fondo"_s, ImagenFondoPorOmision(m_values));
    QImageReader reader(archivo);
    const QImage imagen = reader.read();
    // On failure the message names the file and the reason, and the area keeps the background it
    // had.
    if (imagen.isNull()) {
        MuestraError(m_services,
            u"No es posible cargar la imagen de fondo "_s + archivo + u": "_s + Text::inSpanish(reader.errorString()));
        return;
    }
    // Zero, which is also the default, tiles the picture; any other number centres it.
    const bool centrada = settings.readInteger(SECCION, u"Posición Imagen"_s, 0) != 0;
    m_ui->mdiArea->setPicture(QPixmap::fromImage(imagen), centrada);
}

// ---------------------------------------------------------------------------------------------
// Tray

void TPrincipal::changeEvent(QEvent *event)
{
    // The base class handles each change first; the code below deals with the window becoming
    // minimized and nothing else.
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Not while the login is up: the program would vanish before anyone logged in.
    if (FormaVisible(u"FAcceso"_s) || FormaVisible(u"TFAcceso"_s))
        return;
    // Without a notification area the window would be lost; it stays a minimized window.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Hiding waits until the event loop is back, so the window does not disappear in the middle of
    // handling its own state change.
    QTimer::singleShot(0, this, [this] {
        hide();
        m_RxTrayIcon1->show();
    });
}

void TPrincipal::restauraDeBandeja()
{
    // The window comes back maximized whatever size it had before, which also ends the minimized
    // state that sent it to the tray. The icon goes last, once the window is there to replace it.
    showMaximized();
    raise();
    activateWindow();
    m_RxTrayIcon1->hide();
}
