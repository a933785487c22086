// The bet navigator in the running program: the program starts offscreen on a generated
// day with the clock fixed; the main window's race model is loaded with a JRA race of the
// afternoon and marked for win bets, as the race card does before its bet button opens
// the navigator for it; the navigator's odds re-fetch then goes through the real JRA
// import window to the generated day's odds, a stake is typed, and the payout and the
// totals are checked against the day's odds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "data/ClassRace.h"
#include "desk/app/FormMain.h"
#include "desk/app/UnitMainProgram.h"
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/FormBakenNavi.h"
#include "platform/Clock.h"
#include "platform/ui/RightEdit.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tools/hanarei-sample/ClassSampleDay.h"
#include "tools/hanarei-sample/ClassSampleWriter.h"

namespace {

const QDate kDay(2024, 5, 3);
const char kNow[] = "2024-05-03 12:30:00";

// The first JRA race of the day without results and two running horses with win odds.
const TSampleRace *PickRace(const TSampleDay &day, int *h1, int *h2) {
    for (const TSampleRace &race : day.Races()) {
        if (race.date != kDay || race.IsNAR() || race.results)
            continue;
        QList<int> horses;
        for (const TSampleRunner &r : race.runners) {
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

QString Cell(QTableView *grid, int row, int col) { return grid->model()->index(row, col).data().toString(); }

TEST(NaviProgram, OddsFromTheGeneratedDayStakePayoutAndTotals) {
    TestSupport::TTempHome home;
    QTemporaryDir components;
    ASSERT_TRUE(components.isValid());
    qputenv("HANAREI_NOW", kNow);
    Clock::SetNow(QDateTime::fromString(QString::fromLatin1(kNow), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    qputenv("HANAREI_JVLINK_DIR", components.filePath(QStringLiteral("jvlink")).toLocal8Bit());
    qputenv("HANAREI_NVLINK_DIR", components.filePath(QStringLiteral("nvlink")).toLocal8Bit());

    TSampleOptions options;
    options.date = kDay;
    const TSampleDay day(options);
    const TSampleWriter writer(day);
    TSampleWriter::Write(components.filePath(QStringLiteral("jvlink")), writer.JVFiles());
    TSampleWriter::Write(components.filePath(QStringLiteral("nvlink")), writer.NVFiles());
    TestSupport::ResetDialogs();

    int h1 = 0, h2 = 0;
    const TSampleRace *picked = PickRace(day, &h1, &h2);
    ASSERT_NE(picked, nullptr);

    bool reached = false;
    bool opened = false;
    QStringList odds, stakes, payouts;
    QString count, total, subWindowName;
    QTimer driver;
    driver.setInterval(50);
    int waited = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!frmMain || !frmMain->timMain || !frmMain->timMain->isActive()) {
            if (++waited > 20 * 120 && frmMain)
                frmMain->close();
            return;
        }
        driver.stop();
        reached = true;
        // What the race card does for the race it shows, then its bet button.
        TRace *race = frmMain->Race();
        race->SetRace(kDay, QString::asprintf("%02d", picked->course), static_cast<quint8>(picked->number));
        race->LoadRaceInfoFromText();
        race->LoadSEFromText();
        race->LoadJRAOdds();
        race->ClearMarks();
        race->Member(h1).Marks = {1, 0, 0};
        race->Member(h2).Marks = {1, 0, 0};
        race->MakeKaimeList(0, 0);
        TfrmBakenNavi *navi = TfrmBakenNavi::ShowForMain();
        if (navi) {
            opened = true;
            if (auto *sub = qobject_cast<QMdiSubWindow *>(navi->parentWidget()))
                subWindowName = sub->mdiArea() == frmMain->mdiMain ? navi->objectName() : QString();
            navi->btnOddsSaishutoku->click();
            const QModelIndex first = navi->grdNavi->model()->index(0, TNaviGridModel::ColStake);
            navi->grdNavi->setCurrentIndex(first);
            navi->grdNavi->edit(first);
            for (QLineEdit *e : navi->grdNavi->findChildren<QLineEdit *>(QStringLiteral("edtStake"))) {
                if (e->isVisible()) {
                    QTest::keyClicks(e, QStringLiteral("300"));
                    QTest::keyClick(e, Qt::Key_Return);
                    break;
                }
            }
            for (int row = 0; row < navi->grdNavi->model()->rowCount(); ++row) {
                odds << Cell(navi->grdNavi, row, TNaviGridModel::ColOdds);
                stakes << Cell(navi->grdNavi, row, TNaviGridModel::ColStake);
                payouts << Cell(navi->grdNavi, row, TNaviGridModel::ColPayout);
            }
            count = navi->edtGokeiTensu->text();
            total = navi->edtGokeiKingaku->text();
        }
        std::raise(SIGTERM);
    });
    driver.start();

    QTemporaryDir lock;
    const int code = RunProgram(*qobject_cast<QApplication *>(QCoreApplication::instance()), lock.path());
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the start-up did not end";
    ASSERT_TRUE(opened);
    EXPECT_EQ(subWindowName, QStringLiteral("frmBakenNavi"));
    EXPECT_EQ(TfrmBakenNavi::Instance(), nullptr); // closed with the main window

    const int odds1 = picked->odds.win.at(static_cast<size_t>(h1 - 1));
    const int odds2 = picked->odds.win.at(static_cast<size_t>(h2 - 1));
    auto text = [](int tenths) { return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10); };
    EXPECT_EQ(odds, (QStringList{text(odds1), text(odds2)}));
    EXPECT_EQ(stakes, (QStringList{QStringLiteral("300"), QString()}));
    EXPECT_EQ(payouts.at(0), QString::number(300LL * odds1 / 10));
    EXPECT_EQ(count, QStringLiteral("2"));
    EXPECT_EQ(total, QStringLiteral("300"));
    for (const auto &m : TestSupport::Dialogs().messages)
        ADD_FAILURE() << "message: " << m.text.toStdString();
}

} // namespace
