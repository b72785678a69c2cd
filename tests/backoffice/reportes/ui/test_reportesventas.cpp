/*
 * Runs the sales, cash cut, waiter and customer report dialogs against a seeded database and reads
 * their output back. SetUpTestSuite fills the database once, and the fixture gives each dialog a
 * fixed clock, scripted messages and a presentation callback in place of the preview. Printing a
 * dialog calls that callback, which lays out the pages, saves them as PDF and leaves the text in
 * m_texto, where lineas() searches it. When there is nothing to print, the callback is not reached
 * and the text goes to m_mensajes instead. The expected figures all follow from the rows inserted
 * in SetUpTestSuite, so a change there moves the totals in several tests.
 */
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <zip.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QXmlStreamReader>

#include "core/catalogos/ui/combolookup.h"
#include "backoffice/reportes/ui/freportesventas.h"
#include "platform/print/ui/preview.h"
#include "platform/print/reportstore.h"
#include "platform/sys/clock.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"
#include "tests/support/programoutput.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// First day of the two-day period that dialogo() sets.
const QDate DIA1(2026, 3, 9);

// An amount as the station's currency format writes it with two decimals (the reports' format
// itself is tested with the routines).
QString D(const char *importe)
{
    // The parse result is dereferenced without a check, so importe has to be a valid number with a
    // point as its decimal sign.
    return FormatoImporte(*Fb::Decimal::parse(QString::fromLatin1(importe)), 2, LocaleFormat::system());
}
// Last day of the period and also today's date for RelojFijo, so a dialog's end date falls here
// without being set.
const QDate DIA2(2026, 3, 10);

// Holds the current time at noon of DIA2, which makes the dates a dialog opens with the same on
// any day the tests run.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return QDateTime(DIA2, QTime(12, 0), Qt::UTC); }
};

// Reads one entry of the .xlsx archive. Whatever fails, the result is an empty array, and
// Renglones turns that into no rows or no shared texts.
QByteArray EntradaZip(const QString &ruta, const char *entrada)
{
    int error = 0;
    zip_t *archivo = zip_open(QFile::encodeName(ruta).constData(), ZIP_RDONLY, &error);
    if (!archivo)
        return {};
    QByteArray datos;
    zip_stat_t stat;
    if (zip_stat(archivo, entrada, 0, &stat) == 0) {
        if (zip_file_t *f = zip_fopen(archivo, entrada, 0)) {
            // zip_fread writes straight into the array, so it must already have the entry's full
            // size.
            datos.resize(static_cast<qsizetype>(stat.size));
            const zip_int64_t leidos = zip_fread(f, datos.data(), stat.size);
            // A negative result means the read failed; a shorter one trims the array to the bytes
            // received.
            datos.resize(leidos < 0 ? 0 : static_cast<qsizetype>(leidos));
            zip_fclose(f);
        }
    }
    zip_close(archivo);
    return datos;
}

struct CeldaHoja
{
    QString tipo; ///< "t" attribute: empty for a number
    QString valor;
};

// The worksheet's rows, each as column letters -> cell.
std::vector<std::map<QString, CeldaHoja>> Renglones(const QByteArray &xml, const QByteArray &compartidas)
{
    // The position in this list is the index that cells refer to. That holds while each shared
    // string consists of a single "t" element.
    QStringList textos;
    QXmlStreamReader sst(compartidas);
    while (!sst.atEnd()) {
        sst.readNext();
        if (sst.isStartElement() && sst.name() == u"t")
            textos << sst.readElementText();
    }
    // Keyed by row number first, so that the rows come out from top to bottom whatever order the
    // XML gives them in.
    std::map<int, std::map<QString, CeldaHoja>> celdas;
    QXmlStreamReader lector(xml);
    QString ref;
    CeldaHoja celda;
    while (!lector.atEnd()) {
        lector.readNext();
        if (lector.isStartElement() && lector.name() == u"c") {
            ref = lector.attributes().value(u"r"_s).toString();
            // Starts the cell anew; without it, the value of the cell before would be carried into
            // this one.
            celda = { lector.attributes().value(u"t"_s).toString(), {} };
        } else if (lector.isStartElement() && (lector.name() == u"v" || lector.name() == u"t")) {
            // Collects both the "v" of a number or index and the "t" of an inline text, joining
            // the runs of a split text.
            celda.valor += lector.readElementText();
        } else if (lector.isEndElement() && lector.name() == u"c") {
            // Type "s" means the value is an index into the shared strings. An index outside the
            // list gives an empty text, as QList::value does.
            if (celda.tipo == u"s")
                celda.valor = textos.value(celda.valor.toInt());
            static const QRegularExpression partes(u"^([A-Z]+)(\\d+)$"_s);
            const auto m = partes.match(ref);
            // Group 1 is the column and group 2 the row, so "B7" is stored under 7 and then "B".
            celdas[m.captured(2).toInt()][m.captured(1)] = celda;
        }
    }
    std::vector<std::map<QString, CeldaHoja>> renglones;
    // The row numbers are dropped: with rows 1 and 3 filled, row 3 ends up at position 1. Callers
    // therefore recognise a row by its cells and not by its position.
    for (auto &[numero, renglon] : celdas)
        renglones.push_back(renglon);
    return renglones;
}

