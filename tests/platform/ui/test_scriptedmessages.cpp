/*
 * Checks ::Test::ScriptedMessages, which replies from answers queued beforehand and records what
 * it was asked to show. Tests of wrong use wrap a small block in EXPECT_NONFATAL_FAILURE, which
 * passes only if the block reports one nonfatal failure containing the given words. The object is
 * created inside that block, so a failure reported when it is destroyed is caught as well.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/scriptedmessages.h"

using namespace Qt::Literals::StringLiterals;
using Gui::Button;
using Gui::Icon;

namespace {

TEST(ScriptedMessages, recordsTextsWithIconButtonsAndTitleAndAnswersFromTheQueue)
{
    ::Test::ScriptedMessages messages;
    // Has to be queued before the question, since message() returns its reply at once.
    messages.answer(Button::Abort);
    messages.setTitle(u"Usuarios [Borrar]"_s);
    EXPECT_EQ(messages.message(u"¿Borrar?"_s, Icon::Confirmation, { Button::Abort, Button::Cancel }), Button::Abort);
    messages.clearTitle();
    messages.information(u"Listo"_s);

    ASSERT_EQ(messages.entries().size(), 2);
    const auto &question = messages.entries().at(0);
    EXPECT_EQ(question.text, u"¿Borrar?"_s);
    EXPECT_EQ(question.icon, Icon::Confirmation);
    EXPECT_EQ(question.buttons, Gui::Buttons({ Button::Abort, Button::Cancel }));
    EXPECT_EQ(question.title, u"Usuarios [Borrar]"_s);
    // Each entry keeps the title in force at its own call: clearTitle() empties it for the second
    // and leaves the first untouched.
    EXPECT_EQ(messages.last().title, QString());
    EXPECT_EQ(messages.texts(), QStringList({ u"¿Borrar?"_s, u"Listo"_s }));
}

TEST(ScriptedMessages, anUnansweredQuestionFailsWithItsText)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ::Test::ScriptedMessages messages;
            messages.ask(u"¿Desea cerrar la mesa 4?"_s);
        },
        "¿Desea cerrar la mesa 4?");
    EXPECT_NONFATAL_FAILURE(
        {
            ::Test::ScriptedMessages messages;
            messages.guide(u"Ventas [Buscar]"_s, u"Introduzca El Folio A Buscar"_s, {});
        },
        "Ventas [Buscar]");
}

TEST(ScriptedMessages, wrongOrLeftoverAnswersFail)
{
    // The queued Abort is not among the buttons of an ask(), so the question fails instead of
    // returning it.
    EXPECT_NONFATAL_FAILURE(
        {
            ::Test::ScriptedMessages messages;
            messages.answer(Button::Abort);
            messages.ask(u"¿Seguro?"_s);
        },
        "not a button");
    EXPECT_NONFATAL_FAILURE(
        {
            ::Test::ScriptedMessages messages;
            messages.answer(Button::Yes);
            messages.information(u"Un aviso no consume respuestas"_s);
        },
        "never asked for");
}

TEST(ScriptedMessages, guideAnswersComeInOrderAndCancelIsNothing)
{
    ::Test::ScriptedMessages messages;
    // Replies leave the queue in the order they were put in; std::nullopt stands for a cancelled
    // prompt.
    messages.answerGuide(1, u"JU"_s);
    messages.answerGuide(std::nullopt);
    const auto first = messages.guide(u"Usuarios [Buscar]"_s, u"Introduzca"_s, { u"a"_s, u"b"_s });
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->topic, 1);
    EXPECT_EQ(first->request, u"JU"_s);
    EXPECT_FALSE(messages.guide(u"Usuarios [Buscar]"_s, u"Introduzca"_s, { u"a"_s, u"b"_s }).has_value());
    EXPECT_EQ(messages.entries().at(0).topics, QStringList({ u"a"_s, u"b"_s }));
    EXPECT_EQ(messages.entries().at(0).title, u"Usuarios [Buscar]"_s);
}

} // namespace
