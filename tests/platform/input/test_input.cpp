/*
 * Drives the keyboard captures behind the table number shortcut and the barcode reader with
 * simulated keys. A KeyListener passes what it sees to the capture on top of its stack, which a
 * CaptureGuard puts there and takes away, while the focused control still receives the same keys.
 * The captures collect characters in a buffer, report it on Enter and drop it when its timer runs
 * out. The fixtures hand them a ManualTimer, so time passes just where a test calls advance(); the
 * real QtBufferTimer is tried on its own at the end.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/input/barcodecapture.h"
#include "platform/input/keylistener.h"
#include "platform/input/tablenumbercapture.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

/// A buffer timer the test moves by hand.
class ManualTimer final : public Input::BufferTimer
{
public:
    void setTimeout(std::function<void()> timeout) override { m_timeout = std::move(timeout); }
    void start(std::chrono::milliseconds interval) override
    {
        m_active = true;
        m_left = interval;
        // Lets a test tell a timer left running from one started again, which isActive() cannot
        // show.
        ++starts;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    // Time does not count for a stopped timer. Reaching zero exactly is enough to fire: from 3000
    // ms, steps of 2000 and 999 leave 1 ms, and one more runs it out.
    void advance(std::chrono::milliseconds by)
    {
        if (!m_active)
            return;
        m_left -= by;
        if (m_left <= 0ms) {
            // Cleared before the callback, which therefore finds the timer idle and may start it
            // again.
            m_active = false;
            m_timeout();
        }
    }
    int starts = 0;

private:
    std::function<void()> m_timeout;
    bool m_active = false;
    std::chrono::milliseconds m_left { 0 };
};

/// One key as a keyboard sends it: a press and a release, or a held key's auto-repeat.
struct Key
{
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int repeats = 0; ///< auto-repeated press/release pairs while held
};

// Qt's codes for letters are those of the capitals, so 'a' becomes Qt::Key_A while its text stays
// "a", as a keyboard without Shift sends it.
Key key(char c)
{
    return { Qt::Key(QChar::fromLatin1(c).toUpper().unicode()), QString(QChar::fromLatin1(c)) };
}
// Same key code and text as the digit of the main row; the keypad modifier is all that tells them
// apart.
Key keypad(char digit)
{
    return { Qt::Key(Qt::Key_0 + (digit - '0')), QString(QChar::fromLatin1(digit)), Qt::KeypadModifier };
}
const Key ENTER { Qt::Key_Return, u"\r"_s };
const Key KEYPAD_ENTER { Qt::Key_Enter, u"\r"_s, Qt::KeypadModifier };

std::vector<Key> typed(const char *text)
{
    std::vector<Key> keys;
    for (const char *c = text; *c; ++c)
        keys.push_back(key(*c));
    return keys;
}

/// A line edit that also counts the key releases it gets (a line edit ignores them itself).
class RecordingEdit final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    int releases = 0;

protected:
    void keyReleaseEvent(QKeyEvent *event) override
    {
        // Auto-repeat sends a release before each repeated press; leaving those out makes the
        // count one per physical key.
        if (!event->isAutoRepeat())
            ++releases;
        QLineEdit::keyReleaseEvent(event);
    }
};

/// A screen with a focused line edit, as the table and sale windows have.
class Screen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&m_window);
        m_edit = new RecordingEdit(&m_window);
        layout->addWidget(m_edit);
        m_window.show();
        m_window.activateWindow();
        // The window must be shown and active first: type() needs its native window handle, and
        // the edit cannot hold the focus in an inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_edit->setFocus();
        ASSERT_TRUE(m_edit->hasFocus());
    }

    /// Sends the keys through the window system, as a keyboard's keys arrive: the window gets
    /// them first and hands them to the focused control.
    static void type(QWidget *window, const std::vector<Key> &keys)
    {
        // A held key is one real press, then release and press pairs marked as auto-repeat, then
        // one real release. With 3 repeats the edit gets four presses, and so four characters, but
        // a single release that counts.
        for (const Key &k : keys) {
            QTest::simulateEvent(window->windowHandle(), true, k.key, k.modifiers, k.text, false);
            for (int i = 0; i < k.repeats; ++i) {
                QTest::simulateEvent(window->windowHandle(), false, k.key, k.modifiers, k.text, true);
                QTest::simulateEvent(window->windowHandle(), true, k.key, k.modifiers, k.text, true);
            }
            QTest::simulateEvent(window->windowHandle(), false, k.key, k.modifiers, k.text, false);
        }
    }
    void type(const std::vector<Key> &keys) { type(&m_window, keys); }

    // Declared before the window, so it outlives the window and the edit in it.
    Input::KeyListener m_listener;
    QWidget m_window;
    RecordingEdit *m_edit = nullptr;
};

class TableNumberShortcut : public Screen
{
protected:
    void SetUp() override
    {
        Screen::SetUp();
        auto timer = std::make_unique<ManualTimer>();
        // The capture takes the timer over in the next line; this plain pointer is for moving the
        // time and is valid as long as m_capture lives.
        m_timer = timer.get();
        m_capture = std::make_unique<Input::TableNumberCapture>(nullptr, std::move(timer));
        QObject::connect(m_capture.get(), &Input::TableNumberCapture::tableNumberEntered, m_capture.get(),
            [this](int number) { m_tables.push_back(number); });
        m_guard = std::make_unique<Input::CaptureGuard>(m_listener, *m_capture);
    }
    void TearDown() override
    {
        // The guard goes first because it refers to the capture and has to take it off the
        // listener while it still exists.
        m_guard.reset();
        m_capture.reset();
    }

    ManualTimer *m_timer = nullptr;
    std::unique_ptr<Input::TableNumberCapture> m_capture;
    std::unique_ptr<Input::CaptureGuard> m_guard;
    std::vector<int> m_tables;
};

TEST_F(TableNumberShortcut, DigitsAndEnterGiveTheTableAndTheFocusedEditGetsEveryKey)
{
    struct Case
    {
        const char *name;
        std::vector<Key> keys;
        std::vector<int> tables;
        QString edit; ///< what the focused line edit holds afterwards
    };
    // Each case gives the keys, the table numbers that must be reported and the text the edit must
    // show. The two differ where the capture is stricter than the edit: keypad digits, letters and
    // repeats are typed but not collected, so keypad 3, 4, keypad 5, Enter is table 4 although the
    // edit reads 345.
    const Case cases[] = {
        { "1, 2, Enter", { key('1'), key('2'), ENTER }, { 12 }, u"12"_s },
        { "keypad Enter ends it too", { key('7'), KEYPAD_ENTER }, { 7 }, u"7"_s },
        { "keypad digits are ignored", { keypad('3'), key('4'), keypad('5'), ENTER }, { 4 }, u"345"_s },
        { "only keypad digits: Enter finds nothing", { keypad('3'), ENTER }, {}, u"3"_s },
        { "a held key counts once", { { Qt::Key_8, u"8"_s, Qt::NoModifier, 3 }, ENTER }, { 8 }, u"8888"_s },
        { "Enter with nothing typed", { ENTER }, {}, QString() },
        { "letters are no digits", { key('a'), key('2'), ENTER }, { 2 }, u"a2"_s },
        { "table 0 is no table", { key('0'), ENTER }, {}, u"0"_s },
        { "two numbers in a row", { key('3'), ENTER, key('1'), key('5'), ENTER }, { 3, 15 }, u"315"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_tables.clear();
        m_edit->clear();
        m_edit->releases = 0;
        type(c.keys);
        EXPECT_EQ(m_tables, c.tables);
        EXPECT_EQ(m_edit->text(), c.edit);
        // One real release per key, however long it was held: the capture must not swallow any.
        EXPECT_EQ(m_edit->releases, static_cast<int>(c.keys.size()));
        // Reporting a table has to empty the buffer; a case that reports none may leave something
        // in it.
        EXPECT_TRUE(m_capture->buffer().isEmpty() || c.tables.empty());
        // Runs out a timer that is still going, so that no digit is carried into the next case.
        m_timer->advance(Input::BufferedCapture::BUFFER_LIFETIME);
    }
}

TEST_F(TableNumberShortcut, BufferIsEmptiedThreeSecondsAfterItsFirstDigit)
{
    type({ key('1') });
    // The first digit starts the time, and the digits after it use up what is left: 2000 and 999
    // ms make 2999, with "12" still there, and the last millisecond empties it.
    EXPECT_EQ(m_timer->starts, 1);
    m_timer->advance(2000ms);
    type({ key('2') }); // does not start the time again
    EXPECT_EQ(m_timer->starts, 1);
    m_timer->advance(999ms);
    EXPECT_EQ(m_capture->buffer(), u"12"_s);
    m_timer->advance(1ms);
    EXPECT_TRUE(m_capture->buffer().isEmpty());
    type({ ENTER });
    EXPECT_TRUE(m_tables.empty());

    // 1, a pause of three seconds, 2, Enter: table 2.
    type({ key('1') });
    m_timer->advance(3000ms);
    type({ key('2'), ENTER });
    EXPECT_EQ(m_tables, std::vector<int> { 2 });
    // Enter used the buffer up, so its timer must not stay behind and cut short the next number.
    EXPECT_FALSE(m_timer->isActive());
}

TEST_F(TableNumberShortcut, KeysSentStraightToTheFocusedControlAreSeenOnce)
{
    // QTest's widget path skips the window: the edit gets the key and its parents get it while
    // nobody accepts it. Still one digit per key.
    QTest::keyClicks(m_edit, u"21"_s);
    QTest::keyClick(m_edit, Qt::Key_Return);
    EXPECT_EQ(m_tables, std::vector<int> { 21 });
    EXPECT_EQ(m_edit->text(), u"21"_s);
}

TEST_F(TableNumberShortcut, DialogOverTheScreenKeepsItsKeysAndTheShortcutWorksAfterwards)
{
    {
        QDialog dialog(&m_window);
        auto *edit = new QLineEdit(&dialog);
        // A guard without a capture puts an empty entry on top. The dialog is a child of the
        // screen's window, and without this entry its keys could count for the capture below.
        // Being declared after the dialog, the guard is gone before the dialog is.
        const Input::CaptureGuard nothing(m_listener);
        EXPECT_EQ(m_listener.current(), nullptr);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        type(&dialog, { key('4'), key('2'), ENTER });
        EXPECT_EQ(edit->text(), u"42"_s);
        EXPECT_TRUE(m_tables.empty());
        EXPECT_TRUE(m_capture->buffer().isEmpty());
    }
    // The screen needs to be active and its edit focused again before keys can be typed into it.
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    m_edit->setFocus();
    type({ key('9'), ENTER });
    EXPECT_EQ(m_tables, std::vector<int> { 9 });
}

class BarcodeReader : public Screen
{
protected:
    void SetUp() override
    {
        Screen::SetUp();
        auto timer = std::make_unique<ManualTimer>();
        // As with the table shortcut, the capture becomes the owner and the test keeps a plain
        // pointer to move the time.
        m_timer = timer.get();
        m_capture = std::make_unique<Input::BarcodeCapture>(nullptr, std::move(timer));
        QObject::connect(m_capture.get(), &Input::BarcodeCapture::codeRead, m_capture.get(),
            [this](const QString &code) { m_codes.push_back(code); });
        m_guard = std::make_unique<Input::CaptureGuard>(m_listener, *m_capture);
    }
    void TearDown() override
    {
        // Same order as in the table fixture: off the listener first, then destroyed.
        m_guard.reset();
        m_capture.reset();
    }

    ManualTimer *m_timer = nullptr;
    std::unique_ptr<Input::BarcodeCapture> m_capture;
    std::unique_ptr<Input::CaptureGuard> m_guard;
    std::vector<QString> m_codes;
};

// Joins key sequences, so that a case can read as typed text followed by Enter. The left side is a
// copy, which leaves the operands as they were.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(BarcodeReader, CollectsTheCodeOfKeySequences)
{
    struct Case
    {
        const char *name;
        std::vector<Key> keys;
        std::vector<QString> codes;
    };
    const Key shiftA { Qt::Key_A, u"A"_s, Qt::ShiftModifier };
    const Key underscore { Qt::Key_Underscore, u"_"_s, Qt::ShiftModifier };
    // The buffer holds at most thirteen characters and keeps the first ones: of 12345678901234 the
    // final 4 is lost. Letters are stored as capitals, so a, b, Shift+A, underscore, 1 reads
    // ABA_1. Other signs and keypad digits are passed over without ending the code.
    const Case cases[] = {
        { "thirteen digits", typed("7501234567890") + std::vector { ENTER }, { u"7501234567890"_s } },
        { "letters of either case as capitals", typed("ab") + std::vector { shiftA, underscore, key('1'), ENTER },
            { u"ABA_1"_s } },
        { "keypad digits are dropped", { key('1'), keypad('2'), key('3'), ENTER }, { u"13"_s } },
        { "keypad Enter ends it", typed("55") + std::vector { KEYPAD_ENTER }, { u"55"_s } },
        { "a held key counts once", { key('4'), { Qt::Key_6, u"6"_s, Qt::NoModifier, 4 }, ENTER }, { u"46"_s } },
        { "fourteen characters are cut to thirteen", typed("12345678901234") + std::vector { ENTER },
            { u"1234567890123"_s } },
        { "Enter with an empty buffer", { ENTER }, {} },
        { "punctuation is dropped", typed("12-3.4") + std::vector { ENTER }, { u"1234"_s } },
        { "two codes read one after the other",
            typed("11") + std::vector { ENTER } + typed("22") + std::vector { ENTER }, { u"11"_s, u"22"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_codes.clear();
        type(c.keys);
        EXPECT_EQ(m_codes, c.codes);
        // Holds for every case here, since each ends with Enter.
        EXPECT_TRUE(m_capture->buffer().isEmpty());
    }
}

TEST_F(BarcodeReader, TheFocusedEditGetsTheKeysAsTyped)
{
    type(typed("ab_9") + std::vector { ENTER });
    EXPECT_EQ(m_edit->text(), u"ab_9"_s);
    // Four characters and Enter. The capitals belong to the capture's copy alone; the edit keeps
    // the text as typed.
    EXPECT_EQ(m_edit->releases, 5);
    EXPECT_EQ(m_codes, std::vector<QString> { u"AB_9"_s });
}

TEST_F(BarcodeReader, PartialCodeIsThrownAwayAndALaterEnterDoesNothing)
{
    type(typed("12"));
    // The time runs out between the digits and Enter, so there is nothing left to report.
    m_timer->advance(Input::BufferedCapture::BUFFER_LIFETIME);
    type({ ENTER });
    EXPECT_TRUE(m_codes.empty());
}

TEST_F(BarcodeReader, CodeTypedIntoADialogOverTheScreenNeverReachesTheBuffer)
{
    {
        QDialog dialog(&m_window);
        auto *edit = new QLineEdit(&dialog);
        const Input::CaptureGuard nothing(m_listener);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        type(&dialog, typed("7501234567890"));
        // Looked at before Enter, because Enter empties the buffer and a check after it would
        // prove nothing.
        EXPECT_TRUE(m_capture->buffer().isEmpty());
        type(&dialog, { ENTER });
        EXPECT_EQ(edit->text(), u"7501234567890"_s);
    }
    EXPECT_TRUE(m_codes.empty());
    // With the dialog's guard gone, the capture below is on top again without being registered
    // anew.
    EXPECT_EQ(m_listener.current(), m_capture.get());
}

TEST(CaptureGuard, OnlyTheTopCaptureSeesKeysAndGuardsRemoveTheirOwnEntry)
{
    Input::KeyListener listener;
    Input::BarcodeCapture a;
    Input::BarcodeCapture b;
    auto first = std::make_unique<Input::CaptureGuard>(listener, a);
    EXPECT_EQ(listener.current(), &a);
    auto second = std::make_unique<Input::CaptureGuard>(listener, b);
    EXPECT_EQ(listener.current(), &b);
    {
        const Input::CaptureGuard nothing(listener);
        EXPECT_EQ(listener.current(), nullptr);
        // The empty entry counts too: a, b and the one without a capture.
        EXPECT_EQ(listener.depth(), 3);
    }
    EXPECT_EQ(listener.current(), &b);
    first.reset(); // out of order: b stays on top
    EXPECT_EQ(listener.current(), &b);
    EXPECT_EQ(listener.depth(), 1);
    second.reset();
    EXPECT_EQ(listener.current(), nullptr);
    EXPECT_EQ(listener.depth(), 0);

    // A null listener has to be accepted, both here and when the guard is destroyed at the end of
    // the test.
    const Input::CaptureGuard withoutListener(nullptr, &a); // a window built without a listener
}

TEST(QtBufferTimer, RunsOutOnceAndCanBeStopped)
{
    Input::QtBufferTimer timer;
    int fired = 0;
    timer.setTimeout([&] { ++fired; });
    timer.start(20ms);
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 2000));
    // It fires once per start, so it is idle after running out.
    EXPECT_FALSE(timer.isActive());
    timer.start(20ms);
    timer.stop();
    // Three times the interval, long enough for a timer that was not really stopped to show itself
    // in the count.
    QTest::qWait(60);
    EXPECT_EQ(fired, 1);
}

} // namespace
