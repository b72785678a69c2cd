/*
 * Stands in for the user in a test: what is shown is recorded as entries, and questions take their
 * replies from queues the test fills beforehand. Buttons and guide answers wait in separate
 * queues, each first in, first out, so their order relative to each other does not matter. Trouble
 * is reported with ADD_FAILURE, which marks the test failed but lets it run on, so the methods
 * still have to return a value.
 */
#include "tests/support/scriptedmessages.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace Test {

QString toString(Gui::Button button)
{
    switch (button) {
    case Gui::Button::None: return u"None"_s;
    case Gui::Button::Yes: return u"Yes"_s;
    case Gui::Button::No: return u"No"_s;
    case Gui::Button::Ok: return u"Ok"_s;
    case Gui::Button::Cancel: return u"Cancel"_s;
    case Gui::Button::Abort: return u"Abort"_s;
    case Gui::Button::Retry: return u"Retry"_s;
    case Gui::Button::TryAgain: return u"TryAgain"_s;
    case Gui::Button::Ignore: return u"Ignore"_s;
    case Gui::Button::All: return u"All"_s;
    case Gui::Button::NoToAll: return u"NoToAll"_s;
    case Gui::Button::YesToAll: return u"YesToAll"_s;
    case Gui::Button::Help: return u"Help"_s;
    }
    // Reached only by a value outside the listed ones. Without a default label, compilers can warn
    // when an enumerator has no case.
    return u"?"_s;
}

ScriptedMessages::~ScriptedMessages()
{
    if (!m_answers.isEmpty() || !m_guideAnswers.isEmpty()) {
        ADD_FAILURE() << "ScriptedMessages: " << m_answers.size() << " answer(s) and " << m_guideAnswers.size()
                      << " guide answer(s) were queued but never asked for";
    }
}

void ScriptedMessages::answer(Gui::Button button)
{
    m_answers.enqueue(button);
}

void ScriptedMessages::answerGuide(std::optional<Gui::GuideAnswer> answer)
{
    m_guideAnswers.enqueue(std::move(answer));
}

Gui::Button ScriptedMessages::message(const QString &text, Gui::Icon icon, const Gui::Buttons &buttons)
{
    Entry entry { Kind::Message, text, icon, buttons, title(), {}, Gui::Button::None };
    // With no button or just one there is nothing to choose, so the queue stays untouched. If Yes
    // and No are offered and Cancel is queued, the last branch takes Cancel off the queue, fails
    // the test and still returns Cancel.
    if (buttons.size() <= 1) {
        entry.answer = buttons.isEmpty() ? Gui::Button::Ok : buttons.first();
    } else if (m_answers.isEmpty()) {
        ADD_FAILURE() << "Unanswered question: \"" << text.toStdString() << "\"";
    } else {
        entry.answer = m_answers.dequeue();
        if (!buttons.contains(entry.answer)) {
            ADD_FAILURE() << "The queued answer " << toString(entry.answer).toStdString()
                          << " is not a button of the question \"" << text.toStdString() << "\"";
        }
    }
    m_entries.append(entry);
    return entry.answer;
}

std::optional<Gui::GuideAnswer> ScriptedMessages::guide(
    const QString &guideTitle, const QString &description, const QStringList &topics, const QString &request)
{
    Q_UNUSED(request)
    m_entries.append(
        Entry { Kind::Guide, description, Gui::Icon::Information, {}, guideTitle, topics, Gui::Button::None });
    // A queued nullopt is a cancel the test asked for, while an empty queue is a failure; the
    // caller sees nullopt either way.
    if (m_guideAnswers.isEmpty()) {
        ADD_FAILURE() << "Unanswered guide prompt: \"" << guideTitle.toStdString() << "\" / \""
                      << description.toStdString() << "\"";
        return std::nullopt;
    }
    std::optional<Gui::GuideAnswer> reply = m_guideAnswers.dequeue();
    // The topic is checked only when the guide offers some: with three topics, 0 to 2 pass and 3
    // fails the test. A cancel carries no topic and skips the check.
    if (reply && !topics.isEmpty() && (reply->topic < 0 || reply->topic >= topics.size())) {
        ADD_FAILURE() << "The queued guide answer chooses topic " << reply->topic << " of " << topics.size() << " in \""
                      << guideTitle.toStdString() << "\"";
    }
    return reply;
}

void ScriptedMessages::hint(const QString &text)
{
    m_entries.append(Entry { Kind::Hint, text, Gui::Icon::Information, {}, title(), {}, Gui::Button::None });
}

void ScriptedMessages::standardMessage(const QString &text, Gui::Icon icon)
{
    m_entries.append(Entry { Kind::Standard, text, icon, { Gui::Button::Ok }, {}, {}, Gui::Button::Ok });
}

QStringList ScriptedMessages::texts() const
{
    QStringList result;
    for (const Entry &entry : m_entries)
        result.append(entry.text);
    return result;
}

ScriptedMessages::Entry ScriptedMessages::last() const
{
    if (m_entries.isEmpty()) {
        ADD_FAILURE() << "ScriptedMessages: nothing was shown";
        return {};
    }
    return m_entries.last();
}

} // namespace Test
