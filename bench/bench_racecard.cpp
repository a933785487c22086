// Opening a race card on the benchmark-sized generated day (10 JRA and 14 local meetings)
// imported through the JRA import window and its file-backed component: the race load
// (details, runners, quick data, O1-O6) and the card's fill into the grid (cells, frames,
// mark check boxes, person blocks with rates and expected values, silks pictures), for a
// race of 18 runners with all its odds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/ClassRecordStore.h"
#include "data/FormJVLink.h"
#include "desk/milestones/ClassCongratulations.h"
#include "desk/racecard/FrameRaceCard.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/datalink/LinkFiles.h"
#include "platform/ui/AdvGrid.h"
#include "tools/hanarei-sample/ClassSampleDay.h"
#include "tools/hanarei-sample/ClassSampleWriter.h"

namespace {

const QDate kDay(2024, 6, 2);

class TCardDay {
public:
    TCardDay() {
        AppPaths::SetAppDir(dir_.filePath("app"));
        Clock::SetNow(QDateTime(kDay, QTime(9, 0)));
        qputenv(LinkFiles::kJVLinkDirVariable, QFile::encodeName(dir_.filePath("jvlink")));
        Config = new TConfig;
        Config->LogOutput = false;
        Config->DenmaFukuImageVisible = true; // the setting's default
        ErrorLog = new TErrorLog;
        TSampleOptions options;
        options.date = kDay;
        options.time = QTime(9, 0);
        options.jraMeetings = 10;
        options.narMeetings = 14;
        const TSampleDay day(options);
        TSampleWriter::Write(dir_.filePath("jvlink"), TSampleWriter(day).JVFiles());
        store_ = std::make_unique<TRecordStore>(AppPaths::Path("db"));
        store_->OpenAll();
        frmJVLink = new TfrmJVLink(*store_);
        frmJVLink->SetPollInterval(0);
        frmJVLink->CheckJVOpen();
        frmJVLink->ImportLatestData();
        Config->JVLinkInstalled = true;
        Congratulations = new TCongratulations(store_.get());
        Congratulations->LoadTodayEntries();
        Congratulations->RefreshMilestones();
        // The first JRA race of 18 runners, with the odds of every bet type.
        for (const TSampleRace &race : day.Races()) {
            if (race.date == kDay && !race.IsNAR() && race.runners.size() == 18) {
                key_ = race.Key() + "KS00000";
                frmJVLink->RequestSokuhoOdds(QString::fromLatin1(race.Key().mid(8, 2)), race.number, kDay);
                break;
            }
        }
        race_ = std::make_unique<TRace>(store_.get());

        auto *layout = new QVBoxLayout(&window_);
        TRaceCardControls c;
        c.memMain = new QPlainTextEdit;
        c.pnlMainRight = new QWidget;
        c.pnlDenmaMiddle = new QWidget;
        c.grdDenmaMain = new TAdvGrid;
        for (QWidget *w : {static_cast<QWidget *>(c.memMain), c.pnlMainRight, c.pnlDenmaMiddle,
                           static_cast<QWidget *>(c.grdDenmaMain)})
            layout->addWidget(w);
        grid_ = c.grdDenmaMain;
        frame_ = new TRaceCardFrame(c, [this] { return race_.get(); }, &window_);
        window_.resize(1200, 700);
        window_.show();
    }
    ~TCardDay() {
        delete frame_;
        race_.reset();
        delete Congratulations;
        Congratulations = nullptr;
        delete frmJVLink;
        store_.reset();
        ErrorLog->SaveOnFree = false;
        delete ErrorLog;
        ErrorLog = nullptr;
        delete Config;
        Config = nullptr;
        AppPaths::SetAppDir(QString());
    }

    QTemporaryDir dir_;
    std::unique_ptr<TRecordStore> store_;
    std::unique_ptr<TRace> race_;
    QWidget window_;
    TRaceCardFrame *frame_ = nullptr;
    TAdvGrid *grid_ = nullptr;
    QByteArray key_;
};

void BM_OpenRaceCard18(benchmark::State &state) {
    TCardDay day;
    if (day.key_.isEmpty() || !day.frame_->Card()) {
        state.SkipWithError("no race of 18 runners");
        return;
    }
    day.frame_->ShowDenma(day.key_); // the silks pictures are fetched once here
    for (auto _ : state) {
        day.frame_->ShowDenma(day.key_);
        benchmark::DoNotOptimize(day.grid_->Cell(12, 18));
    }
    if (!day.race_->HasOdds() || day.race_->RunnerCount() != 18 || !day.race_->Odds().Found(6))
        state.SkipWithError("the race did not load with all odds");
    if (!day.grid_->HasPicture(8, 1))
        state.SkipWithError("no silks pictures were drawn");
}
BENCHMARK(BM_OpenRaceCard18)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
