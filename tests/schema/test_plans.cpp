/*
 * Checks by which path the Firebird optimizer plans to reach the rows of a cash desk's statements,
 * so that a lost index shows as a failed test and not only as a slow hall. The suite setup seeds
 * one set of databases, keeps two plans made under the index statistics found at that point, and
 * then recomputes the statistics. The tests look for index names and scans in plan texts, from
 * before or after that step, so the order of the setup must stay as it is. They change no rows and
 * can share the databases in any order.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QString>

#include "platform/fb/connection.h"
#include "platform/fb/statistics.h"
#include "tables/caja/serviciocaja.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A multiple of five keeps the last closed sale complete: 20,000 lines make 4,000 sales. The
// selectivity test counts on that number.
constexpr int CLOSED_LINES = 20000;

/// 4,000 closed sales of five lines each over 300 products, and three open ones: the shape of a
/// hall after some weeks, where a scan of the lines instead of an index lookup shows.
void seedClosedSales(Fb::Connection &datos)
{
    // Integer division groups the lines: i = 0 to 4 gives folio 1 and i = 19,999 gives folio 4000.
    // The open shift's mark starts at i = 19,900, which is folio 3981, so 20 sales carry it. Since
    // 7 and 300 share no factor, mod(i * 7, 300) + 1 reaches all 300 products. After the first
    // loop folio is raised once, and once more at the first open line, so 4001 stays unused and
    // the open sales are 4002 to 4004.
    datos.execute(uR"(execute block (N integer = :N) as
        declare i integer = 0;
        declare folio integer;
        begin
          while (i < n) do begin
            folio = 1 + i / 5;
            if (mod(i, 5) = 0) then
            begin
              -- Older shifts are cut; the last twenty charged sales are the open shift.
              insert into VENTAS (FOLIO, FLG, MESA, FEC_HORA, FECHA_HORA, CORTE, TOTAL)
                  values (:folio, 3, mod(:folio, 12) + 1, dateadd(:folio minute to timestamp '2026-01-01 12:00'),
                          dateadd(:folio minute to timestamp '2026-01-01 13:00'),
                          iif(:i >= :n - 100, 'S', 'N'), 125);
              insert into FP_VENTAS (FOLIO, ORDEN, FP, IMPORTE) values (:folio, 1, mod(:folio, 3) + 1, 125);
              insert into GASTOS_ING (FECHA_HORA, TIPO, IMPORTE, CORTE)
                  values (dateadd(:folio minute to timestamp '2026-01-01 13:00'), iif(mod(:folio, 2) = 0, 'G', 'I'),
                          10, iif(:i >= :n - 100, 'S', 'N'));
            end
            insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL)
                values (:folio, mod(:i, 5) + 1, 'P' || lpad(mod(:i * 7, 300) + 1, 3, '0'), 1, 25, 25);
            i = i + 1;
          end
          folio = folio + 1;
          while (i < n + 15) do begin
            if (mod(i, 5) = 0) then begin
              folio = folio + 1;
              insert into VENTAS (FOLIO, FLG, MESA, FEC_HORA) values (:folio, 0, mod(:folio, 12) + 1, current_timestamp);
            end
            insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL)
                values (:folio, mod(:i, 5) + 1, 'P001', 1, 25, 25);
            i = i + 1;
          end
          insert into CORTES (FECHA_HORA, TOTAL) values (timestamp '2026-01-02 03:00', 0);
        end)"_s,
        { { u"N"_s, CLOSED_LINES } });
}

// One text serves the plan taken before the statistics and the one taken after them; two copies
// that drifted apart would make the comparison worthless.
const QString OPEN_SALES_WITH_LINES = u"Select V.FOLIO, V.MESA, P.CONSE, P.TOTAL From Ventas V "
                                      u"Join Part_Ventas P On P.Folio = V.Folio Where V.Flg = 0"_s;

struct HotStatement
{
    const char *what;
    QString sql;
};

// The statements the cash desk runs all day, as the program writes them.
const std::vector<HotStatement> &hotStatements()
{
    // Built on the first call, when the global strings it copies already exist. Parameters such as
    // :MESA stay without a value, since only the text is handed to plan().
    static const std::vector<HotStatement> statements {
        { "open sales", u"Select * From Ventas Where Flg = 0 Order By Orden"_s },
        { "sales to be paid", u"Select * From Ventas Where Flg = 1 Order By Folio"_s },
        { "open sale of a table", u"Select FOLIO From Ventas Where Flg = 0 And Mesa = :MESA"_s },
        { "open sales with their lines", OPEN_SALES_WITH_LINES },
        { "a sale's lines", u"Select * From Part_Ventas Where Folio = :O_Folio Order By Conse"_s },
        { "last line of a sale", u"Select max(Conse) From Part_Ventas Where Folio = :O_Folio"_s },
        { "stock row", u"Select * From INVENTARIO Where Clave = :O_Clave"_s },
        { "folded stock", u"SELECT ENTRADAS, SALIDAS, VERSION FROM INV_ACUMULADO WHERE CLAVE = :K"_s },
        { "pending stock", u"SELECT SUM(ENTRADAS), SUM(SALIDAS) FROM INV_PENDIENTE WHERE CLAVE = :K"_s },
        { "sales closed in a range", u"Select FOLIO, TOTAL From Ventas Where FECHA_HORA Between :D1 And :D2"_s },
        { "time started in a range", u"Select FOLIO, MESA From Ventas Where FEC_HORA Between :D1 And :D2"_s },
        { "cuts in a range", u"Select * From Cortes Where FECHA_HORA Between :D1 And :D2 Order By FECHA_HORA"_s },
        { "newest sales first", u"Select First 50 FOLIO, TOTAL From Ventas Order By Folio Desc"_s },
        { "older sales, newest first", u"Select First 50 FOLIO From Ventas Where Folio < :F Order By Folio Desc"_s },
    };
    return statements;
}

// The open shift's sums: as fast with years of cut shifts behind them as on the first day.
const std::vector<HotStatement> &openShiftStatements()
{
    // Adding 0 to Flg turns the column into an expression, for which Firebird can't use the index
    // on Flg. That leaves the index on Corte, which selects 20 of the seeded sales where Flg = 3
    // would select 4,000.
    static const std::vector<HotStatement> statements {
        { "open shift sales",
            u"Select Count(*) Folios, cast(sum(Total) as decimal(18,2)) Totventa, "
            u"Min(Folio) Menor, Max(Folio) Mayor From Ventas Where Corte = 'S' And Flg + 0 = 3"_s },
        { "open shift payments", SQL_PAGOS_TURNO },
        { "open shift expenses",
            u"Select cast(sum(Importe) as decimal(18,2)) From Gastos_Ing Where Tipo = 'G' And Corte = 'S'"_s },
        { "cut stamps its sales",
            u"Update Ventas Set Corte = 'N', Fecha_Hora = :T Where Corte = 'S' And Flg + 0 = 3"_s },
    };
    return statements;
}

class PlanTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Stays null if the construction throws, and SetUp then fails each test before its body
        // uses the pointer.
        s_db = std::make_unique<::Test::TestDatabases>();
        seedClosedSales(s_db->datos());
        // Both plans are taken after the seeding, as the size of the tables counts for the
        // optimizer too, and before the recomputation, after which the earlier statistics are
        // gone.
        s_before = s_db->datos().plan(OPEN_SALES_WITH_LINES);
        s_paymentsBefore = s_db->datos().plan(SQL_PAGOS_TURNO);
        // Only the owner may recompute them; the programs' login has data rights only.
        s_recomputed = Fb::recomputeIndexStatistics(*s_db->connectDatosAsOwner());
    }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override { ASSERT_TRUE(s_db) << "the test databases could not be created"; }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    static QString s_before;
    static QString s_paymentsBefore;
    static int s_recomputed;
};

std::unique_ptr<::Test::TestDatabases> PlanTest::s_db;
QString PlanTest::s_before;
QString PlanTest::s_paymentsBefore;
int PlanTest::s_recomputed = 0;

TEST_F(PlanTest, HotStatementsUseAnIndexOnceStatisticsAreComputed)
{
    for (const HotStatement &s : hotStatements()) {
        SCOPED_TRACE(s.what);
        const QString plan = s_db->datos().plan(s.sql);
        EXPECT_TRUE(plan.startsWith(u"PLAN"_s)) << plan.toStdString();
        // INDEX looks keys up; ORDER walks an index in key order from the first key asked for.
        EXPECT_TRUE(plan.contains(u" INDEX "_s) || plan.contains(u" ORDER "_s)) << plan.toStdString();
        // A join plan can hold INDEX for one table and NATURAL, a full scan, for the other, so
        // having found an index is not enough.
        EXPECT_FALSE(plan.contains(u"NATURAL"_s)) << plan.toStdString();
    }
}

TEST_F(PlanTest, OpenShiftIsFoundByItsMarkNotByEveryClosedSale)
{
    for (const HotStatement &s : openShiftStatements()) {
        SCOPED_TRACE(s.what);
        const QString plan = s_db->datos().plan(s.sql);
        EXPECT_TRUE(plan.contains(u"IDX_VENTAS_CORTE"_s) || plan.contains(u"IDX_GASTOS_ING_CORTE"_s))
            << plan.toStdString();
        // The state index selects every closed sale ever; a scan reads them all.
        EXPECT_FALSE(plan.contains(u"IDX_VENTAS_FLG"_s)) << plan.toStdString();
        EXPECT_FALSE(plan.contains(u"NATURAL"_s)) << plan.toStdString();
    }
}

TEST_F(PlanTest, NewestSalesFirstWalkTheDescendingIndex)
{
    // Firebird walks an index in one direction only, so Order By Folio Desc needs an index
    // declared descending; the ascending primary key can't give that order.
    const QString plan = s_db->datos().plan(u"Select First 50 FOLIO From Ventas Order By Folio Desc"_s);
    EXPECT_TRUE(plan.contains(u"ORDER IDX_VENTAS_FOLIO_DESC"_s)) << plan.toStdString();
}

TEST_F(PlanTest, ListsReadByPagesWalkTheirIndexFromTheLastRowRead)
{
    // The pages as the sales, receivables and catalog windows ask for them: the first one and
    // the next one after the last row read.
    struct Page
    {
        const char *what;
        bool catalog;
        QString sql;
        const char *index;
    };
    // The product pages continue after a pair of values. With CAFE and P010 as the last row read,
    // the next page takes the CAFE rows with a key above P010 and then the later descriptions. The
    // comparison DESCRIPCION >= :PG_A0 already follows from the rest and excludes nothing more,
    // but it gives the index one plain lower bound to start from.
    const Page pages[] = {
        { "first sales", false,
            u"Select V.*, V.TOTAL + Coalesce(V.PROPINA, 0) As TOT From VENTAS V Order By V.FOLIO Desc Rows 100"_s,
            "ORDER IDX_VENTAS_FOLIO_DESC" },
        { "older sales", false,
            u"Select V.*, V.TOTAL + Coalesce(V.PROPINA, 0) As TOT From VENTAS V Where (V.FOLIO < :PG_A0) "
            u"Order By V.FOLIO Desc Rows 100"_s,
            "ORDER IDX_VENTAS_FOLIO_DESC" },
        { "first notes", false, u"Select CXC.*, TOTAL - SALDO As APLICADO From CXC Order By FOLIO Desc Rows 100"_s,
            "ORDER IDX_CXC_FOLIO_DESC" },
        { "older notes", false,
            u"Select CXC.*, TOTAL - SALDO As APLICADO From CXC Where (FOLIO < :PG_A0) Order By FOLIO Desc Rows 100"_s,
            "ORDER IDX_CXC_FOLIO_DESC" },
        { "first products", true, u"Select * From Productos Order By DESCRIPCION, CLAVE Rows 100"_s,
            "ORDER IDX_PRODUCTOS_DESCRIPCION" },
        { "next products", true,
            u"Select * From Productos Where (DESCRIPCION >= :PG_A0 And (DESCRIPCION > :PG_A0 Or "
            u"(DESCRIPCION = :PG_A0 And CLAVE > :PG_A1))) Order By DESCRIPCION, CLAVE Rows 100"_s,
            "ORDER IDX_PRODUCTOS_DESCRIPCION" },
    };
    for (const Page &page : pages) {
        SCOPED_TRACE(page.what);
        const QString plan = (page.catalog ? s_db->cata() : s_db->datos()).plan(page.sql);
        EXPECT_TRUE(plan.contains(QString::fromLatin1(page.index))) << plan.toStdString();
        // With a SORT the server would have to read and order all matching rows before it could
        // return the first hundred.
        EXPECT_FALSE(plan.contains(u"SORT"_s)) << plan.toStdString();
        EXPECT_FALSE(plan.contains(u"NATURAL"_s)) << plan.toStdString();
    }
}

TEST_F(PlanTest, JoinOfOpenSalesLeavesTheScanOfClosedLinesAfterStatistics)
{
    // Statistics of indexes created on empty tables: the optimizer reads every line.
    EXPECT_TRUE(s_before.contains(u"NATURAL"_s)) << s_before.toStdString();
    const QString after = s_db->datos().plan(OPEN_SALES_WITH_LINES);
    EXPECT_FALSE(after.contains(u"NATURAL"_s)) << after.toStdString();
    EXPECT_TRUE(after.contains(u"IDX_VENTAS_FLG"_s)) << after.toStdString();
}

TEST_F(PlanTest, CashForAnExpenseStartsFromTheOpenShiftWithStatisticsAtZero)
{
    // Where the maintenance never ran, a plain join started from every payment ever made.
    EXPECT_TRUE(s_paymentsBefore.contains(u"V INDEX (IDX_VENTAS_CORTE)"_s)) << s_paymentsBefore.toStdString();
    EXPECT_FALSE(s_paymentsBefore.contains(u"NATURAL"_s)) << s_paymentsBefore.toStdString();
    // A join plan names the outer table first, so V must come before F. indexOf gives -1 for a
    // missing text: without F INDEX this check fails, and a missing V INDEX is caught by the first
    // check.
    EXPECT_LT(s_paymentsBefore.indexOf(u"V INDEX"_s), s_paymentsBefore.indexOf(u"F INDEX"_s))
        << s_paymentsBefore.toStdString();
}

TEST_F(PlanTest, EveryUserIndexGetsItsSelectivity)
{
    // Indexes that belong to primary keys are counted as well, as they are not system indexes; a
    // null flag is taken as 0.
    const Fb::Value userIndexes
        = s_db->datos().selectValue(u"SELECT COUNT(*) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s);
    EXPECT_EQ(s_recomputed, userIndexes.toInt());
    // Selectivity is 1 / distinct keys: two sale states (closed, open), 4,003 sales.
    const auto selectivity = [](const QString &index) {
        return s_db->datos()
            .selectValue(u"SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME = :I"_s, { { u"I"_s, index } })
            .toDouble();
    };
    // 1 / 4003 is about 0.00025, so a statistic still at zero would miss it by some 250 times the
    // tolerance.
    EXPECT_NEAR(selectivity(u"IDX_VENTAS_FLG"_s), 1.0 / 2, 1e-6);
    EXPECT_NEAR(selectivity(u"PK_VENTAS"_s), 1.0 / 4003, 1e-6);
}

} // namespace
