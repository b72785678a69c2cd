// Stock balances kept by the database (the stock rows' columns, and INV_SALDOS) against a plain
// aggregate over the same rows, and sale lines inserted by two stations at once.
//
//   set -a; . /etc/zorvel/dblogin.conf; set +a; build/bin/bench_stock

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

#include <benchmark/benchmark.h>

#include "bench/benchsupport.h"
#include "core/ventas/lineasventa.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/statistics.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int PRODUCTS = 300;
constexpr int SALE_LINES = 200000;
constexpr int LINES_PER_SALE = 5;
constexpr int SEED_CHUNK = 20000;

QString g_directory;
QString g_datos;

/// Products P001..P300 with stock rows and opening stock; 200,000 sale lines spread over them.
/// Everything runs on the server, through the same triggers as the program's own writes.
void seed(Fb::Connection &datos)
{
    datos.execute(uR"(execute block as
        declare p integer = 1;
        declare k varchar(15);
        begin
          while (p <= 300) do begin
            k = 'P' || lpad(p, 3, '0');
            insert into INVENTARIO (CLAVE) values (:k);
            insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD)
                values (:k, '1', 'INVENTARIO INICIAL', current_date, 100000);
            p = p + 1;
          end
        end)"_s);
    for (int from = 0; from < SALE_LINES; from += SEED_CHUNK) {
        datos.execute(uR"(execute block (F integer = :FROM, N integer = :N) as
            declare i integer;
            declare folio integer;
            begin
              i = f;
              while (i < f + n) do begin
                folio = 1 + i / 5;
                if (mod(i, 5) = 0) then
                  insert into VENTAS (FOLIO, FLG, MESA, FECHA_HORA) values (:folio, 3, mod(:folio, 12) + 1, current_timestamp);
                insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL)
                    values (:folio, mod(:i, 5) + 1, 'P' || lpad(mod(:i * 7, 300) + 1, 3, '0'), 1, 25, 25);
                i = i + 1;
              end
            end)"_s,
            { { u"FROM"_s, from }, { u"N"_s, SEED_CHUNK } });
    }
    // Three sales still open at their tables.
    datos.execute(uR"(execute block as
        declare f integer = 900001;
        begin
          while (f <= 900003) do begin
            insert into VENTAS (FOLIO, FLG, MESA, FEC_HORA) values (:f, 0, :f - 900000, current_timestamp);
            insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) values (:f, 1, 'P001', 1, 25, 25);
            f = f + 1;
          end
        end)"_s);
}

std::unique_ptr<Fb::Connection> openDatos()
{
    auto c = std::make_unique<Fb::Connection>();
    c->open(g_datos);
    return c;
}

void BM_StockBalances_Kept(benchmark::State &state)
{
    const auto datos = openDatos();
    for (auto _ : state) {
        const Fb::RowSet rows = datos->select(u"select CLAVE, ENTRADAS, SALIDAS, SALDO from INVENTARIO"_s);
        if (rows.size() != PRODUCTS)
            state.SkipWithError("wrong number of stock rows");
        benchmark::DoNotOptimize(rows);
    }
    state.counters["products"] = PRODUCTS;
}

/// The same balances through INV_SALDOS: each product's three values from one computation.
void BM_StockBalances_OneView(benchmark::State &state)
{
    const auto datos = openDatos();
    for (auto _ : state) {
        const Fb::RowSet rows = datos->select(u"select CLAVE, ENTRADAS, SALIDAS, SALDO from INV_SALDOS(null)"_s);
        if (rows.size() != PRODUCTS)
            state.SkipWithError("wrong number of stock rows");
        benchmark::DoNotOptimize(rows);
    }
    state.counters["products"] = PRODUCTS;
}

void BM_StockBalances_PlainAggregate(benchmark::State &state)
{
    const auto datos = openDatos();
    for (auto _ : state) {
        // One pass over the movements and the sale lines, grouped by product.
        const Fb::RowSet rows = datos->select(uR"(
            select t.CLAVE, sum(t.E) as ENTRADAS, sum(t.S) as SALIDAS, sum(t.E) - sum(t.S) as SALDO
              from (select CLAVE, iif(MOV = '1', CANTIDAD, 0) as E, iif(MOV = '2', CANTIDAD, 0) as S from MOV_INVENTARIO
                    union all
                    select CVE_PROD, 0, CANTIDAD from PART_VENTAS) t
             where exists (select 1 from INVENTARIO i where i.CLAVE = t.CLAVE)
             group by t.CLAVE)"_s);
        if (rows.size() != PRODUCTS)
            state.SkipWithError("wrong number of stock rows");
        benchmark::DoNotOptimize(rows);
    }
    state.counters["products"] = PRODUCTS;
}

