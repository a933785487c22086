// Judging a season of betting history: 10,000 bets over 30 day files of both services
// against their payout records, as the history window judges them on opening.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <random>
#include <vector>

#include "data/ClassErrorLog.h"
#include "desk/history/ClassTekichuHantei.h"
#include "desk/history/ClassTohyoRireki.h"
#include "desk/history/UnitRirekiDayFile.h"
#include "platform/AppPaths.h"
#include "platform/AtomicSave.h"
#include "platform/Sjis.h"
#include "tests/desk/history/support/HistoryFixture.h"

using namespace HistoryFixture;

namespace {

// Generates payout records and bet lines for the same 30 days and courses, then times judging the
// one against the other. TSeason writes the two payout files to disk but keeps the day files in
// memory as well, because judging replaces them on disk. BM_JudgeSeason puts them back before each
// round and goes through the files; BM_JudgeLinesInMemory passes the decoded lines straight to the
// judge. Both share one season, built on the first call of Season().
constexpr int kDays = 30;
constexpr int kBets = 10000;
constexpr int kJraCourses[] = {5, 6, 9};
constexpr int kNarCourses[] = {44, 45};

struct TSeason {
    QTemporaryDir dir;
    QString dbDir;
    QString logDir;
    std::vector<std::pair<QString, QByteArray>> dayFiles; // path, bytes as collected
    std::unique_ptr<TErrorLog> log;

    TSeason() {
        AppPaths::SetAppDir(dir.path());
        log = std::make_unique<TErrorLog>();
        // The log belongs to a temporary folder, so it is told not to save itself when it is
        // freed.
        log->SaveOnFree = false;
        dbDir = dir.path() + QStringLiteral("/db");
        logDir = dir.path() + QStringLiteral("/TohyoLog");
        std::mt19937 rng(2024);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // Makes an 18-character mark string with '1' at randomly drawn places among the first
        // runners positions. A place can be drawn twice, so count is an upper limit: draws 4, 4
        // and 9 mark two horses. A count of 0 leaves the string all zeros.
        auto horses = [&](int count, int runners) {
            QString m(18, QLatin1Char('0'));
            for (int i = 0; i < count; ++i)
                m[pick(runners)] = QLatin1Char('1');
            return m;
        };

        QList<QByteArray> jra;
        QList<QByteArray> nar;
        const QDate first(2024, 4, 6);
        for (int d = 0; d < kDays; ++d) {
            const QByteArray ymd = first.addDays(d).toString(QStringLiteral("yyyyMMdd")).toLatin1();
            // Builds one race's payout line for the day in ymd. The numbers of a combination come
            // from separate ranges, such as 1 to 4 and 5 to 8 in slot 3, so they cannot repeat and
            // stand in ascending order.
            auto race = [&](int course, int r) {
                TPayoutRecord p(ymd, course, r);
                p.Runners(16)
                    .Slot(1, 0, {1 + pick(16)}, 100 + pick(5000))
                    .Slot(2, 0, {1 + pick(16)}, 100 + pick(900))
                    .Slot(3, 0, {1 + pick(4), 5 + pick(4)}, 300 + pick(9000))
                    .Slot(4, 0, {1 + pick(8), 9 + pick(8)}, 300 + pick(90000))
                    .Slot(5, 0, {1 + pick(8), 9 + pick(8)}, 150 + pick(9000))
                    .Slot(6, 0, {1 + pick(8), 9 + pick(8)}, 500 + pick(90000))
                    .Slot(7, 0, {1 + pick(5), 6 + pick(5), 11 + pick(5)}, 900 + pick(900000))
                    .Slot(8, 0, {1 + pick(5), 6 + pick(5), 11 + pick(5)}, 1500 + pick(9000000));
                // About one race in ten also has refunds and a scratched horse, so that the judge
                // meets those cases too.
                if (pick(10) == 0)
                    p.Refund(6).Refund(8).ScratchedHorse(1 + pick(16));
                return p.Line();
            };
            for (int c : kJraCourses)
                for (int r = 1; r <= 12; ++r)
                    jra.append(race(c, r));
            for (int c : kNarCourses)
                for (int r = 1; r <= 12; ++r)
                    nar.append(race(c, r));
        }
        WritePayoutFile(dbDir, false, jra);
        WritePayoutFile(dbDir, true, nar);

        // The bets of a day file, in voting order (a few bets a race).
        struct Shape {
            // type and method go into the bet as they are; c1, c2 and c3 say how many marks to
            // draw for m1, m2 and m3.
            int type;
            const char *method;
            int c1, c2, c3, multi;
        };
        const Shape shapes[] = {{1, "0", 1, 0, 0, 0}, {4, "2", 5, 0, 0, 0}, {5, "3", 1, 0, 4, 0},
                                {6, "1", 3, 3, 0, 1}, {7, "2", 6, 0, 0, 0}, {8, "3", 1, 0, 6, 1},
                                {8, "1", 3, 4, 5, 0}, {3, "3", 1, 0, 3, 0}};
        QMap<QString, QByteArray> files;
        for (int i = 0; i < kBets; ++i) {
            // Three bets in ten are local. The flag also picks the tag, the course list and the
            // kind of day file, which have to agree for a bet to find its payouts.
            const bool local = pick(10) < 3;
            TBet bet;
            const int day = pick(kDays);
            bet.raceDate = first.addDays(day).toString(QStringLiteral("yyyyMMdd"));
            bet.tag = QString::fromLatin1(local ? "SIRKALOG001" : "VEDEVADE001");
            bet.course = QString::asprintf("%.2d", local ? kNarCourses[pick(2)] : kJraCourses[pick(3)]);
            bet.race = QString::asprintf("%.2d", 1 + pick(12));
            // The 8 is the number of entries in shapes and must follow it when one is added or
            // removed.
            const Shape &s = shapes[pick(8)];
            bet.betType = s.type;
            bet.method = QString::fromLatin1(s.method);
            // Type 3 draws from 1 to 8, the same range as the numbers in payout slot 3; the other
            // types draw from 1 to 16.
            const int limit = s.type == 3 ? 8 : 16;
            bet.m1 = horses(s.c1, limit);
            bet.m2 = horses(s.c2, limit);
            bet.m3 = horses(s.c3, limit);
            bet.multi = s.multi;
            bet.units = 1 + pick(50);
            const QString path = TohyoRireki::DayFilePath(
                logDir, local ? TohyoRireki::DayKind::Nar : TohyoRireki::DayKind::Jra, first.addDays(day));
            // The first bet for a path creates its empty entry, and later ones are appended, which
            // keeps them in the order they were made.
            files[path] += Sjis::Encode(bet.Line()) + "\r\n";
        }
        for (auto it = files.begin(); it != files.end(); ++it)
            dayFiles.emplace_back(it.key(), it.value());
    }

