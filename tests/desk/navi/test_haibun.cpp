// The equal-payout distribution: the worked example, the minimum case, refusals, rows
// without odds, ties, and a seeded property run over 2,700 rows.
#include <gtest/gtest.h>

#include <QList>
#include <random>

#include "data/ClassErrorLog.h"
#include "desk/navi/ClassHaibun.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

namespace {

class HaibunTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::ResetDialogs();
        log_ = std::make_unique<TErrorLog>();
        log_->SaveOnFree = false;
    }
    void TearDown() override { log_->SaveOnFree = false; }

    // Rows of odds in tenths, all selected; returns the result of the distribution.
    int Run(THaibun &h, const QList<int> &oddsTenths, qint64 total) {
        h.SetCount(oddsTenths.size());
        for (int i = 0; i < oddsTenths.size(); ++i)
            h.SetKaime(i, true, oddsTenths[i]);
        return h.KintoHaraimodoshiHaibun(total);
    }
    static QList<qint64> Stakes(const THaibun &h) {
        QList<qint64> out;
        for (int i = 0; i < h.Count(); ++i)
            out << h.GetKingaku(i);
        return out;
    }

    TestSupport::TTempHome home_;
    std::unique_ptr<TErrorLog> log_;
};

TEST_F(HaibunTest, DistributesAsInTheWorkedCases) {
    struct Case {
        const char *name;
        QList<int> odds; // tenths
        qint64 total;
        QList<qint64> stakes;
    } cases[] = {
        // Shares 4/7, 2/7, 1/7 of 750 give 500, 300, 200; the 50 left goes to the row
        // with the smallest payout after one more step (1200 against 1600 and 2400).
        {"2.0, 4.0, 8.0 with 1,050", {20, 40, 80}, 1050, {600, 300, 200}},
        {"multiple of 100 ends on the total", {20, 40, 80}, 1400, {800, 400, 200}},
        {"total equal to rows × 100", {15, 999, 33}, 300, {100, 100, 100}},
        // Equal odds: the floors leave 200, which goes to the first rows in row order.
        {"ties go to the first row", {30, 30, 30}, 500, {200, 200, 100}},
        // Odds of 99.9 against 1.1 on 1,000 yen: the long shot keeps the minimum.
        {"a long shot keeps the minimum", {11, 999}, 1000, {900, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        THaibun h(*log_);
        ASSERT_EQ(Run(h, c.odds, c.total), 0);
        EXPECT_EQ(Stakes(h), c.stakes);
    }
}

TEST_F(HaibunTest, RowsWithoutOddsOrUnselectedGetNothing) {
    THaibun h(*log_);
    h.SetCount(4);
    h.SetKaime(0, true, 20);
    h.SetKaime(1, true, 0);   // no odds: left out although checked
    h.SetKaime(2, false, 40); // unchecked
    h.SetKaime(3, true, 40);
    EXPECT_FALSE(h.Entry(1).Selected);
    ASSERT_EQ(h.KintoHaraimodoshiHaibun(600), 0);
    EXPECT_EQ(Stakes(h), (QList<qint64>{400, 0, 0, 200}));
}

TEST_F(HaibunTest, RefusalsWriteAnErrorEntryAndKeepTheStakes) {
    TestSupport::ExpectMessages();
    THaibun h(*log_);
    ASSERT_EQ(Run(h, {20, 40}, 1000), 0);
    const QList<qint64> before = Stakes(h);

    EXPECT_EQ(h.KintoHaraimodoshiHaibun(150), -900); // two rows need 200
    EXPECT_EQ(Stakes(h), before);
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_TRUE(TestSupport::Dialogs().messages.last().text.contains(QStringLiteral("配分資金不足です")));

    THaibun none(*log_);
    EXPECT_EQ(Run(none, {0, 0}, 1000), -900);
    EXPECT_TRUE(log_->Lines.join('\n').contains(QStringLiteral("配分すべき買い目がありません")));
    EXPECT_TRUE(log_->Lines.join('\n').contains(QStringLiteral("資金配分クラス - 均等払戻配分")));
}

TEST_F(HaibunTest, EveryStakeAWholeStepAndTheSumWithinOneStep) {
    std::mt19937 rng(20240602);
    // Odds as the files give them: mostly short, some very long (a trifecta's 9,999.9).
    std::uniform_int_distribution<int> shortOdds(11, 3000);
    std::uniform_int_distribution<int> longOdds(3000, 9999999);
    std::bernoulli_distribution isLong(0.1);
    std::uniform_int_distribution<qint64> totals(27000, 200000);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QList<int> odds;
        for (int i = 0; i < 2700; ++i)
            odds << (isLong(rng) ? longOdds(rng) : shortOdds(rng));
        const qint64 total = totals(rng) * 10; // 270,000 .. 2,000,000 in tens of yen
        THaibun h(*log_);
        ASSERT_EQ(Run(h, odds, total), 0);
        qint64 sum = 0;
        for (qint64 s : Stakes(h)) {
            ASSERT_GE(s, 100);
            ASSERT_EQ(s % 100, 0);
            sum += s;
        }
        EXPECT_GE(sum, total);
        EXPECT_LT(sum, total + 100);
    }
}

} // namespace
