// The betting history window offscreen: vote logs folded on opening, a search judged
// against the payout records, the three grids read back by their object names.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "desk/history/ClassTohyoRireki.h"
#include "desk/history/FormShushiKanri.h"
#include "platform/Clock.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/Sjis.h"
#include "platform/ui/AdvGrid.h"
#include "tests/desk/history/support/HistoryFixture.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TempHome.h"
#include "tests/support/TinyDisk.h"
#include "tests/support/UiClick.h"

using namespace HistoryFixture;

namespace {

class ShushiKanriWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.IsValid());
        Clock::SetNow(QDateTime(QDate(2024, 6, 2), QTime(17, 0)));
        config_ = std::make_unique<TConfig>();
        config_->Load();
        log_ = std::make_unique<TErrorLog>();
        TestSupport::ResetDialogs();

        WritePayoutFile(config_->DbDir, false,
                        {TPayoutRecord("20240602", 5, 11).Runners(16).Slot(4, 0, {3, 7}, 1230).Line()});
        TBet jra;
        jra.m1 = Mask({3});
        jra.m2 = Mask({7});
        TBet nar = jra;
        nar.tag = QStringLiteral("SIRKALOG001");
        nar.course = QStringLiteral("44");
        nar.race = QStringLiteral("01");
        nar.units = 2;
        QDir().mkpath(config_->AppDir + QStringLiteral("/TohyoLog"));
        QFile log(config_->AppDir + QStringLiteral("/TohyoLog/ipat240602100000.log"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(Sjis::Encode(jra.Line()) + "\r\n" + Sjis::Encode(nar.Line()) + "\r\n");
    }
    void TearDown() override { Clock::SetNow(QDateTime()); }

    template <class T> T *Find(QWidget &w, const char *name) {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QStringList Row(TAdvGrid *g, int row) {
        QStringList cells;
        for (int c = 0; c < g->ColCount(); ++c)
            cells.append(g->Cell(c, row));
        return cells;
    }
    void Search(QWidget &w) { QTest::mouseClick(Find<QPushButton>(w, "btnKensaku"), Qt::LeftButton); }

    TestSupport::TTempHome home_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TErrorLog> log_;
};

TEST_F(ShushiKanriWindow, OpensFoldsSearchesAndShowsTheThreeGrids) {
    TestSupport::ExpectMessages();
    QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
    EXPECT_FALSE(QFile::exists(config_->AppDir + QStringLiteral("/TohyoLog/ipat240602100000.log")));
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("投票履歴"));
    EXPECT_EQ(Find<QLineEdit>(*w, "edtYY1")->text(), QStringLiteral("2024"));
    EXPECT_EQ(Find<QLineEdit>(*w, "edtMM1")->text(), QStringLiteral("6"));
    EXPECT_EQ(Find<QLineEdit>(*w, "edtDD1")->text(), QStringLiteral("2"));
    EXPECT_FALSE(Find<QLineEdit>(*w, "edtYY2")->isVisible());
    Find<QCheckBox>(*w, "chkKaisaiYMDRange")->setChecked(true);
    EXPECT_TRUE(Find<QLineEdit>(*w, "edtYY2")->isVisible());
    Find<QCheckBox>(*w, "chkKaisaiYMDRange")->setChecked(false);

    Search(*w);
    TAdvGrid *race = Find<TAdvGrid>(*w, "grdRace");
    TAdvGrid *detail = Find<TAdvGrid>(*w, "grdDetail");
    TAdvGrid *gokei = Find<TAdvGrid>(*w, "grdGokei");
    ASSERT_EQ(race->RowCount(), 3);
    EXPECT_EQ(Row(race, 0).at(6), QStringLiteral("合計購入金額"));
    EXPECT_EQ(Row(race, 1), QStringList({"", "2024/06/02", "東京", "11", "1", "1", "100", "有", "1,230", "0", "1,130"}));
    EXPECT_EQ(Row(race, 2).mid(3, 5), QStringList({"1", "1", "1", "200", ""}));
    ASSERT_EQ(detail->RowCount(), 2);
    EXPECT_EQ(Row(detail, 1).mid(5, 8), QStringList({"馬連  3-7", "1", "100", "100", "○", "1,230", "0", "1,130"}));
    EXPECT_EQ(Row(gokei, 1), QStringList({"2", "300", "0", "300", "1,230", "930", "50.0%", "410.0%"}));

    w->grdRaceClickCell(2, 2); // the local race
    ASSERT_EQ(detail->RowCount(), 2);
    EXPECT_EQ(Row(detail, 1).at(9), QString()); // no payout record yet: not judged
    EXPECT_EQ(Row(detail, 1).at(8), QStringLiteral("200"));

    // The day file now holds the judged line.
    QFile day(config_->AppDir + QStringLiteral("/TohyoLog/2024/06/skjra20240602.txt"));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    EXPECT_TRUE(day.readAll().contains(",1,100,1,1,1230,0,0,0,0\r\n"));

    // A field error: the warning, and the grids stay empty.
    Find<QLineEdit>(*w, "edtMM1")->setText(QStringLiteral("x"));
    Search(*w);
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(TestSupport::Dialogs().messages.at(0).text, QStringLiteral("月を正しく指定して下さい"));
    EXPECT_EQ(race->RowCount(), 1);
    EXPECT_EQ(detail->RowCount(), 1);
    EXPECT_EQ(Row(gokei, 1).join(QString()), QString());

    // Nothing on that day: the message, grids and totals empty.
    Find<QLineEdit>(*w, "edtMM1")->setText(QStringLiteral("6"));
    Find<QLineEdit>(*w, "edtDD1")->setText(QStringLiteral("3"));
    Search(*w);
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 2);
    EXPECT_EQ(TestSupport::Dialogs().messages.at(1).text, QStringLiteral("該当する投票履歴データがありません"));
    EXPECT_EQ(race->RowCount(), 1);
    EXPECT_TRUE(Find<QPushButton>(*w, "btnKensaku")->isEnabled());

    // The whole month without the range box reads every day of it.
    TBet later;
    later.raceDate = QStringLiteral("20240610");
    later.m1 = Mask({1});
    QFile june10(config_->AppDir + QStringLiteral("/TohyoLog/2024/06/skjra20240610.txt"));
    ASSERT_TRUE(june10.open(QIODevice::WriteOnly));
    june10.write(Sjis::Encode(later.Line()) + "\r\n");
    june10.close();
    Find<QLineEdit>(*w, "edtDD1")->setText(QString());
    Search(*w);
    ASSERT_EQ(race->RowCount(), 4);
    EXPECT_EQ(race->Cell(1, 3), QStringLiteral("2024/06/10"));

    w->resize(900, 500);
    detail->SetColWidth(5, 210);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(config_->FormShushiKanriWidth, 900);
    EXPECT_EQ(config_->FormShushiKanriHeight, 500);
    EXPECT_EQ(config_->ColShushiKanriDetailKaime, 210);
    EXPECT_FALSE(config_->ChildFormMaximize);
    EXPECT_TRUE(log_->Lines.last().endsWith(QStringLiteral("[投票履歴] 終了")));
}

