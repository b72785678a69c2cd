// The sales report by product over one year of a busy hall (150,000 sales, 600,000 lines) from
// the server: time until the first preview page, until the preview holds every page and until a
// finished PDF, against the plain aggregate query of the same period alone.
// Creates its own pair of databases, seeds it on the server and drops it afterwards.

#include <chrono>
#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "bench/benchsupport.h"
#include "backoffice/reportes/reportesventas.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/print/exportpages.h"
#include "platform/print/exportpdf.h"
#include "platform/print/reportstore.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;
using Bench::Clock;
using Bench::peakKilobytes;
using Bench::secondsSince;
using Bench::TimedSink;

namespace {

// Folio n is dated n times 210 s after 2025-01-01 10:00:00. Folio 149,999 falls on 2025-12-31 at
// 23:56:30 and folio 150,000 on the midnight that opens 2026, so a larger number adds sales
// outside the reported year.
constexpr int SALES = 150000;
// Has to equal the number of PART_VENTAS inserts per sale in seed(): it feeds the printed counts
// and the lines/s figures, not the seeding.
constexpr int LINES_PER_SALE = 4;
constexpr int PRODUCTS = 40;

// Sales spread over 2025 (one every 210 s), four lines each: the first a table-time line (H.MM),
// the others bar products; every 50th sale cancelled.
void seed(Fb::Connection &datos, Fb::Connection &cata)
{
    // These are the keys the sales refer to: PROD1 to PROD40, the table-time product, waiters and
    // clients 1 to 20. Matching on CLAVE overwrites a row that has the key already instead of
    // adding a second one.
    cata.execute(uR"(execute block as
        declare i integer = 1;
        begin
          while (i <= 40) do begin
            update or insert into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO) values ('PROD' || :i, 'Producto ' || :i, 25) matching (CLAVE);
            i = i + 1;
          end
          update or insert into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO) values ('TIEMPODEZORVEL', 'Tiempo de mesa', 80) matching (CLAVE);
          i = 1;
          while (i <= 20) do begin
            update or insert into MESEROS (CLAVE, NOMBRE) values (:i, 'Mesero ' || :i) matching (CLAVE);
            update or insert into CLIENTES (CLAVE, NOMBRE, COMISION) values (:i, 'Cliente ' || :i, 5) matching (CLAVE);
            i = i + 1;
          end
        end)"_s);
    constexpr int CHUNK = 10000;
    // The 15 blocks start at folios 1, 10,001 and so on up to 140,001; N shortens the last block
    // when SALES is not a multiple of CHUNK.
    for (int from = 1; from <= SALES; from += CHUNK) {
        // The varying values follow from the folio, so each seeding gives the same data. Folio
        // 101: FLG 3, table 6, waiter 8, client 17, 21,210 s after the start = 15:53:30, time 2.41
        // (2 h 41 min), then PROD22, PROD28 and PROD34. Dividing by 100.00 keeps the decimals that
        // an integer division would cut. The line totals 80 + 50 + 25 + 75 give the sale's 230,
        // and 7.50 is 10 % of 75. Client 0, on multiples of 21, is not among the seeded clients.
        datos.execute(uR"(execute block (FROM_FOLIO integer = :FROM, N integer = :N) as
            declare i integer = 0;
            declare f integer;
            begin
              while (i < n) do begin
                f = from_folio + i;
                insert into VENTAS (FOLIO, FLG, MESA, ORDEN, MESERO, CVE_CLI, FEC_HORA, TOTAL, DTOS, PROPINA)
                  values (:f, iif(mod(:f, 50) = 0, 2, 3), mod(:f, 24) + 1, 'ORD-' || :f, mod(:f * 7, 20) + 1,
                          mod(:f, 21), dateadd(:f * 210 second to timestamp '2025-01-01 10:00:00'), 230, 0, 10);
                insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS)
                  values (:f, 1, 'TIEMPODEZORVEL', mod(:f, 3) + mod(:f, 60) / 100.00, 80, 80, 0, 0);
                insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS)
                  values (:f, 2, 'PROD' || (mod(:f, 40) + 1), 2, 25, 50, 0, 0);
                insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS)
                  values (:f, 3, 'PROD' || (mod(:f * 7, 40) + 1), 1, 25, 25, 0, 0);
                insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS)
                  values (:f, 4, 'PROD' || (mod(:f * 13, 40) + 1), 3, 25, 75, 7.50, 10);
                i = i + 1;
              end
            end)"_s,
            { { u"FROM"_s, from }, { u"N"_s, std::min(CHUNK, SALES - from + 1) } });
    }
}

struct Result
{
    double first = 0;
    double total = 0;
    int pages = 0;
};

