// A list report of 100,000 sales read from the server and written to PDF: rows per second, the
// time until the first page is ready (what the preview shows first) and the peak memory.
// Creates its own pair of databases, seeds it on the server and drops it afterwards.

#include <chrono>
#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "bench/benchsupport.h"
#include "backoffice/reportes/marcoreporte.h"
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

// Folio n is dated n seconds after 2026-03-01 08:00:00, so the last one falls on 2026-03-02 at
// 11:46:40, inside the month the report covers.
constexpr int SALES = 100000;
constexpr int WAITERS = 20;

void seed(Fb::Connection &datos)
{
    constexpr int CHUNK = 5000;
    for (int from = 1; from <= SALES; from += CHUNK) {
        // Table, waiter and tip depend on i, not on the folio, so each block repeats them. With
        // FROM 5001 and i = 3: folio 5004, table 4, waiter 2, 09:23:24, tip 1.11. As 37 and 5000
        // share no factor, a block holds each tip from 0.00 to 49.99 once, 124,975.00 in sum, and
        // the 20 blocks give 2,499,500.00.
        datos.execute(uR"(execute block (FROM_FOLIO integer = :FROM, N integer = :N) as
            declare i integer = 0;
            begin
              while (i < n) do begin
                insert into VENTAS (FOLIO, FLG, MESA, ORDEN, MESERO, FEC_HORA, PROPINA)
                  values (:from_folio + :i, 3, mod(:i, 12) + 1, 'ORD-' || (:from_folio + :i), mod(:i * 7, 20) + 1,
                          dateadd(:from_folio + :i second to timestamp '2026-03-01 08:00:00'), mod(:i * 37, 5000) / 100.00);
                i = i + 1;
              end
            end)"_s,
            { { u"FROM"_s, from }, { u"N"_s, std::min(CHUNK, SALES - from + 1) } });
    }
}

// Sales by waiter: detail lines, a sum per waiter and a grand total, money through the frame.
struct ByWaiter
{
    // Handlers set in the constructor capture this object's address, so those of a copied ByWaiter
    // would still work on the sums of the first.
    Print::Report report;
    TextosDinero money { u"S"_s, 2, LocaleFormat() };
    // Sum of the group in progress: the detail adds to it, the footer prints it and adds it to the
    // total, and afterPrint clears it.
    Fb::Decimal waiterSum;
    Fb::Decimal total;

    ByWaiter()
    {
        using namespace Print;
        report.documentTitle = u"Reporte De Ventas x Mesero"_s;
        report.company = u"Billares de Prueba"_s;
        report.title = u"Reporte De Ventas x Mesero Del 01/03/2026 Al 31/03/2026"_s;
        report.printedAtText = u"01/04/2026 09:00:00"_s;
        report.columns = { { u"FOLIO"_s, 22, Align::Left }, { u"FECHA/HORA"_s, 40, Align::Left },
            { u"MESA"_s, 16, Align::Center }, { u"ORDEN"_s, 40, Align::Left }, { u"PROPINA"_s, 35, Align::Right } };
        Group byWaiter;
        // Field 4 is MESERO. The query sorts by it first, so a waiter's rows arrive together and
        // form one group.
        byWaiter.key = [](const Fb::RowView &row) { return row.at(4).toString(); };
        byWaiter.header.beforePrint = [](BandContext &band) {
            Line line;
            line.style = Style::GroupHeader;
            line.cells.push_back(textCell(0, u"Mesero: "_s + band.groupKey, std::nullopt, 5));
            band.add(line);
        };
        byWaiter.footer.beforePrint = [this](BandContext &band) {
            Line line;
            line.style = Style::Total;
            Cell sum = money.celdaCalculada(4, waiterSum);
            sum.ruleAbove = true;
            line.cells.push_back(sum);
            band.add(line);
            total += waiterSum;
        };
        // Cleared once the footer has used it. Without this, two waiters with 10 and 5 would print
        // 10 and 15 and a grand total of 25.
        byWaiter.footer.afterPrint = [this] { waiterSum = {}; };
        // Pushed as a copy, so a handler assigned to byWaiter after this line would not reach the
        // report.
        report.groups.push_back(byWaiter);
        // Row indexes follow the select list, cell indexes the report's columns: column 4 shows
        // field 5, PROPINA, since MESERO goes to the group header.
        report.detail.beforePrint = [this](BandContext &band) {
            const Fb::RowView &row = *band.row;
            // A tip without a value counts as zero in the sum.
            waiterSum += row.at(5).toMoneyOr(Fb::money(0));
            Line line;
            line.cells = { textCell(0, row.at(0).toString()),
                textCell(1, row.at(1).toDateTime().toString(u"dd/MM/yyyy HH:mm:ss"_s)),
                textCell(2, row.at(2).toString()), textCell(3, row.at(3).toString()), money.celdaCampo(4, row.at(5)) };
            band.add(line);
        };
        // Relies on the last waiter's footer having run before the summary, since the footers are
        // what feeds the total.
        report.summary.beforePrint = [this](BandContext &band) {
            Line line;
            line.style = Style::Total;
            line.ruleAbove = true;
            line.cells = { textCell(3, u"TOTAL"_s, Align::Right), money.celdaCalculada(4, total) };
            band.add(line);
        };
    }
};

