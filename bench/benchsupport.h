#pragma once

// What every bench shares: a directory of its own on the local server for a fresh pair of
// databases, the databases dropped afterwards, and timing of report pages.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QString>

#include "platform/fb/connection.h"
#include "platform/print/report.h"

namespace Bench {

using Clock = std::chrono::steady_clock;

/// A new directory under /tmp/zorvel-tests that the server process may create databases in.
QString makeDirectory();

/// The connection string of `file` (InitDb::CATALOG_FILE or OPERATIONS_FILE) in `directory`.
QString database(const QString &directory, const QString &file);

/// Drops both databases and removes the (then empty) directory. A run that failed early may have
/// created neither, so errors are ignored. Only the owner login that created them may drop them.
void dropDatabases(const QString &directory, const Fb::Login &login = Fb::Login::owner());

double secondsSince(Clock::time_point start);

/// Seeds rows `first` .. `first + rows - 1` through `block`, an execute block over
/// :FROM .. :FROM + :N - 1, `chunk` rows a statement; `params` are added to each.
void seedInChunks(
    Fb::Connection &db, const QString &block, int first, int rows, int chunk, const Fb::Params &params = {});

/// The peak resident set of this process so far.
long peakKilobytes();
/// The middle of `times` (of an even count, the upper of the two middle ones).
double median(std::vector<double> times);

/// Times the first page and counts the pages handed on.
class TimedSink final : public Print::PageSink
{
public:
    TimedSink(Print::PageSink &next, Clock::time_point start);
    bool page(const Print::Page &page) override;
    double first() const { return m_first; }
    int pages() const { return m_pages; }

private:
    Print::PageSink &m_next;
    Clock::time_point m_start;
    double m_first = 0;
    int m_pages = 0;
};

/// The console report, then for every pair BM_X_Layer / BM_X_Raw measured in the run the ratio
/// of their real times: what our code costs over the raw floor of the same statements.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    std::map<std::string, double> m_realTimes;
};

} // namespace Bench
