/*
 * Runs the whole desktop program inside a test process against generated race data and a fixed
 * clock, and drives its windows as a user would. TSampleDayFiles comes first, since it sets the
 * clock, the environment and the component folders; RunProgramAfterStartUp then enters the program
 * and calls the test's step from within its event loop. The betting helpers belong in that step,
 * because they reach the widgets through the global frmMain. The race pickers supply the horse
 * numbers that those helpers tick.
 */
#include "tests/e2e/support/ProgramHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "data/ClassConfig.h"
#include "desk/app/FormMain.h"
#include "desk/app/UnitMainProgram.h"
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/ClassBakenNavi.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/racecard/FrameRaceCard.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/ui/AdvGrid.h"
#include "tests/support/DialogRecorder.h"
#include "tools/hanarei-sample/ClassSampleWriter.h"

namespace E2E {

const QDate kDay(2024, 5, 3);
const char kNow[] = "2024-05-03 12:30:00";

// The format must match the text of kNow exactly; otherwise Qt returns an invalid date-time.
QDateTime Now() { return QDateTime::fromString(QString::fromLatin1(kNow), QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The same moment goes into the environment and into Clock, so both agree. The variables are set
// for the whole process and stay set after this object is gone.
TSampleDayFiles::TSampleDayFiles() {
    qputenv("HANAREI_NOW", kNow);
    Clock::SetNow(Now());
    qputenv("HANAREI_JVLINK_DIR", JVLinkDir().toLocal8Bit());
    qputenv("HANAREI_NVLINK_DIR", NVLinkDir().toLocal8Bit());

    TSampleOptions options;
    options.date = kDay;
    day_ = std::make_unique<TSampleDay>(options);
    const TSampleWriter writer(*day_);
    TSampleWriter::Write(JVLinkDir(), writer.JVFiles());
    TSampleWriter::Write(NVLinkDir(), writer.NVFiles());
    TestSupport::ResetDialogs();
}

// Defined here, where TSampleDay is a complete type, as a unique_ptr needs when it deletes its
// object.
TSampleDayFiles::~TSampleDayFiles() = default;

QString TSampleDayFiles::JVLinkDir() const { return components_.filePath(QStringLiteral("jvlink")); }

QString TSampleDayFiles::NVLinkDir() const { return components_.filePath(QStringLiteral("nvlink")); }

// The return value is the program's own exit code; reached tells whether step was called at all,
// so a test should check both.
int RunProgramAfterStartUp(const std::function<void()> &step, bool *reached) {
    *reached = false;
    QTimer driver;
    driver.setInterval(50);
    int waited = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The start-up has ended when the clock runs.
        if (!frmMain || !frmMain->timMain || !frmMain->timMain->isActive()) {
            // 2400 ticks of 50 ms make the two minutes. After that each further tick asks the
            // window to close again, which leaves reached false.
            if (++waited > 20 * 120 && frmMain) // two minutes at most
                frmMain->close();
            return;
        }
        // Stopped before step runs: a dialog opened by step spins its own event loop, where a live
        // timer would fire again and enter step a second time.
        driver.stop();
        *reached = true;
        step();
    });
    driver.start();

    QTemporaryDir lock;
    // Blocks until the program ends, so the locals captured by reference outlive the timer's
    // calls. A QApplication must already exist, since the cast result is dereferenced.
    return RunProgram(*qobject_cast<QApplication *>(QCoreApplication::instance()), lock.path());
}

// Finds a race of the day without results that has two runners with win odds. When there is none
// it returns null and leaves h1 and h2 untouched.
const TSampleRace *PickJraRace(const TSampleDay &day, int *h1, int *h2) {
    for (const TSampleRace &race : day.Races()) {
        if (race.date != kDay || race.IsNAR() || race.results)
            continue;
        QList<int> horses;
        for (const TSampleRunner &r : race.runners) {
            // Odds are stored from index 0, so horse 1 reads element 0.
            if (r.Runs() && race.odds.win.at(static_cast<size_t>(r.number - 1)) > 0)
                horses << r.number;
        }
        if (horses.size() >= 2) {
            *h1 = horses.at(0);
            *h2 = horses.at(1);
            return &race;
        }
    }
    return nullptr;
}

// Returns silently when a widget is missing, so the caller has to check that the bet form really
// opened.
void BetFromRaceList(const QByteArray &raceKey, int h1, int h2) {
    auto *all = frmMain->findChild<QCheckBox *>(QStringLiteral("chkAllRaceList"));
    auto *races = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdRaceList"));
    auto *card = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdDenmaMain"));
    auto *oddsButton = frmMain->findChild<QPushButton *>(QStringLiteral("btnOddsGet"));
    auto *tohyo = frmMain->findChild<QPushButton *>(QStringLiteral("btnTohyo"));
    if (!all || !races || !card || !oddsButton || !tohyo)
        return;
    all->setChecked(true);
    // Row 0 is skipped, and the key is compared with the start of column 1. The key must match a
    // row, or the steps below act on whichever card is already shown.
    for (int row = 1; row < races->RowCount(); ++row) {
        if (races->Cell(1, row).toLatin1().startsWith(raceKey)) {
            emit races->cellClicked(0, row);
            break;
        }
    }
    oddsButton->click();
    // The card's rows are in horse-number order.
    card->ToggleCheckBox(2, h1);
    // Toggling flips the box, so both must start unticked. Horse 5, for example, is in row 5.
    card->ToggleCheckBox(2, h2);
    tohyo->click();
}

// Enters the stake through the cell's real editor with key events, unlike VoteTwoLocalWinBets,
// which sets the text directly.
void TypeStake(TfrmBakenNavi *navi, int row, const QString &yen) {
    const QModelIndex cell = navi->grdNavi->model()->index(row, TNaviGridModel::ColStake);
    navi->grdNavi->setCurrentIndex(cell);
    navi->grdNavi->edit(cell);
    for (QLineEdit *e : navi->grdNavi->findChildren<QLineEdit *>(QStringLiteral("edtStake"))) {
        // Qt hides a closed editor and deletes it later, so one from an earlier cell may still be
        // found; only the visible one takes the keys.
        if (e->isVisible()) {
            QTest::keyClicks(e, yen);
            QTest::keyClick(e, Qt::Key_Return);
            break;
        }
    }
}

// Null means that no such window is ready yet, whether absent, hidden or disabled.
QWidget *BridgeWindow() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmBrowse") && w->isVisible() && w->isEnabled())
            return w;
    }
    return nullptr;
}

