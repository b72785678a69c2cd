// One short select and one insert through the data layer (Connection::selectValue / execute,
// one transaction each) against the floor: the same statements prepared once on the client
// interface and run in a transaction of their own per call.
//
//   set -a; . /etc/zorvel/dblogin.conf; set +a; build-rel/bin/bench_statements
//
// The ratio of each _Layer to its _Raw floor is printed after the table. 2026-12-18, Release,
// on a machine shared with other builds (load 9-25): select by key 1.36x, insert inside a
// transaction 1.29x; an insert with its own commit is dominated by the disk flush (0.51x, noise).

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include "bench/benchsupport.h"
#include "platform/fb/connection.h"
#include "platform/fb/decimal.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "tools/initdb.h"

using namespace Firebird;
using namespace Qt::Literals::StringLiterals;

namespace {

// Rows in VENTAS, with folios 1 to 1000; the selects stay within them, so each lookup finds a row.
constexpr int SALES = 1000;

// Set by main() once the databases exist; openDatos() and Raw read it, so no benchmark may run
// before that.
QString g_datos;
// Shared by the four insert benchmarks: the library may call a function several times with growing
// iteration counts, and a local counter would repeat pairs of folio and order.
int g_nextFolio = 1;

// The raw benchmarks repeat both statements with ? in place of the names; the texts have to change
// together for the ratios to compare like with like.
const QString SELECT_SQL = u"select TOTAL from VENTAS where FOLIO = :F"_s;
const QString INSERT_SQL = u"insert into FP_VENTAS (FOLIO, ORDEN, FP, IMPORTE) values (:F, :O, 1, :I)"_s;

void seed(Fb::Connection &datos)
{
    datos.execute(uR"(execute block (N integer = :N) as
        declare i integer = 1;
        begin
          while (i <= n) do begin
            insert into VENTAS (FOLIO, FLG, MESA) values (:i, 3, mod(:i, 12) + 1);
            i = i + 1;
          end
        end)"_s,
        { { u"N"_s, SALES } });
}

std::unique_ptr<Fb::Connection> openDatos()
{
    auto c = std::make_unique<Fb::Connection>();
    c->open(g_datos);
    return c;
}

void BM_Select_Layer(benchmark::State &state)
{
    const auto datos = openDatos();
    int i = 0;
    for (auto _ : state) {
        // Folios go from 1 to 1000 and round again: i = 999 gives 1000, i = 1000 gives 1.
        const Fb::Value total = datos->selectValue(SELECT_SQL, { { u"F"_s, i++ % SALES + 1 } });
        benchmark::DoNotOptimize(total);
    }
}

void BM_Insert_Layer(benchmark::State &state)
{
    const auto datos = openDatos();
    for (auto _ : state) {
        // Building the parameters and parsing 12.50 happen inside the loop, so they count as part
        // of the layer's cost.
        datos->execute(INSERT_SQL,
            { { u"F"_s, g_nextFolio++ }, { u"O"_s, 1 }, { u"I"_s, Fb::Decimal::parse(u"12.50"_s).value() } });
    }
}

/// Statement cost alone: inserts inside one transaction, committed every 100.
void BM_InsertInTransaction_Layer(benchmark::State &state)
{
    const auto datos = openDatos();
    auto transaction = std::make_unique<Fb::Transaction>(*datos);
    int n = 0;
    for (auto _ : state) {
        transaction->execute(INSERT_SQL,
            { { u"F"_s, g_nextFolio++ }, { u"O"_s, 1 }, { u"I"_s, Fb::Decimal::parse(u"12.50"_s).value() } });
        // The commit falls inside the timed loop, so each insert bears about a hundredth of it.
        if (++n % 100 == 0) {
            transaction->commit();
            transaction = std::make_unique<Fb::Transaction>(*datos);
        }
    }
    // Commits the rest: after 250 iterations, the last 50 inserts.
    transaction->commit();
}

