/*
 * Checks the style files: how a name becomes a file name, how a file is parsed into a name, a
 * palette and a style sheet, and how styles are registered, activated and removed. Reading only
 * returns a Gui::Style, while registering and applying change state shared by the whole process,
 * namely the list of styles, the palette and the sheet of the application. Tests that apply a
 * style therefore end by activating the built-in one. Bad input is expected as a Gui::StyleError.
 * The last test runs over the style files in the source tree.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "platform/ui/styles.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A plain role such as Window is expected in the active and inactive groups, while a suffix, as in
// Text.Disabled, aims at one group. The text under [Sheet] is passed on as a Qt style sheet.
const QByteArray GOOD_STYLE = "; a test style\n"
                              "[Style]\n"
                              "Name=Prueba Verde\n"
                              "[Palette]\n"
                              "Window=#204020\n"
                              "WindowText=#f0fff0\n"
                              "Button=#306030\n"
                              "Highlight=#80c080\n"
                              "Text.Disabled=#808080\n"
                              "[Sheet]\n"
                              "QPushButton { border: 1px solid #102010; }\n"
                              "/* { not a brace } */\n";

// Gives each test a temporary folder of its own, which is deleted with the fixture.
class StyleFiles : public ::testing::Test
{
protected:
    // Replaces a file of the same name, because WriteOnly truncates. The file is closed when the
    // function ends, so its content is on disk before the caller opens the path.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST(StyleFileName, isTheNameWithoutBlanksPlusVsf)
{
    // Blanks are dropped wherever they are, also at the ends and when doubled: " Cyan  Dusk "
    // gives CyanDusk.vsf.
    const struct
    {
        const char16_t *name;
        const char16_t *file;
    } cases[] = {
        { u"Iceberg Classico", u"IcebergClassico.vsf" },
        { u"Smokey Quartz Kamri", u"SmokeyQuartzKamri.vsf" },
        { u"Luna", u"Luna.vsf" },
        { u" Cyan  Dusk ", u"CyanDusk.vsf" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Gui::styleFileName(QString::fromUtf16(c.name)), QString::fromUtf16(c.file));
}

TEST_F(StyleFiles, aGoodFileGivesItsNamePaletteAndSheet)
{
    const Gui::Style style = Gui::readStyleFile(write(u"PruebaVerde.vsf"_s, GOOD_STYLE));
    EXPECT_EQ(style.name, u"Prueba Verde"_s);
    // The colour is written as #rrggbb, so #204020 is red 0x20, green 0x40 and blue 0x20. The
    // checks go over different groups on purpose: active, inactive and disabled.
    EXPECT_EQ(style.palette.color(QPalette::Active, QPalette::Window), QColor(0x20, 0x40, 0x20));
    EXPECT_EQ(style.palette.color(QPalette::Inactive, QPalette::WindowText), QColor(0xf0, 0xff, 0xf0));
    EXPECT_EQ(style.palette.color(QPalette::Active, QPalette::Highlight), QColor(0x80, 0xc0, 0x80));
    EXPECT_EQ(style.palette.color(QPalette::Disabled, QPalette::Text), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(style.sheet.contains(u"QPushButton { border: 1px solid #102010; }"_s));
}

TEST_F(StyleFiles, missingOrMalformedFilesFailToLoad)
{
    const struct
    {
        const char *what;
        // A byte array because the binary case begins with a zero byte. Its length, 4, is given
        // explicitly; taken as a C string it would end at once and repeat the empty-file case.
        QByteArray content;
    } cases[] = {
        { "empty file", "" },
        { "no sheet section", "[Style]\nName=X\n[Palette]\nWindow=#ffffff\n" },
        { "no name", "[Style]\n[Palette]\nWindow=#ffffff\n[Sheet]\n" },
        { "colour that is not a colour", "[Style]\nName=X\n[Palette]\nWindow=#ggffff\n[Sheet]\n" },
        { "colour by word", "[Style]\nName=X\n[Palette]\nWindow=red\n[Sheet]\n" },
        { "unknown palette role", "[Style]\nName=X\n[Palette]\nWallpaper=#ffffff\n[Sheet]\n" },
        { "unknown section", "[Style]\nName=X\n[Colores]\n[Sheet]\n" },
        { "line outside a section", "Name=X\n[Sheet]\n" },
        { "line without a value", "[Style]\nName=X\n[Palette]\nWindow\n[Sheet]\n" },
        { "unclosed rule", "[Style]\nName=X\n[Sheet]\nQWidget { color: red;\n" },
        { "stray closing brace", "[Style]\nName=X\n[Sheet]\nQWidget { color: red; } }\n" },
        { "built-in name", "[Style]\nName=Windows\n[Sheet]\n" },
        { "binary junk", QByteArray("\x00\x01\x02\xff", 4) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is overwritten for every case, so the cases differ in content alone.
        const QString path = write(u"Mala.vsf"_s, c.content);
        EXPECT_THROW(Gui::registerStyleFile(path), Gui::StyleError);
    }
    EXPECT_THROW(Gui::readStyleFile(m_dir.filePath(u"NoExiste.vsf"_s)), Gui::StyleError);
}

TEST_F(StyleFiles, applyingPaintsTheApplicationAndABadFileLeavesTheStyleInForce)
{
    const QString good = write(u"PruebaVerde.vsf"_s, GOOD_STYLE);
    Gui::applyStyleFile(good);
    EXPECT_EQ(Gui::activeStyle(), u"Prueba Verde"_s);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x20, 0x40, 0x20));
    EXPECT_TRUE(qApp->styleSheet().contains(u"#102010"_s));

    // A good style is already in force here, which gives the two failures something they could
    // spoil. The second file has a readable name but no [Sheet], so it also shows that a style is
    // not listed when its file fails later on.
    EXPECT_THROW(Gui::applyStyleFile(m_dir.filePath(u"NoExiste.vsf"_s)), Gui::StyleError);
    EXPECT_THROW(Gui::applyStyleFile(write(u"Mala.vsf"_s, "[Style]\nName=Mala\n")), Gui::StyleError);
    EXPECT_EQ(Gui::activeStyle(), u"Prueba Verde"_s);
    EXPECT_FALSE(Gui::isStyleRegistered(u"Mala"_s));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x20, 0x40, 0x20));

