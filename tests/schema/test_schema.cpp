/*
 * Exercises the schema of two Firebird databases through plain statements: first keys and built-in
 * rows, then the values the server derives from detail rows, which are sale totals, receivable
 * balances, physical inventory totals and stock. Stock is held as a folded row per product plus
 * pending rows, which INV_ACUMULA folds in, so the later tests set folds against failures, readers
 * and other connections. One set of databases serves the suite and keeps what the tests write, so
 * they use folios and product keys of their own; the test with a trigger of its own builds
 * separate databases.
 */
#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The amounts are compared as text, so the two decimals are checked along with the value: an empty
// sale has to give 0.00.
QString money(const Fb::Value &v)
{
    return v.toMoney().toString();
}

/// Runs statements that name the folio / key under test as :F / :K.
void run(Fb::Connection &c, const std::vector<QString> &statements, const Fb::Params &params)
{
    // No transaction is opened around the list, and each statement gets all parameters, even those
    // its text doesn't name. An error ends the list, as nothing is caught here.
    for (const QString &sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        c.execute(sql, params);
    }
}

// A new test needs folios that are still unused: the sale totals take 1002 to 1021, the stock
// tests 501, 502, 601, 801 and 802, and the lock conflict 901. The eight stations take sales 3000
// to 3007, which don't meet the receivables 3001 to 3007, as those are rows of other tables.
class SchemaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override { ASSERT_TRUE(s_db) << "the test databases could not be created"; }

    static Fb::Connection &cata() { return s_db->cata(); }
    static Fb::Connection &datos() { return s_db->datos(); }

    static std::unique_ptr<::Test::TestDatabases> s_db;
};

std::unique_ptr<::Test::TestDatabases> SchemaTest::s_db;

// --- structure --------------------------------------------------------------------------------

struct KeyCase
{
    bool catalog;
    const char *table;
    QStringList key;
};

TEST_F(SchemaTest, PrimaryKeysAreDeclaredInKeyOrder)
{
    const std::vector<KeyCase> cases {
        { true, "PRODUCTOS", { u"CLAVE"_s } },
        { true, "MAT_PROD", { u"CLAVE"_s, u"CLAVE_PROD"_s } },
        { true, "PROMOCIONES", { u"CLAVE"_s, u"HORA_INI"_s } },
        { true, "PRECIO_HORA", { u"TIPO_MESA"_s, u"MESA"_s, u"HORA_INI"_s } },
        { true, "MESEROS", { u"CLAVE"_s } },
        { true, "CAJEROS", { u"CLAVE"_s } },
        { true, "CLIENTES", { u"CLAVE"_s } },
        { true, "FORMAS_PAGO", { u"CLAVE"_s } },
        { true, "CTRL_LUCES", { u"MESA"_s } },
        { true, "PARAMETROS", { u"CLAVE"_s } },
        { true, "USUARIOS", { u"CLAVE"_s } },
        { false, "VENTAS", { u"FOLIO"_s } },
        { false, "PART_VENTAS", { u"FOLIO"_s, u"CONSE"_s } },
        { false, "FP_VENTAS", { u"FOLIO"_s, u"ORDEN"_s } },
        { false, "CXC", { u"FOLIO"_s } },
        { false, "COBRANZA", { u"FOLIO"_s, u"MOVIMIENTO"_s, u"DOCUMENTO"_s } },
        { false, "CORTES", { u"FECHA_HORA"_s } },
        { false, "FP_CORTES", { u"FECHA_HORA"_s, u"ORDEN"_s } },
        { false, "CORTES_Z", { u"FECHA_HORA"_s, u"FECHA_HORA_Z"_s } },
        { false, "FP_CORTES_Z", { u"FECHA_HORA"_s, u"FECHA_HORA_Z"_s, u"ORDEN"_s } },
        { false, "GASTOS_ING", { u"FECHA_HORA"_s, u"TIPO"_s } },
        { false, "INVENTARIO", { u"CLAVE"_s } },
        { false, "MOV_INVENTARIO", { u"CLAVE"_s, u"MOV"_s, u"CONCEPTO"_s } },
        { false, "INV_FISICO", { u"CONSE"_s } },
        { false, "PART_INV_FISICO", { u"CONSE"_s, u"CLAVE"_s } },
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.table);
        Fb::Connection &db = c.catalog ? cata() : datos();
        // The lists are compared in order, because an index serves a search by its leading
        // columns: (FOLIO, CONSE) finds the lines of one sale and gives them by CONSE, which
        // (CONSE, FOLIO) could not do.
        EXPECT_EQ(db.primaryKey(QString::fromLatin1(c.table)), c.key);
    }
}

TEST_F(SchemaTest, ColumnsOfTheSaleTablesAreInTheirOrder)
{
    // Statements such as "Select * From ..." and grids read columns by position too.
    EXPECT_EQ(datos().columns(u"VENTAS"_s),
        QStringList({ u"FOLIO"_s, u"FLG"_s, u"MESA"_s, u"MESA_ZORVEL"_s, u"ORDEN"_s, u"FEC_HORA"_s, u"FECHA_HORA"_s,
            u"MESERO"_s, u"CVE_CLI"_s, u"TOTAL"_s, u"DTOS"_s, u"PROPINA"_s, u"PUNTOS"_s, u"PERSONAS"_s, u"CORTE"_s,
            u"ESTACION"_s }));
    EXPECT_EQ(datos().columns(u"INVENTARIO"_s), QStringList({ u"CLAVE"_s, u"ENTRADAS"_s, u"SALIDAS"_s, u"SALDO"_s }));
    // The stock values are computed: writers insert stock rows with CLAVE only, and statements
    // that write the rows must leave the three values out.
    EXPECT_EQ(datos().computedColumns(u"INVENTARIO"_s).size(), 3);
}

