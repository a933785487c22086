// The navigator window offscreen: opened for a race model as the race card's bet button
// opens it, stakes typed into the grid with Enter moving down, the totals bar, the
// buttons of the distribution, extraction and odds re-fetch, the conditions frame, and
// the settings it restores and stores.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/navi/FrameChushutsuJoken.h"
#include "platform/ui/RightEdit.h"
#include "tests/desk/navi/support/NaviRace.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/UiClick.h"

using TestSupport::FakeOddsService;

namespace {

class NaviWindowTest : public TestSupport::NaviRaceEnvironment {
protected:
    void SetUp() override {
        NaviRaceEnvironment::SetUp();
        PutRace(5, 11, 6);
        PutWinOdds(5, 11, {20, 40, 80, 33, 25, 999});
        race_ = LoadRace(5, 11);
        MarkWin(*race_, {1, 2, 3, 4});
        area_ = std::make_unique<QMdiArea>();
        area_->resize(1000, 700);
        area_->show();
    }
    void TearDown() override {
        if (TfrmBakenNavi *f = TfrmBakenNavi::Instance()) {
            f->SetBusy(false);
            delete f->parentWidget();
        }
        area_.reset();
        TfrmBakenNavi::SetTohyoHandler(nullptr);
        NaviRaceEnvironment::TearDown();
    }

    TfrmBakenNavi *Open() {
        TfrmBakenNavi *f = TfrmBakenNavi::ShowFor(*race_, area_.get());
        EXPECT_NE(f, nullptr);
        QApplication::processEvents();
        return f;
    }
    static QString Cell(TfrmBakenNavi *f, int row, int col) {
        return f->grdNavi->model()->index(row, col).data().toString();
    }
    // Types text into the stake cell of row and presses Enter.
    static void TypeStake(TfrmBakenNavi *f, int row, const QString &text) {
        const QModelIndex index = f->grdNavi->model()->index(row, TNaviGridModel::ColStake);
        f->grdNavi->setCurrentIndex(index);
        f->grdNavi->edit(index);
        QLineEdit *editor = Editor(f);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }
    // Runs queued events and the deletions they asked for (closed editors, windows).
    static void Settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The stake editor that is open, or null.
    static QLineEdit *Editor(TfrmBakenNavi *f) {
        for (QLineEdit *e : f->grdNavi->findChildren<QLineEdit *>(QStringLiteral("edtStake"))) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }
    // A stake editor is open (closed ones are gone once the events ran).
    static bool Editing(TfrmBakenNavi *f) { return Editor(f) != nullptr; }
    QStringList Messages() const {
        QStringList out;
        for (const auto &m : TestSupport::Dialogs().messages)
            out << m.text;
        return out;
    }

    std::unique_ptr<TRace> race_;
    std::unique_ptr<QMdiArea> area_;
};

TEST_F(NaviWindowTest, OpensForTheRaceAndTypedStakesMoveDownAndAddUp) {
    TestSupport::ExpectMessages();
    TfrmBakenNavi *f = Open();
    ASSERT_EQ(f->objectName(), QStringLiteral("frmBakenNavi"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("馬券ナビゲーション"));
    EXPECT_TRUE(qobject_cast<QMdiSubWindow *>(f->parentWidget()));
    EXPECT_EQ(f->grdNavi->model()->rowCount(), 4);
    EXPECT_EQ(f->grdNavi->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("ｵｯｽﾞ"));
    EXPECT_EQ(Cell(f, 1, TNaviGridModel::ColKakeshiki), QStringLiteral("単勝"));
    EXPECT_EQ(Cell(f, 1, TNaviGridModel::ColKaime), QStringLiteral("02"));
    EXPECT_EQ(Cell(f, 1, TNaviGridModel::ColOdds), QStringLiteral("4.0"));
    EXPECT_TRUE(f->grdNavi->isColumnHidden(TNaviGridModel::ColCode));
    EXPECT_EQ(f->edtGokeiTensu->text(), QStringLiteral("4"));
    EXPECT_EQ(f->edtGokeiKingaku->text(), QStringLiteral("0"));

    TypeStake(f, 0, "300");
    EXPECT_EQ(Cell(f, 0, TNaviGridModel::ColStake), QStringLiteral("300"));
    EXPECT_EQ(Cell(f, 0, TNaviGridModel::ColPayout), QStringLiteral("600"));
    EXPECT_EQ(f->edtGokeiKingaku->text(), QStringLiteral("300"));
    // Enter went on to the next row's stake, ready to type.
    EXPECT_EQ(f->grdNavi->currentIndex().row(), 1);
    EXPECT_TRUE(Editing(f));

    TypeStake(f, 1, "150");
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("購入金額は100円単位でなければなりません")});
    EXPECT_EQ(Cell(f, 1, TNaviGridModel::ColStake), QString());
    EXPECT_EQ(f->grdNavi->currentIndex().row(), 1); // refused: no move
    TypeStake(f, 1, "200");
    EXPECT_EQ(f->edtGokeiKingaku->text(), QStringLiteral("500"));

