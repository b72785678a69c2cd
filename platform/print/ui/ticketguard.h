#pragma once

#include <QPointer>
#include <QWidget>

namespace Print {

/// Disables a window while a ticket is built and printed and gives it back its state however
/// the work ends (returned, thrown). A window deleted meanwhile is left alone.
class BusyWindow
{
public:
    explicit BusyWindow(QWidget *window)
        : m_window(window)
        , m_wasEnabled(window && window->isEnabled())
    {
        if (m_window)
            m_window->setEnabled(false);
    }
    ~BusyWindow()
    {
        if (m_window)
            m_window->setEnabled(m_wasEnabled);
    }
    BusyWindow(const BusyWindow &) = delete;
    BusyWindow &operator=(const BusyWindow &) = delete;

private:
    QPointer<QWidget> m_window;
    bool m_wasEnabled;
};

} // namespace Print
