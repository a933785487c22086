// One refresh of the milestone list on a generated full day of both services: who runs
// today with what results, birthdays, milestone slots and selection, and the winning race
// of every achieved milestone (as the list asks for it).
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <random>

#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "desk/milestones/ClassCongratulations.h"
#include "platform/Clock.h"

namespace {

// Builds a record store in a temporary folder and times the milestone refresh over it. TFullDay
// writes the master records first, then races and runners whose jockey and trainer codes fall
// inside those masters, and commits the files. The benchmark then loads today's entries, refreshes
// the milestones and looks up the race behind each achieved one. Store, clock and list are shared
// through Day(), so the generated data is built once per process.
constexpr int kKS = 1200, kCH = 1000, kNK = 1500, kNC = 1300; // master records
constexpr int kRidingJRA = 130, kTrainingJRA = 200, kRidingNAR = 110, kTrainingNAR = 160;

struct TFullDay {
    // The order of these members matters: store takes its path from dir, and congrats takes the
    // address of store.
    QTemporaryDir dir;
    TRecordStore store{dir.path() + QStringLiteral("/db")};
    TCongratulations congrats{&store};
    int runnersToday = 0;
    int races = 0;

    TFullDay() {
        // Fixes "now" at 2 June 2024, 14:30. The birthday 0602 and the meetings dated 20240602
        // below count as today by this clock, so the dates have to change together.
        Clock::SetNow(QDateTime(QDate(2024, 6, 2), QTime(14, 30)));
        store.OpenAll();
        std::mt19937 rng(20240602);
        // Gives 0 to n - 1; n must be above zero. The fixed seed repeats the same day in each run.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

        // Puts one master record. The callers pass the field positions because they differ between
        // the four types; about one person in 300 gets today as birthday.
        auto master = [&](const QByteArray &type, int code, int shortPos, int honPos, int ruiPos, bool jump) {
            TRecordBuilder b(type);
            const bool birthday = pick(300) == 0;
            b.Head('1', "20240601")
                .SetNumber(12, 5, code)
                .Set(17, pick(20) == 0 ? "1" : "0")
                .SetNumber(34, 4, 1950 + pick(50))
                .Set(38, birthday ? QByteArray("0602") : QByteArray("0715"))
                .SetText(42, 34, QStringLiteral("騎手　名前"))
                .SetText(shortPos, 8, QStringLiteral("名前"));
            // Six numbers of six digits lie side by side in each block. For KS, honPos 1060 puts
            // them at 1060, 1066 and so on to 1090, and the jump block follows at 1096.
            for (int i = 0; i < 6; ++i) {
                b.SetNumber(honPos + 6 * i, 6, pick(60)).SetNumber(ruiPos + 6 * i, 6, pick(1500));
                if (jump)
                    b.SetNumber(honPos + 36 + 6 * i, 6, pick(3)).SetNumber(ruiPos + 36 + 6 * i, 6, pick(20));
            }
            store.File(type)->Put(b.Build());
        };
        for (int i = 1; i <= kKS; ++i)
            master("KS", i, 140, 1060, 3164, true);
        for (int i = 1; i <= kCH; ++i)
            master("CH", i, 106, 749, 2853, true);
        for (int i = 1; i <= kNK; ++i)
            master("NK", 30000 + i, 140, 1160, 4088, false);
        for (int i = 1; i <= kNC; ++i)
            master("NC", 30000 + i, 106, 729, 3657, false);

        // Three JRA meetings yesterday and today, three local meetings today (one ban'ei).
        struct Meeting { QByteArray date; int course; int races; int field; bool done; };
        const Meeting meetings[] = {
            {"20240601", 5, 12, 15, true}, {"20240601", 6, 12, 15, true}, {"20240601", 9, 12, 15, true},
            {"20240602", 5, 12, 15, false}, {"20240602", 6, 12, 15, false}, {"20240602", 9, 12, 15, false},
            {"20240602", 30, 11, 12, false}, {"20240602", 42, 11, 12, false}, {"20240602", 83, 11, 10, false},
        };
        for (const Meeting &m : meetings) {
            const bool jra = m.course <= 10;
            for (int race = 1; race <= m.races; ++race) {
                const bool today = m.date == "20240602";
                const bool finished = m.done || race <= 7; // the afternoon is still to run
                // The time grows in half hours written as HHMM: race 1 gives 1000 + 30 + 0 = 1030,
                // race 2 gives 1000 + 60 + 40 = 1100, race 8 gives 1400.
                store.RA().Put(TRecordBuilder("RA")
                                   .Head('7', m.date)
                                   .Race(m.date, m.course, race)
                                   .SetNumber(874, 4, 1000 + race * 30 + race / 2 * 40)
                                   .Build());
                if (today)
                    ++races;
                for (int horse = 1; horse <= m.field; ++horse) {
                    const int jockey = jra ? 1 + pick(kRidingJRA) : 30001 + pick(kRidingNAR);
                    const int trainer = jra ? 1 + pick(kTrainingJRA) : 30001 + pick(kTrainingNAR);
                    // In a finished race the horse number is also the finishing place, so horse 1
                    // wins; races still to run carry 0.
                    store.SE().Put(TRecordBuilder("SE")
                                       .Head(finished ? '7' : '2', m.date)
                                       .Race(m.date, m.course, race)
                                       .SetNumber(29, 2, horse)
                                       .SetNumber(86, 5, trainer)
                                       .SetText(91, 8, QStringLiteral("調教師"))
                                       .SetNumber(297, 5, jockey)
                                       .SetText(307, 8, QStringLiteral("騎手"))
                                       .SetNumber(335, 2, finished ? horse : 0)
                                       .Build());
                    if (today)
                        ++runnersToday;
                }
            }
        }
        for (const char *type : {"RA", "SE", "KS", "CH", "NK", "NC"})
            store.File(type)->Commit();
    }
};

TFullDay &Day() {
    // Built on the first call, which the benchmark makes before its timed loop.
    static TFullDay day;
    return day;
}

void BM_RefreshFullDay(benchmark::State &state) {
    TFullDay &day = Day();
    int achieved = 0;
    for (auto _ : state) {
        day.congrats.LoadTodayEntries();
        day.congrats.RefreshMilestones();
        // Starts again each round, so the counter shows the achieved milestones of one refresh and
        // not a sum over the iterations.
        achieved = 0;
        for (const TReachWinRec &m : day.congrats.Milestones()) {
            if (!m.IsAchieved)
                continue;
            // The race lookup is asked with two kinds: NK is looked up as KS, and whatever is
            // neither KS nor NK as CH.
            const QByteArray kind = m.PersonKind == "KS" || m.PersonKind == "NK" ? "KS" : "CH";
            benchmark::DoNotOptimize(
                day.congrats.FindMilestoneRace(kind, m.PersonCode, m.Period == "H" ? m.HonFirst : m.RuiFirst));
            ++achieved;
        }
    }
    state.counters["runners_today"] = day.runnersToday;
    state.counters["races"] = day.races;
    state.counters["slots"] = day.congrats.SlotCount();
    state.counters["milestones"] = day.congrats.MilestoneCount();
    state.counters["achieved"] = achieved;
    state.counters["birthdays"] = day.congrats.BirthdayCount();
}
BENCHMARK(BM_RefreshFullDay)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
