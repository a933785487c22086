/*
 * Pins how a bet, given as type, method code, three horse masks and a multi flag, becomes marks in
 * a three-dimensional cube, and how the same inputs become display text. The first test drives the
 * cube directly and compares both the number of marks and, where listed, the exact cells. The
 * second goes through the judging class that owns a cube, to see what a malformed mask does to the
 * marks, the log and the dialogs. The last checks the text helpers, which need neither the cube
 * nor the log.
 */
#include <gtest/gtest.h>

#include "data/ClassErrorLog.h"
#include "data/UnitKaimeText.h"
#include "data/ClassKaimeCube.h"
#include "desk/history/ClassTekichuHantei.h"
#include "tests/desk/history/support/HistoryFixture.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

#include <array>
#include <set>

using HistoryFixture::Mask;

namespace {

using Cell = std::array<int, 3>;

// Reads the cube back through IsMarked, so the check doesn't depend on how marks are stored. A 0
// in the second or third place means that place is unused, as in {7, 0, 0} for a win bet on 7; the
// first place therefore starts at 1. The set makes the comparison independent of marking order.
std::set<Cell> MarkedCells(const TKaimeCube &cube) {
    std::set<Cell> cells;
    for (int a = 1; a < TKaimeCube::kSize; ++a)
        for (int b = 0; b < TKaimeCube::kSize; ++b)
            for (int c = 0; c < TKaimeCube::kSize; ++c)
                if (cube.IsMarked(a, b, c))
                    cells.insert({a, b, c});
    return cells;
}

TEST(KaimeCube, ExpandsEachBetIntoItsSingleCombinations) {
    struct Case {
        const char *name;
        int type;
        // A one-character code whose meaning depends on the type: "6" gives two axes for a trio,
        // but axes first and second for a trifecta. It stays text because the codes go past 9 to
        // "A".
        const char *method;
        // Axis methods take the axis from m1, a second axis from m2 and the partners from m3. A
        // partner equal to an axis is dropped: trio axis 5 over 1,5,6 leaves just 1-5-6.
        QString m1, m2, m3;
        // With 1, the chosen horses may finish in other orders too. Trifecta axis 5 over 1,2,3
        // gives 3 x 2 = 6 with 5 fixed first, and 6 x 3 = 18 once 5 may take any of the three
        // places.
        int multi;
        // Number of distinct cells, after impossible pairs are skipped. Quinella formation 1,2 by
        // 2,3 has four products, but 2-2 is no pair, so 3 remain.
        int count;
        std::set<Cell> cells; // checked when not empty
    } cases[] = {
        {"win, one horse", 1, "0", Mask({7}), Mask({}), Mask({}), 0, 1, {{7, 0, 0}}},
        {"win, two horses mark nothing", 1, "0", Mask({3, 7}), Mask({}), Mask({}), 0, 0, {}},
        {"place", 2, "0", Mask({18}), Mask({}), Mask({}), 0, 1, {{18, 0, 0}}},
        {"bracket quinella 0 keeps the logged order", 3, "0", Mask({6}), Mask({3}), Mask({}), 0, 1, {{6, 3, 0}}},
        {"bracket quinella 0 same frame", 3, "0", Mask({5}), Mask({5}), Mask({}), 0, 1, {{5, 5, 0}}},
        {"bracket quinella 1 takes M2 and M3 unsorted", 3, "1", Mask({6}), Mask({2}), Mask({8}), 0, 2, {{6, 2, 0}, {6, 8, 0}}},
        {"bracket quinella box has no same-frame pair", 3, "2", Mask({1, 2, 3}), Mask({}), Mask({}), 0, 3, {{1, 2, 0}, {1, 3, 0}, {2, 3, 0}}},
        {"bracket quinella nagashi 4 over 4 and 6", 3, "3", Mask({4}), Mask({}), Mask({4, 6}), 0, 2, {{4, 4, 0}, {4, 6, 0}}},
        {"quinella 0 ascending", 4, "0", Mask({7}), Mask({3}), Mask({}), 0, 1, {{3, 7, 0}}},
        {"quinella 0 same horse", 4, "0", Mask({3}), Mask({3}), Mask({}), 0, 0, {}},
        {"quinella formation skips the same horse", 4, "1", Mask({1, 2}), Mask({2, 3}), Mask({}), 0, 3, {{1, 2, 0}, {1, 3, 0}, {2, 3, 0}}},
        {"quinella box of 4", 4, "2", Mask({1, 2, 3, 4}), Mask({}), Mask({}), 0, 6, {}},
        {"wide nagashi", 5, "3", Mask({9}), Mask({}), Mask({1, 9, 12}), 0, 2, {{1, 9, 0}, {9, 12, 0}}},
        {"exacta 0", 6, "0", Mask({7}), Mask({3}), Mask({}), 0, 1, {{7, 3, 0}}},
        {"exacta 0 multi", 6, "0", Mask({7}), Mask({3}), Mask({}), 1, 2, {{7, 3, 0}, {3, 7, 0}}},
        {"exacta box of 3", 6, "2", Mask({1, 2, 3}), Mask({}), Mask({}), 0, 6, {}},
        {"exacta axis second", 6, "4", Mask({3}), Mask({}), Mask({3, 5, 7}), 0, 2, {{5, 3, 0}, {7, 3, 0}}},
        {"exacta axis second multi", 6, "4", Mask({3}), Mask({}), Mask({5}), 1, 2, {{5, 3, 0}, {3, 5, 0}}},
        {"exacta axis with two horses marks nothing", 6, "3", Mask({3, 4}), Mask({}), Mask({5}), 0, 0, {}},
        {"exacta 9", 6, "9", Mask({1}), Mask({}), Mask({2}), 0, 2, {{1, 2, 0}, {2, 1, 0}}},
        {"trio 0 sorted", 7, "0", Mask({9}), Mask({2}), Mask({5}), 0, 1, {{2, 5, 9}}},
        {"trio box of 5", 7, "2", Mask({1, 2, 3, 4, 5}), Mask({}), Mask({}), 0, 10, {}},
        {"trio one axis", 7, "3", Mask({5}), Mask({}), Mask({1, 5, 6}), 0, 1, {{1, 5, 6}}},
        {"trio two axes", 7, "6", Mask({1}), Mask({2}), Mask({2, 3, 4}), 0, 2, {{1, 2, 3}, {1, 2, 4}}},
        {"trio method 4 is not a trio method", 7, "4", Mask({1}), Mask({2}), Mask({3}), 0, 0, {}},
        {"trifecta axis 5 first over 1,2,3", 8, "3", Mask({5}), Mask({}), Mask({1, 2, 3}), 0, 6, {}},
        {"trifecta axis 5 first over 1,2,3 multi", 8, "3", Mask({5}), Mask({}), Mask({1, 2, 3}), 1, 18, {}},
        {"trifecta 0 multi", 8, "0", Mask({1}), Mask({2}), Mask({3}), 1, 6, {}},
        {"trifecta axis second", 8, "4", Mask({5}), Mask({}), Mask({1, 2}), 0, 2, {{1, 5, 2}, {2, 5, 1}}},
        {"trifecta axes first and second", 8, "6", Mask({1}), Mask({2}), Mask({2, 3, 4}), 0, 2, {{1, 2, 3}, {1, 2, 4}}},
        {"trifecta axes first and third", 8, "7", Mask({1}), Mask({2}), Mask({3}), 0, 1, {{1, 3, 2}}},
        {"trifecta two axes on one horse", 8, "6", Mask({1}), Mask({1}), Mask({3}), 0, 0, {}},
        {"trifecta axis third", 8, "5", Mask({5}), Mask({}), Mask({1, 2}), 0, 2, {{1, 2, 5}, {2, 1, 5}}},
        {"trifecta axes second and third", 8, "8", Mask({1}), Mask({2}), Mask({3, 4}), 0, 2, {{3, 1, 2}, {4, 1, 2}}},
        {"trifecta one-axis multi", 8, "9", Mask({1}), Mask({}), Mask({2, 3}), 0, 6, {}},
        {"trifecta two-axis multi", 8, "A", Mask({1}), Mask({2}), Mask({3, 4}), 0, 12, {}},
        {"trifecta box of 4", 8, "2", Mask({1, 2, 3, 4}), Mask({}), Mask({}), 0, 24, {}},
        {"unknown type", 9, "0", Mask({1}), Mask({2}), Mask({3}), 0, 0, {}},
    };
    // One cube serves all cases, so each expansion has to clear the marks of the one before. The
    // cases that expect 0 right after a case with marks would fail otherwise.
    TKaimeCube cube;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cube.TenkaiKaime(c.type, QString::fromLatin1(c.method), {c.m1, c.m2, c.m3}, c.multi);
        EXPECT_EQ(cube.Count(), c.count);
        // Large boxes and multis list no cells and rely on the count alone. For cases that expect
        // no marks, the count of 0 already says everything.
        if (!c.cells.empty()) {
            EXPECT_EQ(MarkedCells(cube), c.cells);
        }
    }
}

