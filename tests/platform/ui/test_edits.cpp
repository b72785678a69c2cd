/*
 * Exercises the money edit as a user would, with real key presses and focus changes in a shown
 * window, and checks both its value and its text. The text has two forms: plain digits while the
 * edit has the focus, and the masked amount once it has left. A second line edit exists to take
 * the focus away, which is what triggers the change of form. Amounts are decimals counted in
 * hundredths, so Fb::money(5000) is 50.00. The last test covers the focus watcher, which reports
 * entering and leaving a control.
 */
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "platform/ui/focuswatcher.h"
#include "platform/text/moneyformat.h"
#include "platform/ui/moneyedit.h"

using namespace Qt::Literals::StringLiterals;
using Fb::Decimal;

namespace {

// A window with a money edit and a second control to move the focus to.
class EditWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window is the parent of the layout and both edits and deletes them, so the fixture
        // keeps plain pointers.
        auto *layout = new QHBoxLayout(&m_window);
        m_money = new Gui::MoneyEdit(&m_window);
        m_money->setObjectName(u"importeEdit"_s);
        // The cases are written for "." decimals and "," grouping, whatever the machine's locale.
        m_money->setLocaleFormat(Text::LocaleFormat::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
        m_other = new QLineEdit(&m_window);
        m_other->setObjectName(u"otherEdit"_s);
        layout->addWidget(m_money);
        layout->addWidget(m_other);
        m_window.show();
        m_window.activateWindow();
        // Focus changes only take effect in an active window, so no test may start before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // Clears the edit before typing, so nothing of the previous case remains, and an empty text
    // simply leaves it empty. The focus stays in the edit, which lets a test read the value in the
    // middle of typing.
    void type(const QString &text)
    {
        m_money->setFocus(Qt::TabFocusReason);
        m_money->selectAll();
        QTest::keyClick(m_money, Qt::Key_Backspace);
        QTest::keyClicks(m_money, text);
    }

    // Moving the focus to the other edit makes the money edit settle its text: the cap, the places
    // and the mask are all visible afterwards.
    void typeAndLeave(const QString &text)
    {
        type(text);
        m_other->setFocus(Qt::TabFocusReason);
    }

    QWidget m_window;
    Gui::MoneyEdit *m_money = nullptr;
    QLineEdit *m_other = nullptr;
};

TEST_F(EditWindow, aTypedAmountIsCappedAtTheMaximumAndZeroMeansNoLimit)
{
    // With a maximum of 100.00, 150 and 100.01 both become 100.00, while 99.99 is kept. A maximum
    // of zero lets 123456.78 through, and an empty text counts as zero.
    const struct
    {
        Decimal maximum;
        const char16_t *typed;
        Decimal expected;
    } cases[] = {
        { Fb::money(10000), u"150", Fb::money(10000) },
        { Fb::money(10000), u"100", Fb::money(10000) },
        { Fb::money(10000), u"99.99", Fb::money(9999) },
        { Fb::money(10000), u"100.01", Fb::money(10000) },
        { Fb::money(0), u"123456.78", Fb::money(12345678) },
        { Fb::money(0), u"", Fb::money(0) },
    };
    m_money->setDecimals(2);
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString() + " max " + c.maximum.toString().toStdString());
        m_money->setMaximum(c.maximum);
        typeAndLeave(QString::fromUtf16(c.typed));
        EXPECT_EQ(m_money->value(), c.expected);
        // The scale has to be 2 for capped, typed and empty amounts alike.
        EXPECT_EQ(m_money->value().scale(), 2);
    }
}

TEST_F(EditWindow, theCapAppliesWhileTypingOnEnterAndWhenTheMaximumDrops)
{
    // The typed 75 already reads as 50.00 before the edit is left. Return then rewrites the text
    // itself, with the focus still inside.
    m_money->setMaximum(Fb::money(5000));
    type(u"75"_s);
    EXPECT_EQ(m_money->value(), Fb::money(5000)) << "read before leaving the edit";
    QTest::keyClick(m_money, Qt::Key_Return);
    EXPECT_EQ(m_money->text(), u"50.00"_s);

    m_other->setFocus(Qt::TabFocusReason);
    // Lowering the maximum cuts the present value at once, from 50.00 to 20.00, with no typing or
    // focus change.
    m_money->setMaximum(Fb::money(2000));
    EXPECT_EQ(m_money->value(), Fb::money(2000));
    // Zero lifts the limit again, so 9000.00 set by the program is kept.
    m_money->setMaximum(Fb::money(0));
    m_money->setValue(Fb::money(900000));
    EXPECT_EQ(m_money->value(), Fb::money(900000));
}