TEST_F(SchemaTest, BuiltInRowsExist)
{
    for (const QString &key : { u"TIEMPODEZORVEL"_s, u"TIEMPODECARAMBO"_s, u"TIEMPODEDOMINO"_s, u"TIEMPOMESAPLUS"_s }) {
        SCOPED_TRACE(key.toStdString());
        // Compared whole: "TIEMPODECARAMBO" fills the 15 characters of the key.
        EXPECT_EQ(
            cata().selectValue(u"select CLAVE from PRODUCTOS where CLAVE = :K"_s, { { u"K"_s, key } }).toString(), key);
    }
    const Fb::RowSet forms = cata().select(u"select CLAVE, FORMA_DE_PAGO from FORMAS_PAGO order by CLAVE"_s);
    // This check stops the test when it fails, since row 2 is read below. The order by CLAVE is
    // what makes rows 0 and 2 fixed ones.
    ASSERT_EQ(forms.size(), 3);
    EXPECT_EQ(forms.value(0, u"FORMA_DE_PAGO"_s).toString(), u"EFECTIVO"_s);
    EXPECT_EQ(forms.value(2, u"FORMA_DE_PAGO"_s).toString(), u"CREDITO"_s);
    EXPECT_EQ(cata().selectValue(u"select count(*) from CLIENTES where CLAVE = 0"_s).toInt(), 1);

    const Fb::RowSet params = cata().select(u"select * from PARAMETROS"_s);
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params.value(0, u"CLAVE"_s).toString(), u"1"_s);
    EXPECT_EQ(params.value(0, u"CAJA_ABIERTA"_s).toString(), u"N"_s);
    EXPECT_EQ(params.value(0, u"MESAS_CARAM"_s).toString().size(), 135);

    // The second value is compared with the first and not with a fixed number, so the check holds
    // wherever the sequence stands, as long as no other connection draws from it in between.
    const std::int64_t first = datos().nextValue(u"FOLIO_VTA"_s);
    EXPECT_EQ(datos().nextValue(u"FOLIO_VTA"_s), first + 1);
}

TEST_F(SchemaTest, LongKeysAndTheQuotedKeyColumnRoundTrip)
{
    // Fifteen characters fill the key column. The row is looked up by its CONCEPTO and not by the
    // key, so a shortened key would be read back and noticed.
    const QString key15 = u"ABCDEFGHIJKLMNO"_s;
    datos().execute(u"insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, CANTIDAD) values (:K, '1', 'X', 1)"_s,
        { { u"K"_s, key15 } });
    EXPECT_EQ(datos().selectValue(u"select CLAVE from MOV_INVENTARIO where CONCEPTO = 'X'"_s).toString(), key15);

    // KEY is a reserved word in Firebird, so statements must quote it, and a quoted name is
    // case-sensitive. Reading the column by name from a select * result takes the bare name.
    cata().execute(u"insert into CTRL_LUCES (MESA, TIPO, ID, \"KEY\") values (7, 'W', 'plug-7', :KEY)"_s,
        { { u"KEY"_s, u"0123456789abcdef"_s } });
    EXPECT_EQ(cata().selectValue(u"select \"KEY\" from CTRL_LUCES where MESA = 7"_s).toString(), u"0123456789abcdef"_s);
    cata().execute(u"update CTRL_LUCES set \"KEY\" = 'k2' where MESA = 7"_s);
    EXPECT_EQ(cata().select(u"select * from CTRL_LUCES where MESA = 7"_s).value(0, u"KEY"_s).toString(), u"k2"_s);
}

// --- sale totals ------------------------------------------------------------------------------

struct TotalCase
{
    const char *name;
    std::vector<QString> statements; // :F is the folio under test, :G a second folio
    const char *total;
    const char *dtos;
    const char *otherTotal; // of :G, when the case uses it
};

TEST_F(SchemaTest, SaleTotalIsTheSumOfItsLines)
{
    // The header brings zeros of its own. In the case where it is written after its lines, those
    // zeros must give way to the sum.
    const QString header = u"insert into VENTAS (FOLIO, FLG, TOTAL, DTOS) values (:F, 0, 0, 0)"_s;
    const QString line1 = u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS) "
                          u"values (:F, 1, 'X1', 2, 10, 18.50, 1.50)"_s;
    const QString line2 = u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS) "
                          u"values (:F, 2, 'X2', 1, 5, 5, 0)"_s;
    // The first line is 2 x 10 less 1.50, so 18.50, and the second is 5, which gives 23.50.
    // Changing the second to 7.25 with a discount of 0.75 gives 25.75 and 2.25. A line without
    // amounts counts as zero and must not turn the sum into null. Moving a line has to correct
    // both sales: 18.50 stays behind and 5.00 arrives.
    const std::vector<TotalCase> cases {
        { "no lines", { header }, "0.00", "0.00", nullptr },
        { "lines added", { header, line1, line2 }, "23.50", "1.50", nullptr },
        { "line changed",
            { header, line1, line2,
                u"update PART_VENTAS set TOTAL = 7.25, DTOS = 0.75 where FOLIO = :F and CONSE = 2"_s },
            "25.75", "2.25", nullptr },
        { "line deleted", { header, line1, line2, u"delete from PART_VENTAS where FOLIO = :F and CONSE = 1"_s }, "5.00",
            "0.00", nullptr },
        { "last line deleted", { header, line1, u"delete from PART_VENTAS where FOLIO = :F"_s }, "0.00", "0.00",
            nullptr },
        { "state change writing an old total",
            { header, line1, line2, u"update VENTAS set FLG = 3, TOTAL = 18.50, DTOS = 0 where FOLIO = :F"_s }, "23.50",
            "1.50", nullptr },
        { "header written after its lines", { line1, line2, header }, "23.50", "1.50", nullptr },
        { "line without amounts",
            { header, line1, u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD) values (:F, 3, 'X3')"_s }, "18.50",
            "1.50", nullptr },
        { "line moved to another sale",
            { header, u"insert into VENTAS (FOLIO, FLG) values (:G, 0)"_s, line1, line2,
                u"update PART_VENTAS set FOLIO = :G, CONSE = 1 where FOLIO = :F and CONSE = 2"_s },
            "18.50", "1.50", "5.00" },
        { "tip is not part of the total", { header, line1, u"update VENTAS set PROPINA = 20 where FOLIO = :F"_s },
            "18.50", "1.50", nullptr },
    };
    int folio = 1000;
    for (const TotalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Steps of two leave folio + 1 free for :G. The first case has 1002 and 1003, and no case
        // meets the rows of another.
        folio += 2;
        const Fb::Params params { { u"F"_s, folio }, { u"G"_s, folio + 1 } };
        run(datos(), c.statements, params);
        const Fb::RowSet sale = datos().select(u"select TOTAL, DTOS from VENTAS where FOLIO = :F"_s, params);
        ASSERT_EQ(sale.size(), 1);
        EXPECT_EQ(money(sale.value(0, u"TOTAL"_s)), QString::fromLatin1(c.total));
        EXPECT_EQ(money(sale.value(0, u"DTOS"_s)), QString::fromLatin1(c.dtos));
        if (c.otherTotal) {
            EXPECT_EQ(money(datos().selectValue(u"select TOTAL from VENTAS where FOLIO = :G"_s, params)),
                QString::fromLatin1(c.otherTotal));
        }
    }
}

