// Mutated workbooks through the workbook reader, for a build with AddressSanitizer and
// UndefinedBehaviorSanitizer (tests/fuzz/run.sh). Each round takes one of the seed workbooks,
// alters it (bytes of the file, or bytes of one part inside an .xlsx package), and opens it as
// the programs do: an .xlsx in this process, an .xls through the reader program. The .xls
// records the reader program parses itself are also read here, so that they run under the
// sanitizers in this process too.
//
// A sanitizer report of this process stops it (the script shows the report). A report of the
// reader program is read from the report folder: inside FreeXL it is a fault of that library,
// contained in its process and counted; anywhere else it is ours, and its input is kept.

#include <zip.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/xlsx/workbook.h"
#include "platform/xlsx/workbook_p.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct Options
{
    int seconds = 60;
    quint32 seed = 0;
    QString reports; ///< the sanitizers' log folder (their log_path points into it)
    QString findings; ///< where inputs that found a fault of ours are kept
    QStringList seeds;
};

class Mutator
{
public:
    explicit Mutator(quint32 seed)
        : m_random(seed)
    {
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    /// One to eight changes: bits, bytes, boundary values, cuts, copies, removals, insertions.
    QByteArray mutate(QByteArray bytes)
    {
        const int changes = 1 + below(8);
        for (int i = 0; i < changes && !bytes.isEmpty(); ++i) {
            const int at = below(static_cast<int>(bytes.size()));
            switch (below(7)) {
            case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1 << below(8))); break;
            case 1: bytes[at] = static_cast<char>(below(256)); break;
            case 2: {
                static const char boundary[] = { 0, 1, 0x7F, static_cast<char>(0x80), static_cast<char>(0xFF) };
                for (int k = 0; k < 1 + below(4) && at + k < bytes.size(); ++k)
                    bytes[at + k] = boundary[below(5)];
                break;
            }
            case 3: bytes.truncate(at); break;
            case 4: {
                const int length = 1 + below(64);
                bytes.insert(below(static_cast<int>(bytes.size())), bytes.mid(at, length));
                break;
            }
            case 5: bytes.remove(at, 1 + below(16)); break;
            default: {
                QByteArray noise;
                for (int k = 0; k < 1 + below(16); ++k)
                    noise.append(static_cast<char>(below(256)));
                bytes.insert(at, noise);
                break;
            }
            }
        }
        return bytes;
    }

private:
    std::mt19937 m_random;
};

/// The parts of a package, to alter one of them and zip them again.
std::vector<std::pair<QByteArray, QByteArray>> unzip(const QString &path)
{
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_file_t *file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!file || zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            continue;
        QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        parts.emplace_back(stat.name, bytes);
    }
    zip_discard(zip);
    return parts;
}

