/*
 * Checks the data behind the table and payment screens: the statements of DatosMesas, the rule
 * that decides whether payments cover a charge, the payment and split tables held in memory, and
 * writes from a list that may be out of date. Posting an in-memory row is what triggers the
 * computed shares and the callbacks, and gAlta decides whether rows can be added. DosEstaciones
 * adds a second pair of connections, so that one station changes a sale the other has already
 * read. The databases keep their rows between the tests of a suite, so sales take new folios from
 * the generator.
 */
#include "tables/mesas/datosmesas.h"

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/tablemodel.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tables/cobro/cobro.h"
#include "tables/tiempo/serviciotiempo.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

Fb::Decimal dinero(const char *texto)
{
    return *Fb::Decimal::parse(QString::fromLatin1(texto));
}

// Time stands still until a test assigns ahora, so charges computed from it come out the same on
// each run.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return ahora; }
    QDateTime ahora;
};

// A fixed day in spite of the name, so times built here can be compared exactly whenever the tests
// run.
QDateTime hoy(int h, int m)
{
    return QDateTime(QDate(2024, 3, 15), QTime(h, m));
}

// Builds the table that PagosCuadran reads, one posted row per amount with the same payment code.
// An empty list yields an open table without rows, which the "no rows" cases need.
std::unique_ptr<Fb::MemTable> tablaDePagos(const std::vector<const char *> &importes)
{
    auto fp = std::make_unique<Fb::MemTable>(std::vector<Fb::MemTable::Campo> {
        { u"FP"_s, Fb::MemTable::Tipo::Entero }, { u"Importe"_s, Fb::MemTable::Tipo::Numero } });
    fp->open();
    for (const char *importe : importes) {
        fp->append();
        fp->setValue(u"FP"_s, 1);
        fp->setValue(u"Importe"_s, dinero(importe));
        fp->post();
    }
    return fp;
}

} // namespace

TEST(PagosCuadran, ComparedExactlyAndRoundedWithoutDecimals)
{
    struct Caso
    {
        const char *nombre;
        std::vector<const char *> pagos;
        const char *total;
        const char *propina;
        bool conDecimales;
        bool cuadra;
    };
    // With decimals the sums are compared exactly, without them after rounding to whole amounts:
    // 100.40 becomes 100 and matches, 100.50 becomes 101 and does not, and a due of 100.00 + 0.50
    // also becomes 101 and matches a payment of 101. A tip of 0.005 makes the due 100.01, yet a
    // payment of 100.005 is not rounded up to meet it.
    const Caso casos[] = {
        { "exact", { "100.00" }, "100.00", "0", true, true },
        { "forty cents over", { "100.40" }, "100.00", "0", true, false },
        { "forty cents over, whole amounts", { "100.40" }, "100.00", "0", false, true },
        { "a half over rounds away from zero", { "100.50" }, "100.00", "0", false, false },
        { "three payments that add up", { "33.33", "33.33", "33.34" }, "100.00", "0", true, true },
        { "three payments a cent short", { "33.33", "33.33", "33.33" }, "100.00", "0", true, false },
        { "the tip counts", { "60.00", "50.50" }, "100.00", "10.50", true, true },
        { "tip missing", { "100.00" }, "100.00", "10.50", true, false },
        { "both sides rounded", { "101" }, "100.00", "0.50", false, true },
        { "no rows, nothing due", {}, "0", "0", true, true },
        { "no rows, something due", {}, "10.00", "0", true, false },
        // A tip typed with more places than money is due to the cent, as the charge stores it.
        { "a tip of half a cent is due as a whole cent", { "100.01" }, "100.00", "0.005", true, true },
        { "half a cent paid is not what is due", { "100.005" }, "100.00", "0.005", true, false },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::unique_ptr<Fb::MemTable> fp = tablaDePagos(c.pagos);
        EXPECT_EQ(PagosCuadran(*fp, dinero(c.total), dinero(c.propina), c.conDecimales), c.cuadra);
        // The button the dialog enables and the charge it runs give one answer.
        Cobro cobro;
        // The same amounts go in by a second route, a Cobro record instead of a table, so the two
        // checks cannot drift apart unnoticed.
        cobro.totalMostrado = dinero(c.total);
        cobro.propina = dinero(c.propina);
        for (const char *importe : c.pagos)
            cobro.pagos.push_back({ 1, dinero(importe), {} });
        EXPECT_EQ(RevisaCobro(cobro, c.conDecimales).resultado == ResultadoCobro::Cobrado, c.cuadra);
    }
}