// The fold stops on a full TohyoLog/, at the window's opening and again at a search: the
// window says so and why above its grids, in one place and never in a box; once there is
// room, the next search folds the logs and the notice goes.
TEST_F(ShushiKanriWindow, TheWindowSaysOnceThatTheFoldFailedAndWhy) {
    const QString tohyoLog = config_->AppDir + QStringLiteral("/TohyoLog");
    QFile pending(tohyoLog + QStringLiteral("/ipat240602100000.log"));
    ASSERT_TRUE(pending.open(QIODevice::ReadOnly));
    const QByteArray bets = pending.readAll();
    pending.close();
    TestSupport::TTinyDisk disk(tohyoLog, 64 * 1024);
    TINY_DISK_OR_SKIP(disk);
    QFile log(tohyoLog + QStringLiteral("/ipat240602100000.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(bets);
    log.close();
    disk.FillUp();

    TestSupport::ExpectMessages(); // only the search's own "no data" box
    QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
    w->show();
    QLabel *notice = Find<QLabel>(*w, "lblKeikoku");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("投票ログの取込が完了していません"))) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("No space left on device"))) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("空き容量などを確認し"))) << notice->text().toStdString();
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    EXPECT_EQ(TestSupport::LayoutFaults(w), QStringList());

    QString why;
    ASSERT_TRUE(TestSupport::ClickWhereDrawn(Find<QPushButton>(*w, "btnKensaku"), &why)) << why.toStdString();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("No space left on device")));
    for (const auto &m : TestSupport::Dialogs().messages)
        EXPECT_FALSE(m.text.contains(QStringLiteral("取込"))) << m.text.toStdString();
    EXPECT_EQ(Find<TAdvGrid>(*w, "grdRace")->RowCount(), 1);

    // Room again: the next search folds the log and shows every bet.
    disk.Free();
    TestSupport::ResetDialogs();
    ASSERT_TRUE(TestSupport::ClickWhereDrawn(Find<QPushButton>(*w, "btnKensaku"), &why)) << why.toStdString();
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(Find<TAdvGrid>(*w, "grdRace")->RowCount(), 3);
    EXPECT_FALSE(QFile::exists(tohyoLog + QStringLiteral("/ipat240602100000.log")));
    delete w;
}