// The database is shared by the whole suite and the tests read from it; the messages, texts and
// counters belong to the fixture object, which gtest creates anew for each test.
class ReportesVentasTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<::Test::TestDatabases>();
        Fb::Connection &cata = s_db->cata();
        // This name is looked for as the heading of the sales report.
        cata.execute(u"Update Parametros Set EMPRESA_SIS = 'Billares del Centro'"_s);
        // Over the template's demo catalog: these keys with these names, and none for product
        // HUERFANO, waiter 3, customers 0 and 7 and cashier 9.
        cata.execute(u"Update Or Insert Into Productos (CLAVE, DESCRIPCION) Values ('CAFE', 'Café americano') "
                     u"Matching (CLAVE)"_s);
        cata.execute(u"Update Or Insert Into Productos (CLAVE, DESCRIPCION) Values ('REFRESCO', 'Refresco') "
                     u"Matching (CLAVE)"_s);
        cata.execute(u"Update Or Insert Into Productos (CLAVE, DESCRIPCION) Values ('TIEMPODEZORVEL', "
                     u"'Tiempo de mesa') Matching (CLAVE)"_s);
        // The template may hold this key, and the "NO EXISTE EN CATALOGO" headings depend on its
        // absence.
        cata.execute(u"Delete From Productos Where CLAVE = 'HUERFANO'"_s);
        cata.execute(u"Update Or Insert Into Meseros (CLAVE, NOMBRE) Values (1, 'BEATRIZ') Matching (CLAVE)"_s);
        cata.execute(u"Update Or Insert Into Meseros (CLAVE, NOMBRE) Values (2, 'ALONSO') Matching (CLAVE)"_s);
        cata.execute(u"Delete From Meseros Where CLAVE = 3"_s);
        // The commission of 5 is a percentage: sale 1, of 100, earns 5.00 in the customer report.
        cata.execute(u"Update Or Insert Into Clientes (CLAVE, NOMBRE, COMISION) Values (1, 'CLUB DEL TACO', 5) "
                     u"Matching (CLAVE)"_s);
        cata.execute(u"Delete From Clientes Where CLAVE In (0, 7)"_s);
        cata.execute(u"Update Or Insert Into Cajeros (CLAVE, NOMBRE) Values (1, 'CARMEN') Matching (CLAVE)"_s);
        cata.execute(u"Delete From Cajeros Where CLAVE = 9"_s);

        // Two days; sales of the first day's very first second and the last day's last fraction
        // are inside; a cancelled sale and one of the next day are not. Waiter 3 and customers 0
        // and 7 have no catalog entry.
        venta(1, 1, QDateTime(DIA1, QTime(0, 0), Qt::UTC), 3, 1, u"100"_s, u"10"_s, u"0"_s);
        // An open sale, FLG 0, which the reports do count. Its null tip has to add up as zero.
        venta(2, 0, QDateTime(DIA1, QTime(15, 0), Qt::UTC), 5, 0, u"200"_s, u"NULL"_s, u"20"_s, 2);
        // Half a second past the 23:59:59 shown as the end of the period, and still expected
        // inside it.
        venta(3, 1, QDateTime(DIA2, QTime(23, 59, 59, 500), Qt::UTC), 7, 7, u"50"_s, u"5"_s, u"0"_s, 3);
        // FLG 2 marks the cancelled sale. Its amounts differ from those of the others, so they
        // would stand out in a report.
        venta(4, 2, QDateTime(DIA2, QTime(12, 0), Qt::UTC), 1, 1, u"999"_s, u"9"_s, u"0"_s);
        // Midnight after the last day is the first instant outside the period.
        venta(5, 1, QDateTime(DIA2.addDays(1), QTime(0, 0), Qt::UTC), 1, 1, u"77"_s, u"7"_s, u"0"_s);
        linea(1, 1, u"CAFE"_s, u"3"_s, u"20"_s, u"60"_s, u"0"_s, u"0"_s);
        // 1.30 means one hour and thirty minutes and not a decimal fraction; with the 0.45 of sale
        // 2 it makes 2.15.
        linea(1, 2, u"TIEMPODEZORVEL"_s, u"1.30"_s, u"40"_s, u"40"_s, u"0"_s, u"0"_s);
        linea(2, 1, u"CAFE"_s, u"2"_s, u"20"_s, u"40"_s, u"10"_s, u"4"_s);
        // The discounts of this sale's two lines, 4 + 16, add up to the 20 stored on the sale.
        linea(2, 2, u"TIEMPODEZORVEL"_s, u"0.45"_s, u"160"_s, u"160"_s, u"10"_s, u"16"_s);
        linea(3, 1, u"HUERFANO"_s, u"1"_s, u"NULL"_s, u"50"_s, u"0"_s, u"NULL"_s);
        // The amounts 990 here and 77 in the next line occur nowhere else, and a test checks that
        // neither is printed.
        linea(4, 1, u"CAFE"_s, u"99"_s, u"10"_s, u"990"_s, u"0"_s, u"0"_s);
        linea(5, 1, u"CAFE"_s, u"1"_s, u"77"_s, u"77"_s, u"0"_s, u"0"_s);

        // The figures agree with one another: 500 + 300 + 10 - 20 + 0 = 790, and 790 - 700 - 50
        // leaves the balance of 40.
        corte(QDateTime(DIA1, QTime(22, 0), Qt::UTC), 1, { 500, 300, 10, 20, 0, 790, 700, 50, 40 });
        corte(QDateTime(DIA2, QTime(22, 0), Qt::UTC), 9, { 400, 250, 5, 0, 30, 685, 600, 80, 5 });
        // Outside the period by the same midnight rule; if it were counted, each sum would be one
        // too high.
        corte(QDateTime(DIA2.addDays(1), QTime(0, 0), Qt::UTC), 1, { 1, 1, 1, 1, 1, 1, 1, 1, 1 });
    }
    static void TearDownTestSuite() { s_db.reset(); }

    // total, propina and dtos go into the statement as SQL text, so that a caller can pass NULL;
    // the other values are bound as parameters.
    static void venta(int folio, int flg, const QDateTime &cuando, int mesa, int cliente, const QString &total,
        const QString &propina, const QString &dtos, int mesero = 1)
    {
        s_db->datos().execute(u"Insert Into Ventas (FOLIO, FLG, FEC_HORA, MESA, ORDEN, MESERO, CVE_CLI, TOTAL, "
                              u"PROPINA, DTOS) Values (:F, :G, :T, :M, 'A', :W, :C, "_s
                + total + u", "_s + propina + u", "_s + dtos + u")"_s,
            { { u"F"_s, folio }, { u"G"_s, flg }, { u"T"_s, cuando }, { u"M"_s, mesa }, { u"W"_s, mesero },
                { u"C"_s, cliente } });
    }

    // The amounts are SQL text here too, which lets sale 3 have a null price and a null discount.
    static void linea(int folio, int conse, const QString &producto, const QString &cantidad, const QString &precio,
        const QString &total, const QString &porc, const QString &dtos)
    {
        s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, PORC_DTOS, "
                              u"DTOS) Values (:F, :C, :P, "_s
                + cantidad + u", "_s + precio + u", "_s + total + u", "_s + porc + u", "_s + dtos + u")"_s,
            { { u"F"_s, folio }, { u"C"_s, conse }, { u"P"_s, producto } });
    }

    // importes needs nine values in the order of the columns from INICIAL to SALDO; with another
    // count the statement would not match its column list.
    static void corte(const QDateTime &cuando, int cajero, std::initializer_list<int> importes)
    {
        QStringList valores;
        for (int i : importes)
            valores << QString::number(i);
        s_db->datos().execute(u"Insert Into Cortes (FECHA_HORA, INICIAL, VENDIDO, PROPINAS, GASTOS, INGRESO, TOTAL, "
                              u"CONTEO, CORTES_Z, SALDO, CAJERO) Values (:T, "_s
                + valores.join(u", "_s) + u", :C)"_s,
            { { u"T"_s, cuando }, { u"C"_s, cajero } });
    }

