#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace Gui {

enum class Icon
{
    Information,
    Confirmation,
    Warning,
    Error
};

/// Buttons of the assistant's message boxes, shown with their Spanish captions:
/// "&Si", "&No", "&Aceptar", "Cancelar", "&Borrar" (Abort), "&Reinterar" (Retry), "&Ignorar",
/// "Todo", "No a Todo", "Si a Todo", "&Ayuda"; "&Reintentar" (TryAgain) reconnects after a lost
/// database connection.
enum class Button
{
    None,
    Yes,
    No,
    Ok,
    Cancel,
    Abort,
    Retry,
    Ignore,
    All,
    NoToAll,
    YesToAll,
    Help,
    TryAgain
};
using Buttons = QList<Button>;

/// What the guide (search) dialog returns: the chosen topic (0 for the first) and the typed text.
struct GuideAnswer
{
    int topic = 0;
    QString request;
};

/// Every message, question, search prompt and balloon of the program goes through this service
/// (the "assistant"). The Qt implementation shows dialogs; tests install a scripted one.
class MessageService
{
public:
    virtual ~MessageService() = default;

    /// A modal message with the icon and buttons asked for; returns the button pressed
    /// (Button::None when the box was closed otherwise).
    virtual Button message(const QString &text, Icon icon, const Buttons &buttons) = 0;
    /// The guide dialog: a title, a description, a list of topics and a text to type.
    /// nullopt when cancelled.
    virtual std::optional<GuideAnswer> guide(
        const QString &title, const QString &description, const QStringList &topics, const QString &request = {})
        = 0;
    /// A hint balloon beside the assistant's character; does not wait.
    virtual void hint(const QString &text) = 0;
    /// The plain system message box, for the start-up and the login (before the assistant exists).
    virtual void standardMessage(const QString &text, Icon icon = Icon::Information) = 0;

    /// The title of the next message boxes, set by a caller before a question and cleared after it
    /// ("Usuarios [Borrar]").
    void setTitle(const QString &title) { m_title = title; }
    void clearTitle() { m_title.clear(); }
    QString title() const { return m_title; }

    /// The button Escape and the close box press in the next message boxes, set by a caller whose
    /// question's "Cancelar" goes on ("Ventas [Cancelar]") and cleared after it. None: the usual
    /// rule (Cancel, else No, else the only button).
    void setEscapeButton(Button button) { m_escape = button; }
    void clearEscapeButton() { m_escape = Button::None; }
    Button escapeButton() const { return m_escape; }

    /// Information with an OK button.
    void information(const QString &text) { message(text, Icon::Information, { Button::Ok }); }
    /// OK/Cancel confirmation; true on OK.
    bool confirm(const QString &text)
    {
        return message(text, Icon::Confirmation, { Button::Ok, Button::Cancel }) == Button::Ok;
    }
    /// Yes/No question; true on Yes.
    bool ask(const QString &text)
    {
        return message(text, Icon::Confirmation, { Button::Yes, Button::No }) == Button::Yes;
    }

private:
    QString m_title;
    Button m_escape = Button::None;
};

} // namespace Gui
