// The race card's window offscreen on a generated day imported through the JRA import
// window and its file-backed component: rows, frames, mark cells, the frozen columns, the
// help text, silks, a failed load, the odds button (final odds, a real fetch) and the bet
// controls.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "data/ClassConfig.h"
#include "data/ClassRace.h"
#include "data/FormJVLink.h"
#include "desk/racecard/FrameRaceCard.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/RightEdit.h"
#include "tests/desk/racecard/support/CardDay.h"
#include "tests/support/DialogRecorder.h"
#include "tools/hanarei-sample/ClassSampleDay.h"

namespace {

const QDate kDay(2024, 6, 2);

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

class RaceCardFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TSampleOptions options;
        options.date = kDay;
        options.time = QTime(12, 0);
        sample_ = new TSampleDay(options);
    }
    static void TearDownTestSuite() {
        delete sample_;
        sample_ = nullptr;
    }

    void SetUp() override {
        TestSupport::ResetDialogs();
        day_ = std::make_unique<TestSupport::TCardDay>(*sample_, QDateTime(kDay, QTime(12, 0)));
        ASSERT_TRUE(day_->Imported());
        race_ = &day_->Race();
        window_ = std::make_unique<TestSupport::TCardWindow>(*race_);
        c_ = window_->c;
        frame_ = window_->frame;
    }
    void TearDown() override {
        window_.reset();
        day_.reset();
    }

    // A JRA race of the day; with results when finished is set.
    static const TSampleRace &PickRace(bool finished) {
        const TSampleRace *best = nullptr;
        for (const TSampleRace &r : sample_->Races()) {
            if (r.date != kDay || r.IsNAR() || r.results != finished)
                continue;
            // Prefer a race with a scratched runner.
            bool scratch = false;
            for (const TSampleRunner &h : r.runners)
                scratch |= !h.Runs();
            if (!best || scratch)
                best = &r;
            if (scratch)
                break;
        }
        return *best;
    }

    static inline TSampleDay *sample_ = nullptr;
    std::unique_ptr<TestSupport::TCardDay> day_;
    std::unique_ptr<TestSupport::TCardWindow> window_;
    TRace *race_ = nullptr;
    TRaceCardControls c_;
    TRaceCardFrame *frame_ = nullptr;
};

TEST_F(RaceCardFrameTest, ACardOfTheGeneratedDay) {
    const TSampleRace &race = PickRace(false);
    frame_->ShowDenma(race.Key() + "KS00000");
    TAdvGrid *grid = c_.grdDenmaMain;
    ASSERT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    ASSERT_EQ(grid->RowCount(), static_cast<int>(race.runners.size()) + 1);
    EXPECT_EQ(grid->ColCount(), 40);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(c_.grdRaceList->isEnabled());
    EXPECT_EQ(grid->Cell(5, 0), U("馬名\r\n（性齢・毛色）"));
    EXPECT_EQ(grid->ColWidth(2), 24);
    EXPECT_EQ(grid->ColWidth(3), 0); // win: one mark column
    EXPECT_EQ(frame_->lblJomei->text(), frame_->Card()->Header().jomei);
    EXPECT_EQ(frame_->stxtRaceNo->text(), QString::number(race.number));

    int previousFrame = 0;
    for (const TSampleRunner &h : race.runners) {
        SCOPED_TRACE(h.number);
        const int row = h.number;
        EXPECT_TRUE(grid->Cell(1, row).contains(QStringLiteral(">%1</p>").arg(h.number)));
        EXPECT_TRUE(grid->Cell(5, row).contains(h.horse.toHtmlEscaped()));
        // Frames: the first row of a frame carries it, spanning its runners.
        if (h.frame != previousFrame) {
            EXPECT_EQ(grid->Cell(0, row), QString::number(h.frame));
            int runners = 0;
            for (const TSampleRunner &o : race.runners)
                runners += o.frame == h.frame;
            EXPECT_EQ(grid->rowSpan(row - 1, 0), runners);
            previousFrame = h.frame;
        }
        // Only the mark cells of a running horse can be changed.
        EXPECT_TRUE(grid->HasCheckBox(2, row));
        EXPECT_FALSE(grid->CheckBoxState(2, row));
        EXPECT_EQ(grid->CanEdit(2, row), frame_->Card()->IsScratched(row) ? false : true);
        EXPECT_FALSE(grid->CanEdit(5, row));
        EXPECT_FALSE(grid->CanEdit(12, row));
        if (!h.Runs() && !h.scratchAnnounced) {
            EXPECT_TRUE(frame_->Card()->IsScratched(row));
        }
    }
    // The first six columns stay in place, as wide as designed or as their texts need.
    ASSERT_NE(grid->FrozenView(), nullptr);
    int frozenWidth = 0;
    for (int col = 0; col < grid->FrozenCols(); ++col)
        frozenWidth += grid->ColWidth(col);
    EXPECT_EQ(grid->FrozenView()->width(), frozenWidth);
    EXPECT_GE(frozenWidth, 24 * 3 + 152);

    // A click on a column tells what it shows.
    emit grid->cellClicked(12, 1);
    EXPECT_TRUE(c_.memMain->toPlainText().startsWith(U("単勝オッズは「最新オッズを取得する」ボタンを押すと表示")));

    // Silks: drawn while the setting asks for them (fetched from the component), else not.
    EXPECT_EQ(grid->ColWidth(8), 0); // the setting is off in a fresh settings object
    EXPECT_FALSE(grid->HasPicture(8, 1));
    Config->DenmaFukuImageVisible = true;
    frame_->ShowDenma(race.Key() + "KS00000");
    EXPECT_EQ(grid->ColWidth(8), 24);
    EXPECT_TRUE(grid->HasPicture(8, 1));
    Config->DenmaFukuImageVisible = false;
    frame_->ShowDenma(race.Key() + "KS00000");
    EXPECT_EQ(grid->ColWidth(8), 0);
    EXPECT_FALSE(grid->HasPicture(8, 1));
}