TEST_F(SchemaTest, SaleTotalCountsUncommittedLinesOfTheSameTransaction)
{
    // A charge writes lines and then the header in one transaction.
    Fb::Transaction t(datos());
    t.execute(u"insert into VENTAS (FOLIO, FLG) values (2001, 0)"_s);
    t.execute(u"insert into PART_VENTAS (FOLIO, CONSE, TOTAL, DTOS) values (2001, 1, 40, 0)"_s);
    // The zero stands for an outdated total sent by a client. The sale must still come to 40, from
    // a line that other transactions can't see yet.
    t.execute(u"update VENTAS set FLG = 3, TOTAL = 0 where FOLIO = 2001"_s);
    EXPECT_EQ(money(t.selectValue(u"select TOTAL from VENTAS where FOLIO = 2001"_s)), u"40.00"_s);
    t.commit();
    EXPECT_EQ(money(datos().selectValue(u"select TOTAL from VENTAS where FOLIO = 2001"_s)), u"40.00"_s);
}

// --- receivables ------------------------------------------------------------------------------

struct ReceivableCase
{
    const char *name;
    std::vector<QString> statements; // :F is the receivable's folio
    const char *cargos;
    const char *abonos;
    const char *saldo;
};

TEST_F(SchemaTest, ReceivableBalanceFollowsItsMovements)
{
    // CARGOS is not built from the 300 in the header: the charge row brings the same amount, and
    // further charge rows raise CARGOS to 360 in one case.
    const QString header = u"insert into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) values (:F, current_date, 1, 300)"_s;
    const QString charge = u"insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE) "
                           u"values (:F, 1, 'NV', current_date, 300)"_s;
    const QString payment = u"insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE) "
                            u"values (:F, 6, 'EF1', current_date, 100)"_s;
    // MOVIMIENTO decides the side: 1 to 4 add to CARGOS and 5 to 8 to ABONOS. The case with every
    // kind gives 300 + 10 + 20 + 30 = 360 against 1 + 2 + 3 + 4 = 10, so 350 remain. Balances that
    // a client writes itself, here 1, 2 and 3, have to be replaced by the sums.
    const std::vector<ReceivableCase> cases {
        { "new receivable", { header, charge }, "300.00", "0.00", "300.00" },
        { "cash payment", { header, charge, payment }, "300.00", "100.00", "200.00" },
        { "every charge and payment kind",
            { header, charge, u"insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) values (:F, 2, 'D', 10)"_s,
                u"insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) values (:F, 3, 'D', 20)"_s,
                u"insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) values (:F, 4, 'D', 30)"_s,
                u"insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) values (:F, 5, 'D', 1)"_s,
                u"insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) values (:F, 6, 'D', 2)"_s,
                u"insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) values (:F, 7, 'D', 3)"_s,
                u"insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) values (:F, 8, 'D', 4)"_s },
            "360.00", "10.00", "350.00" },
        { "payment changed",
            { header, charge, payment, u"update COBRANZA set IMPORTE = 120.50 where FOLIO = :F and MOVIMIENTO = 6"_s },
            "300.00", "120.50", "179.50" },
        { "payment deleted", { header, charge, payment, u"delete from COBRANZA where FOLIO = :F and MOVIMIENTO = 6"_s },
            "300.00", "0.00", "300.00" },
        { "client writes old balances",
            { header, charge, payment,
                u"update CXC set CARGOS = 1, ABONOS = 2, SALDO = 3, FEC_VENC = current_date where FOLIO = :F"_s },
            "300.00", "100.00", "200.00" },
        { "movements before the receivable", { charge, payment, header }, "300.00", "100.00", "200.00" },
    };
    int folio = 3000;
    for (const ReceivableCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Fb::Params params { { u"F"_s, ++folio } };
        run(datos(), c.statements, params);
        const Fb::RowSet r = datos().select(u"select CARGOS, ABONOS, SALDO from CXC where FOLIO = :F"_s, params);
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(money(r.value(0, u"CARGOS"_s)), QString::fromLatin1(c.cargos));
        EXPECT_EQ(money(r.value(0, u"ABONOS"_s)), QString::fromLatin1(c.abonos));
        EXPECT_EQ(money(r.value(0, u"SALDO"_s)), QString::fromLatin1(c.saldo));
    }
}

// --- physical inventories ---------------------------------------------------------------------