    // In the last row Enter does not move on.
    TypeStake(f, 3, "100");
    EXPECT_EQ(f->grdNavi->currentIndex().row(), 3);
    EXPECT_FALSE(Editing(f));
    EXPECT_EQ(f->edtGokeiKingaku->text(), QStringLiteral("600"));

    // Unchecking a row takes it out of the totals.
    const QModelIndex check = f->grdNavi->model()->index(0, TNaviGridModel::ColCheck);
    ASSERT_TRUE(f->grdNavi->model()->setData(check, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(f->edtGokeiTensu->text(), QStringLiteral("3"));
    EXPECT_EQ(f->edtGokeiKingaku->text(), QStringLiteral("300"));

    // The bet button again refills the same window.
    MarkWin(*race_, {5, 6});
    EXPECT_EQ(TfrmBakenNavi::ShowFor(*race_, area_.get()), f);
    EXPECT_EQ(f->grdNavi->model()->rowCount(), 2);
    EXPECT_EQ(f->edtGokeiKingaku->text(), QStringLiteral("0"));
    EXPECT_EQ(area_->subWindowList().size(), 1);
}

// The distribution's amounts as a person types them: a click where the field is drawn, or
// Tab from the field before, and the amount typed replaces the "0" the field shows; Ctrl+A,
// Ctrl+C, Ctrl+X and Ctrl+V work as in any field, and a paste passes only with digits. The
// stake cells' editor takes a typed stake over the one shown in the same way.
TEST_F(NaviWindowTest, TypedAmountsReplaceTheZeroShownAndAreWhatIsDistributed) {
    TestSupport::ExpectMessages();
    Config->NaviHaibunType = 1; // neither kind checked: both fields show the stored 0
    Config->NaviHaibunTanka = 0;
    Config->NaviHaibunTotalKingaku = 0;
    TfrmBakenNavi *f = Open();
    area_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area_.get()));
    ASSERT_EQ(f->edtHaibunTanka->text(), QStringLiteral("0"));
    ASSERT_EQ(f->edtHaibunTotalKingaku->text(), QStringLiteral("0"));
    auto click = [](QWidget *w) {
        QString why;
        EXPECT_TRUE(TestSupport::ClickWhereDrawn(w, &why)) << why.toStdString();
        Settle();
    };
    auto press = [](QWidget *w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(w, key, modifiers);
    };

    click(f->edtHaibunTanka);
    QTest::keyClicks(f->edtHaibunTanka, "100");
    EXPECT_EQ(f->edtHaibunTanka->text(), QStringLiteral("100"));
    press(f->edtHaibunTanka, Qt::Key_Tab);
    ASSERT_TRUE(f->edtHaibunTotalKingaku->hasFocus());
    QTest::keyClicks(f->edtHaibunTotalKingaku, "6a00");
    EXPECT_EQ(f->edtHaibunTotalKingaku->text(), QStringLiteral("600"));
    click(f->rdoKintoHaraimodoshi);
    click(f->btnHaibun);
    EXPECT_EQ(f->edtGokeiKingaku->text(), QStringLiteral("600"));

