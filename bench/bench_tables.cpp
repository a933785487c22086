// Import of a generated day through the JRA record writers, in the rhythm of the read
// loops: masters (shuffled jockey records, the table closed every 500 records and at the
// end), a full day of odds and payouts (3 meetings of 12 races, four announcements of
// each race in shuffled order), and the quick odds fetch of every race of the day.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <random>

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
void TimeStoredLoop(benchmark::State &state, const QList<QByteArray> &records) {
    qint64 bytes = 0;
    for (const QByteArray &r : records)
        bytes += r.size();
    for (auto _ : state) {
        state.PauseTiming();
        Ground ground;
        TJVTables tables(*ground.store);
        state.ResumeTiming();
        StoredLoop(tables, records);
    }
    state.SetItemsProcessed(state.iterations() * records.size());
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ShuffledJockeys(benchmark::State &state) {
    TimeStoredLoop(state, ShuffledJockeys(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ShuffledJockeys)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DayOfOdds(benchmark::State &state) { TimeStoredLoop(state, DayOfOdds()); }
BENCHMARK(BM_DayOfOdds)->Unit(benchmark::kMillisecond)->UseRealTime();

// The odds button on every race of the day: one quick fetch of O1 to O6 per race into
// files that already hold the day's odds.
void BM_QuickOddsOfEveryRace(benchmark::State &state) {
    const QList<QByteArray> day = DayOfOdds();
    for (auto _ : state) {
        state.PauseTiming();
        Ground ground;
        TJVTables tables(*ground.store);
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
    }
    state.SetItemsProcessed(state.iterations() * 36 * 6);
}
BENCHMARK(BM_QuickOddsOfEveryRace)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