TEST_F(SchemaTest, PhysicalInventoryTotalsAreTheSumsOfItsLines)
{
    // Each step builds on the rows left by the steps before it, so the list can't be reordered.
    // The three texts are the header's values after the step, with three decimals.
    struct Step
    {
        QString sql;
        const char *cantidad;
        const char *inventario;
        const char *saldo;
    };
    // The header's SALDO adds up the SALDO stored in the lines and is not worked out from the
    // other two columns. Line B shows it: 3 - 3.25 would be -0.25, but the line stores -0.255, and
    // the header gives 2.5 - 0.255 = 2.245. Zeros written to the header must not stick, and
    // removing the last line has to leave zeros, not nulls.
    const std::vector<Step> steps {
        { u"insert into INV_FISICO (CONSE, FECHA_HORA, RESPONSABLE, FLG) values (1, current_timestamp, 'ANA', 1)"_s,
            "0.000", "0.000", "0.000" },
        { u"insert into PART_INV_FISICO (CONSE, CLAVE, CANTIDAD, INVENTARIO, SALDO) values (1, 'A', 10, 12.5, 2.5)"_s,
            "10.000", "12.500", "2.500" },
        { u"insert into PART_INV_FISICO (CONSE, CLAVE, CANTIDAD, INVENTARIO, SALDO) values (1, 'B', 3.25, 3, -0.255)"_s,
            "13.250", "15.500", "2.245" },
        { u"update PART_INV_FISICO set CANTIDAD = 4, SALDO = -1 where CONSE = 1 and CLAVE = 'B'"_s, "14.000", "15.500",
            "1.500" },
        { u"update INV_FISICO set FLG = 3, CANTIDAD = 0, INVENTARIO = 0, SALDO = 0 where CONSE = 1"_s, "14.000",
            "15.500", "1.500" },
        { u"delete from PART_INV_FISICO where CONSE = 1 and CLAVE = 'A'"_s, "4.000", "3.000", "-1.000" },
        { u"delete from PART_INV_FISICO where CONSE = 1"_s, "0.000", "0.000", "0.000" },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.sql.toStdString());
        datos().execute(s.sql);
        const Fb::RowSet r = datos().select(u"select CANTIDAD, INVENTARIO, SALDO from INV_FISICO where CONSE = 1"_s);
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.value(0, u"CANTIDAD"_s).toDecimal().toString(), QString::fromLatin1(s.cantidad));
        EXPECT_EQ(r.value(0, u"INVENTARIO"_s).toDecimal().toString(), QString::fromLatin1(s.inventario));
        EXPECT_EQ(r.value(0, u"SALDO"_s).toDecimal().toString(), QString::fromLatin1(s.saldo));
    }
}

// --- stock ------------------------------------------------------------------------------------

struct StockStep
{
    QString sql; // :K is the product under test
    // Running totals after the step, not the change the step makes.
    const char *entradas;
    const char *salidas;
};

Fb::Decimal dec(const char *text)
{
    return Fb::Decimal::parse(QString::fromLatin1(text)).value();
}

/// The stock row's three columns and INV_SALDOS agree, exactly, with the expected values.
void expectStock(Fb::Connection &db, const QString &key, const char *entradas, const char *salidas)
{
    const Fb::Decimal e = dec(entradas);
    const Fb::Decimal s = dec(salidas);
    // The stock row computes its columns and INV_SALDOS is a procedure that can be selected from;
    // the same checks on both show when one departs from the other. Each must give exactly one
    // row, so a product without a stock row can't be checked with this function.
    for (const QString &sql : { u"select ENTRADAS, SALIDAS, SALDO from INVENTARIO where CLAVE = :K"_s,
             u"select ENTRADAS, SALIDAS, SALDO from INV_SALDOS(:K)"_s }) {
        SCOPED_TRACE(sql.toStdString());
        const Fb::RowSet r = db.select(sql, { { u"K"_s, key } });
        ASSERT_EQ(r.size(), 1);
        // Exact numbers, not doubles that only look right once rounded.
        for (const QString &columna : { u"ENTRADAS"_s, u"SALIDAS"_s, u"SALDO"_s })
            EXPECT_TRUE(std::holds_alternative<Fb::Decimal>(r.value(0, columna).variant())) << columna.toStdString();
        EXPECT_EQ(r.value(0, u"ENTRADAS"_s).toDecimal(), e) << r.value(0, u"ENTRADAS"_s).toString().toStdString();
        EXPECT_EQ(r.value(0, u"SALIDAS"_s).toDecimal(), s) << r.value(0, u"SALIDAS"_s).toString().toStdString();
        // The balance is checked against e - s, so callers pass only entries and exits. It may be
        // negative.
        EXPECT_EQ(r.value(0, u"SALDO"_s).toDecimal(), e - s) << r.value(0, u"SALDO"_s).toString().toStdString();
    }
}