    // In the focused field a click places the cursor; Ctrl+A selects all to type over it.
    click(f->edtHaibunTotalKingaku);
    click(f->edtHaibunTotalKingaku);
    EXPECT_FALSE(f->edtHaibunTotalKingaku->hasSelectedText());
    press(f->edtHaibunTotalKingaku, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f->edtHaibunTotalKingaku, "800");
    EXPECT_EQ(f->edtHaibunTotalKingaku->text(), QStringLiteral("800"));
    // Cut and paste; a paste with other characters than digits is refused whole.
    press(f->edtHaibunTotalKingaku, Qt::Key_A, Qt::ControlModifier);
    press(f->edtHaibunTotalKingaku, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f->edtHaibunTotalKingaku->text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("800"));
    press(f->edtHaibunTotalKingaku, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f->edtHaibunTotalKingaku->text(), QStringLiteral("800"));
    press(f->edtHaibunTotalKingaku, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f->edtHaibunTotalKingaku->text(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("9,000"));
    press(f->edtHaibunTotalKingaku, Qt::Key_V, Qt::ControlModifier);
    press(f->edtHaibunTotalKingaku, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(f->edtHaibunTotalKingaku->text(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("900"));
    press(f->edtHaibunTotalKingaku, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f->edtHaibunTotalKingaku->text(), QStringLiteral("900"));
    click(f->btnHaibun);
    EXPECT_EQ(f->edtGokeiKingaku->text(), QStringLiteral("900"));

    // A stake cell: double-clicked where it is drawn, or selected and typed into.
    const QModelIndex stake = f->grdNavi->model()->index(1, TNaviGridModel::ColStake);
    ASSERT_FALSE(Cell(f, 1, TNaviGridModel::ColStake).isEmpty());
    // A double click as the window system delivers it: press, release, double click, release.
    const QPoint at = f->grdNavi->visualRect(stake).center();
    QTest::mouseClick(f->grdNavi->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f->grdNavi->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(f->grdNavi->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(Editing(f));
    QTest::keyClicks(Editor(f), "100");
    QTest::keyClick(Editor(f), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Cell(f, 1, TNaviGridModel::ColStake), QStringLiteral("100"));
    const QModelIndex last = f->grdNavi->model()->index(3, TNaviGridModel::ColStake);
    QTest::mouseClick(f->grdNavi->viewport(), Qt::LeftButton, {}, f->grdNavi->visualRect(last).center());
    Settle();
    for (const char c : {'3', '0', '0'}) // to whatever has the focus, as a keyboard does
        QTest::keyClick(QApplication::focusWidget(), c);
    ASSERT_TRUE(Editing(f));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Cell(f, 3, TNaviGridModel::ColStake), QStringLiteral("300"));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

// Typed fast: the keys reach whatever has the focus at once after the click, with no pause
// for the window system's double-click interval, and every one of them is in the value: a
// click on the stake cell that is already the current one, a click on another row's stake
// cell, and a click into the unit stake field.
TEST_F(NaviWindowTest, EveryKeyTypedAtOnceAfterAClickReachesTheValue) {
    TestSupport::ExpectMessages();
    Config->NaviHaibunType = 1;
    Config->NaviHaibunTanka = 0;
    TfrmBakenNavi *f = Open();
    area_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area_.get()));
    const auto stake = [f](int row) { return f->grdNavi->model()->index(row, TNaviGridModel::ColStake); };
    const auto typeAtOnce = [](const QString &keys, bool enter) {
        for (const QChar c : keys) // to whatever has the focus, as a keyboard does
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        if (enter)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
    };
    QString why;
    // Row 0 made current by a first click (and left alone longer than a double click).
    ASSERT_TRUE(TestSupport::ClickCellWhereDrawn(f->grdNavi, stake(0), &why)) << why.toStdString();
    Settle();
    ASSERT_FALSE(Editing(f));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    ASSERT_EQ(f->grdNavi->currentIndex(), stake(0));
    struct Case {
        const char *what;
        int row;
        const char *keys;
    };
    for (const Case &c : {Case{"the current stake cell", 0, "6553600"}, Case{"another row's stake cell", 2, "700"},
                          Case{"the current stake cell after Enter moved down", 3, "1200"}}) {
        ASSERT_TRUE(TestSupport::ClickCellWhereDrawn(f->grdNavi, stake(c.row), &why)) << c.what << ": " << why.toStdString();
        typeAtOnce(QString::fromLatin1(c.keys), true);
        EXPECT_EQ(Cell(f, c.row, TNaviGridModel::ColStake), QString::fromLatin1(c.keys)) << c.what;
        QTest::qWait(QApplication::doubleClickInterval() + 50); // a delayed edit would open now
        EXPECT_FALSE(Editing(f) && Editor(f)->text() != QString()) << c.what << ": an edit opened late";
        if (Editing(f))
            QTest::keyClick(Editor(f), Qt::Key_Escape);
        Settle();
    }
    EXPECT_EQ(f->edtGokeiKingaku->text(), QStringLiteral("6,555,500"));

    ASSERT_TRUE(TestSupport::ClickWhereDrawn(f->edtHaibunTanka, &why)) << why.toStdString();
    typeAtOnce(QStringLiteral("300"), false);
    EXPECT_EQ(f->edtHaibunTanka->text(), QStringLiteral("300"));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

TEST_F(NaviWindowTest, DistributionExtractionAndRefetchButtons) {
    TestSupport::ExpectMessages();
    TfrmBakenNavi *f = Open();
    f->rdoKintoHaraimodoshi->setChecked(true);
    f->rdoKintoHaraimodoshiClick();
    EXPECT_FALSE(f->edtHaibunTanka->isEnabled());
    f->edtHaibunTotalKingaku->setText("350");
    f->btnHaibun->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("配分金額不足です")});

    // Three rows (2.0, 4.0, 8.0) and 1,050 yen.
    f->grdNavi->model()->setData(f->grdNavi->model()->index(3, TNaviGridModel::ColCheck), Qt::Unchecked,
                                 Qt::CheckStateRole);
    f->edtHaibunTotalKingaku->setText("1050");
    f->btnHaibun->click();
    EXPECT_EQ(Cell(f, 0, TNaviGridModel::ColStake), QStringLiteral("600"));
    EXPECT_EQ(Cell(f, 2, TNaviGridModel::ColStake), QStringLiteral("200"));
    EXPECT_EQ(f->edtGokeiKingaku->text(), QStringLiteral("1,100"));

    // New odds: the distribution is done again with them.
    FakeOddsService service;
    service.onRequest = [this] { PutWinOdds(5, 11, {40, 40, 40, 33}); };
    f->SetOddsService(&service);
    f->btnOddsSaishutoku->click();
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(Cell(f, 0, TNaviGridModel::ColOdds), QStringLiteral("4.0"));
    EXPECT_EQ(Cell(f, 0, TNaviGridModel::ColStake), QStringLiteral("400"));
    EXPECT_EQ(Cell(f, 1, TNaviGridModel::ColStake), QStringLiteral("400"));
    EXPECT_EQ(Cell(f, 2, TNaviGridModel::ColStake), QStringLiteral("300"));

    // Extraction by a range: 3.3 only; a reversed range stops at the frame's message.
    f->fraNaviJoken->chkOddsRange->setChecked(true);
    EXPECT_TRUE(f->fraNaviJoken->edtOdds2->isVisibleTo(f));
    EXPECT_EQ(f->fraNaviJoken->findChild<QLabel *>("lblOdds1")->text(), QStringLiteral("倍～"));
    f->fraNaviJoken->edtOdds1->setText("5");
    f->fraNaviJoken->edtOdds2->setText("3");
    f->btnChushutsu->click();
    EXPECT_EQ(Messages().last(), QStringLiteral("オッズの範囲指定が不正です"));
    EXPECT_EQ(f->edtGokeiTensu->text(), QStringLiteral("3"));
    f->fraNaviJoken->edtOdds1->setText("3.3");
    f->fraNaviJoken->edtOdds2->setText("3.3");
    f->btnChushutsu->click();
    EXPECT_EQ(f->edtGokeiTensu->text(), QStringLiteral("1"));
    EXPECT_EQ(f->grdNavi->model()->index(3, TNaviGridModel::ColChushutsu).data().toInt(), 1);
    EXPECT_EQ(f->grdNavi->model()->index(0, TNaviGridModel::ColChushutsu).data().toInt(), 0);
}

TEST_F(NaviWindowTest, ConditionEditsAreCheckedWhenLeft) {
    TestSupport::ExpectMessages();
    TfraChushutsuJoken frame;
    frame.edtOdds1->setText("0.5");
    emit frame.edtOdds1->editingFinished();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("オッズの値が不正です")});
    EXPECT_EQ(frame.edtOdds1->text(), QString());

