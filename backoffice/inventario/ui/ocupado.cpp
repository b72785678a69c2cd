/*
 * Holds the program busy for the lifetime of one object: the constructor filters all application
 * events and sets the wait cursor, and the destructor undoes both. The assistant's place and
 * visibility are saved before it is moved, so that the destructor can put it back or hide it
 * again.
 */
#include "backoffice/inventario/ui/ocupado.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include "core/principal/ui/principal.h"
#include "platform/ui/assistant.h"

Ocupado::Ocupado(QWidget *ventana)
{
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *principal = ventana ? qobject_cast<TPrincipal *>(ventana->window()) : nullptr;
    if (principal == nullptr || principal->Assistant1() == nullptr)
        return;
    m_asistente = principal->Assistant1();
    m_asistenteVisible = m_asistente->isVisible();
    m_lugar = m_asistente->pos();
    if (const QScreen *pantalla = principal->screen()) {
        const QRect r = pantalla->geometry();
        // Half the assistant's size is taken off the centre: on a 1920x1080 screen at the origin,
        // a 100x100 assistant goes to (909, 489).
        m_asistente->moveTo(r.center() - QPoint(m_asistente->width() / 2, m_asistente->height() / 2));
    }
    m_asistente->show();
    if (m_asistente->animationCount() >= ANIMACION_OCUPADO)
        m_asistente->play(ANIMACION_OCUPADO);
}

Ocupado::~Ocupado()
{
    // Input queued while busy reaches the filter now and is dropped.
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    if (m_asistente) {
        if (m_asistenteVisible)
            m_asistente->moveTo(m_lugar);
        else
            m_asistente->hide();
    }
}

void Ocupado::deja()
{
    // Excluded input stays queued; the destructor's own processEvents() hands it to the filter.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool Ocupado::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod: return true;
    case QEvent::Close:
        // Nobody closes a window mid-way.
        if (watched->isWidgetType()) {
            // Returning true alone would leave the close event accepted, its default, and the
            // window would still close.
            event->ignore();
            return true;
        }
        return false;
    default: return QObject::eventFilter(watched, event);
    }
}
