/*
 * Gives the access dialogs their field behaviour, window flags and first appearance. A CampoAcceso
 * filters the events of one field and turns focus changes and the Enter key into callbacks.
 * enfocaSinCampos raises a flag shared by these filters, so a dialog can move the focus without
 * setting off its own lookups.
 */
#include "core/usuarios/ui/acceso_p.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScopedValueRollback>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

#include "platform/ui/focuswatcher.h"
#include "core/utilerias/ui/acercade.h"
#include "core/principal/arranque.h"
#include "core/services.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Set while a dialog moves the focus itself; widgets live in one thread.
bool s_focoPropio = false;

} // namespace

CampoAcceso::CampoAcceso(
    QWidget *field, std::function<void()> onEnter, std::function<void()> onLeave, std::function<void()> onEnterKey)
    : QObject(field)
    , m_onEnter(std::move(onEnter))
    , m_onLeave(std::move(onLeave))
    , m_onEnterKey(std::move(onEnterKey))
{
    field->installEventFilter(this);
}

bool CampoAcceso::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // A message box or another window taking the focus is not a move between the fields.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const auto *field = qobject_cast<QWidget *>(watched);
        // Breaking out skips the callback alone; the event still goes on to the field.
        if (s_focoPropio || !Gui::movesWithinProgram(reason) || !field
            || !field->window()->isVisible())
            break;
        const auto &callback = event->type() == QEvent::FocusIn ? m_onEnter : m_onLeave;
        if (callback)
            callback();
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (m_onEnterKey && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            m_onEnterKey();
            // Stops the key here, so it does not also press the dialog's default button.
            return true;
        }
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void enfocaSinCampos(QWidget *widget)
{
    // In an active window setFocus delivers the focus events before it returns, so the flag covers
    // them; the rollback then restores the earlier value.
    const QScopedValueRollback<bool> propio(s_focoPropio, true);
    widget->setFocus(Qt::OtherFocusReason);
}

void muestraLlave(QLabel *label, const QString &folder)
{
    CargaGifAnimado(label, folder + u"llave.gif"_s, true);
}

void primeraVistaAcceso(QWidget *dialog, QLabel *llave, const Services &services)
{
    // For example, a 400x300 dialog on a 1920x1080 area that starts at (0, 0) goes to (959 - 199,
    // 539 - 149) = (760, 390).
    if (!dialog->parentWidget())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    muestraLlave(llave, CarpetaPrograma(services.values ? services.values->gRutaPrograma : QString()));
}

void preparaVentanaAcceso(QWidget *dialog)
{
    // This replaces the flags and would hide a window already shown, so it belongs before the
    // first show.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
}
