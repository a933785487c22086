// The bet navigator in the running program: the program starts offscreen on a generated
// day with the clock fixed; the list of all of today's races opens the card of a JRA race
// of the afternoon, the card's odds button fetches its odds, two horses are ticked for win
// bets and the card's bet button opens the navigator. A stake is typed, the navigator's
// own odds re-fetch goes through the real JRA import window once more, and the odds,
// payout and totals are checked against the generated day's odds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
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
#include "platform/ui/AdvGrid.h"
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
        // All of today's races; the picked one opens its card; its odds; two horses ticked
        // for win bets (the default bet type); the bet button.
        auto *all = frmMain->findChild<QCheckBox *>(QStringLiteral("chkAllRaceList"));
        auto *races = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdRaceList"));
        auto *card = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdDenmaMain"));
        auto *oddsButton = frmMain->findChild<QPushButton *>(QStringLiteral("btnOddsGet"));
        auto *tohyo = frmMain->findChild<QPushButton *>(QStringLiteral("btnTohyo"));
        if (all && races && card && oddsButton && tohyo) {
            all->setChecked(true);
            for (int row = 1; row < races->RowCount(); ++row) {
                if (races->Cell(1, row).toLatin1().startsWith(picked->Key())) {
                    emit races->cellClicked(0, row);
                    break;
                }
            }
            oddsButton->click();
            // The card's rows are in horse-number order.
            card->ToggleCheckBox(2, h1);
            card->ToggleCheckBox(2, h2);
            tohyo->click();
        }
        TfrmBakenNavi *navi = TfrmBakenNavi::Instance();
        if (navi) {
            opened = true;
            if (auto *sub = qobject_cast<QMdiSubWindow *>(navi->parentWidget()))
                subWindowName = sub->mdiArea() == frmMain->mdiMain ? navi->objectName() : QString();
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
            navi->btnOddsSaishutoku->click();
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
