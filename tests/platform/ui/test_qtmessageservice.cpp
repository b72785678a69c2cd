/*
 * Drives Gui::QtMessageService the way a user would and checks both what is shown and what is
 * returned. Calls such as message() and guide() wait for the user, so a test first hands
 * ::Test::whenModal() a function that inspects the box and presses something, and only then makes
 * the call. In the opposite order nothing would dismiss the box and the call would not return.
 * hint() does not wait, so its test looks for the balloon afterwards. Widgets are found by object
 * name, which makes those names part of what is tested.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/input/keylistener.h"
#include "platform/ui/qtmessageservice.h"
#include "tests/platform/ui/modal.h"

using namespace Qt::Literals::StringLiterals;
using Gui::Button;
using Gui::Icon;

namespace {

struct ButtonCase
{
    Button button;
    const char *objectName;
    const char16_t *caption;
};

// These rows build the list of buttons, drive the caption checks and choose the button to press,
// so one added here is covered by all three. An & marks the mnemonic letter and is part of the
// text that button->text() returns.
const ButtonCase BUTTON_CASES[] = {
    { Button::Yes, "yesButton", u"&Si" },
    { Button::No, "noButton", u"&No" },
    { Button::Ok, "okButton", u"&Aceptar" },
    { Button::Cancel, "cancelButton", u"Cancelar" },
    { Button::Abort, "abortButton", u"&Borrar" },
    { Button::Retry, "retryButton", u"&Reinterar" },
    { Button::Ignore, "ignoreButton", u"&Ignorar" },
    { Button::All, "allButton", u"Todo" },
    { Button::NoToAll, "noToAllButton", u"No a Todo" },
    { Button::YesToAll, "yesToAllButton", u"Si a Todo" },
    { Button::Help, "helpButton", u"&Ayuda" },
};

// Shows a box with every button, checks each caption, and presses the one of the case.
TEST(QtMessageService, eachButtonShowsItsCaptionAndIsReturnedWhenPressed)
{
    Gui::Buttons all;
    for (const ButtonCase &c : BUTTON_CASES)
        all.append(c.button);

    // One box for each row, with all the buttons in it every time: 11 boxes, and the 11 captions
    // are compared in each.
    for (const ButtonCase &pressed : BUTTON_CASES) {
        SCOPED_TRACE(pressed.objectName);
        Gui::QtMessageService service;
        QStringList captions;
        ::Test::whenModal([&](QWidget *box) {
            for (const ButtonCase &c : BUTTON_CASES) {
                auto *button = box->findChild<QPushButton *>(QString::fromLatin1(c.objectName));
                // A missing button still adds an entry, so entry i keeps matching row i below and
                // the failure names the button that was not found.
                captions.append(button ? button->text() : u"<missing %1>"_s.arg(QString::fromLatin1(c.objectName)));
            }
            auto *target = box->findChild<QPushButton *>(QString::fromLatin1(pressed.objectName));
            // If the target is not there the box is closed all the same; otherwise message() would
            // keep waiting and the test would hang instead of failing.
            if (target)
                target->click();
            else
                box->close();
        });
        EXPECT_EQ(service.message(u"¿Continuar?"_s, Icon::Confirmation, all), pressed.button);
        // Stops here if the function never ran, because the loop below would then index an empty
        // list.
        ASSERT_EQ(captions.size(), std::size(BUTTON_CASES));
        for (std::size_t i = 0; i < std::size(BUTTON_CASES); ++i)
            EXPECT_EQ(captions.at(static_cast<qsizetype>(i)), QString::fromUtf16(BUTTON_CASES[i].caption));
    }
}

TEST(QtMessageService, showsTheIconOfTheKindAndOnlyTheButtonsAskedFor)
{
    const struct
    {
        Icon icon;
        QMessageBox::Icon shown;
    } cases[] = {
        { Icon::Information, QMessageBox::Information },
        { Icon::Confirmation, QMessageBox::Question },
        { Icon::Warning, QMessageBox::Warning },
        { Icon::Error, QMessageBox::Critical },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.icon));
        Gui::QtMessageService service;
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        qsizetype buttonCount = 0;
        QString text;
        ::Test::whenModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->icon();
            // Counted from the box itself, so a button added beyond the two that were asked for
            // would show up as a 3.
            buttonCount = box->buttons().size();
            text = box->text();
            box->findChild<QPushButton *>(u"noButton"_s)->click();
        });
        EXPECT_EQ(service.message(u"El folio 12 ya fue cobrado"_s, c.icon, { Button::Yes, Button::No }), Button::No);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(buttonCount, 2);
        EXPECT_EQ(text, u"El folio 12 ya fue cobrado"_s);
    }
}

TEST(QtMessageService, escapePressesCancelOrNo)
{
    // Escape gives Cancel where there is one, beside Ok as well as beside Abort, and No where
    // there is no Cancel. A box with Ok alone returns Ok.
    const struct
    {
        Gui::Buttons buttons;
        Button expected;
    } cases[] = {
        { { Button::Ok, Button::Cancel }, Button::Cancel },
        { { Button::Yes, Button::No }, Button::No },
        { { Button::Abort, Button::Cancel }, Button::Cancel },
        { { Button::Ok }, Button::Ok },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.expected));
        Gui::QtMessageService service;
        ::Test::whenModal([](QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); });
        EXPECT_EQ(service.message(u"texto"_s, Icon::Confirmation, c.buttons), c.expected);
    }
}

TEST(QtMessageService, titleIsTheCallersWhileSetAndTheProgramNameOtherwise)
{
    Gui::QtMessageService service;
    QString seen;
    // Used for both boxes. The title is read before the click because the click ends the box.
    auto pressOk = [&](QWidget *box) {
        seen = box->windowTitle();
        box->findChild<QPushButton *>(u"okButton"_s)->click();
    };

    service.setTitle(u"Usuarios [Borrar]"_s);
    ::Test::whenModal(pressOk);
    service.confirm(u"¿Borrar el usuario?"_s);
    EXPECT_EQ(seen, u"Usuarios [Borrar]"_s);

    // The same service is used on, so this shows that the title given above does not outlive
    // clearTitle().
    service.clearTitle();
    ::Test::whenModal(pressOk);
    service.information(u"Listo"_s);
    EXPECT_EQ(seen, u"Zorvel"_s);
}

TEST(QtMessageService, guideReturnsTheChosenTopicAndTheTypedText)
{
    Gui::QtMessageService service;
    QString description;
    ::Test::whenModal([&](QWidget *dialog) {
        description = dialog->findChild<QLabel *>(u"descriptionLabel"_s)->text();
        // Topics are numbered from 0 in the order of the list passed to guide(), so
        // topic1RadioButton stands for the second one, "Buscar x usuario", and the answer's topic
        // is 1.
        dialog->findChild<QRadioButton *>(u"topic1RadioButton"_s)->click();
        auto *edit = dialog->findChild<QLineEdit *>(u"requestEdit"_s);
        // Emptied first, so that the request can hold nothing but what is typed here.
        edit->clear();
        QTest::keyClicks(edit, u"JUAN"_s);
        // Return in the field accepts the prompt; no button is clicked in this test.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const auto answer = service.guide(u"Usuarios [Buscar]"_s, u"Introduzca el nombre ó el usuario a buscar"_s,
        { u"Buscar x nombre"_s, u"Buscar x usuario"_s });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->topic, 1);
    EXPECT_EQ(answer->request, u"JUAN"_s);
    EXPECT_EQ(description, u"Introduzca el nombre ó el usuario a buscar"_s);
}

TEST(QtMessageService, guideWithoutTopicsAnswersTopicZeroAndCancelAnswersNothing)
{
    Gui::QtMessageService service;
    ::Test::whenModal([](QWidget *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"requestEdit"_s), u"125"_s);
        dialog->findChild<QPushButton *>(u"okButton"_s)->click();
    });
    const auto answer = service.guide(u"Ventas [Buscar]"_s, u"Introduzca El Folio A Buscar"_s, {});
    ASSERT_TRUE(answer.has_value());
    // With an empty topic list there is nothing to choose, and the answer still carries a valid
    // index, 0.
    EXPECT_EQ(answer->topic, 0);
    EXPECT_EQ(answer->request, u"125"_s);

    ::Test::whenModal([](QWidget *dialog) { dialog->findChild<QPushButton *>(u"cancelButton"_s)->click(); });
    EXPECT_FALSE(service.guide(u"Ventas [Buscar]"_s, u"Introduzca El Folio A Buscar"_s, {}).has_value());
}

TEST(QtMessageService, hintAppearsBesideTheAnchorWithoutWaitingAndGoesOnClick)
{
    QWidget character;
    // Placed away from the left edge of the screen so the balloon has room on that side. With the
    // window at x = 500, the balloon's right edge may not go past 500.
    character.setGeometry(500, 200, 120, 120);
    character.show();
    Gui::QtMessageService service;
    service.setHintAnchor(&character);

    service.hint(u"Encendiendo la mesa 3"_s);

    QLabel *balloon = nullptr;
    // The balloon is a window of its own and not a child of the anchor, so it is looked for among
    // the top-level widgets. Hidden ones are skipped, since a balloon already dismissed may still
    // exist.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"hintBalloon" && w->isVisible())
            balloon = qobject_cast<QLabel *>(w);
    }
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->text(), u"Encendiendo la mesa 3"_s);
    EXPECT_LE(balloon->geometry().right(), character.geometry().left());
    QTest::mouseClick(balloon, Qt::LeftButton);
    EXPECT_FALSE(balloon->isVisible());
}

// A screen's capture (bar codes, table numbers) must not see what is typed into a box or the
// guide prompt opened over it, and sees keys again once the box is gone.
TEST(QtMessageService, noKeyCaptureSeesKeysWhileABoxOrTheGuideIsUp)
{
    // Does nothing with the keys: the test only compares its address with what listener.current()
    // returns.
    struct Screen final : Input::KeyCapture
    {
        void keyReleased(const QKeyEvent &) override { }
    } screen;
    Input::KeyListener listener;
    // Makes the screen the current capture for as long as the guard lives. It is declared after
    // the listener and the screen, so it is destroyed before either of them.
    const Input::CaptureGuard guard(listener, screen);
    Gui::QtMessageService service;
    service.setKeyListener(&listener);

    const struct
    {
        const char *what;
        // The answers of the calls are dropped, because this test only asks who is listening.
        std::function<void()> show;
    } cases[] = {
        { "message", [&] { service.message(u"Cobrar"_s, Icon::Information, { Button::Ok }); } },
        { "standard message", [&] { service.standardMessage(u"Aviso"_s); } },
        { "guide", [&] { service.guide(u"Ventas [Buscar]"_s, u"Folio"_s, {}); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the screen and not as null, so the check below fails if no box ever came up to
        // overwrite it.
        Input::KeyCapture *whileUp = &screen;
        ::Test::whenModal([&](QWidget *box) {
            whileUp = listener.current();
            box->close();
        });
        c.show();
        EXPECT_EQ(whileUp, nullptr);
        EXPECT_EQ(listener.current(), &screen);
    }
}

} // namespace
