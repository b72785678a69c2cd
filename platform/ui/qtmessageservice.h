#pragma once

#include <QPointer>

#include "platform/ui/messageservice.h"

class QWidget;

namespace Input {
class KeyListener;
}

namespace Gui {

class HintBalloon;

/// The caption a button shows ("&Si", "&Aceptar", "&Borrar"…).
QString buttonCaption(Button button);

/// The message service on screen: modal boxes with the Spanish captions, the guide dialog and
/// the hint balloon beside the assistant's character.
class QtMessageService final : public MessageService
{
public:
    /// parent: the window the boxes are centred on (the active window when null).
    explicit QtMessageService(QWidget *parent = nullptr);
    ~QtMessageService() override;
    Q_DISABLE_COPY_MOVE(QtMessageService)

    /// The widget the hint balloons appear beside (the assistant's character); while it is
    /// hidden or none is set they appear at the bottom right of the screen.
    void setHintAnchor(QWidget *anchor);
    /// While a box or the guide prompt is up, no key capture of a screen (table number, bar
    /// codes) sees the keys typed into it. Null: nobody listens.
    void setKeyListener(Input::KeyListener *listener);

    Button message(const QString &text, Icon icon, const Buttons &buttons) override;
    std::optional<GuideAnswer> guide(const QString &title, const QString &description, const QStringList &topics,
        const QString &request = {}) override;
    void hint(const QString &text) override;
    void standardMessage(const QString &text, Icon icon = Icon::Information) override;

private:
    QWidget *dialogParent() const;
    QString boxTitle() const;

    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_anchor;
    QPointer<HintBalloon> m_balloon;
    QPointer<Input::KeyListener> m_listener;
};

} // namespace Gui
