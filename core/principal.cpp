/*
 * Runs the main window: menu, status panels, assistant, tray icon, the two database connections
 * and the windows opened from the menu. The constructor wires everything without touching the
 * databases; the first showEvent leads to primeraVista, which connects and then applies the saved
 * preferences once. Windows are registered under the object name of their menu action, and a click
 * goes through abreItem, which picks the checks for the window's mode before its factory is
 * called. Factories receive m_services, whose pointers lead to objects this window owns or was
 * given, so those must outlive the windows.
 */
#include "principal.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>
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
#include "platform/input/keylistener.h"
#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "platform/text/systemerror.h"
#include "platform/ui/assistant.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/firstfield.h"
#include "platform/ui/titlefit.h"
#include "core/ejecutaaccion.h"
#include "core/accusu.h"
#include "core/rightstree.h"
#include "core/arranque.h"
#include "core/caja.h"
#include "core/pendientes.h"
#include "core/calculadora.h"
#include "core/procesos.h"
#include "core/rightstree.h"
#include "core/ayudasventanas.h"
#include "core/principal_p.h"

#include "ui_principal.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SECCION = QString::fromUtf16(SETTINGS_SECTION);

/// Runs a window that is not a dialog inside a modal frame until one of them closes. The
/// window goes while the frame is still whole: left to the frame's destructor, its end would
/// call back into a frame already half destroyed.
void ejecutaEnMarco(QDialog &marco, QWidget *ventana)
{
    // Closing the window now destroys it, and its destroyed signal is what ends the frame's exec()
    // below.
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    marco.setWindowTitle(ventana->windowTitle());
    auto *layout = new QVBoxLayout(&marco);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ventana);
    // Two endings are possible. If the window closed itself, this pointer is null by the time
    // exec() returns and the delete below does nothing; if the frame was closed first, the window
    // still exists and is deleted there.
    const QPointer<QWidget> alojada(ventana);
    const QMetaObject::Connection fin = QObject::connect(ventana, &QObject::destroyed, &marco, &QDialog::accept);
    marco.exec();
    // Disconnected first, so that deleting the window does not call accept() on a frame that has
    // already finished.
    QObject::disconnect(fin);
    delete alojada.data();
}

// Widths and names share one index, and the same index is used as a fixed number elsewhere: 0 is
// the time, 1 the date, 2 to 4 the keys, 5 the user. Reordering one array means changing the other
// and those uses.
constexpr int ANCHOS_PANELES[7] = { 85, 250, 65, 70, 100, 100, 150 };
constexpr const char16_t *NOMBRES_PANELES[7] = { u"panelHora", u"panelFecha", u"panelNumerico", u"panelMayusculas",
    u"panelInsertar", u"panelUsuario", u"panelLibre" };

const QString TITULO = u"Sistema administrador de zorvel"_s;

/// The button bar's pictures for the window items, drawn here so they match each other.
enum class Dibujo
{
    Salida,
    Calculadora,
    Cascada,
    Restaurar,
    Cerrar
};

void ventanita(QPainter &p, const QRectF &r, const QColor &titulo)
{
    p.setPen(QPen(QColor(0x30, 0x40, 0x58), 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(titulo);
    // The title strip takes a quarter of the height but at least 3 units: 3.25 for a window 13
    // high, 5.5 for one 22 high.
    p.drawRect(QRectF(r.left() + 0.6, r.top() + 0.6, r.width() - 1.2, qMax(3.0, r.height() / 4)));
}

QIcon dibujaIcono(Dibujo dibujo)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor azul(0x3a, 0x6e, 0xb5);
    switch (dibujo) {
    case Dibujo::Salida: {
        p.setPen(QPen(QColor(0x6b, 0x4a, 0x2b), 1.5));
        p.setBrush(QColor(0xb0, 0x7a, 0x45));
        p.drawRect(QRectF(5, 3, 14, 26)); // the door
        p.setBrush(QColor(0xf2, 0xd0, 0x6b));
        p.drawEllipse(QPointF(16, 16), 1.3, 1.3);
        p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(20, 16), QPointF(29, 16));
        p.drawPolyline(QPolygonF({ QPointF(25, 11.5), QPointF(29.5, 16), QPointF(25, 20.5) }));
        break;
    }
    case Dibujo::Calculadora: {
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.2));
        p.setBrush(QColor(0x55, 0x5f, 0x6d));
        p.drawRoundedRect(QRectF(6, 2, 20, 28), 3, 3);
        p.setBrush(QColor(0xcf, 0xe8, 0xc8));
        p.drawRect(QRectF(9, 5, 14, 6));
        p.setPen(Qt::NoPen);
        // Keys are laid out 5 apart across and 4 apart down. The last one, at column 2 and row 3,
        // starts at (19, 25.5) and is the only orange one.
        for (int fila = 0; fila < 4; ++fila) {
            for (int col = 0; col < 3; ++col) {
                p.setBrush(col == 2 && fila == 3 ? QColor(0xf0, 0x8c, 0x2a) : QColor(0xee, 0xee, 0xee));
                p.drawRoundedRect(QRectF(9 + col * 5, 13.5 + fila * 4, 3.6, 2.8), 0.8, 0.8);
            }
        }
        break;
    }
    case Dibujo::Cascada:
        // Drawn from back to front, so each window covers part of the one before.
        ventanita(p, QRectF(2, 2, 17, 13), azul);
        ventanita(p, QRectF(7.5, 8.5, 17, 13), azul);
        ventanita(p, QRectF(13, 15, 17, 13), azul);
        break;
    case Dibujo::Restaurar:
        ventanita(p, QRectF(10, 3, 19, 16), azul);
        ventanita(p, QRectF(3, 12, 19, 16), azul);
        break;
    case Dibujo::Cerrar:
        ventanita(p, QRectF(3, 4, 26, 22), azul);
        p.setPen(QPen(QColor(0xc8, 0x2a, 0x2a), 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 13), QPointF(21, 22));
        p.drawLine(QPointF(21, 13), QPointF(11, 22));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString FechaLarga(const QDate &date, const QLocale &locale)
{
    // The quoted 'de' is literal text in the pattern; day and month names come from the locale.
    return locale.toString(date, u"dddd dd 'de' MMMM 'de' yyyy"_s);
}

