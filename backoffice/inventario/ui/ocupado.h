#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;
namespace Gui {
class Assistant;
}

/// While a long write runs inside the user-interface thread: the program takes no input (keys,
/// mouse, closing a window; what arrives meanwhile is swallowed, also what is still queued when
/// the work ends), shows the wait cursor, and the main window's assistant plays its busy
/// animation in the middle of the screen. The work calls `deja()` between chunks so that windows
/// paint and the animation runs. Everything goes back on every path.
class Ocupado final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Ocupado)

public:
    /// `ventana`: any widget of the main window (the assistant is found through it).
    explicit Ocupado(QWidget *ventana);
    ~Ocupado() override;

    /// Lets painting, timers and the animation run; no user input is delivered.
    static void deja();

    /// The animation the assistant plays while busy.
    static constexpr int ANIMACION_OCUPADO = 43;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<Gui::Assistant> m_asistente;
    bool m_asistenteVisible = false;
    QPoint m_lugar;
};
