// The race card's logic without widgets: blocks, highlighting, colours, texts, header,
// frames, the mends around failed loads and quick data, and the odds button.
#include <gtest/gtest.h>

#include <QDateTime>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/UnitCodeTables.h"
#include "desk/milestones/ClassCongratulations.h"
#include "desk/racecard/ClassRaceCard.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "tests/data/support/RaceFixture.h"

using namespace TestSupport;
using namespace RaceCard;

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// A scriptable import window.
class TFakeLink : public TCardLink {
public:
    bool Available() const override { return available; }
    bool IsBusy() const override { return busy; }
    // Records the call first and then runs the hook, so a test can act in the middle of a fetch
    // and already see the request counted. The answer is whatever the test put in result.
    int RequestSokuhoOdds(const QString &course, int race, const QDate &date) override {
        ++requests;
        // Course, race number and ISO date run together, as in "05" + "11" + "2024-06-02", so one
        // comparison covers all three arguments.
        last = course + QString::number(race) + date.toString(Qt::ISODate);
        if (onRequest)
            onRequest();
        return result;
    }
    int GetFukuImage(const QByteArray &) override { return -1; }
    QString ErrorText(int code) const override { return QStringLiteral("text of ") + QString::number(code); }

    bool available = true;
    bool busy = false;
    int result = 0;
    int requests = 0;
    QString last;
    std::function<void()> onRequest;
};

// Race 05-11 (or any course) of the fixture day: runners with jockey 00101 (odd horses) or
// 00102 and trainer 00201 (horses 1 and 2) or 00202; frames (h + 1) / 2.
class RaceCardTest : public RaceEnvironment {
protected:
    void SetUp() override {
        RaceEnvironment::SetUp();
        Clock::SetNow(QDateTime(kRaceDate, QTime(10, 0)));
        Config->JVLinkInstalled = true;
        Config->NVLinkInstalled = true;
        race_ = std::make_unique<TRace>(store_.get());
        persons_ = std::make_unique<TCongratulations>(store_.get());
        card_ = std::make_unique<TRaceCard>(*race_, persons_.get(), *Config, *ErrorLog);
        card_->SetLinks(&jra_, &nar_);
    }
    void TearDown() override {
        // Taken down users first: the card was given the race and the milestone object, and both
        // of those were given the store, so the base class cleans up last.
        card_.reset();
        persons_.reset();
        race_.reset();
        Clock::SetNow(QDateTime());
        RaceEnvironment::TearDown();
    }