TEST_F(SchemaTest, StockFollowsMovementsAndSaleLines)
{
    const QString key = u"REFRESCO"_s;
    // MOV '1' counts as an entry and '2' as an exit. Setting sale 502 to FLG 2 changes nothing by
    // itself; the entry of 3 makes up for its line, and 27 - 5 is 22, the same as 24 - 2. Near the
    // end the initial 24 is taken out of 28.75, which leaves 3 + 1.5 + 0.25 = 4.75.
    const std::vector<StockStep> steps {
        { u"insert into INVENTARIO (CLAVE) values (:K)"_s, "0", "0" },
        { u"insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) values (:K, '1', 'INVENTARIO INICIAL', current_date, 24)"_s,
            "24", "0" },
        // Two sales of the product; the second is cancelled but keeps its line.
        { u"insert into VENTAS (FOLIO, FLG) values (501, 0)"_s, "24", "0" },
        { u"insert into VENTAS (FOLIO, FLG) values (502, 0)"_s, "24", "0" },
        { u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, TOTAL) values (501, 1, :K, 2, 50)"_s, "24",
            "2" },
        { u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, TOTAL) values (502, 1, :K, 3, 75)"_s, "24",
            "5" },
        { u"update VENTAS set FLG = 2 where FOLIO = 502"_s, "24", "5" },
        { u"insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) values (:K, '1', 'Canc. Folio 502', current_date, 3)"_s,
            "27", "5" },
        // Accumulating writers add to an existing movement.
        { u"update MOV_INVENTARIO set CANTIDAD = CANTIDAD + 1.5 where CLAVE = :K and MOV = '1' and CONCEPTO = 'Canc. Folio 502'"_s,
            "28.5", "5" },
        { u"insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) values (:K, '2', 'Mat. Prima. Folio 501', current_date, 0.25)"_s,
            "28.5", "5.25" },
        { u"update PART_VENTAS set CANTIDAD = 4 where FOLIO = 501 and CONSE = 1"_s, "28.5", "7.25" },
        { u"delete from PART_VENTAS where FOLIO = 501"_s, "28.5", "3.25" },
        // A line changed to another product leaves this one.
        { u"update PART_VENTAS set CVE_PROD = 'OTRO' where FOLIO = 502"_s, "28.5", "0.25" },
        { u"update MOV_INVENTARIO set MOV = '1' where CLAVE = :K and MOV = '2'"_s, "28.75", "0" },
        { u"delete from MOV_INVENTARIO where CLAVE = :K and CONCEPTO = 'INVENTARIO INICIAL'"_s, "4.75", "0" },
        // The row counts the product's whole history, also when made again.
        { u"delete from INVENTARIO where CLAVE = :K"_s, "0", "0" },
        { u"insert into INVENTARIO (CLAVE) values (:K)"_s, "4.75", "0" },
    };
    for (const StockStep &s : steps) {
        SCOPED_TRACE(s.sql.toStdString());
        datos().execute(s.sql, { { u"K"_s, key } });
        // Without the row there is nothing to select from INVENTARIO and expectStock would fail,
        // so the zeros listed for this step are not compared. The movements remain, as the next
        // step shows with its 4.75.
        if (s.sql.startsWith(u"delete from INVENTARIO"_s))
            continue;
        expectStock(datos(), key, s.entradas, s.salidas);
    }
}

TEST_F(SchemaTest, ProductWithoutStockRowGetsNoBalance)
{
    // The line is accepted without a VENTAS row 601. Both statements touch the stock of a product
    // that has no stock row, which must neither fail nor create one.
    datos().execute(
        u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, TOTAL) values (601, 1, 'TACOS', 2, 140)"_s);
    datos().execute(
        u"insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, CANTIDAD) values ('TACOS', '2', 'Mat. Prima. Folio 601', 1)"_s);
    EXPECT_EQ(datos().selectValue(u"select count(*) from INVENTARIO where CLAVE = 'TACOS'"_s).toInt(), 0);
}

TEST_F(SchemaTest, StockStaysExactAcrossManyLines)
{
    // Far more lines than are kept pending per product, with deletes in between.
    const QString key = u"CERVEZA"_s;
    datos().execute(u"insert into INVENTARIO (CLAVE) values (:K)"_s, { { u"K"_s, key } });
    // Each line is a sale of its own, so CONSE can stay 1, and 'E' || i keeps the key of the
    // movements unique. Every third line is deleted right after it was written, 100 of 300, so 1.5
    // has to be taken back each time while folds go on. The block is one statement and thus one
    // transaction, in which folds work on rows not yet committed.
    datos().execute(uR"(execute block as
        declare i integer = 1;
        begin
          while (i <= 300) do begin
            insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, TOTAL) values (700000 + :i, 1, 'CERVEZA', 1.5, 10);
            insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, CANTIDAD) values ('CERVEZA', '1', 'E' || :i, 2);
            if (mod(i, 3) = 0) then delete from PART_VENTAS where FOLIO = 700000 + :i;
            i = i + 1;
          end
        end)"_s);
    // 300 entries of 2; 200 remaining lines of 1.5.
    expectStock(datos(), key, "600", "300");
    EXPECT_EQ(datos()
                  .selectValue(u"select sum(CANTIDAD) from PART_VENTAS where CVE_PROD = :K"_s, { { u"K"_s, key } })
                  .toDecimal(),
        Fb::Decimal::fromInt(300));
}

// --- concurrency ------------------------------------------------------------------------------

