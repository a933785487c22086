// The extraction conditions: the odds condition as a table of bounds and odds, the range
// check, and the checks made when a condition edit is left.
#include <gtest/gtest.h>

#include "desk/navi/ClassChushutsuJoken.h"

using namespace ChushutsuJoken;

namespace {

// Accepted odds are paired with the nearest tenth outside the bounds, 5.0 with 4.9 and 5.1, so a
// comparison off by one tenth fails. The loop also expects Check to return 0 for each row, so the
// reversed bounds 10 and 3 can stand here only with the range off.
TEST(OddsJoken, MatchesByItsBoundsAndRangeBox) {
    struct Case {
        const char *name;
        bool range;
        const char *lower;
        const char *upper;
        const char *odds; // the row's odds text
        bool match;
    } cases[] = {
        {"no condition: any odds", false, "", "", "1.0", true},
        {"no condition: the largest odds", false, "", "", "999999.9", true},
        {"no condition: no odds text never", false, "", "", "", false},
        {"no condition: odds 0.0 never", false, "", "", "0.0", false},
        {"5..5 takes exactly 5.0", true, "5", "5", "5.0", true},
        {"5..5 leaves 4.9", true, "5", "5", "4.9", false},
        {"5..5 leaves 5.1", true, "5", "5", "5.1", false},
        {"10..empty takes 10.0", true, "10", "", "10.0", true},
        {"10..empty takes 999999", true, "10", "", "999999.0", true},
        {"10..empty leaves 9.9", true, "10", "", "9.9", false},
        {"range off ignores the upper bound", false, "10", "3", "50.0", true},
        {"range off: below the lower bound", false, "10", "3", "9.9", false},
        {"decimal bounds", true, "2.5", "3.5", "3.5", true},
        {"an unreadable lower bound counts as 0", true, "x", "3", "2.0", true},
        {"an unreadable upper bound counts as open", true, "2", "x", "500.0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TOddsJoken joken(c.range, QString::fromLatin1(c.lower), QString::fromLatin1(c.upper));
        EXPECT_EQ(joken.Check(), 0);
        EXPECT_EQ(joken.Match(QString::fromLatin1(c.odds)), c.match);
    }
}

TEST(OddsJoken, RangeCheck) {
    EXPECT_EQ(TOddsJoken(true, "10", "3").Check(), -900);
    EXPECT_EQ(TOddsJoken::Message(), QStringLiteral("オッズの範囲指定が不正です"));
    EXPECT_EQ(TOddsJoken(false, "10", "3").Check(), 0); // no range, no check
    EXPECT_EQ(TOddsJoken(true, "3.1", "3.1").Check(), 0);
    // Reversed by a single tenth: a check that compared whole numbers would see 3 and 3 and accept
    // it.
    EXPECT_EQ(TOddsJoken(true, "3.1", "3").Check(), -900);
    // The rows' odds in tenths agree with their texts.
    const TOddsJoken joken(true, "3.1", "3.1");
    // With both bounds at 3.1, 31 is the one value in tenths that matches, so a bound rounded
    // wrongly on its way to tenths fails here or on the next line.
    EXPECT_TRUE(joken.MatchTenths(31));
    EXPECT_FALSE(joken.MatchTenths(30));
}

// CheckLeftEdit returns the message text instead of showing it. The cases sit close to the limits:
// 101 passes where 101.5 and 101.01 fail, and odds of 1 pass where 0.5 fails.
TEST(ConditionEdits, ChecksWhenLeft) {
    struct Case {
        const char *name;
        TRow row;
        const char *text;
        const char *message; // empty: accepted
    } cases[] = {
        {"empty is never checked", TRow::Odds, "", ""},
        {"odds 1 accepted", TRow::Odds, "1", ""},
        {"odds 0.5 refused", TRow::Odds, "0.5", "オッズの値が不正です"},
        {"odds not a number counts as 0", TRow::Odds, ".", "オッズの値が不正です"},
        {"hit rate 101 accepted", TRow::TekichuRitsu, "101", ""},
        {"hit rate 101.5 refused", TRow::TekichuRitsu, "101.5", "的中率の値が不正です"},
        {"hit-rate sum 101.01 refused", TRow::TekichuRitsuGokei, "101.01", "的中率合計の値が不正です"},
        {"hit-rate sum 0 accepted", TRow::TekichuRitsuGokei, "0", ""},
        {"expected value 0 accepted", TRow::Kitaichi, "0", ""},
        {"expected value below 0 refused", TRow::Kitaichi, "-1", "期待値の値が不正です"},
        {"evaluation value unchecked", TRow::Hyoukachi, "-5", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The messages are Japanese and need fromUtf8; fromLatin1 would turn each byte into a
        // character of its own. A null QString equals an empty one, so either counts as accepted.
        EXPECT_EQ(CheckLeftEdit(c.row, QString::fromLatin1(c.text)), QString::fromUtf8(c.message));
    }
    // A refused odds edit is emptied after its message, while the average hit rate keeps its text
    // for correction.
    EXPECT_TRUE(ClearsAfterMessage(TRow::Odds));
    EXPECT_FALSE(ClearsAfterMessage(TRow::HeikinTekichuRitsu));
}

TEST(ConditionEdits, AverageHitRateBounds) {
    const QString bad = QStringLiteral("平均的中率の指定が不正です");
    EXPECT_EQ(CheckHeikinTekichuRitsu("", ""), QString());    // 0 .. 999999
    EXPECT_EQ(CheckHeikinTekichuRitsu("1.5", "2"), QString());
    EXPECT_EQ(CheckHeikinTekichuRitsu("2", "2"), bad);         // upper must lie above
    // The empty lower bound counts as 0, giving 0 to 0, which is refused although the odds range
    // accepts equal bounds.
    EXPECT_EQ(CheckHeikinTekichuRitsu("", "0"), bad);
    EXPECT_EQ(CheckHeikinTekichuRitsu("1000000", ""), bad);    // beyond 999999
}

// Values are held in ten-thousandths, so 12.5 reads as 125000.
TEST(ConditionEdits, FixedPointReading) {
    qint64 v = 0;
    EXPECT_TRUE(ParseFixed(" 12.5 ", &v));
    EXPECT_EQ(v, 125000);
    EXPECT_TRUE(ParseFixed("1.23456", &v)); // further decimals are cut off
    EXPECT_EQ(v, 12345);
    // The whole part is 0 and can't carry the sign, so the minus must be applied to the finished
    // value.
    EXPECT_TRUE(ParseFixed("-0.5", &v));
    EXPECT_EQ(v, -5000);
    for (const char *bad : {"", ".", "1.2.3", "1e3", "12a", "9999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseFixed(QString::fromLatin1(bad), &v));
        // The first pass enters with -5000 from above, which proves that a failed reading writes 0
        // and doesn't leave the old value.
        EXPECT_EQ(v, 0);
    }
}

} // namespace
