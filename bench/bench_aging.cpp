// The aging report over 5,000 receivable notes read from the server: the time to the first page
// the preview shows, to the last page stored for the preview and to a finished PDF, against the
// time of its aggregate query alone (every row read, no report). Creates its own pair of
// databases, seeds it on the server and drops it afterwards.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QFile>
#include <QGuiApplication>

#include "bench/benchsupport.h"
#include "backoffice/reportes/reportesmas.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/print/exportpdf.h"
#include "platform/print/reportstore.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;
using Bench::Clock;
using Bench::median;
using Bench::secondsSince;
using Bench::TimedSink;

namespace {

constexpr int NOTES = 5000;
constexpr int CUSTOMERS = 250;
constexpr int RUNS = 5;

// Each note: a charge on its date; two of three notes a payment ten days later, every fifth paid
// in full (left out of the aging); dates over the year before the cut, so every column fills.
void seed(Fb::Connection &datos, Fb::Connection &cata)
{
    datos.execute(uR"(execute block (N integer = :N, CLIENTES integer = :C) as
        declare i integer = 1;
        declare d date;
        begin
          while (i <= n) do begin
            d = dateadd(-mod(:i * 37, 365) day to date '2026-06-30');
            insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE, OBS)
              values (:i, 1, 'N' || :i, :d, 100 + mod(:i * 13, 900), 'Nota');
            if (mod(:i, 3) <> 0) then
              insert into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE, OBS)
                values (:i, 6, 'R' || :i, dateadd(10 day to :d),
                        iif(mod(:i, 5) = 0, 100 + mod(:i * 13, 900), 50), 'Abono');
            insert into CXC (FOLIO, FECHA, CVE_CLI, TOTAL, FEC_VENC)
              values (:i, :d, mod(:i, :clientes), 100 + mod(:i * 13, 900), dateadd(30 day to :d));
            i = i + 1;
          end
        end)"_s,
        { { u"N"_s, NOTES }, { u"C"_s, CUSTOMERS } });
    cata.execute(uR"(execute block (C integer = :C) as
        declare i integer = 1;
        begin
          while (i < c) do begin
            insert into CLIENTES (CLAVE, NOMBRE) values (:i, 'CLIENTE ' || :i);
            i = i + 1;
          end
        end)"_s,
        { { u"C"_s, CUSTOMERS } });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QString directory = Bench::makeDirectory();
    const QString pdf = directory + u"antiguedad.pdf"_s;

    int rc = 0;
    try {
        InitDb::createDatabases(u"localhost"_s, directory, false);
        Fb::Connection datos;
        datos.open(Bench::database(directory, InitDb::OPERATIONS_FILE));
        Fb::Connection cata;
        cata.open(Bench::database(directory, InitDb::CATALOG_FILE));
        std::fprintf(stderr, "Seeding %d notes...\n", NOTES);
        seed(datos, cata);
        const LocaleFormat formato;
        const ContextoReporte contexto { &datos, &cata, TextosDinero(u"S"_s, 2, formato), formato,
            QLocale(QLocale::Spanish, QLocale::Mexico) };
        const TrabajoReporte trabajo = TrabajoAntiguedad(contexto, QDate(2026, 6, 30), 0, 999999);

        std::vector<double> query, exists, first, preview, toPdf;
        int rows = 0;
        int pages = 0;
        for (int run = 0; run < RUNS; ++run) {
            Clock::time_point start = Clock::now();
            rows = 0;
            RenglonesDe(trabajo)([&](const Fb::RowView &) {
                ++rows;
                return true;
            });
            query.push_back(secondsSince(start));

            // What "&Imprimir" does: ask whether there is a row, create the report, lay it out.
            start = Clock::now();
            if (!ExistenRenglones(trabajo))
                throw std::runtime_error("no rows");
            exists.push_back(secondsSince(start));
            {
                std::unique_ptr<Print::Report> reporte = trabajo.creaReporte();
                Print::PageStore store;
                TimedSink timed(store, start);
                Print::runReport(*reporte, RenglonesDe(trabajo), timed);
                first.push_back(timed.first());
                preview.push_back(secondsSince(start));
                pages = timed.pages();
            }
            start = Clock::now();
            {
                std::unique_ptr<Print::Report> reporte = trabajo.creaReporte();
                Print::PdfPageSink file(pdf, *reporte);
                Print::runReport(*reporte, RenglonesDe(trabajo), file);
                if (!file.finish())
                    rc = 1;
            }
            toPdf.push_back(secondsSince(start));
        }
        const double q = median(query);
        std::printf(
            "Aging of %d notes: %d rows with a balance, %d pages; medians of %d runs\n", NOTES, rows, pages, RUNS);
        std::printf("  aggregate query alone (all rows read): %.3f s\n", q);
        std::printf("  existence check: %.3f s\n", median(exists));
        std::printf("  first preview page (check + report created + first page): %.3f s = %.2f x the query\n",
            median(first), median(first) / q);
        std::printf("  every preview page stored: %.3f s = %.2f x the query\n", median(preview), median(preview) / q);
        std::printf("  finished PDF: %.3f s = %.2f x the query\n", median(toPdf), median(toPdf) / q);
        if (rows == 0)
            rc = 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_aging: %s\n", e.what());
        rc = 1;
    }

    QFile::remove(pdf);
    Bench::dropDatabases(directory);
    return rc;
}