QString HoraLarga(const QTime &time, const QLocale &locale)
{
    // Qt's long format names the time zone; the clock of the status bar shows only the time.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removes the zone letters with their optional parentheses and the blanks before them:
    // "H:mm:ss (t)" becomes "H:mm:ss", and "h:mm:ss AP t" becomes "h:mm:ss AP".
    format.remove(QRegularExpression(u"\\s*\\(?t+\\)?"_s));
    return locale.toString(time, format.trimmed());
}

// Finds the animation after `contador`, numbered from 1 and wrapping at `cuantas`, whose exit type
// is not 0. With 3 of 4 the order tried is 4, 1, 2, 3, so the current one comes last and is
// repeated if no other qualifies. A counter outside the range restarts at 1. The result is 0 when
// there are no animations or none qualifies.
int SiguienteAnimacion(int contador, int cuantas, const std::function<int(int)> &tipoSalida)
{
    if (cuantas <= 0)
        return 0;
    int indice = contador;
    for (int vistos = 0; vistos < cuantas; ++vistos) {
        indice = indice + 1 > cuantas || indice + 1 < 1 ? 1 : indice + 1;
        if (tipoSalida(indice) != 0)
            return indice;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

FondoMdi::FondoMdi(QWidget *parent)
    : QMdiArea(parent)
{
}

FondoMdi::~FondoMdi() = default;

void FondoMdi::setPicture(const QPixmap &picture, bool centred)
{
    m_picture = picture;
    m_centred = centred;
    viewport()->update();
}

void FondoMdi::reservaDerecha(int ancho)
{
    // The assistant reports each of its moves, so an unchanged width returns here without laying
    // the area out again.
    if (ancho == m_derecha)
        return;
    m_derecha = ancho;
    setViewportMargins(0, 0, ancho, 0);
}

void FondoMdi::paintEvent(QPaintEvent *event)
{
    if (m_picture.isNull()) {
        QMdiArea::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    // With a picture the base class does not paint, so the background must be filled here; it
    // shows around a small picture and through transparent parts.
    painter.fillRect(area, background());
    if (m_centred) {
        // A picture larger than the area gets a negative origin and shows its middle: 1000 wide in
        // an area of 800 starts at -100.
        const QPoint origin((area.width() - m_picture.width()) / 2, (area.height() - m_picture.height()) / 2);
        painter.drawPixmap(origin, m_picture);
        return;
    }
    // Tiles of the picture's own size; every other row is shifted so the seams zigzag.
    constexpr int SHIFT = 10;
    const int w = m_picture.width();
    const int h = m_picture.height();
    for (int row = 0, y = 0; y < area.height(); ++row, y += h) {
        // Odd rows start left of the edge so that the shift leaves no gap: with a picture 64 wide
        // the first tile is at -54 and the next at 10.
        const int offset = row % 2 == 0 ? 0 : SHIFT - w;
        for (int x = offset; x < area.width(); x += w)
            painter.drawPixmap(x, y, m_picture);
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

/// The keyboard light of a lock key, from the kernel's LED class; nullopt when there is none.
std::optional<bool> luzTeclado(const QString &sufijo)
{
    const QDir leds(u"/sys/class/leds"_s);
    // Each keyboard has its own entry, with the key's name after "::". The light counts as on if
    // one of them is lit; an entry that cannot be read counts as unlit.
    const QStringList entries = leds.entryList({ u"*::"_s + sufijo }, QDir::Dirs | QDir::NoDotAndDotDot);
    if (entries.isEmpty())
        return std::nullopt;
    bool on = false;
    for (const QString &entry : entries) {
        QFile file(leds.filePath(entry + u"/brightness"_s));
        if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed().toInt() > 0)
            on = true;
    }
    return on;
}

} // namespace

EstadoTeclas::EstadoTeclas(QObject *parent)
    : QObject(parent)
{
    leeLuces();
}

EstadoTeclas::~EstadoTeclas() = default;

void EstadoTeclas::leeLuces()
{
    // A state is replaced only when a light was found. On a machine without these lights the
    // values worked out from key presses in eventFilter stay in force.
    const bool antes[2] = { m_num, m_caps };
    if (const auto num = luzTeclado(u"numlock"_s))
        m_num = *num;
    if (const auto caps = luzTeclado(u"capslock"_s))
        m_caps = *caps;
    if (antes[0] != m_num || antes[1] != m_caps)
        emit cambio();
}

// Follows the lock keys by watching the key presses of the whole application. Every path returns
// false, so the keys still reach their widgets.
bool EstadoTeclas::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // A key event travels up through the parents; count it once, at the widget that got it.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr)
        return false;
    QWidget *focus = QApplication::focusWidget();
    // With a focus widget only its own event counts; without one, only the event delivered to a
    // window. Otherwise one press of Caps Lock passed up through two parents would toggle the
    // state several times.
    if (focus != nullptr ? widget != focus : !widget->isWindow())
        return false;

    const auto *key = static_cast<QKeyEvent *>(event);
    const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
    const bool antes[3] = { m_num, m_caps, m_sobreescribir };
    switch (key->key()) {
    case Qt::Key_Insert:
        // Only Insert without Shift or Control switches the mode, since those combinations are the
        // usual paste and copy keys.
        if (!shift && !key->modifiers().testFlag(Qt::ControlModifier))
            m_sobreescribir = !m_sobreescribir;
        break;
    case Qt::Key_CapsLock: m_caps = !m_caps; break;
    case Qt::Key_NumLock: m_num = !m_num; break;
    default:
        if (key->modifiers().testFlag(Qt::KeypadModifier)) {
            // The keypad types digits only with Num Lock on; otherwise it moves the cursor.
            if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9)
                m_num = true;
            else if (key->key() >= Qt::Key_Home && key->key() <= Qt::Key_PageDown)
                m_num = false;
            else if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete)
                m_num = false;
        } else if (key->text().size() == 1 && key->text().at(0).isLetter()) {
            const QChar c = key->text().at(0);
            // The letter typed reveals Caps Lock: "A" without Shift or "a" with Shift means on,
            // "A" with Shift means off. Characters without case say nothing and leave the state
            // alone.
            if (c.isUpper() || c.isLower())
                m_caps = c.isUpper() != shift;
        }
        break;
    }
    if (antes[0] != m_num || antes[1] != m_caps || antes[2] != m_sobreescribir)
        emit cambio();
    return false;
}