TEST_F(RaceCardFrameTest, AFailedLoadEmptiesTheCardAndWarns) {
    TestSupport::ExpectMessages();
    frame_->ShowDenma(PickRace(false).Key() + "KS00000");
    ASSERT_GT(c_.grdDenmaMain->RowCount(), 1);
    frame_->ShowDenma(kDay.toString("yyyyMMdd").toLatin1() + "0999KS00000");
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(TestSupport::Dialogs().messages.at(0).icon, QMessageBox::Warning);
    EXPECT_EQ(TestSupport::Dialogs().messages.at(0).text, U("出馬表を表示できません。レース詳細の読込失敗"));
    EXPECT_EQ(c_.grdDenmaMain->RowCount(), 1);
    EXPECT_TRUE(frame_->lblRaceHeaderMain->text().isEmpty());
    EXPECT_TRUE(frame_->stxtRaceNo->text().isEmpty());
}

TEST_F(RaceCardFrameTest, OddsButtonOnFinalOddsOnlyInforms) {
    TestSupport::ExpectMessages();
    const TSampleRace &race = PickRace(true);
    ASSERT_EQ(frmJVLink->RequestSokuhoOdds(QStringLiteral("%1").arg(race.course, 2, 10, QLatin1Char('0')), race.number, kDay), 0);
    frame_->ShowDenma(race.Key() + "KS00000");
    ASSERT_TRUE(frame_->Card()->Race().HasOdds());
    ASSERT_TRUE(frame_->Card()->Race().OddsKind() == "4" || frame_->Card()->Race().OddsKind() == "5");
    frame_->btnOddsGet->click();
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(TestSupport::Dialogs().messages.at(0).icon, QMessageBox::Information);
    EXPECT_TRUE(TestSupport::Dialogs().messages.at(0).text.startsWith(U("すでに確定オッズを表示中")));
    EXPECT_TRUE(frame_->btnOddsGet->isEnabled());
}

TEST_F(RaceCardFrameTest, OddsButtonFetchesThroughTheImportWindow) {
    const TSampleRace &race = PickRace(false);
    // The import brings no odds: only the fetch does.
    frame_->ShowDenma(race.Key() + "KS00000");
    ASSERT_FALSE(frame_->Card()->Race().HasOdds());
    // While the fetch runs (it pumps events): the entries into the import window are
    // disabled, and a click that still arrives does nothing.
    const TSampleRace &other = PickRace(true);
    bool fired = false, busy = false, buttonEnabled = true, listEnabled = true;
    QTimer::singleShot(0, [&] {
        fired = true;
        busy = frmJVLink->IsBusy();
        buttonEnabled = frame_->btnOddsGet->isEnabled();
        listEnabled = c_.grdRaceList->isEnabled();
        frame_->btnOddsGetClick();
        frame_->ShowDenma(other.Key() + "KS00000");
    });
    frame_->btnOddsGet->click();
    ASSERT_TRUE(fired);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(buttonEnabled);
    EXPECT_FALSE(listEnabled);
    // The other race was not opened.
    ASSERT_NE(other.Key(), race.Key());
    EXPECT_EQ(frame_->Card()->Race().RaceNo(), race.number);
    EXPECT_EQ(frame_->Card()->Race().CourseCode().toInt(), race.course);
    EXPECT_TRUE(frame_->btnOddsGet->isEnabled());
    EXPECT_TRUE(c_.grdRaceList->isEnabled());
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty()) << TestSupport::Dialogs().messages.value(0).text.toStdString();
    EXPECT_TRUE(frame_->Card()->Race().HasOdds());
    int shown = 0;
    for (const TSampleRunner &h : race.runners) {
        const int odds = race.odds.win.at(static_cast<size_t>(h.number - 1));
        if (!h.Runs() || odds <= 0)
            continue;
        EXPECT_TRUE(c_.grdDenmaMain->Cell(12, h.number).contains(QString::asprintf("%5.1f", odds / 10.0)))
            << c_.grdDenmaMain->Cell(12, h.number).toStdString();
        ++shown;
    }
    EXPECT_GT(shown, 0);
    EXPECT_TRUE(window_->exceptions.isEmpty());
}

