/*
 * Checks the choice of Gui::spanishLocale() for several machine locales, and what changes once
 * Gui::installSpanish() has run. The first two tests pass a machine locale in and look only at the
 * locale that comes back. The last one looks at real Qt widgets, whose texts come from the
 * installed translators. It uses a fixture because the default locale and the translators belong
 * to the whole process and would leak into later tests.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>

#include "platform/ui/espanol.h"

using namespace Qt::Literals::StringLiterals;

TEST(SpanishLocale, IsSpanishOfTheMachinesCountry)
{
    struct Case
    {
        const char *machine;
        QLocale::Territory expected;
    };
    const Case cases[] = {
        { "C", QLocale::Mexico },
        { "en_US", QLocale::UnitedStates },
        { "es_AR", QLocale::Argentina },
        { "es_ES", QLocale::Spain },
        { "de_DE", QLocale::Mexico }, // no Spanish of Germany: Mexico, not Spain
        { "en_GB", QLocale::Mexico },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.machine);
        const QLocale locale = Gui::spanishLocale(QLocale(QString::fromLatin1(c.machine)));
        EXPECT_EQ(locale.language(), QLocale::Spanish);
        EXPECT_EQ(locale.territory(), c.expected);
    }
}

TEST(SpanishLocale, DayAndMonthNamesAreSpanishOnAMachineLeftOnC)
{
    const QLocale locale = Gui::spanishLocale(QLocale::c());
    EXPECT_EQ(
        locale.toString(QDate(2026, 12, 17), u"dddd dd 'de' MMMM 'de' yyyy"_s), u"jueves 17 de diciembre de 2026"_s);
}

namespace {

/// Puts the default locale and the translators back, so the other tests see the machine's.
class InstalledSpanish : public ::testing::Test
{
protected:
    void TearDown() override
    {
        QLocale::setDefault(m_before);
        // findChildren() returns a list of its own, so deleting a translator, which also drops it
        // from the application's children, does not disturb the loop.
        for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

private:
    // A default-constructed QLocale copies the default locale of that moment. The fixture is built
    // before the test body runs, so this is the locale from before installSpanish().
    QLocale m_before;
};

} // namespace

TEST_F(InstalledSpanish, QtsOwnTextsComeOutSpanish)
{
    ASSERT_TRUE(Gui::installSpanish(*qApp)) << "Qt's Spanish translation (qt6-translations-l10n) is missing";
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);

    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), u"Cancelar"_s);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), u"Cerrar"_s);

    QLineEdit edit;
    edit.setText(u"texto"_s);
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList captions;
    for (const QAction *action : menu->actions()) {
        // Separators carry no caption. A caption may hold its shortcut after a tab, so
        // "&Deshacer\tCtrl+Z" is cut to "&Deshacer".
        if (!action->isSeparator())
            captions << action->text().section(u'\t', 0, 0);
    }
    EXPECT_TRUE(captions.contains(u"&Deshacer"_s)) << captions.join(u" | "_s).toStdString();
    EXPECT_TRUE(captions.contains(u"&Pegar"_s)) << captions.join(u" | "_s).toStdString();
}
