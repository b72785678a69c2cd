/*
 * Shows messages, guide prompts and hints on screen and turns the user's choice back into the
 * caller's types. message() and standardMessage() each build a plain-text QMessageBox and pass it
 * to runBox(), which adds the buttons, blocks in exec() and maps the pressed widget to a Button.
 * The modal methods hold an Input::CaptureGuard on the listener while their dialog runs; hint()
 * does not block and reuses one balloon. Parent, anchor, balloon and listener are QPointers, so
 * each reads as null once its object is destroyed.
 */
#include "platform/ui/qtmessageservice.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "platform/input/keylistener.h"
#include "platform/ui/guidedialog.h"
#include "platform/ui/hintballoon.h"

using namespace Qt::Literals::StringLiterals;

namespace Gui {

namespace {

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Confirmation: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The role only steers where the platform's layout places the button; runBox() finds the answer by
// widget, so buttons sharing a role, such as Retry and Ignore, stay distinct.
QMessageBox::ButtonRole buttonRole(Button button)
{
    switch (button) {
    case Button::Yes:
    case Button::YesToAll: return QMessageBox::YesRole;
    case Button::No:
    case Button::NoToAll: return QMessageBox::NoRole;
    case Button::Ok:
    case Button::All: return QMessageBox::AcceptRole;
    case Button::Cancel: return QMessageBox::RejectRole;
    case Button::Abort: return QMessageBox::DestructiveRole;
    case Button::Retry:
    case Button::TryAgain:
    case Button::Ignore: return QMessageBox::ActionRole;
    case Button::Help: return QMessageBox::HelpRole;
    case Button::None: break;
    }
    return QMessageBox::InvalidRole;
}

// Object names do not depend on the captions, so a button can still be found when its caption
// changes.
QString buttonObjectName(Button button)
{
    switch (button) {
    case Button::Yes: return u"yesButton"_s;
    case Button::No: return u"noButton"_s;
    case Button::Ok: return u"okButton"_s;
    case Button::Cancel: return u"cancelButton"_s;
    case Button::Abort: return u"abortButton"_s;
    case Button::Retry: return u"retryButton"_s;
    case Button::TryAgain: return u"tryAgainButton"_s;
    case Button::Ignore: return u"ignoreButton"_s;
    case Button::All: return u"allButton"_s;
    case Button::NoToAll: return u"noToAllButton"_s;
    case Button::YesToAll: return u"yesToAllButton"_s;
    case Button::Help: return u"helpButton"_s;
    case Button::None: break;
    }
    return {};
}

// The button Escape presses: Cancel, else No, else the only button there is.
Button escapeButton(const Buttons &buttons)
{
    if (buttons.contains(Button::Cancel))
        return Button::Cancel;
    if (buttons.contains(Button::No))
        return Button::No;
    if (buttons.size() == 1)
        return buttons.first();
    // Several buttons with neither Cancel nor No, such as Retry and Abort: runBox() then sets no
    // escape button and QMessageBox applies its own detection.
    return Button::None;
}

// Runs a box with the buttons asked for (each once, in the platform's order for its role);
// the first is the default. Returns the button pressed, None when closed otherwise.
Button runBox(QMessageBox &box, const Buttons &asked, Button escape = Button::None)
{
    Buttons buttons;
    // Keeps the first occurrence, so Yes, No, Yes becomes Yes, No; the order matters because the
    // first button becomes the default.
    for (Button b : asked) {
        if (b != Button::None && !buttons.contains(b))
            buttons.append(b);
    }
    if (buttons.isEmpty())
        buttons.append(Button::Ok);

    QHash<QAbstractButton *, Button> pressed;
    for (Button b : std::as_const(buttons)) {
        QPushButton *push = box.addButton(buttonCaption(b), buttonRole(b));
        push->setObjectName(buttonObjectName(b));
        pressed.insert(push, b);
        if (b == buttons.first())
            box.setDefaultButton(push);
        // The requested escape button counts only if the box has it. None is never in the list, so
        // passing None always leads to escapeButton().
        if (b == (buttons.contains(escape) ? escape : escapeButton(buttons)))
            box.setEscapeButton(push);
    }
    box.exec();
    // A null or unknown clicked button is not in the hash and yields None.
    return pressed.value(box.clickedButton(), Button::None);
}

} // namespace

QString buttonCaption(Button button)
{
    switch (button) {
    case Button::Yes: return u"&Si"_s;
    case Button::No: return u"&No"_s;
    case Button::Ok: return u"&Aceptar"_s;
    case Button::Cancel: return u"Cancelar"_s;
    case Button::Abort: return u"&Borrar"_s;
    case Button::Retry: return u"&Reinterar"_s;
    case Button::TryAgain: return u"&Reintentar"_s;
    case Button::Ignore: return u"&Ignorar"_s;
    case Button::All: return u"Todo"_s;
    case Button::NoToAll: return u"No a Todo"_s;
    case Button::YesToAll: return u"Si a Todo"_s;
    case Button::Help: return u"&Ayuda"_s;
    case Button::None: break;
    }
    return {};
}

QtMessageService::QtMessageService(QWidget *parent)
    : m_parent(parent)
{
}

QtMessageService::~QtMessageService()
{
    // The balloon is created without a parent, so it is deleted here; if no hint was shown the
    // pointer is null and delete does nothing.
    delete m_balloon.data();
}

void QtMessageService::setHintAnchor(QWidget *anchor)
{
    m_anchor = anchor;
}

QWidget *QtMessageService::dialogParent() const
{
    // An open modal dialog comes first, so that a box raised from it is stacked above it rather
    // than above a window it blocks.
    if (QWidget *active = QApplication::activeModalWidget())
        return active;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_parent.data();
}

QString QtMessageService::boxTitle() const
{
    const QString t = title();
    if (!t.isEmpty())
        return t;
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QApplication::applicationName() : name;
}

void QtMessageService::setKeyListener(Input::KeyListener *listener)
{
    m_listener = listener;
}

Button QtMessageService::message(const QString &text, Icon icon, const Buttons &buttons)
{
    // Declared before the box, so it is destroyed after it and covers the box's whole life.
    const Input::CaptureGuard nothing(m_listener.data());
    QMessageBox box(dialogParent());
    box.setObjectName(u"messageBox"_s);
    box.setWindowTitle(boxTitle());
    box.setIcon(boxIcon(icon));
    box.setText(text);
    // Without this, QMessageBox guesses the format and could render text containing tags as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    // The call without arguments is not the file-local escapeButton(), which needs the button
    // list.
    return runBox(box, buttons, escapeButton());
}

std::optional<GuideAnswer> QtMessageService::guide(
    const QString &guideTitle, const QString &description, const QStringList &topics, const QString &request)
{
    const Input::CaptureGuard nothing(m_listener.data());
    GuideDialog dialog(guideTitle.isEmpty() ? boxTitle() : guideTitle, description, topics, request, dialogParent());
    // A dismissed dialog gives nullopt, which keeps it apart from an accepted answer with empty
    // fields.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return GuideAnswer { dialog.topic(), dialog.request() };
}

void QtMessageService::hint(const QString &text)
{
    if (!m_balloon)
        m_balloon = new HintBalloon();
    QPoint anchor;
    if (m_anchor && m_anchor->isVisible()) {
        // A quarter of the way down the anchor's left edge: a height of 200 gives a point 50
        // pixels below its top.
        anchor = m_anchor->mapToGlobal(QPoint(0, m_anchor->height() / 4));
    } else if (const QScreen *screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // An available area of 1920 by 1040 at the origin gives (1919, 919), as right() and
        // bottom() are the last pixels inside.
        anchor = QPoint(area.right(), area.bottom() - 120);
    }
    m_balloon->showText(text, anchor);
}

void QtMessageService::standardMessage(const QString &text, Icon icon)
{
    const Input::CaptureGuard nothing(m_listener.data());
    QMessageBox box(dialogParent());
    box.setObjectName(u"standardMessageBox"_s);
    // Uses the application's name directly and leaves out title(), unlike boxTitle().
    const QString name = QApplication::applicationDisplayName();
    box.setWindowTitle(name.isEmpty() ? QApplication::applicationName() : name);
    box.setIcon(boxIcon(icon));
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    runBox(box, { Button::Ok });
}

} // namespace Gui