TEST_F(SchemaTest, TwoStationsSellTheSameProductAtOnce)
{
    const QString key = u"AGUA"_s;
    datos().execute(u"insert into INVENTARIO (CLAVE) values (:K)"_s, { { u"K"_s, key } });
    // One sale per station: lines of the same sale would meet on its header row, which has a test
    // of its own below.
    datos().execute(u"insert into VENTAS (FOLIO, FLG) values (801, 0)"_s);
    datos().execute(u"insert into VENTAS (FOLIO, FLG) values (802, 0)"_s);
    const std::unique_ptr<Fb::Connection> second = s_db->connectDatos();

    // Rounds of two open transactions each adding a line of the product; enough rounds that
    // both stations also fold the product's pending stock at the same moment.
    for (int round = 1; round <= 40; ++round) {
        SCOPED_TRACE(round);
        // Both transactions are open before either writes, and neither sees the other's
        // uncommitted rows. The round serves as CONSE and as part of CONCEPTO, which keeps both
        // keys unique over the 40 rounds.
        Fb::Transaction a(datos());
        Fb::Transaction b(*second);
        const Fb::Params pa { { u"K"_s, key }, { u"C"_s, round } };
        EXPECT_NO_THROW(a.execute(
            u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, TOTAL) values (801, :C, :K, 1, 18)"_s, pa));
        EXPECT_NO_THROW(b.execute(
            u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, TOTAL) values (802, :C, :K, 2, 36)"_s, pa));
        EXPECT_NO_THROW(b.execute(
            u"insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, CANTIDAD) values (:K, '1', 'E' || :C, 4)"_s, pa));
        EXPECT_NO_THROW(a.commit());
        EXPECT_NO_THROW(b.commit());
    }
    second->close();
    // 40 rounds bring 40 x 4 = 160 entries and 40 x (1 + 2) = 120 exits. The sale totals are 40 x
    // 18 = 720 and 40 x 36 = 1440.
    expectStock(datos(), key, "160", "120");
    EXPECT_EQ(money(datos().selectValue(u"select TOTAL from VENTAS where FOLIO = 801"_s)), u"720.00"_s);
    EXPECT_EQ(money(datos().selectValue(u"select TOTAL from VENTAS where FOLIO = 802"_s)), u"1440.00"_s);
}

struct FoldUpsetCase
{
    const char *name;
    const char *hook; // FOLD: another fold of the product commits; FAIL: an error is raised
    int atDelete; // before which of the fold's deletes of pending rows
};

TEST_F(SchemaTest, SaleLineIsKeptWhenItsFoldCannotFinish)
{
    // A database of its own: the hook below is a test-only trigger. It runs inside the fold of
    // the sale line, between the fold reading a pending row and deleting it; "FOLD" makes
    // another transaction (autonomous: a second station in effect) fold the same product and
    // commit right there, so the row the first fold read is already gone when it deletes it.
    // "FAIL" raises an error after the fold has deleted a row: that delete must not outlive it.
    ::Test::TestDatabases own;
    // Only the owner may add them; the sale lines below run as the program does.
    {
        const std::unique_ptr<Fb::Connection> owner = own.connectDatosAsOwner();
        owner->execute(u"create exception TEST_HOOK 'hooked fold failure'"_s);
        // HOOK_AT counts down in the session of the station: with 2, the first delete stores 1 and
        // leaves, and the second reaches 0 and acts. A session that never set it passes straight
        // through. The value is cleared before acting because the autonomous fold deletes pending
        // rows in the same session and would otherwise fire the hook again inside itself.
        owner->execute(uR"(create trigger TEST_HOOK for INV_PENDIENTE before delete as
        declare n integer;
        begin
          if (rdb$get_context('USER_SESSION', 'HOOK_AT') is null) then exit;
          n = cast(rdb$get_context('USER_SESSION', 'HOOK_AT') as integer) - 1;
          if (n > 0) then begin
            rdb$set_context('USER_SESSION', 'HOOK_AT', n);
            exit;
          end
          rdb$set_context('USER_SESSION', 'HOOK_AT', null);
          if (rdb$get_context('USER_SESSION', 'HOOK') = 'FOLD') then
            in autonomous transaction do execute procedure INV_ACUMULA(old.CLAVE);
          else
            exception TEST_HOOK;
        end)"_s);
        // Raising it needs the right to use it, as every exception of the schema has.
        owner->execute(u"grant usage on exception TEST_HOOK to role "_s + QString::fromUtf16(Fb::PROGRAM_ROLE));
    }

    // The failure waits for the second delete so that one row is already gone when it strikes; at
    // the first there would be no delete to undo.
    const std::vector<FoldUpsetCase> cases {
        { "another station folds the product first", "FOLD", 1 },
        { "the fold fails after deleting a row", "FAIL", 2 },
    };
    int folio = 0;
    for (const FoldUpsetCase &c : cases) {
        SCOPED_TRACE(c.name);
        folio += 100;
        // A product per case keeps the rows of the first case out of the count that makes the
        // second one fold.
        const QString key = u"PAN"_s + QString::number(folio);
        const Fb::Params params { { u"K"_s, key }, { u"F"_s, folio } };
        own.datos().execute(u"insert into INVENTARIO (CLAVE) values (:K)"_s, params);
        // One line short of a fold; the line below makes it fold.
        own.datos().execute(uR"(execute block (K varchar(15) = :K, F integer = :F) as
            declare i integer = 1;
            begin
              while (i <= 31) do begin
                insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, TOTAL) values (:F, :i, :K, 1, 10);
                i = i + 1;
              end
            end)"_s,
            params);

        // A new connection has a session without context values, so the hook is armed for this
        // station alone.
        const std::unique_ptr<Fb::Connection> station = own.connectDatos();
        station->selectValue(u"select rdb$set_context('USER_SESSION', 'HOOK', :H) from rdb$database"_s,
            { { u"H"_s, QString::fromLatin1(c.hook) } });
        station->selectValue(
            u"select rdb$set_context('USER_SESSION', 'HOOK_AT', :N) from rdb$database"_s, { { u"N"_s, c.atDelete } });
        {
            // The insert must succeed although its fold is upset, and the commit then keeps the
            // line: trouble in a fold is no reason to lose a sale.
            Fb::Transaction t(*station);
            EXPECT_NO_THROW(t.execute(
                u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, TOTAL) values (:F, 32, :K, 1, 10)"_s,
                params));
            t.commit();
        }
        // The hook did run: the fold reached the interleaving under test.
        EXPECT_TRUE(
            station->selectValue(u"select rdb$get_context('USER_SESSION', 'HOOK_AT') from rdb$database"_s).isNull());
        station->close();
        // 31 + 1 exits and no entries, so the balance is -32. A row counted by both folds, or a
        // delete that outlived the failed one, would change the 32.
        expectStock(own.datos(), key, "0", "32");
        EXPECT_EQ(own.datos().selectValue(u"select count(*) from PART_VENTAS where FOLIO = :F"_s, params).toInt(), 32);
    }
}

