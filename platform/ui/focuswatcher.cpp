/*
 * Turns the focus events of one widget into callbacks and signals. The event filter drops changes
 * that movesWithinProgram rejects, then runs the matching callback, if there is one, before
 * emitting entered or left.
 */
#include "platform/ui/focuswatcher.h"

#include <QFocusEvent>
#include <QWidget>

namespace Gui {

bool movesWithinProgram(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

FocusWatcher *FocusWatcher::watch(QWidget *widget, std::function<void()> onEnter, std::function<void()> onLeave)
{
    return new FocusWatcher(widget, std::move(onEnter), std::move(onLeave));
}

FocusWatcher::FocusWatcher(QWidget *widget, std::function<void()> onEnter, std::function<void()> onLeave)
    : QObject(widget)
    , m_onEnter(std::move(onEnter))
    , m_onLeave(std::move(onLeave))
{
    widget->installEventFilter(this);
}

FocusWatcher::~FocusWatcher() = default;

bool FocusWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        if (movesWithinProgram(focus->reason())) {
            if (event->type() == QEvent::FocusIn) {
                if (m_onEnter)
                    m_onEnter();
                emit entered();
            } else {
                if (m_onLeave)
                    m_onLeave();
                emit left();
            }
        }
    }
    // The base filter returns false, so the widget still handles the event itself, after the
    // callbacks and signals have run.
    return QObject::eventFilter(watched, event);
}

} // namespace Gui