    frame.edtTekichuRitsu1->setText("101");
    emit frame.edtTekichuRitsu1->editingFinished();
    EXPECT_EQ(Messages().size(), 1);

    frame.chkHeikinTekichuRitsuEnabled->setChecked(true);
    EXPECT_FALSE(frame.edtTekichuRitsu1->isEnabled());
    EXPECT_TRUE(frame.edtHeikinTekichuRitsuKeisu1->isEnabled());
    frame.edtHeikinTekichuRitsuKeisu1->setText("3");
    frame.edtHeikinTekichuRitsuKeisu2->setText("2");
    emit frame.edtHeikinTekichuRitsuKeisu2->editingFinished();
    EXPECT_EQ(Messages().last(), QStringLiteral("平均的中率の指定が不正です"));
    EXPECT_EQ(frame.edtHeikinTekichuRitsuKeisu2->text(), QStringLiteral("2")); // kept

    // The key filter drops what the row does not take.
    QTest::keyClicks(frame.edtOdds1, "1a.-5");
    EXPECT_EQ(frame.edtOdds1->text(), QStringLiteral("1.5"));
    QTest::keyClicks(frame.edtHyoukachi1, "-1.5x");
    EXPECT_EQ(frame.edtHyoukachi1->text(), QStringLiteral("-1.5"));
    EXPECT_EQ(frame.edtHyoukachi1->maxLength(), 5);
}

