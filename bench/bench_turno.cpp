// The open shift's actions as history piles up: the cut's sums, "Dinero en caja" and the cash
// available for an expense, each timed on a hall with only its open shift and again after
// 1,000,000 older, already cut sales (with their payments and expenses) were added. The ratio
// history / no history is what grows with the years.
//
//   set -a; . /etc/zorvel/dblogin.conf; set +a; build-rel/bin/bench_turno
//   (as root, who reads the owner login that recomputes index statistics as the maintenance run
//   does; build-rel configured with -DCMAKE_BUILD_TYPE=Release -DZORVEL_BENCH=ON)
//
// 2026-12-18, Release, 16 cores shared with other builds (load 9-25), medians of 31 alternating
// runs, ratio 1,000,000 cut sales / no history: cut sums 0.98x, "Dinero en caja" 1.01x, cash
// available for an expense 1.05x, the cut's stamping update 1.06x (6-9 ms each on both halls).

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <QCoreApplication>

#include "bench/benchsupport.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/statistics.h"
#include "platform/fb/transaction.h"
#include "tables/caja/serviciocaja.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;
using Bench::Clock;
using Bench::median;
using Bench::secondsSince;

namespace {

constexpr int OPEN_SALES = 300;
constexpr int HISTORY = 1000000;
constexpr int CHUNK = 50000;
constexpr int RUNS = 31;

/// `n` charged sales from folio `first` with one payment each (three forms, the first gives
/// change) and an expense or income every tenth sale; `corte` 'S' is the open shift.
void seedSales(Fb::Connection &datos, int first, int n, const QString &corte)
{
    Bench::seedInChunks(datos, uR"(execute block (F integer = :FROM, N integer = :N, C varchar(1) = :C) as
            declare i integer;
            begin
              i = f;
              while (i < f + n) do begin
                insert into VENTAS (FOLIO, FLG, MESA, FEC_HORA, FECHA_HORA, TOTAL, PROPINA, DTOS, CORTE)
                    values (:i, iif(mod(:i, 50) = 0, 2, 3), mod(:i, 45) + 1,
                            dateadd(:i second to timestamp '2020-01-01 10:00'),
                            dateadd(:i second to timestamp '2020-01-01 11:00'), 125, 5, 0, :c);
                insert into FP_VENTAS (FOLIO, ORDEN, FP, IMPORTE) values (:i, 1, mod(:i, 3) + 1, 130);
                if (mod(:i, 10) = 0) then
                  insert into GASTOS_ING (FECHA_HORA, TIPO, IMPORTE, CORTE)
                      values (dateadd(:i second to timestamp '2020-01-01 11:00'), iif(mod(:i, 20) = 0, 'G', 'I'), 10, :c);
                i = i + 1;
              end
            end)"_s,
        first, n, CHUNK, { { u"C"_s, corte } });
}

/// A hall's two databases on the local server, with the open shift seeded.
struct Hall
{
    QString directory = Bench::makeDirectory();
    Fb::Connection cata;
    Fb::Connection datos;
    Fb::Connection owner;

    Hall()
    {
        InitDb::createDatabases(u"localhost"_s, directory, false);
        cata.open(Bench::database(directory, InitDb::CATALOG_FILE));
        datos.open(Bench::database(directory, InitDb::OPERATIONS_FILE));
        owner.open(Bench::database(directory, InitDb::OPERATIONS_FILE), Fb::Login::owner());
        cata.execute(u"Update Parametros Set CAJA_ABIERTA = 'S', EFECTIVO = 500 Where Clave = '1'"_s);
        cata.execute(u"Update Or Insert Into Formas_Pago (CLAVE, FORMA_DE_PAGO, DEVO) Values (1, 'Efectivo', 'S') "
                     u"Matching (CLAVE)"_s);
        // The open shift: the newest folios.
        seedSales(datos, HISTORY + 1, OPEN_SALES, u"S"_s);
    }
    ~Hall()
    {
        cata.close();
        datos.close();
        owner.close();
        Bench::dropDatabases(directory);
    }
};

struct Action
{
    const char *name;
    std::function<void(Hall &)> run;
};

double timeMs(const std::function<void(Hall &)> &run, Hall &hall)
{
    const Clock::time_point start = Clock::now();
    run(hall);
    return secondsSince(start) * 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rc = 0;
    try {
        // Two halls alike but for the history; their runs alternate, so a machine busy with
        // something else weighs on both alike.
        Hall fresh;
        Hall aged;
        std::fprintf(stderr, "Seeding %d older sales (cut) with payments...\n", HISTORY);
        const Clock::time_point seeding = Clock::now();
        seedSales(aged.datos, 1, HISTORY, u"N"_s);
        std::printf("seeded %d older sales in %.1f s\n", HISTORY, secondsSince(seeding));
        Fb::recomputeIndexStatistics(fresh.owner);
        Fb::recomputeIndexStatistics(aged.owner);

        const std::vector<Action> actions {
            { "cut sums (LeeResumen)", [](Hall &h) { (void)LeeResumen(h.cata, h.datos); } },
            { "Dinero en caja (sums + drawer)", [](Hall &h) { (void)DineroEnCaja(LeeResumen(h.cata, h.datos)); } },
            { "cash available for an expense", [](Hall &h) { (void)EfectivoDisponible(h.cata, h.datos); } },
            { "cut stamps its sales (rolled back)",
                [](Hall &h) {
                    Fb::Transaction t(h.datos);
                    t.execute(u"Update Ventas Set Corte = 'N', Fecha_Hora = current_timestamp "
                              u"Where Corte = 'S' And Flg + 0 = 3"_s);
                    t.rollback();
                } },
        };
        std::printf(
            "%-38s %12s %14s %8s\n", "open-shift action (median of 31)", "no history", "1,000,000 cut", "ratio");
        for (const Action &a : actions) {
            std::vector<double> before;
            std::vector<double> after;
            for (int i = 0; i < RUNS; ++i) {
                before.push_back(timeMs(a.run, fresh));
                after.push_back(timeMs(a.run, aged));
            }
            std::printf("%-38s %9.2f ms %11.2f ms %7.2fx\n", a.name, median(before), median(after),
                median(after) / median(before));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_turno: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