/// The open sales with their lines, as the table screen reads them, among 200,000 closed lines:
/// first with the index statistics of an empty database, then recomputed.
void openSalesWithLines(benchmark::State &state, bool recompute)
{
    const auto datos = openDatos();
    if (recompute)
        Fb::recomputeIndexStatistics(*datos);
    const QString sql = u"select V.FOLIO, V.MESA, P.CONSE, P.TOTAL from VENTAS V "
                        u"join PART_VENTAS P on P.FOLIO = V.FOLIO where V.FLG = 0"_s;
    // Once per variant (the library calls a benchmark several times while it sizes the run).
    static bool shown[2] = {};
    if (!std::exchange(shown[recompute ? 1 : 0], true))
        std::fprintf(stderr, "%s\n", qPrintable(datos->plan(sql)));
    for (auto _ : state) {
        const Fb::RowSet rows = datos->select(sql);
        if (rows.size() != 3)
            state.SkipWithError("wrong number of open sale lines");
        benchmark::DoNotOptimize(rows);
    }
}

void BM_OpenSalesWithLines_StatisticsOfEmptyTables(benchmark::State &state)
{
    openSalesWithLines(state, false);
}

void BM_OpenSalesWithLines_StatisticsRecomputed(benchmark::State &state)
{
    openSalesWithLines(state, true);
}

std::atomic<int> g_nextFolio { 10000000 };
std::atomic<int> g_failures { 0 };

/// Each thread is a station with its own attachment and its own sale, selling the same few
/// products as the other station: one statement, one commit, as the program writes lines.
void BM_SaleLines_TwoStations(benchmark::State &state)
{
    const auto datos = openDatos();
    int folio = 0;
    int conse = 0;
    for (auto _ : state) {
        try {
            if (conse == 0 || conse == 50) {
                // A new sale every 50 lines: line numbers are small integers.
                folio = g_nextFolio.fetch_add(1);
                conse = 0;
                datos->execute(u"insert into VENTAS (FOLIO, FLG) values (:F, 0)"_s, { { u"F"_s, folio } });
            }
            ++conse;
            datos->execute(u"insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                           u"values (:F, :C, :K, 1, 25, 25)"_s,
                { { u"F"_s, folio }, { u"C"_s, conse },
                    { u"K"_s, QStringLiteral("P%1").arg(conse % 3 + 1, 3, 10, QLatin1Char('0')) } });
        } catch (const Fb::Error &e) {
            g_failures.fetch_add(1);
            state.SkipWithError(e.what());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

/// The same through InsertaLineaVenta, which takes the sale's header row and numbers the line
/// under it: what the program's own writes cost.
void BM_SaleLines_Numbered(benchmark::State &state)
{
    const auto datos = openDatos();
    LineaVenta linea;
    linea.cantidad = Fb::Decimal::fromInt(1);
    linea.precio = Fb::money(2500);
    linea.total = Fb::money(2500);
    int lineas = 0;
    for (auto _ : state) {
        try {
            if (lineas == 0 || lineas == 50) {
                linea.folio = g_nextFolio.fetch_add(1);
                lineas = 0;
                datos->execute(u"insert into VENTAS (FOLIO, FLG) values (:F, 0)"_s, { { u"F"_s, linea.folio } });
            }
            ++lineas;
            linea.cveProd = QStringLiteral("P%1").arg(lineas % 3 + 1, 3, 10, QLatin1Char('0'));
            if (!InsertaLineaVenta(*datos, linea))
                state.SkipWithError("sale not found");
        } catch (const Fb::Error &e) {
            g_failures.fetch_add(1);
            state.SkipWithError(e.what());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_StockBalances_Kept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockBalances_OneView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockBalances_PlainAggregate)->Unit(benchmark::kMillisecond);
// In this order: the second recomputes the statistics, and both run before the sale lines
// below open sales of their own.
BENCHMARK(BM_OpenSalesWithLines_StatisticsOfEmptyTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSalesWithLines_StatisticsRecomputed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaleLines_TwoStations)->Threads(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaleLines_Numbered)->Threads(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    g_directory = Bench::makeDirectory();

    int rc = 0;
    try {
        InitDb::createDatabases(u"localhost"_s, g_directory, false);
        g_datos = Bench::database(g_directory, InitDb::OPERATIONS_FILE);
        {
            const auto datos = openDatos();
            std::fprintf(stderr, "Seeding %d sale lines over %d products...\n", SALE_LINES, PRODUCTS);
            seed(*datos);
        }
        benchmark::RunSpecifiedBenchmarks();
        if (g_failures.load() > 0) {
            std::fprintf(stderr, "%d sale-line inserts failed\n", g_failures.load());
            rc = 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_stock: %s\n", e.what());
        rc = 1;
    }
    benchmark::Shutdown();

    Bench::dropDatabases(g_directory);
    return rc;
}
