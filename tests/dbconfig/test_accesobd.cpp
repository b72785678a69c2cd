/*
 * Drives the database access window by key presses and mouse clicks, with its messages caught by a
 * scripted double instead of real dialogs. A test writes an ini file in a temporary folder, loads
 * it into m_settings and only then builds the window, because the window works on that store. What
 * the user sees is checked on the widgets, and what was saved is checked from disk, through a
 * second store or the raw bytes. The main function picks a display-free platform before the
 * application object exists, since widgets need one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/settings/store.h"
#include "tests/support/scriptedmessages.h"

#include "dbconfig/ui/accesobd.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Types text key by key, accented letters included (QTest::keyClicks takes only ASCII).
void type(QWidget *widget, const QString &text)
{
    // Each character is sent as a press and release with an unknown key code, so the field has to
    // take it from the event's text.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Holds the settings file, the store and the message double for one test. The order is writeFile,
// then a new store on m_path assigned to m_settings, then open().
class Dravon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The file lives in a subfolder so that a test can rename that folder and make the path
        // unreachable.
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"etc"_s));
        m_path = m_dir.filePath(u"etc/settings.ini"_s);
    }

    // Replaces the whole file. A failed ASSERT here leaves only this helper, so the calling test
    // goes on.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray fileBytes() const
    {
        QFile file(m_path);
        // A file that can't be opened gives an empty array, just like an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// The window on the settings file, with its systems listed and shown.
    std::unique_ptr<TFAccesoBD> open()
    {
        auto window = std::make_unique<TFAccesoBD>(m_settings, m_messages);
        // EXPECT is used because ASSERT returns without a value, which a function with a result
        // doesn't allow.
        EXPECT_TRUE(window->cargaSistemas());
        window->show();
        // The widgets are found by object name, so renaming one in the window breaks the tests
        // here.
        m_combo = window->findChild<QComboBox *>(u"sistemaComboBox"_s);
        m_servidor = window->findChild<QLineEdit *>(u"servidorEdit"_s);
        m_directorio = window->findChild<QLineEdit *>(u"directorioEdit"_s);
        m_modificar = window->findChild<QPushButton *>(u"modificarButton"_s);
        EXPECT_TRUE(m_combo && m_servidor && m_directorio && m_modificar);
        return window;
    }

    QTemporaryDir m_dir;
    QString m_path;
    // Stands in until a test assigns a store on m_path, which SetUp has not yet worked out when
    // members are built.
    Settings::Store m_settings { QString() };
    ::Test::ScriptedMessages m_messages;
    // These four pointers are set by open() and belong to the window it returns, so they dangle
    // once that window is destroyed.
    QComboBox *m_combo = nullptr;
    QLineEdit *m_servidor = nullptr;
    QLineEdit *m_directorio = nullptr;
    QPushButton *m_modificar = nullptr;
};

TEST_F(Dravon, WithoutInstalledSystemsItSaysSoAndDoesNotStart)
{
    // A null array stands for no file at all. The other two are files without a section: one holds
    // only a comment, one a key that belongs to no section.
    const QByteArray cases[] = { QByteArray(), "; nothing installed yet\n", "Servidor=fuera de sección\n" };
    for (const QByteArray &contents : cases) {
        SCOPED_TRACE(contents.toStdString());
        if (contents.isNull())
            QFile::remove(m_path);
        else
            writeFile(contents);
        m_settings = Settings::Store(m_path);
        m_messages.clearEntries();
        // Built directly, since open() expects cargaSistemas() to succeed.
        TFAccesoBD window(m_settings, m_messages);
        EXPECT_FALSE(window.cargaSistemas());
        ASSERT_EQ(m_messages.entries().size(), 1);
        EXPECT_EQ(m_messages.last().kind, ::Test::ScriptedMessages::Kind::Standard);
        // The system's text, then which file lacks what and the command that writes it.
        const QString texto = m_messages.last().text;
        EXPECT_TRUE(texto.startsWith(u"No existen sistemas de tolmex (KRN) instalados en esta PC\n"_s));
        EXPECT_TRUE(texto.contains(m_path)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(u"zorvel-initdb --setting Servidor="_s)) << texto.toStdString();
    }
}

TEST_F(Dravon, WindowShowsItsCaptions)
{
    // A section with no keys is enough to count as an installed system.
    writeFile("[Zorvel]\n");
    m_settings = Settings::Store(m_path);
    const auto window = open();
    EXPECT_EQ(window->windowTitle(), u"Configuración de acceso a base de datos"_s);
    EXPECT_EQ(m_modificar->text(), u"&Modificar"_s);
    EXPECT_TRUE(m_modificar->isDefault());
    EXPECT_FALSE(m_combo->isEditable());
    const struct
    {
        const char16_t *label;
        const char16_t *text;
    } labels[] = {
        { u"sistemaLabel", u"Sistema" },
        { u"servidorLabel", u"Servidor" },
        { u"directorioLabel", u"Directorio de la base de datos" },
    };
    for (const auto &l : labels) {
        const auto *label = window->findChild<QLabel *>(QString::fromUtf16(l.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf16(l.text));
    }
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(Dravon, ChoosingASystemShowsItsValuesAndDropsUnsavedEdits)
{
    // The last section repeats the first in other letter case: it adds no entry, and its value
    // doesn't replace caja1. The key servidor is in lower case and still found.
    writeFile("[Zorvel]\nServidor=caja1\nDirectorio BD=/var/lib/firebird/zorvel/\n"
              "[Inventarios]\nservidor= 192.168.0.5 \n"
              "[zorvel]\nServidor=duplicado\n");
    m_settings = Settings::Store(m_path);
    const auto window = open();
    EXPECT_EQ(m_combo->count(), 2);
    EXPECT_EQ(m_combo->itemText(0), u"Zorvel"_s);
    EXPECT_EQ(m_combo->itemText(1), u"Inventarios"_s);
    EXPECT_EQ(m_servidor->text(), u"caja1"_s);
    EXPECT_EQ(m_directorio->text(), u"/var/lib/firebird/zorvel/"_s);

    m_servidor->setText(u"sin guardar"_s);
    m_combo->setCurrentIndex(1);
    // The blanks around the value in the file are kept, and the missing folder key shows as empty
    // text.
    EXPECT_EQ(m_servidor->text(), u" 192.168.0.5 "_s);
    EXPECT_EQ(m_directorio->text(), QString());

    m_combo->setCurrentIndex(0);
    EXPECT_EQ(m_servidor->text(), u"caja1"_s);
    EXPECT_TRUE(m_messages.entries().isEmpty());
}

TEST_F(Dravon, SavedValuesAreExactlyWhatWasTyped)
{
    // The comment, the other section and the Tema key are there to show that saving one system
    // leaves the rest of the file alone.
    writeFile("; written by setup\n[Otro]\nServidor=ajeno\n[Zorvel]\nServidor=viejo\nTema=Iceberg Classico\n");
    m_settings = Settings::Store(m_path);
    const auto window = open();
    // Systems are listed in file order, so Otro is 0 and Zorvel is 1.
    m_combo->setCurrentIndex(1);
    ASSERT_EQ(m_combo->currentText(), u"Zorvel"_s);

    m_servidor->clear();
    type(m_servidor, u"  servidor central  "_s);
    m_directorio->clear();
    // The closing backslash and the accented letter must both survive the trip through the ini
    // file.
    type(m_directorio, u"C:\\Datos\\Año 2024\\"_s);
    QTest::mouseClick(m_modificar, Qt::LeftButton);

    // A new store reads the file from disk, so values held only in m_settings would not pass.
    const Settings::Store readBack(m_path);
    EXPECT_EQ(readBack.readString(u"Zorvel"_s, u"Servidor"_s), u"  servidor central  "_s);
    EXPECT_EQ(readBack.readString(u"Zorvel"_s, u"Directorio BD"_s), u"C:\\Datos\\Año 2024\\"_s);
    EXPECT_EQ(readBack.readString(u"Otro"_s, u"Servidor"_s), u"ajeno"_s);
    EXPECT_EQ(readBack.readString(u"Zorvel"_s, u"Tema"_s), u"Iceberg Classico"_s);
    EXPECT_TRUE(fileBytes().startsWith("; written by setup\n"));
    // Saving says nothing and the window stays open.
    EXPECT_TRUE(m_messages.entries().isEmpty());
    EXPECT_TRUE(window->isVisible());

    // Enter in a field presses the default button.
    m_servidor->setText(u"otro"_s);
    QTest::keyClick(m_servidor, Qt::Key_Return);
    EXPECT_EQ(Settings::Store(m_path).readString(u"Zorvel"_s, u"Servidor"_s), u"otro"_s);
}

TEST_F(Dravon, AnEmptyOrBlankServerIsRefusedAndNothingIsSaved)
{
    const QByteArray before = "[Zorvel]\nServidor=caja1\nDirectorio BD=/var/lib/zorvel/\n";
    writeFile(before);
    m_settings = Settings::Store(m_path);
    const auto window = open();
    for (const QString &servidor : { QString(), u"   "_s, u"\t "_s }) {
        SCOPED_TRACE(servidor.toStdString());
        m_messages.clearEntries();
        m_servidor->setText(servidor);
        // The folder is changed to a good value too, so saving one field while refusing the other
        // would alter the bytes.
        m_directorio->setText(u"/otra/carpeta/"_s);
        QTest::mouseClick(m_modificar, Qt::LeftButton);
        ASSERT_EQ(m_messages.entries().size(), 1);
        EXPECT_EQ(m_messages.last().text, TFAccesoBD::servidorVacioTexto());
        EXPECT_EQ(fileBytes(), before);
    }
}

TEST_F(Dravon, AFailedSaveIsShownAsAnError)
{
    writeFile("[Zorvel]\nServidor=viejo\n");
    m_settings = Settings::Store(m_path);
    const auto window = open();
    // The settings folder becomes unreachable after the window read it.
    ASSERT_TRUE(QDir(m_dir.path()).rename(u"etc"_s, u"etc.aparte"_s));
    // A plain file now has the folder's name, so nothing can be created below it. Unlike removed
    // permissions, this also stops root.
    QFile blocker(m_dir.filePath(u"etc"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    m_servidor->setText(u"nuevo"_s);
    QTest::mouseClick(m_modificar, Qt::LeftButton);
    ASSERT_EQ(m_messages.entries().size(), 1);
    EXPECT_EQ(m_messages.last().icon, Gui::Icon::Error);
    EXPECT_TRUE(m_messages.last().text.contains(u"Zorvel"_s)) << m_messages.last().text.toStdString();
    QFile kept(m_dir.filePath(u"etc.aparte/settings.ini"_s));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[Zorvel]\nServidor=viejo\n"));
}

} // namespace

int main(int argc, char **argv)
{
    // Also when the test list is read at build time, where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is built, so the variable has to be set before it.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
