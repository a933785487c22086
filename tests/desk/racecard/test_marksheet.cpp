// The race card's marks without widgets: mark columns, combination counts, the rate filter
// and the bet button's decisions, with the marks copied into the race model.
#include <gtest/gtest.h>

#include "data/ClassConfig.h"
#include "data/ClassRace.h"
#include "desk/racecard/ClassMarkSheet.h"
#include "tests/data/support/RaceFixture.h"

using namespace TestSupport;
using namespace MarkSheet;
using RaceCard::TMessageKind;

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// Horses ticked in columns 2, 3, 4.
struct TTicks {
    // The constructor is not explicit, so that the case tables can write nested braces: {{1, 2},
    // {2, 3}} ticks columns 2 and 3, {{1, 2, 3}} column 2 alone, and {} nothing.
    TTicks(std::vector<int> a = {}, std::vector<int> b = {}, std::vector<int> c = {})
        : first(std::move(a)), second(std::move(b)), third(std::move(c)) {}
    std::vector<int> first, second, third;
};

// A sheet of n runners (scratched ones given) with ticks set as a user would.
TMarkSheet Sheet(int runners, int bet, int method, const TTicks &ticks, const std::vector<int> &scratched = {}) {
    // Entry 0 is unused, so a horse number indexes the flags directly; hence runners + 1 entries.
    std::vector<bool> s(static_cast<size_t>(runners) + 1, false);
    for (int h : scratched)
        s[static_cast<size_t>(h)] = true;
    TMarkSheet sheet;
    sheet.Reset(runners, s);
    // Bet and method come before the ticks because changing either clears the marks, so the other
    // order would return an empty sheet.
    sheet.SetBetIndex(bet, nullptr);
    sheet.SetMethodIndex(method, nullptr);
    // Clicks refuse a scratched horse, and they renew the shown count, which a plain SetTick
    // leaves alone.
    for (int h : ticks.first)
        sheet.ClickTick(2, h, true);
    for (int h : ticks.second)
        sheet.ClickTick(3, h, true);
    for (int h : ticks.third)
        sheet.ClickTick(4, h, true);
    return sheet;
}