TEST_F(EditWindow, anEditWithoutNegativesTakesNoMinusSign)
{
    m_money->setDecimals(2);
    m_money->setValue(Fb::money(-500));
    EXPECT_EQ(m_money->value(), Fb::money(-500)) << "negatives allowed until said otherwise";
    // An amount already held does not lose its sign, it becomes zero: -5.00 turns into 0.00, not
    // 5.00. Typing differs, because there only the minus key is ignored and the digits still
    // count, so "-5" gives 5.00.
    m_money->setAllowNegative(false);
    EXPECT_EQ(m_money->value(), Fb::money(0)) << "the amount already shown";
    const struct
    {
        const char16_t *typed;
        Decimal expected;
    } cases[] = {
        { u"-5", Fb::money(500) },
        { u"-12.50", Fb::money(1250) },
        { u"--", Fb::money(0) },
        { u"7", Fb::money(700) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        type(QString::fromUtf16(c.typed));
        EXPECT_FALSE(m_money->text().contains(u'-'));
        EXPECT_EQ(m_money->value(), c.expected) << "read while typing";
        m_other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(m_money->value(), c.expected);
    }
    // An amount set by the program follows the rule of the held one: -0.01 becomes zero, not 0.01.
    m_money->setValue(Fb::money(-1));
    EXPECT_EQ(m_money->value(), Fb::money(0));
    m_money->setAllowNegative(true);
    type(u"-3"_s);
    EXPECT_EQ(m_money->value(), Fb::money(-300));
}

TEST_F(EditWindow, placesFollowTheDecimalsAndTheMaskShowsAwayFromTheFocus)
{
    m_money->setDecimals(2);
    m_money->setDisplayFormat(u"$,0.00"_s);
    // What the edit cannot keep as typed stays as typed, for the window to refuse, never
    // shown as another number: a third decimal, a comma that groups nothing, a point with 0 places.
    for (const QString &typed : { u"1234.567"_s, u"1,5"_s, u"1.2.3"_s }) {
        SCOPED_TRACE(typed.toStdString());
        typeAndLeave(typed);
        EXPECT_EQ(m_money->text(), typed);
        EXPECT_EQ(m_money->typedText(), typed);
        EXPECT_FALSE(m_money->typedIsNumber());
        // Coming back must not reformat or clear a text that is not a number, or the user would
        // lose what is to be corrected.
        m_money->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(m_money->text(), typed) << "back in the field to correct it";
        m_other->setFocus(Qt::TabFocusReason);
    }
    // Here the comma does group thousands, so the text is a number. Leaving adds the currency
    // sign, and coming back removes both the sign and the grouping.
    typeAndLeave(u"1,234.56"_s);
    EXPECT_TRUE(m_money->typedIsNumber());
    EXPECT_EQ(m_money->value(), Fb::money(123456));
    EXPECT_EQ(m_money->text(), u"$1,234.56"_s);
    m_money->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(m_money->text(), u"1234.56"_s);
    m_other->setFocus(Qt::TabFocusReason);

    // The sign goes in front of the currency symbol, not between it and the digits.
    m_money->setValue(Decimal(-12345678, 2));
    EXPECT_EQ(m_money->text(), u"-$123,456.78"_s);

    m_money->setDecimals(0);
    m_money->setDisplayFormat(u"$,0"_s);
    // With no places, 12.50 is rounded half up to 13, in the value as well as in the text. Typed
    // text is not rounded this way: 12.5 below stays as typed and is no number.
    m_money->setValue(Decimal(1250, 2));
    EXPECT_EQ(m_money->value(), Decimal::fromInt(13));
    EXPECT_EQ(m_money->text(), u"$13"_s);
    EXPECT_TRUE(m_money->typedText().isEmpty()) << "the program's amount";
    typeAndLeave(u"12.5"_s);
    EXPECT_EQ(m_money->text(), u"12.5"_s) << "never read as 125";
    EXPECT_FALSE(m_money->typedIsNumber());
}

TEST_F(EditWindow, aCommaDecimalLocaleIsShownAndReadAsTheGridsDo)
{
    // The comma separates decimals and the point groups thousands, the reverse of the fixture's
    // format.
    const Text::LocaleFormat euros { u',', u"."_s, u"€"_s, 3 };
    const struct
    {
        int places;
        const char16_t *typed;
        Decimal expected;
        const char16_t *shown;
        // What the edit shows when the focus returns: no symbol and no grouping, but still the
        // locale's decimal comma.
        const char16_t *editing;
    } cases[] = {
        { 2, u"1234,5", Fb::money(123450), u"1.234,50 €", u"1234,50" },
        { 2, u"12,50", Fb::money(1250), u"12,50 €", u"12,50" },
        { 2, u"-0,07", Fb::money(-7), u"-0,07 €", u"-0,07" },
        { 2, u"1.250", Fb::money(125000), u"1.250,00 €", u"1250,00" }, // "." groups thousands here
        { 0, u"1234567", Decimal::fromInt(1234567), u"1.234.567 €", u"1234567" },
    };
    m_money->setLocaleFormat(euros);
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        // The pattern is written with "," for grouping and "." for decimals whatever the locale.
        // The separators are swapped only when shown, so 1234.50 appears as 1.234,50 €.
        const QString mask = Text::currencyMask(c.places > 0 ? u",0.00"_s : u",0"_s, euros);
        m_money->setDecimals(c.places);
        m_money->setDisplayFormat(mask);
        typeAndLeave(QString::fromUtf16(c.typed));
        EXPECT_EQ(m_money->value(), c.expected);
        EXPECT_EQ(m_money->text(), QString::fromUtf16(c.shown));
        // The same routines the core's TextoANumero and FormateaMascara are.
        const std::optional<Decimal> read = Text::parseNumber(QString::fromUtf16(c.typed), true, euros);
        ASSERT_TRUE(read.has_value());
        // "1234,5" has one decimal as typed, so the parsed number is brought to the edit's places
        // before comparing.
        EXPECT_EQ(read->rescaled(c.places, Fb::Rounding::HalfUp), c.expected);
        EXPECT_EQ(Text::formatMask(c.expected, mask, euros), m_money->text());

        m_money->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(m_money->text(), QString::fromUtf16(c.editing));
        m_other->setFocus(Qt::TabFocusReason);
        // The edit is out of focus here, so a value set by the program must show the mask straight
        // away, exactly as a typed one did.
        m_money->setValue(c.expected);
        EXPECT_EQ(m_money->text(), QString::fromUtf16(c.shown)) << "set from the program";
    }
}

