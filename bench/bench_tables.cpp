// Import of a generated day through the JRA record writers, in the rhythm of the read
// loops: masters (shuffled jockey records, merged once at the file's end, timed beside a
// plain copy of the same bytes), a full day of odds and payouts (3 meetings of 12 races, four announcements of
// each race in shuffled order), and the quick odds fetch of every race of the day.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <unistd.h>
#include <vector>

#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/ClassTablesJV.h"
#include "data/UnitRecord.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

namespace {

const QDate kDay(2024, 6, 2);

struct Ground {
    QTemporaryDir dir;
    std::unique_ptr<TRecordStore> store;
    Ground() {
        AppPaths::SetAppDir(dir.path());
        Clock::SetNow(QDateTime(kDay, QTime(10, 0)));
        store = std::make_unique<TRecordStore>(dir.filePath("db"));
        store->OpenAll();
    }
};

QList<QByteArray> ShuffledJockeys(int count) {
    QList<QByteArray> records;
    for (int code = 0; code < count; ++code)
        records << TRecordBuilder("KS").Head('1', "20240601").SetNumber(12, 5, code).Set(17, "0").Build();
    std::shuffle(records.begin(), records.end(), std::mt19937(7));
    return records;
}

// Every odds and payout record of a day, grouped by type as the component's files are.
QList<QByteArray> DayOfOdds() {
    QList<QByteArray> records;
    std::mt19937 rng(11);
    for (const char *type : {"O1", "O2", "O3", "O4", "O5", "O6", "HR"}) {
        QList<QByteArray> ofType;
        for (int course : {5, 6, 9}) {
            for (int race = 1; race <= 12; ++race) {
                for (int minute = 0; minute < 4; ++minute) {
                    ofType << TRecordBuilder(type)
                                  .Head('1', "20240602")
                                  .Race("20240602", course, race)
                                  .SetNumber(28, 8, 6020900 + minute * 10)
                                  .Build();
                }
            }
        }
        std::shuffle(ofType.begin(), ofType.end(), rng);
        records += ofType;
    }
    return records;
}

// The stored-data read loop: close and reopen at each file's end, and every 500 records for
// the odds and payout types (records of the fixed-length files are merged once a file).
void StoredLoop(TJVTables &tables, const QList<QByteArray> &records) {
    QByteArray type;
    int pending = 0;
    for (const QByteArray &rec : records) {
        const QByteArray t = JVRecord::RecordType(rec);
        if (t != type) {
            if (!type.isEmpty())
                tables.CloseTable(type);
            type = t;
            tables.OpenTable(type);
            pending = 0;
        }
        tables.ReflectRecord(rec);
        if (++pending == 500 && !tables.IsRecordFileType(type)) {
            tables.CloseTable(type);
            tables.OpenTable(type);
            pending = 0;
        }
    }
    tables.CloseTable(type);
}

// Each iteration: a fresh application folder, then the records through the stored loop.
// Only the loop is timed: the folder is made and removed (with the files the loop wrote)
// while the clock is stopped.
void TimeStoredLoop(benchmark::State &state, const QList<QByteArray> &records) {
    qint64 bytes = 0;
    for (const QByteArray &r : records)
        bytes += r.size();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Ground> ground(std::in_place);
        std::optional<TJVTables> tables(std::in_place, *ground->store);
        state.ResumeTiming();
        StoredLoop(*tables, records);
        state.PauseTiming();
        tables.reset();
        ground.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records.size());
    state.SetBytesProcessed(state.iterations() * bytes);
}

// CPU time of the process (user and system) and wall time, in milliseconds.
struct Clocks {
    double cpu = 0;
    double wall = 0;
    static Clocks Now() {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        const auto wall = std::chrono::steady_clock::now().time_since_epoch();
        return {cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6, std::chrono::duration<double, std::milli>(wall).count()};
    }
    Clocks operator-(const Clocks &o) const { return {cpu - o.cpu, wall - o.wall}; }
};