TEST_F(RaceCardFrameTest, MarksBetTypeMethodAndTheBetButton) {
    TestSupport::ExpectMessages();
    const TSampleRace &race = PickRace(false);
    frame_->ShowDenma(race.Key() + "KS00000");
    TAdvGrid *grid = c_.grdDenmaMain;
    EXPECT_FALSE(frame_->cboKakeshiki->isHidden());
    EXPECT_TRUE(frame_->cboHoshiki->isHidden());
    EXPECT_FALSE(frame_->btnTohyo->isHidden());
    EXPECT_FALSE(frame_->btnSeiseki->isHidden());

    // 馬連: the method box appears and formation shows two mark columns.
    frame_->cboKakeshiki->setCurrentIndex(2);
    emit frame_->cboKakeshiki->activated(2);
    EXPECT_FALSE(frame_->cboHoshiki->isHidden());
    EXPECT_EQ(grid->ColWidth(3), 24);
    EXPECT_EQ(grid->Cell(2, 0), U("馬\r\n１"));
    // ボックス: one column for all places.
    frame_->cboHoshiki->setCurrentIndex(1);
    emit frame_->cboHoshiki->activated(1);
    EXPECT_EQ(grid->ColWidth(3), 0);
    EXPECT_EQ(grid->Cell(2, 0), U("馬"));

    // Two running horses ticked by the user: one combination.
    std::vector<int> running;
    for (const TSampleRunner &h : race.runners) {
        if (!frame_->Card()->IsScratched(h.number))
            running.push_back(h.number);
    }
    ASSERT_GE(running.size(), 2u);
    EXPECT_TRUE(grid->ToggleCheckBox(2, running[0]));
    EXPECT_EQ(frame_->edtPackTensu->text(), QStringLiteral("0"));
    EXPECT_TRUE(grid->ToggleCheckBox(2, running[1]));
    EXPECT_EQ(frame_->edtPackTensu->text(), QStringLiteral("1"));
    QSignalSpy navi(frame_, &TRaceCardFrame::naviRequested);
    frame_->btnTohyo->click();
    EXPECT_EQ(navi.count(), 1);
    ASSERT_EQ(race_->KaimeCount(), 1);
    EXPECT_EQ(race_->Kaime(1).Kakeshiki, 4);
    EXPECT_EQ(race_->Kaime(1).First, running[0]);
    EXPECT_EQ(race_->Kaime(1).Second, running[1]);

    // Another bet type unticks everything; win without a mark is refused with a message.
    frame_->cboKakeshiki->setCurrentIndex(0);
    emit frame_->cboKakeshiki->activated(0);
    EXPECT_FALSE(grid->CheckBoxState(2, running[0]));
    EXPECT_TRUE(frame_->edtPackTensu->text().isEmpty());
    frame_->btnTohyo->click();
    EXPECT_EQ(navi.count(), 1);
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(TestSupport::Dialogs().messages.at(0).text, U("有効な買い目がありません！"));

    // A new card starts again from 単勝 and formation.
    frame_->cboKakeshiki->setCurrentIndex(5);
    emit frame_->cboKakeshiki->activated(5);
    frame_->ShowDenma(race.Key() + "KS00000");
    EXPECT_EQ(frame_->cboKakeshiki->currentIndex(), 0);
    EXPECT_EQ(frame_->cboHoshiki->currentIndex(), 0);
    EXPECT_EQ(grid->ColWidth(3), 0);
}

} // namespace
