/*
 * Drives the style dialog TFTemas against a temporary program folder that holds copies of the
 * style files, a settings store and a scripted message receiver. The tests pick a row in the
 * combo, read the preview's style and caption, then accept or cancel and look at what stays
 * registered, active and stored under Zorvel/Tema. Registered and active styles are global to the
 * process, so the fixture resets them before and after each test. One test also runs the login
 * start-up to see a stored style come back, and the last one measures the brightness of a drawn
 * check box.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QStyleOptionButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/settings/store.h"
#include "platform/ui/styles.h"
#include "core/usuarios/ui/acceso.h"
#include "core/utilerias/ui/temas.h"
#include "tests/support/scriptedmessages.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString recursos()
{
    return QStringLiteral(ZORVEL_SOURCE_DIR) + u"/resources/"_s;
}

// Puts the built-in style in force first, so that no style is unregistered while it is active. The
// list also names the built-in style, which stays registered: later tests still find "Windows"
// after this reset.
void limpiaEstilos()
{
    Gui::activateStyle(QString::fromUtf16(Gui::BUILTIN_STYLE));
    for (const QString &nombre : Gui::registeredStyles())
        Gui::unregisterStyle(nombre);
}

/// A program folder of its own with the fifteen style files.
class Temas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const Tema &tema : TEMAS) {
            const QString archivo = QString::fromUtf16(tema.archivo);
            ASSERT_TRUE(QFile::copy(recursos() + archivo, m_dir.filePath(archivo))) << archivo.toStdString();
        }
        // The store must not be called Zorvel.Ini: a file of that name in the program folder takes
        // over from the settings, which one test below relies on.
        m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        // QDir-style paths come without a closing slash; file names are appended directly to this
        // value, so it has to end in one.
        m_values.gRutaPrograma = m_dir.path() + u'/';
        m_services.messages = &m_messages;
        m_services.settings = m_settings.get();
        m_services.values = &m_values;
        limpiaEstilos();
    }
    void TearDown() override { limpiaEstilos(); }

    QComboBox *lista(TFTemas &dialogo) const { return dialogo.findChild<QComboBox *>(u"temasCombo"_s); }
    QString titulo(TFTemas &dialogo) const { return dialogo.findChild<QGroupBox *>(u"previewGroup"_s)->title(); }
    // A failed ASSERT here leaves only this helper, not the test that called it; the failure is
    // still recorded.
    void guarda(const QString &tema) { ASSERT_TRUE(m_settings->writeString(u"Zorvel"_s, u"Tema"_s, tema)); }

    // Declared first and so destroyed last: the folder outlives the settings store that keeps its
    // file there. m_services holds plain pointers to the members above it.
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_settings;
    ::Test::ScriptedMessages m_messages;
    ProgramValues m_values;
    Services m_services;
};

TEST_F(Temas, TheStoredStyleIsShownAndAnUnknownOrForeignNameShowsTheFirst)
{
    struct Caso
    {
        QString guardado;
        int indice;
    };
    const Caso casos[] = {
        { u"Cyan Dusk"_s, 11 },
        { u"Nadie Conoce"_s, 0 },
        { u"Cyan Dusk.theme"_s, 0 },
        { u"Obsidian.mskn"_s, 0 },
        { u"cyan dusk"_s, 0 }, // the name must match exactly
        { {}, 0 },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.guardado.toStdString());
        // An empty name stands for "nothing stored". The earlier cases have already written to
        // settings.ini, so this one needs a store on a file that was never written.
        if (caso.guardado.isEmpty())
            m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"vacio.ini"_s));
        else
            guarda(caso.guardado);
        // The store may just have been replaced, which leaves the old pointer dangling, so it is
        // set again before the dialog reads it.
        m_services.settings = m_settings.get();
        TFTemas dialogo(nullptr, m_services);
        dialogo.show();
        ASSERT_EQ(lista(dialogo)->count(), 15);
        EXPECT_EQ(lista(dialogo)->currentIndex(), caso.indice);
        EXPECT_EQ(dialogo.gEstilo(), QString::fromUtf16(TEMAS[caso.indice].nombre));
        EXPECT_EQ(dialogo.gEstarc(), QString::fromUtf16(TEMAS[caso.indice].archivo));
        EXPECT_EQ(dialogo.estiloPreview(), dialogo.gEstilo());
        EXPECT_EQ(titulo(dialogo), QString::fromUtf16(TEMAS[caso.indice].caption));
        dialogo.reject();
    }
}

TEST_F(Temas, CancellingLeavesOnlyTheStyleInForceAndTheBuiltInOne)
{
    guarda(u"Luna"_s);
    // The style in force is loaded before the dialog opens, so the dialog has to tell it apart
    // from the styles it loads for previews.
    Gui::applyStyleFile(m_dir.filePath(u"Luna.vsf"_s));
    m_values.gTemaActual = u"Luna"_s;
    TFTemas dialogo(nullptr, m_services);
    dialogo.show();
    lista(dialogo)->setCurrentIndex(7);
    EXPECT_EQ(dialogo.estiloPreview(), u"Obsidian"_s);
    EXPECT_EQ(titulo(dialogo), u"Obsidiana"_s);
    lista(dialogo)->setCurrentIndex(2);
    dialogo.porOmision();
    EXPECT_EQ(lista(dialogo)->currentIndex(), 0);
    EXPECT_EQ(dialogo.estiloPreview(), u"Iceberg Classico"_s);
    // At least five by now: the built-in one, Luna, and the previews of row 7, row 2 and row 0.
    // This shows that previews pile up while the dialog is open, so the clean-up checked after
    // cancelling has something to remove.
    EXPECT_GE(Gui::registeredStyles().size(), 5);

    dialogo.findChild<QPushButton *>(u"cancelarButton"_s)->click();
    EXPECT_EQ(Gui::registeredStyles(), QStringList({ u"Windows"_s, u"Luna"_s }));
    EXPECT_EQ(Gui::activeStyle(), u"Luna"_s);
    EXPECT_EQ(m_settings->readString(u"Zorvel"_s, u"Tema"_s), u"Luna"_s);
}

TEST_F(Temas, AcceptingActivatesAndStoresTheStyleAndTheNextStartUpLoadsIt)
{
    TFTemas dialogo(nullptr, m_services);
    dialogo.show();
    lista(dialogo)->setCurrentIndex(12);
    dialogo.findChild<QPushButton *>(u"aceptarButton"_s)->click();
    EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join(u" / "_s).toStdString();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(Gui::activeStyle(), u"Sapphire Kamri"_s);
    EXPECT_EQ(m_values.gTemaActual, u"Sapphire Kamri"_s);
    EXPECT_EQ(Gui::registeredStyles(), QStringList({ u"Windows"_s, u"Sapphire Kamri"_s }));

    // A restart: nothing loaded, a fresh settings reader, the start-up's own style step.
    limpiaEstilos();
    // A second store on the same file sees only what was really written there, not what the first
    // one may hold in memory.
    Settings::Store relectura(m_settings->filePath());
    ProgramValues valores;
    valores.gRutaPrograma = m_values.gRutaPrograma;
    Services servicios = m_services;
    servicios.settings = &relectura;
    servicios.values = &valores;
    // EjecutaAcceso blocks in a modal login, so a timer polls until that window is active and then
    // closes it. Without it the test would hang here.
    auto *cierre = new QTimer(qApp);
    QObject::connect(cierre, &QTimer::timeout, qApp, [cierre] {
        if (QWidget *login = QApplication::activeModalWidget()) {
            // deleteLater only takes effect back in the event loop, so the captured pointer is
            // still good for stop(). The queued reject likewise runs after this handler has
            // returned.
            cierre->deleteLater();
            cierre->stop();
            QMetaObject::invokeMethod(login, "reject", Qt::QueuedConnection);
        }
    });
    cierre->start(5);
    // False because the login was rejected; the stored style must be in force all the same, as it
    // is loaded before anyone logs in.
    EXPECT_FALSE(EjecutaAcceso(servicios));
    EXPECT_EQ(valores.gTemaActual, u"Sapphire Kamri"_s);
    EXPECT_EQ(Gui::activeStyle(), u"Sapphire Kamri"_s);

    // Accepting the style already in force writes its name again.
    TFTemas otra(nullptr, servicios);
    otra.show();
    EXPECT_EQ(lista(otra)->currentIndex(), 12);
    // Another name is put in the store behind the dialog's back. Otherwise the stored name would
    // already be the expected one, and the check would pass even if aceptar() wrote nothing.
    ASSERT_TRUE(relectura.writeString(u"Zorvel"_s, u"Tema"_s, u"Luna"_s));
    otra.aceptar();
    EXPECT_EQ(relectura.readString(u"Zorvel"_s, u"Tema"_s), u"Sapphire Kamri"_s);
}

TEST_F(Temas, WithTheIniFileTheChoiceGoesThereAndTheSettingKeepsItsValue)
{
    guarda(u"Auric"_s);
    const QString ini = m_dir.filePath(u"Zorvel.Ini"_s);
    {
        // The inner scope closes the file, and so flushes it, before the dialog reads it. Silver
        // is row 6; the Auric in the settings must lose against it.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Zorvel]\nTema=Silver\n");
    }
    TFTemas dialogo(nullptr, m_services);
    dialogo.show();
    EXPECT_EQ(lista(dialogo)->currentIndex(), 6) << "read from the .Ini file";
    lista(dialogo)->setCurrentIndex(14);
    dialogo.aceptar();
    EXPECT_EQ(Settings::Store(ini).readString(u"Zorvel"_s, u"Tema"_s), u"Charcoal Dark Slate"_s);
    EXPECT_EQ(m_settings->readString(u"Zorvel"_s, u"Tema"_s), u"Auric"_s);
}

TEST_F(Temas, AStyleFileThatCannotBeLoadedIsReportedAndThePreviewKeepsItsStyle)
{
    {
        // Truncating keeps the file in place under its expected name, so the failure comes from
        // its content and not from a missing file. Row 4 below is Luna.
        QFile roto(m_dir.filePath(u"Luna.vsf"_s));
        ASSERT_TRUE(roto.open(QIODevice::WriteOnly | QIODevice::Truncate));
        roto.write("no es un estilo\n");
    }
    TFTemas dialogo(nullptr, m_services);
    dialogo.show();
    ASSERT_EQ(dialogo.estiloPreview(), u"Iceberg Classico"_s);
    lista(dialogo)->setCurrentIndex(4);
    ASSERT_EQ(m_messages.entries().size(), 1);
    EXPECT_EQ(m_messages.last().icon, Gui::Icon::Error);
    EXPECT_EQ(dialogo.estiloPreview(), u"Iceberg Classico"_s);
    EXPECT_EQ(titulo(dialogo), u"Iceberg Clasico"_s);
    // The combo still points at the broken row. Accepting does not fall back on the style that the
    // preview shows: the built-in one stays active and no key is written.
    dialogo.aceptar();
    EXPECT_EQ(Gui::activeStyle(), u"Windows"_s) << "a style that never loaded is not put in force";
    EXPECT_FALSE(m_settings->valueExists(u"Zorvel"_s, u"Tema"_s));
}

} // namespace

// The dark style is active for the program while the preview uses a light one, so a box that took
// its colours from the wrong style would show up as a dark patch.
TEST_F(Temas, ATickedBoxInThePreviewOfALightStyleFromADarkOneIsNoBlackSquare)
{
    Gui::activateStyle(Gui::registerStyleFile(m_dir.filePath(u"CharcoalDarkSlate.vsf"_s)));
    TFTemas dialogo(nullptr, m_services);
    dialogo.show();
    lista(dialogo)->setCurrentIndex(IndiceTema(u"Iceberg Classico"_s));
    auto *casilla = dialogo.findChild<QCheckBox *>(u"muestraCheck"_s);
    ASSERT_NE(casilla, nullptr);
    casilla->setChecked(true);

    QStyleOptionButton opcion;
    // Copies the box's rectangle, state and palette into the option, which the style needs to say
    // where it draws the indicator.
    opcion.initFrom(casilla);
    const QRect marca = casilla->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opcion, casilla);
    ASSERT_FALSE(marca.isEmpty());
    const QImage imagen = casilla->grab(marca).toImage();
    // Mean grey of the indicator, from 0 for black to 255 for white. The non-empty rectangle
    // asserted above keeps the division below from being by zero, and dividing by the image's own
    // size holds on scaled screens too.
    double luz = 0;
    for (int y = 0; y < imagen.height(); ++y) {
        for (int x = 0; x < imagen.width(); ++x)
            luz += qGray(imagen.pixel(x, y));
    }
    luz /= imagen.width() * imagen.height();
    EXPECT_GT(luz, 80) << "the ticked box is drawn nearly black";
}