// A box of four gives 4 x 3 x 2 = 24 ordered triples for bet 6 but 4 unordered ones for bet 5. A
// formation drops a horse paired with itself: 1 2 / 2 3 leaves 1-2, 1-3 and 2-3. With 1 2 / 1 2 /
// 3 the ordered bet keeps 1-2-3 and 2-1-3, while the unordered one merges them into one.
TEST(MarkSheet, CombinationCounts) {
    struct Case {
        const char *name;
        int runners, bet, method;
        TTicks ticks;
        int count;
    } cases[] = {
        {"quinella box 1 2 3", 8, 2, kBox, {{1, 2, 3}}, 3},
        {"exacta box 1 2 3", 8, 4, kBox, {{1, 2, 3}}, 6},
        {"trifecta box of four", 8, 6, kBox, {{1, 2, 3, 4}}, 24},
        {"trio box of four", 8, 5, kBox, {{1, 2, 3, 4}}, 4},
        {"quinella formation 1 2 / 2 3", 8, 2, kFormation, {{1, 2}, {2, 3}}, 3},
        {"wide formation 1 2 / 2 3", 8, 3, kFormation, {{1, 2}, {2, 3}}, 3},
        {"exacta formation 1 2 / 2 3", 8, 4, kFormation, {{1, 2}, {2, 3}}, 3},
        {"exacta formation lone horse in both", 8, 4, kFormation, {{3}, {3}}, 0},
        {"trio formation overlapping columns", 8, 5, kFormation, {{1, 2}, {1, 2}, {3}}, 1},
        {"trifecta formation overlapping columns", 8, 6, kFormation, {{1, 2}, {1, 2}, {3}}, 2},
        {"box with one horse", 8, 2, kBox, {{5}}, 0},
        {"win counts nothing", 8, 0, kFormation, {{1, 2}}, 0},
        {"horses beyond 18 count", 20, 6, kBox, {{1, 19, 20}}, 6},
        {"a scratched horse cannot be ticked", 8, 2, kBox, {{1, 2, 3}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name switches the scratching on, so a renamed case would lose it. With horse 3
        // refused, ticks on 1, 2 and 3 leave the single pair 1-2.
        const std::vector<int> scratched = std::string(c.name).find("scratched") != std::string::npos
                                               ? std::vector<int>{3}
                                               : std::vector<int>{};
        TMarkSheet sheet = Sheet(c.runners, c.bet, c.method, c.ticks, scratched);
        EXPECT_EQ(sheet.CalcPackTensu(), c.count);
        // After a click the text is a number even for nothing, "0", whereas a change of bet type
        // leaves it empty.
        EXPECT_EQ(sheet.CountText(), QString::number(c.count));
    }
}

// Width 24 shows a mark column and 0 hides it. A box needs one column whatever the bet, a
// formation one for each horse the bet names, and the numbered headers appear only when there are
// several columns.
TEST(MarkSheet, MarkColumnsPerBetTypeAndMethod) {
    const QString one = U("馬"), first = U("馬\r\n１"), second = U("馬\r\n２"), third = U("馬\r\n３");
    struct Case {
        int bet, method;
        std::array<int, 3> widths;
        std::array<QString, 3> headers;
    } cases[] = {
        {0, kFormation, {24, 0, 0}, {one, one, one}},   {1, kBox, {24, 0, 0}, {one, one, one}},
        {1, 7, {24, 0, 0}, {one, one, one}},            {2, kFormation, {24, 24, 0}, {first, second, one}},
        {3, kFormation, {24, 24, 0}, {first, second, one}}, {4, kBox, {24, 0, 0}, {one, one, one}},
        {5, kFormation, {24, 24, 24}, {first, second, third}}, {6, kBox, {24, 0, 0}, {one, one, one}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bet) + "/" + std::to_string(c.method));
        const TColumns columns = KaimeColumns(c.bet, c.method);
        EXPECT_TRUE(columns.usable);
        EXPECT_EQ(columns.widths, c.widths);
        EXPECT_EQ(columns.headers, c.headers);
    }
    // A method the boxes do not offer: a message, the columns stay as they were.
    TMarkSheet sheet = Sheet(8, 5, kFormation, {});
    const RaceCard::TMessage m = sheet.SetMethodIndex(2, nullptr);
    EXPECT_EQ(m.kind, TMessageKind::Information);
    EXPECT_EQ(m.text, U("この賭式－方式の組み合わせは使用できません"));
    EXPECT_EQ(sheet.ColumnWidth(4), 24);
    // Bet 1 was usable even with method 7 above, but bet 2 needs a method that is on offer.
    EXPECT_FALSE(KaimeColumns(2, 2).usable);
}

TEST(MarkSheet, ChangingBetTypeOrMethodClearsMarksAndCount) {
    TMarkSheet sheet = Sheet(8, 2, kBox, {{1, 2}});
    ASSERT_EQ(sheet.CountText(), QStringLiteral("1"));
    EXPECT_TRUE(sheet.MethodVisible());
    sheet.SetBetIndex(0, nullptr);
    EXPECT_FALSE(sheet.MethodVisible());
    EXPECT_EQ(sheet.MethodIndex(), kBox); // kept while hidden
    EXPECT_FALSE(sheet.Tick(2, 1));
    // Empty and not "0", since nothing has been counted since the change.
    EXPECT_TRUE(sheet.CountText().isEmpty());
    // The bet change has just cleared this mark, so it is set again to give the method change
    // something to clear.
    sheet.ClickTick(2, 1, true);
    sheet.SetMethodIndex(kFormation, nullptr);
    EXPECT_FALSE(sheet.Tick(2, 1));
}

TEST(MarkSheet, RateFilter) {
    // Rates of four runners as the card shows them: jockey career win rate (33), trainer this
    // year's place rate (38); every other rate column " 0.0".
    const QString careerWin[] = {QString(), QStringLiteral("12.5"), QStringLiteral(" 9.9"), QStringLiteral("10.0"),
                                 QStringLiteral("30.0")};
    const QString trainerPlace[] = {QString(), QStringLiteral("40.0"), QStringLiteral("40.0"), QStringLiteral("40.0"),
                                    QStringLiteral("24.9")};
    // The filter asks for cells by column and row, so it works on the texts the card shows. Rows
    // start at 1, which is why the arrays above open with an empty entry. Against 10.0 the text
    // "10.0" passes and " 9.9" fails.
    const auto cell = [&](int col, int row) {
        if (col == 33)
            return careerWin[row];
        if (col == 38)
            return trainerPlace[row];
        return QStringLiteral(" 0.0");
    };
    struct Case {
        const char *name;
        std::function<void(TConfig &)> settings;
        int bet, method;
        std::vector<int> ticked; // rows ticked in every shown column
        std::vector<int> scratched;
    } cases[] = {
        {"all checks off: every running horse", [](TConfig &) {}, 6, kFormation, {1, 2, 4}, {3}},
        {"career win rate 10.0 as shown", [](TConfig &c) { c.SeisekiKSRuiShoritsuCheck = true; c.SeisekiKSRuiShoritsu = QStringLiteral("10.0"); },
         0, kFormation, {1, 3, 4}, {}},
        {"and trainer place rate 25", [](TConfig &c) {
             c.SeisekiKSRuiShoritsuCheck = true; c.SeisekiKSRuiShoritsu = QStringLiteral("10.0");
             // Both conditions must hold: row 2 fails on 9.9 against 10.0 and row 4 on 24.9
             // against 25, although its 30.0 passes the first, so rows 1 and 3 remain.
             c.SeisekiCHHonFukuritsuCheck = true; c.SeisekiCHHonFukuritsu = QStringLiteral("25");
         }, 2, kBox, {1, 3}, {}},
        {"a threshold that is no number counts as 0", [](TConfig &c) { c.SeisekiKSHonShoritsuCheck = true; c.SeisekiKSHonShoritsu = QStringLiteral("abc"); },
         0, kFormation, {1, 2, 3, 4}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New settings for each case keep a threshold from carrying over. Deleting a null pointer
        // does nothing, so the first case needs no settings to exist.
        delete Config;
        Config = new TConfig;
        // A case must not depend on which checks a new TConfig has on.
        for (bool *check : {&Config->SeisekiKSHonShoritsuCheck, &Config->SeisekiKSHonFukuritsuCheck,
                            &Config->SeisekiKSRuiShoritsuCheck, &Config->SeisekiKSRuiFukuritsuCheck,
                            &Config->SeisekiCHHonShoritsuCheck, &Config->SeisekiCHHonFukuritsuCheck,
                            &Config->SeisekiCHRuiShoritsuCheck, &Config->SeisekiCHRuiFukuritsuCheck})
            *check = false;
        c.settings(*Config);
        TMarkSheet sheet = Sheet(4, c.bet, c.method, {}, c.scratched);
        const QString hint = sheet.ApplyFilter(*Config, 0, cell);
        EXPECT_TRUE(hint.startsWith(U("成績の絞り込み方は環境設定から変更可能")));
        for (int row = 1; row <= 4; ++row) {
            const bool ticked = std::find(c.ticked.begin(), c.ticked.end(), row) != c.ticked.end();
            // Hidden columns must stay clear: the box case shows column 2 alone, so its columns 3
            // and 4 are expected without ticks even in rows that pass.
            for (int col = 2; col <= 4; ++col)
                EXPECT_EQ(sheet.Tick(col, row), ticked && sheet.ColumnWidth(col) > 0) << row << "," << col;
        }
        EXPECT_EQ(sheet.CountText(), QString::number(sheet.CalcPackTensu()));
    }
    delete Config;
    Config = nullptr;
}

// The bet button over a race model loaded from records.
class MarkSheetRace : public RaceEnvironment {
protected:
    void SetUp() override {
        RaceEnvironment::SetUp();
        race_ = std::make_unique<TRace>(store_.get());
    }
    void Load(int runners) {
        QList<QByteArray> recs{RaceRecord(5, 11, runners).Build()};
        // Three horses to a frame, at most frame 8: horses 1 to 3 are in frame 1 and horse 20 is
        // in (20 + 2) / 3 = 7.
        for (int h = 1; h <= runners; ++h)
            recs << RunnerRecord(5, 11, h, std::min(8, (h + 2) / 3)).Build();
        PutRecords(recs);
        race_->SetRace(kRaceDate, QStringLiteral("05"), 11);
        // The race record carries the runner count, so it is loaded before the runners. A failed
        // assertion leaves just this helper, and the calling test goes on.
        ASSERT_EQ(race_->LoadRaceInfoFromText(), 0);
        ASSERT_EQ(race_->LoadSEFromText(), 0);
    }
    std::unique_ptr<TRace> race_;
};

// A press ends in one of three ways: Refused with a message, Nothing without one, or Built with
// rows in the race. A formation that yields no combination is refused, while a box too small for a
// pair silently does nothing.
TEST_F(MarkSheetRace, BetButtonDecisions) {
    struct Case {
        const char *name;
        int runners, bet, method;
        TTicks ticks;
        TBetPress::Kind kind;
        TMessageKind message;
        const char *text;
        int rows;
    } cases[] = {
        {"win without a tick", 8, 0, kFormation, {}, TBetPress::Refused, TMessageKind::Plain, "有効な買い目がありません！", 0},
        {"win with two ticks", 8, 0, kFormation, {{2, 5}}, TBetPress::Built, TMessageKind::None, "", 2},
        {"quinella formation, second column empty", 8, 2, kFormation, {{1}}, TBetPress::Refused, TMessageKind::Plain,
         "有効な買い目がありません！", 0},
        {"exacta formation of one lone horse", 8, 4, kFormation, {{3}, {3}}, TBetPress::Refused, TMessageKind::Plain,
         "有効な買い目がありません！", 0},
        {"box without a pair", 8, 2, kBox, {{4}}, TBetPress::Nothing, TMessageKind::None, "", 0},
        {"quinella box of two", 8, 2, kBox, {{3, 6}}, TBetPress::Built, TMessageKind::None, "", 1},
        {"trifecta formation", 8, 6, kFormation, {{1, 2}, {1, 2}, {3}}, TBetPress::Built, TMessageKind::None, "", 2},
        {"trio with a horse beyond 18", 20, 5, kBox, {{1, 2, 19}}, TBetPress::Refused, TMessageKind::Warning,
         "３連複の買い目は馬番18までの馬で作れます", 0},
        {"quinella of horses 19 and 20", 20, 2, kBox, {{19, 20}}, TBetPress::Built, TMessageKind::None, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.runners);
        TMarkSheet sheet = Sheet(c.runners, c.bet, c.method, c.ticks);
        const TBetPress press = sheet.PressBet(*race_);
        EXPECT_EQ(press.kind, c.kind);
        EXPECT_EQ(press.message.kind, c.message);
        if (*c.text) {
            // Only the start of the text is compared; an empty expectation demands an empty
            // message.
            EXPECT_TRUE(press.message.text.startsWith(U(c.text))) << press.message.text.toStdString();
        } else {
            EXPECT_TRUE(press.message.text.isEmpty());
        }
        EXPECT_EQ(press.rows, c.rows);
        if (c.kind == TBetPress::Built) {
            EXPECT_EQ(race_->KaimeCount(), c.rows);
        }
    }
}

TEST_F(MarkSheetRace, TheHiddenBoxLeftOnBoxDoesNotStopAWinBet) {
    Load(8);
    TMarkSheet sheet = Sheet(8, 2, kBox, {});
    // The method stays on box while hidden. If the win bet obeyed it, one ticked horse would make
    // no pair and the press would do nothing.
    sheet.SetBetIndex(0, race_.get());
    ASSERT_EQ(sheet.MethodIndex(), kBox);
    sheet.ClickTick(2, 4, true);
    const TBetPress press = sheet.PressBet(*race_);
    ASSERT_EQ(press.kind, TBetPress::Built);
    ASSERT_EQ(race_->KaimeCount(), 1);
    // Kakeshiki is not the bet index: index 0 is stored as 1 here, and index 2 as 4 in the next
    // test.
    EXPECT_EQ(race_->Kaime(1).Kakeshiki, 1);
    EXPECT_EQ(race_->Kaime(1).First, 4);
}

TEST_F(MarkSheetRace, ABoxIsCountedWhenTheButtonIsPressed) {
    Load(8);
    TMarkSheet sheet = Sheet(8, 2, kBox, {{1}});
    ASSERT_EQ(sheet.CountText(), QStringLiteral("0"));
    // Marks set by the program leave the shown count behind.
    sheet.SetTick(2, 2, true);
    ASSERT_EQ(sheet.CountText(), QStringLiteral("0"));
    // The press counts again instead of relying on the stale "0", finds the pair 1-2 and builds
    // it.
    const TBetPress press = sheet.PressBet(*race_);
    EXPECT_EQ(press.kind, TBetPress::Built);
    EXPECT_EQ(sheet.CountText(), QStringLiteral("1"));
    ASSERT_EQ(race_->KaimeCount(), 1);
    EXPECT_EQ(race_->Kaime(1).Kakeshiki, 4);
    EXPECT_EQ(race_->Kaime(1).First, 1);
    EXPECT_EQ(race_->Kaime(1).Second, 2);
}

TEST_F(MarkSheetRace, MarksCopiedToTheRace) {
    Load(6);
    struct Case {
        const char *name;
        int bet, method;
        TTicks ticks;
        // A formation tick sets its own column's slot. A box tick sets as many slots as the bet
        // has horses: {1, 1, 0} for bet 2 and {1, 1, 1} for bet 5.
        std::vector<std::array<int, 3>> marks; // horses 1..6
    } cases[] = {
        {"place", 1, kBox, {{2}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"exacta formation", 4, kFormation, {{1}, {2, 3}},
         {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"quinella box", 2, kBox, {{1, 4}}, {{1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"trifecta formation", 6, kFormation, {{1}, {2}, {3, 6}},
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}}},
        {"trio box", 5, kBox, {{2, 3, 5}}, {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Horse 5 is expected blank in all but the last case, so a copy that merely added marks
        // would fail.
        race_->Member(5).Marks = {1, 1, 1}; // an earlier copy is cleared first
        Sheet(6, c.bet, c.method, c.ticks).CopyChecksToRace(*race_);
        for (int h = 1; h <= 6; ++h) {
            const TRunnerMarks &m = race_->Member(h).Marks;
            EXPECT_EQ((std::array<int, 3>{m[0], m[1], m[2]}), c.marks[static_cast<size_t>(h - 1)]) << h;
        }
    }
}

} // namespace