// ---------------------------------------------------------------------------------------------

TPrincipal::TPrincipal(Gui::MessageService &messages, Settings::Store &settings, Sys::Clock &clock, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::Principal>())
    , m_treeUsu(std::make_unique<RightsTree>())
    , m_cataFIB(std::make_unique<Fb::Connection>())
    , m_datosFIB(std::make_unique<Fb::Connection>())
{
    m_ui->setupUi(this);
    setObjectName(u"Principal"_s);
    setWindowTitle(TITULO);
    setWindowIcon(QApplication::windowIcon());

    // The connections, the rights tree and the values belong to this window. Messages, settings
    // and clock come from the caller and are kept as plain pointers, so they have to outlive it.
    m_services.cataFIB = m_cataFIB.get();
    m_services.datosFIB = m_datosFIB.get();
    m_services.messages = &messages;
    m_services.settings = &settings;
    m_services.clock = &clock;
    m_services.treeUsu = m_treeUsu.get();
    m_services.values = &m_values;
    m_services.teclado = new Input::KeyListener(this);
    // "Reintentar" after a lost connection: both databases again, without a restart.
    m_services.reconecta = [this] { conectaBasesDatos(); };

    m_ui->mdiArea->setBackground(QColor(0x4a, 0x5d, 0x73));
    m_ui->mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_ui->mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    const QStyle *estilo = style();
    m_ui->actionSalida->setIcon(dibujaIcono(Dibujo::Salida));
    m_ui->actionCalculadora->setIcon(dibujaIcono(Dibujo::Calculadora));
    m_ui->actionAcercaDe->setIcon(estilo->standardIcon(QStyle::SP_MessageBoxInformation));
    m_ui->actionCascada->setIcon(dibujaIcono(Dibujo::Cascada));
    m_ui->actionTitulo->setIcon(estilo->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_ui->actionOrganizarIconos->setIcon(estilo->standardIcon(QStyle::SP_FileDialogListView));
    m_ui->actionSiguiente->setIcon(estilo->standardIcon(QStyle::SP_ArrowForward));
    m_ui->actionAnterior->setIcon(estilo->standardIcon(QStyle::SP_ArrowBack));
    m_ui->actionRestaurar->setIcon(dibujaIcono(Dibujo::Restaurar));
    m_ui->actionCerrar->setIcon(dibujaIcono(Dibujo::Cerrar));
    m_ui->ToolBar2->setIconSize(QSize(28, 28));

    construyeBarraEstado();

    m_assistant = new Gui::Assistant(this);
    m_assistant->setObjectName(u"Assistant1"_s);
    // Both the assistant and the work area are watched, because a move or resize of either one
    // changes the strip that reservaAsistente keeps free.
    m_assistant->installEventFilter(this);
    m_ui->mdiArea->installEventFilter(this);
    construyeMenuAsistente();

    m_RxTrayIcon1 = new QSystemTrayIcon(this);
    m_RxTrayIcon1->setObjectName(u"RxTrayIcon1"_s);
    m_RxTrayIcon1->setToolTip(TITULO);
    m_RxTrayIcon1->setIcon(windowIcon().isNull() ? estilo->standardIcon(QStyle::SP_ComputerIcon) : windowIcon());
    connect(m_RxTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            restauraDeBandeja();
    });

    m_teclas = new EstadoTeclas(this);
    // Installed on the application, since key presses go to whichever widget has the focus,
    // dialogs included.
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
    // Besides moving the clock, the tick reads the keyboard lights again. That catches lock keys
    // pressed while another program had the keyboard, which the event filter does not see.
    connect(m_Timer1, &QTimer::timeout, this, [this] {
        actualizaReloj();
        m_teclas->leeLuces();
    });
    m_Timer1->start();
    actualizaReloj();
    actualizaTeclas();

    // Must run before deshabilitaSinVentana: it fills m_propias, and without that list the items
    // handled by the main window itself would be disabled too.
    conectaMenu();
    // Items whose window is not in the program yet stay disabled.
    deshabilitaSinVentana();
}

