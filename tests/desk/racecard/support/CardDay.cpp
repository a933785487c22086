/*
 * Builds a complete environment in a temporary folder: redirected app folder and clock, generated
 * link files, an opened store, the import run over them, then the milestone object and race model
 * on the filled store. The destructor takes it down in reverse, because the later objects were
 * given the store. The window class stacks bare controls in a layout and gives the frame a
 * callback returning the caller's race, so that race must outlive the window.
 */
#include "tests/desk/racecard/support/CardDay.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/ClassRecordStore.h"
#include "data/FormJVLink.h"
#include "desk/milestones/ClassCongratulations.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/datalink/LinkFiles.h"
#include "platform/ui/AdvGrid.h"
#include "tools/hanarei-sample/ClassSampleDay.h"
#include "tools/hanarei-sample/ClassSampleWriter.h"

namespace TestSupport {

TCardDay::TCardDay(const TSampleDay &day, const QDateTime &now) {
    AppPaths::SetAppDir(dir_.filePath("app"));
    Clock::SetNow(now);
    oldRoot_ = qgetenv(LinkFiles::kJVLinkDirVariable);
    qputenv(LinkFiles::kJVLinkDirVariable, QFile::encodeName(dir_.filePath("jvlink")));
    Config = new TConfig;
    Config->LogOutput = false;
    ErrorLog = new TErrorLog;
    TSampleWriter::Write(dir_.filePath("jvlink"), TSampleWriter(day).JVFiles());
    store_ = std::make_unique<TRecordStore>(AppPaths::Path("db"));
    store_->OpenAll();
    frmJVLink = new TfrmJVLink(*store_);
    frmJVLink->SetPollInterval(0); // the stand-in downloads one file per poll
    // The trial open only sets the flag. The import below runs whatever it answered, so a test has
    // to check Imported() itself.
    imported_ = frmJVLink->CheckJVOpen() == 0;
    frmJVLink->ImportLatestData();
    Config->JVLinkInstalled = true;
    Congratulations = new TCongratulations(store_.get());
    Congratulations->LoadTodayEntries();
    Congratulations->RefreshMilestones();
    race_ = std::make_unique<TRace>(store_.get());
}

TCardDay::~TCardDay() {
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
    qputenv(LinkFiles::kJVLinkDirVariable, oldRoot_);
    Clock::SetNow(QDateTime());
    AppPaths::SetAppDir(QString());
}

TCardWindow::TCardWindow(TRace &race) {
    auto *layout = new QVBoxLayout(&window);
    const auto add = [layout](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        layout->addWidget(w);
        return w;
    };
    c.memMain = static_cast<QPlainTextEdit *>(add(new QPlainTextEdit, "memMain"));
    c.pnlDenmaTop = add(new QWidget, "pnlDenmaTop");
    c.grdRaceList = static_cast<TAdvGrid *>(add(new TAdvGrid, "grdRaceList"));
    c.pnlMainRight = add(new QWidget, "pnlMainRight");
    c.pnlDenmaMiddle = add(new QWidget, "pnlDenmaMiddle");
    c.grdDenmaMain = static_cast<TAdvGrid *>(add(new TAdvGrid, "grdDenmaMain"));
    c.reportException = [this](const QString &m) { exceptions << m; };
    frame = new TRaceCardFrame(c, [&race] { return &race; }, &window);
    window.resize(1200, 700);
    window.show();
}

// Deleted by hand, because as a child of window it would otherwise go while that member is
// destroyed, when c and the exceptions list its callback writes to are already gone.
TCardWindow::~TCardWindow() { delete frame; }

} // namespace TestSupport