/// The floor: the client interface with the statement prepared once.
class Raw
{
public:
    Raw()
        : m_master(fb_get_master_interface())
        , m_status(m_master->getStatus())
    {
        const Fb::Login login = Fb::Login::fromDeployment();
        IXpbBuilder *dpb = m_master->getUtilInterface()->getXpbBuilder(&m_status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_status, isc_dpb_user_name, login.user.toUtf8().constData());
        dpb->insertString(&m_status, isc_dpb_password, login.password.toUtf8().constData());
        // The programs' login holds its data rights through the role, as the data layer attaches.
        dpb->insertString(&m_status, isc_dpb_sql_role_name, login.role.toUtf8().constData());
        dpb->insertString(&m_status, isc_dpb_lc_ctype, "UTF8");
        IProvider *provider = m_master->getDispatcher();
        // The buffer belongs to the builder, so the builder is disposed of after the attach; the
        // attachment no longer needs the provider.
        m_attachment = provider->attachDatabase(
            &m_status, g_datos.toUtf8().constData(), dpb->getBufferLength(&m_status), dpb->getBuffer(&m_status));
        provider->release();
        dpb->dispose();
    }
    // The status goes last because detach() still uses it. Statements have to be freed before
    // this, as the benchmarks do at their end.
    ~Raw()
    {
        m_attachment->detach(&m_status);
        m_status.dispose();
    }
    // A copy would detach the same attachment a second time.
    Raw(const Raw &) = delete;
    Raw &operator=(const Raw &) = delete;

    ThrowStatusWrapper *status() { return &m_status; }
    IAttachment *attachment() const { return m_attachment; }

