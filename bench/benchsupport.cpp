/*
 * Prepares scratch databases for benchmarks and measures what runs on them. The path from
 * makeDirectory goes to database() for each connection string and at the end to dropDatabases,
 * which attaches to each database to drop it. TimedSink times pages on their way to another sink,
 * while RatioReporter gathers times as runs are reported and compares them in Finalize.
 */
#include "bench/benchsupport.h"

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QUuid>

#include "platform/fb/error.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace Bench {

QString makeDirectory()
{
    // The server runs as its own user: it must be able to write there.
    const QString root = u"/tmp/zorvel-tests"_s;
    // The modes are set by chmod after creation, because the umask would cut them at mkdir. The
    // sticky bit keeps users from removing each other's entries.
    QDir().mkpath(root);
    ::chmod(root.toLocal8Bit().constData(), 01777);
    const QString directory = root + u"/bench-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(13) + u'/';
    QDir().mkpath(directory);
    ::chmod(directory.toLocal8Bit().constData(), 0777);
    return directory;
}

QString database(const QString &directory, const QString &file)
{
    return Fb::Connection::databaseString(u"localhost"_s, directory, file);
}

void dropDatabases(const QString &directory, const Fb::Login &login)
{
    // Each file has its own try, so a missing first database does not keep the second from being
    // dropped.
    for (const QString &file : { InitDb::CATALOG_FILE, InitDb::OPERATIONS_FILE }) {
        try {
            Fb::Connection c;
            c.open(database(directory, file), login);
            c.drop();
        } catch (const Fb::Error &) {
        }
    }
    QDir().rmdir(directory);
}

void seedInChunks(Fb::Connection &db, const QString &block, int first, int rows, int chunk, const Fb::Params &params)
{
    // `chunk` must be positive or the loop never ends. With first 1, rows 120000 and chunk 50000,
    // it starts at 1, 50001 and 100001, and the last N is 20000.
    for (int from = first; from < first + rows; from += chunk) {
        Fb::Params p { { u"FROM"_s, Fb::Value(from) }, { u"N"_s, Fb::Value(std::min(chunk, first + rows - from)) } };
        p.insert(p.end(), params.begin(), params.end());
        db.execute(block, p);
    }
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    // `times` must not be empty. Of 31 values this takes index 15.
    return times[times.size() / 2];
}

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TimedSink::TimedSink(Print::PageSink &next, Clock::time_point start)
    : m_next(next)
    , m_start(start)
{
}

bool TimedSink::page(const Print::Page &page)
{
    // The clock is read before the page is handed on, so the next sink's work on it is not
    // counted.
    if (m_pages++ == 0)
        m_first = secondsSince(m_start);
    return m_next.page(page);
}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Aggregates and failed runs are left out; a repeated name keeps its last time.
        if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            m_realTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    static const std::string LAYER = "_Layer";
    for (const auto &[name, layer] : m_realTimes) {
        const std::size_t at = name.find(LAYER);
        if (at == std::string::npos)
            continue;
        // BM_X_Layer/8 is looked up as BM_X_Raw/8, so arguments must match too.
        const std::string raw = name.substr(0, at) + "_Raw" + name.substr(at + LAYER.size());
        const auto floor = m_realTimes.find(raw);
        if (floor != m_realTimes.end() && floor->second > 0)
            std::printf("%-40s %6.2fx the raw floor\n", name.c_str(), layer / floor->second);
    }
}

} // namespace Bench
