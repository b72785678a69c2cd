#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/focusreturn.h"

namespace Print {

/// Disables a window while a ticket is built and printed and gives it back its state however
/// the work ends (returned, thrown): enabled again, in front of its work area and with its focus
/// (disabling it had moved the keyboard to another window). A window deleted meanwhile is left
/// alone.
class BusyWindow
{
public:
    explicit BusyWindow(QWidget *window)
        : m_window(window)
        , m_wasEnabled(window && window->isEnabled())
        , m_front(window)
    {
        if (m_window)
            m_window->setEnabled(false);
    }
    ~BusyWindow()
    {
        if (!m_window)
            return;
        m_window->setEnabled(m_wasEnabled);
        if (m_wasEnabled)
            m_front.giveBack();
    }
    BusyWindow(const BusyWindow &) = delete;
    BusyWindow &operator=(const BusyWindow &) = delete;

private:
    QPointer<QWidget> m_window;
    bool m_wasEnabled;
    Gui::FocusReturn m_front;
};

} // namespace Print
