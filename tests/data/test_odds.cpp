/*
 * Checks how betting odds get from fixed-width text into the odds table and out again as a decimal
 * figure with a printable combination. The first tests feed single entries straight to the parser;
 * the fixture tests write odds files, let a TRace read them and look at the cells, return codes
 * and messages that result. Table values are tenths, so 35 comes out of GetOdds as 3.5. SetRace
 * has to come before a load, because it names the race to find and drops the odds held until then.
 */
#include <gtest/gtest.h>

#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/ClassRaceOdds.h"
#include "tests/support/DialogRecorder.h"
#include "tests/data/support/RaceFixture.h"

using namespace TestSupport;

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// An entry is the runner numbers, then the odds, then trailing digits that are not checked here.
// Win "05003501" splits into 05, 0035 and 01 and stores 35 for horse 5. All-zero odds become the
// largest number of the field's width, 9999 for four digits and 9999999 for seven, so "no odds"
// can be told from a cell that was not written and still holds 0.
TEST(ParseOddsField, EntriesOfEveryType) {
    struct Case {
        const char *name;
        int type;
        QByteArray text;
        int a, b, c;
        qint32 value; // cell after parsing (0: untouched)
    } cases[] = {
        {"win", 1, "05003501", 5, 0, 0, 35},
        {"win, zeros: no odds", 1, "05000001", 5, 0, 0, 9999},
        {"win, odds not a number", 1, "05 x3501", 5, 0, 0, 0},
        {"first byte not a digit", 1, " 5003501", 5, 0, 0, 0},
        {"bracket quinella", 3, "1800123", 1, 8, 0, 123},
        {"bracket quinella, zeros", 3, "180000001", 1, 8, 0, 99999},
        {"quinella", 4, "0307001234001", 3, 7, 0, 1234},
        {"quinella, zeros", 4, "0307000000001", 3, 7, 0, 999999},
        {"wide takes the lowest", 5, "03070012300456001", 3, 7, 0, 123},
        {"wide, zeros", 5, "03070000000000001", 3, 7, 0, 99999},
        {"exacta", 6, "0703004321002", 7, 3, 0, 4321},
        {"trio", 7, "010203012345001", 1, 2, 3, 12345},
        {"trio, zeros", 7, "010203000000001", 1, 2, 3, 999999},
        {"trifecta", 8, "03020100123450001", 3, 2, 1, 12345},
        {"trifecta, zeros", 8, "03020100000000001", 3, 2, 1, 9999999},
        {"type 9 is ignored", 9, "05003501", 5, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case, so a 0 can only mean that this entry wrote nothing.
        TRaceOdds odds;
        odds.ParseOddsField(c.type, c.text);
        // Type 9 has no cells of its own, so the win cell is read to show that the text did not
        // land there.
        EXPECT_EQ(odds.Value(c.type <= 8 ? c.type : 1, c.a, c.b, c.c), c.value);
    }
}

// The text gives horse 7 a low of 12 and a high of 15; the middle, 27 / 2, is cut down to 13. Zero
// odds replace the middle alone, so Low and High mean nothing while Value is 9999.
TEST(ParseOddsField, PlaceKeepsTheRangeAndItsMiddle) {
    TRaceOdds odds;
    odds.ParseOddsField(2, "07001200150");
    EXPECT_EQ(odds.Place(7).Value, 13);
    EXPECT_EQ(odds.Place(7).Low, 12);
    EXPECT_EQ(odds.Place(7).High, 15);
    odds.ParseOddsField(2, "070000000003"); // no odds: range kept
    EXPECT_EQ(odds.Place(7).Value, 9999);
    EXPECT_EQ(odds.Place(7).Low, 12);
    EXPECT_EQ(odds.Value(2, 7), 9999);
}

// Digits that name no cell raise an exception, while text whose first byte is not a digit is
// skipped quietly. Code that parses file data therefore has to expect std::out_of_range. Frames
// end at 8, so the 9 of a bracket entry fails, and horse 00 is refused just like 25.
TEST(ParseOddsField, NumbersOutsideTheTableThrow) {
    TRaceOdds odds;
    EXPECT_THROW(odds.ParseOddsField(1, "25003501"), std::out_of_range);
    EXPECT_THROW(odds.ParseOddsField(1, "00003501"), std::out_of_range);
    EXPECT_THROW(odds.ParseOddsField(3, "9100123"), std::out_of_range);
    EXPECT_THROW(odds.ParseOddsField(4, "2424001234001"), std::out_of_range); // quinella second of 24 only
    EXPECT_THROW(odds.ParseOddsField(7, "232324012345001"), std::out_of_range);
}

// Gives each test a TRace already set to race 11 of course 05. The base SetUp runs first because
// the race is built on the inherited store.
class OddsTest : public RaceEnvironment {
protected:
    void SetUp() override {
        RaceEnvironment::SetUp();
        race_ = std::make_unique<TRace>(store_.get());
        race_->SetRace(kRaceDate, "05", 11);
    }
    std::unique_ptr<TRace> race_;
};

// For codes 3, 4, 5 and 7 the numbers are sorted before the lookup, so 7,3 finds the entry stored
// as 03 07 and the text reads 03-07. Codes 6 and 8 keep the given order, which is why 07>03 and
// 03>07 have different odds.
TEST_F(OddsTest, GetOddsOrdersTheNumbersOfEachCode) {
    TRace &r = *race_;
    r.ParseOddsField(1, "07003501");
    r.ParseOddsField(2, "07001200150");
    r.ParseOddsField(3, "3700555");
    r.ParseOddsField(4, "0307000444001");
    r.ParseOddsField(5, "03070033300456001");
    r.ParseOddsField(6, "0703000222001");
    r.ParseOddsField(6, "0307000111001");
    r.ParseOddsField(7, "030507000777001");
    r.ParseOddsField(8, "07030500008880001");
    r.ParseOddsField(8, "03050700009990001");
    struct Case {
        int code, a, b, c;
        double odds;
        const char *text;
    } cases[] = {
        {1, 7, 0, 0, 3.5, "07"},
        {2, 7, 0, 0, 1.3, "07"},
        {3, 7, 3, 0, 55.5, "03-07"},
        {4, 7, 3, 0, 44.4, "03-07"},
        {5, 7, 3, 0, 33.3, "03-07"},
        {6, 7, 3, 0, 22.2, "07>03"},
        {6, 3, 7, 0, 11.1, "03>07"},
        {7, 7, 5, 3, 77.7, "03-05-07"},
        {8, 7, 3, 5, 88.8, "07>03>05"},
        {8, 3, 5, 7, 99.9, "03>05>07"},
        {8, 5, 3, 7, 0.0, "05>03>07"}, // never loaded
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << ":" << c.a << "," << c.b << "," << c.c);
        // Starting from -1 shows that a combination without odds really gets 0.0 written, together
        // with a true result.
        double odds = -1;
        QString text;
        ASSERT_TRUE(r.GetOdds(c.code, c.a, c.b, c.c, odds, text));
        EXPECT_DOUBLE_EQ(odds, c.odds);
        EXPECT_EQ(text, U(c.text));
    }
}