TPrincipal::~TPrincipal()
{
    // Children first: their destroyed signals reach items that must still exist.
    m_ui->mdiArea->closeAllSubWindows();
    // The application outlives this window, so its filters are taken off before the objects behind
    // them are destroyed.
    qApp->removeEventFilter(m_teclas);
    qApp->removeEventFilter(m_titulos);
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
    // The configured width is a minimum; the text's width, margins, frame and two average
    // characters may exceed it. A text 90 wide with a frame of 1 and characters of 7 needs 90 + 4
    // + 2 + 14 = 110, so a panel of 100 grows to 110.
    for (const auto &[indice, lista] : textos) {
        QLabel *panel = m_paneles[indice];
        const QMargins margenes = panel->contentsMargins();
        int ancho = ANCHOS_PANELES[indice];
        for (const QString &texto : lista) {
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
    // Time and date come from a single reading, so the two panels cannot disagree around midnight.
    const QDateTime now = m_services.clock->now();
    m_paneles[0]->setText(HoraLarga(now.time(), locale()));
    m_paneles[1]->setText(FechaLarga(now.date(), locale()));
}

void TPrincipal::actualizaTeclas()
{
    // Num Lock off leaves its panel blank, while the other two panels show a text for either
    // state.
    m_paneles[2]->setText(m_teclas->numLock() ? u"Numerico"_s : QString());
    m_paneles[3]->setText(m_teclas->capsLock() ? u"Mayusculas"_s : u"Minusculas"_s);
    m_paneles[4]->setText(m_teclas->sobreescribir() ? u"Sobreescribir"_s : u"Insertar"_s);
}

void TPrincipal::construyeMenuAsistente()
{
    m_menuAsistente = new QMenu(this);
    m_menuAsistente->setObjectName(u"menuAsistente"_s);
    QAction *ocultar = m_menuAsistente->addAction(u"&Ocultar"_s);
    ocultar->setObjectName(u"actionOcultar"_s);
    connect(ocultar, &QAction::triggered, this, &TPrincipal::ocultaAsistente);
    QAction *animar = m_menuAsistente->addAction(u"&Animar"_s);
    animar->setObjectName(u"actionAnimar"_s);
    connect(animar, &QAction::triggered, this, &TPrincipal::animaAsistente);
    m_menuAsistente->addSeparator();
    for (const PersonajeAsistente &personaje : PERSONAJES) {
        QAction *item = m_menuAsistente->addAction(QString::fromUtf16(personaje.titulo));
        item->setObjectName(QString::fromUtf16(personaje.accion));
        // A local copy, because the click handler captures the name by value and runs long after
        // this loop has ended.
        const QString nombre = QString::fromUtf16(personaje.nombre);
        connect(item, &QAction::triggered, this, [this, nombre] { cambiaPersonaje(nombre); });
    }
    m_assistant->setContextMenu(m_menuAsistente);
}

void TPrincipal::conectaMenu()
{
    connect(m_ui->actionDisenador, &QAction::triggered, this, &TPrincipal::ejecutaDisenador);
    connect(m_ui->actionCalculadora, &QAction::triggered, this, &TPrincipal::muestraCalculadora);
    connect(m_ui->actionBarraHerramientas, &QAction::triggered, this, &TPrincipal::cambiaBarra);
    connect(m_ui->actionAsistente, &QAction::triggered, this, &TPrincipal::cambiaAsistente);
    connect(m_ui->actionSalida, &QAction::triggered, this, &QWidget::close);
    connect(m_ui->actionAyuda, &QAction::triggered, this, &TPrincipal::muestraAyuda);

    QMdiArea *area = m_ui->mdiArea;
    connect(m_ui->actionCascada, &QAction::triggered, area, &QMdiArea::cascadeSubWindows);
    connect(m_ui->actionTitulo, &QAction::triggered, area, &QMdiArea::tileSubWindows);
    connect(m_ui->actionOrganizarIconos, &QAction::triggered, this, [area] {
        // Minimized children line up along the bottom edge of the client area.
        int x = 0;
        // Children are placed side by side in list order: two minimized ones 160 wide go to x = 0
        // and x = 160. The others keep their place.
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
    // Copied first, because `ventana` is moved into the map below and its name is needed
    // afterwards.
    const QString accion = ventana.accion;
    QAction *action = findChild<QAction *>(accion);
    // Has to be asked before the insertion. Registering the same action again replaces its entry
    // but must not connect the click a second time, or one click would open two windows. The
    // existing connection finds the new factory, since abreItem looks it up at each click.
    const bool nueva = !m_ventanas.contains(accion);
    m_ventanas.insert_or_assign(accion, std::move(ventana));
    // The dialogs' "+" buttons reach the catalog window once there is one.
    if (accion == m_ui->actionCatalogos->objectName())
        m_services.muestraCatalogos = [this] { MuestraCatalogos(); };
    // A window may be registered without a matching menu item; it is then kept in the map but has
    // nothing to enable or connect.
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

void itemsDe(const QMenu *menu, QList<QAction *> &items)
{
    // Collects the items at the ends of the menu tree. An item that leads to a submenu is replaced
    // by that submenu's items, so headings are not disabled themselves.
    for (QAction *action : menu->actions()) {
        if (action->menu() != nullptr)
            itemsDe(action->menu(), items);
        else if (!action->isSeparator())
            items.append(action);
    }
}

} // namespace

void TPrincipal::deshabilitaSinVentana()
{
    QList<QAction *> items;
    for (QAction *top : m_ui->MainMenu1->actions()) {
        if (top->menu() != nullptr)
            itemsDe(top->menu(), items);
    }
    for (QAction *action : items) {
        // This only disables and never enables, so it can be run again without undoing a
        // restriction set elsewhere.
        if (!m_propias.contains(action) && !tieneVentana(action->objectName()))
            action->setEnabled(false);
    }
}

// Hosts a window as a child of the work area. Its menu item stays disabled while the window lives,
// which prevents a second copy, and is enabled again when the window is destroyed. `item` may be
// null for a window without one.
QMdiSubWindow *TPrincipal::AbreHija(QAction *item, QWidget *ventana, bool maximizada)
{
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QAction> guardado(item);
    if (item != nullptr) {
        item->setEnabled(false);
        connect(ventana, &QObject::destroyed, item, [guardado] {
            if (guardado)
                guardado->setEnabled(true);
        });
    }
    QMdiSubWindow *hija = m_ui->mdiArea->addSubWindow(ventana);
    // The frame must be destroyed on closing as well; merely hidden, it would keep the window
    // alive and the menu item disabled.
    hija->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself takes its frame with it.
    connect(ventana, &QObject::destroyed, hija, [marco = QPointer<QMdiSubWindow>(hija)] {
        if (marco)
            marco->deleteLater();
    });
    if (maximizada)
        hija->showMaximized();
    else
        hija->show();
    return hija;
}

void TPrincipal::abreItem(QAction *item)
{
    const auto registro = m_ventanas.find(item->objectName());
    if (registro == m_ventanas.end())
        return;
    // Modes with a condition go to a method that checks it first; the rest open at once.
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
    // Stays null when the factory fails inside EjecutaAccion or returns nothing, so callers must
    // test the result before using it.
    QWidget *ventana = nullptr;
    // A window that cannot even be built leaves the main window as it was.
    EjecutaAccion(m_services, u"No se pudo abrir la ventana "_s + item->text().remove(u'&'),
        [&] { ventana = fabrica(padre, m_services); });
    return ventana;
}

void TPrincipal::abreVentana(QAction *item)
{
    const auto registro = m_ventanas.find(item->objectName());
    if (registro == m_ventanas.end())
        return;
    const FabricaVentana &fabrica = registro->second.fabrica;
    const ModoVentana modo = registro->second.modo;

    // The two modal modes with a condition are listed too, because abreCaja and
    // abreSinOtrasVentanas come here once their check has passed.
    if (modo == ModoVentana::Modal || modo == ModoVentana::ModalCajaCerrada
        || modo == ModoVentana::ModalSinOtrasVentanas) {
        QWidget *ventana = creaVentana(item, fabrica, this);
        if (ventana == nullptr)
            return;
        if (auto *dialogo = qobject_cast<QDialog *>(ventana)) {
            dialogo->exec();
            // The dialog's parent is the main window, so without this each use would leave one
            // more dialog in memory until the program ends.
            delete dialogo;
        } else {
            // A modal window that is not a dialog runs in a dialog of its own.
            QDialog marco(this);
            ejecutaEnMarco(marco, ventana);
        }
        return;
    }

    // Built without a parent, since AbreHija hands it to the work area, which gives it a frame.
    QWidget *ventana = creaVentana(item, fabrica, nullptr);
    if (ventana == nullptr)
        return;
    // Remembered so that MuestraCatalogos can close this child before it shows the catalogs in a
    // dialog.
    if (item == m_ui->actionCatalogos)
        m_catalogosHija = ventana;
    AbreHija(item, ventana, modo == ModoVentana::HijaMaximizada);
}

std::optional<bool> TPrincipal::cajaAbierta()
{
    // Three outcomes: true, false, or empty when the check itself failed. Callers stop on an empty
    // result instead of taking it for a closed cash.
    std::optional<bool> abierta;
    // A missing parameter row counts as a closed cash.
    EjecutaAccion(m_services, u"No se pudo revisar si la caja está abierta"_s,
        [&] { abierta = CajaAbierta(*m_cataFIB).value_or(false); });
    return abierta;
}

void TPrincipal::abreHijaProtegida(QAction *item)
{
    if (!tieneVentana(item->objectName()))
        return;
    const std::optional<bool> abierta = cajaAbierta();
    if (!abierta)
        return;
    // The window needs an open cash. It is built only after this test, so a refusal leaves no
    // window behind and the menu item untouched.
    if (!*abierta) {
        m_services.messages->information(u"La caja no ha sido abierta"_s);
        return;
    }
    QWidget *ventana = creaVentana(item, m_ventanas.at(item->objectName()).fabrica, nullptr);
    if (ventana != nullptr)
        AbreHija(item, ventana);
}

void TPrincipal::abreCaja(QAction *item)
{
    if (!tieneVentana(item->objectName()))
        return;
    const std::optional<bool> abierta = cajaAbierta();
    if (!abierta)
        return;
    // The reverse of abreHijaProtegida: this window is opened only while the cash is closed.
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

void TPrincipal::MuestraCatalogos()
{
    const auto registro = m_ventanas.find(m_ui->actionCatalogos->objectName());
    if (registro == m_ventanas.end())
        return;
    const QString derecho = m_ui->actionCatalogos->text().remove(u'&');
    // A user without the right can go on if someone else authorizes it. m_autoriza, when set,
    // takes the place of the usual authorization. The user's own rights tree does not change, so
    // the permission covers only this opening.
    if (!TieneAcceso(*m_treeUsu, derecho)) {
        const std::optional<QString> supervisor
            = m_autoriza ? m_autoriza({ derecho }) : AutorizaUsuario(m_services, { derecho }, this);
        if (!supervisor)
            return;
    }
    // However the dialog ends, the item follows the user's rights again.
    const auto restauraItem = qScopeGuard([this, derecho] {
        m_ui->actionCatalogos->setEnabled(TieneAcceso(*m_treeUsu, derecho) && tieneVentana(u"actionCatalogos"_s));
    });
    if (m_catalogosHija) {
        // Its close gives the item "Catalogos" back.
        QWidget *hija = m_catalogosHija;
        // Inside the work area the window's parent is its frame, and closing the frame removes
        // both. Without such a parent the window is closed directly.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(hija->parentWidget()))
            sub->close();
        else
            hija->close();
    }

    QDialog marco(this);
    marco.setObjectName(u"CatalogosDialogo"_s);
    // The frame is the parent from the start, so dialogs or messages the window opens while it is
    // built belong above the frame.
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
    if (QMdiSubWindow *hija = m_ui->mdiArea->activeSubWindow())
        hija->showNormal();
}

void TPrincipal::cierraHija()
{
    if (QMdiSubWindow *hija = m_ui->mdiArea->activeSubWindow()) {
        // The child goes back to normal size before it is asked to close; if it refuses, it stays
        // open at that size.
        hija->showNormal();
        hija->close();
    }
}

void TPrincipal::muestraCalculadora()
{
    TFCalculadora calculadora(this);
    calculadora.exec();
}

void TPrincipal::ejecutaDisenador()
{
    const QString ruta = m_values.gRutaPrograma;
    // Both paths are quoted, so blanks in the folder do not split them. The folder is joined
    // directly to the file name and therefore has to end with a separator.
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
    // A setting that cannot be saved is reported, but the bar still changes for this session. The
    // assistant's methods below do the same.
    if (!m_services.settings->writeBool(SECCION, u"Barra"_s, visible))
        MuestraError(m_services, m_services.settings->errorString());
    m_ui->ToolBar2->setVisible(visible);
}

void TPrincipal::cambiaAsistente()
{
    // What decides is whether the assistant is on screen, not the item's tick, which the click may
    // have toggled already. Both branches set the tick explicitly so that it matches again.
    if (m_assistant->isVisible()) {
        ocultaAsistente();
        return;
    }
    if (!m_services.settings->writeBool(SECCION, u"Asistente"_s, true))
        MuestraError(m_services, m_services.settings->errorString());
    // Placed before it is shown, so it does not appear elsewhere first and then jump.
    colocaAsistente();
    m_ui->actionAsistente->setChecked(true);
    m_assistant->show();
}

void TPrincipal::ocultaAsistente()
{
    if (!m_services.settings->writeBool(SECCION, u"Asistente"_s, false))
        MuestraError(m_services, m_services.settings->errorString());
    m_ui->actionAsistente->setChecked(false);
    m_assistant->hide();
}

void TPrincipal::animaAsistente()
{
    // m_Contador holds the animation played last, so repeated use goes through the character's
    // animations in turn. A result of 0 means there is nothing suitable to play, and the counter
    // stays.
    const int siguiente = SiguienteAnimacion(
        m_Contador, m_assistant->animationCount(), [this](int n) { return m_assistant->exitType(n); });
    if (siguiente == 0)
        return;
    m_assistant->play(siguiente);
    m_Contador = siguiente;
}

void TPrincipal::cambiaPersonaje(const QString &nombre)
{
    if (m_assistant->characterName() == nombre)
        return;
    if (!m_services.settings->writeString(SECCION, u"Ayudante"_s, nombre))
        MuestraError(m_services, m_services.settings->errorString());
    m_assistant->hide();
    m_assistant->setCharacterFile(ArchivoPersonaje(m_values, nombre));
    // Animation numbers belong to one character, so the count starts over and the next search
    // begins at animation 1.
    m_Contador = 0;
    m_assistant->show();
}

void TPrincipal::colocaAsistente()
{
    // The window may not be on a screen yet; the primary one then serves, and with no screen at
    // all the assistant is left where it is.
    const QScreen *pantalla = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (pantalla == nullptr)
        return;
    m_assistant->moveTo(PosicionAsistente(pantalla->geometry(), m_assistant->size()));
}

void TPrincipal::reservaAsistente()
{
    FondoMdi *area = m_ui->mdiArea;
    int ancho = 0;
    if (m_assistant->isVisible()) {
        // Where the area would end without a margin, in screen coordinates.
        const QRect zona(area->mapToGlobal(QPoint(0, 0)), area->size());
        const QRect personaje = m_assistant->frameGeometry();
        // Placed at the right edge (where the program puts it): the strip from its left edge on.
        if (personaje.intersects(zona) && personaje.center().x() > zona.center().x())
            ancho = std::max(0, zona.right() - personaje.left() + 1);
    }
    // Never more than half the area, so child windows keep at least the other half. A width of 0
    // gives the whole area back.
    area->reservaDerecha(std::min(ancho, area->width() / 2));
}

bool TPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type tipo = event->type();
    // Only observed, not consumed: the event goes on to the base class. Reserving the strip
    // changes the viewport's margins and not the size of the area itself, so it does not trigger
    // this branch again.
    if ((watched == m_assistant
            && (tipo == QEvent::Show || tipo == QEvent::Hide || tipo == QEvent::Move || tipo == QEvent::Resize))
        || (watched == m_ui->mdiArea && (tipo == QEvent::Resize || tipo == QEvent::Move)))
        reservaAsistente();
    return QMainWindow::eventFilter(watched, event);
}

void TPrincipal::preparaAsistente(bool mostrar, const QString &personaje)
{
    // Loaded even when the assistant stays hidden, so that cambiaAsistente can later show it with
    // the right character.
    m_assistant->setCharacterFile(ArchivoPersonaje(m_values, personaje));
    if (!mostrar) {
        m_assistant->hide();
        m_ui->actionAsistente->setChecked(false);
        return;
    }
    colocaAsistente();
    m_assistant->show();
    // The greeting when the character has one, otherwise its first animation.
    int saludo = m_assistant->animationCount() > 0 ? 1 : 0;
    for (int n = 1; n <= m_assistant->animationCount(); ++n) {
        if (m_assistant->animationName(n) == u"Saludar") {
            saludo = n;
            break;
        }
    }
    if (saludo != 0)
        m_assistant->play(saludo);
    m_ui->actionAsistente->setChecked(true);
}

// ---------------------------------------------------------------------------------------------
// First showing

void TPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for instance when the window returns from the tray; the flag lets
    // the start-up work run only once.
    if (!m_lVez)
        primeraVista();
}

void TPrincipal::primeraVista()
{
    // Set before anything else, because a message shown during the steps below lets further events
    // in, and another show event must not start them again.
    m_lVez = true;
    if (m_values.gRutaPrograma.isEmpty())
        m_values.gRutaPrograma = CarpetaPrograma({});
    m_paneles[5]->setText(m_values.gUsuario);
    // Repeated here because items may have been enabled between construction and the first
    // showing.
    deshabilitaSinVentana();

    // Without the databases the window stays open without data until "Reintentar" connects; every
    // window that needs them fails alike meanwhile.
    if (EjecutaAccion(
            m_services, u"No se pudo conectar con las bases de datos"_s, [this] { conectaBasesDatos(); },
            [this] { aplicaPreferencias(); }))
        aplicaPreferencias();
}

void TPrincipal::aplicaPreferencias()
{
    // Reached either right after a successful connection or through the callback given to
    // EjecutaAccion. The flag makes sure the saved choices are applied once and do not later
    // overwrite what the user has changed since.
    if (m_preferenciasAplicadas)
        return;
    m_preferenciasAplicadas = true;
    const Settings::Store &settings = *m_services.settings;
    const bool barra = settings.readBool(SECCION, u"Barra"_s, true);
    const bool asistente = settings.readBool(SECCION, u"Asistente"_s, true);
    const QString ayudante = settings.readString(SECCION, u"Ayudante"_s, u"Merlin"_s);

    m_ui->ToolBar2->setVisible(barra);
    m_ui->actionBarraHerramientas->setChecked(barra);
    preparaAsistente(asistente, ayudante);
    configuraPuertos();
    cargaFondo();
}

void TPrincipal::conectaBasesDatos()
{
    // Also runs again through m_services.reconecta, so each step here has to bear repetition. Both
    // databases must be open before ResuelvePendientes, which works on the two together.
    m_cataFIB->open(NombreBaseDatos(m_values, QString::fromUtf16(ARCHIVO_CATALOGOS)));
    m_datosFIB->open(NombreBaseDatos(m_values, QString::fromUtf16(ARCHIVO_DATOS)));
    // A station that died between the two commits must not leave tables blocked.
    if (const std::optional<QString> aviso = ResuelvePendientes(*m_cataFIB, *m_datosFIB))
        MuestraError(m_services, *aviso);
    const Fb::RowSet parametros = m_cataFIB->select(u"SELECT DECIMALES, EMPRESA_SIS FROM PARAMETROS"_s);
    // Without a parameter row the decimals are set from a null value and the system's format, and
    // m_empresaSis keeps what it had. With several rows only the first is used.
    if (parametros.isEmpty()) {
        AplicaDecimales(m_values, Fb::Value(), LocaleFormat::system());
        return;
    }
    AplicaDecimales(m_values, parametros.value(0, u"DECIMALES"_s), LocaleFormat::system());
    m_empresaSis = parametros.value(0, u"EMPRESA_SIS"_s).toString();
}

void TPrincipal::configuraPuertos()
{
    const Settings::Store &settings = *m_services.settings;
    // Each pair names the setting of a port and that of its speed. Names that EsPuertoSerie does
    // not accept are skipped, so the speed, 9600 when not set, matters only for serial ports.
    const struct
    {
        QString puerto;
        QString baudios;
    } puertos[] = { { u"Puerto"_s, u"Baudios"_s }, { u"Puerto_Cajon"_s, u"Baudios_Cajon"_s } };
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
    // Read through a reader instead of straight into a pixmap, because the reader can say why it
    // failed and that reason goes into the message. After a failure the area keeps the background
    // it had.
    QImageReader reader(archivo);
    const QImage imagen = reader.read();
    if (imagen.isNull()) {
        MuestraError(
            m_services, u"No es posible cargar la imagen de fondo "_s + archivo + u": "_s + Text::inSpanish(reader.errorString()));
        return;
    }
    // A value of 0, or no setting, tiles the picture; any other number centres it.
    const bool centrada = settings.readInteger(SECCION, u"Posición Imagen"_s, 0) != 0;
    m_ui->mdiArea->setPicture(QPixmap::fromImage(imagen), centrada);
}

// ---------------------------------------------------------------------------------------------
// Tray

void TPrincipal::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Restoring the window also brings this event, so the state is checked to act only on
    // minimizing.
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Not while the login is up: the program would vanish before anyone logged in.
    if (FormaVisible(u"FAcceso"_s) || FormaVisible(u"TFAcceso"_s))
        return;
    // Without a notification area the window would be lost; it stays a minimized window.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Hiding waits for the event loop, so that the change of state now being delivered is complete
    // before the window disappears.
    QTimer::singleShot(0, this, [this] {
        hide();
        m_RxTrayIcon1->show();
    });
}

void TPrincipal::restauraDeBandeja()
{
    // The window comes back maximized whatever its size was before. The tray icon is removed last,
    // when the window is already on screen and the icon is no longer the way back to it.
    showMaximized();
    raise();
    activateWindow();
    m_RxTrayIcon1->hide();
}