// The window opened while another program holds the vote logs past the wait: the notice
// says in Japanese that another program uses them and to search again once it has
// finished (no word of the free space); once the folder is free a search folds the logs.
TEST_F(ShushiKanriWindow, OpenedWhileAnotherProgramHoldsTheVoteLogsItSaysToWaitForIt) {
    const QString tohyoLog = config_->AppDir + QStringLiteral("/TohyoLog");
    auto other = std::make_unique<TFolderLock>(tohyoLog); // flock conflicts between two opens, even in one process
    ASSERT_TRUE(other->Locked());
    TestSupport::ExpectMessages(); // the search's own "no data" box
    QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
    w->show();
    QLabel *notice = Find<QLabel>(*w, "lblKeikoku");
    EXPECT_TRUE(notice->isVisible());
    const QString text = notice->text();
    EXPECT_TRUE(text.contains(QStringLiteral("投票ログの取込ができませんでした。他のプログラム（この投票ライブラリを使う投票ソフトなど）が ") +
                              tohyoLog + QStringLiteral(" を使用中のため、30秒待っても使えませんでした。")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("そのプログラムの処理が終わってから、もう一度検索して下さい。"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("空き容量"))) << text.toStdString();
    EXPECT_EQ(TestSupport::LayoutFaults(w), QStringList());
    EXPECT_TRUE(QFile::exists(tohyoLog + QStringLiteral("/ipat240602100000.log")));

    other.reset();
    TestSupport::ResetDialogs();
    QString why;
    ASSERT_TRUE(TestSupport::ClickWhereDrawn(Find<QPushButton>(*w, "btnKensaku"), &why)) << why.toStdString();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(Find<TAdvGrid>(*w, "grdRace")->RowCount(), 3);
    EXPECT_FALSE(QFile::exists(tohyoLog + QStringLiteral("/ipat240602100000.log")));
    delete w;
}

// The fold before a search stops on a full disk: the search says so and why above the
// grids (the judgment's own failures to save a day file keep their boxes), and the next
// search with room folds the log.
TEST_F(ShushiKanriWindow, ASearchSaysThatTheFoldFailedAndWhy) {
    TestSupport::ExpectMessages();
    QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
    w->show();
    TBet later;
    later.m1 = Mask({1});
    later.m2 = Mask({2});
    QFile log(config_->AppDir + QStringLiteral("/TohyoLog/ipat240602110000.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(Sjis::Encode(later.Line()) + "\r\n");
    log.close();

    FileWrite::SetSpaceForTests(0);
    Search(*w);
    FileWrite::SetSpaceForTests(-1);
    QLabel *notice = Find<QLabel>(*w, "lblKeikoku");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("No space left on device"))) << notice->text().toStdString();
    for (const auto &m : TestSupport::Dialogs().messages)
        EXPECT_FALSE(m.text.contains(QStringLiteral("投票ログの取込"))) << m.text.toStdString();

    // Room again: the next search folds the log and shows every bet.
    TestSupport::ResetDialogs();
    Search(*w);
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(Find<TAdvGrid>(*w, "grdRace")->RowCount(), 3);
    EXPECT_EQ(Find<TAdvGrid>(*w, "grdDetail")->RowCount(), 3); // the race's two bets
    delete w;
}

// A bad line already in a day file (a place bet on two horses that an older version took
// in): left out of the totals and said above the grids, entered in the error log once
// however often the window searches, never in a box.
TEST_F(ShushiKanriWindow, ABadDayFileLineIsLeftOutAndReportedOnce) {
    TBet placeOnTwo;
    placeOnTwo.betType = 2;
    placeOnTwo.method = QStringLiteral("1");
    placeOnTwo.m1 = Mask({3, 5});
    placeOnTwo.units = 50;
    QDir().mkpath(config_->AppDir + QStringLiteral("/TohyoLog/2024/06"));
    QFile day(config_->AppDir + QStringLiteral("/TohyoLog/2024/06/skjra20240602.txt"));
    ASSERT_TRUE(day.open(QIODevice::WriteOnly));
    day.write(Sjis::Encode(placeOnTwo.Line()) + "\r\n");
    day.close();

    QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
    w->show();
    QLabel *notice = Find<QLabel>(*w, "lblKeikoku");
    EXPECT_FALSE(notice->isVisible());
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        QString why;
        ASSERT_TRUE(TestSupport::ClickWhereDrawn(Find<QPushButton>(*w, "btnKensaku"), &why)) << why.toStdString();
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(notice->text().contains(QStringLiteral("不正な項目のある投票履歴1件を集計から除きました")))
            << notice->text().toStdString();
        EXPECT_EQ(Row(Find<TAdvGrid>(*w, "grdGokei"), 1).mid(0, 2), QStringList({"2", "300"}));
        EXPECT_EQ(TestSupport::LayoutFaults(w), QStringList());
    }
    EXPECT_EQ(log_->Lines.filter(QStringLiteral("集計から除きました")).size(), 1);
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    delete w;
}