    // Back to the built-in style, so the colours and the sheet of this test do not reach the
    // following ones.
    Gui::activateStyle(QString::fromUtf16(Gui::BUILTIN_STYLE));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(StyleFiles, unregisteringKeepsTheBuiltInAndTheActiveStyle)
{
    Gui::applyStyleFile(write(u"PruebaVerde.vsf"_s, GOOD_STYLE));
    const QString other
        = Gui::registerStyleFile(write(u"Otra.vsf"_s, "[Style]\nName=Otra\n[Palette]\nWindow=#101010\n[Sheet]\n"));
    ASSERT_TRUE(Gui::isStyleRegistered(other));

    // Tries to remove every name, including the built-in and the active one, and these two calls
    // must pass without an exception. It also clears what earlier tests may have left registered,
    // which lets the exact list be compared below.
    for (const QString &name : Gui::registeredStyles())
        Gui::unregisterStyle(name);

    EXPECT_EQ(Gui::registeredStyles(), QStringList({ u"Windows"_s, u"Prueba Verde"_s }));
    // The file of Otra still exists in the folder; activation goes by the registered names, so
    // that does not help.
    EXPECT_THROW(Gui::activateStyle(u"Otra"_s), Gui::StyleError);
    Gui::activateStyle(QString::fromUtf16(Gui::BUILTIN_STYLE));
}

// The fifteen styles the program offers, each in its file of the program folder.
TEST(ShippedStyles, eachLoadsUnderItsNameAndLooksDifferent)
{
    const char16_t *names[] = { u"Iceberg Classico", u"Lavender Classico", u"Turquoise Gray", u"Smokey Quartz Kamri",
        u"Luna", u"Aqua Light Slate", u"Silver", u"Obsidian", u"Auric", u"Emerald Light Slate", u"Light", u"Cyan Dusk",
        u"Sapphire Kamri", u"Amethyst Kamri", u"Charcoal Dark Slate" };
    // Reads the files of the source tree, so the test does not depend on an installed copy.
    const QString folder = QStringLiteral(ZORVEL_SOURCE_DIR "/resources/");
    QHash<QString, QString> looks; // window, button and highlight colours -> style
    for (const char16_t *n : names) {
        const QString name = QString::fromUtf16(n);
        SCOPED_TRACE(name.toStdString());
        Gui::Style style;
        // A fatal check, because the comparisons below mean nothing for a style that did not load.
        ASSERT_NO_THROW(style = Gui::readStyleFile(folder + Gui::styleFileName(name)));
        EXPECT_EQ(style.name, name);
        EXPECT_FALSE(style.sheet.trimmed().isEmpty());
        // Three colour names joined into one key, such as "#204020#306030#80c080". Two styles
        // clash only when all three colours are equal; sharing one or two is allowed.
        const QString look = style.palette.color(QPalette::Window).name() + style.palette.color(QPalette::Button).name()
            + style.palette.color(QPalette::Highlight).name();
        EXPECT_FALSE(looks.contains(look)) << "looks like " << looks.value(look).toStdString();
        looks.insert(look, name);
    }
}

} // namespace