public:
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        // Services keeps addresses, partly of this object's own members, so a dialog built on it
        // must be gone before the fixture is.
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.clock = &m_reloj;
        m_valores.gDecimales = u"S"_s;
        m_valores.gNumDecimales = 2;
        m_services.values = &m_valores;
    }

    // The dialog shown over both days, its report laid out as the preview does and saved as PDF
    // (and as .xlsx when asked) from the pages shown.
    template <class T> std::unique_ptr<T> dialogo()
    {
        // The callback captures this fixture and overwrites m_texto, so the text searched is that
        // of the latest print.
        auto d = std::make_unique<T>(nullptr, m_services);
        d->setPresentacion([this](Print::Report &reporte, const Print::RowSource &renglones) {
            Print::PageStore paginas;
            Print::runReport(reporte, renglones, paginas);
            const QString pdf = m_dir.filePath(u"reporte.pdf"_s);
            // A failed ASSERT here leaves the callback and not the test. The counter below is then
            // not raised, and the tests notice by checking m_impresiones.
            ASSERT_TRUE(Print::exportPages(paginas, reporte, pdf));
            m_texto = ::Test::pdfText(pdf);
            m_titulo = reporte.documentTitle;
            if (m_conXlsx) {
                ASSERT_TRUE(Print::exportPages(paginas, reporte, m_dir.filePath(u"reporte.xlsx"_s)));
            }
            ++m_impresiones;
        });
        d->show();
        d->activateWindow();
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        // The end date is left alone: it already stands at DIA2, taken from the clock.
        d->fechaInicial->setDate(DIA1);
        return d;
    }