TEST_F(ShushiKanriWindow, ACombinationColumnClickSortsByTypeMethodAndNumbers) {
    // Three bets of one race, logged in the order trifecta, quinella 2-5, win, quinella 1-9.
    QByteArray bytes;
    const struct {
        int type;
        const char *time;
        QString m1, m2, m3;
    } bets[] = {{8, "10:01", Mask({1}), Mask({2}), Mask({3})}, {4, "10:02", Mask({2}), Mask({5}), Mask({})},
                {1, "10:03", Mask({6}), Mask({}), Mask({})}, {4, "10:04", Mask({1}), Mask({9}), Mask({})}};
    for (const auto &b : bets) {
        TBet bet;
        bet.raceDate = QStringLiteral("20240609");
        bet.time = QString::fromLatin1(b.time);
        bet.betType = b.type;
        bet.m1 = b.m1;
        bet.m2 = b.m2;
        bet.m3 = b.m3;
        bytes += Sjis::Encode(bet.Line()) + "\r\n";
    }
    QDir().mkpath(config_->AppDir + QStringLiteral("/TohyoLog/2024/06"));
    QFile day(config_->AppDir + QStringLiteral("/TohyoLog/2024/06/skjra20240609.txt"));
    ASSERT_TRUE(day.open(QIODevice::WriteOnly));
    day.write(bytes);
    day.close();

    QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
    w->show();
    Find<QLineEdit>(*w, "edtDD1")->setText(QStringLiteral("9"));
    Search(*w);
    TAdvGrid *detail = Find<TAdvGrid>(*w, "grdDetail");
    ASSERT_EQ(detail->RowCount(), 5);
    emit detail->horizontalHeader()->sectionClicked(5);
    QStringList times;
    for (int r = 1; r < detail->RowCount(); ++r)
        times.append(detail->Cell(2, r));
    EXPECT_EQ(times, QStringList({"10:03", "10:04", "10:02", "10:01"}));
    EXPECT_EQ(detail->Cell(5, 2), QStringLiteral("馬連  1-9"));
    delete w;
}

