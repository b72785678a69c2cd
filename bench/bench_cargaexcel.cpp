// Loading 20,000 products from a workbook: the import alone (new products, then the same
// workbook again), and through the dialog, measuring how long the progress label goes without
// being painted.
//
//   set -a; . /etc/zorvel/dblogin.conf; set +a; QT_QPA_PLATFORM=offscreen build/bin/bench_cargaexcel

#include <algorithm>
#include <cstdio>
#include <memory>

#include <xlsxwriter.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "bench/benchsupport.h"
#include "backoffice/cargaexcel/ui/cargaexcel.h"
#include "backoffice/cargaexcel/importacionproductos.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "platform/xlsx/workbook.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int ROWS = 20000;

// Benchmark functions receive only their State, so the paths travel as globals; main sets both
// before running any benchmark.
QString g_directory;
QString g_workbook;

// The caller owns the connection; each benchmark holds its own and releases it on return, before
// main drops the databases.
std::unique_ptr<Fb::Connection> open(const QString &file)
{
    auto c = std::make_unique<Fb::Connection>();
    c->open(Bench::database(g_directory, file));
    return c;
}

/// Products with text keys, prices with cents, bar codes as text, a stock in most rows.
void writeWorkbook()
{
    lxw_workbook *book = workbook_new(QFile::encodeName(g_workbook).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Productos");
    const char *headings[] = { "Clave", "Descripcion", "Precio", "Codigo", "Inventario" };
    for (lxw_col_t c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 0, c, headings[c], nullptr);
    // Row 0 holds the headings, so r runs from 1 and doubles as the product number. Row 1 gives
    // key B000001, price 5.01, code 7800000000001 and stock 1; row 20000 gives B020000, 205.00,
    // 7800000020000 and stock 0.
    for (lxw_row_t r = 1; r <= ROWS; ++r) {
        worksheet_write_string(
            sheet, r, 0, QStringLiteral("B%1").arg(r, 6, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
        worksheet_write_string(
            sheet, r, 1, QStringLiteral("PRODUCTO DE PRUEBA NUMERO %1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, r, 2, 5 + r / 100.0, nullptr);
        worksheet_write_string(sheet, r, 3, QString::number(7800000000000LL + r).toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, r, 4, r % 10, nullptr);
    }
    // The library writes the file and frees the book with its sheets here, so neither pointer may
    // be used afterwards.
    workbook_close(book);
}

// Products go by the B prefix that writeWorkbook gives every key, so catalog rows with other keys
// stay; the four stock tables are emptied whole.
void emptyTables(Fb::Connection &cata, Fb::Connection &datos)
{
    cata.execute(u"Delete From PRODUCTOS Where CLAVE Starting With 'B'"_s);
    for (const QString &table : { u"MOV_INVENTARIO"_s, u"INVENTARIO"_s, u"INV_PENDIENTE"_s, u"INV_ACUMULADO"_s })
        datos.execute(u"Delete From "_s + table);
}

class Clock final : public Sys::Clock
{
public:
    QDateTime now() const override { return Sys::SystemClock().now(); }
};

/// Longest wait between the start, each progress call and the end, in milliseconds; the worst of
/// every run.
struct Gaps
{
    QElapsedTimer timer;
    qint64 last = 0;
    qint64 longest = 0;
    // -1 means no tick yet, since 0 ms is a valid first reading.
    qint64 first = -1;
    int calls = 0;
    // Over every run.
    qint64 worstFirst = 0;
    qint64 worstGap = 0;

    // Resets the figures of one run and leaves worstFirst and worstGap, which accumulate across
    // runs.
    void start()
    {
        timer.start();
        last = 0;
        longest = 0;
        first = -1;
        calls = 0;
    }
    // The wait before the first tick counts as a gap too, because last starts at 0. Ticks at 40,
    // 100 and 250 ms give first 40 and longest 150. The caller must tick once more at the end, or
    // the final wait is lost.
    void tick()
    {
        const qint64 now = timer.elapsed();
        if (first < 0)
            first = now;
        longest = std::max(longest, now - last);
        last = now;
        ++calls;
        worstFirst = std::max(worstFirst, first);
        worstGap = std::max(worstGap, longest);
    }
};

// With again set, an untimed import first fills the emptied tables, so the timed one meets
// products that already exist; otherwise it meets none.
void runImport(benchmark::State &state, bool again)
{
    const auto cata = open(InitDb::CATALOG_FILE);
    const auto datos = open(InitDb::OPERATIONS_FILE);
    Clock clock;
    Gaps gaps;
    for (auto _ : state) {
        // Emptying and preloading happen with the timer paused, so only the measured import
        // counts.
        state.PauseTiming();
        emptyTables(*cata, *datos);
        if (again)
            ImportacionProductos(*cata, *datos, clock).importa(g_workbook);
        state.ResumeTiming();
        gaps.start();
        // The progress arguments are ignored; only the moment of each call matters.
        const ResultadoImportacion r
            = ImportacionProductos(*cata, *datos, clock).importa(g_workbook, [&gaps](int, int) { gaps.tick(); });
        // Closes the last gap, from the final progress call to the return. Without any progress
        // call, this tick makes the whole import the first wait.
        gaps.tick();
        // The sum covers both cases: whether rows were created or updated, together they must
        // account for the whole workbook.
        if (!r.cargado() || r.creados + r.actualizados != ROWS)
            state.SkipWithError("the workbook was not loaded");
    }
    state.counters["rows"] = ROWS;
    state.counters["first_progress_ms"] = double(gaps.worstFirst);
    state.counters["longest_gap_ms"] = double(gaps.worstGap);
    state.SetItemsProcessed(state.iterations() * ROWS);
}

void BM_Import_NewProducts(benchmark::State &state)
{
    runImport(state, false);
}

void BM_Import_SameWorkbookAgain(benchmark::State &state)
{
    runImport(state, true);
}

/// Reading the workbook alone: unzipping and parsing the sheet, before any row is checked.
void BM_ReadWorkbook(benchmark::State &state)
{
    for (auto _ : state) {
        const Xlsx::Workbook book = Xlsx::Workbook::open(g_workbook);
        // The extra row is the headings.
        if (book.rowCount() != ROWS + 1)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}

/// Answers every message with its first button.
class Messages final : public Gui::MessageService
{
public:
    // Kept so the dialog benchmark can check exactly what was said.
    QStringList texts;
    Gui::Button message(const QString &text, Gui::Icon, const Gui::Buttons &buttons) override
    {
        texts << text;
        return buttons.value(0, Gui::Button::None);
    }
    std::optional<Gui::GuideAnswer> guide(
        const QString &, const QString &, const QStringList &, const QString &) override
    {
        return std::nullopt;
    }
    void hint(const QString &) override { }
    void standardMessage(const QString &text, Gui::Icon) override { texts << text; }
};

/// Paint events of the progress label, timed.
class PaintGaps final : public QObject
{
public:
    Gaps gaps;

protected:
    // Ticks as the paint event arrives, before the label handles it; returning false lets the
    // label paint as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            gaps.tick();
        return false;
    }
};

// Drives the real dialog: each iteration builds a new one over emptied tables, types the path,
// clicks the load button and times the label's paints until the click returns.
void BM_Dialog_ProgressLabel(benchmark::State &state)
{
    const auto cata = open(InitDb::CATALOG_FILE);
    const auto datos = open(InitDb::OPERATIONS_FILE);
    Clock clock;
    Messages messages;
    Services services;
    services.cataFIB = cata.get();
    services.datosFIB = datos.get();
    services.messages = &messages;
    services.clock = &clock;
    PaintGaps paints;
    for (auto _ : state) {
        state.PauseTiming();
        emptyTables(*cata, *datos);
        messages.texts.clear();
        TFCargaexcel dialog(nullptr, services);
        auto *label = dialog.findChild<QLabel *>(u"avanceLabel"_s);
        dialog.show();
        // Handles the events pending from show() before the filter is installed, so the opening
        // paints are not counted as progress.
        QApplication::processEvents();
        dialog.findChild<QLineEdit *>(u"archivoEdit"_s)->setText(g_workbook);
        label->installEventFilter(&paints);
        state.ResumeTiming();
        paints.gaps.start();
        dialog.findChild<QPushButton *>(u"cargarButton"_s)->click();
        paints.gaps.tick();
        // Exactly this one message must have appeared; an extra or different one marks the run as
        // failed.
        if (messages.texts != QStringList { u"Se ha cargado exitosamente el archivo de excel"_s })
            state.SkipWithError("the workbook was not loaded");
    }
    // Takes off the closing tick, which is not a paint. start() resets calls, so this is the last
    // run's count, while the two times below are the worst of all runs.
    state.counters["paints"] = paints.gaps.calls - 1;
    state.counters["first_paint_ms"] = double(paints.gaps.worstFirst);
    state.counters["longest_gap_ms"] = double(paints.gaps.worstGap);
    state.SetItemsProcessed(state.iterations() * ROWS);
}

BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond);
// The iteration count is fixed because the library would otherwise choose it from timed work
// alone, ignoring the paused preparation.
BENCHMARK(BM_Import_NewProducts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Import_SameWorkbookAgain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Dialog_ProgressLabel)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform when constructed; a value already in the
    // environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Removes the benchmark flags it recognizes from argv; whatever remains is rejected before any
    // database is created.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    g_directory = Bench::makeDirectory();
    g_workbook = g_directory + u"productos.xlsx"_s;

    int rc = 0;
    try {
        InitDb::createDatabases(u"localhost"_s, g_directory, false);
        writeWorkbook();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_cargaexcel: %s\n", e.what());
        rc = 1;
    }
    benchmark::Shutdown();

    // Reached after success and after a caught exception alike, so the workbook and databases are
    // removed either way.
    QFile::remove(g_workbook);
    Bench::dropDatabases(g_directory);
    return rc;
}
