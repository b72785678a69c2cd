/*
 * Drives the Excel load dialog as a user would, by entering a path and pressing its button, and
 * checks the messages, the progress label and the products that end up in the catalogue. The
 * fixture fills a Services record with the shared databases, a scripted message double and a fixed
 * clock, and the dialog works through it. The load runs inside the click or key press, so the
 * checks follow at once without waiting.
 */
#include "backoffice/cargaexcel/ui/cargaexcel.h"

#include <memory>

#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "platform/fb/connection.h"
#include "platform/sys/clock.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"
#include "tests/support/workbookwriter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 5, 14), QTime(9, 0), Qt::UTC); }
};

/// Records the texts a label showed each time it was painted.
class PintadasEtiqueta final : public QObject
{
public:
    QStringList textos;

protected:
    // Notes the label's text when a paint event arrives, before the label handles it; returning
    // false lets the painting go on. The cast is unchecked, so install this only on a QLabel.
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint)
            textos << static_cast<QLabel *>(objeto)->text();
        return false;
    }
};

} // namespace

class TFCargaexcelTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        // Leaves only the TIEMPO products, which productos() does not count, so that count is
        // exactly what the dialog loaded.
        s_db->cata().execute(u"Delete From PRODUCTOS Where CLAVE Not Starting With 'TIEMPO'"_s);
        s_db->datos().execute(u"Delete From MOV_INVENTARIO"_s);
        s_db->datos().execute(u"Delete From INVENTARIO"_s);
        // The record holds plain pointers to the shared databases and to members of the fixture.
        // The dialogs are locals of the test bodies, so they are gone before what these point to.
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.clock = &m_reloj;
    }

    int productos() const
    {
        return static_cast<int>(
            s_db->cata()
                .selectValue(u"Select Count(*) From PRODUCTOS Where CLAVE Not Starting With 'TIEMPO'"_s)
                .toInt());
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    QTemporaryDir m_dir;
    ::Test::ScriptedMessages m_mensajes;
    RelojFijo m_reloj;
    Services m_services;
};

std::unique_ptr<::Test::TestDatabases> TFCargaexcelTest::s_db;

TEST_F(TFCargaexcelTest, LoadsTheTypedFileShowsProgressAndReopensTheProductList)
{
    ::Test::SheetRows renglones { { u"Clave"_s } };
    // With the headings this makes 121 rows, the total that the progress label shows.
    for (int i = 1; i <= 120; ++i)
        renglones.push_back({ u"K%1"_s.arg(i), u"PRODUCTO"_s, 2.5, {}, 1.0 });
    const QString ruta = m_dir.filePath(u"mis productos.xlsx"_s);
    ASSERT_TRUE(::Test::writeXlsx(ruta, renglones));

    // Counts the calls to the dialog's callback, expected once after a successful load and not at
    // all after a refusal.
    int reabiertas = 0;
    TFCargaexcel dialogo(nullptr, m_services, [&reabiertas] { ++reabiertas; });
    EXPECT_EQ(dialogo.windowTitle(), u"Catálogo de productos [Carga excel]"_s);
    EXPECT_EQ(TFCargaexcel::FILTROS, u"Archivo Excel (*.xlsx);;Archivo Excel 97-2003 (*.xls)"_s);
    auto *archivo = dialogo.findChild<QLineEdit *>(u"archivoEdit"_s);
    auto *avance = dialogo.findChild<QLabel *>(u"avanceLabel"_s);
    auto *cargar = dialogo.findChild<QPushButton *>(u"cargarButton"_s);
    ASSERT_TRUE(archivo && avance && cargar && dialogo.findChild<QToolButton *>(u"examinarButton"_s));
    EXPECT_EQ(cargar->text(), u"Cargar"_s);
    EXPECT_EQ(avance->text(), u" "_s);

    PintadasEtiqueta pintadas;
    avance->installEventFilter(&pintadas);
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    // Drops the texts painted while the window was being shown, so what is found later belongs to
    // the load.
    pintadas.textos.clear();
    QTest::keyClicks(archivo, u"\""_s + ruta + u"\""_s); // typed between quotes, as a pasted path comes
    QTest::keyClick(archivo, Qt::Key_Return); // the default button

    EXPECT_EQ(m_mensajes.texts(), QStringList { u"Se ha cargado exitosamente el archivo de excel"_s });
    EXPECT_EQ(m_mensajes.last().icon, Gui::Icon::Information);
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(reabiertas, 1);
    EXPECT_EQ(productos(), 120);
    // Painted while the rows were written, not only at the end.
    EXPECT_TRUE(pintadas.textos.contains(u"Procesando renglon 51 de 121"_s))
        << pintadas.textos.join(u'|').toStdString();
    EXPECT_TRUE(pintadas.textos.contains(u"Procesando renglon 101 de 121"_s));
    EXPECT_EQ(avance->text(), u"Procesando renglon 121 de 121"_s);
}

TEST_F(TFCargaexcelTest, AMissingFileOrARefusedWorkbookKeepsTheDialogOpen)
{
    const QString malo = m_dir.filePath(u"malo.xlsx"_s);
    // The file itself is a good workbook; only the price gratis, which is text, gets row 2
    // refused.
    ASSERT_TRUE(::Test::writeXlsx(malo, { { u"Clave"_s }, { u"A"_s, u"X"_s, u"gratis"_s } }));
    QFile texto(m_dir.filePath(u"notas.xlsx"_s));
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    texto.write("solo texto");
    texto.close();

    int reabiertas = 0;
    TFCargaexcel dialogo(nullptr, m_services, [&reabiertas] { ++reabiertas; });
    auto *archivo = dialogo.findChild<QLineEdit *>(u"archivoEdit"_s);
    auto *cargar = dialogo.findChild<QPushButton *>(u"cargarButton"_s);
    dialogo.show();

    // One dialog goes through the three cases in turn. The icon tells them apart: Information for
    // a missing file, Error for one that is no workbook, Warning for refused rows.
    const struct
    {
        const char *caso;
        QString ruta;
        QString mensaje;
        Gui::Icon icono;
    } casos[] = {
        { "missing", m_dir.filePath(u"no.xlsx"_s), u"No existe el archivo de excel "_s + m_dir.filePath(u"no.xlsx"_s),
            Gui::Icon::Information },
        { "not a workbook", texto.fileName(), u"El archivo notas.xlsx no es un libro de Excel (.xlsx o .xls)"_s,
            Gui::Icon::Error },
        { "refused row", malo,
            u"No se cargó ningún producto. Corrija estos renglones del archivo de excel y cárguelo de nuevo:\n"
            "Renglón 2: el precio no es un número"_s,
            Gui::Icon::Warning },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The whole list of texts is compared below, so the message of the previous case has to go
        // first.
        m_mensajes.clearEntries();
        archivo->setText(c.ruta);
        cargar->click();
        EXPECT_EQ(m_mensajes.texts(), QStringList { c.mensaje });
        EXPECT_EQ(m_mensajes.last().icon, c.icono);
        EXPECT_TRUE(dialogo.isVisible());
        // The button must be usable again after a failure, so that the user can correct the file
        // and load it from the same dialog; the next case clicks it.
        EXPECT_TRUE(cargar->isEnabled());
    }
    EXPECT_EQ(reabiertas, 0);
    EXPECT_EQ(productos(), 0);
}
