// The bet navigator with the largest combination table: filling it with the 4,896 rows of
// an 18-runner trifecta (rows with odds and combination texts, then the grid model's
// reset, and the same through the window offscreen), and an equal-payout distribution
// over 2,700 checked rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "desk/navi/ClassBakenNavi.h"
#include "desk/navi/ClassHaibun.h"
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/FormBakenNavi.h"
#include "platform/AppPaths.h"

namespace {

// Sets up one loaded race in a temporary application folder and times the navigator's steps on it.
// TrifectaRace writes the race record and the odds files, loads them, marks the runners and makes
// the combination list; the benchmarks then take race and log from the shared Fixture(). They
// cover the table with its model, the whole window, a distribution through the navigator, and the
// distribution class by itself. Those using the navigator check their outcome after the loop and
// empty the log for the next one.
const QByteArray kYmd = "20240602";
constexpr int kRunners = 18;

// Pads with zeros on the left. A value with more digits than len comes back uncut and would shift
// the fields joined after it, so callers keep within the width.
QByteArray Digits(qint64 value, int len) { return QByteArray::number(value).rightJustified(len, '0'); }

// A JRA race 05-11 of 18 runners with its O1 line and the full trifecta line, loaded,
// every runner marked in every place: 18 × 17 × 16 = 4,896 trifecta rows.
class TrifectaRace {
public:
    TrifectaRace() {
        AppPaths::SetAppDir(dir_.path());
        store_ = std::make_unique<TRecordStore>(dir_.path() + "/db");
        store_->OpenAll();
        TRecordBuilder ra("RA");
        ra.Head('2', "20240601").Race(kYmd, 5, 11).SetNumber(882, 2, kRunners).Set(874, "1550");
        store_->RA().Put(ra.Build());
        store_->RA().Commit();
        QDir().mkpath(dir_.path() + "/db/JRA");
        TRecordBuilder o1("O1", 962);
        o1.Head('1', "20240601").Race(kYmd, 5, 11).Set(40, "777");
        for (int h = 1; h <= kRunners; ++h)
            o1.Set(44 + 8 * (h - 1), Digits(h, 2) + Digits(20 + 7 * h, 4) + Digits(h, 2));
        Write("O1.DAT", o1.Build());
        TRecordBuilder o6("O6", 83285);
        o6.Head('1', "20240601").Race(kYmd, 5, 11);
        int i = 0;
        for (int a = 1; a <= kRunners; ++a)
            for (int b = 1; b <= kRunners; ++b)
                for (int c = 1; c <= kRunners; ++c) {
                    if (a == b || b == c || a == c)
                        continue;
                    // Odds from 12.3 to several thousand, as a trifecta has them.
                    const qint64 tenths = 123 + (qint64(i) * 7919) % 60000;
                    // An entry is 2 + 2 + 2 + 7 + 4 = 17 characters, so entry i starts at 41 + 17
                    // * i. The tenths run from 123 (12.3) for i = 0 to 8042 (804.2) for i = 1;
                    // since 7919 and 60000 share no factor, no two of the 4,896 entries get the
                    // same odds.
                    o6.Set(41 + 17 * i, Digits(a, 2) + Digits(b, 2) + Digits(c, 2) + Digits(tenths, 7) + Digits(i + 1, 4));
                    ++i;
                }
        Write("O6.DAT", o6.Build());

        log_ = std::make_unique<TErrorLog>();
        ErrorLog = log_.get();
        race_ = std::make_unique<TRace>(store_.get());
        race_->SetRace(QDate(2024, 6, 2), "05", 11);
        race_->LoadRaceInfoFromText();
        race_->LoadJRAOdds();
        for (int h = 1; h <= kRunners; ++h)
            race_->Member(h).Marks = {1, 1, 1};
        // Comes after the marks, from which the combinations are made. Trifecta is 6 in this call
        // but 8 in the odds lookup further down.
        race_->MakeKaimeList(6, 0);
    }
    ~TrifectaRace() {
        log_->SaveOnFree = false;
        // The global pointer is cleared here because log_ is freed right after this body.
        ErrorLog = nullptr;
        AppPaths::SetAppDir(QString());
    }