TEST_F(NaviWindowTest, SettingsRestoredOnOpenAndStoredOnClose) {
    Config->NaviJokenOdds = "2.5";
    Config->NaviJokenOddsRange = false;
    Config->NaviHaibunType = 0;
    Config->NaviHaibunTanka = 300;
    Config->NaviHaibunTotalKingaku = 5000;
    Config->NaviNumber1 = "12";
    Config->NaviJokenNumberRange = true;
    TfrmBakenNavi *f = Open();
    EXPECT_EQ(f->fraNaviJoken->edtOdds1->text(), QStringLiteral("2.5"));
    EXPECT_FALSE(f->fraNaviJoken->edtOdds2->isVisibleTo(f));
    EXPECT_TRUE(f->rdoKinto->isChecked());
    EXPECT_EQ(f->edtHaibunTanka->text(), QStringLiteral("300"));
    EXPECT_EQ(f->edtHaibunTotalKingaku->text(), QString()); // emptied by the kind's handler
    EXPECT_FALSE(f->edtHaibunTotalKingaku->isEnabled());
    EXPECT_EQ(f->edtNumber1->text(), QStringLiteral("12"));
    EXPECT_EQ(f->lblNumber->text(), QStringLiteral(" ～"));
    EXPECT_EQ(f->edtHaibunTanka->maxLength(), 7);
    EXPECT_EQ(f->edtHaibunTotalKingaku->maxLength(), 9);

    // Busy (voting): neither closed nor refilled.
    f->SetBusy(true);
    EXPECT_FALSE(f->btnOddsSaishutoku->isEnabled());
    EXPECT_FALSE(f->btnHaibun->isEnabled());
    f->btnHaibunClick(); // a handler called all the same does nothing
    EXPECT_EQ(Cell(f, 0, TNaviGridModel::ColStake), QString());
    EXPECT_FALSE(f->parentWidget()->close());
    MarkWin(*race_, {5});
    TfrmBakenNavi::ShowFor(*race_, area_.get());
    EXPECT_EQ(f->grdNavi->model()->rowCount(), 4);
    f->SetBusy(false);

    f->fraNaviJoken->edtOdds1->setText("4");
    f->rdoKintoHaraimodoshi->setChecked(true);
    f->rdoKintoHaraimodoshiClick();
    f->edtHaibunTotalKingaku->setText("8000");
    f->parentWidget()->resize(720, 540);
    f->btnClose->click();
    Settle();
    EXPECT_EQ(TfrmBakenNavi::Instance(), nullptr);
    EXPECT_EQ(Config->NaviJokenOdds, QStringLiteral("4"));
    EXPECT_EQ(Config->NaviHaibunType, 2);
    EXPECT_EQ(Config->NaviHaibunTanka, 0);
    EXPECT_EQ(Config->NaviHaibunTotalKingaku, 8000);
    EXPECT_EQ(Config->FormBakenNaviWidth, 720);
    EXPECT_EQ(Config->FormBakenNaviHeight, 540);
    EXPECT_FALSE(Config->ChildFormMaximize);
    EXPECT_TRUE(QFile::exists(Config->IniFileName()));
    EXPECT_TRUE(ErrorLog->Lines.join('\n').contains(QStringLiteral("[馬券ナビゲーション] 終了")));

    // Opened again: the stored size.
    f = Open();
    EXPECT_EQ(f->parentWidget()->size(), QSize(720, 540));
    EXPECT_EQ(f->edtHaibunTotalKingaku->text(), QStringLiteral("8000"));
}

TEST_F(NaviWindowTest, TheVoteButtonCallsTheVotingCode) {
    TfrmBakenNavi *f = Open();
    TfrmBakenNavi *seen = nullptr;
    TfrmBakenNavi::SetTohyoHandler([&](TfrmBakenNavi &navi) { seen = &navi; });
    EXPECT_EQ(f->btnTohyo->text(), QStringLiteral("投　票"));
    f->btnTohyo->click();
    EXPECT_EQ(seen, f);
    EXPECT_EQ(f->Navi().RaceInfo().JyoCode, QStringLiteral("05"));
}

} // namespace