protected:
    // The PDF's lines, blanks squeezed, that hold every needle.
    QStringList lineas(const QStringList &agujas) const
    {
        QStringList encontradas;
        for (const QString &l : m_texto.split(u'\n')) {
            bool todas = true;
            // The needles are compared with the line before its blanks are squeezed, whereas the
            // line returned is squeezed. A needle made of several columns may thus fail to match
            // text that looks right in the result.
            for (const QString &a : agujas)
                todas = todas && l.contains(a);
            if (todas && !l.trimmed().isEmpty())
                encontradas << l.simplified();
        }
        return encontradas;
    }

    static QString fechaHora(const QDate &d, const QTime &t)
    {
        // Uses the reports' own formatter and the default locale, so the expected text follows the
        // settings of the station running the tests.
        return TextoFechaReporte(QDateTime(d, t, Qt::UTC), true, QLocale());
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    QTemporaryDir m_dir;
    ::Test::ScriptedMessages m_mensajes;
    RelojFijo m_reloj;
    ProgramValues m_valores;
    Services m_services;
    QString m_texto;
    QString m_titulo;
    // Has to be set before printing, since the callback reads it to decide whether to save the
    // .xlsx as well.
    bool m_conXlsx = false;
    // Counts the prints that got through the whole callback, exports included.
    int m_impresiones = 0;
};

std::unique_ptr<::Test::TestDatabases> ReportesVentasTest::s_db;

} // namespace

// Table time is stored as hours, a point and minutes. Added as decimals, 1.30 and 0.45 would give
// 1.75; as minutes they are 90 + 45 = 135, which is 2.15.
TEST(TiempoDeMesa, HoursAndMinutesAreSummedAsMinutes)
{
    struct Caso
    {
        std::vector<const char *> cantidades;
        std::int64_t minutos;
        const char *texto;
    };
    // The second case lands on a full hour, 125 + 115 = 240, and the last one carries past ten
    // hours, 659 + 1 = 660.
    const Caso casos[] = {
        { { "1.30", "0.45" }, 135, "2.15" },
        { { "2.05", "1.55" }, 240, "4.00" },
        { { "0.05" }, 5, "0.05" },
        { { "10.59", "0.01" }, 660, "11.00" },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.texto);
        std::int64_t minutos = 0;
        for (const char *c : caso.cantidades)
            minutos += MinutosDeTiempo(*Fb::Decimal::parse(QString::fromLatin1(c)));
        EXPECT_EQ(minutos, caso.minutos);
        // The separator is a parameter: a point here, while the sales report prints its time total
        // with a colon.
        EXPECT_EQ(TextoTiempo(minutos, u'.'), QString::fromLatin1(caso.texto));
    }
    EXPECT_TRUE(EsClaveTiempo(u"TIEMPOMESAPLUS"_s));
    EXPECT_FALSE(EsClaveTiempo(u"tiempodezorvel"_s)) << "keys are compared exactly";
}

