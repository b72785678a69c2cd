/*
 * Draws one frame of a loaded character in a small frameless window and plays animations by
 * changing that frame on a timer. Loading fills the frame list, and until it succeeds the window
 * refuses to show and play() finds no animation. play() shows the first step and arms the timer;
 * each timeout leads to nextStep(), which arms it again or ends the animation and emits the
 * signal. A running number of 0 means idle.
 */
#include "platform/ui/assistant.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace Gui {

Assistant::Assistant(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"assistant"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    // Together with the NoFocus policy below, this lets the character appear without taking the
    // keyboard from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Each step has its own duration, so the timer fires once and nextStep() starts it again with
    // the next value.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Assistant::nextStep);
    resize(112, 128);
}

Assistant::~Assistant() = default;

bool Assistant::setCharacterFile(const QString &path)
{
    // The running number and step index into the current character's animations, so playback has
    // to end before that character is replaced.
    stop();
    try {
        m_character = readCharacterFile(path);
        m_lastError.clear();
    } catch (const CharacterError &error) {
        // A failed load also drops the character shown before, so hasCharacter() turns false.
        m_character = {};
        m_frames.clear();
        m_lastError = error.message();
        QWidget::setVisible(false);
        return false;
    }
    m_frames.clear();
    for (const QImage &image : std::as_const(m_character.frames))
        m_frames.append(QPixmap::fromImage(image));
    setFixedSize(m_character.frameSize);
    showFrame(0);
    return true;
}

QString Assistant::characterName() const
{
    return m_character.name;
}

int Assistant::exitType(int n) const
{
    if (n < 1 || n > animationCount())
        return 0;
    return m_character.animations.at(n - 1).exitType;
}

QString Assistant::animationName(int n) const
{
    if (n < 1 || n > animationCount())
        return {};
    return m_character.animations.at(n - 1).name;
}

bool Assistant::play(int n)
{
    if (n < 1 || n > animationCount())
        return false;
    stop();
    m_playing = n;
    m_step = 0;
    // first() needs at least one step; readCharacterFile() rejects an animation without any.
    const AnimationStep &first = m_character.animations.at(n - 1).steps.first();
    showFrame(first.frame);
    m_timer.start(first.ms);
    return true;
}

void Assistant::nextStep()
{
    if (m_playing == 0)
        return;
    const Animation &animation = m_character.animations.at(m_playing - 1);
    // With steps 0:100 and 3:200, play() shows frame 0, the first timeout shows frame 3 for 200
    // ms, and the second makes m_step 2, equal to the size, which ends the animation.
    if (++m_step < animation.steps.size()) {
        const AnimationStep &step = animation.steps.at(m_step);
        showFrame(step.frame);
        m_timer.start(step.ms);
        return;
    }
    const int finished = m_playing;
    // Cleared before the signal so that a slot sees playing() as 0 and may call play() again at
    // once. The reference to the animation is not used after the signal, since a slot may load
    // another character.
    m_playing = 0;
    if (animation.exitType != 0)
        showFrame(0);
    emit animationFinished(finished);
}

void Assistant::stop()
{
    m_timer.stop();
    m_playing = 0;
}

void Assistant::showFrame(int frame)
{
    if (frame < 0 || frame >= m_frames.size())
        return;
    m_frame = frame;
    // A shaped window: the character stays cut out where no compositor blends the edges.
    const QBitmap mask = m_frames.at(frame).mask();
    if (!mask.isNull())
        setMask(mask);
    update();
}

void Assistant::setContextMenu(QMenu *menu)
{
    m_menu = menu;
}

void Assistant::setVisible(bool visible)
{
    // show() also arrives here, so a window without a character can't be opened that way either.
    if (visible && !hasCharacter())
        return;
    QWidget::setVisible(visible);
}

void Assistant::paintEvent(QPaintEvent *)
{
    if (m_frame >= m_frames.size())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_frames.at(m_frame));
}

void Assistant::contextMenuEvent(QContextMenuEvent *event)
{
    // m_menu is a QPointer and turns null when the owner deletes the menu, after which a right
    // click does nothing here.
    if (m_menu) {
        m_menu->popup(event->globalPos());
        event->accept();
    }
}

void Assistant::mousePressEvent(QMouseEvent *event)
{
    // The character can be dragged out of the way.
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void Assistant::mouseMoveEvent(QMouseEvent *event)
{
    // With the window at (500,300) and a press at (510,320) the offset is (10,20); moving the
    // pointer to (600,400) puts the window at (590,380), so the grabbed point stays under the
    // pointer.
    if (m_dragOffset && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void Assistant::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace Gui
