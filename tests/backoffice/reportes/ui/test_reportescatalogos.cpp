/*
 * Prints the catalog tabs through their own buttons and checks the text of the laid out pages, and
 * once that of an exported PDF. The suite loads a few products, customers and payment forms whose
 * descriptions and flags are chosen so that order and columns can be told apart. `imprime()`
 * installs a presentation, clicks the button and reads the captured pages straight away, so
 * printing has to finish within the click. The data is shared by all tests of the suite, so the
 * one that adds products removes them again.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "backoffice/catalogos/ui/fcatalogos.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "platform/fb/dataset.h"
#include "platform/print/exportpages.h"
#include "platform/print/reportstore.h"
#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "tests/support/programoutput.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;
using Catalogo = TFCatalogos::Catalogo;

namespace {

// Fixed at noon UTC on 10 March 2026, so what is printed doesn't depend on the day the tests run.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC); }
};

// Catalogs with a product that has materials and promotions, one with promotions only and one
// with neither; a customer with a points card; payment forms with both flags.
class ReportesCatalogosTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<::Test::TestDatabases>();
        Fb::Connection &c = s_db->cata();
        // The old rows go first, except products whose key starts with TIEMPO and customer 0,
        // which is renamed. The prefixes AAA to AAD fix the order by description as CAFE, AZUCAR,
        // LECHE, REFRESCO, different from the order by key. In the split statements the `u` of the
        // first piece applies to the whole joined literal.
        for (const char16_t *sql : { u"Delete From MAT_PROD", u"Delete From PROMOCIONES",
                 u"Delete From PRODUCTOS Where CLAVE Not Starting 'TIEMPO'", u"Delete From MESEROS",
                 u"Delete From CLIENTES Where CLAVE <> 0", u"Delete From FORMAS_PAGO",
                 u"Update PARAMETROS Set EMPRESA_SIS = 'Billares del Centro'",
                 u"Update CLIENTES Set NOMBRE = 'PUBLICO EN GENERAL' Where CLAVE = 0",
                 u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) "
                 "Values ('CAFE', 'AAA CAFE AMERICANO', 25, 'N', 'S')",
                 u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) "
                 "Values ('AZUCAR', 'AAB AZUCAR', 30, 'S', 'N')",
                 u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) "
                 "Values ('LECHE', 'AAC LECHE', 22.5, 'S', 'N')",
                 u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) "
                 "Values ('REFRESCO', 'AAD REFRESCO', 18, 'S', 'S')",
                 u"Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD) Values ('CAFE', 'LECHE', 0.1)",
                 u"Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD) Values ('CAFE', 'AZUCAR', 0.015)",
                 u"Insert Into PROMOCIONES (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                 "Values ('CAFE', 1600, 1800, 20, 0, '12345')",
                 u"Insert Into PROMOCIONES (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                 "Values ('REFRESCO', 900, 1130, 0, 10, '67')",
                 u"Insert Into CLIENTES (CLAVE, NOMBRE, CONTACTO, DIAS_CREDITO, COMISION, PUNTOS, ID_PUNTOS) "
                 "Values (5, 'ANA RUIZ', 'PEDRO', 15, 2.5, 120, 'TARJETA-777')",
                 u"Insert Into FORMAS_PAGO (CLAVE, FORMA_DE_PAGO, OBS, DEVO) Values (1, 'EFECTIVO', 'N', 'S')",
                 u"Insert Into FORMAS_PAGO (CLAVE, FORMA_DE_PAGO, OBS, DEVO) Values (2, 'TARJETA', 'S', 'N')" })
            c.execute(QString::fromUtf16(sql));
    }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        // The settings go to a temporary folder, so a run neither reads nor changes those of the
        // user.
        m_store = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        // Two decimals make a price of 25 print as `25.00`. Material quantities don't follow it:
        // 0.015 prints as `0.0150`.
        m_valores.gNumDecimales = 2;
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.settings = m_store.get();
        m_services.clock = &m_reloj;
    }

    // Prints a tab through its "Imprimir" button; the lines printed, cells joined by blanks.
    QStringList imprime(TFCatalogos &ventana, Catalogo catalogo)
    {
        // Drops the pages of an earlier call. Without this, a button that prints nothing would
        // seem to print the previous catalog again.
        m_paginas.reset();
        ventana.setPresentacion([this](Print::Report &reporte, const Print::RowSource &renglones) {
            m_reporte = reporte.title;
            m_orientacion = reporte.orientation;
            m_paginas = std::make_unique<Print::PageStore>();
            Print::runReport(reporte, renglones, *m_paginas);
        });
        QPushButton *boton = ventana.panel(catalogo)->imprimirButton();
        EXPECT_NE(boton, nullptr);
        EXPECT_TRUE(boton->isEnabled());
        QTest::mouseClick(boton, Qt::LeftButton);
        QStringList lineas;
        for (int p = 0; m_paginas && p < m_paginas->count(); ++p) {
            for (const Print::PlacedLine &l : m_paginas->at(p).lines) {
                // Page footers and the brand and company lines are left out, while titles,
                // headings and the lines of materials and promotions stay, so the tests can check
                // what follows what.
                if (l.part != Print::Part::PageFooter && l.line.style != Print::Style::Brand
                    && l.line.style != Print::Style::Company) {
                    QStringList celdas;
                    for (const Print::Cell &c : l.line.cells)
                        celdas << c.text;
                    // Empty cells still add their separator, so gaps inside a line can be several
                    // blanks wide; only the ends are trimmed.
                    lineas << celdas.join(u' ').trimmed();
                }
            }
        }
        return lineas;
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    QTemporaryDir m_dir;
    // Declared after `m_dir`, so it is destroyed before the folder that holds its file is removed.
    std::unique_ptr<Settings::Store> m_store;
    ::Test::ScriptedMessages m_mensajes;
    ProgramValues m_valores;
    RelojFijo m_reloj;
    Services m_services;
    std::unique_ptr<Print::PageStore> m_paginas;
    QString m_reporte;
    Print::Orientation m_orientacion = Print::Orientation::Portrait;
};

std::unique_ptr<::Test::TestDatabases> ReportesCatalogosTest::s_db;

} // namespace

TEST_F(ReportesCatalogosTest, ProductsPrintTheirMaterialsThenPromotionsWithoutMovingTheList)
{
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    // The list stays on the third product (LECHE) while the report steps through every product.
    QTableView *grid = ventana.panel(Catalogo::Productos)->grid();
    // Row 2 is LECHE in the order by description. The assertion after it confirms that the dataset
    // followed the grid, which the checks at the end rely on.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    ASSERT_EQ(ventana.QryProductos().value(u"CLAVE"_s).toString(), u"LECHE"_s);

    const QStringList lineas = imprime(ventana, Catalogo::Productos);
    EXPECT_EQ(m_reporte, u"Catalogo De Productos"_s);
    // Entry 0 is the product that comes after CAFE, and entries 1 to 7 are the block of CAFE up to
    // the promotions heading. The promotion line itself is checked apart.
    const QStringList esperadas {
        u"AZUCAR AAB AZUCAR 30.00 Si No"_s,
        u"CAFE AAA CAFE AMERICANO 25.00 No Si"_s,
        u"Materia Prima"_s,
        u"CLAVE DESCRIPCIÓN CANTIDAD"_s,
        u"AZUCAR AAB AZUCAR 0.0150"_s,
        u"LECHE AAC LECHE 0.1000"_s,
        u"Promociones"_s,
        u"HORA INICIAL HORA FINAL DÍAS DE APLICACIÓN PRECIO DESCUENTO"_s,
    };
    // Order by description: AAA CAFE first, then AAB AZUCAR (no materials, no promotions).
    const qsizetype cafe = lineas.indexOf(esperadas.at(1));
    // The positions below are counted from this index, so the test can't go on with -1.
    ASSERT_GE(cafe, 0) << lineas.join(u'\n').toStdString();
    // Entries 1 to 7 match lines `cafe` to `cafe + 6`. The promotion is then at `cafe + 7` and the
    // next product at `cafe + 8`. The materials come out as AZUCAR, LECHE although LECHE was
    // inserted first.
    EXPECT_EQ(lineas.mid(cafe, 7), esperadas.mid(1, 7)) << lineas.join(u'\n').toStdString();
    // The hours are stored as numbers, 1600 and 1800, and print as 16:00 and 18:00. Checking the
    // two ends of the line leaves the wording of the days free.
    EXPECT_TRUE(lineas.at(cafe + 7).startsWith(u"16:00 18:00 "_s)) << lineas.at(cafe + 7).toStdString();
    EXPECT_TRUE(lineas.at(cafe + 7).endsWith(u" 20.00 0.00 %"_s)) << lineas.at(cafe + 7).toStdString();
    EXPECT_EQ(lineas.at(cafe + 8), esperadas.at(0)) << "a product without materials nor promotions: its line only";
    // Promotions without materials: no materials heading.
    const qsizetype refresco = lineas.indexOf(u"REFRESCO AAD REFRESCO 18.00 Si Si"_s);
    ASSERT_GE(refresco, 0);
    EXPECT_EQ(lineas.at(refresco + 1), u"Promociones"_s);

    // Printing steps through the products, yet both the dataset and the grid must still be on
    // LECHE, or the user would lose the place in the list.
    EXPECT_EQ(ventana.QryProductos().value(u"CLAVE"_s).toString(), u"LECHE"_s);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_TRUE(m_mensajes.entries().isEmpty());
}

TEST_F(ReportesCatalogosTest, CustomersPaymentFormsAndAnEmptyList)
{
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    const QStringList clientes = imprime(ventana, Catalogo::Clientes);
    EXPECT_EQ(m_reporte, u"Catalogo De Clientes"_s);
    EXPECT_EQ(m_orientacion, Print::Orientation::Landscape);
    EXPECT_TRUE(clientes.contains(u"0 PUBLICO EN GENERAL"_s)) << clientes.join(u'\n').toStdString();
    // The five blanks between PEDRO and 15 come from four empty cells, the customer fields the
    // suite left without a value.
    EXPECT_TRUE(clientes.contains(u"PEDRO     15 2.50 % 120.00"_s)) << clientes.join(u'\n').toStdString();
    EXPECT_FALSE(clientes.join(u'\n').contains(u"TARJETA-777"_s)) << "the points card is never printed";

    const QStringList formas = imprime(ventana, Catalogo::FormasPago);
    EXPECT_EQ(m_reporte, u"Catalogo De Formas De Pago"_s);
    // EFECTIVO has OBS `N` and DEVO `S` and prints `Si No`, so DEVO is printed before OBS. TARJETA
    // has the opposite flags, which would reveal swapped columns.
    EXPECT_TRUE(formas.contains(u"1 EFECTIVO Si No"_s)) << formas.join(u'\n').toStdString();
    EXPECT_TRUE(formas.contains(u"2 TARJETA No Si"_s));

    // No waiters: the button prints nothing.
    m_reporte.clear();
    EXPECT_TRUE(imprime(ventana, Catalogo::Meseros).isEmpty());
    EXPECT_TRUE(m_reporte.isEmpty());
}

TEST_F(ReportesCatalogosTest, ProductsOfMoreThanAPagePrintAndExportWhole)
{
    // More products than the list reads at once, after the four of the suite in its order.
    Fb::Connection &c = s_db->cata();
    // Padding to three digits, P001 to P250, makes text order equal to number order, and the ZZ in
    // the description sorts these products after the AAA to AAD ones.
    for (int i = 1; i <= 250; ++i) {
        const QString clave = u"P%1"_s.arg(i, 3, 10, QChar(u'0'));
        c.execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) "
                  "Values (:K, :D, 10, 'N', 'S')"_s,
            { { u"K"_s, clave }, { u"D"_s, QString(u"ZZ "_s + clave) } });
    }
    // Runs even when an ASSERT leaves the test early, so the other tests don't find the 250
    // products. Being declared before the window, it acts after the window is destroyed.
    const auto borra = qScopeGuard([&c] { c.execute(u"Delete From PRODUCTOS Where DESCRIPCION Starting 'ZZ P'"_s); });
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    // 254 is the four products of the suite plus these 250. A lower count shows that the list has
    // not read them all, so a report limited to the rows already loaded would come out short.
    ASSERT_LT(ventana.QryProductos().recordCount(), 254);

    const QString pdf = m_dir.filePath(u"productos.pdf"_s);
    bool exportado = false;
    // Used instead of `imprime()` because the export needs the pages and the report together, and
    // the report is at hand only during this call.
    ventana.setPresentacion([&](Print::Report &reporte, const Print::RowSource &renglones) {
        m_paginas = std::make_unique<Print::PageStore>();
        Print::runReport(reporte, renglones, *m_paginas);
        exportado = Print::exportPages(*m_paginas, reporte, pdf);
    });
    ventana.panel(Catalogo::Productos)->imprimirButton()->click();
    ASSERT_TRUE(m_paginas);
    ASSERT_TRUE(exportado);

    QStringList impresas;
    QStringList esperadas;
    for (int i = 1; i <= 250; ++i)
        esperadas << u"P%1"_s.arg(i, 3, 10, QChar(u'0'));
    // Anchored at both ends, so only a first cell that is exactly a key such as P001 counts, not a
    // description that contains it.
    const QRegularExpression clave(uR"(^P\d{3}$)"_s);
    for (int p = 0; p < m_paginas->count(); ++p) {
        for (const Print::PlacedLine &l : m_paginas->at(p).lines) {
            if (!l.line.cells.empty() && clave.match(l.line.cells.front().text).hasMatch())
                impresas << l.line.cells.front().text;
        }
    }
    // Comparing whole lists catches a product that is missing, repeated or out of order, for
    // example where one page ends and the next begins.
    EXPECT_EQ(impresas, esperadas);
    const QString texto = ::Test::pdfText(pdf);
    // Counts descriptions and not keys in the PDF, so each product is counted once although `P001`
    // appears in both its key and its description.
    EXPECT_EQ(texto.count(QRegularExpression(uR"(\bZZ P\d{3}\b)"_s)), 250);
    EXPECT_TRUE(texto.contains(u"ZZ P250"_s));
}