    // The short transaction serves the preparation alone: the statement belongs to the attachment
    // and outlives it. An insert can be prepared in a read-only transaction, since nothing is
    // written until it is executed. The prefetch flag brings the metadata along and spares later
    // round trips.
    IStatement *prepare(const char *sql)
    {
        ITransaction *transaction = start(true);
        IStatement *statement = m_attachment->prepare(
            &m_status, transaction, 0, sql, SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        transaction->commit(&m_status);
        return statement;
    }

    // Read committed with record versions reads the last committed state without waiting for
    // writers; nowait turns a lock conflict into an immediate error. A successful commit() also
    // releases the returned interface, so callers must not use it afterwards and have to start a
    // new one.
    ITransaction *start(bool readOnly)
    {
        const std::vector<unsigned char> tpb { isc_tpb_version3,
            static_cast<unsigned char>(readOnly ? isc_tpb_read : isc_tpb_write), isc_tpb_nowait, isc_tpb_read_committed,
            isc_tpb_rec_version };
        return m_attachment->startTransaction(&m_status, static_cast<unsigned>(tpb.size()), tpb.data());
    }

private:
    // Has to stay above m_status: members are initialized in declaration order, and the status is
    // obtained through the master.
    IMaster *m_master;
    ThrowStatusWrapper m_status;
    IAttachment *m_attachment = nullptr;
};

void BM_Select_Raw(benchmark::State &state)
{
    Raw raw;
    ThrowStatusWrapper *st = raw.status();
    IStatement *statement = raw.prepare("select TOTAL from VENTAS where FOLIO = ?");
    IMessageMetadata *in = statement->getInputMetadata(st);
    IMessageMetadata *out = statement->getOutputMetadata(st);
    // The vector starts zeroed, which also leaves the parameter's null indicator at 0, meaning not
    // null; the loop writes just the value.
    std::vector<unsigned char> inBuffer(in->getMessageLength(st));
    std::vector<unsigned char> row(out->getMessageLength(st));
    const unsigned offset = in->getOffset(st, 0);
    int i = 0;
    for (auto _ : state) {
        const ISC_LONG folio = i++ % SALES + 1;
        std::memcpy(inBuffer.data() + offset, &folio, sizeof folio);
        ITransaction *transaction = raw.start(true);
        IResultSet *cursor = statement->openCursor(st, transaction, in, inBuffer.data(), out, 0);
        cursor->fetchNext(st, row.data());
        cursor->close(st);
        transaction->commit(st);
        benchmark::DoNotOptimize(row);
    }
    out->release();
    in->release();
    statement->free(st);
}

/// The next payment row of the raw inserts: a new folio, order 1, 12.50.
void nextPayment(std::vector<unsigned char> &buffer, IMessageMetadata *in, ThrowStatusWrapper *st)
{
    // The C types have to match the types in the message, since memcpy converts nothing: 12.50
    // with two decimals travels as the integer 1250. Parameters 0, 1 and 2 are FOLIO, ORDEN and
    // IMPORTE; FP is a literal in the SQL.
    const ISC_LONG folio = g_nextFolio++;
    const ISC_SHORT orden = 1;
    const ISC_INT64 importe = 1250;
    std::memcpy(buffer.data() + in->getOffset(st, 0), &folio, sizeof folio);
    std::memcpy(buffer.data() + in->getOffset(st, 1), &orden, sizeof orden);
    std::memcpy(buffer.data() + in->getOffset(st, 2), &importe, sizeof importe);
}

void BM_Insert_Raw(benchmark::State &state)
{
    Raw raw;
    ThrowStatusWrapper *st = raw.status();
    IStatement *statement = raw.prepare("insert into FP_VENTAS (FOLIO, ORDEN, FP, IMPORTE) values (?, ?, 1, ?)");
    IMessageMetadata *in = statement->getInputMetadata(st);
    std::vector<unsigned char> buffer(in->getMessageLength(st));
    for (auto _ : state) {
        nextPayment(buffer, in, st);
        // Start, execute and commit for each row match the layer's one transaction per call, so
        // the commit's disk flush is in both times.
        ITransaction *transaction = raw.start(false);
        statement->execute(st, transaction, in, buffer.data(), nullptr, nullptr);
        transaction->commit(st);
    }
    in->release();
    statement->free(st);
}

void BM_InsertInTransaction_Raw(benchmark::State &state)
{
    Raw raw;
    ThrowStatusWrapper *st = raw.status();
    IStatement *statement = raw.prepare("insert into FP_VENTAS (FOLIO, ORDEN, FP, IMPORTE) values (?, ?, 1, ?)");
    IMessageMetadata *in = statement->getInputMetadata(st);
    std::vector<unsigned char> buffer(in->getMessageLength(st));
    ITransaction *transaction = raw.start(false);
    int n = 0;
    for (auto _ : state) {
        nextPayment(buffer, in, st);
        statement->execute(st, transaction, in, buffer.data(), nullptr, nullptr);
        if (++n % 100 == 0) {
            transaction->commit(st);
            transaction = raw.start(false);
        }
    }
    transaction->commit(st);
    in->release();
    statement->free(st);
}

// Registration happens before main(), but the functions run later, from RunSpecifiedBenchmarks().
// Each _Layer needs its _Raw in the same unit for the ratio to be meaningful.
BENCHMARK(BM_Select_Layer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Select_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Insert_Layer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Insert_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertInTransaction_Layer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertInTransaction_Raw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Takes the library's own options out of argv; an argument left over ends the program before a
    // directory or database exists.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const QString directory = Bench::makeDirectory();

    int rc = 0;
    try {
        InitDb::createDatabases(u"localhost"_s, directory, false);
        g_datos = Bench::database(directory, InitDb::OPERATIONS_FILE);
        {
            const auto datos = openDatos();
            seed(*datos);
        }
        g_nextFolio = 1;
        Bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const FbException &e) {
        // FbException does not derive from std::exception, so it needs this handler of its own;
        // formatStatus() turns its status vector into text that fits the buffer.
        char text[1024] = {};
        fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "bench_statements: %s\n", text);
        rc = 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_statements: %s\n", e.what());
        rc = 1;
    }
    benchmark::Shutdown();

    Bench::dropDatabases(directory);
    return rc;
}