// Code 0 stands for no bet type: the call succeeds, resets the odds to 0.0 and shows nothing. Code
// 1 with number 0 points outside the table, so it returns false and shows one message with the bet
// type and the numbers.
TEST_F(OddsTest, GetOddsWithoutBetTypeAndOutsideTheTable) {
    TestSupport::ExpectMessages();
    double odds = 123.4;
    QString text;
    EXPECT_TRUE(race_->GetOdds(0, 0, 0, 0, odds, text));
    EXPECT_EQ(odds, 0.0);
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());

    EXPECT_FALSE(race_->GetOdds(1, 0, 0, 0, odds, text));
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    const QString shown = TestSupport::Dialogs().messages[0].text;
    EXPECT_TRUE(shown.contains(U("RaceClass - オッズ参照関数")));
    EXPECT_TRUE(shown.contains(U("賭式 = 単勝\r\n目 = 0,0,0")));
}

// The date of a line is not compared, so the one of 20240601 with 0020 wins over the later one
// with 0030, and its kind 4 becomes OddsKind. Files 2 to 6 hold one bet type each, the types 4 to
// 8 in that order.
TEST_F(OddsTest, JraLoadsEveryFileAndTakesTheFirstLineOfTheRace) {
    // Two lines of course 05 race 11 from different days: the first in file order counts.
    WriteLines(OddsFile(false, 1), {
                                       OddsLine(1, 5, 10).Set(44, "01001001").Build(),
                                       OddsLine(1, 5, 11, "20240601", '4').Set(44, "01002001").Build(),
                                       OddsLine(1, 5, 11).Set(44, "01003001").Build(),
                                   });
    WriteLines(OddsFile(false, 2), {OddsLine(2, 5, 11).Set(41, "0102000123001").Build()});
    WriteLines(OddsFile(false, 3), {OddsLine(3, 5, 11).Set(41, "01020012000150001").Build()});
    WriteLines(OddsFile(false, 4), {OddsLine(4, 5, 11).Set(41, "0201000456001").Build()});
    WriteLines(OddsFile(false, 5), {OddsLine(5, 5, 11).Set(41, "010203000789001").Build()});
    // Trifecta entries are 17 bytes wide and start at 41. Eighteen horses give 18 * 17 * 16 = 4896
    // ordered triples, so index 4895 is the last entry and shows that the reader reaches the end.
    WriteLines(OddsFile(false, 6), {OddsLine(6, 5, 11).Set(41 + 17 * 4895, "18171600123450001").Build()});
    ASSERT_EQ(race_->LoadJRAOdds(), 0);
    const TRaceOdds &o = race_->Odds();
    EXPECT_TRUE(race_->HasOdds());
    EXPECT_EQ(race_->OddsKind(), "4");
    EXPECT_EQ(o.Win(1), 20);
    EXPECT_EQ(o.Value(4, 1, 2), 123);
    EXPECT_EQ(o.Value(5, 1, 2), 120);
    EXPECT_EQ(o.Value(6, 2, 1), 456);
    EXPECT_EQ(o.Value(7, 1, 2, 3), 789);
    EXPECT_EQ(o.Value(8, 18, 17, 16), 12345);
    for (int f = 1; f <= 6; ++f)
        EXPECT_TRUE(o.Found(f)) << f;
}

