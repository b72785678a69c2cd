/*
 * Keeps the on-screen character, its menu tick, its stored settings and the room left for it in
 * the work area in step. User actions arrive through cambia or the pop-up menu, and prepara sets
 * the first state without writing any setting. Show, hide, move and resize events of the character
 * reach eventFilter, which calls reserva, so the methods that show or hide it need not adjust the
 * area themselves. m_Contador remembers the last animation that anima played.
 */
#include "core/principal/ui/asistenteprincipal.h"

#include <algorithm>

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>

#include "platform/settings/store.h"
#include "platform/ui/assistant.h"
#include "core/principal/arranque.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/principal/ui/fondomdi.h"
#include "core/services.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SECCION = QString::fromUtf16(SETTINGS_SECTION);

} // namespace

int SiguienteAnimacion(int contador, int cuantas, const std::function<int(int)> &tipoSalida)
{
    if (cuantas <= 0)
        return 0;
    int indice = contador;
    for (int vistos = 0; vistos < cuantas; ++vistos) {
        // With contador 3 and cuantas 4 the order is 4, 1, 2, 3, so the current animation is tried
        // last and may repeat. A contador beyond the range starts again at 1.
        indice = indice + 1 > cuantas || indice + 1 < 1 ? 1 : indice + 1;
        if (tipoSalida(indice) != 0)
            return indice;
    }
    return 0;
}

AsistentePrincipal::AsistentePrincipal(QMainWindow &ventana, FondoMdi &area, QAction &item, const Services &services)
    : QObject(&ventana)
    , m_ventana(ventana)
    , m_area(area)
    , m_item(item)
    , m_services(services)
{
    // Made after this object, so gone after it: the filters never see a character half destroyed.
    m_assistant = new Gui::Assistant(&ventana);
    m_assistant->setObjectName(u"Assistant1"_s);
    m_assistant->installEventFilter(this);
    // The area is watched too, since its own size and position decide how much of it the character
    // covers.
    m_area.installEventFilter(this);
    construyeMenu();
}

AsistentePrincipal::~AsistentePrincipal() = default;

void AsistentePrincipal::construyeMenu()
{
    m_menu = new QMenu(&m_ventana);
    m_menu->setObjectName(u"menuAsistente"_s);
    QAction *ocultar = m_menu->addAction(u"&Ocultar"_s);
    ocultar->setObjectName(u"actionOcultar"_s);
    connect(ocultar, &QAction::triggered, this, &AsistentePrincipal::oculta);
    QAction *animar = m_menu->addAction(u"&Animar"_s);
    animar->setObjectName(u"actionAnimar"_s);
    connect(animar, &QAction::triggered, this, &AsistentePrincipal::anima);
    m_menu->addSeparator();
    for (const PersonajeAsistente &personaje : PERSONAJES) {
        QAction *accion = m_menu->addAction(QString::fromUtf16(personaje.titulo));
        accion->setObjectName(QString::fromUtf16(personaje.accion));
        const QString nombre = QString::fromUtf16(personaje.nombre);
        // The name is captured by value because the loop's local is gone when the item is clicked.
        connect(accion, &QAction::triggered, this, [this, nombre] { cambiaPersonaje(nombre); });
    }
    m_assistant->setContextMenu(m_menu);
}

void AsistentePrincipal::cambia()
{
    // The real visibility decides, not the item's tick.
    if (m_assistant->isVisible()) {
        oculta();
        return;
    }
    // A failed write is reported, but the character is still shown; only the memory of the choice
    // is lost.
    if (!m_services.settings->writeBool(SECCION, u"Asistente"_s, true))
        MuestraError(m_services, m_services.settings->errorString());
    coloca();
    m_item.setChecked(true);
    m_assistant->show();
}

void AsistentePrincipal::oculta()
{
    if (!m_services.settings->writeBool(SECCION, u"Asistente"_s, false))
        MuestraError(m_services, m_services.settings->errorString());
    // Needed because the pop-up's "Ocultar" comes here without passing through the menu item.
    m_item.setChecked(false);
    m_assistant->hide();
}

