// The bet navigator's rows without a window: filling from a race model loaded from files,
// totals, the stake check and payouts, refills, extraction, the odds re-fetch, both
// distributions and the stored settings.
#include <gtest/gtest.h>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "desk/navi/ClassBakenNavi.h"
#include "desk/navi/ClassChushutsuJoken.h"
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/UnitNaviSettings.h"
#include "tests/desk/navi/support/NaviRace.h"
#include "tests/support/DialogRecorder.h"

using TestSupport::FakeOddsService;
using TestSupport::NaviRaceEnvironment;
using ChushutsuJoken::TOddsJoken;

namespace {

using Stake = TBakenNavi::TStakeResult;

// SetUp makes a new navigator for each test, so rows, stakes and the distribution flag never carry
// over from one test to the next. Within a test they do carry over from one ExecNavi to the next,
// and several tests below depend on that.
class BakenNaviTest : public NaviRaceEnvironment {
protected:
    void SetUp() override {
        NaviRaceEnvironment::SetUp();
        navi_ = std::make_unique<TBakenNavi>(*ErrorLog);
    }

    // Race 05-11 of 6 runners with win odds 2.0, 4.0, 8.0, 3.3, 2.5, 99.9, horses
    // marked for a win bet.
    std::unique_ptr<TRace> WinRace(const QList<int> &horses = {1, 2, 3, 4, 5, 6}, char kind = '1') {
        // The order matters: LoadRace reads the files written by the two calls before it, and
        // MarkWin needs the loaded runners to build the win table. Calling this again in the same
        // test writes the files again, which is how a test changes the odds kind.
        PutRace(5, 11, 6);
        PutWinOdds(5, 11, {20, 40, 80, 33, 25, 999}, kind);
        auto race = LoadRace(5, 11);
        MarkWin(*race, horses);
        return race;
    }
    // Lists the stakes in row order and includes unchecked rows, so a test also sees that an
    // unchecked row got nothing.
    QList<qint64> Stakes() const {
        QList<qint64> out;
        for (const TNaviRow &r : navi_->Rows())
            out << r.Stake;
        return out;
    }
    // Passes the amounts as typed text and leaves Kubun at its default, under which 150 becomes
    // 200. A caller leaves the amount its kind does not use empty. A returned notice that is not
    // shown means the distribution went through.
    TNaviNotice Distribute(THaibunKind kind, const QString &unit, const QString &total) {
        TBakenNavi::THaibunRequest req;
        req.Kind = kind;
        req.Tanka = unit;
        req.TotalKingaku = total;
        return navi_->Haibun(req);
    }