    // Masters: jockey 00101 with 10 wins in 40 career runs (25 %), the others without runs.
    void PutPeople() {
        // Career runs are the sum of the counters: 10 at offset 3164, the wins, and 30 at offset
        // 3182 make 40 runs, and 10 / 40 is 25 %.
        store_->KS().Put(TRecordBuilder("KS").Head('1', "20240601").Set(12, "00101").Set(17, "0")
                             .SetText(42, 34, U("騎手　一郎")).SetNumber(3164, 6, 10).SetNumber(3182, 6, 30).Build());
        store_->KS().Put(TRecordBuilder("KS").Head('1', "20240601").Set(12, "00102").Set(17, "0")
                             .SetText(42, 34, U("騎手　二郎")).Build());
        store_->CH().Put(TRecordBuilder("CH").Head('1', "20240601").Set(12, "00201").Set(17, "0")
                             .SetText(42, 34, U("調教　三郎")).Build());
        store_->CH().Put(TRecordBuilder("CH").Head('1', "20240601").Set(12, "00202").Set(17, "0")
                             .SetText(42, 34, U("調教　四郎")).Build());
        ASSERT_TRUE(store_->KS().Commit());
        ASSERT_TRUE(store_->CH().Commit());
    }
    // Horses count from 1, so the default 0 for scratched means that nobody is. Jockeys alternate
    // by odd and even numbers while trainers split after horse 2, which lets a test tell the two
    // kinds of match apart by their rows.
    void PutRace(int course, int runners, int distance = 1600, int scratched = 0) {
        QList<QByteArray> recs{RaceRecord(course, 11, runners).SetNumber(698, 4, distance).Build()};
        for (int h = 1; h <= runners; ++h)
            recs << RunnerRecord(course, 11, h, (h + 1) / 2)
                        .SetText(41, 36, U("ホース") + QString::number(h))
                        .Set(297, h % 2 ? "00101" : "00102")
                        .Set(86, h <= 2 ? "00201" : "00202")
                        .SetNumber(332, 1, h == scratched ? 1 : 0)
                        .Build();
        PutRecords(recs);
    }
    // O1 line: win odds 5.0 for every horse but noOdds (zeros, no odds), place 2.0-3.0.
    void PutOdds(int course, int runners, int noOdds = 0, char kind = '1') {
        TRecordBuilder b = OddsLine(1, course, 11, kRaceYmd, kind);
        // A win entry has 8 bytes: horse, odds in tenths and a last pair, so "03" + "0050" + "01"
        // at offset 44 + 8 * 2 = 60 gives horse 3 odds of 5.0.
        for (int h = 1; h <= runners; ++h) {
            const QByteArray hh = QByteArray::number(h).rightJustified(2, '0');
            b.Set(44 + 8 * (h - 1), hh + (h == noOdds ? "0000" : "0050") + "01");
            b.Set(268 + 12 * (h - 1), hh + (h == noOdds ? "00000000" : "00200030") + "01");
        }
        // Courses 1 to 10 belong to the JRA. They get files 2 to 6 as well, holding a line for the
        // race without any odds filled in; a local course gets the first file alone.
        const bool local = course > 10;
        WriteLines(OddsFile(local, 1), {b.Build()});
        if (!local) {
            for (int file = 2; file <= 6; ++file)
                WriteLines(OddsFile(false, file), {OddsLine(file, course, 11).Build()});
        }
    }
    void Refresh() {
        persons_->LoadTodayEntries();
        persons_->RefreshMilestones();
    }
    // The card's key is date, two-digit course, race, kind and person code: course 5 with "KS" and
    // "00101" gives "202406020511KS00101".
    static QByteArray Key(int course, const char *kind, const char *code) {
        return kRaceYmd + QByteArray::number(course).rightJustified(2, '0') + "11" + kind + code;
    }

    std::unique_ptr<TRace> race_;
    std::unique_ptr<TCongratulations> persons_;
    std::unique_ptr<TRaceCard> card_;
    TFakeLink jra_, nar_;
};

TEST_F(RaceCardTest, BlockOrderFollowsTheWatchedKindAndHeadersTheService) {
    struct Case {
        int course;
        const char *kind;
        // The blocks start at columns 16 and 22, and the watched kind decides which person gets
        // the first one: the jockey for KS and NK, the trainer for CH and NC.
        int jockeyName; // name column of the jockey block
        int trainerName;
        const char *counts; // start of the counts header of the first block
    } cases[] = {
        {5, "KS", 16, 22, "先週までの騎手成績"},
        {5, "CH", 22, 16, "先週までの調教師成績"},
        {44, "NK", 16, 22, "前日までの騎手成績"},
        {44, "NC", 22, 16, "前日までの調教師成績"},
    };
    PutPeople();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        PutRace(c.course, 4);
        Refresh();
        EXPECT_FALSE(card_->ShowDenma(Key(c.course, c.kind, "00101")));
        EXPECT_EQ(card_->HeaderText(c.jockeyName), U("騎手"));
        EXPECT_EQ(card_->HeaderText(c.trainerName), U("調教師"));
        EXPECT_TRUE(card_->HeaderText(17).startsWith(U(c.counts)));
        // Places inside a block are fixed: the expected win value is 4 columns and the place rates
        // 3 columns after the name, wherever the block starts.
        EXPECT_EQ(card_->HeaderText(c.jockeyName + 4), U("騎手\r\n単勝\r\n期待値"));
        EXPECT_EQ(card_->HeaderText(c.trainerName + 3), U("調教師\r\n本年複率\r\n通算複率"));
        // The code columns do not swap with the blocks: 14 stays the jockey's and 15 the
        // trainer's.
        EXPECT_EQ(card_->Cell(14, 1), QStringLiteral("00101"));
        EXPECT_EQ(card_->Cell(15, 1), QStringLiteral("00201"));
        // The persons' names sit in their own blocks whichever comes first (the JRA masters
        // have records of runners at JRA courses only).
        if (c.course == 5) {
            EXPECT_TRUE(card_->Cell(c.jockeyName, 1).contains(U("騎手　一郎"))) << card_->Cell(c.jockeyName, 1).toStdString();
            EXPECT_TRUE(card_->Cell(c.trainerName, 1).contains(U("調教　三郎")));
            // Column 33 does not swap either: it holds the jockey's rate even when the trainer's
            // block comes first.
            EXPECT_EQ(card_->Cell(33, 1), QStringLiteral("25.0")); // the jockey's career win rate
        }
    }
}