class DatosMesasTest : public testing::Test
{
protected:
    // One set of databases serves a whole suite, and a derived fixture gets its own set because
    // its tests form another suite. Rows written by one test are still there for the next.
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, but it does not stop the rest of
        // a derived SetUp, which has to ask for it.
        ASSERT_TRUE(s_db) << "no test databases";
        m_valores.gDecimales = u"S"_s;
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        // Services points at m_valores instead of copying it, so a test can change gDecimales
        // midway and the next check sees the new value.
        m_services.values = &m_valores;
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    ProgramValues m_valores;
    Services m_services;
};

std::unique_ptr<::Test::TestDatabases> DatosMesasTest::s_db;

TEST_F(DatosMesasTest, EveryStatementRunsOnItsDatabase)
{
    for (DatosMesas::Lado lado : { DatosMesas::Lado::Billar, DatosMesas::Lado::Bar }) {
        DatosMesas datos(m_services, lado);
        Fb::Dataset *todos[] = { &datos.QryParametros, &datos.QryProductos, &datos.QryProductos2, &datos.QryProductos3,
            &datos.QryPromociones, &datos.QryMat_Prod, &datos.QryMeseros, &datos.QryMeseros2, &datos.QryClientes,
            &datos.QryClientes2, &datos.QryClientes3, &datos.QryFormas_Pago, &datos.QryCajeros, &datos.QryCtrl_luces,
            &datos.QryVentas, &datos.QryPart_Ventas, &datos.QryInventario2, &datos.QryMov_Inventario, &datos.QryVentas2,
            &datos.QryVentas4, &datos.QryPart_Ventas2, &datos.QryFp_Ventas, &datos.QryCxc, &datos.QryCobranza,
            &datos.QryCxc2, &datos.QryCortes_Z, &datos.QryFP_Cortes_Z, &datos.QryVentas3, &datos.QryVentas5,
            &datos.QryGastos, &datos.QryIng, &datos.QryGastos_ing, &datos.QryPrecio_Hora, &datos.QryPrecio_Hora2,
            &datos.QryPrecio_Hora3 };
        for (Fb::Dataset *ds : todos) {
            if (ds->selectSql().isEmpty())
                continue; // the bar set has no band statements
            SCOPED_TRACE(ds->selectSql().toStdString());
            for (const char16_t *p : { u"O_Folio", u"O_Clave", u"O_Codigo", u"O_Mov", u"O_Concepto", u"O_Mesa",
                     u"O_Tipo_Mesa", u"O_Hora", u"O_Hora_Ini" }) {
                // One list of names serves the different statements, so a parameter is set just
                // where the text mentions it. The table type is text and the rest are numbers. The
                // values need not match a row, since opening without an error is what is tested.
                if (ds->selectSql().contains(u':' + QString::fromUtf16(p), Qt::CaseInsensitive))
                    ds->setParam(QString::fromUtf16(p),
                        p == std::u16string_view(u"O_Tipo_Mesa") ? Fb::Value(u"1"_s) : Fb::Value(1));
            }
            // A timestamp cannot take the integer 1 used above, so this parameter gets a real date
            // and time.
            if (ds->selectSql().contains(u":O_Fecha_Hora_Z"_s))
                ds->setParam(u"O_Fecha_Hora_Z"_s, QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
            EXPECT_NO_THROW(ds->open());
            ds->close();
        }
        // Guards the skip above: an empty statement is accepted on the bar side, but on the
        // billiard side this query must have one.
        EXPECT_EQ(datos.QryPrecio_Hora.selectSql().isEmpty(), lado == DatosMesas::Lado::Bar);
    }
}

TEST_F(DatosMesasTest, SaleAndLinesWriteBackThroughTheirDatasets)
{
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    // Takes a number from the generator as the baseline. The abandoned append uses baseline + 1
    // and cancel does not give it back, so the sale that is kept gets baseline + 2.
    const std::int64_t anterior = s_db->datos().nextValue(u"FOLIO_VTA"_s);
    const QDateTime apertura(QDate(2024, 3, 15), QTime(16, 30));

    datos.QryVentas.open();
    // A sale started and abandoned keeps its number: the next one skips it.
    datos.QryVentas.append();
    EXPECT_EQ(datos.QryVentas.value(u"FOLIO"_s).toInt(), anterior + 1);
    datos.QryVentas.cancel();
    datos.QryVentas.append();
    const int folio = static_cast<int>(datos.QryVentas.value(u"FOLIO"_s).toInt());
    EXPECT_EQ(folio, anterior + 2);
    datos.QryVentas.setValue(u"FLG"_s, 0);
    datos.QryVentas.setValue(u"MESA"_s, 4);
    datos.QryVentas.setValue(u"MESA_ZORVEL"_s, u"S"_s);
    datos.QryVentas.setValue(u"FEC_HORA"_s, apertura);
    datos.QryVentas.setValue(u"FECHA_HORA"_s, apertura);
    datos.QryVentas.post();

    datos.QryProductos.open();
    datos.QryPart_Ventas.setParam(u"O_Folio"_s, folio);
    datos.QryPart_Ventas.open();
    datos.QryPart_Ventas.append();
    datos.QryPart_Ventas.setValue(u"FOLIO"_s, folio);
    datos.QryPart_Ventas.setValue(u"CONSE"_s, 1);
    datos.QryPart_Ventas.setValue(u"CVE_PROD"_s, u"TIEMPODEZORVEL"_s);
    // Time quantities are hours and minutes written as a decimal: 1.05 is 1 hour 5 minutes. 65
    // minutes at 100 an hour is 108.33, entered here as 108. Fb::money counts in cents, so 10800
    // is 108.00.
    datos.QryPart_Ventas.setValue(u"CANTIDAD"_s, Fb::Decimal(105, 2));
    datos.QryPart_Ventas.setValue(u"PRECIO"_s, Fb::money(10000));
    datos.QryPart_Ventas.setValue(u"TOTAL"_s, Fb::money(10800));
    datos.QryPart_Ventas.post();
    EXPECT_FALSE(datos.QryPart_Ventas.value(u"Des_Prod"_s).isNull());

    // TOTAL was not set through this list; adding the line changed it in the database. The list
    // has to be read again to show it, and locate puts the cursor on the sale before the edit.
    datos.QryVentas.reopen();
    ASSERT_TRUE(datos.QryVentas.locate(u"FOLIO"_s, { folio }));
    EXPECT_EQ(datos.QryVentas.value(u"TOTAL"_s).toMoney(), Fb::money(10800));
    datos.QryVentas.edit();
    datos.QryVentas.setValue(u"MESERO"_s, 2);
    datos.QryVentas.post();
    EXPECT_EQ(
        s_db->datos().selectValue(u"Select MESERO From Ventas Where Folio = :F"_s, { { u"F"_s, folio } }).toInt(), 2);

    datos.QryPart_Ventas.remove();
    EXPECT_EQ(
        s_db->datos().selectValue(u"Select TOTAL From Ventas Where Folio = :F"_s, { { u"F"_s, folio } }).toMoney(),
        Fb::money(0));
}

TEST_F(DatosMesasTest, PaymentRowsOnlyByCodeAndTheChargeButtonFollowsTheirSum)
{
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    const int folio = static_cast<int>(s_db->datos().nextValue(u"FOLIO_VTA"_s));
    s_db->datos().execute(u"Insert Into Ventas (FOLIO, FLG, ORDEN) Values (:F, 1, 'PEDRO')"_s, { { u"F"_s, folio } });
    s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                          u"Values (:F, 1, 'REFRESCO', 4, 25.10, 100.40)"_s,
        { { u"F"_s, folio } });
    // Narrows QryVentas2 to the one sale being charged. The statement is replaced before its
    // parameter is set and the dataset opened.
    datos.QryVentas2.setSelectSql(DatosMesas::VENTAS2_UN_FOLIO);
    datos.QryVentas2.setParam(u"O_Folio"_s, folio);
    datos.QryVentas2.open();
    datos.QryFormas_Pago.open();

    // The tip reaches setCobro as a function instead of a fixed amount. The due is the line's
    // 100.40 plus this 10.00, so 110.40.
    Fb::Decimal propina = Fb::money(1000);
    std::vector<bool> avisos;
    datos.setCobro(
        folio, [&] { return propina; }, [&](bool cuadra) { avisos.push_back(cuadra); });

    datos.FP.open();
    EXPECT_FALSE(datos.FP.append()) << "the user cannot add payment rows";
    // With gAlta set the program can add its own payment rows; while it is false, append and
    // remove both return false.
    datos.gAlta = true;
    for (int fp : { 1, 2 }) {
        ASSERT_TRUE(datos.FP.append());
        datos.FP.setValue(u"FP"_s, fp);
        datos.FP.setValue(u"Importe"_s, Fb::money(0));
        datos.FP.post();
    }
    datos.gAlta = false;
    // The cursor is still on the last row added, code 2, where Obs can be edited. Moving to the
    // first row, code 1, makes Obs read-only.
    EXPECT_EQ(datos.FP.value(u"Des_FP"_s).toString(), u"TARJETA"_s);
    EXPECT_TRUE(datos.obsEditable());
    datos.FP.first();
    EXPECT_FALSE(datos.obsEditable());
    EXPECT_FALSE(datos.FP.remove()) << "the user cannot remove payment rows";
    EXPECT_EQ(datos.FP.recordCount(), 2);

    // Drops whatever notices filling the table raised, so that the vector below holds one entry
    // per amount posted.
    avisos.clear();
    datos.FP.setValue(u"Importe"_s, Fb::money(5000));
    datos.FP.post();
    datos.FP.next();
    datos.FP.setValue(u"Importe"_s, Fb::money(6040));
    datos.FP.post();
    EXPECT_EQ(avisos, (std::vector<bool> { false, true })); // 50 + 60.40 = 100.40 + 10

    // Whole amounts: 100.40 + 10 becomes 110, payments of 110.45 become 110 too.
    m_valores.gDecimales = u"N"_s;
    datos.FP.setValue(u"Importe"_s, Fb::money(6045));
    datos.FP.post();
    EXPECT_TRUE(avisos.back());
    // The rounding rule is looked up at each post, not when setCobro is called. The amounts are
    // still 110.45 against 110.40, so posting a mere note turns the answer to false once cents
    // count again.
    m_valores.gDecimales = u"S"_s;
    datos.FP.setValue(u"Obs"_s, u"VISA"_s);
    datos.FP.post();
    EXPECT_FALSE(avisos.back());
}

