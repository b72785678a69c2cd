/*
 * Shows a self-closing tip beside a screen point. showText fixes the width first, because the
 * height and the position depend on it, then keeps the box on the screen and starts the timer that
 * hides it.
 */
#include "platform/ui/hintballoon.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace Gui {

HintBalloon::HintBalloon(QWidget *parent)
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"hintBalloon"_s);
    // Keeps the tip from taking activation away from the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWordWrap(true);
    setMargin(10);
    setMaximumWidth(320);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    m_timer.setSingleShot(true);
    m_timer.setInterval(SHOW_MS);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
}

HintBalloon::~HintBalloon() = default;

void HintBalloon::showText(const QString &text, const QPoint &anchor)
{
    setText(text);
    // Word wrap alone would pick the narrowest box; short hints stay on one line.
    const int oneLine = fontMetrics().horizontalAdvance(text) + 2 * margin() + 2 * frameWidth() + 2;
    // With a frame of 1, a text 100 pixels wide needs 100 + 20 + 2 + 2 = 124; one of 500 stops at
    // 320 and wraps.
    setMinimumWidth(std::min(oneLine, maximumWidth()));
    adjustSize();
    QPoint topLeft(anchor.x() - width() - 8, anchor.y());
    if (const QScreen *screen
        = QGuiApplication::screenAt(anchor) ? QGuiApplication::screenAt(anchor) : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // std::clamp needs its upper bound not below the lower one, which the inner max ensures
        // when the balloon is wider than the screen.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(topLeft);
    show();
    raise();
    m_timer.start();
}

void HintBalloon::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_timer.stop();
    hide();
}

} // namespace Gui
