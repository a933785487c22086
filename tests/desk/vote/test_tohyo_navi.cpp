// The navigator's vote button: the checked rows of the open navigator go to the voting path
// while the window is busy (no close, no refill, grid and buttons disabled), a refusal puts
// the stake cell of the row in question under the cursor, and the end-of-vote message shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "data/ClassConfig.h"
#include "data/ClassRace.h"
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "desk/vote/ClassTohyoPorts.h"
#include "desk/vote/UnitTohyoNavi.h"
#include "platform/Clock.h"
#include "tests/desk/navi/support/NaviRace.h"
#include "tests/desk/vote/support/VoteFixture.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/UiClick.h"

namespace {

class TohyoNaviTest : public TestSupport::NaviRaceEnvironment {
protected:
    void SetUp() override {
        NaviRaceEnvironment::SetUp();
        Clock::SetNow(QDateTime(QDate(2024, 6, 2), QTime(10, 0)));
        Config->ActiveIpatCodes = TestSupport::kIpatCodes;
        PutRace(5, 11, 6);
        PutWinOdds(5, 11, {20, 40, 80, 33, 25, 999});
        race_ = LoadRace(5, 11);
        MarkWin(*race_, {1, 2, 3});
        area_ = std::make_unique<QMdiArea>();
        area_->show();
        SetIpatBetPort(&ipat_);
        TohyoNavi::Install();
    }
    void TearDown() override {
        if (TfrmBakenNavi *f = TfrmBakenNavi::Instance()) {
            f->SetBusy(false);
            delete f->parentWidget();
        }
        area_.reset();
        TfrmBakenNavi::SetTohyoHandler(nullptr);
        SetIpatBetPort(nullptr);
        Clock::SetNow(QDateTime());
        NaviRaceEnvironment::TearDown();
    }

    std::unique_ptr<TRace> race_;
    std::unique_ptr<QMdiArea> area_;
    TestSupport::TFakeIpatPort ipat_;
};

TEST_F(TohyoNaviTest, VotesTheCheckedRowsWhileTheWindowIsBusy) {
    TestSupport::ExpectMessages();
    TfrmBakenNavi *f = TfrmBakenNavi::ShowFor(*race_, area_.get());
    ASSERT_NE(f, nullptr);
    f->Navi().SetStakeText(0, "300");
    f->Navi().SetStakeText(2, "500");
    f->Navi().SetChecked(1, false);
    f->CalcGokei();

    bool busy = false, disabled = false, stayed = false, kept = false;
    ipat_.Before = [&] {
        busy = f->IsBusy() && TTohyoKaime::IsRunning();
        disabled = !f->grdNavi->isEnabled() && !f->btnTohyo->isEnabled() && !f->btnClose->isEnabled();
        f->btnCloseClick();
        QApplication::processEvents();
        stayed = TfrmBakenNavi::Instance() == f;
        // The race card's bet button: the open navigator is only brought forward.
        TfrmBakenNavi::ShowFor(*race_, area_.get());
        kept = f->Navi().Row(0).Stake == 300;
    };
    f->btnTohyo->click();
    EXPECT_TRUE(busy);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(f->IsBusy());
    EXPECT_TRUE(f->btnTohyo->isEnabled() && f->btnClose->isEnabled() && f->grdNavi->isEnabled());

    ASSERT_EQ(ipat_.Sent.size(), 1);
    EXPECT_EQ(ipat_.Sent.first(), TestSupport::JraLine(3, 1) + TestSupport::JraLine(5, 3));
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_TRUE(TestSupport::Dialogs().messages.first().text.contains("2点（合計800円）"))
        << TestSupport::Dialogs().messages.first().text.toStdString();
}

TEST_F(TohyoNaviTest, ACheckedRowWithoutStakeIsPointedAt) {
    TestSupport::ExpectMessages();
    TfrmBakenNavi *f = TfrmBakenNavi::ShowFor(*race_, area_.get());
    ASSERT_NE(f, nullptr);
    f->Navi().SetStakeText(0, "300");
    f->CalcGokei();
    f->btnTohyo->click();
    EXPECT_TRUE(ipat_.Sent.isEmpty());
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(TestSupport::Dialogs().messages.first().icon, QMessageBox::Warning);
    EXPECT_EQ(f->grdNavi->currentIndex().row(), 1);
    EXPECT_EQ(f->grdNavi->currentIndex().column(), TNaviGridModel::ColStake);
}

// A JRA stake the site's bet code cannot carry (above 6,553,500 yen), typed into the grid
// as a person types it, is refused at the vote with the row and the most a bet can be,
// before anything is sent; the same row at 6,553,500 yen is voted.
TEST_F(TohyoNaviTest, AJraStakeAboveWhatTheSiteCarriesIsRefusedBeforeAnythingIsSent) {
    TestSupport::ExpectMessages();
    area_->resize(1000, 700); // the desk's area in the main window at its default size
    TfrmBakenNavi *f = TfrmBakenNavi::ShowFor(*race_, area_.get());
    ASSERT_NE(f, nullptr);
    f->Navi().SetChecked(1, false);
    f->Navi().SetChecked(2, false);
    area_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area_.get()));
    // Clicks the stake cell where it is drawn (a click on the selected cell opens it after
    // a moment, F2 opens any other), selects what it holds (End, then Shift+Home) and types
    // over it: each key goes where the focus is.
    const auto typeStake = [f](const QString &text) {
        const QModelIndex cell = f->grdNavi->model()->index(0, TNaviGridModel::ColStake);
        const auto editing = [] {
            return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == u"edtStake";
        };
        QTest::mouseClick(f->grdNavi->viewport(), Qt::LeftButton, {}, f->grdNavi->visualRect(cell).center());
        const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, k, m);
        };
        if (!QTest::qWaitFor(editing, QApplication::doubleClickInterval() + 200))
            key(Qt::Key_F2);
        ASSERT_TRUE(editing());
        key(Qt::Key_End);
        key(Qt::Key_Home, Qt::ShiftModifier);
        for (const QChar c : text)
            key(Qt::Key(Qt::Key_0 + (c.unicode() - u'0')));
        key(Qt::Key_Return);
        QApplication::processEvents();
    };
    QString why;
    typeStake("6553600");
    ASSERT_EQ(f->Navi().Row(0).Stake, 6553600);
    ASSERT_TRUE(TestSupport::ClickWhereDrawn(f->btnTohyo, &why)) << why.toStdString();
    EXPECT_TRUE(ipat_.Sent.isEmpty());
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(TestSupport::Dialogs().messages.first().icon, QMessageBox::Warning);
    EXPECT_EQ(TestSupport::Dialogs().messages.first().text,
              QStringLiteral("1行目の買い目は投票できません：IPATでの1点の購入金額は6,553,500円までです"));
    EXPECT_EQ(f->grdNavi->currentIndex().row(), 0);
    EXPECT_EQ(f->grdNavi->currentIndex().column(), TNaviGridModel::ColStake);

    typeStake("6553500");
    ASSERT_EQ(f->Navi().Row(0).Stake, 6553500);
    ASSERT_TRUE(TestSupport::ClickWhereDrawn(f->btnTohyo, &why)) << why.toStdString();
    ASSERT_EQ(ipat_.Sent.size(), 1);
    EXPECT_EQ(ipat_.Sent.first(), TestSupport::JraLine(65535, 1));
}

} // namespace
