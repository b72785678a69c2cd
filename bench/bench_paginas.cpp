// The lists that grow with the hall's history, opened in their windows (offscreen) on 1,000,000
// sales, 1,000,000 receivable notes and 1,000,000 products: "Ventas", "Cobranza" and the catalog
// window. The sales and notes refer to 3,000 customers (the figures before the section on them
// below were taken on a seed with next to none). Each window's opening (constructed, shown,
// events processed) is timed against the plain fetch of its first page through the client in the
// same run; the ratio and the memory the open window added are printed. The catalog's name events
// are watched as a station does (Fb::EventWatch); a second table times, for the windows that show
// customers' names, the reload right after a customer of the first page was renamed and its event
// arrived (those names read again).
//
//   set -a; . /etc/zorvel/dblogin.conf; set +a; build-rel/bin/bench_paginas
//   (as root, who reads the owner login that recomputes index statistics as the maintenance run
//   does; build-rel configured with -DCMAKE_BUILD_TYPE=Release -DZORVEL_BENCH=ON)
//
// 2026-12-18, Release, 16 cores shared with other builds, 1,000,000 rows in each list; each figure
// the median of 11 openings/reloads, the window's and its floor's alternating within each round.
// "reload" is the window's lists read again as its refresh button does, data only; "first page" the
// plain fetch of the list's first 100 rows (a read transaction of its own: start, statement,
// commit); "statements" every statement the reload runs (name lists, the page, the current row's
// details), plainly one after another. "ratio" is reload / first page, the target <= 2x.
//
// Before the changes below (load 7-30, two whole runs a / b):
//
//   window     opening      memory  reload       first page   ratio        statements   ratio
//   Ventas     13.9/16.1 ms 5.1 MB  2.99/3.25 ms 1.21/1.43 ms 2.46x/2.28x  1.89/2.44 ms 1.58x/1.33x
//   Cobranza    6.3/7.4 ms  0.0 MB  1.71/2.34 ms 0.89/1.05 ms 1.93x/2.23x  1.57/1.94 ms 1.09x/1.21x
//   Catalogos  45.1/53.4 ms 3.9 MB  3.69/4.82 ms 1.39/1.80 ms 2.65x/2.67x  2.03/3.01 ms 1.82x/1.60x
//   peak resident memory of the whole run (Qt, three windows, eleven times each): 51.3 MB
//
// Now "Ventas" and "Cobranza" (load 1-9): five whole runs of the code before (old) and of this one
// (new), alternating; medians of the runs' figures, their range in brackets. Their "statements"
// floor now reads each database in one read transaction, as their reload does (the old runs': one
// transaction per statement).
//
//   window    code  opening   reload              first page          ratio              statements ratio
//   Ventas    old   19.1 ms   3.87 (3.05-4.69) ms 1.46 (1.26-1.89) ms 2.48x (2.37-2.65x) 1.42x (1.38-1.53x)
//   Ventas    new   13.0 ms   2.36 (2.08-2.54) ms 1.34 (1.18-1.40) ms 1.90x (1.48-2.00x) 1.31x (1.17-1.33x)
//   Cobranza  old    9.2 ms   2.73 (2.59-3.73) ms 1.42 (1.19-1.62) ms 1.96x (1.87-2.34x) 1.21x (1.13-1.27x)
//   Cobranza  new    7.2 ms   1.94 (1.72-2.27) ms 1.12 (0.97-1.22) ms 1.77x (1.63-1.95x) 1.24x (1.03-1.28x)
//   memory the open window added: Ventas 5.1 MB; Cobranza 0.0-0.1 MB old, 0.1-3.9 MB new; peak of
//   the whole run 50.8-51.3 MB old, 51.3-51.6 MB new
//
// Now the catalog window (load 2-3): three runs, each alternating with a run of the code before;
// medians, ranges in brackets.
//
//   window     code  opening            reload             first page         ratio              statements
//   Catalogos  old   48.6 (45.6-48.7)   4.20 (4.01-4.42)   1.62 (1.54-1.68)   2.49x (2.47-2.88x) 2.18 (1.95-2.37)
//   Catalogos  new   35.1 (34.6-35.5)   2.38 (2.32-2.50)   1.40 (1.35-1.41)   1.76x (1.65-1.79x) 1.43 (1.36-1.45)
//   (ms; memory the open window added 3.9 MB; peak of the whole run 51.5-51.9 MB)
//
// The three together on the merged code, two whole runs (a / b), load 3-8:
//
//   window     opening      memory   reload       first page   ratio        statements   ratio
//   Ventas     12.9/12.9 ms 5.2/5.1  2.00/2.09 ms 1.23/1.25 ms 1.63x/1.67x  1.60/1.68 ms 1.25x/1.24x
//   Cobranza    6.4/7.1 ms  0.0/3.9  1.57/1.73 ms 0.89/0.99 ms 1.77x/1.75x  1.30/1.54 ms 1.21x/1.13x
//   Catalogos  37.0/38.2 ms 3.9/3.9  2.07/2.29 ms 1.19/1.42 ms 1.74x/1.61x  1.30/1.41 ms 1.58x/1.62x
//   peak resident memory of the whole run: 51.4 / 51.3 MB
//
// With 3,000 customers, "Ventas" and "Cobranza" (load 1-8): three whole runs of the code before
// (old) and of this one (new), alternating; medians, ranges in brackets. The old "statements"
// read every customer's name (and "Ventas" every waiter's), as its reload did; the new ones the
// names of the first page's customers and its waiter, as the reload now does.
//
//   window    code  opening           reload            first page        ratio             statements        ratio
//   Ventas    old   26.7 (26.4-26.9)  9.46 (8.95-9.57)  1.13 (1.08-1.24)  8.32x (7.66-8.49) 8.74 (8.70-8.90)  1.06x
//   Ventas    new   14.9 (13.2-15.8)  3.44 (3.20-3.45)  1.15 (1.08-1.25)  2.96x (2.75-3.00) 2.30 (2.21-2.34)  1.47x
//   Cobranza  old   13.9 (13.3-14.6)  7.89 (7.24-8.16)  1.04 (0.94-1.09)  7.46x (6.93-8.38) 7.67 (7.00-7.75)  1.03x
//   Cobranza  new    8.2 (7.6-8.8)    2.57 (2.44-2.68)  1.02 (0.92-1.03)  2.63x (2.50-2.65) 1.88 (1.84-2.16)  1.32x
//   (ms; memory the open window added: Ventas 5.1-5.2 MB, Cobranza 0.0-3.9 MB, both codes; peak of
//   the whole run 48.6-52.2 MB old, 52.3-52.5 MB new)
//
// The cost was every customer's name read on each reload and looked up per cell by a scan of the
// list (3,000 rows). Now each window reads, as its rows come in (a page, more pages, a search, a
// refresh), the names of the keys not known yet, 100 to a statement prepared once, into a hash the
// cells read (core/catalogos/nombresporclave.h); a refresh forgets them and reads those of its
// rows again. Lookups into any list find their row through a hash index (Fb::RecordSet). The
// target (<= 2x the first page) is not met: the statements alone, the page's names on the catalog
// in a read transaction of their own (start, names, commit; "Ventas" two statements, customers
// and waiters) besides the page's on the operations database, are already 2.0x (Ventas) and 1.8x
// (Cobranza) the first page. One more run on the merged code (load 8): Ventas 2.94x (statements
// 1.60x), Cobranza 2.47x (1.31x), the catalog window 1.49x.
//
// Earlier still, "Ventas" read every sale (3.4-4.0 s and 660 MB at 1,000,000); then by pages, 25.8
// ms to open and 5.66x its first page on reload, with six statements and its grid sizing each
// column from every row read (formatting every cell on each reset). Then three statements (the
// waiters' and customers' names in one, the payments only when their tab shows) and column widths
// from the rows on screen. The statements alone took "Ventas" from 4.3 to 3.2 ms of statements but
// left its reload at 8.6 ms (5.5x); the column sizing was the rest.
//
// What changed for "Ventas" and "Cobranza": their opening and refresh read each database in one
// read-only transaction (Fb::ReadScope) instead of one per statement: a statement alone costs three
// round trips (start, the statement with its rows, commit), in a shared transaction one. "Ventas"
// went from 9 to 7 round trips (3 for the names on the catalog; start, page, lines, commit on the
// operations database), "Cobranza" likewise; the floor is 3. And the sales grid sizes its columns
// once, when the window first shows, instead of measuring the cells on screen at every refresh
// (0.3-0.4 ms of text layout per refresh, a sixth of the reload). Left: the round trips the
// refresh needs besides its page's three, the names' transaction on the other database most of all
// (0.4-0.6 ms alone in trials). Reading it on another thread while the operations database is read
// would take it off the refresh's path (two trials of a thread per refresh saved 0.08 and 0.49 ms
// on this loaded machine; not done in the windows); not reading the names unless they changed
// would need the server to tell (events posted by triggers on MESEROS and CLIENTES).
//
// What changed for the catalog window: it opened by reading all nine tabs' lists; its reload read
// the current product's materials and promotions and sized the grid's columns twice (the header's
// own pass and a second one over the rows, each shaping every visible cell's text: ~0.35 ms
// apiece). Now it reads the shown tab's list and the shown detail only (two statements: the page
// and the materials), the header alone sizes the columns and each grid remembers the size of each
// text it measured. What remains over the page: the materials' statement (~0.3 ms), the model
// reset with the remembered widths (~0.2 ms) and the first read after opening running ~0.2 ms
// slower than the next ones; the grid's painting comes after, in the event loop, outside these
// figures.
//
// With the catalog's name events watched (load 1.4-1.7): three whole runs of the code before (old)
// and of this one (new), alternating. The new reload reads no names when none changed: the
// catalog's triggers on CLIENTES and MESEROS post an event when a row comes, goes or changes its
// key or name, and each window keeps the names it read while the event did not come
// (core/catalogos/nombresporclave.h). Its "statements" are the page and the current row's details;
// the old code's as before, with the names.
//
//   window     code  opening           reload            first page        ratio               statements
//   Ventas     old   13.9 (13.5-14.9)  3.23 (3.22-3.50)  1.13 (1.09-1.21)  2.90x (2.85-2.96x)  2.22 (2.19-2.33)
//   Ventas     new   14.4 (13.8-15.1)  1.64 (1.59-2.05)  1.35 (1.13-1.37)  1.41x (1.19-1.51x)  1.14 (1.00-1.20)
//   Cobranza   old    8.1 (7.7-8.2)    2.50 (2.41-2.57)  0.99 (0.84-1.07)  2.61x (2.34-2.88x)  1.90 (1.75-1.93)
//   Cobranza   new    8.6 (8.4-9.2)    1.57 (1.37-1.62)  1.10 (0.96-1.21)  1.42x (1.30-1.48x)  1.01 (0.86-1.03)
//   Catalogos  old   34.2 (34.1-39.1)  2.51 (2.17-2.58)  1.29 (1.27-1.30)  1.94x (1.71-1.98x)  1.38 (1.30-1.42)
//   Catalogos  new   35.6 (33.8-36.7)  2.25 (2.05-2.59)  1.22 (1.21-1.49)  1.74x (1.70-1.84x)  1.42 (1.17-1.58)
//   (ms, medians of the runs' figures, ranges in brackets; memory the open window added 0.0-5.2 MB
//   in both; peak of the whole run 51.3-51.9 MB old, 51.6-51.8 MB new)
//
//   the reload right after a customer of the first page was renamed, new code:
//   Ventas     3.11 (3.05-3.13) ms  2.28x (2.25-2.76x) the first page, 1.49x (1.26-1.52x) its statements
//   Cobranza   3.00 (2.82-3.05) ms  2.57x (2.52-3.11x) the first page, 1.45x (1.35-1.67x) its statements
//
// So the reload meets 2x while no name it shows changed, which is every refresh but the first
// after a change of a name (a customer added or gone too; a charge's points tell nothing); that
// one costs what every reload cost before, the page's names read on the catalog in a read
// transaction of their own. The catalog window is untouched by this change.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "platform/fb/connection.h"
#include "platform/fb/eventwatch.h"
#include "platform/fb/error.h"
#include "platform/fb/statistics.h"
#include "platform/fb/transaction.h"
#include "platform/settings/store.h"
#include "platform/ui/qtmessageservice.h"
#include "bench/benchsupport.h"
#include "core/services.h"
#include "core/catalogos/nombresporclave.h"
#include "backoffice/cobranza/ui/cobranza.h"
#include "backoffice/catalogos/ui/fcatalogos.h"
#include "tables/ventas/ui/fventas.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;
using Bench::Clock;
using Bench::median;
using Bench::secondsSince;

