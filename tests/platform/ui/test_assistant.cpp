/*
 * Checks the animated character widget, from the file that describes a character to what ends up
 * on screen. The shipped characters are loaded from the source tree, while the finer cases use a
 * tiny one written to a temporary folder, with a picture strip and a text file that the fixture
 * produces. Loading comes first in each widget test, then playing by a number that starts at 1,
 * and the end of an animation arrives as a signal through the event loop.
 */
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/ui/assistant.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The macro has to be a string literal, because it is joined to the rest at compile time.
const QString PROGRAM_FOLDER = QStringLiteral(ZORVEL_SOURCE_DIR "/resources/");

// A character of three 10x10 frames whose animations run in a few milliseconds.
class TinyCharacter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three frames of 10 pixels side by side make the 30 pixel width. The picture is saved
        // beside the character file, which names it without a folder.
        QImage strip(30, 10, QImage::Format_ARGB32);
        strip.fill(Qt::blue);
        ASSERT_TRUE(strip.save(m_dir.filePath(u"Tiny.png"_s)));
    }

    // Each call replaces the previous content under the same path. The file is closed on return,
    // so a reader that gets the path sees all of it. ASSERT cannot be used here because the method
    // returns a value.
    QString write(const QByteArray &content)
    {
        const QString path = m_dir.filePath(u"Tiny.AAl"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // The trailing newline lets a test append sections directly. With three frames, the valid
    // frame numbers are 0 to 2.
    static constexpr const char *HEAD = "[Character]\nName=Tiny\nPicture=Tiny.png\nFrameSize=10x10\nFrames=3\n";
    QTemporaryDir m_dir;
};

TEST(ShippedCharacters, theFourCharactersLoadWithTheirAnimations)
{
    for (const char16_t *n : { u"Merlin", u"Genie", u"Peedy", u"Robby" }) {
        const QString name = QString::fromUtf16(n);
        SCOPED_TRACE(name.toStdString());
        Gui::Assistant assistant;
        ASSERT_TRUE(assistant.setCharacterFile(PROGRAM_FOLDER + name + u".AAl"_s))
            << assistant.lastError().toStdString();
        EXPECT_EQ(assistant.characterName(), name);
        // The start-up greets with animation 16.
        ASSERT_GE(assistant.animationCount(), 16);
        EXPECT_NE(assistant.exitType(16), 0);
        // The loop sets one of these two per animation: exit type 0 stays on its last frame, any
        // other returns to rest.
        bool staying = false;
        bool returning = false;
        for (int i = 1; i <= assistant.animationCount(); ++i) {
            EXPECT_FALSE(assistant.animationName(i).isEmpty()) << i;
            (assistant.exitType(i) == 0 ? staying : returning) = true;
        }
        EXPECT_TRUE(staying && returning) << "both kinds of exit are offered";
        // grab() renders the widget without showing it. A centre pixel that is not fully
        // transparent proves that something was painted.
        const QImage rest = assistant.grab().toImage();
        EXPECT_NE(rest.pixelColor(rest.width() / 2, rest.height() / 2).alpha(), 0) << "the rest frame is drawn";
    }
}

TEST(Assistant, aMissingCharacterFileLeavesNoCharacterAndStaysHidden)
{
    Gui::Assistant assistant;
    // A good character is loaded first, so the failed load has to drop it and not merely leave an
    // empty widget empty.
    ASSERT_TRUE(assistant.setCharacterFile(PROGRAM_FOLDER + u"Merlin.AAl"_s));
    EXPECT_FALSE(assistant.setCharacterFile(PROGRAM_FOLDER + u"Nadie.AAl"_s));
    EXPECT_FALSE(assistant.hasCharacter());
    EXPECT_TRUE(assistant.characterName().isEmpty());
    EXPECT_EQ(assistant.animationCount(), 0);
    EXPECT_FALSE(assistant.play(16));
    // Zero is also the type of an animation that stays, so this value alone does not tell whether
    // the animation exists.
    EXPECT_EQ(assistant.exitType(1), 0);
    assistant.show();
    EXPECT_FALSE(assistant.isVisible());
    EXPECT_FALSE(assistant.lastError().isEmpty());
}

TEST_F(TinyCharacter, malformedCharacterFilesAreRefused)
{
    // Each content breaks one rule. Four frames of 10 pixels would need 40 where the picture has
    // 30, and step 3:10 names frame 3 where the last is 2.
    const struct
    {
        const char *what;
        QByteArray content;
    } cases[] = {
        { "no character section", "[Animation]\nName=A\nExit=1\nFrames=0:10\n" },
        { "no name", "[Character]\nPicture=Tiny.png\nFrameSize=10x10\nFrames=3\n" },
        { "missing picture", "[Character]\nName=Tiny\nPicture=Otro.png\nFrameSize=10x10\nFrames=3\n" },
        { "picture outside the folder", "[Character]\nName=Tiny\nPicture=../Tiny.png\nFrameSize=10x10\nFrames=3\n" },
        { "more frames than the picture holds",
            "[Character]\nName=Tiny\nPicture=Tiny.png\nFrameSize=10x10\nFrames=4\n" },
        { "bad frame size", "[Character]\nName=Tiny\nPicture=Tiny.png\nFrameSize=10\nFrames=3\n" },
        { "frame that does not exist", QByteArray(HEAD) + "[Animation]\nName=A\nExit=1\nFrames=0:10 3:10\n" },
        { "step without time", QByteArray(HEAD) + "[Animation]\nName=A\nExit=1\nFrames=0\n" },
        { "step of no time", QByteArray(HEAD) + "[Animation]\nName=A\nExit=1\nFrames=0:0\n" },
        { "animation without steps", QByteArray(HEAD) + "[Animation]\nName=A\nExit=1\n" },
        { "exit that is not a number", QByteArray(HEAD) + "[Animation]\nName=A\nExit=si\nFrames=0:10\n" },
        { "unknown section", QByteArray(HEAD) + "[Sonidos]\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The reader throws, whereas setCharacterFile() reports the failure by returning false and
        // filling lastError().
        EXPECT_THROW(Gui::readCharacterFile(write(c.content)), Gui::CharacterError);
    }
}

TEST_F(TinyCharacter, animationsEndOnTheRestFrameOrStayOnTheirLastByExitType)
{
    Gui::Assistant assistant;
    // A step is frame:time, so both animations show frame 1 and then frame 2, and differ only in
    // their exit type.
    ASSERT_TRUE(assistant.setCharacterFile(write(QByteArray(HEAD)
        + "[Animation]\nName=Vuelve\nExit=1\nFrames=1:1 2:1\n"
          "[Animation]\nName=Se queda\nExit=0\nFrames=1:1 2:1\n")))
        << assistant.lastError().toStdString();
    ASSERT_EQ(assistant.animationCount(), 2);
    EXPECT_EQ(assistant.exitType(1), 1);
    EXPECT_EQ(assistant.exitType(2), 0);
    EXPECT_EQ(assistant.exitType(3), 0);
    EXPECT_FALSE(assistant.play(0));
    EXPECT_FALSE(assistant.play(3));

    // Connected before play() so that the signal cannot be missed. wait() runs the event loop that
    // the animation needs, for at most five seconds.
    QSignalSpy finished(&assistant, &Gui::Assistant::animationFinished);
    ASSERT_TRUE(assistant.play(1));
    EXPECT_EQ(assistant.playing(), 1);
    // No events have been processed since play(), so the first step must already be set by the
    // call itself.
    EXPECT_EQ(assistant.currentFrame(), 1);
    ASSERT_TRUE(finished.wait(5000));
    // Taking the entry out leaves the list empty, so the later takeFirst() reads the second
    // animation's number.
    EXPECT_EQ(finished.takeFirst().at(0).toInt(), 1);
    // Exit type 1 goes back to frame 0, the rest frame, while the second animation below remains
    // on frame 2.
    EXPECT_EQ(assistant.currentFrame(), 0);
    EXPECT_EQ(assistant.playing(), 0);

    ASSERT_TRUE(assistant.play(2));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.takeFirst().at(0).toInt(), 2);
    EXPECT_EQ(assistant.currentFrame(), 2);
}

TEST_F(TinyCharacter, aRightClickPopsUpTheAttachedMenu)
{
    Gui::Assistant assistant;
    // The header alone is a valid character: animations are optional.
    ASSERT_TRUE(assistant.setCharacterFile(write(HEAD)));
    assistant.show();
    QMenu menu;
    menu.addAction(u"&Ocultar"_s);
    assistant.setContextMenu(&menu);

    // The event carries the same point in widget and in screen coordinates. sendEvent() delivers
    // it directly, and the menu must still be open when it returns, so the handler cannot wait for
    // the menu to close.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), assistant.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&assistant, &event);
    EXPECT_TRUE(menu.isVisible());
    menu.close();
}

} // namespace