// A mask of the wrong length must not be expanded in part: the bet ends with no marks, a log entry
// and one message.
TEST(KaimeCube, ShortFlagStringIsLoggedAndMarksNothing) {
    TestSupport::ExpectMessages();
    TestSupport::TTempHome home;
    TErrorLog log;
    TTekichuHantei hantei(log, home.AppDir() + QStringLiteral("/db"));
    hantei.TenkaiKaime(4, QStringLiteral("2"), {Mask({1, 2}), Mask({}), Mask({})}, 0);
    // A box of horses 1 and 2 holds the single pair 1-2. This mark has to exist first, or the zero
    // below would prove nothing about clearing.
    ASSERT_EQ(hantei.Cube().Count(), 1);
    // Separates the two expansions, so that the message count below belongs to the malformed bet.
    TestSupport::ResetDialogs();
    hantei.TenkaiKaime(4, QStringLiteral("2"), {QStringLiteral("11"), Mask({}), Mask({})}, 0);
    EXPECT_EQ(hantei.Cube().Count(), 0); // nothing of the previous bet left
    // The log lines are joined before searching, so the entry may stand on any line.
    EXPECT_TRUE(log.Lines.join(QLatin1Char('\n')).contains(QStringLiteral("投票履歴 - 買い目展開")));
    EXPECT_EQ(TestSupport::Dialogs().messages.size(), 1);
}

