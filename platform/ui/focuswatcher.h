#pragma once

#include <functional>

#include <QObject>
#include <Qt>

class QWidget;

namespace Gui {

/// Whether a focus change with this reason is the user moving between controls: a window getting
/// the focus back (after its own message box too) or a pop-up taking it is not. Checks run on
/// entering a field go through this, so that a message they show can never bring them back.
bool movesWithinProgram(Qt::FocusReason reason);

/// Runs a callback when a control receives the focus and when it gives it to another control
/// of the program, whether or not its text changed (editingFinished does not fire then).
/// Focus that leaves with the window (another program, a message box) or to a pop-up menu is
/// not a leave: the control is left only when the user moves on inside the program.
class FocusWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusWatcher)

public:
    /// Watches widget; the watcher is a child of widget and lives as long as it. Either
    /// callback may be empty.
    static FocusWatcher *watch(QWidget *widget, std::function<void()> onEnter, std::function<void()> onLeave);
    ~FocusWatcher() override;

signals:
    void entered();
    void left();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusWatcher(QWidget *widget, std::function<void()> onEnter, std::function<void()> onLeave);

    std::function<void()> m_onEnter;
    std::function<void()> m_onLeave;
};

} // namespace Gui