TEST_F(ReportesVentasTest, SalesByProductGroupsLinesAndKeepsTimeApartFromUnits)
{
    auto d = dialogo<TFReporte>();
    // The click prints before it returns, so the results can be checked at once.
    d->imprimir->click();
    ASSERT_EQ(m_impresiones, 1);
    EXPECT_FALSE(d->isVisible()) << "closed after the preview";
    EXPECT_EQ(m_titulo, u"Reporte De Ventas"_s);
    EXPECT_EQ(lineas({ u"Billares del Centro"_s }).size(), 1);
    EXPECT_EQ(lineas({ u"Reporte De Ventas Del "_s + fechaHora(DIA1, QTime(0, 0, 1)) + u" Al "_s
                         + fechaHora(DIA2, QTime(23, 59, 59)) })
                  .size(),
        1);
    // The group of the product without a catalog entry comes between the other two, and this order
    // is part of the check.
    EXPECT_EQ(lineas({ u"Producto:"_s }),
        (QStringList {
            u"Producto: Café americano"_s, u"Producto: NO EXISTE EN CATALOGO"_s, u"Producto: Tiempo de mesa"_s }));
    // The sale at the first second of the first day and the one at the last fraction of the last
    // day are in; the cancelled one and the next day's are not.
    EXPECT_EQ(lineas({ D("990.00") }), QStringList {});
    EXPECT_EQ(lineas({ D("77.00") }), QStringList {});
    // The time line of sale 1 prints its quantity as stored, not turned into a fraction of an
    // hour.
    EXPECT_EQ(lineas({ u"1.30"_s }).size(), 1);
    // Product footers: units of the coffee, H.MM of the time product.
    EXPECT_EQ(lineas({ u"5.00"_s, D("100.00"), D("4.00") }).size(), 1);
    // 40 + 160 is charged for the time and 16 discounted, all of it from sale 2.
    EXPECT_EQ(lineas({ u"2.15"_s, D("200.00"), D("16.00") }).size(), 1);
    // The grand total counts units only; the time is on a line of its own in hours and minutes.
    EXPECT_EQ(lineas({ u"TOTAL GENERAL"_s }),
        (QStringList { (u"TOTAL GENERAL 6.00 "_s + D("350.00") + u" "_s + D("20.00")) }));
    EXPECT_EQ(lineas({ u"TIEMPO DE MESA"_s }), (QStringList { u"TIEMPO DE MESA (HORAS:MINUTOS) 2:15"_s }));
    // The line of the sale without a catalog customer and with null price and discount.
    const QStringList huerfano = lineas({ D("50.00"), u"%"_s });
    // The percent sign picks out the sale's line; the product's footer holds the same amount
    // without one.
    ASSERT_EQ(huerfano.size(), 1);
    // The line must end at the percent sign, so the null discount may not be printed as an amount
    // after it.
    EXPECT_TRUE(huerfano[0].endsWith((u"1.00 "_s + D("50.00") + u" 0.00 %"_s))) << huerfano[0].toStdString();
    EXPECT_EQ(lineas({ u"CLUB DEL TACO"_s, u"BEATRIZ"_s }).size(), 2) << "both lines of sale 1";
}

TEST_F(ReportesVentasTest, SalesWithoutDetailPrintTheSameTotalsSummedByTheServer)
{
    auto d = dialogo<TFReporte>();
    d->detalle->setChecked(false);
    d->imprimir->click();
    ASSERT_EQ(m_impresiones, 1);
    EXPECT_EQ(lineas({ u"Producto:"_s }), QStringList {});
    // 20.00 is also the price of a coffee, so finding it in this single line shows that the detail
    // lines are gone. The total counts 5 coffees and 1 orphan unit, without the table time.
    EXPECT_EQ(lineas({ D("20.00") }), (QStringList { (u"TOTAL GENERAL 6.00 "_s + D("350.00") + u" "_s + D("20.00")) }));
    EXPECT_EQ(lineas({ u"TIEMPO DE MESA"_s }), (QStringList { u"TIEMPO DE MESA (HORAS:MINUTOS) 2:15"_s }));
}