TEST_F(EditWindow, theEditsPlacesRuleTheDecimalsWhateverTheMaskSays)
{
    // The amount is 1234.50 throughout. The mask decides symbol and grouping, the edit's places
    // decide the decimals: "$,0" with 2 places gives $1,234.50, and "$,0.00" with none rounds to
    // $1,235. Optional digits such as "#.##" are still filled with zeros, "%" does not multiply by
    // 100, and a mask without digits gets the number after its symbol.
    const struct
    {
        const char16_t *mask;
        int places;
        const char16_t *shown;
    } cases[] = {
        { u"$,0", 2, u"$1,234.50" },
        { u"$,0.00", 0, u"$1,235" },
        { u"#.##", 2, u"1234.50" },
        { u"0.0 %", 3, u"1234.500 %" },
        { u"", 2, u"1234.50" },
        { u"$", 1, u"$1234.5" },
    };
    m_money->setLocaleFormat(Text::LocaleFormat { u'.', u","_s, u"$"_s, 0 });
    // The mask is shown only away from the focus, so the edit must not have it during the loop.
    m_other->setFocus(Qt::TabFocusReason);
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.mask).toStdString() + " places " + std::to_string(c.places));
        m_money->setDecimals(c.places);
        m_money->setDisplayFormat(QString::fromUtf16(c.mask));
        m_money->setValue(Fb::money(123450));
        EXPECT_EQ(m_money->text(), QString::fromUtf16(c.shown));
    }
}

TEST_F(EditWindow, leaveRunsWithoutAChangeButNotWhenTheWindowLosesTheFocus)
{
    int entered = 0;
    int left = 0;
    Gui::FocusWatcher::watch(
        m_other, [&] { ++entered; }, [&] { ++left; });

    // One full visit without typing has to count once in each direction.
    m_other->setFocus(Qt::TabFocusReason);
    m_money->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1) << "left with the text unchanged";

    // A second real visit raises the entries to 2. The four events sent below imitate the window
    // losing and regaining the focus, and a popup opening and closing. If they counted, the totals
    // would be 4 and 3 instead of 2 and 1.
    m_other->setFocus(Qt::MouseFocusReason);
    for (Qt::FocusReason reason : { Qt::ActiveWindowFocusReason, Qt::PopupFocusReason }) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(m_other, &out);
        QFocusEvent in(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(m_other, &in);
    }
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(left, 1);
}

} // namespace