    // Puts the unjudged bytes back on disk. Without this, the second round would read lines that
    // the first had already judged.
    void Restore() const {
        for (const auto &[path, bytes] : dayFiles)
            AtomicSave::Write(path, bytes);
    }
};

TSeason &Season() {
    static TSeason season;
    return season;
}

// Read, judge and atomically replace every day file: one judging run.
void BM_JudgeSeason(benchmark::State &state) {
    TSeason &s = Season();
    qint64 judged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Restore();
        state.ResumeTiming();
        // A new judge each round, so that reading the payout files is part of each judging run.
        TTekichuHantei hantei(*s.log, s.dbDir);
        for (const auto &file : s.dayFiles)
            judged += RirekiDayFile::JudgeDayFile(file.first, hantei).size();
        benchmark::DoNotOptimize(judged);
        // Two scans are expected, one for the JRA payout file and one for the local one, however
        // many day files there are.
        if (hantei.Payouts().ScanCount() != 2)
            state.SkipWithError("a payout file was read more than once");
    }
    state.counters["day files"] = static_cast<double>(s.dayFiles.size());
    state.counters["bets"] = kBets;
}
BENCHMARK(BM_JudgeSeason)->Unit(benchmark::kMillisecond);

// The judgment alone over the same lines in memory (no file reading or writing).
void BM_JudgeLinesInMemory(benchmark::State &state) {
    TSeason &s = Season();
    QStringList lines;
    // Splitting at the line feed leaves a carriage return at the end of each line, which
    // chopped(1) removes. The empty piece after the last line feed is skipped.
    for (const auto &file : s.dayFiles)
        for (const QByteArray &l : file.second.split('\n'))
            if (!l.isEmpty())
                lines.append(Sjis::Decode(l.chopped(1)));
    for (auto _ : state) {
        TTekichuHantei hantei(*s.log, s.dbDir);
        qint64 size = 0;
        for (const QString &l : lines)
            size += hantei.HanteiTekichu(l).size();
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_JudgeLinesInMemory)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