TEST_F(ReportesVentasTest, AnEmptyPeriodGivesItsMessageAndTheDialogStaysOpenForOtherFilters)
{
    struct Caso
    {
        const char *nombre;
        // Called with the dialog already open. It casts to the concrete type that crea of the same
        // row builds, so the two have to be changed together.
        std::function<QString(TFFiltroReporte &)> prepara; ///< sets the filters, returns the message
        // Calls dialogo() through a reference to the base fixture, which is why that method is
        // public and not protected.
        std::function<std::unique_ptr<TFFiltroReporte>(ReportesVentasTest &)> crea;
    };
    // Earlier than every sale and cut inserted.
    const QDate vacio(2026, 2, 1);
    const QString desde = fechaHora(vacio, QTime(0, 0, 1));
    const QString hasta = fechaHora(vacio, QTime(23, 59, 59));
    const QString periodo = desde + u" al "_s + hasta;
    // The end date has a minimum that follows the start date. It is lowered explicitly first,
    // because a date below the minimum would not be taken.
    const auto fijaFechas = [vacio](QDateEdit *fi, QDateEdit *ff) {
        fi->setDate(vacio);
        ff->setMinimumDate(vacio);
        ff->setDate(vacio);
    };
    const Caso casos[] = {
        { "ventas",
            [&](TFFiltroReporte &d) -> QString {
                auto &r = static_cast<TFReporte &>(d);
                fijaFechas(r.fechaInicial, r.fechaFinal);
                return u"No existen ventas de producto(s) del "_s + periodo;
            },
            [](ReportesVentasTest &t) { return std::unique_ptr<TFFiltroReporte>(t.dialogo<TFReporte>()); } },
        { "ventas sin detalle",
            [&](TFFiltroReporte &d) -> QString {
                auto &r = static_cast<TFReporte &>(d);
                fijaFechas(r.fechaInicial, r.fechaFinal);
                r.detalle->setChecked(false);
                return u"No existen ventas de producto(s) del "_s + periodo;
            },
            [](ReportesVentasTest &t) { return std::unique_ptr<TFFiltroReporte>(t.dialogo<TFReporte>()); } },
        { "cortes",
            [&](TFFiltroReporte &d) -> QString {
                auto &r = static_cast<TFRepocortes &>(d);
                fijaFechas(r.fechaInicial, r.fechaFinal);
                // The cuts message gives the days in the locale's short form, without the times
                // that the sales messages carry.
                const QLocale l;
                return u"No existen cortes de caja del "_s + l.toString(vacio, QLocale::ShortFormat) + u" al "_s
                    + l.toString(vacio, QLocale::ShortFormat);
            },
            [](ReportesVentasTest &t) { return std::unique_ptr<TFFiltroReporte>(t.dialogo<TFRepocortes>()); } },
        { "mesero",
            [&](TFFiltroReporte &d) -> QString {
                auto &r = static_cast<TFRepomese &>(d);
                fijaFechas(r.fechaInicial, r.fechaFinal);
                return u"No existen ventas del "_s + periodo;
            },
            [](ReportesVentasTest &t) { return std::unique_ptr<TFFiltroReporte>(t.dialogo<TFRepomese>()); } },
        { "cliente",
            [&](TFFiltroReporte &d) -> QString {
                auto &r = static_cast<TFRepocli &>(d);
                fijaFechas(r.fechaInicial, r.fechaFinal);
                return u"No existen ventas del "_s + periodo;
            },
            [](ReportesVentasTest &t) { return std::unique_ptr<TFFiltroReporte>(t.dialogo<TFRepocli>()); } },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Messages pile up over the loop, and the check below compares the complete list.
        m_mensajes.clearEntries();
        auto d = caso.crea(*this);
        const QString mensaje = caso.prepara(*d);
        // Called directly instead of through the button; the dialog has to stay open, unlike after
        // a successful print.
        d->imprime();
        EXPECT_EQ(m_mensajes.texts(), QStringList { mensaje });
        EXPECT_EQ(m_impresiones, 0) << "no preview";
        EXPECT_TRUE(d->isVisible());
    }
}

TEST_F(ReportesVentasTest, AChosenKeyWithoutSalesNamesItAndTheNextTryWithoutItCoversEveryone)
{
    // The product: "Refresco" was never sold.
    auto v = dialogo<TFReporte>();
    // The message must give the product's description, "Refresco", and not this key.
    v->producto->setKeyValue(Fb::Value(u"REFRESCO"_s));
    EXPECT_FALSE(v->detalle->isEnabled()) << "a product chosen always prints its lines";
    v->imprime();
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"No existen ventas del producto Refresco del "_s + fechaHora(DIA1, QTime(0, 0, 1)) + u" al "_s
            + fechaHora(DIA2, QTime(23, 59, 59)) });
    v->producto->setFocus();
    // The Delete key empties the combo, which also makes the detail box available again.
    QTest::keyClick(v->producto, Qt::Key_Delete);
    EXPECT_TRUE(v->detalle->isEnabled());
    v->imprime();
    EXPECT_EQ(m_impresiones, 1);
    // With no product chosen, the same dialog prints the three groups again.
    EXPECT_EQ(lineas({ u"Producto:"_s }).size(), 3);

    // The waiter: ALONSO has only the open sale 2 of the first day.
    m_mensajes.clearEntries();
    auto m = dialogo<TFRepomese>();
    // Narrows the period to DIA2, where sale 3 of waiter 3 is the one that counts. ALONSO's sale,
    // on DIA1, falls outside.
    m->fechaInicial->setDate(DIA2);
    m->clave->setKeyValue(Fb::Value(2));
    m->imprime();
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"No existen ventas del mesero ALONSO del "_s + fechaHora(DIA2, QTime(0, 0, 1)) + u" al "_s
            + fechaHora(DIA2, QTime(23, 59, 59)) });
    // An empty value clears the choice, as the Delete key does above.
    m->clave->setKeyValue(Fb::Value());
    m->imprime();
    EXPECT_EQ(m_impresiones, 2);
    EXPECT_EQ(lineas({ u"Mesero:"_s }), QStringList { u"Mesero: NO EXISTE EN CATALOGO"_s });
}