void AsistentePrincipal::anima()
{
    const int siguiente = SiguienteAnimacion(
        m_Contador, m_assistant->animationCount(), [this](int n) { return m_assistant->exitType(n); });
    // No animation qualifies, so m_Contador stays where it was.
    if (siguiente == 0)
        return;
    m_assistant->play(siguiente);
    m_Contador = siguiente;
}

void AsistentePrincipal::cambiaPersonaje(const QString &nombre)
{
    // Choosing the current character again neither writes the setting nor reloads the file.
    if (m_assistant->characterName() == nombre)
        return;
    if (!m_services.settings->writeString(SECCION, u"Ayudante"_s, nombre))
        MuestraError(m_services, m_services.settings->errorString());
    m_assistant->hide();
    m_assistant->setCharacterFile(ArchivoPersonaje(*m_services.values, nombre));
    // Animation numbers belong to one character, so the next anima starts looking at 1 for the new
    // one.
    m_Contador = 0;
    m_assistant->show();
}

void AsistentePrincipal::coloca()
{
    const QScreen *pantalla = m_ventana.screen() != nullptr ? m_ventana.screen() : QGuiApplication::primaryScreen();
    if (pantalla == nullptr)
        return;
    // Uses the character's present size, so its file has to be loaded before this runs, as prepara
    // does.
    m_assistant->moveTo(PosicionAsistente(pantalla->geometry(), m_assistant->size()));
}

void AsistentePrincipal::reserva()
{
    int ancho = 0;
    // A hidden character leaves the width at 0, which gives the whole strip back.
    if (m_assistant->isVisible()) {
        // Where the area would end without a margin, in screen coordinates.
        const QRect zona(m_area.mapToGlobal(QPoint(0, 0)), m_area.size());
        // Compared with zona, so both rectangles have to be in screen coordinates. If the area
        // ends at x = 999 and the character begins at 900, the strip is 999 - 900 + 1 = 100
        // pixels.
        const QRect personaje = m_assistant->frameGeometry();
        // Placed at the right edge (where the program puts it): the strip from its left edge on.
        if (personaje.intersects(zona) && personaje.center().x() > zona.center().x())
            ancho = std::max(0, zona.right() - personaje.left() + 1);
    }
    // At most half the area is given up: in one 1000 pixels wide, a strip of 700 is cut to 500.
    m_area.reservaDerecha(std::min(ancho, m_area.width() / 2));
}

bool AsistentePrincipal::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type tipo = event->type();
    if ((watched == m_assistant
            && (tipo == QEvent::Show || tipo == QEvent::Hide || tipo == QEvent::Move || tipo == QEvent::Resize))
        || (watched == &m_area && (tipo == QEvent::Resize || tipo == QEvent::Move)))
        reserva();
    // The events are only observed here, and they go on to their widgets.
    return QObject::eventFilter(watched, event);
}

void AsistentePrincipal::prepara(bool mostrar, const QString &personaje)
{
    m_assistant->setCharacterFile(ArchivoPersonaje(*m_services.values, personaje));
    if (!mostrar) {
        m_assistant->hide();
        // The tick is set by hand in both branches, so it matches the character from the first
        // showing.
        m_item.setChecked(false);
        return;
    }
    coloca();
    m_assistant->show();
    // The greeting when the character has one, otherwise its first animation.
    int saludo = m_assistant->animationCount() > 0 ? 1 : 0;
    // Animations are numbered from 1, hence the inclusive upper limit; 0 in saludo means there is
    // nothing to play.
    for (int n = 1; n <= m_assistant->animationCount(); ++n) {
        if (m_assistant->animationName(n) == u"Saludar") {
            saludo = n;
            break;
        }
    }
    // The greeting does not touch m_Contador, so it does not count as a turn of "Animar".
    if (saludo != 0)
        m_assistant->play(saludo);
    m_item.setChecked(true);
}