TEST_F(RaceCardTest, WatchedRowsAreSkyBlueFromNameToFirstBlockOnly) {
    PutPeople();
    PutRace(5, 4);
    Refresh();
    struct Case {
        const char *kind;
        const char *code;
        // Rows follow from the fixture: odd horses have jockey 00101, horses 1 and 2 trainer
        // 00201, and nobody has 00999. NC matches trainers as CH does, even at this JRA course.
        std::vector<int> rows; // highlighted rows
    } cases[] = {
        {"CH", "00201", {1, 2}},
        {"KS", "00101", {1, 3}},
        {"NC", "00202", {3, 4}},
        {"KS", "00000", {}}, // the list of all races
        {"KS", "00999", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + c.code);
        card_->ShowDenma(Key(5, c.kind, c.code));
        for (int row = 1; row <= 4; ++row) {
            const bool watched = std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end();
            // Columns 5, 12 and 21 are samples from the first to the last highlighted column; 22
            // and 4 lie just outside.
            for (int col : {5, 12, 21})
                EXPECT_EQ(card_->CellColour(col, row).background, watched ? kSkyBlue : kWhite) << row << "," << col;
            EXPECT_EQ(card_->CellColour(22, row).background, kWhite);
            EXPECT_EQ(card_->CellColour(4, row).background, kWhite);
        }
    }
}

TEST_F(RaceCardTest, NothingIsHighlightedForTheAllRacesCodeEvenWithAnUnknownJockey) {
    QList<QByteArray> recs{RaceRecord(5, 11, 2).Build()};
    for (int h = 1; h <= 2; ++h)
        recs << RunnerRecord(5, 11, h, h).Build(); // no jockey code: "00000"
    PutRecords(recs);
    card_->ShowDenma(Key(5, "KS", "00000"));
    // Makes sure the runner's code really equals the watched one, so that the white cell below
    // comes from the rule for "00000" and not from a mismatch.
    ASSERT_EQ(card_->Cell(14, 1), QStringLiteral("00000"));
    EXPECT_EQ(card_->CellColour(5, 1).background, kWhite);
}

TEST_F(RaceCardTest, ExpectedValuesFromOddsAndCareerRatesWithColours) {
    PutPeople();
    PutRace(5, 4, 1600, /*scratched*/ 4);
    PutOdds(5, 4, /*noOdds*/ 3);
    Refresh();
    ASSERT_FALSE(card_->ShowDenma(Key(5, "KS", "00000")));
    // Horse 1: jockey 25 % career, odds 5.0 and place value 2.5: 125.0 and 62.5.
    EXPECT_EQ(card_->Cell(20, 1), QStringLiteral("125.0"));
    EXPECT_EQ(card_->Cell(21, 1), QStringLiteral("62.5"));
    EXPECT_EQ(card_->CellColour(20, 1).font, kFuchsia);
    EXPECT_FALSE(card_->CellColour(21, 1).font.has_value());
    EXPECT_EQ(card_->Cell(32, 1), QStringLiteral(" 0.0"));
    EXPECT_EQ(card_->Cell(33, 1), QStringLiteral("25.0"));
    // Horse 3 has no odds (999.9 shown) and horse 4 is scratched: no expected values at all.
    EXPECT_TRUE(card_->Cell(12, 3).contains(QStringLiteral("999.9")));
    // Columns 20 and 21 are the expected values of the first block, 26 and 27 those of the second.
    // They have to be empty, not zero, when there is nothing to calculate.
    for (int row : {3, 4}) {
        for (int col : {20, 21, 26, 27})
            EXPECT_EQ(card_->Cell(col, row), QString()) << row << "," << col;
    }
    EXPECT_EQ(card_->Cell(12, 4), U("出走\r\n取消"));
    EXPECT_TRUE(card_->IsScratched(4));
}