TEST_F(ReportesVentasTest, CutsPrintNewestFirstWithTheirSums)
{
    auto d = dialogo<TFRepocortes>();
    d->imprimir->click();
    ASSERT_EQ(m_impresiones, 1);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(m_titulo, u"Reporte De Cortes De Caja [Todos]"_s);
    const QLocale l;
    EXPECT_EQ(lineas({ u"Reporte De Cortes De Caja Del "_s + l.toString(DIA1, QLocale::ShortFormat) + u" Al "_s
                         + l.toString(DIA2, QLocale::ShortFormat) })
                  .size(),
        1);
    // Both counted cuts were made at 22:00:00, so this text finds their two lines.
    const QStringList cortes = lineas({ u"22:00:00"_s });
    ASSERT_EQ(cortes.size(), 2);
    EXPECT_TRUE(cortes[0].startsWith(l.toString(DIA2, QLocale::ShortFormat))) << "newest first";
    // The line ends with the balance, because nothing is printed for the unknown cashier.
    EXPECT_TRUE(cortes[0].endsWith((D("80.00") + u" "_s + D("5.00")))) << "cashier 9 is not in the catalog: empty";
    EXPECT_TRUE(cortes[1].endsWith((D("50.00") + u" "_s + D("40.00") + u" CARMEN"_s))) << cortes[1].toStdString();
    // Column by column the sums of both cuts: 500 + 400, 300 + 250, 10 + 5 and so on up to 40 + 5.
    EXPECT_EQ(lineas({ u"TOTALES"_s }),
        (QStringList { (u"TOTALES "_s + D("900.00") + u" "_s + D("550.00") + u" "_s + D("15.00") + u" "_s + D("20.00")
            + u" "_s + D("30.00") + u" "_s + D("1475.00") + u" "_s + D("1300.00") + u" "_s + D("130.00") + u" "_s
            + D("45.00")) }));
}

TEST_F(ReportesVentasTest, WaiterReportAddsTheTipAndGroupsByWaiter)
{
    auto d = dialogo<TFRepomese>();
    d->imprimir->click();
    ASSERT_EQ(m_impresiones, 1);
    EXPECT_EQ(m_titulo, u"Reporte De Ventas x Mesero"_s);
    // The order follows the waiters' keys 1, 2 and 3; sorted by name, ALONSO would come first.
    EXPECT_EQ(lineas({ u"Mesero:"_s }),
        (QStringList { u"Mesero: BEATRIZ"_s, u"Mesero: ALONSO"_s, u"Mesero: NO EXISTE EN CATALOGO"_s }));
    // Sale 1: 100 + 10 = 110, to the catalog customer; sale 2 has no tip and customer 0.
    EXPECT_EQ(lineas({ D("110.00"), u"CLUB DEL TACO"_s }).size(), 1);
    // Without a tip, the amount and the amount with tip are both 200.00, in the sale's line and in
    // the waiter's sums alike.
    const QStringList sinPropina = lineas({ D("200.00") });
    ASSERT_EQ(sinPropina.size(), 2) << "the line and ALONSO's sums";
    EXPECT_TRUE(sinPropina[0].endsWith((D("200.00") + u" "_s + D("200.00")))) << sinPropina[0].toStdString();
    EXPECT_EQ(lineas({ D("50.00"), D("5.00"), D("55.00") }).size(), 2) << "sale 3 and its waiter's sums";
    // 350 in sales and 10 + 5 in tips give 365.
    EXPECT_EQ(lineas({ u"TOTAL GENERAL"_s }),
        (QStringList { (u"TOTAL GENERAL "_s + D("350.00") + u" "_s + D("15.00") + u" "_s + D("365.00")) }));
}