    std::unique_ptr<TBakenNavi> navi_;
};

TEST_F(BakenNaviTest, FillsOneRowPerCombinationWithOddsAndCopiesTheRace) {
    auto race = WinRace({2, 4});
    navi_->ExecNavi(*race);
    ASSERT_EQ(navi_->RowCount(), 2);
    // Rows follow the marked horses, not the horse numbers: with 2 and 4 marked, row 1 is horse 4
    // at 3.3.
    const TNaviRow &r = navi_->Row(1);
    EXPECT_TRUE(r.Checked);
    EXPECT_TRUE(r.Chushutsu);
    EXPECT_EQ(r.Kakeshiki, 1);
    EXPECT_EQ(r.First, 4);
    EXPECT_EQ(r.KumibanText(), QStringLiteral("04"));
    EXPECT_EQ(r.OddsText(), QStringLiteral("3.3"));
    EXPECT_EQ(r.OddsTenths, 33);
    EXPECT_EQ(navi_->Totals().Count, 2);
    EXPECT_EQ(navi_->Totals().Stake, 0);
    EXPECT_EQ(navi_->RaceInfo().RaceDate, TestSupport::kRaceDate);
    EXPECT_EQ(navi_->RaceInfo().JyoCode, QStringLiteral("05"));
    EXPECT_EQ(navi_->RaceInfo().RaceNum, 11);
    EXPECT_EQ(navi_->RaceInfo().OddsKind, QStringLiteral("1"));
    EXPECT_TRUE(ErrorLog->Lines.join('\n').contains(QStringLiteral("[馬券ナビゲーション] ナビ実行メソッド")));
}

TEST_F(BakenNaviTest, ZeroRowsEmptyTheTotalsAndKeepTheDistributionFlag) {
    auto race = WinRace();
    navi_->ExecNavi(*race);
    ASSERT_FALSE(Distribute(THaibunKind::Kinto, "200", "").IsShown());
    ASSERT_TRUE(navi_->HaibunDone());
    // Without marks the table comes out empty, so the next ExecNavi has no combination to show
    // although the race is the same.
    race->ClearMarks();
    race->MakeKaimeList(0, 0);
    navi_->ExecNavi(*race);
    EXPECT_EQ(navi_->RowCount(), 0);
    // The totals describe what the vote would send: nothing.
    EXPECT_EQ(navi_->Totals().Count, 0);
    EXPECT_EQ(navi_->Totals().Stake, 0);
    // An empty refill leaves the flag set, whereas a refill that has rows clears it, as the refill
    // test below checks.
    EXPECT_TRUE(navi_->HaibunDone());
}

TEST_F(BakenNaviTest, RaceWithoutOddsLeavesTheOddsEmptyAndPaysNothing) {
    PutRace(5, 11, 6);
    auto race = LoadRace(5, 11, false);
    MarkWin(*race, {1, 2});
    navi_->ExecNavi(*race);
    ASSERT_EQ(navi_->RowCount(), 2);
    EXPECT_FALSE(navi_->HasOdds());
    EXPECT_EQ(navi_->Row(0).OddsText(), QString());
    // A stake can be entered without odds. It counts in the total, while the payout stays 0
    // because there is nothing to multiply it by.
    ASSERT_EQ(navi_->SetStakeText(0, "500"), Stake::Accepted);
    EXPECT_EQ(navi_->Row(0).Payout, 0);
    EXPECT_EQ(navi_->Totals().Stake, 500);
}

TEST_F(BakenNaviTest, StakeCheckAtTheCell) {
    auto race = WinRace();
    navi_->ExecNavi(*race);
    // The cases run in order on the same row, so each refused text must leave the stake of the
    // last accepted one: 12a and -100 leave 200, and both oversized amounts leave 9999900. Adding
    // or moving a case changes the expected stake of the refused ones after it.
    struct Case {
        const char *text;
        Stake result;
        qint64 stake; // of row 0 afterwards
    } cases[] = {
        {"150", Stake::NotHundred, 0},
        {"200", Stake::Accepted, 200},
        {"12a", Stake::NotHundred, 200},
        {"-100", Stake::NotHundred, 200},
        {"9999900", Stake::Accepted, 9999900},
        {"10000000", Stake::TooLarge, 9999900},
        {"99999999999999999999", Stake::TooLarge, 9999900},
        {"", Stake::Accepted, 0}, // an empty cell is 0
        {" 300 ", Stake::Accepted, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // 10000000 is a whole number of hundreds, so only the upper limit of 9,999,900 refuses it.
        // The twenty-digit text does not fit in 64 bits and must still be reported as too large,
        // not as a bad unit.
        EXPECT_EQ(navi_->SetStakeText(0, QString::fromLatin1(c.text)), c.result);
        EXPECT_EQ(navi_->Row(0).Stake, c.stake);
        EXPECT_EQ(navi_->Totals().Stake, c.stake);
    }
    EXPECT_EQ(TBakenNavi::StakeMessage(Stake::NotHundred), QStringLiteral("購入金額は100円単位でなければなりません"));
    EXPECT_FALSE(TBakenNavi::StakeMessage(Stake::TooLarge).isEmpty());
}

TEST_F(BakenNaviTest, PayoutsInSixtyFourBits) {
    // The payout is the stake times the odds in tenths, divided by 10: 300 at 3.3 is 300 * 33 / 10
    // = 990. The product is larger than the payout, 999,980,000,100 in the fourth case, so it
    // needs 64 bits before the division as well.
    struct Case {
        qint64 stake;
        qint32 oddsTenths;
        qint64 payout;
    } cases[] = {
        {100, 25, 250},
        {300, 33, 990},
        {100, 0, 0},
        {9999900, 99999, 99998000010LL},      // beyond 32 bits
        {9999900, 9999999, 9999899000010LL}, // a trifecta without odds: 999,999.9
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stake);
        EXPECT_EQ(TBakenNavi::CalcHaraimodoshi(c.stake, c.oddsTenths), c.payout);
    }
    // The same through a typed stake on odds 3.3 and 2.5.
    auto race = WinRace();
    navi_->ExecNavi(*race);
    // With all six horses marked, rows 3 and 4 are horses 4 and 5.
    ASSERT_EQ(navi_->SetStakeText(3, "300"), Stake::Accepted);
    ASSERT_EQ(navi_->SetStakeText(4, "100"), Stake::Accepted);
    EXPECT_EQ(navi_->Row(3).Payout, 990);
    EXPECT_EQ(navi_->Row(4).Payout, 250);
}

TEST_F(BakenNaviTest, TotalsCoverEveryCheckedRow) {
    auto race = WinRace();
    navi_->ExecNavi(*race);
    for (int i = 0; i < navi_->RowCount(); ++i)
        ASSERT_EQ(navi_->SetStakeText(i, QString::number((i + 1) * 100)), Stake::Accepted);
    // Unchecking takes the stakes of 100 and 400 out of the sum of 2100 but leaves them in their
    // rows. Checking row 0 again therefore brings its 100 back without retyping, and the total
    // goes from 1600 to 1700.
    navi_->SetChecked(0, false);
    navi_->SetChecked(3, false);
    EXPECT_EQ(navi_->Totals().Count, 4);
    EXPECT_EQ(navi_->Totals().Stake, 200 + 300 + 500 + 600);
    navi_->SetChecked(0, true);
    EXPECT_EQ(navi_->Totals().Count, 5);
    EXPECT_EQ(navi_->Totals().Stake, 1700);
}

TEST_F(BakenNaviTest, RefillKeepsStakesOnlyForTheSameRaceAfterADistribution) {
    auto race = WinRace({1, 2, 3});
    navi_->ExecNavi(*race);
    ASSERT_FALSE(Distribute(THaibunKind::Kinto, "300", "").IsShown());

    // The same race, one more horse: the rows that were there keep their stakes and get
    // payouts from their odds; the new row starts empty.
    MarkWin(*race, {1, 2, 3, 4});
    // A refill carries stakes over only when the race is the same and a distribution has been done
    // since the last fill. It uses up the flag in doing so. Row 1 keeps 300 and at odds 4.0 pays
    // 1200.
    navi_->ExecNavi(*race);
    EXPECT_EQ(Stakes(), (QList<qint64>{300, 300, 300, 0}));
    EXPECT_EQ(navi_->Row(1).Payout, 1200);
    EXPECT_EQ(navi_->Totals().Stake, 900);
    EXPECT_FALSE(navi_->HaibunDone());

    // Without a distribution since, a refill starts empty.
    navi_->ExecNavi(*race);
    EXPECT_EQ(Stakes(), (QList<qint64>{0, 0, 0, 0}));

    // Another race with the same combinations carries nothing over.
    ASSERT_FALSE(Distribute(THaibunKind::Kinto, "300", "").IsShown());
    PutRace(5, 12, 6);
    PutWinOdds(5, 12, {20, 40, 80, 33, 25, 999}); // replaces the file: race 11 loses its line
    auto other = LoadRace(5, 12);
    MarkWin(*other, {1, 2, 3, 4});
    navi_->ExecNavi(*other);
    EXPECT_EQ(Stakes(), (QList<qint64>{0, 0, 0, 0}));
    EXPECT_EQ(navi_->Totals().Stake, 0);
    EXPECT_EQ(navi_->RaceInfo().RaceNum, 12);
}

TEST_F(BakenNaviTest, RefillWithoutOddsKeepsTheOddsOfTheSameRaceOnly) {
    auto race = WinRace({1, 2});
    navi_->ExecNavi(*race);
    ASSERT_FALSE(Distribute(THaibunKind::Kinto, "100", "").IsShown());
    // The same race loaded without odds stands for a refill before odds are available. The rows
    // keep the odds they showed before, and the carried stake of 100 at 2.0 pays 200.
    auto noOdds = LoadRace(5, 11, false);
    MarkWin(*noOdds, {1, 2});
    navi_->ExecNavi(*noOdds);
    EXPECT_EQ(navi_->Row(0).OddsText(), QStringLiteral("2.0"));
    EXPECT_EQ(navi_->Row(0).Payout, 200);

    // The refill above cleared the flag, so it is set again before the race changes. The empty
    // stake and odds that follow then come from the other race number alone.
    ASSERT_FALSE(Distribute(THaibunKind::Kinto, "100", "").IsShown());
    PutRace(5, 12, 6);
    auto other = LoadRace(5, 12, false);
    MarkWin(*other, {1, 2});
    navi_->ExecNavi(*other);
    EXPECT_EQ(navi_->Row(0).OddsText(), QString());
    EXPECT_EQ(navi_->Row(0).Stake, 0);
}

TEST_F(BakenNaviTest, ExtractionByOdds) {
    auto race = WinRace();
    navi_->ExecNavi(*race);
    navi_->SetChecked(0, false);
    // 2.5 .. 4.0 takes horses 2 (4.0), 4 (3.3) and 5 (2.5), checked or not before.
    EXPECT_FALSE(navi_->Extract(TOddsJoken(true, "2.5", "4")).IsShown());
    QList<bool> checked;
    for (const TNaviRow &r : navi_->Rows())
        checked << r.Checked;
    EXPECT_EQ(checked, (QList<bool>{false, true, false, true, true, false}));
    EXPECT_EQ(navi_->Totals().Count, 3);
    EXPECT_TRUE(navi_->IsChushutsuRow(1));
    EXPECT_FALSE(navi_->IsChushutsuRow(0));

    // A refused range changes nothing.
    EXPECT_FALSE(navi_->Extract(TOddsJoken(true, "10", "3")).IsShown());
    EXPECT_EQ(navi_->Totals().Count, 3);

    // Nothing meets it: every row unchecked and the warning.
    const TNaviNotice none = navi_->Extract(TOddsJoken(false, "100", ""));
    EXPECT_EQ(none.Text, QStringLiteral("条件に一致する買い目はありません"));
    EXPECT_EQ(navi_->Totals().Count, 0);
}

TEST_F(BakenNaviTest, ExtractionWithoutOddsUnchecksEveryRow) {
    PutRace(5, 11, 6);
    auto race = LoadRace(5, 11, false);
    MarkWin(*race, {1, 2, 3});
    navi_->ExecNavi(*race);
    // The condition has no bounds at all, yet a row without odds cannot meet it. The result is the
    // same warning as for a condition that no odds satisfy.
    const TNaviNotice n = navi_->Extract(TOddsJoken(false, "", ""));
    EXPECT_EQ(n.Kind, TNaviNotice::TKind::Warning);
    EXPECT_EQ(n.Text, QStringLiteral("条件に一致する買い目はありません"));
    EXPECT_EQ(navi_->Totals().Count, 0);
}

TEST_F(BakenNaviTest, RefetchWithFinalOddsOnlyInforms) {
    // Kinds 4 and 5 both count as final odds. Both rounds use the same navigator, which takes over
    // the new kind with each ExecNavi.
    for (char kind : {'4', '5'}) {
        SCOPED_TRACE(kind);
        auto race = WinRace({1, 2}, kind);
        navi_->ExecNavi(*race);
        FakeOddsService service;
        // Starts as true, so that the check below proves that the call itself sets it to false.
        bool applied = true;
        const TNaviNotice n = navi_->RefetchOdds(*race, service, &applied);
        EXPECT_EQ(n.Kind, TNaviNotice::TKind::Information);
        EXPECT_EQ(n.Text, QStringLiteral("すでに確定オッズを表示中です"));
        EXPECT_FALSE(applied);
        // The kind is checked before the component is asked, so no request is made at all.
        EXPECT_TRUE(service.calls.isEmpty());
    }
}

TEST_F(BakenNaviTest, RefetchAppliesTheNewOddsAndPayouts) {
    auto race = WinRace({1, 2});
    navi_->ExecNavi(*race);
    ASSERT_EQ(navi_->SetStakeText(0, "1000"), Stake::Accepted);
    FakeOddsService service;
    // Stands in for a component that stores new odds: the file is rewritten during the request,
    // and the navigator then reads it. Without this hook the reload would find the old 2.0 and
    // 4.0.
    service.onRequest = [this] { PutWinOdds(5, 11, {31, 52}); };
    bool applied = false;
    EXPECT_FALSE(navi_->RefetchOdds(*race, service, &applied).IsShown());
    EXPECT_TRUE(applied);
    // The leading 0 is the local flag, so this is a JRA request for course 05, race 11.
    EXPECT_EQ(service.calls, QStringList{"0 05 11 20240602"});
    EXPECT_EQ(navi_->Row(0).OddsText(), QStringLiteral("3.1"));
    // 1000 at the new 3.1 pays 3100; the typed stake itself is kept.
    EXPECT_EQ(navi_->Row(0).Payout, 3100);
    EXPECT_EQ(race->Odds().Win(1), 31); // the main window's model got them too
}

TEST_F(BakenNaviTest, RefetchForARaceTheMainModelNoLongerShows) {
    auto race = WinRace({1, 2});
    navi_->ExecNavi(*race);
    // The race card moved on to race 12; the navigator still shows race 11.
    PutRace(5, 12, 6);
    // Only the key of the model moves on, and nothing is loaded for race 12. The navigator has to
    // fetch with the race it copied in ExecNavi, since the model handed to RefetchOdds no longer
    // names race 11.
    race->SetRace(TestSupport::kRaceDate, "05", 12);
    FakeOddsService service;
    service.onRequest = [this] { PutWinOdds(5, 11, {31, 52}); };
    bool applied = false;
    EXPECT_FALSE(navi_->RefetchOdds(*race, service, &applied).IsShown());
    EXPECT_TRUE(applied);
    EXPECT_EQ(navi_->Row(1).OddsText(), QStringLiteral("5.2"));
    // The model passed in must come back untouched: still on race 12, and without the odds of race
    // 11, which would belong to the wrong race.
    EXPECT_EQ(race->RaceNo(), 12);
    EXPECT_FALSE(race->HasOdds());
}

TEST_F(BakenNaviTest, RefetchFailures) {
    auto race = WinRace({1});
    navi_->ExecNavi(*race);
    struct Case {
        const char *name;
        bool installed;
        int result;
        bool writeNothing; // the component succeeds but the odds file lacks the race
        const char *message;
    } cases[] = {
        {"not installed", false, 0, false, "JV-Linkがインストールされていません"},
        {"request fails", true, -1, false, "オッズデータを取得できませんでした"},
        {"load finds no line", true, 0, true, "オッズデータを取得できませんでした"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOddsService service;
        service.jvInstalled = c.installed;
        service.result = c.result;
        if (c.writeNothing)
            service.onRequest = [this] { PutWinOdds(5, 10, {31}); };
        bool applied = true;
        const TNaviNotice n = navi_->RefetchOdds(*race, service, &applied);
        EXPECT_EQ(n.Text, QString::fromUtf8(c.message));
        EXPECT_FALSE(applied);
        // A failed fetch leaves the displayed odds as they were, whichever step failed.
        EXPECT_EQ(navi_->Row(0).OddsText(), QStringLiteral("2.0"));
    }
    // A local race asks the local-racing component.
    PutRace(44, 3, 6);
    PutWinOdds(44, 3, {20});
    auto local = LoadRace(44, 3);
    MarkWin(*local, {1});
    navi_->ExecNavi(*local);
    FakeOddsService service;
    // The other flag, jvInstalled, stays true, so the message proves that the local component was
    // the one asked about.
    service.nvInstalled = false;
    bool applied = true;
    EXPECT_EQ(navi_->RefetchOdds(*local, service, &applied).Text, QStringLiteral("UmaConnがインストールされていません"));
}

TEST_F(BakenNaviTest, DistributionRefusals) {
    auto race = WinRace({1, 2, 3, 4});
    navi_->ExecNavi(*race);
    struct Case {
        const char *name;
        THaibunKind kind;
        const char *unit;
        const char *total;
        const char *message;
        TNaviFocus focus;
    } cases[] = {
        {"unit below 10", THaibunKind::Kinto, "9", "", "投票単価は10円以上を入力して下さい", TNaviFocus::HaibunTanka},
        {"unit not a number", THaibunKind::Kinto, "x", "", "投票単価は10円以上を入力して下さい", TNaviFocus::HaibunTanka},
        {"unit 40 rounds to 0", THaibunKind::Kinto, "40", "", "投票単価を100円単位に丸めると0円になります",
         TNaviFocus::HaibunTanka},
        {"unit above the largest stake", THaibunKind::Kinto, "9999999", "", "1点あたりの購入金額は9,999,900円までです",
         TNaviFocus::HaibunTanka},
        {"total below 100", THaibunKind::KintoHaraimodoshi, "", "90", "トータル金額は100円以上を入力して下さい",
         TNaviFocus::HaibunTotalKingaku},
        {"total not in tens", THaibunKind::KintoHaraimodoshi, "", "1055", "トータル金額は10円単位で入力して下さい",
         TNaviFocus::HaibunTotalKingaku},
        {"4 rows and 350", THaibunKind::KintoHaraimodoshi, "", "350", "配分金額不足です", TNaviFocus::HaibunTotalKingaku},
        {"neither kind is the equal payout", THaibunKind::None, "", "350", "配分金額不足です",
         TNaviFocus::HaibunTotalKingaku},
        {"one row would take more than the largest stake", THaibunKind::KintoHaraimodoshi, "", "99999990",
         "1点あたりの購入金額は9,999,900円までです", TNaviFocus::HaibunTotalKingaku},
    };
    // A refused distribution writes no stake and does not set the flag, so each case starts from
    // the same empty rows.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TNaviNotice n = Distribute(c.kind, QString::fromLatin1(c.unit), QString::fromLatin1(c.total));
        EXPECT_EQ(n.Text, QString::fromUtf8(c.message));
        EXPECT_EQ(n.Focus, c.focus);
        EXPECT_EQ(Stakes(), (QList<qint64>{0, 0, 0, 0}));
        EXPECT_FALSE(navi_->HaibunDone());
    }

    // With valid input but no row checked, there is nothing to receive a stake.
    for (int i = 0; i < 4; ++i)
        navi_->SetChecked(i, false);
    EXPECT_EQ(Distribute(THaibunKind::Kinto, "100", "").Text, QStringLiteral("配分すべき買い目がありません"));

    PutRace(5, 12, 6);
    auto noOdds = LoadRace(5, 12, false);
    MarkWin(*noOdds, {1});
    navi_->ExecNavi(*noOdds);
    // An equal payout weighs the rows by their odds, so it is refused when the race has none
    // loaded.
    EXPECT_EQ(Distribute(THaibunKind::KintoHaraimodoshi, "", "1000").Text,
              QStringLiteral("オッズデータがない時に均等払い戻し配分は指定できません"));

    // Odds were loaded, but the ticked rows have none (as local combinations, whose odds
    // are never loaded): the refusal names that, not a lack of rows.
    PutRace(5, 13, 6);
    PutTrifectaOdds(5, 13, 6); // trifecta odds only: the win rows have none
    auto rowsWithoutOdds = LoadRace(5, 13);
    MarkWin(*rowsWithoutOdds, {1, 2, 3});
    navi_->ExecNavi(*rowsWithoutOdds);
    EXPECT_EQ(Distribute(THaibunKind::KintoHaraimodoshi, "", "1000").Text,
              QStringLiteral("チェックした買い目にオッズがないため、均等払い戻し配分はできません"));
    EXPECT_EQ(Stakes(), (QList<qint64>{0, 0, 0}));
}

// Stakes go to the checked rows only: 150 becomes 200 for rows 0 and 2, which makes 400 in all,
// and horse 3 at 8.0 pays 1600.
TEST_F(BakenNaviTest, EqualStakeRoundsTheUnitAndLeavesUncheckedRowsEmpty) {
    auto race = WinRace({1, 2, 3});
    navi_->ExecNavi(*race);
    navi_->SetChecked(1, false);
    ASSERT_FALSE(Distribute(THaibunKind::Kinto, "150", "").IsShown()); // to the nearest 100
    EXPECT_EQ(Stakes(), (QList<qint64>{200, 0, 200}));
    EXPECT_EQ(navi_->Row(2).Payout, 1600);
    EXPECT_EQ(navi_->Totals().Stake, 400);
    EXPECT_TRUE(navi_->HaibunDone());
    // A typed stake clears the flag.
    ASSERT_EQ(navi_->SetStakeText(0, "100"), Stake::Accepted);
    EXPECT_FALSE(navi_->HaibunDone());

    // Kind is left at its default, which with a unit amount gives equal stakes here. Rounding down
    // turns 190 into 100, where the nearest hundred would be 200, and the new amount replaces the
    // 200 left in row 2.
    TBakenNavi::THaibunRequest down;
    down.Tanka = "190";
    down.Kubun = 1; // rounds down
    ASSERT_FALSE(navi_->Haibun(down).IsShown());
    EXPECT_EQ(Stakes(), (QList<qint64>{100, 0, 100}));
}

TEST_F(BakenNaviTest, EqualPayoutOverTheCheckedRows) {
    auto race = WinRace({1, 2, 3});
    navi_->ExecNavi(*race);
    // For equal payouts the stakes go in inverse proportion to the odds 2.0, 4.0 and 8.0, that is
    // 4 : 2 : 1. A total of 1050 gives 600, 300 and 150, and the 150 ends as 200. The stakes may
    // therefore add up to more than the total asked for, here 1100.
    ASSERT_FALSE(Distribute(THaibunKind::KintoHaraimodoshi, "", "1050").IsShown());
    EXPECT_EQ(Stakes(), (QList<qint64>{600, 300, 200}));
    EXPECT_EQ(navi_->Totals().Stake, 1100);
    EXPECT_EQ(navi_->Row(0).Payout, 1200);
    EXPECT_TRUE(navi_->HaibunDone());
}

TEST_F(BakenNaviTest, GridModelEditsOnlyTheStakeAndTheCheckBox) {
    auto race = WinRace({3});
    navi_->ExecNavi(*race);
    // The model works on the navigator itself, so an edit in the grid changes the navigator's row
    // and its payout.
    TNaviGridModel model(*navi_);
    ASSERT_EQ(model.rowCount(), 1);
    ASSERT_EQ(model.columnCount(), 17);
    for (int col = 0; col < model.columnCount(); ++col) {
        SCOPED_TRACE(col);
        const Qt::ItemFlags f = model.flags(model.index(0, col));
        EXPECT_EQ(f.testFlag(Qt::ItemIsEditable), col == TNaviGridModel::ColStake);
        EXPECT_EQ(f.testFlag(Qt::ItemIsUserCheckable), col == TNaviGridModel::ColCheck);
    }
    // The hidden columns the vote reads: numbers and bet type code.
    EXPECT_EQ(model.index(0, TNaviGridModel::ColFirst).data().toInt(), 3);
    // A win bet has one horse, so the second number is 0 rather than empty.
    EXPECT_EQ(model.index(0, TNaviGridModel::ColSecond).data().toInt(), 0);
    EXPECT_EQ(model.index(0, TNaviGridModel::ColCode).data().toInt(), 1);
    // Only the stake and the check box take a value; a refused stake says why.
    QString refused;
    // The signal arrives while setData is still running, so refused can be read straight after the
    // call. Its first argument is ignored here.
    QObject::connect(&model, &TNaviGridModel::stakeRefused, [&](int, const QString &m) { refused = m; });
    EXPECT_FALSE(model.setData(model.index(0, TNaviGridModel::ColOdds), "99.9"));
    EXPECT_FALSE(model.setData(model.index(0, TNaviGridModel::ColStake), "250"));
    EXPECT_EQ(refused, QStringLiteral("購入金額は100円単位でなければなりません"));
    EXPECT_TRUE(model.setData(model.index(0, TNaviGridModel::ColStake), "200"));
    // Horse 3 stands at 8.0, so the accepted 200 pays 1600. The payout cell follows the stake
    // without being set.
    EXPECT_EQ(model.index(0, TNaviGridModel::ColPayout).data().toString(), QStringLiteral("1600"));
}

TEST(NaviSettings, RestoredAndStored) {
    TConfig config;
    config.NaviJokenOdds = "2.5";
    config.NaviJokenOdds2 = "10";
    config.NaviJokenOddsRange = true;
    config.NaviHaibunType = 2;
    config.NaviHaibunTanka = 300;
    config.NaviHaibunTotalKingaku = 5000;
    config.NaviDefaultHaibunType = 0;
    config.NaviDefaultHaibunTanka = 100;
    config.NaviDefaultHaibunTotalKingaku = 1000;
    config.FormBakenNaviHeight = 500;

    // The distribution values come from the last used set, 2, 300 and 5000, as long as the
    // defaults are not switched on. Amounts are numbers in the configuration and text in the
    // settings.
    TNaviSettings s = LoadNaviSettings(config);
    EXPECT_EQ(s.Odds1, "2.5");
    EXPECT_EQ(s.Odds2, "10");
    EXPECT_TRUE(s.OddsRange);
    EXPECT_EQ(s.HaibunType, 2);
    EXPECT_EQ(s.HaibunTanka, "300");
    EXPECT_EQ(s.HaibunTotalKingaku, "5000");
    EXPECT_EQ(s.Height, 500);

    // Switching the defaults on swaps the kind, the unit and the total for the default set.
    config.NaviDefaultHaibunTekiyo = true;
    s = LoadNaviSettings(config);
    EXPECT_EQ(s.HaibunType, 0);
    EXPECT_EQ(s.HaibunTanka, "100");
    EXPECT_EQ(s.HaibunTotalKingaku, "1000");

    s.Odds1 = "3";
    s.HaibunType = 0;
    s.HaibunTanka = "x";
    s.HaibunTotalKingaku = "2000";
    s.Height = 640;
    s.Width = 800;
    s.Maximized = true;
    // With both flags false the kind and the window size stay as stored, while the odds, the
    // amounts and the maximised state are still written.
    StoreNaviSettings(config, s, false, false);
    EXPECT_EQ(config.NaviJokenOdds, "3");
    EXPECT_EQ(config.NaviHaibunType, 2); // no kind checked: unchanged
    EXPECT_EQ(config.NaviHaibunTanka, 0); // not a number
    EXPECT_EQ(config.NaviHaibunTotalKingaku, 2000);
    EXPECT_EQ(config.FormBakenNaviHeight, 500); // maximised: size kept
    EXPECT_TRUE(config.ChildFormMaximize);
    // The same settings with both flags true also write the kind and the size, although Maximized
    // is still set in them.
    StoreNaviSettings(config, s, true, true);
    EXPECT_EQ(config.NaviHaibunType, 0);
    EXPECT_EQ(config.FormBakenNaviHeight, 640);
    EXPECT_EQ(config.FormBakenNaviWidth, 800);
}

} // namespace
