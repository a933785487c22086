/*
 * Runs the milestone and birthday logic against a small record store built from hand-made records,
 * with the clock and the settings fixed by the fixture. A test fills a day with master, runner and
 * race records, then a refresh commits them, loads today's entries and rebuilds the milestone and
 * birthday lists. The reference it gets back points into the day object, so it shows the new lists
 * after a further refresh. Global state is the configuration pointer and the clock, which the
 * fixture sets before a test and resets after it.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>

#include "data/ClassConfig.h"
#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/UnitRecord.h"
#include "desk/milestones/ClassCongratulations.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"

namespace {

// Must stay the same day as the default of SetTime in the fixture; otherwise the runners dated
// with it no longer count as today's.
const QByteArray kToday = "20240602";
const QByteArray kYesterday = "20240601";
const QByteArray kTwoDaysAgo = "20240531";

// Byte positions that differ between the four master types. thisYear and career point at the first
// of six adjacent counts of 6 digits each: first, second, third, then three that are summed as
// "other". Six times 6 bytes gives the 36-byte step to the jump group.
struct Layout {
    const char *type;
    int shortName;
    int thisYear;
    int career;
    bool jump; // JRA masters add a jump-race group 36 bytes after the flat one
};
const Layout kLayouts[] = {
    {"KS", 140, 1060, 3164, true},
    {"CH", 106, 749, 2853, true},
    {"NK", 140, 1160, 4088, false},
    {"NC", 106, 729, 3657, false},
};
// Throws for a type outside the table, so a mistyped master type stops the test instead of writing
// counts at wrong positions.
const Layout &LayoutOf(const QByteArray &type) {
    for (const Layout &l : kLayouts) {
        if (type == l.type)
            return l;
    }
    throw std::invalid_argument("no master type");
}

// A current master record with first places this year and over the career.
TRecordBuilder Master(const QByteArray &type, const QByteArray &code, int honFirst = 0, int ruiFirst = 0,
                      const QByteArray &birth = "19800101") {
    // Position 17 holds the delete flag, and "0" marks a live person. The full name is wrapped in
    // full-width blanks on purpose, so that the trimming can be checked. The builder is returned
    // unbuilt, which lets a test overwrite single fields before adding it.
    const Layout &l = LayoutOf(type);
    TRecordBuilder b(type);
    b.Head('1', "20240601")
        .Set(12, code)
        .Set(17, "0")
        .Set(34, birth)
        .SetText(42, 34, QStringLiteral("　山田　太郎　"))
        .SetText(l.shortName, 8, QStringLiteral("山田太郎"))
        .SetNumber(l.thisYear, 6, honFirst)
        .SetNumber(l.career, 6, ruiFirst);
    return b;
}

// The default kind '7' is one of the kinds whose results count. A finish of 0 stands for a runner
// without a result: it puts the jockey and the trainer among today's entries without adding to
// their counts.
QByteArray Runner(const QByteArray &date, int course, int race, int horse, const QByteArray &jockey,
                  const QByteArray &trainer, int finish, char kind = '7') {
    return TRecordBuilder("SE")
        .Head(kind, date)
        .Race(date, course, race)
        .SetNumber(29, 2, horse)
        .Set(86, trainer)
        .SetText(91, 8, QStringLiteral("調教師"))
        .Set(297, jockey)
        .SetText(307, 8, QStringLiteral("騎手"))
        .SetNumber(335, 2, finish)
        .Build();
}

QByteArray Race(const QByteArray &date, int course, int race, const QByteArray &hhmm) {
    return TRecordBuilder("RA").Head('7', date).Race(date, course, race).Set(874, hhmm).Build();
}

// A day of data in its own folder, with the milestone object reading it.
class TDay {
public:
    // The store lives in a subfolder of this day's own temporary directory, so several days can
    // exist side by side in one test without sharing records.
    TDay() : store_(dir_.path() + QStringLiteral("/db")) {
        EXPECT_TRUE(store_.OpenAll());
        congrats_.SetStore(&store_);
    }
    // The record's own type picks the file it goes to. Records are put without a commit here;
    // Refresh commits, so call it after the last Add and before looking at any list.
    TDay &Add(const QByteArray &rec) {
        store_.File(JVRecord::RecordType(rec))->Put(rec);
        return *this;
    }
    TDay &Add(const TRecordBuilder &b) { return Add(b.Build()); }
    // The order matters: the files are committed first, then today's entries are loaded, and the
    // milestones come last because their slots are made for the people in those entries. Can be
    // called again after more records or a change of time.
    TCongratulations &Refresh() {
        for (const char *type : {"RA", "SE", "KS", "CH", "NK", "NC"})
            EXPECT_TRUE(store_.File(type)->Commit());
        congrats_.LoadTodayEntries();
        congrats_.RefreshMilestones();
        return congrats_;
    }
    TCongratulations &C() { return congrats_; }
    TRecordStore &Store() { return store_; }

private:
    // Member order matters. The directory must exist before the store is built from its path, and
    // destruction runs in reverse: the milestone object goes before the store it points to, and
    // the store before the folder is deleted.
    QTemporaryDir dir_;
    TRecordStore store_;
    TCongratulations congrats_;
};

enum class Pick { None, Reach, Achieved };

// What was selected for a person, per period "H" / "R".
std::map<QByteArray, Pick> Picks(const TCongratulations &c, const QByteArray &code) {
    std::map<QByteArray, Pick> out;
    for (int i = 0; i < c.MilestoneCount(); ++i) {
        const TReachWinRec &m = c.Milestones().at(static_cast<size_t>(i));
        if (m.PersonCode != code)
            continue;
        EXPECT_NE(m.IsReach, m.IsAchieved);
        EXPECT_FALSE(out.count(m.Period)) << "duplicate " << m.Period.constData();
        out[m.Period] = m.IsAchieved ? Pick::Achieved : Pick::Reach;
    }
    return out;
}

// A period missing from the map means that nothing was selected for it, which is how the absence
// of a milestone shows up.
Pick PickOf(const std::map<QByteArray, Pick> &picks, const char *period) {
    const auto it = picks.find(period);
    return it == picks.end() ? Pick::None : it->second;
}

class CongratulationsTest : public ::testing::Test {
protected:
    // Config is a global pointer to the member of this fixture, so it has to be set before a test
    // builds its day and cleared before the fixture dies. Noon keeps the tests clear of the 22:00
    // rule unless they set another time.
    void SetUp() override {
        Config = &config_;
        config_.MemoryWinCount = 5;
        SetTime(12, 0);
    }
    void TearDown() override {
        Config = nullptr;
        Clock::SetNow(QDateTime());
    }
    static void SetTime(int h, int m, const QDate &day = QDate(2024, 6, 2)) { Clock::SetNow(QDateTime(day, QTime(h, m))); }

    TConfig config_;
};

TEST_F(CongratulationsTest, SelectsReachAndAchievedByEarlierAndTodayWins) {
    struct Case {
        const char *name;
        int hon, rui; // first places in the master
        int earlier, today;
        int n; // MemoryWinCount
        Pick h, r;
    };
    // The base is the master count plus earlier wins, and the target is the next hundred above it.
    // With 398 and 1 earlier win the base is 399 and the target 400: no win today leaves 1 to go,
    // a reach; 2 wins make 401, achieved. With 197 and 3 earlier the base is already 200, so the
    // target is 300 and 202 is far off. A count of 294 needs 6 more, which N=5 leaves out and N=6
    // takes in.
    const Case cases[] = {
        {"398 career, 1 earlier, none today: reach", 50, 398, 1, 0, 5, Pick::None, Pick::Reach},
        {"398 career, 1 earlier, 2 today: achieved", 50, 398, 1, 2, 5, Pick::None, Pick::Achieved},
        {"99 with N=1: reach", 50, 299, 0, 0, 1, Pick::None, Pick::Reach},
        {"94 with N=5: none", 50, 294, 0, 0, 5, Pick::None, Pick::None},
        {"94 with N=6: reach", 50, 294, 0, 0, 6, Pick::None, Pick::Reach},
        {"hundred passed before today: never", 50, 197, 3, 2, 5, Pick::None, Pick::None},
        {"exactly the hundred today", 50, 99, 0, 1, 5, Pick::None, Pick::Achieved},
        {"this year and career both", 96, 496, 0, 0, 5, Pick::Reach, Pick::Reach},
        {"this year achieved, career far", 98, 450, 0, 2, 5, Pick::Achieved, Pick::None},
        {"this year 200, no wins: base 0", 200, 450, 0, 0, 5, Pick::None, Pick::None},
        {"setting 0 counts as 5", 50, 295, 0, 0, 0, Pick::None, Pick::Reach},
        {"setting 10 counts as 5", 50, 290, 0, 0, 10, Pick::None, Pick::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        config_.MemoryWinCount = c.n;
        // A new day for each case, since records left from the case before would add to the wins.
        TDay day;
        day.Add(Master("KS", "01001", c.hon, c.rui));
        for (int i = 1; i <= c.earlier; ++i)
            day.Add(Runner(kYesterday, 5, i, 1, "01001", "T0001", 1));
        for (int i = 1; i <= c.today; ++i)
            day.Add(Runner(kToday, 5, i, 1, "01001", "T0001", 1));
        // Puts the jockey among today's entries even in the cases without a win today; without an
        // entry there would be no slots and every expectation of a reach would fail. Race 12 keeps
        // its key apart from the winning races, which are numbered from 1.
        day.Add(Runner(kToday, 5, 12, 1, "01001", "T0001", 0)); // runs today, no result yet
        const auto picks = Picks(day.Refresh(), "01001");
        EXPECT_EQ(PickOf(picks, "H"), c.h);
        EXPECT_EQ(PickOf(picks, "R"), c.r);
    }
}

TEST_F(CongratulationsTest, ListKeepsSlotOrderAndTwoRefreshesGiveTheSameLists) {
    TDay day;
    day.Add(Master("KS", "01001", 96, 496, "19800602"))
        .Add(Master("NK", "05001", 99, 299))
        .Add(Master("CH", "01001", 97, 97)) // a trainer may share a jockey's code
        .Add(Master("NC", "05002", 95, 195))
        .Add(Runner(kToday, 5, 1, 1, "01001", "01001", 0))
        .Add(Runner(kToday, 30, 1, 1, "05001", "05002", 0));
    TCongratulations &c = day.Refresh();
    // Reads the lists through c at each call, so the same lambda can compare the state before and
    // after the second refresh.
    auto snapshot = [&] {
        QList<QByteArray> rows;
        for (const TReachWinRec &m : c.Milestones())
            rows << m.PersonKind + m.PersonCode + m.Period + (m.IsReach ? "r" : "a");
        for (const TBirthDayRec &b : c.Birthdays())
            rows << b.PersonKind + b.PersonCode;
        return rows;
    };
    // Jockeys come before trainers, the JRA master before the local one, and this year before the
    // career; the birthday follows at the end. All eight counts lie 1 to 5 below a hundred, so
    // with N=5 every slot is also a milestone.
    const QList<QByteArray> expected = {"KS01001Hr", "KS01001Rr", "NK05001Hr", "NK05001Rr", "CH01001Hr",
                                        "CH01001Rr", "NC05002Hr", "NC05002Rr", "KS01001"};
    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(c.SlotCount(), 8);
    // Loading and refreshing again must replace the lists, not append to them; appending would
    // double the 8 milestones and the birthday.
    c.LoadTodayEntries();
    c.RefreshMilestones();
    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(c.MilestoneCount(), 8);
    EXPECT_EQ(c.BirthdayCount(), 1);
}

TEST_F(CongratulationsTest, CountsResultsOnlyOfConfirmedDataKindsAndTodaysLocalRaces) {
    TDay day;
    // Today at Tokyo: one finish 1 per data kind, horse = position in the list.
    const char kinds[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A'};
    // Each kind gets its own horse number, so the eleven records have different keys and none
    // takes the place of another.
    int horse = 0;
    for (char kind : kinds)
        day.Add(Runner(kToday, 5, 1, ++horse, "01001", "T0001", 1, kind));
    // Finishes 2, 3 and 7 feed second, third and other, while 0 feeds none of them. Of yesterday's
    // runners the two at Tokyo count as earlier results; the local win does not, so EarlierFirst
    // stays at 1.
    day.Add(Runner(kToday, 5, 2, 1, "01001", "T0001", 2))
        .Add(Runner(kToday, 5, 3, 1, "01001", "T0001", 3))
        .Add(Runner(kToday, 5, 4, 1, "01001", "T0001", 7))
        .Add(Runner(kToday, 5, 5, 1, "01001", "T0001", 0)) // no result yet
        .Add(Runner(kYesterday, 5, 1, 1, "01001", "T0001", 1))
        .Add(Runner(kYesterday, 5, 2, 1, "01001", "T0001", 4))
        .Add(Runner(kYesterday, 30, 1, 1, "01001", "T0001", 1)); // local racing, yesterday
    TCongratulations &c = day.Refresh();
    // All runners of a person merge into one entry. No master was added, so the entries are built
    // from the runner records alone, including the short name checked below.
    ASSERT_EQ(c.TodayJockeys().size(), 1u);
    ASSERT_EQ(c.TodayTrainers().size(), 1u);
    for (const TTodayEntryRec &e : {c.TodayJockeys()[0], c.TodayTrainers()[0]}) {
        EXPECT_EQ(e.TodayFirst, 6); // kinds 3 to 8
        EXPECT_EQ(e.TodaySecond, 1);
        EXPECT_EQ(e.TodayThird, 1);
        EXPECT_EQ(e.TodayOther, 1);
        EXPECT_EQ(e.EarlierFirst, 1);
        EXPECT_EQ(e.EarlierSecond, 0);
        EXPECT_EQ(e.EarlierOther, 1);
        EXPECT_TRUE(e.IsJRA);
    }
    EXPECT_EQ(Sjis::Decode(c.TodayJockeys()[0].ShortName), QStringLiteral("騎手    ")); // 8 bytes as stored
}

TEST_F(CongratulationsTest, ReadsTheCountFieldsOfEachMaster) {
    for (const Layout &l : kLayouts) {
        SCOPED_TRACE(l.type);
        const bool jockey = QByteArray(l.type) == "KS" || QByteArray(l.type) == "NK";
        // In the layout table the jump group goes with the two JRA masters, so the same flag also
        // tells which racecourse to use.
        const bool jra = l.jump;
        // Field i of a group holds i + 1 (flat) or 10 * (i + 1) (jump); career adds 100.
        TRecordBuilder b = Master(l.type, "01001");
        for (int i = 0; i < 6; ++i) {
            b.SetNumber(l.thisYear + 6 * i, 6, i + 1).SetNumber(l.career + 6 * i, 6, 100 + i + 1);
            if (l.jump)
                b.SetNumber(l.thisYear + 36 + 6 * i, 6, 10 * (i + 1)).SetNumber(l.career + 36 + 6 * i, 6, 1000 * (i + 1));
        }
        TDay day;
        // The course must match the side of the master, 5 for JRA and 30 for local, or the person
        // would be looked up in the other file. The partner's code has no master, which leaves
        // exactly the two slots of the person under test.
        day.Add(b).Add(Runner(kToday, jra ? 5 : 30, 1, 1, jockey ? "01001" : "J0001", jockey ? "T0001" : "01001", 0));
        TCongratulations &c = day.Refresh();
        ASSERT_EQ(c.SlotCount(), 2);
        const TReachWinRec &s = c.Slots()[0];
        const int j = l.jump ? 1 : 0;
        // Flat and jump counts are added together. For KS this gives first places 1 + 10 = 11 and
        // others 4 + 5 + 6 + 40 + 50 + 60 = 165; for NK, which has no jump group, 1 and 15. The
        // distinct values make a field read from the wrong place show up.
        EXPECT_EQ(s.HonFirst, 1 + j * 10);
        EXPECT_EQ(s.HonSecond, 2 + j * 20);
        EXPECT_EQ(s.HonThird, 3 + j * 30);
        EXPECT_EQ(s.HonOther, 4 + 5 + 6 + j * (40 + 50 + 60));
        EXPECT_EQ(s.RuiFirst, 101 + j * 1000);
        EXPECT_EQ(s.RuiSecond, 102 + j * 2000);
        EXPECT_EQ(s.RuiThird, 103 + j * 3000);
        EXPECT_EQ(s.RuiOther, 104 + 105 + 106 + j * (4000 + 5000 + 6000));
        // The two slots of a person differ in the period, yet the career counts are filled in
        // both.
        EXPECT_EQ(s.Period, "H");
        EXPECT_EQ(c.Slots()[1].Period, "R");
        EXPECT_EQ(c.Slots()[1].RuiOther, s.RuiOther);
        EXPECT_EQ(Sjis::Decode(s.FullName), QStringLiteral("山田　太郎")); // trimmed of full-width blanks
    }
}

TEST_F(CongratulationsTest, FirstRunnerOfTheDayDecidesTheSideOfTheSlots) {
    TDay day;
    day.Add(Master("KS", "01001", 0, 399))
        .Add(Master("NK", "01001", 0, 399)) // same code in the local master: no slots there
        .Add(Master("KS", "01002", 0, 399))
        .Add(Master("NK", "05003", 0, 399))
        .Add(Runner(kToday, 5, 1, 1, "01001", "T0001", 0))
        .Add(Runner(kToday, 30, 1, 1, "01001", "T0001", 0))
        .Add(Runner(kToday, 30, 2, 1, "01002", "T0001", 0))  // JRA jockey riding locally only
        .Add(Runner(kToday, 83, 1, 1, "05003", "T0002", 0)); // ban'ei
    TCongratulations &c = day.Refresh();
    QList<QByteArray> slotKinds;
    for (int i = 0; i < c.SlotCount(); ++i)
        slotKinds << c.Slots()[static_cast<size_t>(i)].PersonKind + c.Slots()[static_cast<size_t>(i)].PersonCode;
    // 01001 runs at course 5 first, so its slots come from KS although it also runs locally and NK
    // holds the same code. 01002 runs at course 30 only, is looked up in NK, is not there and gets
    // no slots despite its KS record.
    EXPECT_EQ(slotKinds, (QList<QByteArray>{"KS01001", "KS01001", "NK05003", "NK05003"}));
    EXPECT_TRUE(c.Slots()[2].BaneiToday);
    EXPECT_FALSE(c.Slots()[0].BaneiToday);
}

TEST_F(CongratulationsTest, BirthdaysByMonthAndDayIncludingLeapDay) {
    struct Case {
        const char *name;
        QDate today;
        bool listed;
    };
    // The date is matched exactly by month and day: someone born on 29 February is not moved to
    // the 28th or to 1 March in a common year.
    const Case cases[] = {
        {"29 February of a leap year", QDate(2024, 2, 29), true},
        {"28 February of a common year", QDate(2023, 2, 28), false},
        {"1 March of a common year", QDate(2023, 3, 1), false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The clock has to be set before the refresh below, which takes the day to compare with
        // from it.
        SetTime(9, 0, k.today);
        TDay day;
        day.Add(Master("CH", "01001", 0, 0, "19760229"));
        TCongratulations &c = day.Refresh();
        ASSERT_EQ(c.BirthdayCount(), k.listed ? 1 : 0);
        if (k.listed) {
            const TBirthDayRec &b = c.Birthdays()[0];
            EXPECT_EQ(b.PersonKind, "CH");
            EXPECT_EQ(b.BirthDate, QDate(1976, 2, 29));
            EXPECT_EQ(b.DeleteFlag, "0");
            EXPECT_FALSE(b.RunsToday);
        }
    }
}

TEST_F(CongratulationsTest, BirthdaysOfAllMastersAndRunsToday) {
    TDay day;
    day.Add(Master("KS", "01001", 0, 0, "19900602"))
        .Add(Master("KS", "01002", 0, 0, "19900603"))
        .Add(Master("NK", "05001", 0, 0, "19850602"))
        .Add(Master("CH", "01001", 0, 0, "19600602")) // same code as the jockey, same day: kept
        .Add(Master("NC", "05002", 0, 0, "19700602"))
        .Add(Runner(kToday, 5, 1, 1, "01001", "01009", 0));
    TCongratulations &c = day.Refresh();
    QList<QByteArray> got;
    for (const TBirthDayRec &b : c.Birthdays())
        got << b.PersonKind + b.PersonCode + (b.RunsToday ? "+" : "-");
    // The trainer CH01001 gets "-" although jockey 01001 rides today: codes are compared within
    // the same role, and the trainer of that runner is 01009. KS01002 is missing because the
    // birthday is a day later.
    EXPECT_EQ(got, (QList<QByteArray>{"KS01001+", "NK05001-", "CH01001-", "NC05002-"}));
}

TEST_F(CongratulationsTest, DeletedPersonGetsNeitherBirthdayNorSlots) {
    // Anything but "0" counts as deleted, a blank included. The person would otherwise qualify
    // twice, with a birthday today and a win that lifts 399 to 400.
    for (const char *flag : {"1", " ", "X"}) {
        SCOPED_TRACE(flag);
        TDay day;
        day.Add(Master("KS", "01001", 0, 399, "19900602").Set(17, flag))
            .Add(Runner(kToday, 5, 1, 1, "01001", "T0001", 1));
        TCongratulations &c = day.Refresh();
        EXPECT_EQ(c.BirthdayCount(), 0);
        EXPECT_EQ(c.SlotCount(), 0);
        EXPECT_EQ(c.MilestoneCount(), 0);
    }
}

TEST_F(CongratulationsTest, FromTenAtNightLocalMilestonesGoButLocalBirthdaysStay) {
    TDay day;
    day.Add(Master("KS", "01001", 0, 399))
        .Add(Master("NK", "05001", 0, 399, "19900602"))
        .Add(Master("NC", "05002", 0, 399))
        .Add(Runner(kToday, 5, 1, 1, "01001", "T0001", 0))
        .Add(Runner(kToday, 30, 1, 1, "05001", "05002", 0));
    // The last minute before the limit: all three persons with 399 are listed, local ones
    // included.
    SetTime(21, 59);
    TCongratulations &c = day.Refresh();
    EXPECT_FALSE(c.LateNight());
    EXPECT_EQ(c.MilestoneCount(), 3); // career reach of KS, NK and NC
    EXPECT_FALSE(c.GetPersonRecord("NK", "05001").LineCareer.isEmpty());

    // The time is read again by the refresh, not kept from the first one. From 22:00 the local
    // slots are gone, and the person record of NK05001 turns empty with them, while the birthday
    // and its RunsToday mark remain.
    SetTime(22, 0);
    day.Refresh();
    EXPECT_TRUE(c.LateNight());
    ASSERT_EQ(c.MilestoneCount(), 1);
    EXPECT_EQ(c.Milestones()[0].PersonKind, "KS");
    ASSERT_EQ(c.BirthdayCount(), 1);
    EXPECT_EQ(c.Birthdays()[0].PersonKind, "NK");
    EXPECT_TRUE(c.Birthdays()[0].RunsToday);
    EXPECT_TRUE(c.GetPersonRecord("NK", "05001").LineCareer.isEmpty());
}

TEST_F(CongratulationsTest, MorePersonsThanTheOldFixedTableAllGetSlots) {
    TDay day;
    const int persons = 1300; // the old table stopped at 1256
    for (int i = 0; i < persons; ++i) {
        const QByteArray code = QByteArray::number(10000 + i);
        // Only the last person is near a hundred, 3 short of 400. This proves that people at the
        // far end are evaluated too, not just counted.
        day.Add(Master("KS", code, 0, i == persons - 1 ? 397 : 10));
        // Spreads the runners so that no two share a key: 18 horses by 11 races fill 198 places
        // per course, and 1300 persons need courses 1 to 7. The last one, i = 1299, lands on
        // course 7, race 7, horse 4.
        day.Add(Runner(kToday, 1 + i / 198, 1 + (i / 18) % 11, 1 + i % 18, code, "T0001", 0));
    }
    TCongratulations &c = day.Refresh();
    EXPECT_EQ(c.SlotCount(), 2 * persons);
    ASSERT_EQ(c.MilestoneCount(), 1);
    EXPECT_EQ(c.Milestones()[0].PersonCode, QByteArray::number(10000 + persons - 1));
}

TEST_F(CongratulationsTest, EmptyRunnerFileKeepsTheTodayListsAndGivesNoSlots) {
    TDay day;
    day.Add(Master("KS", "01001", 0, 399, "19900602"));
    TCongratulations &c = day.Refresh();
    // Slots depend on today's runners, so 399 career wins alone give none. Birthdays are taken
    // from the masters and need no runner.
    EXPECT_TRUE(c.TodayJockeys().empty());
    EXPECT_EQ(c.SlotCount(), 0);
    ASSERT_EQ(c.BirthdayCount(), 1);
    EXPECT_FALSE(c.Birthdays()[0].RunsToday);
}

// ---- person records, milestone race, post times ----

TEST_F(CongratulationsTest, PersonRecordLinesAndRates) {
    TDay day;
    // Overwrites single counts by position: 3164 is the first of the KS career group and the next
    // ones follow every 6 bytes. In CH, 755 is second places and 767 the first of the three fields
    // summed as "other".
    day.Add(Master("KS", "01001").SetNumber(3164, 6, 12).SetNumber(3170, 6, 8).SetNumber(3176, 6, 5).SetNumber(3182, 6, 40))
        .Add(Master("CH", "02001", 1, 0).SetNumber(755, 6, 1).SetNumber(767, 6, 2))
        .Add(Runner(kToday, 5, 1, 1, "01001", "02001", 0));
    TCongratulations &c = day.Refresh();

    const TPersonRecord jockey = c.GetPersonRecord("KS", "01001");
    // Each count is right-aligned to five characters and joined with "-", in the order first,
    // second, third, other.
    EXPECT_EQ(jockey.LineThisYear, QStringLiteral("    0-    0-    0-    0"));
    EXPECT_EQ(jockey.LineCareer, QStringLiteral("   12-    8-    5-   40"));
    // Without any starts the rates are 0 instead of a division by zero.
    EXPECT_EQ(jockey.WinRateThisYear, 0.0);
    EXPECT_EQ(jockey.PlaceRateThisYear, 0.0);
    // Starts are the sum of the four counts, 12 + 8 + 5 + 40 = 65. The place rate takes the first
    // three, 25 of 65.
    EXPECT_DOUBLE_EQ(jockey.WinRateCareer, 12 * 100.0 / 65);
    EXPECT_DOUBLE_EQ(jockey.PlaceRateCareer, 25 * 100.0 / 65);
    EXPECT_FALSE(jockey.FullName.isEmpty());
    EXPECT_EQ(c.GetPersonRecord("NK", "01001").LineCareer, jockey.LineCareer); // kind NK finds JRA jockeys

    const TPersonRecord trainer = c.GetPersonRecord("CH", "02001");
    EXPECT_EQ(trainer.LineThisYear, QStringLiteral("    1-    1-    0-    2"));
    EXPECT_DOUBLE_EQ(trainer.WinRateThisYear, 25.0);
    EXPECT_DOUBLE_EQ(trainer.PlaceRateThisYear, 50.0);

    // Jockeys are not found as trainers, nor unknown codes.
    for (const TPersonRecord &none : {c.GetPersonRecord("CH", "01001"), c.GetPersonRecord("KS", "09999")}) {
        // A person who is not found yields an empty record with zero rates, so callers can test
        // the lines for emptiness.
        EXPECT_TRUE(none.LineThisYear.isEmpty());
        EXPECT_TRUE(none.FullName.isEmpty());
        EXPECT_EQ(none.WinRateCareer, 0.0);
    }
}

TEST_F(CongratulationsTest, MilestoneRaceIsTheWinThatMakesTheHundred) {
    TDay day;
    day.Add(Race(kToday, 5, 11, "1540"))
        .Add(Race(kToday, 6, 2, "1030"))
        .Add(Race(kToday, 5, 3, "1105"))
        // Jockey 01001: 397 career, a win two days ago, two today whose post times run
        // against the file order (Tokyo 11R at 15:40 is stored before Nakayama 2R at 10:30).
        .Add(Runner(kTwoDaysAgo, 5, 9, 1, "01001", "T0001", 1))
        .Add(Runner(kToday, 5, 11, 1, "01001", "T0001", 1))
        .Add(Runner(kToday, 6, 2, 1, "01001", "T0001", 1))
        // Jockey 01002: one win today in race 5, which the race file does not hold.
        .Add(Runner(kToday, 5, 5, 2, "01002", "T0002", 1))
        // Trainer T0003: a timed win and an untimed one on the same day.
        .Add(Runner(kToday, 5, 1, 3, "01003", "T0003", 1))
        .Add(Runner(kToday, 5, 3, 3, "01003", "T0003", 1))
        .Add(Runner(kToday, 5, 4, 3, "01003", "T0003", 2));
    TCongratulations &c = day.Refresh();
    // The number passed in is the count before the stored wins, which are then added from the
    // oldest on. From 397 the win two days ago makes 398, Nakayama 2R 399 and Tokyo 11R 400.
    // Starting at 398 or 399 moves the hundred one win earlier each time.
    EXPECT_EQ(c.FindMilestoneRace("KS", "01001", 397), QStringLiteral("東京11Ｒ"));
    EXPECT_EQ(c.FindMilestoneRace("KS", "01001", 398), QStringLiteral("中山 2Ｒ"));
    EXPECT_EQ(c.FindMilestoneRace("KS", "01001", 399), QStringLiteral("東京 9Ｒ"));
    EXPECT_EQ(c.FindMilestoneRace("KS", "01001", 350), QString()); // never reaches 100
    // A win whose race is not in the race file still counts, and its name is made without a post
    // time. The kind only chooses between jockey and trainer codes, which is why NC finds T0003 at
    // a JRA course below.
    EXPECT_EQ(c.FindMilestoneRace("KS", "01002", 399), QStringLiteral("東京 5Ｒ"));
    EXPECT_EQ(c.FindMilestoneRace("CH", "01002", 399), QString()); // that is a jockey code
    EXPECT_EQ(c.FindMilestoneRace("CH", "T0002", 99), QStringLiteral("東京 5Ｒ"));
    // Timed wins of a day come before the untimed ones.
    EXPECT_EQ(c.FindMilestoneRace("NC", "T0003", 99), QStringLiteral("東京 3Ｒ"));
    EXPECT_EQ(c.FindMilestoneRace("NC", "T0003", 98), QStringLiteral("東京 1Ｒ"));

    // A refresh with a new win sees it.
    day.Add(Runner(kToday, 6, 4, 1, "01002", "T0002", 1)).Add(Race(kToday, 6, 4, "1200"));
    // Needed before the lookups, as the new records are not committed until then. The timed win at
    // 12:00 now goes ahead of the untimed race 5, so race 5 becomes the second win and is the
    // hundredth only from 398.
    day.Refresh();
    EXPECT_EQ(c.FindMilestoneRace("KS", "01002", 398), QStringLiteral("東京 5Ｒ"));
    EXPECT_EQ(c.FindMilestoneRace("KS", "01002", 399), QStringLiteral("中山 4Ｒ"));
}

TEST_F(CongratulationsTest, PostTimeByBinarySearchOfSmallRaceFiles) {
    {
        TDay empty;
        empty.Refresh();
        // The key is the date, the course and the race number in two digits each. An empty file
        // must end the search at once with an empty string.
        EXPECT_EQ(empty.C().FindHassoTime("202406020511"), QString());
    }
    TDay one;
    one.Add(Race(kToday, 5, 11, "1540"));
    one.Refresh();
    EXPECT_EQ(one.C().FindHassoTime("202406020511"), QStringLiteral("15:40"));
    // Keys just below and just above the single record check that the search stops on both sides
    // instead of returning its neighbour.
    EXPECT_EQ(one.C().FindHassoTime("202406020510"), QString());
    EXPECT_EQ(one.C().FindHassoTime("202406020512"), QString());

    TDay two;
    two.Add(Race(kToday, 5, 1, "1005")).Add(Race(kToday, 5, 12, "1625"));
    two.Refresh();
    // With two records both ends must be reachable, and race 6, which falls between them, must not
    // be rounded to either.
    EXPECT_EQ(two.C().FindHassoTime("202406020501"), QStringLiteral("10:05"));
    EXPECT_EQ(two.C().FindHassoTime("202406020512"), QStringLiteral("16:25"));
    EXPECT_EQ(two.C().FindHassoTime("202406020506"), QString());
    // The static form takes the race file directly and needs no milestone object or refresh of its
    // own; it must agree with the member call above.
    EXPECT_EQ(TCongratulations::FindHassoTime(two.Store().RA(), "202406020512"), QStringLiteral("16:25"));
}

} // namespace
