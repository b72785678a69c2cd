#include "platform/input/keylistener.h"

#include <algorithm>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace Input {

namespace {

/// A key event reaches the application's filters once for each receiver: the window, the focused
/// control, and each parent it propagates to while nobody accepts it. Only the delivery to the
/// focused object counts, so each key is seen once whichever way it arrived.
bool isFirstDelivery(const QObject *watched)
{
    const QObject *focused = QGuiApplication::focusObject();
    return focused != nullptr && watched == focused;
}

} // namespace

KeyListener::KeyListener(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(this);
}

KeyListener::~KeyListener()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

KeyCapture *KeyListener::current() const
{
    return m_stack.empty() ? nullptr : m_stack.back().capture;
}

bool KeyListener::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyRelease)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->isAutoRepeat() || !isFirstDelivery(watched))
        return false;
    if (KeyCapture *capture = current())
        capture->keyReleased(*key);
    // Observed only: the key goes on to the focused control.
    return false;
}

void KeyListener::push(const CaptureGuard *guard, KeyCapture *capture)
{
    m_stack.push_back({ guard, capture });
}

void KeyListener::remove(const CaptureGuard *guard)
{
    const auto it = std::find_if(m_stack.rbegin(), m_stack.rend(), [&](const Entry &e) { return e.guard == guard; });
    if (it != m_stack.rend())
        m_stack.erase(std::next(it).base());
}

CaptureGuard::CaptureGuard(KeyListener &listener, KeyCapture &capture)
    : CaptureGuard(&listener, &capture)
{
}

CaptureGuard::CaptureGuard(KeyListener &listener)
    : CaptureGuard(&listener, nullptr)
{
}

CaptureGuard::CaptureGuard(KeyListener *listener, KeyCapture *capture)
    : m_listener(listener)
{
    if (m_listener)
        m_listener->push(this, capture);
}

CaptureGuard::~CaptureGuard()
{
    if (m_listener)
        m_listener->remove(this);
}

} // namespace Input
