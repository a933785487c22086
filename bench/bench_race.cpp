// Loading one race of a full generated day (race details, runners, quick data and the
// odds of every bet type), odds lookups, and building the largest combination table.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "data/ClassRace.h"
#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "platform/AppPaths.h"

namespace {

// Writes a day of races to a temporary folder and times reading it back through TRace. Day puts
// race and runner records into the store and odds lines into one set of files per service; the
// benchmarks share it through TheDay(). Two of them time the loading itself, two load a race first
// and time its trifecta lookups. The last needs no files and makes a combination table from marks
// alone.
const QByteArray kYmd = "20240602";
constexpr int kRunners = 16;

QByteArray Digits(int value, int len) { return QByteArray::number(value).rightJustified(len, '0'); }

// One JRA day of three meetings and one local day of three, 12 races each, every race
// with 16 runners and full odds lines.
class Day {
public:
    Day() {
        // Set before the files are written, so that the application folder is the temporary one by
        // the time a race is loaded; the destructor sets it back to empty.
        AppPaths::SetAppDir(dir_.path());
        store_ = std::make_unique<TRecordStore>(dir_.path() + "/db");
        store_->OpenAll();
        for (bool local : {false, true}) {
            const int courses[3] = {local ? 42 : 5, local ? 44 : 6, local ? 47 : 9};
            // Indexed by the odds file number 1 to 6, so entry 0 stays empty. Each list collects 3
            // courses × 12 races = 36 lines.
            QList<QByteArray> lines[7];
            for (int course : courses) {
                for (int race = 1; race <= 12; ++race) {
                    AddRace(course, race);
                    for (int file = 1; file <= 6; ++file)
                        lines[file] << OddsLine(file, course, race);
                }
            }
            for (int file = 1; file <= 6; ++file)
                Write(QStringLiteral("db/%1/O%2.DAT").arg(local ? "NAR" : "JRA").arg(file), lines[file]);
        }
        store_->RA().Commit();
        store_->SE().Commit();
        TRecordBuilder we("WE", 42);
        we.Race(kYmd, 6, 0).Set(30, "09001111");
        // Quick data is written for course 06 alone, the course that BM_LoadRaceJRA loads.
        Write("Sokuho/" + kYmd + "/WE06.dat", {we.Build()});
    }
    ~Day() { AppPaths::SetAppDir(QString()); }

    TRecordStore *Store() { return store_.get(); }

private:
    void AddRace(int course, int race) {
        TRecordBuilder ra("RA");
        ra.Head('2', "20240601").Race(kYmd, course, race).SetNumber(882, 2, kRunners).Set(874, "1550");
        ra.SetNumber(706, 2, 17).SetNumber(698, 4, 1600).SetText(33, 60, QStringLiteral("ベンチマーク特別"));
        store_->RA().Put(ra.Build());
        for (int h = 1; h <= kRunners; ++h) {
            TRecordBuilder se("SE");
            // Two neighbouring horses share the number at 28: horses 1 and 2 get 1, horses 15 and
            // 16 get 8.
            se.Head('2', "20240601").Race(kYmd, course, race).SetNumber(28, 1, (h + 1) / 2).SetNumber(29, 2, h);
            se.SetText(41, 36, QStringLiteral("ウマ") + QString::number(h)).Set(80, "0").Set(81, "03").Set(289, "560");
            store_->SE().Put(se.Build());
        }
    }

    static QByteArray OddsLine(int file, int course, int race) {
        // Record length for each odds file number; entry 0 is a filler, so that file can be the
        // index.
        static const int kLengths[7] = {0, 962, 2042, 2654, 4031, 12293, 83285};
        TRecordBuilder b(QByteArray("O") + QByteArray::number(file), kLengths[file]);
        b.Head('1', "20240601").Race(kYmd, course, race);
        int i = 0;
        // Sets the next entry of a packed list. The counter i goes up with each call, so entries
        // lie side by side in the order of the loops: in file 1 the pair 1-1 goes to 604, 1-2 to
        // 613 and 8-8 to 604 + 9 * 35 = 919. The entry must be exactly width characters long.
        auto put = [&](int start, int width, const QByteArray &entry) { b.Set(start + width * i++, entry); };
        const int n = kRunners;
        if (file == 1) {
            b.Set(40, "777");
            for (int h = 1; h <= n; ++h)
                b.Set(44 + 8 * (h - 1), Digits(h, 2) + Digits(20 + h, 4) + Digits(h, 2));
            // An entry has 2 + 4 + 4 + 2 = 12 characters and its place follows from the horse
            // number, without the counter, which has to be still 0 for the pairs below.
            for (int h = 1; h <= n; ++h)
                b.Set(268 + 12 * (h - 1), Digits(h, 2) + Digits(11, 4) + Digits(15, 4) + Digits(h, 2));
            for (int f1 = 1; f1 <= 8; ++f1)
                for (int f2 = f1; f2 <= 8; ++f2)
                    put(604, 9, Digits(f1, 1) + Digits(f2, 1) + Digits(100, 5) + "01");
        } else if (file <= 3) {
            // Unordered pairs, the smaller number first: 16 × 15 / 2 = 120 entries. File 2 has one
            // odds field of six digits, file 3 has two of five, which makes the widths 13 and 17.
            for (int a = 1; a <= n; ++a)
                for (int c = a + 1; c <= n; ++c)
                    put(41, file == 2 ? 13 : 17,
                        Digits(a, 2) + Digits(c, 2) + (file == 2 ? Digits(a * c, 6) : Digits(a * c, 5) + Digits(a * c + 9, 5)) +
                            "001");
        } else if (file == 4) {
            for (int a = 1; a <= n; ++a)
                for (int c = 1; c <= n; ++c)
                    if (a != c)
                        put(41, 13, Digits(a, 2) + Digits(c, 2) + Digits(a * c, 6) + "001");
        } else if (file == 5) {
            for (int a = 1; a <= n; ++a)
                for (int c = a + 1; c <= n; ++c)
                    for (int d = c + 1; d <= n; ++d)
                        put(41, 15, Digits(a, 2) + Digits(c, 2) + Digits(d, 2) + Digits(a * c * d, 6) + "001");
        } else {
            // Ordered triples: 16 × 15 × 14 = 3,360 entries. The odds are the product of the three
            // numbers, so 16, 15, 14 gives 3360, well within seven digits.
            for (int a = 1; a <= n; ++a)
                for (int c = 1; c <= n; ++c)
                    for (int d = 1; d <= n; ++d)
                        if (a != c && c != d && a != d)
                            put(41, 17, Digits(a, 2) + Digits(c, 2) + Digits(d, 2) + Digits(a * c * d, 7) + "0001");
        }
        QByteArray line = b.Build();
        // Takes the line end off again, because Write adds one to each line.
        line.chop(2);
        return line;
    }