TEST_F(DatosMesasTest, SplitLinesComputeTheirShareOnlyWhileTheSplitIsOpen)
{
    struct Caso
    {
        const char *nombre;
        DatosMesas::Lado lado;
        const char16_t *producto;
        const char *cantidad;
        const char *total;
        const char *separada;
        const char *separadaFinal;
        const char *totSep;
    };
    // Products share by quantity: 19.99 × 1.5 / 2.5 = 11.994, so 11.99. Time shares by minutes and
    // to whole amounts: 1.30 is 90 minutes and 0.45 is 45, so 45 × 45 / 90 = 22.5 gives 22, while
    // 0.75 is first held to 0.59 and 45 × 59 / 90 = 29.5 gives 30. A quantity above the line's own
    // is cut down to it, and so a line of 0:00 yields 0.
    const Caso casos[] = {
        { "one of four units", DatosMesas::Lado::Billar, u"REFRESCO", "4", "100", "1", "1", "25" },
        { "more than the line holds", DatosMesas::Lado::Billar, u"REFRESCO", "4", "100", "6", "4", "100" },
        { "a third, to two places", DatosMesas::Lado::Billar, u"REFRESCO", "3", "100", "1", "1", "33.33" },
        { "quantities with places", DatosMesas::Lado::Billar, u"REFRESCO", "2.5", "19.99", "1.5", "1.5", "11.99" },
        // Total × separated needs more than 64 bits before the division.
        { "a large total", DatosMesas::Lado::Billar, u"REFRESCO", "3", "92233720368547.75", "2", "2",
            "61489146912365.17" },
        { "time by minutes", DatosMesas::Lado::Billar, u"TIEMPODEZORVEL", "1.30", "45", "0.45", "0.45", "22" },
        { "time minutes held to 59", DatosMesas::Lado::Billar, u"TIEMPODEZORVEL", "1.30", "45", "0.75", "0.59", "30" },
        { "a time line of 0:00", DatosMesas::Lado::Billar, u"TIEMPODEZORVEL", "0.00", "0", "0.30", "0.00", "0" },
        // An order moved to the bar keeps its table's time lines; as products they would cost 15.58.
        { "the bar keeps time lines as time", DatosMesas::Lado::Bar, u"TIEMPODEZORVEL", "1.30", "45", "0.45", "0.45",
            "22" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        DatosMesas datos(m_services, c.lado);
        Fb::Decimal suma;
        // The callback receives the separated total after a post. With a single row it has to
        // equal that row's share.
        datos.setSeparacion([&](const Fb::Decimal &s) { suma = s; });
        datos.Datos.open();
        ASSERT_TRUE(datos.Datos.append());
        datos.Datos.setValue(u"Cve_Prod"_s, QString::fromUtf16(c.producto));
        datos.Datos.setValue(u"Cantidad"_s, dinero(c.cantidad));
        datos.Datos.setValue(u"Total"_s, dinero(c.total));
        datos.Datos.post();
        EXPECT_TRUE(datos.Datos.value(u"Tot_Sep"_s).isNull()) << "nothing computed outside the split";

        // Here gAlta works the other way round from the payment table: lines are added while it is
        // false, and setting it opens the split, which refuses new rows and computes Tot_Sep at
        // post.
        datos.gAlta = true;
        EXPECT_FALSE(datos.Datos.append());
        datos.Datos.setValue(u"Cant_Sep"_s, dinero(c.separada));
        datos.Datos.post();
        EXPECT_EQ(datos.Datos.value(u"Cant_Sep"_s).toDecimal(), dinero(c.separadaFinal));
        EXPECT_EQ(datos.Datos.value(u"Tot_Sep"_s).toDecimal(), dinero(c.totSep));
        EXPECT_EQ(suma, dinero(c.totSep));
    }
}

TEST_F(DatosMesasTest, PaymentAndSplitGridsArePlainViewsOverTheMemoryTables)
{
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    const int folio = static_cast<int>(s_db->datos().nextValue(u"FOLIO_VTA"_s));
    s_db->datos().execute(u"Insert Into Ventas (FOLIO, FLG, ORDEN) Values (:F, 1, 'ANA')"_s, { { u"F"_s, folio } });
    s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                          u"Values (:F, 1, 'REFRESCO', 4, 25, 100)"_s,
        { { u"F"_s, folio } });
    datos.QryVentas2.setSelectSql(DatosMesas::VENTAS2_UN_FOLIO);
    datos.QryVentas2.setParam(u"O_Folio"_s, folio);
    datos.QryVentas2.open();
    datos.QryFormas_Pago.open();

    // Payments: the amount typed into the grid is posted and the charge button follows the sum.
    std::vector<bool> avisos;
    datos.setCobro(
        folio, [] { return Fb::money(0); }, [&](bool cuadra) { avisos.push_back(cuadra); });
    datos.FP.open();
    datos.gAlta = true;
    for (int fp : { 1, 2 }) {
        ASSERT_TRUE(datos.FP.append());
        datos.FP.setValue(u"FP"_s, fp);
        datos.FP.post();
    }
    datos.gAlta = false;
    Fb::TableModel pagos(
        &datos.FP, { { u"Des_FP"_s, u"Forma de pago"_s }, { u"Importe"_s, u"Importe"_s, {}, Qt::AlignRight, true } });
    // The tester checks the model's signals and indexes during the edits, and in Fatal mode a
    // violation aborts the run. It is declared after the model so that it is destroyed first.
    QAbstractItemModelTester probadorPagos(&pagos, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(pagos.flags(pagos.index(0, 0)) & Qt::ItemIsEditable);
    avisos.clear();
    // setData posts the row by itself: 40 against a due of 100 gives false, then 40 + 60 gives
    // true. The Browse state checked below shows that no edit was left pending.
    ASSERT_TRUE(pagos.setData(pagos.index(0, 1), u"40.00"_s));
    ASSERT_TRUE(pagos.setData(pagos.index(1, 1), u"60.00"_s));
    EXPECT_EQ(avisos, (std::vector<bool> { false, true }));
    EXPECT_EQ(datos.FP.valueAt(1, u"Importe"_s).toDecimal(), Fb::money(6000));
    EXPECT_EQ(datos.FP.state(), Fb::MemTable::State::Browse);

    // Split account: typing the units to separate computes the share and the separated total.
    Fb::Decimal separado;
    datos.setSeparacion([&](const Fb::Decimal &s) { separado = s; });
    datos.Datos.open();
    ASSERT_TRUE(datos.Datos.append());
    datos.Datos.setValue(u"Cve_Prod"_s, u"REFRESCO"_s);
    datos.Datos.setValue(u"Cantidad"_s, Fb::Decimal::fromInt(4));
    datos.Datos.setValue(u"Total"_s, Fb::money(10000));
    datos.Datos.post();
    datos.gAlta = true;
    Fb::TableModel separacion(&datos.Datos,
        { { u"Des_Prod"_s, u"Producto"_s }, { u"Cant_Sep"_s, u"Separar"_s, {}, Qt::AlignRight, true },
            { u"Tot_Sep"_s, u"Importe"_s } });
    QAbstractItemModelTester probadorSeparacion(&separacion, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // 3 of the 4 units, on a line total of 100, make 75.
    ASSERT_TRUE(separacion.setData(separacion.index(0, 1), 3));
    EXPECT_EQ(separacion.data(separacion.index(0, 2)).toString(), u"75.00"_s);
    EXPECT_EQ(separado, Fb::money(7500));
    // A quantity no one means is refused with its reason; the row keeps what it had.
    QStringList rechazos;
    // setData can return no more than false, so the reason for a refusal arrives through this
    // signal, one message per refused value and in the order tried.
    QObject::connect(
        &separacion, &Fb::TableModel::writeFailed, &separacion, [&](const QString &mensaje) { rechazos << mensaje; });
    for (const QVariant &absurda : { QVariant(-2), QVariant(u"0.001"_s) }) {
        SCOPED_TRACE(absurda.toString().toStdString());
        EXPECT_FALSE(separacion.setData(separacion.index(0, 1), absurda));
        EXPECT_EQ(datos.Datos.value(u"Cant_Sep"_s).toDecimal(), Fb::Decimal::fromInt(3));
        EXPECT_EQ(separado, Fb::money(7500));
    }
    EXPECT_EQ(rechazos,
        QStringList({ u"La cantidad no puede ser negativa"_s,
            u"La cantidad 0.001 es menor que 0.01, la mínima que se puede registrar"_s }));
}

/// Station A holds the table screen's lists; station B (connections of its own) splits the time.
class DosEstaciones : public DatosMesasTest
{
protected:
    void SetUp() override
    {
        DatosMesasTest::SetUp();
        // An ASSERT in the base SetUp returns from that function alone. Without this check the
        // lines below would go on to use databases that were not created.
        if (HasFatalFailure())
            return;
        // Billiard, every table: 60 an hour until 17:59, 90 from 18:00.
        s_db->cata().execute(u"Delete From Precio_Hora"_s);
        // The hours are hours and minutes written as one number, 1759 for 17:59, and MESA 0 stands
        // for every table.
        s_db->cata().execute(u"Insert Into Precio_Hora (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) "
                             u"Values ('1', 0, 1000, 1759, 60)"_s);
        s_db->cata().execute(u"Insert Into Precio_Hora (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) "
                             u"Values ('1', 0, 1800, 2359, 90)"_s);
        m_folio = static_cast<int>(s_db->datos().nextValue(u"FOLIO_VTA"_s));
        s_db->datos().execute(u"Insert Into Ventas (FOLIO, FLG, MESA, MESA_ZORVEL, MESERO, FEC_HORA, FECHA_HORA) "
                              u"Values (:F, 0, 1, 'S', 1, :H, :H)"_s,
            { { u"F"_s, m_folio }, { u"H"_s, hoy(16, 30) } });

        m_cataB = s_db->connectCata();
        m_datosB = s_db->connectDatos();
        // 19:10 lies past the end of the first price band and inside the second, so a sale started
        // at 16:30 has exactly one finished band to split off.
        m_relojB.ahora = hoy(19, 10);
        m_tiempoB = std::make_unique<ServicioTiempo>(*m_cataB, *m_datosB, m_relojB);
        m_tiempoB->leeParametros();
        // The stored parameters are read first and then put back with the splitting turned on.
        // Reading them afterwards would load the stored ones again.
        ParametrosTiempo p = m_tiempoB->parametros();
        p.corteTiempo = true;
        m_tiempoB->setParametros(p);
    }
    void TearDown() override
    {
        // The service was built over both connections, so it goes before them, and the connections
        // go before the suite releases its databases.
        m_tiempoB.reset();
        m_datosB.reset();
        m_cataB.reset();
    }

    // Reads the stored value directly, bypassing A's list. The column name is put into the text
    // because SQL accepts no parameter in that place.
    Fb::Value guardado(const QString &columna) const
    {
        return s_db->datos().selectValue(
            u"Select %1 From Ventas Where Folio = :F"_s.arg(columna), { { u"F"_s, m_folio } });
    }
    /// Time charged to the sale, and in how many lines.
    std::pair<Fb::Decimal, std::int64_t> tiempoCobrado() const
    {
        // Time lines are recognised by the start of their product code. Coalesce turns the null
        // sum of a sale without such lines into 0.
        const Fb::RowSet r = s_db->datos().select(u"Select Coalesce(Sum(TOTAL), 0), Count(*) From Part_Ventas "
                                                  u"Where Folio = :F And Cve_Prod Starting With 'TIEMPO'"_s,
            { { u"F"_s, m_folio } });
        return { r.row(0).at(0).toMoney(), r.row(0).at(1).toInt() };
    }

    int m_folio = 0;
    std::unique_ptr<Fb::Connection> m_cataB;
    std::unique_ptr<Fb::Connection> m_datosB;
    RelojFijo m_relojB;
    std::unique_ptr<ServicioTiempo> m_tiempoB;
};

TEST_F(DosEstaciones, AnEditOfTheSaleNeverUndoesTheSplitOfAnotherStation)
{
    DatosMesas a(m_services, DatosMesas::Lado::Billar);
    a.QryVentas.open();
    ASSERT_TRUE(a.tieneVenta(m_folio));
    EXPECT_EQ(a.venta(m_folio, u"FEC_HORA"_s).toDateTime(), hoy(16, 30));

    // B charges 16:30-17:59 and moves the start to 18:00 while A still shows 16:30.
    ASSERT_EQ(m_tiempoB->CortaTiempoPendiente(m_folio, 1, u'1'), 1);
    const auto [cobrado, lineas] = tiempoCobrado();
    // 16:30 to 17:59 is 89 minutes, at 60 an hour 89.00.
    EXPECT_EQ(cobrado, Fb::money(8900));
    EXPECT_EQ(guardado(u"FEC_HORA"_s).toDateTime(), hoy(18, 0));

    // A changes the waiter: only MESERO is written, the split stays.
    a.cambiaVenta(m_folio, { { u"MESERO"_s, 2 } });
    // Writing back the whole row as A had read it would return FEC_HORA to 16:30, and the next
    // split would charge the first band a second time.
    EXPECT_EQ(guardado(u"MESERO"_s).toInt(), 2);
    EXPECT_EQ(guardado(u"FEC_HORA"_s).toDateTime(), hoy(18, 0));
    EXPECT_EQ(a.venta(m_folio, u"FEC_HORA"_s).toDateTime(), hoy(18, 0)) << "A reads back what the database keeps";

    // Splitting again finds nothing new to charge: the time is charged once.
    EXPECT_EQ(m_tiempoB->CortaTiempoPendiente(m_folio, 1, u'1'), 0);
    // The start is now 18:00 and its band runs to 23:59, unfinished at 19:10, so the second split
    // returns 0 and leaves both the sum and the number of lines alone.
    EXPECT_EQ(tiempoCobrado(), std::make_pair(cobrado, lineas));
}

TEST_F(DosEstaciones, AWriteOnAStaleReadOfTheSaleIsRefusedAndChangesNothing)
{
    DatosMesas a(m_services, DatosMesas::Lado::Billar);
    a.QryVentas.open();
    // Parks the cursor on the last row, so the loop can show that a refused write leaves it there.
    a.QryVentas.last();
    const int filaActual = a.QryVentas.recNo();
    ASSERT_EQ(m_tiempoB->CortaTiempoPendiente(m_folio, 1, u'1'), 1);

    struct Caso
    {
        const char *nombre;
        Fb::Params cambios;
        QString otraEstacion; ///< B's further write before A's, if any
    };
    // The cases build on one another: the split has moved the start, then B closes the sale, then
    // B deletes it, while A keeps the list it read before all of that. In the last two B did not
    // touch MESERO, the column A writes, so the refusal must come from the sale being no longer
    // open or no longer there.
    const Caso casos[] = {
        { "A moves the start it read before the split", { { u"FEC_HORA"_s, hoy(16, 45) } }, {} },
        { "the sale was closed meanwhile", { { u"MESERO"_s, 3 } }, u"Update Ventas Set FLG = 1 Where Folio = :F"_s },
        { "the sale was deleted meanwhile", { { u"MESERO"_s, 3 } }, u"Delete From Ventas Where Folio = :F"_s },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        if (!c.otraEstacion.isEmpty())
            m_datosB->execute(c.otraEstacion, { { u"F"_s, m_folio } });
        // Taken after B's write and before A's, so a difference afterwards could come from A
        // alone. For the deleted sale both reads are empty.
        const Fb::RowSet antes
            = s_db->datos().select(u"Select * From Ventas Where Folio = :F"_s, { { u"F"_s, m_folio } });
        try {
            a.cambiaVenta(m_folio, c.cambios);
            ADD_FAILURE() << "a write on a stale read went through";
        } catch (const Fb::Error &e) {
            EXPECT_EQ(e.kind(), Fb::Error::Kind::ChangedElsewhere);
        }
        const Fb::RowSet despues
            = s_db->datos().select(u"Select * From Ventas Where Folio = :F"_s, { { u"F"_s, m_folio } });
        ASSERT_EQ(despues.size(), antes.size());
        for (int r = 0; r < despues.size(); ++r)
            EXPECT_EQ(despues.row(r), antes.row(r));
        // A's list is as it read it, and its grid stays where it was.
        EXPECT_EQ(a.venta(m_folio, u"FEC_HORA"_s).toDateTime(), hoy(16, 30));
        EXPECT_EQ(a.venta(m_folio, u"MESERO"_s).toInt(), 1);
        EXPECT_EQ(a.QryVentas.state(), Fb::Dataset::State::Browse);
        EXPECT_EQ(a.QryVentas.recNo(), filaActual);
    }
    // The sum reads Part_Ventas by folio, so the 89.00 is still found after the sale's own row is
    // gone.
    EXPECT_EQ(tiempoCobrado().first, Fb::money(8900));
}

TEST_F(DosEstaciones, TheListChangesOnlyWhenTheWriteCommits)
{
    DatosMesas a(m_services, DatosMesas::Lado::Billar);
    a.QryVentas.open();
    {
        // With a transaction passed in, the write belongs to the caller. A's list keeps waiter 1
        // until that transaction commits, so a rollback leaves nothing in the list to undo.
        Fb::Transaction t(s_db->datos());
        a.cambiaVenta(m_folio, { { u"MESERO"_s, 5 } }, DatosMesas::Ventas::Abiertas, &t);
        EXPECT_EQ(a.venta(m_folio, u"MESERO"_s).toInt(), 1);
        t.rollback();
    }
    EXPECT_EQ(a.venta(m_folio, u"MESERO"_s).toInt(), 1);
    EXPECT_EQ(guardado(u"MESERO"_s).toInt(), 1);
    {
        Fb::Transaction t(s_db->datos());
        a.cambiaVenta(m_folio, { { u"MESERO"_s, 5 } }, DatosMesas::Ventas::Abiertas, &t);
        t.commit();
    }
    EXPECT_EQ(a.venta(m_folio, u"MESERO"_s).toInt(), 5);
    EXPECT_EQ(guardado(u"MESERO"_s).toInt(), 5);

    // While B's split holds the sale, A's write fails at once and its list stays as read.
    Fb::Transaction b(*m_datosB);
    // B's update stays uncommitted and so holds the row. A writes a different column, but the lock
    // covers the whole record.
    b.execute(u"Update Ventas Set FEC_HORA = :H Where Folio = :F"_s, { { u"H"_s, hoy(18, 0) }, { u"F"_s, m_folio } });
    try {
        a.cambiaVenta(m_folio, { { u"MESERO"_s, 6 } });
        ADD_FAILURE() << "A wrote a sale held by another station";
    } catch (const Fb::Error &e) {
        EXPECT_TRUE(e.isLockConflict());
    }
    EXPECT_EQ(a.venta(m_folio, u"MESERO"_s).toInt(), 5);
    b.rollback();
}

TEST_F(DosEstaciones, ALineDeletedByAnotherStationIsReportedByRemove)
{
    s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                          u"Values (:F, 1, 'REFRESCO', 1, 25, 25)"_s,
        { { u"F"_s, m_folio } });
    DatosMesas a(m_services, DatosMesas::Lado::Billar);
    a.QryPart_Ventas.setParam(u"O_Folio"_s, m_folio);
    a.QryPart_Ventas.open();
    ASSERT_EQ(a.QryPart_Ventas.recordCount(), 1);
    m_datosB->execute(u"Delete From Part_Ventas Where Folio = :F And Conse = 1"_s, { { u"F"_s, m_folio } });
    try {
        // A DELETE that matches no row is not an error in SQL, so the dataset has to notice that
        // nothing was deleted and raise ChangedElsewhere. The row stays in A's list.
        a.QryPart_Ventas.remove();
        ADD_FAILURE() << "a delete that deleted nothing was taken as done";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::ChangedElsewhere);
    }
    EXPECT_EQ(a.QryPart_Ventas.recordCount(), 1);

    // A sale closed by another station is not deleted from a list that read it open.
    a.QryVentas.open();
    m_datosB->execute(u"Update Ventas Set FLG = 1 Where Folio = :F"_s, { { u"F"_s, m_folio } });
    ASSERT_TRUE(a.QryVentas.locate(u"FOLIO"_s, { m_folio }));
    // A read this sale with FLG 0 and the stored row now has 1, so the delete is refused and both
    // the row and A's entry for it remain.
    EXPECT_THROW(a.QryVentas.remove(), Fb::Error);
    EXPECT_EQ(guardado(u"FLG"_s).toInt(), 1);
    EXPECT_TRUE(a.tieneVenta(m_folio));
}