bool writeZip(const QString &path, const std::vector<std::pair<QByteArray, QByteArray>> &parts)
{
    QFile::remove(path);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto &[name, bytes] : parts) {
        zip_source_t *source = zip_source_buffer(zip, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        if (!source || zip_file_add(zip, name.constData(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

/// What a report found and the first frame outside the sanitizer's own interceptors, as
/// "stack-buffer-underflow at libfreexl.so.1+0x253d": where the fault is.
QString faultFrame(const QByteArray &report)
{
    QString kind;
    for (const QByteArray &line : report.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (kind.isEmpty() && trimmed.contains("Sanitizer: "))
            kind = QString::fromUtf8(trimmed.mid(trimmed.indexOf("Sanitizer: ") + 11)).section(u' ', 0, 0);
        if (!trimmed.startsWith("#") || trimmed.contains("sanitizer_common") || trimmed.contains("libasan")
            || trimmed.contains("libubsan"))
            continue;
        // "#1 0x7f..  (/lib/x86_64-linux-gnu/libfreexl.so.1+0x253d)" or "#4 0x55.. in function file:line"
        QString where = QString::fromUtf8(trimmed);
        if (where.contains(u" in "_s))
            where = where.section(u" in "_s, 1);
        else if (where.contains(u'('))
            where = where.section(u'(', -1).section(u')', 0, 0).section(u'/', -1);
        return kind + u" at "_s + where;
    }
    return kind + u" at "_s + QString::fromUtf8(report.left(120));
}

Options parse(const QStringList &arguments)
{
    Options o;
    o.seed = static_cast<quint32>(QDateTime::currentMSecsSinceEpoch());
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const QString next = i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (a == u"--seconds"_s) {
            o.seconds = next.toInt();
            ++i;
        } else if (a == u"--seed"_s) {
            o.seed = next.toUInt();
            ++i;
        } else if (a == u"--reports"_s) {
            o.reports = next;
            ++i;
        } else if (a == u"--findings"_s) {
            o.findings = next;
            ++i;
        } else {
            o.seeds << a;
        }
    }
    return o;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    if (options.seeds.isEmpty() || options.reports.isEmpty() || options.findings.isEmpty()) {
        std::fprintf(stderr,
            "usage: fuzz_workbook --reports DIR --findings DIR [--seconds N] [--seed S] SEED.xls|SEED.xlsx...\n");
        return 2;
    }
    std::printf("seed %u, %d s\n", options.seed, options.seconds);
    QDir().mkpath(options.findings);
    QTemporaryDir work;
    Mutator mutator(options.seed);

    struct Seed
    {
        QString suffix;
        QByteArray bytes;
        std::vector<std::pair<QByteArray, QByteArray>> parts; ///< an .xlsx's parts
    };
    std::vector<Seed> seeds;
    for (const QString &path : options.seeds) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 2;
        }
        Seed s { QFileInfo(path).suffix().toLower(), file.readAll(), {} };
        if (s.suffix == u"xlsx"_s)
            s.parts = unzip(path);
        seeds.push_back(std::move(s));
    }

    std::map<QString, int> outcomes; // "xls: Damaged" -> rounds
    std::map<QString, int> containedFaults; // first frame inside FreeXL -> reports
    int ours = 0;
    int rounds = 0;
    std::set<QString> seenReports;
    const QString ownReportSuffix = u"."_s + QString::number(QCoreApplication::applicationPid());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(options.seconds) * 1000) {
        ++rounds;
        const Seed &seed = seeds[static_cast<size_t>(mutator.below(static_cast<int>(seeds.size())))];
        const QString input = work.filePath(u"round."_s + seed.suffix);
        QByteArray written;
        if (!seed.parts.empty() && mutator.below(2) == 0) {
            std::vector<std::pair<QByteArray, QByteArray>> parts = seed.parts;
            auto &part = parts[static_cast<size_t>(mutator.below(static_cast<int>(parts.size())))];
            part.second = mutator.mutate(part.second);
            if (!writeZip(input, parts))
                continue;
        } else if (!writeFile(input, mutator.mutate(seed.bytes))) {
            return 2;
        }

        QString outcome = u"read"_s;
        try {
            Xlsx::Workbook::open(input);
        } catch (const Xlsx::Error &e) {
            outcome = QString::number(static_cast<int>(e.kind()));
        }
        ++outcomes[seed.suffix + u": "_s + outcome];
        if (seed.suffix == u"xls"_s) {
            Xlsx::Workbook records;
            try {
                Xlsx::Detail::readBiffResults(input, records);
            } catch (const Xlsx::Error &) {
            }
        }

        // Reports of the reader program: FreeXL's are contained; any other is ours.
        for (const QFileInfo &report : QDir(options.reports).entryInfoList(QDir::Files)) {
            if (seenReports.count(report.fileName()) || report.fileName().endsWith(ownReportSuffix))
                continue;
            seenReports.insert(report.fileName());
            QFile file(report.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = file.readAll();
            const QString frame = faultFrame(text);
            if (frame.contains(u"libfreexl"_s)) {
                ++containedFaults[frame];
                continue;
            }
            ++ours;
            const QString kept = QDir(options.findings).filePath(u"round%1.%2"_s.arg(rounds).arg(seed.suffix));
            QFile::copy(input, kept);
            QFile::copy(report.filePath(), kept + u".report"_s);
            std::printf("FAULT OF OURS in the reader program, input %s:\n%s\n", qPrintable(kept), text.constData());
        }
    }

    std::printf("%d rounds in %lld ms\n", rounds, static_cast<long long>(clock.elapsed()));
    std::printf("outcomes (0 unreadable, 1 empty, 2 not a workbook, 3 damaged, 4 protected, 5 too large):\n");
    for (const auto &[what, count] : outcomes)
        std::printf("  %-16s %d\n", qPrintable(what), count);
    std::printf("sanitizer reports inside FreeXL, contained in the reader program: %d\n",
        [&] {
            int n = 0;
            for (const auto &[frame, count] : containedFaults)
                n += count;
            return n;
        }());
    for (const auto &[frame, count] : containedFaults)
        std::printf("  %-40s %d\n", qPrintable(frame), count);
    std::printf("faults of ours: %d\n", ours);
    return ours == 0 ? 0 : 1;
}