namespace {

constexpr int ROWS = 1000000;
constexpr int CHUNK = 50000;
constexpr int RUNS = 11;

/// Seeds `rows` rows through `block` (an execute block over F .. F + N - 1), a chunk at a time.
void seed(Fb::Connection &db, const QString &block)
{
    Bench::seedInChunks(db, block, 1, ROWS, CHUNK);
}

/// The resident memory of this process now.
long residentKilobytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * 4 : 0;
}

struct Window
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> open;
    /// The window's lists read again ("Actualizar"): its data alone, without the widgets.
    std::function<void(QWidget &)> reload;
    Fb::Connection *db;
    QString firstPage;
    /// Every statement the reload runs, plainly, one after the other: the floor of the whole reload.
    std::vector<std::pair<Fb::Connection *, QString>> statements;
    /// The reload reads each database in one read transaction; so does its floor.
    bool oneReadPerDatabase = false;
    /// What a reload reads besides when a name its rows show changed (the page's names, on the
    /// catalog); empty for a window that shows none.
    std::vector<std::pair<Fb::Connection *, QString>> names = {};
};

using Statements = std::vector<std::pair<Fb::Connection *, QString>>;

/// The statements plainly: each in its own transaction, or those of each database in one.
void runStatements(const Statements &statements, bool oneReadPerDatabase)
{
    if (!oneReadPerDatabase) {
        for (const auto &[db, sql] : statements)
            (void)db->select(sql);
        return;
    }
    std::vector<Fb::Connection *> databases;
    for (const auto &statement : statements) {
        if (std::find(databases.begin(), databases.end(), statement.first) == databases.end())
            databases.push_back(statement.first);
    }
    for (Fb::Connection *db : databases) {
        Fb::Transaction reads(*db, Fb::Transaction::Isolation::ReadOnly);
        for (const auto &[on, sql] : statements) {
            if (on == db)
                (void)reads.select(sql);
        }
        reads.commit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rc = 0;
    const QString directory = Bench::makeDirectory();
    try {
        InitDb::createDatabases(u"localhost"_s, directory, false);
        Fb::Connection cata;
        Fb::Connection datos;
        cata.open(Bench::database(directory, InitDb::CATALOG_FILE));
        datos.open(Bench::database(directory, InitDb::OPERATIONS_FILE));

        std::fprintf(stderr, "Seeding %d sales, notes and products...\n", ROWS);
        const Clock::time_point seeding = Clock::now();
        seed(datos, uR"(execute block (F integer = :FROM, N integer = :N) as
            declare i integer;
            begin
              i = f;
              while (i < f + n) do begin
                insert into VENTAS (FOLIO, FLG, MESA, MESA_ZORVEL, PERSONAS, FEC_HORA, FECHA_HORA, TOTAL, PROPINA,
                                    DTOS, MESERO, CORTE)
                    values (:i, iif(mod(:i, 50) = 0, 2, 3), mod(:i, 45) + 1, 'S', 2,
                            dateadd(:i second to timestamp '2020-01-01 10:00'),
                            dateadd(:i second to timestamp '2020-01-01 11:00'), 125, 5, 0, 1, 'N');
                update VENTAS set CVE_CLI = mod(:i, 3000) + 1 where FOLIO = :i;
                i = i + 1;
              end
            end)"_s);
        seed(datos, uR"(execute block (F integer = :FROM, N integer = :N) as
            declare i integer;
            begin
              i = f;
              while (i < f + n) do begin
                insert into CXC (FOLIO, FECHA, CVE_CLI, TOTAL, FEC_VENC)
                    values (:i, dateadd(:i / 1000 day to date '2020-01-01'), mod(:i, 3000) + 1, 125,
                            dateadd(:i / 1000 + 30 day to date '2020-01-01'));
                i = i + 1;
              end
            end)"_s);
        // Descriptions in an order of their own, not the keys'.
        seed(cata, uR"(execute block (F integer = :FROM, N integer = :N) as
            declare i integer;
            begin
              i = f;
              while (i < f + n) do begin
                insert into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA)
                    values ('P' || lpad(:i, 7, '0'), 'ARTICULO ' || lpad(mod(:i * 7919, 1000003), 7, '0'), 25, 'S',
                            'S');
                i = i + 1;
              end
            end)"_s);
        for (int c = 1; c <= 3000; ++c)
            cata.execute(u"Insert Into CLIENTES (CLAVE, NOMBRE) Values (:C, :N)"_s,
                { { u"C"_s, c }, { u"N"_s, u"CLIENTE NUMERO %1 DE LA CASA"_s.arg(c) } });
        std::printf("seeded %d rows in each list in %.1f s\n", ROWS, secondsSince(seeding));
        {
            Fb::Connection owner;
            owner.open(Bench::database(directory, InitDb::CATALOG_FILE), Fb::Login::owner());
            Fb::recomputeIndexStatistics(owner);
            owner.close();
            owner.open(Bench::database(directory, InitDb::OPERATIONS_FILE), Fb::Login::owner());
            Fb::recomputeIndexStatistics(owner);
        }

        QTemporaryDir settingsDir;
        Settings::Store settings(settingsDir.filePath(u"settings.ini"_s));
        Gui::QtMessageService messages;
        ProgramValues values;
        values.gDecimales = u"S"_s;
        values.gFormatoMoneda = u"$,0.00"_s;
        Services services;
        services.cataFIB = &cata;
        services.datosFIB = &datos;
        services.messages = &messages;
        services.settings = &settings;
        services.values = &values;
        // As the station watches its catalog: the lists keep the names a refresh finds unchanged.
        Fb::EventWatch avisos(cata.database(), Fb::Login::fromDeployment(),
            { NombresPorClave::aviso(u"Clientes"_s), NombresPorClave::aviso(u"Meseros"_s) });
        for (int i = 0; i < 500 && !avisos.listening(); ++i)
            QThread::msleep(10);
        if (!avisos.listening())
            throw Fb::Error(Fb::Error::Kind::Other, u"the catalog's events do not arrive"_s);
        services.avisosCatalogo = &avisos;

        // The customers of the first page (folios ROWS down), whose names the windows read.
        QStringList claves;
        for (int folio = ROWS; folio > ROWS - 100; --folio)
            claves << QString::number(folio % 3000 + 1);
        const QString clientes
            = u"Select CLAVE, NOMBRE From Clientes Where CLAVE In ("_s + claves.join(u", "_s) + u")"_s;
        const std::vector<Window> windows {
            { "Ventas", [&] { return std::make_unique<TFVentas>(nullptr, services); },
                [](QWidget &w) { static_cast<TFVentas &>(w).recarga(); }, &datos,
                u"Select V.*, V.TOTAL + Coalesce(V.PROPINA, 0) As TOT From VENTAS V Order By V.FOLIO Desc Rows 100"_s,
                { { &datos,
                      u"Select V.*, V.TOTAL + Coalesce(V.PROPINA, 0) As TOT From VENTAS V "
                      u"Order By V.FOLIO Desc Rows 100"_s },
                    { &datos, u"Select * From Part_Ventas Where Folio = %1 Order By Conse"_s.arg(ROWS) } },
                true, { { &cata, clientes } } },
            { "Cobranza", [&] { return std::make_unique<TFCobranza>(nullptr, services); },
                [](QWidget &w) { static_cast<TFCobranza &>(w).refrescar(); }, &datos,
                u"Select CXC.*, TOTAL - SALDO As APLICADO From CXC Order By FOLIO Desc Rows 100"_s,
                { { &datos, u"Select CXC.*, TOTAL - SALDO As APLICADO From CXC Order By FOLIO Desc Rows 100"_s },
                    { &datos,
                        u"Select COBRANZA.*, IIF(MOVIMIENTO <= 4, IMPORTE, Null) As CARGOS, IIF(MOVIMIENTO >= 5, "
                        u"IMPORTE, Null) As ABONOS From COBRANZA Where Folio = %1 Order By Movimiento, Fecha"_s.arg(
                            ROWS) } },
                true, { { &cata, clientes } } },
            { "Catalogos", [&] { return std::make_unique<TFCatalogos>(nullptr, services); },
                [](QWidget &w) { static_cast<TFCatalogos &>(w).panel(TFCatalogos::Catalogo::Productos)->refrescar(); },
                &cata, u"Select * From Productos Order By DESCRIPCION, CLAVE Rows 100"_s,
                { { &cata, u"Select * From Productos Order By DESCRIPCION, CLAVE Rows 100"_s },
                    { &cata,
                        u"Select M.*, P.DESCRIPCION As DES_PROD From Mat_Prod M Left Join Productos P On P.CLAVE = "
                        u"M.CLAVE_PROD Where M.Clave = 'P0000001' Order By M.Clave_Prod"_s } } },
        };
        // A rename committed on the catalog, and its event arrived: the next reload reads names.
        const QString aviso = NombresPorClave::aviso(u"Clientes"_s);
        int renames = 0;
        const auto renameFirstCustomer = [&] {
            const std::optional<std::uint64_t> before = avisos.generation(aviso);
            cata.execute(u"Update Clientes Set NOMBRE = :N Where CLAVE = :C"_s,
                { { u"N"_s, u"CLIENTE RENOMBRADO %1"_s.arg(++renames) }, { u"C"_s, ROWS % 3000 + 1 } });
            for (int i = 0; i < 500 && avisos.generation(aviso) == before; ++i)
                QThread::msleep(2);
            if (avisos.generation(aviso) == before)
                throw Fb::Error(Fb::Error::Kind::Other, u"the rename was not told"_s);
        };
        std::printf("%-10s %13s %12s %12s %16s %8s %16s %8s\n", "window", "opening (ms)", "memory (MB)", "reload (ms)",
            "first page (ms)", "ratio", "statements (ms)", "ratio");
        std::vector<std::string> afterRename;
        for (const Window &w : windows) {
            // Once for Qt's own first-time costs (styles, fonts) and the server's cache.
            w.open()->show();
            QApplication::processEvents();
            std::vector<double> opening;
            std::vector<double> reload;
            std::vector<double> floor;
            std::vector<double> plain;
            std::vector<double> renamed;
            std::vector<double> renamedPlain;
            Statements withNames = w.names;
            withNames.insert(withNames.end(), w.statements.begin(), w.statements.end());
            long added = 0;
            for (int i = 0; i < RUNS; ++i) {
                const long before = residentKilobytes();
                Clock::time_point start = Clock::now();
                std::unique_ptr<QWidget> window = w.open();
                window->resize(1280, 800);
                window->show();
                QApplication::processEvents();
                opening.push_back(secondsSince(start) * 1000.0);
                added = std::max(added, residentKilobytes() - before);
                start = Clock::now();
                w.reload(*window);
                reload.push_back(secondsSince(start) * 1000.0);
                QApplication::processEvents();
                if (!w.names.empty()) {
                    renameFirstCustomer();
                    start = Clock::now();
                    w.reload(*window);
                    renamed.push_back(secondsSince(start) * 1000.0);
                    QApplication::processEvents();
                }
                window.reset();
                QApplication::processEvents();

                start = Clock::now();
                const Fb::RowSet page = w.db->select(w.firstPage);
                floor.push_back(secondsSince(start) * 1000.0);
                if (page.size() != 100)
                    throw Fb::Error(Fb::Error::Kind::Other, u"the first page is not full"_s);
                start = Clock::now();
                runStatements(w.statements, w.oneReadPerDatabase);
                plain.push_back(secondsSince(start) * 1000.0);
                if (!w.names.empty()) {
                    start = Clock::now();
                    runStatements(withNames, w.oneReadPerDatabase);
                    renamedPlain.push_back(secondsSince(start) * 1000.0);
                }
            }
            std::printf("%-10s %13.2f %12.1f %12.2f %16.2f %7.2fx %16.2f %7.2fx\n", w.name, median(opening),
                static_cast<double>(added) / 1024.0, median(reload), median(floor), median(reload) / median(floor),
                median(plain), median(reload) / median(plain));
            if (!w.names.empty()) {
                char line[200];
                std::snprintf(line, sizeof line, "%-10s %12.2f %16.2f %7.2fx %16.2f %7.2fx\n", w.name, median(renamed),
                    median(floor), median(renamed) / median(floor), median(renamedPlain),
                    median(renamed) / median(renamedPlain));
                afterRename.emplace_back(line);
            }
        }
        std::printf("\nthe reload after a customer of the first page was renamed (its names read again):\n");
        std::printf("%-10s %12s %16s %8s %16s %8s\n", "window", "reload (ms)", "first page (ms)", "ratio",
            "statements (ms)", "ratio");
        for (const std::string &line : afterRename)
            std::fputs(line.c_str(), stdout);
        std::printf(
            "peak resident memory of the whole run: %.1f MB\n", static_cast<double>(Bench::peakKilobytes()) / 1024.0);
        cata.close();
        datos.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_paginas: %s\n", e.what());
        rc = 1;
    }
    Bench::dropDatabases(directory);
    return rc;
}