// A bought bet the history cannot take (an exacta single with the multi flag, as a library
// host may log it) is kept in horyu.txt: the window says after the fold, at its opening and
// after every search, how many lines, why and in which file; the good lines are counted.
TEST_F(ShushiKanriWindow, TheWindowSaysWhichLinesTheFoldSetAsideWhyAndWhere) {
    TBet multiSingle;
    multiSingle.betType = 6;
    multiSingle.m1 = Mask({3});
    multiSingle.m2 = Mask({7});
    multiSingle.multi = 1;
    // In the log of the good lines, between them.
    QFile log(config_->AppDir + QStringLiteral("/TohyoLog/ipat240602100000.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = log.readAll().split('\n');
    log.close();
    ASSERT_EQ(lines.size(), 3);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(lines.at(0) + "\n" + Sjis::Encode(multiSingle.Line()) + "\r\n" + lines.at(1) + "\n");
    log.close();

    QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
    w->show();
    QLabel *notice = Find<QLabel>(*w, "lblKeikoku");
    const QString horyu = QDir::toNativeSeparators(config_->AppDir + QStringLiteral("/TohyoLog/horyu.txt"));
    for (int search = 0; search < 3; ++search) {
        SCOPED_TRACE(search);
        EXPECT_TRUE(notice->isVisible());
        const QString text = notice->text();
        EXPECT_TRUE(text.contains(QStringLiteral("投票ログの1行は投票履歴に取り込めないため ") + horyu + QStringLiteral(" に保留しています")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("不正な項目のある投票ログ行（"))) << text.toStdString();
        // New at the opening's fold only.
        EXPECT_TRUE(text.contains(search == 0 ? QStringLiteral("：1行（うち今回1行）") : QStringLiteral("：1行）"))) << text.toStdString();
        EXPECT_EQ(TestSupport::LayoutFaults(w), QStringList());
        if (search == 2)
            break;
        QString why;
        ASSERT_TRUE(TestSupport::ClickWhereDrawn(Find<QPushButton>(*w, "btnKensaku"), &why)) << why.toStdString();
        EXPECT_EQ(Row(Find<TAdvGrid>(*w, "grdGokei"), 1).mid(0, 2), QStringList({"2", "300"}));
    }
    QFile kept(config_->AppDir + QStringLiteral("/TohyoLog/horyu.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), Sjis::Encode(multiSingle.Line()) + "\r\n");
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    delete w;
}

// A window opened twice over a folder that keeps lines and files aside from earlier folds,
// while a new log adds one more line: at the opening, at every search and at the second
// opening the notice says how many lines horyu.txt keeps in all and why, which of them the
// last fold added (only at the fold that added it), and the files in unreadable/.
TEST_F(ShushiKanriWindow, TheNoticeSaysEveryLineKeptAsideAtEveryOpeningAndSearch) {
    const QString tohyoLog = config_->AppDir + QStringLiteral("/TohyoLog");
    TBet unknown;
    unknown.tag = QStringLiteral("UNKNOWN0001");
    TBet badDate;
    badDate.raceDate = QStringLiteral("20241301");
    // Kept by earlier folds: two lines and one file.
    {
        QFile kept(tohyoLog + QStringLiteral("/horyu.txt"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write(Sjis::Encode(unknown.Line()) + "\r\n" + Sjis::Encode(badDate.Line()) + "\r\n");
    }
    QDir().mkpath(tohyoLog + QStringLiteral("/unreadable"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tohyoLog + QStringLiteral("/unreadable/nar240601100002.log")).constData(), 0600), 0);
    // The new log: the two good bets and one more line of an unknown tag.
    {
        QFile log(tohyoLog + QStringLiteral("/ipat240602100000.log"));
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write(Sjis::Encode(unknown.Line()) + "\r\n");
    }
    const QString horyu = QDir::toNativeSeparators(tohyoLog + QStringLiteral("/horyu.txt"));
    const QString all = QStringLiteral("投票ログの3行は投票履歴に取り込めないため ") + horyu + QStringLiteral(" に保留しています（");
    const QString files = QStringLiteral("読めないファイル1件は取り込まずに ") +
                          QDir::toNativeSeparators(tohyoLog + QStringLiteral("/unreadable")) + QStringLiteral(" に移してあります。");
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
        w->show();
        QLabel *notice = Find<QLabel>(*w, "lblKeikoku");
        for (int search = 0; search < 2; ++search) {
            SCOPED_TRACE(search);
            const QString text = notice->text();
            EXPECT_TRUE(notice->isVisible());
            EXPECT_TRUE(text.contains(all)) << text.toStdString();
            const bool fresh = opening == 0 && search == 0;
            EXPECT_TRUE(text.contains(QStringLiteral("不明なタグの投票ログ行：2行") +
                                      (fresh ? QStringLiteral("（うち今回1行）") : QString())))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("レース日付が不正な投票ログ行：1行"))) << text.toStdString();
            EXPECT_EQ(text.count(QStringLiteral("うち今回")), fresh ? 1 : 0) << text.toStdString();
            EXPECT_TRUE(text.contains(files)) << text.toStdString();
            EXPECT_EQ(TestSupport::LayoutFaults(w), QStringList());
            QString why;
            ASSERT_TRUE(TestSupport::ClickWhereDrawn(Find<QPushButton>(*w, "btnKensaku"), &why)) << why.toStdString();
            EXPECT_EQ(Row(Find<TAdvGrid>(*w, "grdGokei"), 1).mid(0, 2), QStringList({"2", "300"}));
        }
        w->close();
        delete w;
    }
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

// unreadable/ cannot be made (a file has its name): a pipe named as a vote log is left where
// it is and named above the grids at every search, in no box, and the other bets are folded
// and totalled.
TEST_F(ShushiKanriWindow, AFileTheFoldCannotMoveAsideIsNamedAndTheOtherBetsCount) {
    const QString tohyoLog = config_->AppDir + QStringLiteral("/TohyoLog");
    {
        QFile blocking(tohyoLog + QStringLiteral("/unreadable"));
        ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(tohyoLog + QStringLiteral("/nar240602100002.log")).constData(), 0600), 0);
    QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
    w->show();
    QLabel *notice = Find<QLabel>(*w, "lblKeikoku");
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        QString why;
        ASSERT_TRUE(TestSupport::ClickWhereDrawn(Find<QPushButton>(*w, "btnKensaku"), &why)) << why.toStdString();
        const QString text = notice->text();
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(text.contains(QStringLiteral("読めないファイル1件は取込から外せないため、そのままにしてあります（nar240602100002.log："))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("投票ログの取込が完了していません"))) << text.toStdString();
        EXPECT_EQ(Row(Find<TAdvGrid>(*w, "grdGokei"), 1).mid(0, 2), QStringList({"2", "300"}));
        EXPECT_EQ(TestSupport::LayoutFaults(w), QStringList());
    }
    EXPECT_TRUE(QFileInfo(tohyoLog + QStringLiteral("/nar240602100002.log")).exists());
    EXPECT_FALSE(QFileInfo::exists(tohyoLog + QStringLiteral("/ipat240602100000.log")));
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    delete w;
}

