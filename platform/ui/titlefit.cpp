/*
 * Widens dialogs and MDI subwindows that are too narrow for their titles. As an event filter it
 * reacts to showing and to title changes: eventFilter() picks the windows, widthForTitle()
 * measures, and fit() limits the width and resizes. It sees only the objects it is installed on,
 * so it must be installed on the application to cover all windows.
 */
#include "platform/ui/titlefit.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace Gui {

TitleFit::TitleFit(QObject *parent)
    : QObject(parent)
{
}

TitleFit::~TitleFit() = default;

int TitleFit::widthForTitle(const QWidget *window)
{
    const QString title = window->windowTitle();
    if (title.isEmpty())
        return 0;
    QStyleOptionTitleBar option;
    option.initFrom(window);
    const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window);
    // With a bar of 20 pixels the allowance is 4 * 20 + 24 = 104, so a 200-pixel title needs 304.
    const QFont font = QApplication::font("QMdiSubWindowTitleBar");
    // The text, the icon and three buttons of the bar's height, and the frame.
    return QFontMetrics(font).horizontalAdvance(title) + 4 * std::max(bar, 20) + 24;
}

void TitleFit::fit(QWidget *window)
{
    if (window->isMaximized() || window->isFullScreen())
        return;
    int width = widthForTitle(window);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window); sub && sub->mdiArea())
        width = std::min(width, sub->mdiArea()->viewport()->width());
    else if (const QScreen *screen = window->screen())
        width = std::min(width, screen->availableGeometry().width());
    // Only ever grows the window; one whose maximum width is below the target is left alone.
    if (window->width() < width && window->maximumWidth() >= width)
        window->resize(width, window->height());
}

bool TitleFit::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if ((widget->isWindow() && qobject_cast<QDialog *>(widget) != nullptr)
            || qobject_cast<QMdiSubWindow *>(widget) != nullptr)
            fit(widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Gui
