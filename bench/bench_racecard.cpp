// Opening a race card on the benchmark-sized generated day (10 JRA and 14 local meetings)
// imported through the JRA import window and its file-backed component: the race load
// (details, runners, quick data, O1-O6) and the card's fill into the grid (cells, frames,
// mark check boxes, person blocks with rates and expected values, silks pictures), for a
// race of 18 runners with all its odds.
#include <benchmark/benchmark.h>


#include "data/ClassConfig.h"
#include "data/ClassRace.h"
#include "data/FormJVLink.h"
#include "desk/racecard/FrameRaceCard.h"
#include "platform/ui/AdvGrid.h"
#include "tests/desk/racecard/support/CardDay.h"
#include "tools/hanarei-sample/ClassSampleDay.h"

namespace {

const QDate kDay(2024, 6, 2);

// A full day of both services at 9:00, as the card benchmarks open it.
TSampleOptions DayOptions() {
    TSampleOptions options;
    options.date = kDay;
    options.time = QTime(9, 0);
    options.jraMeetings = 10;
    options.narMeetings = 14;
    return options;
}

void BM_OpenRaceCard18(benchmark::State &state) {
    const TSampleDay sample(DayOptions());
    TestSupport::TCardDay day(sample, QDateTime(kDay, QTime(9, 0)));
    Config->DenmaFukuImageVisible = true; // the setting's default
    // The first JRA race of 18 runners, with the odds of every bet type.
    QByteArray key;
    for (const TSampleRace &race : sample.Races()) {
        if (race.date == kDay && !race.IsNAR() && race.runners.size() == 18) {
            key = race.Key() + "KS00000";
            frmJVLink->RequestSokuhoOdds(QString::fromLatin1(race.Key().mid(8, 2)), race.number, kDay);
            break;
        }
    }
    TestSupport::TCardWindow window(day.Race());
    if (!day.Imported() || key.isEmpty() || !window.frame->Card()) {
        state.SkipWithError("no race of 18 runners");
        return;
    }
    TAdvGrid *grid = window.c.grdDenmaMain;
    window.frame->ShowDenma(key); // the silks pictures are fetched once here
    for (auto _ : state) {
        window.frame->ShowDenma(key);
        benchmark::DoNotOptimize(grid->Cell(12, 18));
    }
    const TRace &race = day.Race();
    if (!race.HasOdds() || race.RunnerCount() != 18 || !race.Odds().Found(6))
        state.SkipWithError("the race did not load with all odds");
    if (!grid->HasPicture(8, 1))
        state.SkipWithError("no silks pictures were drawn");
}
BENCHMARK(BM_OpenRaceCard18)->Unit(benchmark::kMillisecond);

// Every JRA race of the day opened one after another, each with its odds: every card brings
// texts the grid has not measured lately (its horses, rates, odds), as a user going through
// the day's races meets them.
void BM_OpenEveryRaceCardInTurn(benchmark::State &state) {
    const TSampleDay sample(DayOptions());
    TestSupport::TCardDay day(sample, QDateTime(kDay, QTime(9, 0)));
    Config->DenmaFukuImageVisible = true;
    QList<QByteArray> keys;
    for (const TSampleRace &race : sample.Races()) {
        if (race.date == kDay && !race.IsNAR()) {
            keys.append(race.Key() + "KS00000");
            frmJVLink->RequestSokuhoOdds(QString::fromLatin1(race.Key().mid(8, 2)), race.number, kDay);
        }
    }
    TestSupport::TCardWindow window(day.Race());
    if (!day.Imported() || keys.size() < 2 || !window.frame->Card()) {
        state.SkipWithError("fewer than two races");
        return;
    }
    TAdvGrid *grid = window.c.grdDenmaMain;
    for (const QByteArray &key : keys)
        window.frame->ShowDenma(key); // the silks pictures are fetched once here
    qsizetype next = 0;
    for (auto _ : state) {
        window.frame->ShowDenma(keys.at(next));
        next = (next + 1) % keys.size();
        benchmark::DoNotOptimize(grid->Cell(12, 18));
    }
    state.counters["races"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_OpenEveryRaceCardInTurn)->Unit(benchmark::kMillisecond);

} // namespace