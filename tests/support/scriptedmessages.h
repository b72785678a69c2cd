#pragma once

#include <optional>

#include <QList>
#include <QQueue>
#include <QString>

#include "platform/ui/messageservice.h"

namespace Test {

/// A message service for tests: records every text with its icon, buttons and the title in
/// force, and answers questions from a queue. A message with one button needs no answer;
/// a question (two or more buttons) or a guide prompt with nothing queued fails the running
/// test with its text and answers Button::None / cancel. Answers left unused when the
/// service is destroyed fail the test too: the question they were meant for never came.
class ScriptedMessages final : public Gui::MessageService
{
public:
    enum class Kind
    {
        Message,
        Guide,
        Hint,
        Standard
    };

    struct Entry
    {
        Kind kind = Kind::Message;
        QString text; ///< the message; for a guide, its description
        Gui::Icon icon = Gui::Icon::Information;
        Gui::Buttons buttons;
        QString title; ///< title() at the time; for a guide, its own title
        QStringList topics; ///< guide only
        Gui::Button answer = Gui::Button::None; ///< what the service answered (messages)
    };

    ScriptedMessages() = default;
    ~ScriptedMessages() override;
    Q_DISABLE_COPY_MOVE(ScriptedMessages)

    /// Queues the button the next question presses.
    void answer(Gui::Button button);
    /// Queues what the next guide prompt returns; nullopt cancels it.
    void answerGuide(std::optional<Gui::GuideAnswer> answer);
    void answerGuide(int topic, const QString &request) { answerGuide(Gui::GuideAnswer { topic, request }); }

    Gui::Button message(const QString &text, Gui::Icon icon, const Gui::Buttons &buttons) override;
    std::optional<Gui::GuideAnswer> guide(const QString &title, const QString &description, const QStringList &topics,
        const QString &request = {}) override;
    void hint(const QString &text) override;
    void standardMessage(const QString &text, Gui::Icon icon = Gui::Icon::Information) override;

    /// Everything shown, in order.
    const QList<Entry> &entries() const { return m_entries; }
    /// The texts shown, in order.
    QStringList texts() const;
    /// The last entry; fails the test and returns an empty entry when nothing was shown.
    Entry last() const;
    /// Whether a text was shown (exactly).
    bool shown(const QString &text) const { return texts().contains(text); }
    /// Answers still queued.
    qsizetype pendingAnswers() const { return m_answers.size() + m_guideAnswers.size(); }
    /// Forgets what was shown (the queues stay).
    void clearEntries() { m_entries.clear(); }

private:
    QList<Entry> m_entries;
    QQueue<Gui::Button> m_answers;
    QQueue<std::optional<Gui::GuideAnswer>> m_guideAnswers;
};

/// Readable names for failure messages.
QString toString(Gui::Button button);

} // namespace Test