TEST_F(ReportesVentasTest, CustomerReportComputesTheCommissionAndExportsNumbers)
{
    // Must precede the click, or the callback saves no .xlsx file.
    m_conXlsx = true;
    auto d = dialogo<TFRepocli>();
    d->imprimir->click();
    ASSERT_EQ(m_impresiones, 1);
    EXPECT_EQ(m_titulo, u"Reporte De Ventas x Cliente"_s);
    // Customer 0 (sales without a customer) and 7 have no catalog entry: no commission.
    EXPECT_EQ(lineas({ u"Cliente:"_s }),
        (QStringList {
            u"Cliente: NO EXISTE EN CATALOGO"_s, u"Cliente: CLUB DEL TACO"_s, u"Cliente: NO EXISTE EN CATALOGO"_s }));
    // Amount 100, discount 0 and commission 5, which is 5 percent of 100.
    EXPECT_EQ(lineas({ D("100.00"), D("0.00"), D("5.00"), u"BEATRIZ"_s }).size(), 1);
    EXPECT_EQ(lineas({ u"TOTAL GENERAL"_s }),
        (QStringList { (u"TOTAL GENERAL "_s + D("350.00") + u" "_s + D("20.00") + u" "_s + D("5.00")) }));

    const QString xlsx = m_dir.filePath(u"reporte.xlsx"_s);
    const auto renglones
        = Renglones(EntradaZip(xlsx, "xl/worksheets/sheet1.xml"), EntradaZip(xlsx, "xl/sharedStrings.xml"));
    // Every sum the report prints under its three amount columns (E, F, G), read back as numbers.
    std::vector<std::array<QString, 3>> sumas;
    bool total = false;
    for (const auto &r : renglones) {
        // A customer's footer leaves column A empty and fills the amount columns. The sales' lines
        // have their folio in A, and the grand total has its label there.
        if (!r.contains(u"A"_s) && r.contains(u"E"_s) && r.contains(u"G"_s))
            sumas.push_back({ r.at(u"E"_s).valor, r.at(u"F"_s).valor, r.at(u"G"_s).valor });
        // Remembered in total, so that the test fails if the row is missing instead of passing
        // over these checks.
        if (r.contains(u"A"_s) && r.at(u"A"_s).valor == u"TOTAL GENERAL"_s) {
            total = true;
            for (const QString &col : { u"E"_s, u"F"_s, u"G"_s })
                EXPECT_TRUE(r.at(col).tipo.isEmpty()) << "a number, not a text";
            EXPECT_EQ(r.at(u"E"_s).valor.toDouble(), 350);
            EXPECT_EQ(r.at(u"F"_s).valor.toDouble(), 20);
            EXPECT_EQ(r.at(u"G"_s).valor.toDouble(), 5);
        }
    }
    EXPECT_TRUE(total);
    // The sales' lines: folio and date with time written as values, not as texts.
    int ventas = 0;
    for (const auto &r : renglones) {
        // Two cells without a type in A and B mark a sale's line; headings and labels are texts.
        if (r.contains(u"A"_s) && r.contains(u"B"_s) && r.at(u"A"_s).tipo.isEmpty() && r.at(u"B"_s).tipo.isEmpty()) {
            ++ventas;
            EXPECT_GT(r.at(u"A"_s).valor.toInt(), 0) << "a folio";
            // Excel counts days, with the time as a fraction: 9 March 2026 is 46090.
            EXPECT_GT(r.at(u"B"_s).valor.toDouble(), 46000.0) << "a date of 2026 as Excel counts it";
        }
    }
    EXPECT_GT(ventas, 0);
    // Stops the test before the fixed positions below are read from a shorter list.
    ASSERT_EQ(sumas.size(), 3) << "one footer a customer";
    // Footers in key order: sale 2 of customer 0, the commission of customer 1, and sale 3 of
    // customer 7.
    EXPECT_EQ(sumas[0][0].toDouble(), 200);
    EXPECT_EQ(sumas[1][2].toDouble(), 5);
    EXPECT_EQ(sumas[2][0].toDouble(), 50);
}

TEST_F(ReportesVentasTest, TheSalesDialogIsDrivenByKeyboard)
{
    // Built here and not with dialogo(), which would set the start date that this test has to
    // reach with the keys.
    auto d = std::make_unique<TFReporte>(nullptr, m_services);
    d->setPresentacion([this](Print::Report &reporte, const Print::RowSource &renglones) {
        Print::PageStore paginas;
        Print::runReport(reporte, renglones, paginas);
        const QString pdf = m_dir.filePath(u"teclado.pdf"_s);
        ASSERT_TRUE(Print::exportPages(paginas, reporte, pdf));
        m_texto = ::Test::pdfText(pdf);
        ++m_impresiones;
    });
    d->show();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));

    // The start date one day back (the day section), then Tab on through the controls.
    d->fechaInicial->setFocus();
    // Down changes the current section, so the day must be selected for the step to go from the
    // 10th to the 9th.
    d->fechaInicial->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(d->fechaInicial, Qt::Key_Down);
    EXPECT_EQ(d->fechaInicial->date(), DIA1);
    // The limit of 20 makes a broken tab order fail in the check below instead of looping without
    // end.
    for (int i = 0; i < 20 && QApplication::focusWidget() != d->producto; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), d->producto);
    // The end date can no longer go before the start date just typed.
    EXPECT_EQ(d->fechaFinal->minimumDate(), DIA1);
    // Moves down the list until the coffee is shown, at most as many steps as there are entries.
    for (int i = 0; i < d->producto->count() && d->producto->currentText() != u"Café americano"_s; ++i)
        QTest::keyClick(d->producto, Qt::Key_Down);
    EXPECT_EQ(d->producto->keyValue().toString(), u"CAFE"_s);
    EXPECT_FALSE(d->detalle->isEnabled());
    // Return in the combo prints just as the button does.
    QTest::keyClick(d->producto, Qt::Key_Return);
    ASSERT_EQ(m_impresiones, 1);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(lineas({ u"Producto:"_s }), QStringList { u"Producto: Café americano"_s });
    // The coffee alone: 3 + 2 units, 60 + 40 charged and 4 discounted.
    EXPECT_EQ(lineas({ u"TOTAL GENERAL"_s }),
        (QStringList { (u"TOTAL GENERAL 5.00 "_s + D("100.00") + u" "_s + D("4.00")) }));
    // With no time product among the lines, the time total is left out altogether.
    EXPECT_EQ(lineas({ u"TIEMPO DE MESA"_s }), QStringList {});
}