TEST_F(OddsTest, O1EntriesOnlyWhereSold) {
    // The three characters at 40 stand for win, place and bracket: 7 loads the block, 0 skips it.
    // The place entry at 268 is well formed, yet its cell stays 0.
    WriteLines(OddsFile(false, 1), {OddsLine(1, 5, 11)
                                        .Set(40, "707")
                                        .Set(44, "01003001")
                                        .Set(268, "010012001501")
                                        .Set(604, "120012301")
                                        .Build()});
    ASSERT_EQ(race_->ReadO1Odds(0, TOddsService::JRA), 0);
    EXPECT_EQ(race_->Odds().Win(1), 30);
    EXPECT_EQ(race_->Odds().Place(1).Value, 0);
    EXPECT_EQ(race_->Odds().Value(3, 1, 2), 123);
    ASSERT_EQ(race_->ReadO1Odds(3, TOddsService::JRA), 0); // the selector narrows further
    EXPECT_TRUE(race_->HasOdds());
}

// The first file decides whether the others are read. Its one line is for race 10, so the load
// returns -902, and the quinella line of race 11, which would have given 123, leaves no trace.
TEST_F(OddsTest, NoO1LineReadsNoOtherFile) {
    WriteLines(OddsFile(false, 1), {OddsLine(1, 5, 10).Set(44, "01003001").Build()});
    WriteLines(OddsFile(false, 2), {OddsLine(2, 5, 11).Set(41, "0102000123001").Build()});
    EXPECT_EQ(race_->LoadJRAOdds(), -902);
    EXPECT_FALSE(race_->Odds().Found(2));
    EXPECT_EQ(race_->Odds().Value(4, 1, 2), 0);
    EXPECT_EQ(race_->LoadNAROdds(), -902); // no local file at all
}

// The quinella file exists and has a line for this race, so the empty cell shows that the local
// load leaves that file alone.
TEST_F(OddsTest, LocalRacingLoadsOnlyWinPlaceAndBracket) {
    race_->SetRace(kRaceDate, "44", 3);
    WriteLines(OddsFile(true, 1), {OddsLine(1, 44, 3).Set(44, "01003001").Build()});
    WriteLines(OddsFile(true, 2), {OddsLine(2, 44, 3).Set(41, "0102000123001").Build()});
    ASSERT_EQ(race_->LoadNAROdds(), 0);
    EXPECT_EQ(race_->Odds().Win(1), 30);
    EXPECT_EQ(race_->Odds().Value(4, 1, 2), 0);
    EXPECT_FALSE(race_->Odds().Found(2));
}