// The yardstick: a plain copy of a file of the same bytes on the same disk, as cp does it
// (reads and writes of 128 KiB, no sync), the source in the page cache.
Clocks TimeCopy(const QString &from, const QString &to) {
    const Clocks start = Clocks::Now();
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(128 * 1024);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n <= 0 || ::write(out, buffer.data(), static_cast<size_t>(n)) != n)
            break;
    }
    ::close(out);
    ::close(in);
    return Clocks::Now() - start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// The master import against the copy of the same bytes, both measured in every round of the
// same run: the counters give the medians of five rounds (milliseconds) and of the per-round
// ratios import / copy, CPU and wall. The goal is cpu_ratio <= 3 and wall_ratio <= 5.
void BM_ShuffledJockeys(benchmark::State &state) {
    const QList<QByteArray> records = ShuffledJockeys(static_cast<int>(state.range(0)));
    QTemporaryDir copyDir; // beside the grounds, on the same disk
    const QString source = copyDir.filePath("source.DAT");
    const QString copy = copyDir.filePath("copy.DAT");
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        for (const QByteArray &r : records)
            f.write(r);
    }
    qint64 bytes = 0;
    for (const QByteArray &r : records)
        bytes += r.size();
    TimeCopy(source, copy); // the source's pages read once
    std::vector<double> importCpu, importWall, copyCpu, copyWall, cpuRatio, wallRatio;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Ground> ground(std::in_place);
        std::optional<TJVTables> tables(std::in_place, *ground->store);
        QFile::remove(copy);
        state.ResumeTiming();
        const Clocks start = Clocks::Now();
        StoredLoop(*tables, records);
        const Clocks import = Clocks::Now() - start;
        state.PauseTiming();
        const Clocks plain = TimeCopy(source, copy);
        tables.reset();
        ground.reset();
        state.SetIterationTime(import.wall / 1e3);
        importCpu.push_back(import.cpu);
        importWall.push_back(import.wall);
        copyCpu.push_back(plain.cpu);
        copyWall.push_back(plain.wall);
        cpuRatio.push_back(import.cpu / std::max(plain.cpu, 1e-3));
        wallRatio.push_back(import.wall / std::max(plain.wall, 1e-3));
        state.ResumeTiming();
    }
    state.counters["import_cpu_ms"] = Median(importCpu);
    state.counters["import_wall_ms"] = Median(importWall);
    state.counters["copy_cpu_ms"] = Median(copyCpu);
    state.counters["copy_wall_ms"] = Median(copyWall);
    state.counters["cpu_ratio"] = Median(cpuRatio);
    state.counters["wall_ratio"] = Median(wallRatio);
    state.SetItemsProcessed(state.iterations() * records.size());
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ShuffledJockeys)->Arg(2000)->Arg(8000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DayOfOdds(benchmark::State &state) { TimeStoredLoop(state, DayOfOdds()); }
BENCHMARK(BM_DayOfOdds)->Unit(benchmark::kMillisecond)->UseRealTime();

// The odds button on every race of the day: one quick fetch of O1 to O6 per race into
// files that already hold the day's odds.
void BM_QuickOddsOfEveryRace(benchmark::State &state) {
    const QList<QByteArray> day = DayOfOdds();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Ground> ground(std::in_place);
        std::optional<TJVTables> owned(std::in_place, *ground->store);
        TJVTables &tables = *owned;
        StoredLoop(tables, day);
        state.ResumeTiming();
        for (int course : {5, 6, 9}) {
            for (int race = 1; race <= 12; ++race) {
                tables.ClearSokuho();
                for (const char *type : {"O1", "O2", "O3", "O4", "O5", "O6"}) {
                    const QByteArray rec =
                        TRecordBuilder(type).Head('1', "20240602").Race("20240602", course, race).Set(28, "06021100").Build();
                    tables.ReflectSokuhoRecord(rec);
                    tables.CloseTable(type);
                    tables.OpenTable(type);
                }
                tables.FlushDat();
            }
        }
        state.PauseTiming();
        owned.reset();
        ground.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 36 * 6);
}
BENCHMARK(BM_QuickOddsOfEveryRace)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