TEST_F(SchemaTest, BalanceReadWhileFoldsCommitIsTheCommittedOne)
{
    // The committed balance never changes here: a writer moves the product's exits from the
    // folded row back into a pending row and folds them again, each step one commit. A reader
    // must never see the exits missed or counted twice.
    const QString key = u"HIELO"_s;
    const Fb::Params params { { u"K"_s, key } };
    datos().execute(u"insert into INVENTARIO (CLAVE) values (:K)"_s, params);
    datos().execute(
        u"insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, CANTIDAD) values (:K, '1', 'INICIAL', 100)"_s, params);
    datos().execute(
        u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, TOTAL) values (1100, 1, :K, 40, 400)"_s, params);
    // Folds the rows just written, so that INV_ACUMULADO holds the 40 exits that the writer's
    // first round subtracts there.
    datos().execute(u"execute procedure INV_ACUMULA(:K)"_s, params);
    expectStock(datos(), key, "100", "40");

    constexpr int ROUNDS = 500;
    constexpr int READS = 2000;
    const std::unique_ptr<Fb::Connection> writer = s_db->connectDatos();
    // Holds both threads until each has arrived, so that the reads begin together with the writes.
    std::latch start(2);
    QString writerError;
    std::thread writing([&] {
        start.arrive_and_wait();
        // An exception that left the thread function would end the whole process. The message is
        // carried out in writerError instead, which the test reads after the join and so without a
        // lock.
        try {
            for (int round = 0; round < ROUNDS; ++round) {
                // Both changes are in one block and so in one transaction: the folded row drops
                // from 40 to 0 while a pending row of 40 appears. With two commits, a reader in
                // between would rightly see no exits, and the test would fail for a reason of its
                // own making.
                writer->execute(uR"(execute block (K varchar(15) = :K) as
                    begin
                      update INV_ACUMULADO set SALIDAS = SALIDAS - 40 where CLAVE = :K;
                      insert into INV_PENDIENTE (CLAVE, SALIDAS) values (:K, 40);
                    end)"_s,
                    params);
                writer->execute(u"execute procedure INV_ACUMULA(:K)"_s, params);
            }
        } catch (const Fb::Error &e) {
            writerError = e.message();
        }
    });
    start.arrive_and_wait();
    int wrong = 0;
    QStringList seen;
    // This thread reads through datos() and the writer through its own connection, so no
    // connection is used by two threads at once.
    for (int read = 0; read < READS; ++read) {
        const Fb::RowSet r = datos().select(u"select SALIDAS, SALDO from INVENTARIO where CLAVE = :K"_s, params);
        const Fb::Decimal salidas = r.value(0, u"SALIDAS"_s).toDecimal();
        const Fb::Decimal saldo = r.value(0, u"SALDO"_s).toDecimal();
        // 100 - 40 leaves 60. Exits of 0 would mean that the 40 were missed between two commits,
        // and 80 that they were counted both as folded and as pending.
        if (salidas != Fb::Decimal::fromInt(40) || saldo != Fb::Decimal::fromInt(60)) {
            ++wrong;
            if (seen.size() < 5)
                seen << salidas.toString() + u'/' + saldo.toString();
        }
    }
    writing.join();
    EXPECT_TRUE(writerError.isEmpty()) << writerError.toStdString();
    EXPECT_EQ(wrong, 0) << "of " << READS << " reads; first exits/balance read: " << seen.join(u", "_s).toStdString();
    writer->close();
    expectStock(datos(), key, "100", "40");
}

