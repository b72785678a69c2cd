// The billiard-table screen's refresh: the open sales read again and split into running tables
// and orders (every click and every action does it), and the whole click on a running table,
// with 45 running tables and 200,000 closed sale lines in the operations database.
//
//   set -a; . /etc/zorvel/dblogin.conf; set +a; build/bin/bench_mesas

#include <cstdio>
#include <memory>

#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include "bench/benchsupport.h"
#include "core/services.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/statistics.h"
#include "platform/sys/clock.h"
#include "tables/mesas/accionesmesas.h"
#include "tables/mesas/datosmesas.h"
#include "tables/tiempo/serviciotiempo.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int MESAS = 45;
constexpr int SALE_LINES = 200000;
constexpr int SEED_CHUNK = 20000;

QString g_directory;

QString base(const QString &file)
{
    return Bench::database(g_directory, file);
}

/// 40,000 charged sales of 5 lines each over 300 products, then 45 running tables (one line of products each) and
/// 10 named orders; the cash open, 45 tables, one band per kind.
void seed(Fb::Connection &cata, Fb::Connection &datos)
{
    for (int from = 0; from < SALE_LINES; from += SEED_CHUNK) {
        datos.execute(uR"(execute block (F integer = :FROM, N integer = :N) as
            declare i integer;
            declare folio integer;
            begin
              i = f;
              while (i < f + n) do begin
                folio = 1 + i / 5;
                if (mod(i, 5) = 0) then
                  insert into VENTAS (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA)
                      values (:folio, 3, mod(:folio, 45) + 1, 'S', current_timestamp, current_timestamp);
                insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL)
                    values (:folio, mod(:i, 5) + 1, 'P' || lpad(mod(:i * 7, 300) + 1, 3, '0'), 1, 25, 25);
                i = i + 1;
              end
            end)"_s,
            { { u"FROM"_s, from }, { u"N"_s, SEED_CHUNK } });
    }
    datos.execute(uR"(execute block as
        declare m integer = 1;
        begin
          while (m <= 45) do begin
            insert into VENTAS (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA)
                values (900000 + :m, 0, :m, 'S', dateadd(-90 minute to current_timestamp),
                        dateadd(-90 minute to current_timestamp));
            insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL)
                values (900000 + :m, 1, 'P001', 2, 25, 50);
            m = m + 1;
          end
          m = 1;
          while (m <= 10) do begin
            insert into VENTAS (FOLIO, FLG, ORDEN, MESERO, FEC_HORA) values (910000 + :m, 0, 'Orden ' || :m, 1, current_timestamp);
            m = m + 1;
          end
        end)"_s);
    cata.execute(u"Update Parametros Set MESAS = 45, CAJA_ABIERTA = 'S', CORTE_TIEMPO = 'S' Where Clave = '1'"_s);
    cata.execute(
        u"Insert Into Precio_Hora (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) Values ('1', 0, 0, 2359, 120)"_s);
}

struct Estacion
{
    Fb::Connection cata;
    Fb::Connection datos;
    Sys::SystemClock clock;
    ProgramValues valores;
    Services services;
    Estacion()
    {
        cata.open(base(InitDb::CATALOG_FILE));
        datos.open(base(InitDb::OPERATIONS_FILE));
        services.cataFIB = &cata;
        services.datosFIB = &datos;
        services.clock = &clock;
        services.values = &valores;
    }
};

/// What every click and every action reads again: the open sales, split into tables and orders.
void BM_RefrescoVentas(benchmark::State &state)
{
    Estacion e;
    DatosMesas datos(e.services, DatosMesas::Lado::Billar);
    for (auto _ : state) {
        datos.QryVentas.reopen();
        const VentasPantalla v = LeeVentasPantalla(datos.QryVentas);
        if (v.mesas.size() != MESAS || v.ordenes.size() != 10)
            state.SkipWithError("wrong number of open sales");
        benchmark::DoNotOptimize(v);
    }
    state.counters["mesas"] = MESAS;
}

/// The click on a running table without the widgets: parameters, cash check, the refresh, the
/// splitting check, the sale read again and the time preview.
void BM_ClicMesaCorriendo(benchmark::State &state)
{
    Estacion e;
    DatosMesas datos(e.services, DatosMesas::Lado::Billar);
    ServicioTiempo tiempo(e.cata, e.datos, e.clock);
    int mesa = 0;
    for (auto _ : state) {
        tiempo.leeParametros();
        benchmark::DoNotOptimize(e.cata.selectValue(u"Select CAJA_ABIERTA From Parametros Where Clave = '1'"_s));
        datos.QryVentas.reopen();
        const VentasPantalla v = LeeVentasPantalla(datos.QryVentas);
        const ClicMesa c = ProcesaClicMesa(e.services, tiempo, v, mesa % MESAS + 1, true);
        if (c.resultado != ClicMesa::Resultado::Corriendo)
            state.SkipWithError("the table is not running");
        ++mesa;
    }
}

BENCHMARK(BM_RefrescoVentas)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ClicMesaCorriendo)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString root = qEnvironmentVariable("ZORVEL_BENCH_DIR", QDir::tempPath());
    g_directory = root + u"/bench-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(13) + u'/';
    QDir().mkpath(g_directory);
    ::chmod(g_directory.toLocal8Bit().constData(), 0777);

    int rc = 0;
    try {
        InitDb::createDatabases(u"localhost"_s, g_directory, false);
        {
            Fb::Connection cata;
            cata.open(base(InitDb::CATALOG_FILE));
            Fb::Connection datos;
            datos.open(base(InitDb::OPERATIONS_FILE));
            std::fprintf(stderr, "Seeding %d closed sale lines and %d running tables...\n", SALE_LINES, MESAS);
            seed(cata, datos);
            try {
                Fb::recomputeIndexStatistics(datos);
            } catch (const Fb::Error &) {
                // Not the owner: the plans were checked with recomputed statistics elsewhere.
                std::fprintf(stderr, "index statistics not recomputed (not the owner)\n");
            }
            std::fprintf(
                stderr, "plan: %s\n", qPrintable(datos.plan(u"Select * From Ventas Where Flg = 0 Order By Orden"_s)));
        }
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_mesas: %s\n", e.what());
        rc = 1;
    }
    benchmark::Shutdown();

    Bench::dropDatabases(g_directory);
    return rc;
}