// Files in the history's folders that are not what they are named: a vote log and a day
// file each a link to /dev/zero, a pipe no one writes and a sparse 8 GB file. The window
// opens and searches at once, says what it set aside or left out and why, in no box, and
// totals every other bet.
TEST_F(ShushiKanriWindow, HostileFilesAreToldAboveTheGridsNeverReadOrWaitedOn) {
    const QString tohyoLog = config_->AppDir + QStringLiteral("/TohyoLog");
    const QString log = tohyoLog + QStringLiteral("/ipat240602100005.log");
    const QString day = tohyoLog + QStringLiteral("/2024/06/skjra20240601.txt");
    const struct {
        const char *name;
        std::function<bool(const QString &)> make;
    } kinds[] = {
        {"a link to /dev/zero", [](const QString &p) { return ::symlink("/dev/zero", QFile::encodeName(p).constData()) == 0; }},
        {"a pipe", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"a sparse 8 GB file",
         [](const QString &p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.resize(qint64(8) << 30);
         }},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        QDir(tohyoLog + QStringLiteral("/unreadable")).removeRecursively();
        QDir().mkpath(tohyoLog + QStringLiteral("/2024/06"));
        ASSERT_TRUE(kind.make(log));
        ASSERT_TRUE(kind.make(day));
        QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
        w->show();
        QLabel *notice = Find<QLabel>(*w, "lblKeikoku");
        EXPECT_TRUE(notice->text().contains(QStringLiteral("読めないファイル1件は取り込まずに")));
        EXPECT_TRUE(notice->text().contains(QStringLiteral("ipat240602100005.log："))) << notice->text().toStdString();
        EXPECT_TRUE(QFileInfo::exists(tohyoLog + QStringLiteral("/unreadable/ipat240602100005.log")) ||
                    QFileInfo(tohyoLog + QStringLiteral("/unreadable/ipat240602100005.log")).isSymLink());

        Find<QLineEdit>(*w, "edtDD1")->setText(QString()); // the whole month: June 1 and 2
        QString why;
        ASSERT_TRUE(TestSupport::ClickWhereDrawn(Find<QPushButton>(*w, "btnKensaku"), &why)) << why.toStdString();
        EXPECT_TRUE(notice->text().contains(QStringLiteral("読めない投票履歴ファイル1件を集計から除きました（skjra20240601.txt：")))
            << notice->text().toStdString();
        EXPECT_EQ(Row(Find<TAdvGrid>(*w, "grdGokei"), 1).mid(0, 2), QStringList({"2", "300"}));
        EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
        EXPECT_EQ(TestSupport::LayoutFaults(w), QStringList());
        delete w;
        ASSERT_TRUE(QFile::remove(day));
    }
}