    TRace &Race() { return *race_; }
    TErrorLog &Log() { return *log_; }

private:
    void Write(const QString &name, const QByteArray &line) {
        QFile f(dir_.path() + "/db/JRA/" + name);
        f.open(QIODevice::WriteOnly);
        // Accepts a line with or without its line end, so the file gets exactly one.
        f.write(line.endsWith("\r\n") ? line : line + "\r\n");
    }

    QTemporaryDir dir_;
    std::unique_ptr<TRecordStore> store_;
    std::unique_ptr<TErrorLog> log_;
    std::unique_ptr<TRace> race_;
};

TrifectaRace &Fixture() {
    static TrifectaRace race;
    return race;
}

void BM_FillTrifecta4896(benchmark::State &state) {
    TrifectaRace &f = Fixture();
    TBakenNavi navi(f.Log());
    TNaviGridModel model(navi);
    for (auto _ : state) {
        // The table is refilled inside the model's Reload, so that the model's reset goes with the
        // change and is timed along with it.
        model.Reload([&] { navi.ExecNavi(f.Race()); });
        benchmark::DoNotOptimize(navi.Totals().Count);
    }
    if (navi.RowCount() != 4896 || !navi.Row(4895).OddsShown)
        state.SkipWithError("the table did not fill");
    f.Log().Lines.clear();
}
BENCHMARK(BM_FillTrifecta4896)->Unit(benchmark::kMillisecond);

void BM_FillTrifecta4896Window(benchmark::State &state) {
    TrifectaRace &f = Fixture();
    TfrmBakenNavi window(f.Log());
    window.resize(900, 700);
    window.show();
    for (auto _ : state) {
        window.ExecNavi(f.Race());
        // Handles the events that the refill has queued, such as repaints, within the timed round.
        QApplication::processEvents();
    }
    if (window.Navi().RowCount() != 4896)
        state.SkipWithError("the table did not fill");
    f.Log().Lines.clear();
}
BENCHMARK(BM_FillTrifecta4896Window)->Unit(benchmark::kMillisecond);

void BM_EqualPayout2700(benchmark::State &state) {
    TrifectaRace &f = Fixture();
    TBakenNavi navi(f.Log());
    navi.ExecNavi(f.Race());
    // Rows 0 to 2699 stay checked, which gives the 2,700 of the benchmark.
    for (int i = 2700; i < navi.RowCount(); ++i)
        navi.SetChecked(i, false);
    TBakenNavi::THaibunRequest request;
    request.Kind = THaibunKind::KintoHaraimodoshi;
    request.TotalKingaku = "1000050"; // not a multiple of 100: the last step goes one over
    for (auto _ : state) {
        const TNaviNotice n = navi.Haibun(request);
        benchmark::DoNotOptimize(n.Kind);
    }
    // The request of 1,000,050 is expected to end at 1,000,100, the next full hundred, spread over
    // the checked rows.
    if (navi.Totals().Count != 2700 || navi.Totals().Stake != 1000100)
        state.SkipWithError("the distribution did not give the total");
    f.Log().Lines.clear();
}
BENCHMARK(BM_EqualPayout2700)->Unit(benchmark::kMillisecond);

void BM_HaibunOnly2700(benchmark::State &state) {
    TrifectaRace &f = Fixture();
    THaibun haibun(f.Log());
    for (auto _ : state) {
        haibun.SetCount(2700);
        // Rows count from 0 in the distribution but from 1 in the race's list, hence i + 1. The
        // odds lookups are part of the time measured.
        for (int i = 0; i < 2700; ++i)
            haibun.SetKaime(i, true, f.Race().Odds().Value(8, f.Race().Kaime(i + 1).First, f.Race().Kaime(i + 1).Second,
                                                           f.Race().Kaime(i + 1).Third));
        benchmark::DoNotOptimize(haibun.KintoHaraimodoshiHaibun(1000050));
    }
}
BENCHMARK(BM_HaibunOnly2700)->Unit(benchmark::kMillisecond);

} // namespace