// From "&Imprimir": the existence check, the report created (catalog names read), every row laid
// out into `sink`.
Result print(const TrabajoReporte &work, Print::PageSink &sink)
{
    // Started before the existence check, so both returned times include that query and the
    // creation of the report.
    const Clock::time_point start = Clock::now();
    // An empty period ends the benchmark: main() catches the exception and returns 1.
    if (!ExistenRenglones(work))
        throw std::runtime_error("no rows");
    std::unique_ptr<Print::Report> report = work.creaReporte();
    report->company = u"Billares de Prueba"_s;
    report->printedAtText = u"01/01/2026 09:00:00"_s;
    TimedSink timed(sink, start);
    Print::runReport(*report, RenglonesDe(work), timed);
    return { timed.first(), secondsSince(start), timed.pages() };
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QString directory = Bench::makeDirectory();
    const QString pdf = directory + u"ventas.pdf"_s;

    int rc = 0;
    try {
        InitDb::createDatabases(u"localhost"_s, directory, false);
        // Both connections live inside the try block, so they are destroyed before dropDatabases()
        // runs, after an exception too.
        Fb::Connection datos;
        datos.open(Bench::database(directory, InitDb::OPERATIONS_FILE));
        Fb::Connection cata;
        cata.open(Bench::database(directory, InitDb::CATALOG_FILE));
        std::fprintf(stderr, "Seeding %d sales with %d lines...\n", SALES, SALES * LINES_PER_SALE);
        const Clock::time_point seeding = Clock::now();
        seed(datos, cata);
        std::printf("Seeded %d sales, %d lines in %.1f s (execute blocks of 10,000 sales)\n", SALES,
            SALES * LINES_PER_SALE, secondsSince(seeding));

        ProgramValues values;
        values.gDecimales = u"S"_s;
        // Holds plain addresses of the connections and values, which therefore have to outlive
        // their use by the jobs.
        Services services;
        services.datosFIB = &datos;
        services.cataFIB = &cata;
        services.values = &values;
        FiltroVentas year;
        year.periodo = { QDate(2025, 1, 1), QTime(0, 0, 1), QDate(2025, 12, 31), QTime(23, 59, 59) };
        // Built before detalle is cleared, so this job takes the filter's initial setting and
        // totals the changed one; the order of these lines decides which report is which.
        const TrabajoReporte detail = TrabajoRepovta(services, year);
        year.detalle = false;
        const TrabajoReporte totals = TrabajoRepovta(services, year);

        for (int run = 1; run <= 2; ++run) {
            // The plain aggregate alone: the server sums the year's lines by product.
            Clock::time_point start = Clock::now();
            int products = 0;
            // The rows are counted and dropped, so this time holds the query and the transfer but
            // no layout. The run's later ratios divide by it.
            datos.forEachRow(ComponeConsulta(totals.consulta), totals.parametros, [&](const Fb::RowView &) {
                ++products;
                return true;
            });
            const double aggregate = secondsSince(start);
            std::printf("run %d: aggregate query alone: %d products in %.3f s\n", run, products, aggregate);

            Print::PageStore summaryStore;
            const Result summary = print(totals, summaryStore);
            std::printf("run %d: report without detail (server sums) to the preview: %d page(s) in %.3f s = %.2f x "
                        "the aggregate\n",
                run, summary.pages, summary.total, summary.total / aggregate);

            // Has to last until the end of the run: the save step below exports these pages.
            Print::PageStore store;
            const Result preview = print(detail, store);
            std::printf("run %d: report with detail to the preview: first page after %.3f s, %d pages in %.2f s "
                        "(%.0f lines/s) = %.1f x the aggregate; pages kept %.1f MB\n",
                run, preview.first, preview.pages, preview.total, SALES * LINES_PER_SALE / preview.total,
                preview.total / aggregate, store.bytes() / 1048576.0);

            start = Clock::now();
            {
                // print() does not fit here because the PDF sink needs the report at construction.
                // The report therefore comes first and the existence check later, both still
                // inside the measured time.
                std::unique_ptr<Print::Report> report = detail.creaReporte();
                report->company = u"Billares de Prueba"_s;
                report->printedAtText = u"01/01/2026 09:00:00"_s;
                Print::PdfPageSink sink(pdf, *report);
                TimedSink timed(sink, start);
                if (!ExistenRenglones(detail))
                    throw std::runtime_error("no rows");
                Print::runReport(*report, RenglonesDe(detail), timed);
                // Completes the file, so it has to come before the clock is read and the size is
                // taken.
                if (!sink.finish())
                    throw std::runtime_error("PDF not written");
                const double seconds = secondsSince(start);
                // The peak is that of the whole process so far, so it includes the pages the
                // preview store still holds and, in run 2, the work of run 1.
                std::printf("run %d: report with detail to PDF: first page after %.3f s, %d pages in %.2f s (%.0f "
                            "lines/s) = %.1f x the aggregate (target <= 10), %.2f x the same report to the preview "
                            "(target <= 2); file %.1f MB; peak RSS %ld KB\n",
                    run, timed.first(), timed.pages(), seconds, SALES * LINES_PER_SALE / seconds, seconds / aggregate,
                    seconds / preview.total, QFileInfo(pdf).size() / 1048576.0, peakKilobytes());
            }

            // The preview's save command: the pages it holds, written to PDF without reading the rows
            // again; the export first fits the columns to the texts.
            start = Clock::now();
            {
                std::unique_ptr<Print::Report> report = detail.creaReporte();
                if (!Print::exportPages(store, *report, pdf))
                    throw std::runtime_error("PDF not written");
                const double seconds = secondsSince(start);
                std::printf("run %d: the preview's pages saved as PDF: %d pages in %.2f s = %.2f x laying them "
                            "into the preview\n",
                    run, store.count(), seconds, seconds / preview.total);
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_reportesventas: %s\n", e.what());
        rc = 1;
    }

    // Reached on success and after a caught exception alike; removing a PDF that was not written
    // just returns false.
    QFile::remove(pdf);
    Bench::dropDatabases(directory);
    return rc;
}