TrabajoReporte salesOfMarch(Fb::Connection &datos)
{
    TrabajoReporte work;
    work.base = &datos;
    // The upper limit is exclusive, so it has to be the first moment after the period. The seeding
    // writes FLG 3, so the condition on 2 drops none of its rows.
    work.consulta = { u"Select FOLIO, FEC_HORA, MESA, ORDEN, MESERO, PROPINA From Ventas"_s,
        u"Where FEC_HORA >= :O_Fecini And FEC_HORA < :O_Fecfin And Flg <> 2"_s, u"Order By MESERO, FOLIO"_s };
    const LimitesPeriodo period = LimitesDias(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // The names are in capitals while the SQL writes :O_Fecini, so the binding relies on names
    // being matched without regard to case.
    work.parametros = { { u"O_FECINI"_s, period.desde }, { u"O_FECFIN"_s, period.hasta } };
    return work;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QString directory = Bench::makeDirectory();

    int rc = 0;
    try {
        InitDb::createDatabases(u"localhost"_s, directory, false);
        Fb::Connection datos;
        datos.open(Bench::database(directory, InitDb::OPERATIONS_FILE));
        std::fprintf(stderr, "Seeding %d sales...\n", SALES);
        seed(datos);
        const TrabajoReporte work = salesOfMarch(datos);
        // Taken after the seeding and before the first report: a peak does not fall again, so a
        // later reading could not serve as the base.
        const long before = peakKilobytes();

        double pdfSeconds = 0;
        {
            // Each pass has a ByWaiter of its own, because the total is not reset and a second
            // pass on the same object would start from the first one's sum.
            ByWaiter report;
            const QString pdf = directory + u"ventas.pdf"_s;
            const Clock::time_point start = Clock::now();
            Print::PdfPageSink file(pdf, report.report);
            TimedSink timed(file, start);
            Print::runReport(report.report, RenglonesDe(work), timed);
            file.finish();
            pdfSeconds = secondsSince(start);
            std::printf("PDF: %d rows, %d pages in %.2f s = %.0f rows/s; first page after %.3f s; file %.1f MB; "
                        "peak RSS %ld KB (before the report %ld KB)\n",
                SALES, timed.pages(), pdfSeconds, SALES / pdfSeconds, timed.first(),
                QFileInfo(pdf).size() / 1048576.0, peakKilobytes(), before);
            // The seeded tips cannot sum to zero, so a zero total shows that no money reached the
            // footers; the run goes on but returns 1.
            if (report.total.isZero())
                rc = 1;
        }
        {
            // What the preview keeps: every page, compressed.
            ByWaiter report;
            Print::PageStore store;
            const Clock::time_point start = Clock::now();
            TimedSink timed(store, start);
            // Runs the query again, so this time contains reading the rows just as the PDF's does
            // and the two can be compared.
            Print::runReport(report.report, RenglonesDe(work), timed);
            const double seconds = secondsSince(start);
            std::printf("Preview pages: %d rows, %d pages in %.2f s = %.0f rows/s; first page after %.3f s; "
                        "pages kept %.1f MB; peak RSS %ld KB\n",
                SALES, store.count(), seconds, SALES / seconds, timed.first(), store.bytes() / 1048576.0,
                peakKilobytes());
            std::printf("PDF = %.2f x the preview (target <= 2)\n", pdfSeconds / seconds);

            // The preview's save command: its pages to PDF (the columns fitted first), the rows not
            // read again.
            const Clock::time_point saving = Clock::now();
            if (!Print::exportPages(store, report.report, directory + u"ventas.pdf"_s))
                rc = 1;
            const double saved = secondsSince(saving);
            std::printf(
                "The preview's pages saved as PDF in %.2f s = %.2f x laying them into the preview\n", saved, saved / seconds);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_reports: %s\n", e.what());
        rc = 1;
    }

    // Both PDFs were written to this path, the second over the first, so one removal is enough.
    QFile::remove(directory + u"ventas.pdf"_s);
    Bench::dropDatabases(directory);
    return rc;
}
