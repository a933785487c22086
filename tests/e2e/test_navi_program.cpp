// The bet navigator in the running program: the program starts offscreen on a generated
// day with the clock fixed; the list of all of today's races opens the card of a JRA race
// of the afternoon, the card's odds button fetches its odds, two horses are ticked for win
// bets and the card's bet button opens the navigator. A stake is typed, the navigator's
// own odds re-fetch goes through the real JRA import window once more, and the odds,
// payout and totals are checked against the generated day's odds. The card's filter
// button ticks horses that the card draws, and those are the navigator's rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMap>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <functional>

#include "data/ClassConfig.h"
#include "data/ClassRace.h"
#include "desk/app/FormMain.h"
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/FormBakenNavi.h"
#include "platform/Clock.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/RightEdit.h"
#include "tests/e2e/support/ProgramHarness.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/OnScreen.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiClick.h"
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

// 成績で絞り込む ticks, in the frozen mark column, the horses whose jockey reaches the career
// win rate of the settings; the card draws those ticks at once (no other window needs to
// pass over it), and 投票へすすむ gives the navigator exactly the horses drawn ticked.
TEST(NaviProgram, TheHorsesTheFilterTicksAreDrawnAndAreTheNavigatorsRows) {
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    int h1 = 0, h2 = 0;
    const TSampleRace *picked = E2E::PickJraRace(sample.Day(), &h1, &h2);
    ASSERT_NE(picked, nullptr);

    bool reached = false;
    QString failure;
    QList<int> ticked, drawn, naviHorses;
    int untickedShown = 0;
    const int code = E2E::RunProgramAfterStartUp([&] {
        const auto end = qScopeGuard([] { std::raise(SIGTERM); });
        auto *all = frmMain->findChild<QCheckBox *>(QStringLiteral("chkAllRaceList"));
        auto *races = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdRaceList"));
        auto *card = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdDenmaMain"));
        auto *filter = frmMain->findChild<QPushButton *>(QStringLiteral("btnSeiseki"));
        auto *tohyo = frmMain->findChild<QPushButton *>(QStringLiteral("btnTohyo"));
        if (!all || !races || !card || !filter || !tohyo) {
            failure = QStringLiteral("a control of the race card is missing");
            return;
        }
        all->setChecked(true);
        for (int row = 1; row < races->RowCount(); ++row) {
            if (races->Cell(1, row).toLatin1().startsWith(picked->Key())) {
                emit races->cellClicked(0, row);
                break;
            }
        }
        QApplication::processEvents();
        QTableView *frozen = card->FrozenView();
        if (card->RowCount() <= 2 || !frozen) {
            failure = QStringLiteral("no card with frozen mark columns");
            return;
        }

        // A threshold that some running horses reach and some do not.
        QList<double> rates;
        for (int row = 1; row < card->RowCount(); ++row) {
            if (card->CanEdit(2, row) && !rates.contains(card->Cell(33, row).toDouble()))
                rates << card->Cell(33, row).toDouble();
        }
        std::sort(rates.begin(), rates.end());
        if (rates.size() < 2) {
            failure = QStringLiteral("the runners' jockeys have one win rate only");
            return;
        }
        Config->SeisekiKSRuiShoritsuCheck = true;
        Config->SeisekiKSRuiShoritsu = QString::number(rates.at(rates.size() / 2));

        // The mark cells as the screen shows them, scrolled from the top to the bottom one step
        // at a time, so that every row is drawn whole at some step whatever the card's height
        // and the fonts' metrics: each row is kept as it was first drawn whole.
        QScrollBar *down = card->verticalScrollBar();
        auto scrollTo = [&](int value) {
            down->setValue(value);
            QApplication::processEvents();
        };
        auto wholeCells = [&] {
            QMap<int, QImage> shown;
            for (int row = 1; row < card->RowCount(); ++row) {
                const QRect cell = frozen->visualRect(frozen->model()->index(row - 1, 2));
                if (frozen->viewport()->rect().contains(cell))
                    shown.insert(row, TestSupport::OnScreen(frozen->viewport(), cell));
            }
            return shown;
        };
        // Calls what with the rows first drawn whole at each step, starting where the card is.
        auto stepThrough = [&](const std::function<void(const QMap<int, QImage> &)> &what) {
            for (int value = down->value(); value <= down->maximum(); ++value) {
                if (value != down->value())
                    scrollTo(value);
                what(wholeCells());
            }
        };
        scrollTo(0);
        QMap<int, QImage> before;
        stepThrough([&](const QMap<int, QImage> &shown) {
            for (auto it = shown.cbegin(); it != shown.cend(); ++it)
                if (!before.contains(it.key()))
                    before.insert(it.key(), it.value());
        });
        scrollTo(0);

        QString why;
        if (!TestSupport::ClickWhereDrawn(filter, &why)) {
            failure = why;
            return;
        }
        QApplication::processEvents();
        // A row is judged where it is first drawn whole, at the same step as before: the rows
        // at the top without any scrolling (the filter's own drawing), the others as scrolling
        // uncovers them.
        QList<int> seen;
        stepThrough([&](const QMap<int, QImage> &after) {
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                if (!before.contains(it.key()) || seen.contains(it.key()))
                    continue;
                seen << it.key();
                if (it.value() != before.value(it.key()))
                    drawn << it.key();
                else if (!card->CheckBoxState(2, it.key()))
                    ++untickedShown;
            }
        });
        std::sort(drawn.begin(), drawn.end());
        if (seen.size() != card->RowCount() - 1) {
            failure = QStringLiteral("%1 of %2 rows seen").arg(seen.size()).arg(card->RowCount() - 1);
            return;
        }
        for (int row = 1; row < card->RowCount(); ++row) {
            if (card->CheckBoxState(2, row))
                ticked << row; // row r is horse number r
        }

        if (!TestSupport::ClickWhereDrawn(tohyo, &why)) {
            failure = why;
            return;
        }
        TfrmBakenNavi *navi = TfrmBakenNavi::Instance();
        if (!navi) {
            failure = QStringLiteral("the navigator did not open");
            return;
        }
        for (int row = 0; row < navi->grdNavi->model()->rowCount(); ++row)
            naviHorses << Cell(navi->grdNavi, row, TNaviGridModel::ColFirst).toInt();
    }, &reached);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the start-up did not end";
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_FALSE(ticked.isEmpty());
    EXPECT_GT(untickedShown, 0); // the threshold left horses unticked, shown so
    EXPECT_EQ(drawn, ticked);
    EXPECT_EQ(naviHorses, drawn);
}

} // namespace
