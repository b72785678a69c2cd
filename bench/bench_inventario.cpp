// Physical inventory realized in one transaction, and the stock window opened, against a database
// holding 200,000 sale lines.
//
//   set -a; . /etc/zorvel/dblogin.conf; set +a; QT_QPA_PLATFORM=offscreen build/bin/bench_inventario

#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "platform/sys/clock.h"
#include "platform/ui/qtmessageservice.h"
#include "bench/benchsupport.h"
#include "backoffice/inventario/ui/finventario.h"
#include "backoffice/inventario/invfisico.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The seeding block repeats this 5,000 as a literal, and the largest window case asks for as many
// stock rows, so the three change together.
constexpr int PRODUCTS = 5000;
constexpr int SALE_LINES = 200000;
// SALE_LINES must stay a multiple of this: each pass inserts a full chunk, here ten passes of
// 20,000.
constexpr int SEED_CHUNK = 20000;

QString g_directory;
QString g_cata;
QString g_datos;
// Highest product number that already has a stock row. It is shared by both benchmarks and only
// grows.
int g_stockRows = 0;
// Last inventory number handed out. It lives outside the benchmarks so that the 500, 1,000 and
// 2,000 line cases don't reuse a CONSE.
int g_inventory = 0;

std::unique_ptr<Fb::Connection> open(const QString &db)
{
    auto c = std::make_unique<Fb::Connection>();
    c->open(db);
    return c;
}

/// Products P0001..P5000, storable; 200,000 sale lines spread over the first 2,000.
void seed(Fb::Connection &cata, Fb::Connection &datos)
{
    cata.execute(uR"(execute block as
        declare p integer = 1;
        begin
          while (p <= 5000) do begin
            insert into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE) values ('P' || lpad(:p, 4, '0'), 'PRODUCTO ' || :p, 25, 'S');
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
                  insert into VENTAS (FOLIO, FLG, MESA, FECHA_HORA) values (:folio, 3, 1, current_timestamp);
                insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL)
                    values (:folio, mod(:i, 5) + 1, 'P' || lpad(mod(:i * 7, 2000) + 1, 4, '0'), 1, 25, 25);
                i = i + 1;
              end
            end)"_s,
            { { u"FROM"_s, from }, { u"N"_s, SEED_CHUNK } });
    }
}

/// Stock rows with an opening entry for P0001..Pn.
void stockRowsUpTo(Fb::Connection &datos, int n)
{
    // Rows already there are not inserted twice; a smaller n leaves the larger set in place.
    if (n <= g_stockRows)
        return;
    // Both ends are inclusive: going from 1,250 to 2,500 inserts P1251 to P2500.
    datos.execute(uR"(execute block (A integer = :A, B integer = :B) as
        declare p integer;
        declare k varchar(15);
        begin
          p = a;
          while (p <= b) do begin
            k = 'P' || lpad(p, 4, '0');
            insert into INVENTARIO (CLAVE) values (:k);
            insert into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) values (:k, '1', 'INICIAL', current_date, 1000);
            p = p + 1;
          end
        end)"_s,
        { { u"A"_s, g_stockRows + 1 }, { u"B"_s, n } });
    // Raised only once the block has succeeded, so a failed insert is not counted as done.
    g_stockRows = n;
}

void BM_RealizaInventarioFisico(benchmark::State &state)
{
    const int lineas = int(state.range(0));
    const auto cata = open(g_cata);
    const auto datos = open(g_datos);
    // Covers the largest case, 2,000 lines. It inserts nothing after the window cases, but is
    // needed when this benchmark is run alone through a filter.
    stockRowsUpTo(*datos, 2000);
    GestionInvFisico g(*cata, *datos);
    for (auto _ : state) {
        // Writing the inventory to be realized is kept out of the measured time.
        state.PauseTiming();
        const int n = ++g_inventory;
        datos->execute(u"insert into INV_FISICO (CONSE, FLG) values (:C, 1)"_s, { { u"C"_s, n } });
        // Counted: above, below and equal to the books, in turn.
        datos->execute(uR"(execute block (C integer = :C, N integer = :N) as
            declare p integer = 1;
            begin
              while (p <= n) do begin
                insert into PART_INV_FISICO (CONSE, CLAVE, CANTIDAD) values (:c, 'P' || lpad(:p, 4, '0'), 900 + mod(:p, 3) * 50);
                p = p + 1;
              end
            end)"_s,
            { { u"C"_s, n }, { u"N"_s, lineas } });
        state.ResumeTiming();
        try {
            if (g.realiza(n, Sys::SystemClock().now()))
                state.SkipWithError("no lines");
        } catch (const Fb::Error &e) {
            // A database error ends this case only; the remaining benchmarks still run.
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["lines"] = lineas;
}

// Each iteration times the window's construction and its destruction at the end of the loop body.
// The connections are opened once, outside the timing.
void BM_AbreVentanaInventario(benchmark::State &state)
{
    const int productos = int(state.range(0));
    auto cata = open(g_cata);
    auto datos = open(g_datos);
    stockRowsUpTo(*datos, productos);
    Gui::QtMessageService mensajes;
    Sys::SystemClock reloj;
    // Holds plain pointers to the locals above, which therefore have to outlive every window.
    Services services;
    services.cataFIB = cata.get();
    services.datosFIB = datos.get();
    services.messages = &mensajes;
    services.clock = &reloj;
    for (auto _ : state) {
        TFInventario ventana(nullptr, services);
        // The match is exact, so the cases must run in ascending order.
        if (ventana.QryInventario().recordCount() != productos)
            state.SkipWithError("wrong number of stock rows");
        benchmark::DoNotOptimize(ventana.QryInventario().recordCount());
    }
    state.counters["products"] = productos;
}

// The window first: it grows the stock rows from 1,250 to 5,000.
BENCHMARK(BM_AbreVentanaInventario)->Arg(1250)->Arg(2500)->Arg(5000)->Iterations(5)->Unit(benchmark::kMillisecond);
// Has to stay registered after the window benchmark: its 2,000 stock rows would break the 1,250
// case.
BENCHMARK(BM_RealizaInventarioFisico)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a QApplication, so it exists before any window is built.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Leaves before the directory is made, so there is nothing to clean up.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_directory = Bench::makeDirectory();
    int rc = 0;
    try {
        InitDb::createDatabases(u"localhost"_s, g_directory, false);
        g_cata = Bench::database(g_directory, InitDb::CATALOG_FILE);
        g_datos = Bench::database(g_directory, InitDb::OPERATIONS_FILE);
        {
            // The seeding connections end with this block, before the benchmarks open their own.
            const auto cata = open(g_cata);
            const auto datos = open(g_datos);
            std::fprintf(stderr, "Seeding %d products and %d sale lines...\n", PRODUCTS, SALE_LINES);
            seed(*cata, *datos);
        }
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_inventario: %s\n", e.what());
        rc = 1;
    }
    benchmark::Shutdown();
    // Reached after a caught exception too, so a failed run also drops its databases.
    Bench::dropDatabases(g_directory);
    return rc;
}