TEST(KaimeText, NamesAndTexts) {
    // The text is type name, space, method name, space, horses, then the multi suffix. Types where
    // the finishing order matters put ">" between parts and the others "-"; horses within one part
    // are separated by commas.
    EXPECT_EQ(MakeKaimeText(8, QStringLiteral("1"), {Mask({1, 2}), Mask({3}), Mask({4, 5})}, 1),
              QStringLiteral("３連単 ﾌｫｰﾒｰｼｮﾝ 1,2>3>4,5 マルチ"));
    // Method "0" has no name here, yet its space stays, which gives two spaces before the horses.
    EXPECT_EQ(MakeKaimeText(4, QStringLiteral("0"), {Mask({3}), Mask({7}), Mask({})}, 0), QStringLiteral("馬連  3-7"));
    // Neither the unknown type nor its method has a name, so just the two separating spaces come
    // before the 3.
    EXPECT_EQ(MakeKaimeText(9, QStringLiteral("1"), {Mask({3}), Mask({}), Mask({})}, 0), QStringLiteral("  3"));
    // An empty first part still starts the text; empty later parts are left out.
    EXPECT_EQ(KaimeMaskToText(7, {Mask({}), Mask({3}), Mask({})}), QStringLiteral("-3"));
    EXPECT_EQ(KaimeMaskToText(6, {Mask({18}), Mask({}), Mask({1, 10})}), QStringLiteral("18>1,10"));

    // The same code is named by type: "3" is 流し for 4, 1着流し for 6 and 軸1頭流し for 7. A combination
    // without a name gives an empty string, not an error.
    struct Case {
        int type;
        const char *method;
        const char *name;
    } names[] = {
        {1, "1", ""},       {3, "0", ""},         {4, "3", "流し"},          {5, "2", "BOX"},
        {6, "3", "1着流し"}, {6, "5", ""},         {6, "9", "軸1頭流しマルチ"}, {7, "3", "軸1頭流し"},
        {7, "6", "軸2頭流し"}, {8, "8", "2-3着流し"}, {8, "A", "軸2頭流しマルチ"}, {8, "B", ""},
    };
    for (const Case &c : names) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.type).arg(QLatin1String(c.method)).toStdString());
        EXPECT_EQ(GetHoshikiName(c.type, QString::fromLatin1(c.method)), QString::fromUtf8(c.name));
    }
    // The code after 9 is the letter "A", so a plain decimal conversion would not do.
    EXPECT_EQ(HoshikiCodeToInt(QStringLiteral("A")), 10);
    EXPECT_EQ(HoshikiCodeToInt(QStringLiteral("7")), 7);
}

} // namespace
