// The navigator's vote button: the checked rows of the open navigator go to the voting path
// while the window is busy (no close, no refill, grid and buttons disabled), a refusal puts
// the stake cell of the row in question under the cursor, and the end-of-vote message shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>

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

} // namespace
