/*
 * Tests the about box from its parts up to the whole dialog: rewriting a GIF's repeat count in
 * memory, playing the picture in a label, reading a version note, laying out the credits, and then
 * the dialog that joins them. The helpers at the top build byte variants of one picture and report
 * how QMovie reads them, so the expectations rest on Qt's own reader. The fixture gives the dialog
 * tests a temporary program folder, a settings file and a clock fixed in 2031.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "core/usuarios/ui/acceso_p.h"
#include "core/utilerias/ui/acercade.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// The about box's own picture: eight frames, no looping extension, a felt-green background.
QString gifSinLazo()
{
    return QStringLiteral(ZORVEL_SOURCE_DIR) + u"/resources/yut.gif"_s;
}

QByteArray lee(const QString &path)
{
    // An unreadable file is reported with its path and then yields empty bytes; the check cannot
    // be an ASSERT because the function returns a value.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

/// The same picture with a looping extension asking for `cuenta` repeats.
QByteArray conCuenta(int cuenta)
{
    QByteArray gif = lee(gifSinLazo());
    // The length is given because the bytes are binary: 3 of introducer, label and size, 11 of
    // name, then the sub-block's size 3 and id 1, 16 in all.
    QByteArray ext("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    // The count is a little-endian 16-bit number whose high byte is fixed at zero, so `cuenta` has
    // to fit in 0 to 255; the last zero ends the extension.
    ext.append(char(cuenta)).append('\0').append('\0');
    // The extension goes right after the global colour table: 13 bytes of signature and screen
    // descriptor plus 16 colours of 3 bytes, so at offset 61. A picture with a table of another
    // size would be split in the wrong place.
    gif.insert(13 + 3 * 16, ext);
    return gif;
}

/// How Qt's reader will play the bytes: -1 forever, otherwise the repeats after the first pass.
int repeticiones(const QByteArray &gif)
{
    QBuffer buffer;
    // QBuffer ignores setData() while open, so the data comes first. The buffer is declared before
    // the movie so that it outlives it.
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QMovie movie(&buffer, "gif");
    EXPECT_TRUE(movie.isValid());
    return movie.loopCount();
}

TEST(GifConLazo, ForeverOrExactlyOnceWhateverTheFileAsks)
{
    struct Caso
    {
        const char *nombre;
        QByteArray gif;
        int siempre;
        int unaVez;
    };
    const Caso casos[] = {
        { "no looping extension", lee(gifSinLazo()), -1, 0 },
        { "three repeats", conCuenta(3), -1, 0 },
        { "already forever", conCuenta(0), -1, 0 },
    };
    // These two checks prove that the inputs really differ; without them the table could pass on
    // copies of the same file.
    ASSERT_EQ(repeticiones(lee(gifSinLazo())), 0) << "the shipped picture has no looping extension";
    ASSERT_EQ(repeticiones(conCuenta(3)), 3);
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const std::optional<QByteArray> siempre = GifConLazo(caso.gif, true);
        const std::optional<QByteArray> unaVez = GifConLazo(caso.gif, false);
        ASSERT_TRUE(siempre && unaVez);
        EXPECT_EQ(repeticiones(*siempre), caso.siempre);
        EXPECT_EQ(repeticiones(*unaVez), caso.unaVez);
    }
    EXPECT_FALSE(GifConLazo("\x89PNG\r\n\x1a\n not a gif at all", true));
    // The colour table takes bytes 13 to 60, so 40 bytes hold the whole header but not the whole
    // table.
    EXPECT_FALSE(GifConLazo(lee(gifSinLazo()).left(40), true)) << "cut short inside the colour table";
}

/// Plays `movie` fast until it has shown `cuadros` frames or (with `hastaElFin`) finishes.
/// A negative result: the movie finished after that many frames.
int reproduce(QMovie *movie, int cuadros, bool hastaElFin = true)
{
    // The speed is a percentage, so 2000 plays twenty times as fast and keeps the waits short.
    movie->setSpeed(2000);
    // Counting starts here, so a frame shown before the call is not in the result.
    QSignalSpy cambios(movie, &QMovie::frameChanged);
    QSignalSpy fin(movie, &QMovie::finished);
    EXPECT_TRUE(QTest::qWaitFor([&] { return (hastaElFin && !fin.isEmpty()) || cambios.size() >= cuadros; }, 10000))
        << "the movie neither finished nor went on";
    return hastaElFin && !fin.isEmpty() ? -int(cambios.size()) : int(cambios.size());
}

TEST(CargaGifAnimado, AGifWithoutLoopingExtensionPlaysOnceInTheAboutBoxAndForeverInTheLogin)
{
    QLabel acercaDe;
    QMovie *unaVez = CargaGifAnimado(&acercaDe, gifSinLazo(), false);
    ASSERT_NE(unaVez, nullptr);
    const int cuadros = unaVez->frameCount();
    // The movie is already running when it is returned: of its 8 frames the first has gone by
    // before the spies are attached, so one pass adds 7 and the result is -7.
    ASSERT_EQ(cuadros, 8);
    // The first frame showed as it started.
    EXPECT_EQ(reproduce(unaVez, 3 * cuadros), -(cuadros - 1)) << "one pass, then it stops";

    QLabel acceso;
    QMovie *siempre = CargaGifAnimado(&acceso, gifSinLazo(), true);
    ASSERT_NE(siempre, nullptr);
    EXPECT_EQ(reproduce(siempre, 3 * cuadros), 3 * cuadros) << "still playing after three passes";

    // The login dialog's own key picture, from a folder that holds the same file.
    QTemporaryDir carpeta;
    // muestraLlave() is given a folder and not a file, so the picture is copied there under the
    // name llave.gif.
    ASSERT_TRUE(QFile::copy(gifSinLazo(), carpeta.filePath(u"llave.gif"_s)));
    QLabel llave;
    muestraLlave(&llave, carpeta.path() + u'/');
    QMovie *deLlave = llave.findChild<QMovie *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(deLlave, nullptr);
    // It may restart itself at the end of each pass: what counts is that the frames go on.
    EXPECT_EQ(reproduce(deLlave, 3 * cuadros, false), 3 * cuadros);
}

TEST(CargaGifAnimado, ThePictureIsTransparentWhereItHasItsBottomLeftColourAndReplacesTheOldOne)
{
    QLabel imagen;
    QMovie *primera = CargaGifAnimado(&imagen, gifSinLazo(), false);
    ASSERT_NE(primera, nullptr);
    // The pixmap may arrive with a later event, so the event loop runs until the label has one,
    // for at most 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !imagen.pixmap().isNull(); }, 5000));
    const QImage shown = imagen.pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(shown.pixel(0, 63)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(63, 0)), 0) << "the felt is the same colour everywhere";
    // The test runs no events between the two reads, so the movie cannot move on and the unmasked
    // frame can be compared pixel by pixel with the shown one.
    const QImage original = primera->currentImage();
    int opacos = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (original.pixel(x, y) != original.pixel(0, 63)) {
                EXPECT_EQ(qAlpha(shown.pixel(x, y)), 255);
                ++opacos;
            }
    // Keeps the loop above from passing on a frame that is all background: more than 100 of the
    // 4096 pixels must differ from the corner.
    EXPECT_GT(opacos, 100) << "the ball stays";

    // The QPointer turns null when the movie is destroyed. The test runs no events before looking
    // at it, so a deletion left for later with deleteLater() would fail here.
    QPointer<QMovie> anterior(primera);
    QMovie *segunda = CargaGifAnimado(&imagen, gifSinLazo(), false);
    EXPECT_NE(segunda, nullptr);
    EXPECT_TRUE(anterior.isNull()) << "loading again starts over with one movie";
    EXPECT_EQ(imagen.findChildren<QMovie *>().size(), 1);

    EXPECT_EQ(CargaGifAnimado(&imagen, gifSinLazo() + u".no"_s, false), nullptr);
    EXPECT_EQ(imagen.findChildren<QMovie *>().size(), 1) << "a missing file changes nothing";
}

// Stands still at 9 March 2031, so the year in the credits can be compared with a constant.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2031, 3, 9), QTime(10, 0)); }
};

// The services hold plain pointers to the members below, so a dialog must not outlive the fixture;
// the tests build theirs on the stack.
class AcercaDe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        m_values.gRutaPrograma = m_dir.path() + u'/';
        m_services.settings = m_settings.get();
        m_services.clock = &m_reloj;
        m_services.values = &m_values;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_settings;
    RelojFijo m_reloj;
    ProgramValues m_values;
    Services m_services;
};

TEST(VersionArchivo, ReadsTheVersionNoteAndIsEmptyWithoutOne)
{
    // This test program carries the note as the system's programs do.
    EXPECT_EQ(VersionArchivo(QCoreApplication::applicationFilePath()), QStringLiteral(ZORVEL_VERSION));
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    // A readable file that merely contains a version as text must give nothing.
    QFile texto(carpeta.filePath(u"leame.txt"_s));
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    texto.write("Version 1.2.3.4\n");
    texto.close();
    EXPECT_EQ(VersionArchivo(texto.fileName()), QString());
    EXPECT_EQ(VersionArchivo(carpeta.filePath(u"no-existe"_s)), QString());
    EXPECT_EQ(LineasCreditos(QString(), 2031).at(1), u"Version "_s);
}

TEST(PanelCreditos, ALineWiderThanThePanelWrapsInsteadOfBeingCut)
{
    // The short line gives the height of one row as the unit, so the test does not depend on the
    // font. The later resize() alone has to bring the long text back to one row, without another
    // setLineas().
    PanelCreditos panel;
    panel.resize(120, 100);
    panel.setLineas({ u"corta"_s });
    const int unaFila = panel.alto();
    panel.setLineas({ u"Control de mesas, barra, caja e inventarios para salones de billar"_s });
    EXPECT_GE(panel.alto(), 3 * unaFila) << "the long line takes several rows";
    panel.resize(2000, 100);
    EXPECT_EQ(panel.alto(), unaFila) << "and one row when it fits";
}

TEST_F(AcercaDe, CreditsScrollWithTitleVersionAndTheYearAndStopOnClosing)
{
    TFAcercaDe dialogo(nullptr, m_services);
    EXPECT_EQ(dialogo.windowTitle(), u"Acerca de ..."_s);
    auto *panel = dialogo.findChild<PanelCreditos *>(u"SecretPanel1"_s);
    ASSERT_NE(panel, nullptr);
    const QStringList lineas = panel->lineas();
    ASSERT_GE(lineas.size(), 4);
    EXPECT_EQ(lineas.mid(0, 3),
        QStringList(
            { u"Sistema Administrador De Zorvel"_s, u"Version "_s + QStringLiteral(ZORVEL_VERSION), QString() }));
    EXPECT_TRUE(lineas.join(u'\n').contains(u"2031"_s)) << "a credit line carries the year of the clock";
    EXPECT_TRUE(panel->activo());
    auto *timer = dialogo.findChild<QTimer *>(u"Timer1"_s);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 5000);

    dialogo.show();
    const int inicio = panel->desplazamiento();
    // The text is moved by calling paso() directly, so the test does not wait for a timer.
    panel->paso();
    EXPECT_EQ(panel->desplazamiento(), inicio + 1);
    int pasos = 0;
    // The bound of 10000 keeps a panel that fails to start over from hanging the test.
    while (panel->desplazamiento() != 0 && pasos < 10000) {
        panel->paso();
        ++pasos;
    }
    EXPECT_EQ(panel->desplazamiento(), 0) << "the text starts over after its last line";
    EXPECT_GT(pasos, panel->height()) << "not before every line has gone by";

    dialogo.findChild<QPushButton *>(u"aceptarButton"_s)->click();
    EXPECT_FALSE(panel->activo());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(AcercaDe, TheStoredPictureStaysUntilTheProgramFolderHasOne)
{
    TFAcercaDe dialogo(nullptr, m_services);
    auto *imagen = dialogo.findChild<QLabel *>(u"Image1"_s);
    ASSERT_NE(imagen, nullptr);
    ASSERT_FALSE(imagen->pixmap().isNull()) << "the picture stored with the dialog";
    const QImage guardada = imagen->pixmap().toImage();
    dialogo.recargaImagen();
    EXPECT_EQ(imagen->pixmap().toImage(), guardada);
    EXPECT_TRUE(imagen->findChildren<QMovie *>().isEmpty());

    // This is the folder gRutaPrograma names, so the next reload finds the copy.
    ASSERT_TRUE(QFile::copy(gifSinLazo(), m_dir.filePath(u"yut.gif"_s)));
    dialogo.recargaImagen();
    ASSERT_EQ(imagen->findChildren<QMovie *>().size(), 1);
    EXPECT_EQ(imagen->findChildren<QMovie *>().constFirst()->loopCount(), 0) << "one pass per tick";
}

TEST_F(AcercaDe, TheContactOpensTheMailProgramAndLightsUpUnderTheMouse)
{
    // The contact is stored before the dialog is built, so it is there when the dialog reads its
    // settings.
    ASSERT_TRUE(m_settings->writeString(u"Zorvel"_s, u"Contacto"_s, u"Escribanos"_s));
    ASSERT_TRUE(m_settings->writeString(u"Zorvel"_s, u"Correo Contacto"_s, u"soporte@salon.mx"_s));
    TFAcercaDe dialogo(nullptr, m_services);
    auto *mailer = dialogo.findChild<TMailer *>(u"Mailer1"_s);
    ASSERT_NE(mailer, nullptr);
    EXPECT_EQ(mailer->text(), u"Escribanos"_s);
    EXPECT_EQ(mailer->Email(), u"soporte@salon.mx"_s);
    EXPECT_EQ(mailer->cursor().shape(), Qt::PointingHandCursor);
    QList<QUrl> abiertos;
    // Takes the place of the real opener, so no mail program starts and the addresses can be
    // compared afterwards.
    mailer->setAbridor([&abiertos](const QUrl &url) {
        abiertos.append(url);
        return true;
    });
    dialogo.show();

    // sendEvent() delivers straight to the widget and returns after handling, so the result does
    // not depend on where the real pointer is.
    QEnterEvent entra(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(mailer, &entra);
    EXPECT_TRUE(mailer->font().bold() && mailer->font().underline());
    EXPECT_EQ(mailer->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QEvent sale(QEvent::Leave);
    QApplication::sendEvent(mailer, &sale);
    EXPECT_FALSE(mailer->font().bold() || mailer->font().underline());
    EXPECT_EQ(mailer->palette().color(QPalette::WindowText), QColor(Qt::black));

    QTest::mouseClick(mailer, Qt::LeftButton);
    EXPECT_EQ(abiertos, QList<QUrl>({ QUrl(u"mailto:soporte@salon.mx"_s) }));
}

TEST_F(AcercaDe, WithoutAContactAddressNoLinkIsOffered)
{
    TFAcercaDe dialogo(nullptr, m_services);
    // A child of a hidden window is not visible either, so without show() the check below would
    // pass for any link.
    dialogo.show();
    EXPECT_FALSE(dialogo.findChild<TMailer *>(u"Mailer1"_s)->isVisible());
}

} // namespace
