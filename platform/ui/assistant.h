#pragma once

#include <optional>

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ui/characterfile.h"

class QMenu;

namespace Gui {

/// The assistant's character on screen: a small frameless window above the others showing
/// the character's picture and playing its animations. Without a character it stays hidden.
class Assistant final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Assistant)

public:
    explicit Assistant(QWidget *parent = nullptr);
    ~Assistant() override;

    /// Loads a character (".AAl" file). A file that is missing or can't be read leaves the
    /// assistant without a character (hidden) and returns false; the reason is in lastError().
    bool setCharacterFile(const QString &path);
    /// The loaded character's name; empty without one.
    QString characterName() const;
    bool hasCharacter() const { return !m_character.frames.isEmpty(); }
    QString lastError() const { return m_lastError; }

    /// Places the character's top-left corner on the screen.
    void moveTo(const QPoint &topLeft) { move(topLeft); }

    /// The number of animations; they are numbered from 1.
    int animationCount() const { return static_cast<int>(m_character.animations.size()); }
    /// Exit type of animation n (0: it stays on its last frame); 0 when there is no such animation.
    int exitType(int n) const;
    /// Name of animation n; empty when there is no such animation.
    QString animationName(int n) const;
    /// Starts animation n, replacing one that is running. False when there is no such animation.
    bool play(int n);
    /// The animation running now, 0 when none.
    int playing() const { return m_playing; }
    /// The frame on show.
    int currentFrame() const { return m_frame; }

    /// The pop-up menu shown on a right click (the owner keeps it).
    void setContextMenu(QMenu *menu);

    void setVisible(bool visible) override;

signals:
    /// Animation n reached its end.
    void animationFinished(int n);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showFrame(int frame);
    void nextStep();
    void stop();

    Character m_character;
    QList<QPixmap> m_frames;
    QString m_lastError;
    QTimer m_timer;
    int m_playing = 0;
    qsizetype m_step = 0;
    int m_frame = 0;
    QPointer<QMenu> m_menu;
    std::optional<QPoint> m_dragOffset;
};

} // namespace Gui