TEST_F(SchemaTest, EightStationsMoveStockExactlyWhileBalancesAreRead)
{
    // Eight stations, each with its own connection and sale, commit sale lines of 0.1 and 0.25,
    // material exits of 0.3333 and entries of 0.3333 (accumulated into one movement each), one
    // statement per commit, while a reader keeps reading the balances. Quantities are counted
    // here in ten-thousandths, so the expected stock is exact.
    constexpr int ESTACIONES = 8;
    constexpr int VUELTAS = 150;
    const QString vendido = u"LIMON"_s;
    const QString surtido = u"SAL"_s;
    // Both products start at 1000. From then on vendido gets exits only and surtido entries only,
    // so each final figure tests one side.
    for (const QString &k : { vendido, surtido }) {
        datos().execute(u"insert into INVENTARIO (CLAVE) values (:K)"_s, { { u"K"_s, k } });
        datos().execute(
            u"insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, CANTIDAD) values (:K, '1', 'INICIAL', 1000)"_s,
            { { u"K"_s, k } });
    }
    std::vector<std::unique_ptr<Fb::Connection>> estaciones;
    for (int i = 0; i < ESTACIONES; ++i)
        estaciones.push_back(s_db->connectDatos());

    std::atomic<int> activas { ESTACIONES };
    std::latch salida(ESTACIONES + 1);
    // One slot per station, sized in advance. Each thread writes its own slot and the slots are
    // read after the joins, so no lock is needed.
    std::vector<QString> fallas(ESTACIONES);
    std::vector<std::thread> hilos;
    for (int i = 0; i < ESTACIONES; ++i) {
        // i is captured by value because the loop changes it while the threads start. The rest is
        // captured by reference and outlives the threads, which are joined below.
        hilos.emplace_back([&, i] {
            Fb::Connection &c = *estaciones[static_cast<std::size_t>(i)];
            const int folio = 3000 + i;
            // The texts in :E and :M include the station's number or folio, so each station adds
            // to movement rows of its own; adding to one shared row would bring lock conflicts.
            const Fb::Params p { { u"F"_s, folio }, { u"V"_s, vendido }, { u"S"_s, surtido },
                { u"E"_s, QString(u"Entrada "_s + QString::number(i)) },
                { u"M"_s, QString(u"Mat. Prima. Folio "_s + QString::number(folio)) } };
            salida.arrive_and_wait();
            try {
                c.execute(u"insert into VENTAS (FOLIO, FLG) values (:F, 0)"_s, p);
                for (int n = 1; n <= VUELTAS; ++n) {
                    // Decimal(10, 2) is 0.10 and Decimal(25, 2) is 0.25. Odd rounds sell the first
                    // and even rounds the second, 75 of each in 150 rounds.
                    c.execute(u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, TOTAL) "
                              u"values (:F, :C, :V, :Q, 10)"_s,
                        { { u"F"_s, folio }, { u"C"_s, n }, { u"V"_s, vendido },
                            { u"Q"_s, n % 2 ? Fb::Decimal(10, 2) : Fb::Decimal(25, 2) } });
                    // The first round creates the two movements and later ones add to them:
                    // (CLAVE, MOV, CONCEPTO) is the primary key, so a second insert would fail.
                    if (n == 1) {
                        c.execute(
                            u"insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, CANTIDAD) values (:V, '2', :M, 0.3333)"_s,
                            p);
                        c.execute(
                            u"insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, CANTIDAD) values (:S, '1', :E, 0.3333)"_s,
                            p);
                    } else {
                        c.execute(u"update MOV_INVENTARIO set CANTIDAD = CANTIDAD + 0.3333 "
                                  u"where CLAVE = :V and MOV = '2' and CONCEPTO = :M"_s,
                            p);
                        c.execute(u"update MOV_INVENTARIO set CANTIDAD = CANTIDAD + 0.3333 "
                                  u"where CLAVE = :S and MOV = '1' and CONCEPTO = :E"_s,
                            p);
                    }
                }
            } catch (const Fb::Error &e) {
                fallas[static_cast<std::size_t>(i)] = e.message();
            }
            // Outside the try, so that a station that failed is counted off too; otherwise the
            // reading loop would never end.
            --activas;
        });
    }

    // Entries, exits and balance of one reading belong together, for one product and for all.
    salida.arrive_and_wait();
    int lecturas = 0;
    QStringList malas;
    while (activas.load() > 0) {
        // Even readings pass null and get all products, odd ones ask for vendido alone, so both
        // forms of the procedure are read while stock moves.
        const Fb::RowSet r = lecturas % 2
            ? datos().select(u"select CLAVE, ENTRADAS, SALIDAS, SALDO from INV_SALDOS(:K)"_s, { { u"K"_s, vendido } })
            : datos().select(u"select CLAVE, ENTRADAS, SALIDAS, SALDO from INV_SALDOS(null)"_s);
        for (int row = 0; row < r.size(); ++row) {
            const Fb::Decimal e = r.value(row, u"ENTRADAS"_s).toDecimal();
            const Fb::Decimal s = r.value(row, u"SALIDAS"_s).toDecimal();
            const Fb::Decimal b = r.value(row, u"SALDO"_s).toDecimal();
            // Only the relation within a row can be checked here, as the quantities themselves
            // keep moving.
            if (e - s != b && malas.size() < 5)
                malas << r.value(row, u"CLAVE"_s).toString() + u' ' + e.toString() + u" - "_s + s.toString() + u" = "_s
                        + b.toString();
        }
        ++lecturas;
    }
    // The counter can reach zero before the threads have quite ended, so they are joined before
    // their connections are closed and their messages read.
    for (std::thread &h : hilos)
        h.join();
    for (const auto &c : estaciones)
        c->close();
    for (const QString &f : fallas)
        EXPECT_TRUE(f.isEmpty()) << f.toStdString();
    EXPECT_TRUE(malas.isEmpty()) << malas.join(u"; "_s).toStdString();
    EXPECT_GT(lecturas, 1);
    RecordProperty("balance_reads", lecturas);

    // In ten-thousandths: per station half the lines of 0.1, half of 0.25, and 0.3333 per round.
    const std::int64_t lineas = ESTACIONES * ((VUELTAS + 1) / 2 * 1000 + VUELTAS / 2 * 2500);
    // Per station 75 lines of 1000 and 75 of 2500 make 262,500, and eight stations 2,100,000,
    // which is 210. The movements add 8 x 150 x 3333 = 3,999,600, which is 399.96, so vendido ends
    // with 609.96 exits. Rounding up in (VUELTAS + 1) / 2 gives the odd round of an uneven count
    // to the lines of 0.1.
    const std::int64_t movido = std::int64_t { ESTACIONES } * VUELTAS * 3333;
    expectStock(datos(), vendido, "1000", Fb::Decimal(lineas + movido, 4).toString().toLatin1().constData());
    // 10000000 is the initial 1000 with four decimals, so the entries come to 1399.96. The
    // temporary behind constData() lives until the call returns.
    expectStock(datos(), surtido, Fb::Decimal(10000000 + movido, 4).toString().toLatin1().constData(), "0");
}

TEST_F(SchemaTest, SecondWriterOfTheSameSaleGetsALockConflictNotAWrongTotal)
{
    // Lines of one sale from two stations at the same instant: the header is one row, so the
    // second writer fails at once and can retry; the total never misses a line.
    datos().execute(u"insert into VENTAS (FOLIO, FLG) values (901, 0)"_s);
    const std::unique_ptr<Fb::Connection> second = s_db->connectDatos();
    {
        Fb::Transaction a(datos());
        Fb::Transaction b(*second);
        // Adding the line also changes the header row, which stays locked by this transaction
        // until its commit.
        a.execute(u"insert into PART_VENTAS (FOLIO, CONSE, TOTAL) values (901, 1, 10)"_s);
        try {
            b.execute(u"insert into PART_VENTAS (FOLIO, CONSE, TOTAL) values (901, 2, 5)"_s);
            ADD_FAILURE() << "the second writer was not stopped";
        } catch (const Fb::Error &e) {
            EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        }
        a.commit();
        b.rollback();
    }
    // The same CONSE 2 is free again, since the rollback left nothing of the first attempt. This
    // insert finds the other station's line committed, so the total is 10 + 5 = 15.
    second->execute(u"insert into PART_VENTAS (FOLIO, CONSE, TOTAL) values (901, 2, 5)"_s);
    second->close();
    EXPECT_EQ(money(datos().selectValue(u"select TOTAL from VENTAS where FOLIO = 901"_s)), u"15.00"_s);
}

} // namespace
