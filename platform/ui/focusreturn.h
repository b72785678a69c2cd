#pragma once

#include <QPointer>

class QMdiSubWindow;
class QWidget;

namespace Gui {

/// Remembers where the keyboard is in the window of `ventana` (its sub-window of a work area and
/// the focused field) so that it can be given back after the window, or the main window it sits
/// in, was disabled for a while: disabling moves the focus on, and the work area then brings
/// another sub-window forward.
class FocusReturn final
{
public:
    explicit FocusReturn(QWidget *ventana);
    /// The sub-window made the active one again and the field given its focus back, when both
    /// are still there and enabled.
    void giveBack() const;

private:
    QPointer<QMdiSubWindow> m_subventana;
    QPointer<QWidget> m_foco;
};

} // namespace Gui