QStringList CrLfLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = Sjis::Decode(f.readAll()).split(QStringLiteral("\r\n"));
    // The text must end in CR LF: "a", "b" with their line ends split into three pieces, the last
    // one empty. An empty file therefore gives an empty list, as does one that cannot be opened.
    lines.removeLast();
    return lines;
}

const QString kRakutenUser = QStringLiteral("e2e-runner@example.jp");
const QString kRakutenPassword = QStringLiteral("E2e-pass word9");
const QString kRakutenPin = QStringLiteral("7-31");

// Unlike PickJraRace, this wants a race with results: h1 is the winner and h2 another runner. Both
// stay within 16, the highest number the local bet line can flag.
const TSampleRace *PickNarRace(const TSampleDay &day, int *h1, int *h2) {
    for (const TSampleRace &race : day.Races()) {
        if (race.date != kDay || !race.IsNAR() || !race.results)
            continue;
        const int winner = race.Placed().at(0);
        if (winner < 1 || winner > 16)
            continue;
        for (const TSampleRunner &r : race.runners) {
            if (r.Runs() && r.number <= 16 && r.number != winner) {
                *h1 = winner;
                *h2 = r.number;
                return &race;
            }
        }
    }
    return nullptr;
}

// Writes the same user, password and PIN to the component's files and to the program's settings,
// so that the two match. The rakuten folder must exist, because QFile does not create folders.
void SetUpRakutenAccount(const QString &nvlink) {
    const auto replace = [&](const QString &name, const QByteArray &bytes) {
        QFile f(nvlink + QStringLiteral("/rakuten/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    replace(QStringLiteral("accounts.ini"), "[" + kRakutenUser.toLatin1() + "]\r\npassword=" +
                                                kRakutenPassword.toLatin1() + "\r\npin=" + kRakutenPin.toLatin1() +
                                                "\r\n");
    replace(QStringLiteral("balance.ini"), "[" + kRakutenUser.toLatin1() + "]\r\nlimit=50000\r\ncount=100\r\n");
    ASSERT_TRUE(TConfig::WriteAccountValue(
        QStringLiteral("RAKUTENCODE1"),
        {QStringLiteral("1"), QStringLiteral("home"), kRakutenUser, kRakutenPassword, kRakutenPin}));
    TestSupport::ResetDialogs();
    TestSupport::ExpectMessages();
}

// True means only that the vote button was clicked; it says nothing about whether the bets were
// accepted.
bool VoteTwoLocalWinBets(const QByteArray &raceKey, int h1, int h2) {
    auto *card = frmMain->findChild<TRaceCardFrame *>();
    auto *grid = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdDenmaMain"));
    if (!card || !grid)
        return false;
    card->ShowDenma(raceKey + "NK00000");
    grid->ToggleCheckBox(2, h1);
    grid->ToggleCheckBox(2, h2);
    card->btnTohyo->click();
    TfrmBakenNavi *navi = TfrmBakenNavi::Instance();
    // Exactly two rows are required, so rows left from earlier bets also give false.
    if (!navi || navi->Navi().RowCount() != 2)
        return false;
    navi->Navi().SetStakeText(0, QStringLiteral("300"));
    navi->Navi().SetStakeText(1, QStringLiteral("300"));
    // The stakes were set on the navigator without the grid's editor, so the form's recalculation
    // is called by hand before the vote.
    navi->CalcGokei();
    navi->btnTohyo->click();
    return true;
}

} // namespace E2E