// The amount columns of the three grids hold the largest stake one combination may carry
// (6,553,500 yen on a central bet, 9,999,900 on a local one) whole at their default widths,
// measured with the grids' own fonts; a stored narrower width is widened; and after a
// search every figure of every row is drawn whole.
TEST_F(ShushiKanriWindow, TheLargestAmountsAreDrawnWholeInEveryAmountColumn) {
    config_->ColShushiKanriDetailTanka = 20; // stored by a window made narrow
    config_->ColShushiKanriDetailBetShushi = 20;
    TBet jra;
    jra.m1 = Mask({3});
    jra.m2 = Mask({7});
    jra.units = 65535;
    jra.race = QStringLiteral("12");
    TBet nar = jra;
    nar.tag = QStringLiteral("SIRKALOG001");
    nar.course = QStringLiteral("44");
    nar.units = static_cast<int>(TohyoRireki::kMaxUnits);
    QFile log(config_->AppDir + QStringLiteral("/TohyoLog/ipat240602100001.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(Sjis::Encode(jra.Line()) + "\r\n" + Sjis::Encode(nar.Line()) + "\r\n");
    log.close();

    QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
    w->show();
    const struct {
        const char *grid;
        QList<int> amounts;
        int balance;
    } grids[] = {{"grdRace", {6, 8, 9, 10}, 10}, {"grdDetail", {7, 8, 10, 11, 12}, 12}, {"grdGokei", {1, 2, 3, 4, 5}, 5}};
    for (const auto &g : grids) {
        TAdvGrid *grid = Find<TAdvGrid>(*w, g.grid);
        const QFontMetrics fm(grid->font());
        for (int col : g.amounts) {
            SCOPED_TRACE(QStringLiteral("%1 column %2").arg(QLatin1String(g.grid)).arg(col).toStdString());
            const QString widest = col == g.balance ? QStringLiteral("-9,999,900") : QStringLiteral("9,999,900");
            EXPECT_LT(fm.horizontalAdvance(widest), grid->ColWidth(col));
        }
    }

    Search(*w);
    ASSERT_EQ(Find<TAdvGrid>(*w, "grdRace")->RowCount(), 5);
    EXPECT_EQ(Find<TAdvGrid>(*w, "grdDetail")->RowCount(), 2);
    int shown = 0;
    for (const auto &g : grids) {
        TAdvGrid *grid = Find<TAdvGrid>(*w, g.grid);
        for (int row = 1; row < grid->RowCount(); ++row) {
            for (int col : g.amounts) {
                EXPECT_TRUE(grid->TextFits(col, row)) << g.grid << " " << col << "," << row << " "
                                                      << grid->Cell(col, row).toStdString();
                shown += grid->Cell(col, row) == QStringLiteral("9,999,900") || grid->Cell(col, row) == QStringLiteral("6,553,500");
            }
        }
    }
    EXPECT_EQ(shown, 2); // the two stakes, each a race's purchase
    QStringList stakes;
    for (int race = 1; race <= 4; ++race) {
        w->grdRaceClickCell(1, race);
        TAdvGrid *detail = Find<TAdvGrid>(*w, "grdDetail");
        for (int col : grids[1].amounts)
            EXPECT_TRUE(detail->TextFits(col, 1)) << col << " " << detail->Cell(col, 1).toStdString();
        stakes.append(detail->Cell(7, 1));
    }
    EXPECT_TRUE(stakes.contains(QStringLiteral("6,553,500")) && stakes.contains(QStringLiteral("9,999,900")))
        << stakes.join(' ').toStdString();
    delete w;
}

// A trifecta formation {1,2}>{1,2,3}>{1,2,3,4,5} as a library's host logs it, and a wider
// one beside it that no font draws whole in the bet column, at the window's default size.
// Every cell of every row of the three grids, headers too, is drawn whole or ends in "…"
// with its whole text in its tool tip; resting the mouse on the cut bet shows it whole.
TEST_F(ShushiKanriWindow, ACutTextShowsItIsCutAndIsReadWholeInItsToolTip) {
    TBet formation;
    formation.time = QStringLiteral("10:05");
    formation.race = QStringLiteral("12");
    formation.betType = 8;
    formation.method = QStringLiteral("1");
    formation.m1 = Mask({1, 2});
    formation.m2 = Mask({1, 2, 3});
    formation.m3 = Mask({1, 2, 3, 4, 5});
    TBet wider = formation;
    wider.time = QStringLiteral("10:06");
    wider.m3 = Mask({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    QFile log(config_->AppDir + QStringLiteral("/TohyoLog/ipat240602100500.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(Sjis::Encode(formation.Line()) + "\r\n" + Sjis::Encode(wider.Line()) + "\r\n");
    log.close();

    TestSupport::ExpectMessages();
    QPointer<TfrmShushiKanri> w = new TfrmShushiKanri(*config_, *log_);
    w->show();
    ASSERT_EQ(w->size(), QSize(971, 579));
    QString why;
    ASSERT_TRUE(TestSupport::ClickWhereDrawn(Find<QPushButton>(*w, "btnKensaku"), &why)) << why.toStdString();
    TAdvGrid *race = Find<TAdvGrid>(*w, "grdRace");
    TAdvGrid *detail = Find<TAdvGrid>(*w, "grdDetail");
    ASSERT_EQ(race->RowCount(), 4);
    ASSERT_EQ(race->Cell(3, 2), QStringLiteral("12"));
    ASSERT_TRUE(TestSupport::ClickCellWhereDrawn(race, race->model()->index(1, 3), &why)) << why.toStdString();
    ASSERT_EQ(detail->RowCount(), 3);
    EXPECT_EQ(detail->Cell(5, 1), QStringLiteral("３連単 ﾌｫｰﾒｰｼｮﾝ 1,2>1,2,3>1,2,3,4,5"));
    const QString bet = QStringLiteral("３連単 ﾌｫｰﾒｰｼｮﾝ 1,2>1,2,3>1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18");
    ASSERT_EQ(detail->Cell(5, 2), bet);
    ASSERT_FALSE(detail->TextFits(5, 2)); // the bet column's default width cuts it

    int cut = 0;
    for (const char *name : {"grdRace", "grdDetail", "grdGokei"}) {
        TAdvGrid *grid = Find<TAdvGrid>(*w, name);
        for (int row = 0; row < grid->RowCount(); ++row) {
            for (int col = 0; col < grid->ColCount(); ++col) {
                if (grid->ColWidth(col) == 0)
                    continue;
                SCOPED_TRACE(QStringLiteral("%1 %2,%3").arg(QLatin1String(name)).arg(col).arg(row).toStdString());
                const QString whole = grid->Cell(col, row);
                const QString shown = grid->ShownText(col, row);
                if (shown != whole) {
                    ++cut;
                    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
                    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
                }
                // Not drawn whole by the grid's own measure: readable in the tool tip.
                const bool drawnWhole = shown == whole && grid->TextFits(col, row);
                EXPECT_EQ(grid->CutTextToolTip(col, row), drawnWhole ? QString() : whole);
            }
        }
    }
    EXPECT_GE(cut, 1);
    EXPECT_EQ(TestSupport::ToolTipAt(detail->viewport(), detail->CellRect(5, 2).center()), bet);
    EXPECT_EQ(TestSupport::ToolTipAt(detail->viewport(), detail->CellRect(4, 2).center()), QString());
    delete w;
}

// Rows the race grid shows: the viewport's height over a row's.
int RowsShown(TAdvGrid *grid) { return grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize(); }

// Made small in the program's window area, closed, the program restarted (settings saved
// and read again), opened and maximised: both grids follow the window and show more than
// two rows; opened maximised at once the same.
TEST_F(ShushiKanriWindow, GridsFollowTheWindowAfterItWasMadeSmall) {
    TestSupport::ExpectMessages();
    const auto open = [this](QMdiArea &area, bool maximized) {
        auto *form = new TfrmShushiKanri(*config_, *log_);
        QMdiSubWindow *sub = area.addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        if (maximized)
            sub->showMaximized();
        else
            sub->show();
        QCoreApplication::processEvents();
        return sub;
    };
    {
        QMdiArea area;
        area.resize(1000, 700);
        area.show();
        QMdiSubWindow *sub = open(area, false);
        sub->resize(sub->minimumSizeHint()); // as small as it goes: a row or two of each grid
        QCoreApplication::processEvents();
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_TRUE(config_->Save());
    const int storedRace = config_->ShushiKanriRaceHeight;
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "opened maximised" : "maximised after opening");
        config_ = std::make_unique<TConfig>(); // the program restarted
        config_->Load();
        ASSERT_EQ(config_->ShushiKanriRaceHeight, storedRace);
        QMdiArea area;
        area.resize(1000, 700);
        area.show();
        QMdiSubWindow *sub = open(area, atOnce);
        if (!atOnce) {
            sub->showMaximized();
            QCoreApplication::processEvents();
        }
        EXPECT_GT(RowsShown(sub->findChild<TAdvGrid *>("grdRace")), 2);
        EXPECT_GT(RowsShown(sub->findChild<TAdvGrid *>("grdDetail")), 2);
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A size stored on a larger screen opens within this one.
    config_->FormShushiKanriWidth = 4000;
    config_->FormShushiKanriHeight = 3000;
    TfrmShushiKanri form(*config_, *log_);
    const QSize screen = QGuiApplication::primaryScreen()->availableSize();
    EXPECT_LE(form.sizeHint().width(), screen.width());
    EXPECT_LE(form.sizeHint().height(), screen.height());
}

} // namespace