    void Write(const QString &relative, const QList<QByteArray> &lines) {
        const QString path = dir_.path() + "/" + relative;
        // Cuts the file name off the path, so that mkpath creates the folders above the file.
        QDir().mkpath(path.section('/', 0, -2));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (const QByteArray &line : lines)
            f.write(line + "\r\n");
    }

    QTemporaryDir dir_;
    std::unique_ptr<TRecordStore> store_;
};

Day &TheDay() {
    static Day day;
    return day;
}

// What the race card does for a JRA race: details, runners, quick data, all odds.
void BM_LoadRaceJRA(benchmark::State &state) {
    // One TRace serves all rounds; SetRace at the top of the round names the race again before the
    // loads.
    TRace race(TheDay().Store());
    for (auto _ : state) {
        race.SetRace(QDate(2024, 6, 2), "06", 7);
        // The results are joined with |=, so a nonzero code from one load is still seen after the
        // later ones succeed.
        int r = race.LoadRaceInfoFromText();
        r |= race.LoadSEFromText();
        r |= race.LoadSokuhoRaceData();
        r |= race.LoadSokuhoUmaData();
        r |= race.LoadJRAOdds();
        if (r != 0)
            state.SkipWithError("load failed");
        // The last trifecta entry of the race's line, so the load has to have reached the end of
        // it.
        benchmark::DoNotOptimize(race.Odds().Value(8, 16, 15, 14));
    }
}
BENCHMARK(BM_LoadRaceJRA)->Unit(benchmark::kMillisecond);

// The last race of the day in the local folder (its line is near the end of each file).
void BM_LoadRaceNAR(benchmark::State &state) {
    TRace race(TheDay().Store());
    for (auto _ : state) {
        race.SetRace(QDate(2024, 6, 2), "47", 12);
        int r = race.LoadRaceInfoFromText();
        r |= race.LoadSEFromText();
        r |= race.LoadNAROdds();
        if (r != 0)
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadRaceNAR)->Unit(benchmark::kMillisecond);

// Every trifecta lookup of a loaded race.
void BM_GetOddsTrifecta(benchmark::State &state) {
    TRace race(TheDay().Store());
    race.SetRace(QDate(2024, 6, 2), "06", 7);
    race.LoadRaceInfoFromText();
    race.LoadJRAOdds();
    double odds = 0;
    QString text;
    for (auto _ : state) {
        for (int a = 1; a <= 16; ++a)
            for (int b = 1; b <= 16; ++b)
                for (int c = 1; c <= 16; ++c)
                    if (a != b && b != c && a != c)
                        race.GetOdds(8, a, b, c, odds, text);
        benchmark::DoNotOptimize(odds);
    }
    // Counts the lookups that pass the test for different runners: 3,360 a round.
    state.SetItemsProcessed(state.iterations() * 16 * 15 * 14);
}
BENCHMARK(BM_GetOddsTrifecta)->Unit(benchmark::kMicrosecond);

// The same lookups without the combination text: the cell index alone.
void BM_OddsCellTrifecta(benchmark::State &state) {
    TRace race(TheDay().Store());
    race.SetRace(QDate(2024, 6, 2), "06", 7);
    race.LoadRaceInfoFromText();
    race.LoadJRAOdds();
    const TRaceOdds &odds = race.Odds();
    for (auto _ : state) {
        // Adding the values up makes each lookup count towards a result that is used, so the
        // compiler cannot drop it.
        qint64 sum = 0;
        for (int a = 1; a <= 16; ++a)
            for (int b = 1; b <= 16; ++b)
                for (int c = 1; c <= 16; ++c)
                    if (a != b && b != c && a != c)
                        sum += odds.Value(8, a, b, c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 16 * 15 * 14);
}
BENCHMARK(BM_OddsCellTrifecta)->Unit(benchmark::kMicrosecond);

// The largest combination table: trifecta of 18 runners marked in every place.
void BM_MakeKaimeTrifecta18(benchmark::State &state) {
    TRaceKaime table;
    // All 25 entries are marked, more than the 18 runners passed to Make.
    std::array<TRunnerMarks, 25> marks{};
    for (auto &m : marks)
        m = {1, 1, 1};
    for (auto _ : state)
        benchmark::DoNotOptimize(table.Make(6, 0, 18, marks));
    // 18 × 17 × 16 = 4,896. As the same table is made again in each round, this would also show
    // rows piling up from one round to the next.
    if (table.Count() != 4896)
        state.SkipWithError("wrong row count");
}
BENCHMARK(BM_MakeKaimeTrifecta18)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