// A short line does not shift the ones behind it, so the reader must go by line ends and not by a
// fixed length.
TEST_F(OddsTest, ShortLinesBeforeTheRaceAreStepped) {
    // A cut-off line and an empty line ahead of the race's line.
    WriteLines(OddsFile(false, 1), {OddsLine(1, 5, 10).Build().left(300), QByteArray(),
                                    OddsLine(1, 5, 11).Set(44, "02004401").Build()});
    ASSERT_EQ(race_->ReadO1Odds(0, TOddsService::JRA), 0);
    EXPECT_EQ(race_->Odds().Win(2), 44);
}

// A bad entry does not end the loop; the failures are gathered and reported once, or this line
// would bring up 4895 messages. The read still returns 0 because the race's line was there, so
// Found(6) is what tells a caller that the data is incomplete.
TEST_F(OddsTest, CorruptTrifectaLineWritesOneErrorEntry) {
    TestSupport::ExpectMessages();
    TRecordBuilder line = OddsLine(6, 5, 11);
    // Entry 0 is good and gives 1234. The others name horse 25, which is outside the table, and
    // split into 25, 25, 25, 0000100 and 0001, the fields the message repeats.
    for (int i = 0; i < 4896; ++i)
        line.Set(41 + 17 * i, i == 0 ? QByteArray("01020300012340001") : QByteArray("25252500001000001"));
    WriteLines(OddsFile(false, 6), {line.Build()});
    const int linesBefore = ErrorLog->Lines.size();
    ASSERT_EQ(race_->ReadO6Odds(TOddsService::JRA), 0);
    EXPECT_FALSE(race_->Odds().Found(6));
    EXPECT_EQ(race_->Odds().Value(8, 1, 2, 3), 1234); // good entries are kept
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(ErrorLog->Lines.size(), linesBefore + 1);
    const QString shown = TestSupport::Dialogs().messages[0].text;
    EXPECT_TRUE(shown.contains(U("RaceClass - ３連単オッズ読込")));
    EXPECT_TRUE(shown.contains(U("レース番号 = 11\r\n25\r\n25\r\n25\r\n0000100\r\n0001")));
    EXPECT_TRUE(shown.contains(U("件数 = 4895")));
    EXPECT_TRUE(shown.contains(U("std::out_of_range")));
}

// The win text holds two entries, horse 01 with 0030 and horse 99 with 0030. Horse 1 is stored
// before 99 fails, and that ends the whole line, unlike the trifecta file, where reading goes on.
// The load then returns the same -902 as for a missing race, but cells already written keep their
// values.
TEST_F(OddsTest, CorruptWinEntryStopsTheO1Line) {
    TestSupport::ExpectMessages();
    WriteLines(OddsFile(false, 1), {OddsLine(1, 5, 11).Set(44, "0100300199003001").Set(268, "010012001501").Build()});
    EXPECT_EQ(race_->LoadJRAOdds(), -902);
    EXPECT_EQ(race_->Odds().Win(1), 30);
    EXPECT_EQ(race_->Odds().Place(1).Value, 0); // stopped before the place entries
    EXPECT_EQ(TestSupport::Dialogs().messages.size(), 1);
}

// Choosing another race drops the odds, their kind and the loaded state together, so race 12
// cannot show figures of race 11.
TEST_F(OddsTest, ClearForgetsTheOdds) {
    WriteLines(OddsFile(false, 1), {OddsLine(1, 5, 11, kRaceYmd, '5').Set(44, "01003001").Build()});
    ASSERT_EQ(race_->ReadO1Odds(0, TOddsService::JRA), 0);
    race_->SetRace(kRaceDate, "05", 12);
    EXPECT_FALSE(race_->HasOdds());
    EXPECT_TRUE(race_->OddsKind().isEmpty());
    EXPECT_EQ(race_->Odds().Win(1), 0);
}

} // namespace
