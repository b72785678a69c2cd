#pragma once

#include <vector>

#include <QObject>
#include <QPointer>

class QKeyEvent;

namespace Input {

class CaptureGuard;

/// Something that looks at the keys typed into the program while it is the top capture.
class KeyCapture
{
public:
    virtual ~KeyCapture() = default;
    /// A key released (never an auto-repeat), before the focused control handles it. It may open
    /// a dialog; that dialog's own guard then keeps its keys away from every capture below.
    virtual void keyReleased(const QKeyEvent &event) = 0;
};

/// The application-wide key listener: an event filter on the application that sees every key
/// typed into any window of the program and never consumes one (the focused control always gets
/// the key as well). Captures form a stack and only the top one is told about keys; guards push
/// and pop them. A "nothing" entry on top (a dialog, question or message opened over a screen)
/// keeps every key from the captures below it for its lifetime.
class KeyListener final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyListener)

public:
    /// Listens on the running application, which must exist already.
    explicit KeyListener(QObject *parent = nullptr);
    ~KeyListener() override;

    /// The capture that sees keys now; nullptr when the stack is empty or a "nothing" is on top.
    KeyCapture *current() const;
    /// Entries on the stack, "nothing" entries included.
    int depth() const { return static_cast<int>(m_stack.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class CaptureGuard;
    struct Entry
    {
        const CaptureGuard *guard = nullptr;
        KeyCapture *capture = nullptr;
    };
    void push(const CaptureGuard *guard, KeyCapture *capture);
    void remove(const CaptureGuard *guard);

    std::vector<Entry> m_stack;
};

/// Puts a capture (or "nothing") on top of the listener's stack for the guard's lifetime. Guards
/// normally end in the reverse order of their making; one that ends out of order removes only
/// its own entry. The capture must outlive its guard (declare the guard after the capture).
class CaptureGuard final
{
public:
    /// `capture` sees the keys while this guard is the top entry.
    CaptureGuard(KeyListener &listener, KeyCapture &capture);
    /// Nothing sees the keys while this guard is the top entry: a dialog over a screen.
    explicit CaptureGuard(KeyListener &listener);
    /// Accepts no listener (a window built without one, in a test): then the guard does nothing.
    explicit CaptureGuard(KeyListener *listener, KeyCapture *capture = nullptr);
    ~CaptureGuard();
    Q_DISABLE_COPY_MOVE(CaptureGuard)

private:
    QPointer<KeyListener> m_listener;
};

} // namespace Input