TEST_F(RaceCardTest, ExpectedValueColoursByValue) {
    // The font changes at 100.0 and again at 500.0, both included: 99.9 has no colour, 100.0 is
    // fuchsia and 500.0 red. The values are odds times the career rate in per cent, as in 24.1 x 5
    // = 120.5, where 10 wins in 200 runs make 5 %.
    struct Case {
        int odds; // tenths
        int runs; // career runs of a jockey with 10 wins
        const char *shown;
        std::optional<int> font;
    } cases[] = {
        {999, 1000, "99.9", std::nullopt}, // 99.9 x 1 %
        {241, 200, "120.5", kFuchsia},     // 24.1 x 5 %
        {1120, 200, "560.0", kRed},
        {500, 500, "100.0", kFuchsia},
        {1000, 200, "500.0", kRed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        // The store must start empty in each case, or the records of the case before would still
        // be there. Paths are taken while the files are open, and the files are closed before
        // removal because Windows may refuse to delete an open file.
        QStringList paths;
        for (const char *f : {"RA", "SE", "KS", "CH"})
            paths << store_->File(f)->Path();
        store_->CloseAll();
        for (const QString &path : paths)
            QFile::remove(path);
        ASSERT_TRUE(store_->OpenAll());
        store_->KS().Put(TRecordBuilder("KS").Head('1', "20240601").Set(12, "00101").Set(17, "0")
                             .SetNumber(3164, 6, 10).SetNumber(3182, 6, c.runs - 10).Build());
        ASSERT_TRUE(store_->KS().Commit());
        PutRace(5, 1);
        TRecordBuilder b = OddsLine(1, 5, 11);
        b.Set(44, "01" + QByteArray::number(c.odds).rightJustified(4, '0') + "01");
        WriteLines(OddsFile(false, 1), {b.Build()});
        Refresh();
        card_->ShowDenma(Key(5, "KS", "00000"));
        EXPECT_EQ(card_->Cell(20, 1), U(c.shown));
        EXPECT_EQ(card_->CellColour(20, 1).font, c.font);
    }
}

// The length is counted in Shift-JIS bytes, two for each of these characters: the three-character
// name has 6 and the five-character one 10, both size 11. The size does not fall steadily, as 11
// bytes give 8 but 12 give 10, so a plain upper limit cannot replace the rule.
TEST(RaceCardTexts, NameSizeByByteLength) {
    struct Case {
        QByteArray name;
        int size;
    } cases[] = {
        {QByteArray(10, 'a'), 11}, {QByteArray(11, 'a'), 8}, {QByteArray(12, 'a'), 10}, {QByteArray(14, 'a'), 8},
        {Sjis::Encode(QStringLiteral("武　豊")), 11}, {Sjis::Encode(QStringLiteral("横山　典弘")), 11}, {Sjis::Encode(QStringLiteral("横山　典弘子")), 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NameFontSize(c.name), c.size) << c.name.size();
}

TEST(RaceCardTexts, LeftBytesNeverCutsADoubleByteCharacter) {
    const QByteArray text = "a" + Sjis::Encode(QStringLiteral("あいう"));
    // The text is one byte followed by three characters of two bytes. Three bytes end after the
    // first of them, four would split the second and fall back to three, and five take it whole.
    EXPECT_EQ(LeftBytes(text, 3), "a" + Sjis::Encode(QStringLiteral("あ")));
    EXPECT_EQ(LeftBytes(text, 4), "a" + Sjis::Encode(QStringLiteral("あ")));
    EXPECT_EQ(LeftBytes(text, 5), "a" + Sjis::Encode(QStringLiteral("あい")));
    EXPECT_EQ(LeftBytes(text, 99), text);
}

TEST_F(RaceCardTest, HeaderAssembly) {
    struct Case {
        const char *name;
        int course;
        int distance;
        std::function<void(TRecordBuilder &)> edit;
        const char *main;
        // Compared as a start, and null skips the check. In the cut case each group such as Ａ１
        // with its blank takes 6 bytes after the single a, so the sixth group ends at byte 35 and
        // its blank is bytes 36 and 37. That blank goes as a whole, and the blanks between the
        // groups are dropped from the shown text.
        const char *sub;
        const char *baba;
    } cases[] = {
        {"graded JRA race", 5, 2400,
         [](TRecordBuilder &b) {
             // The number at offset 612 becomes the 第91回 prefix, grade code A is shown as Ｇ１, and
             // the blank inside the stored name is dropped.
             b.SetNumber(612, 3, 91).SetText(33, 60, U("日本　ダービー")).Set(615, "A").Set(617, "12")
                 .Set(619, "000").Set(622, "3");
         },
         "第91回　日本ダービー（Ｇ１）", "サラ系３歳　", nullptr},
        {"ban'ei going in per cent", 83, 200, [](TRecordBuilder &) {}, "", nullptr, "%"},
        {"local condition cut at 36 bytes", 44, 1200,
         [](TRecordBuilder &b) {
             // Byte 36 is the first half of a full-width blank: the cut stops before it.
             b.SetText(638, 60, U("aＡ１　Ａ２　Ａ３　Ａ４　Ａ５　Ａ６　Ａ７　Ａ８　"));
         },
         "", "aＡ１Ａ２Ａ３Ａ４Ａ５Ａ６　1200ｍ", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No runners are needed: a race record with a count of 0 loads by itself, and the header
        // is filled from it.
        TRecordBuilder ra = RaceRecord(c.course, 11, 0).SetNumber(698, 4, c.distance);
        c.edit(ra);
        PutRecords({ra.Build()});
        card_->ShowDenma(Key(c.course, "KS", "00000"));
        const THeader &h = card_->Header();
        EXPECT_EQ(h.jomei, GetJomei(QString::number(c.course)));
        EXPECT_EQ(h.raceNo, QStringLiteral("11"));
        EXPECT_EQ(h.main, U(c.main));
        if (c.sub) {
            EXPECT_TRUE(h.sub.startsWith(U(c.sub))) << h.sub.toStdString();
        }
        // The distance begins where the header says (a cut header keeps it in sight).
        EXPECT_TRUE(h.sub.mid(h.subDistance).startsWith(QString::number(c.distance) + QStringLiteral("ｍ"))) << h.sub.toStdString();
        if (c.baba) {
            EXPECT_TRUE(h.baba.endsWith(U(c.baba))) << h.baba.toStdString();
        } else {
            EXPECT_FALSE(h.baba.endsWith(QLatin1Char('%')));
        }
    }
}

TEST_F(RaceCardTest, FramesSpanTheirRunnersAndNeverPassTheLastRow) {
    // 8 frames over 11 runners: frames 1-5 single, 6-8 pairs; horse 2 is scratched and
    // still counts in its frame.
    QList<QByteArray> recs{RaceRecord(5, 11, 11).Build()};
    const int frames[] = {1, 2, 3, 4, 5, 6, 6, 7, 7, 8, 8};
    for (int h = 1; h <= 11; ++h)
        recs << RunnerRecord(5, 11, h, frames[h - 1]).SetNumber(332, 1, h == 2 ? 1 : 0).Build();
    PutRecords(recs);
    card_->ShowDenma(Key(5, "KS", "00000"));
    ASSERT_EQ(card_->RowCount(), 12);
    // Each span is its first row and the number of rows: frame 6 covers rows 6 and 7. Frames with
    // one runner have no span.
    const std::vector<TSpan> expected{{6, 2}, {8, 2}, {10, 2}};
    ASSERT_EQ(card_->Spans().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(card_->Spans()[i].row, expected[i].row);
        EXPECT_EQ(card_->Spans()[i].rows, expected[i].rows);
    }
    EXPECT_EQ(card_->Cell(0, 6), QStringLiteral("6"));
    EXPECT_EQ(card_->Cell(0, 7), QString());
    EXPECT_TRUE(card_->Cell(1, 11).contains(QStringLiteral(">11</p>")));
    EXPECT_EQ(card_->CellColour(0, 6).background, Config->GetWakuColor(6));
    EXPECT_EQ(card_->CellColour(0, 6).font, Config->GetWakuFontColor(6));


    // Frames out of order: a span never covers another frame's rows.
    recs = {RaceRecord(6, 11, 4).Build()};
    // Frame 1 has rows 1 and 4 with frame 2 between them. Joining all its runners would cover rows
    // 2 and 3, so only neighbours are joined and row 4 repeats its number.
    const int mixed[] = {1, 2, 2, 1};
    for (int h = 1; h <= 4; ++h)
        recs << RunnerRecord(6, 11, h, mixed[h - 1]).Build();
    PutRecords(recs);
    card_->ShowDenma(Key(6, "KS", "00000"));
    ASSERT_EQ(card_->Spans().size(), 1u);
    EXPECT_EQ(card_->Spans()[0].row, 2);
    EXPECT_EQ(card_->Spans()[0].rows, 2);
    EXPECT_EQ(card_->Cell(0, 4), QStringLiteral("1"));
}

TEST_F(RaceCardTest, AFailedLoadClearsTheCardAndSaysWhy) {
    PutRace(5, 4);
    ASSERT_FALSE(card_->ShowDenma(Key(5, "KS", "00000")));
    ASSERT_EQ(card_->RowCount(), 5);
    ASSERT_FALSE(card_->Header().main.isNull() && card_->Header().jomei.isEmpty());

    const TMessage missingRace = card_->ShowDenma(kRaceYmd + "0612KS00000");
    EXPECT_EQ(missingRace.kind, TMessageKind::Warning);
    EXPECT_EQ(missingRace.text, U("出馬表を表示できません。レース詳細の読込失敗"));
    EXPECT_EQ(card_->RowCount(), 1);
    EXPECT_TRUE(card_->Header().jomei.isEmpty());
    EXPECT_TRUE(card_->Header().main.isEmpty());
    EXPECT_EQ(card_->Cell(5, 1), QString());

    // Runners missing: the race record says 3, only 2 are stored.
    PutRecords({RaceRecord(6, 11, 3).Build(), RunnerRecord(6, 11, 1, 1).Build(), RunnerRecord(6, 11, 2, 2).Build()});
    // A good card is shown first, so the second failure again has something to clear.
    card_->ShowDenma(Key(5, "KS", "00000"));
    const TMessage missingRunner = card_->ShowDenma(Key(6, "KS", "00000"));
    EXPECT_EQ(missingRunner.text, U("出馬表を表示できません。馬毎レース情報の読込失敗"));
    EXPECT_EQ(card_->RowCount(), 1);
    // The race model is emptied as well, so it does not keep the two runners that were found.
    EXPECT_EQ(race_->RunnerCount(), 0);
}

TEST_F(RaceCardTest, AMalformedQuickDataLineIsLoggedAndTheRaceShownWithoutIt) {
    PutRace(5, 4);
    // A scratch of horse 2 and then a line whose horse number is not a number.
    TRecordBuilder good("AV", 80);
    good.Head('1', "20240602").Race(kRaceYmd, 5, 11).SetNumber(36, 2, 2);
    TRecordBuilder bad("AV", 80);
    bad.Head('1', "20240602").Race(kRaceYmd, 5, 11).Set(36, "x9");
    WriteLines(SokuhoFile(QStringLiteral("AV0511.dat")), {good.Build(), bad.Build()});
    const TMessage m = card_->ShowDenma(Key(5, "KS", "00000"));
    EXPECT_FALSE(m);
    EXPECT_EQ(card_->RowCount(), 5);
    // One bad line drops the quick data as a whole: the good scratch of horse 2 before it is not
    // applied either. The user gets no message, and the failure appears in the log.
    EXPECT_FALSE(card_->IsScratched(2));
    EXPECT_TRUE(LogLines().join('\n').contains(U("出馬表 - 速報馬毎データ読込")));
}

TEST_F(RaceCardTest, HelpTextsFollowWhoseBlockWasClicked) {
    PutRace(5, 2);
    card_->ShowDenma(Key(5, "KS", "00101"));
    // Columns 18 and 19 belong to the first block, 24 and 25 to the second, so with a trainer
    // watched the same places explain the other person.
    EXPECT_TRUE(card_->HelpText(18)->contains(U("騎手の着回数")));
    EXPECT_TRUE(card_->HelpText(24)->contains(U("調教師の着回数")));
    EXPECT_TRUE(card_->HelpText(13)->contains(U("上段が最低オッズ")));
    EXPECT_FALSE(card_->HelpText(5).has_value());
    EXPECT_FALSE(card_->HelpText(28).has_value());
    card_->ShowDenma(Key(5, "CH", "00201"));
    EXPECT_TRUE(card_->HelpText(19)->contains(U("調教師の着回数")));
    EXPECT_TRUE(card_->HelpText(25)->contains(U("騎手の着回数")));
}

TEST_F(RaceCardTest, OddsButton) {
    struct Case {
        const char *name;
        int course;
        bool installed;
        bool available;
        bool busy;
        char kind;       // odds kind on the card before the click
        int fetch;       // the import window's answer
        bool writeOdds;  // the fetch leaves odds lines behind
        int requests;
        TMessageKind message;
        const char *text;
    } cases[] = {
        {"final odds already shown", 5, true, true, false, '4', 0, true, 0, TMessageKind::Information,
         "すでに確定オッズを表示中"},
        {"JV-Link not installed", 5, false, true, false, '1', 0, true, 0, TMessageKind::Warning,
         "JV-Linkがインストールされて"},
        {"no import window", 5, true, false, false, '1', 0, true, 0, TMessageKind::Warning,
         "JV-Linkがインストールされて"},
        {"local component missing", 44, false, true, false, '1', 0, true, 0, TMessageKind::Warning,
         "UmaConnがインストールされて"},
        {"fetch error", 5, true, true, false, '1', -1, true, 1, TMessageKind::Warning,
         "中央オッズデータを取得できませんでした\r\n\r\n内容 = text of -1"},
        {"local fetch error", 44, true, true, false, '1', -203, true, 1, TMessageKind::Warning,
         "地方オッズデータを取得できませんでした\r\n\r\n内容 = text of -203"},
        {"fetched, but no odds to load", 5, true, true, false, '1', 0, false, 1, TMessageKind::Warning,
         "中央オッズデータを読み込めませんでした"},
        {"an import is running", 5, true, true, true, '1', 0, true, 0, TMessageKind::None, ""},
        {"fetched and loaded", 5, true, true, false, '1', 0, true, 1, TMessageKind::None, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool local = c.course > 10;
        PutRace(c.course, 3);
        // Odds of 5.0 are written afresh, which undoes the 7.0 an earlier case may have left. Kind
        // '4' marks final odds, which the button does not fetch again.
        PutOdds(c.course, 3, 0, c.kind);
        // Only the component this course needs can be missing; the other one counts as installed,
        // so a check of the wrong flag would show.
        Config->JVLinkInstalled = local || c.installed;
        Config->NVLinkInstalled = !local || c.installed;
        TFakeLink &link = local ? nar_ : jra_;
        // Clears the counters and drops the old hook, which holds references to locals of the
        // previous round. The object stays in place, so the pointer given to SetLinks remains
        // valid.
        link = TFakeLink();
        link.available = c.available;
        link.busy = c.busy;
        link.result = c.fetch;
        ASSERT_FALSE(card_->ShowDenma(Key(c.course, "KS", "00000")));
        // What the fetch leaves behind: new odds (win 7.0), or no odds file at all.
        link.onRequest = [&] {
            // A second click meanwhile does nothing.
            EXPECT_TRUE(card_->AnyImportBusy());
            EXPECT_FALSE(card_->GetLatestOdds());
            EXPECT_EQ(link.requests, 1);
            if (!c.writeOdds) {
                // Without the file the fetch still answers 0 but the load after it fails, which
                // has a message of its own.
                QFile::remove(dir_.filePath(OddsFile(local, 1)));
                return;
            }
            TRecordBuilder b = OddsLine(1, c.course, 11);
            b.Set(44, "01007001");
            WriteLines(OddsFile(local, 1), {b.Build()});
        };
        const TMessage m = card_->GetLatestOdds();
        EXPECT_EQ(link.requests, c.requests);
        EXPECT_EQ(m.kind, c.message);
        if (*c.text) {
            EXPECT_TRUE(m.text.startsWith(U(c.text))) << m.text.toStdString();
        } else {
            EXPECT_TRUE(m.text.isEmpty());
        }
        // The flag must fall on failures too, or the button would stay dead after the first error.
        EXPECT_FALSE(card_->Fetching());
        if (c.requests == 1) {
            EXPECT_EQ(link.last, QStringLiteral("%1").arg(c.course, 2, 10, QLatin1Char('0')) + "112024-06-02");
        }
        // In the error cases the hook has written 7.0 as well, but the card must not load it after
        // a failed fetch and keeps showing 5.0.
        const bool updated = std::string(c.name) == "fetched and loaded";
        EXPECT_EQ(card_->Cell(12, 1).contains(QStringLiteral("  7.0")), updated) << card_->Cell(12, 1).toStdString();
    }
}

} // namespace
