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
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/FormBakenNavi.h"
#include "platform/Clock.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/RightEdit.h"
#include "tests/e2e/support/ProgramHarness.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tools/hanarei-sample/ClassSampleDay.h"

namespace {

QString Cell(QTableView *grid, int row, int col) { return grid->model()->index(row, col).data().toString(); }

TEST(NaviProgram, OddsFromTheGeneratedDayStakePayoutAndTotals) {
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    const TSampleDay &day = sample.Day();

    int h1 = 0, h2 = 0;
    const TSampleRace *picked = E2E::PickJraRace(day, &h1, &h2);
    ASSERT_NE(picked, nullptr);

    bool reached = false;
    bool opened = false;
    QStringList odds, stakes, payouts;
    QString count, total, subWindowName;
    const int code = E2E::RunProgramAfterStartUp([&] {
        // All of today's races; the picked one opens its card; its odds; two horses ticked
        // for win bets (the default bet type); the bet button.
        E2E::BetFromRaceList(picked->Key(), h1, h2);
        TfrmBakenNavi *navi = TfrmBakenNavi::Instance();
        if (navi) {
            opened = true;
            if (auto *sub = qobject_cast<QMdiSubWindow *>(navi->parentWidget()))
                subWindowName = sub->mdiArea() == frmMain->mdiMain ? navi->objectName() : QString();
            E2E::TypeStake(navi, 0, QStringLiteral("300"));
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
    }, &reached);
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
