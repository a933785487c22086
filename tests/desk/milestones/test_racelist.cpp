/*
 * Builds race lists from a small set of race and runner records and compares them with rows
 * written out by hand. FillDay stores the records in a TListsDay, RaceList::Build picks the races
 * of one person or of the whole day from the runner records, and the race records add the start
 * times. Rows turns each entry into its text and key, so one comparison covers order, content and
 * number of rows. The day under test is passed in as kToday rather than read from the clock.
 */
#include <gtest/gtest.h>

#include "data/ClassRecordFile.h"
#include "desk/milestones/UnitRaceList.h"
#include "tests/desk/support/ListsDay.h"

using TestSupport::ListsRace;
using TestSupport::ListsRunner;
using TestSupport::TListsDay;

namespace {

const QByteArray kToday = "20240602";
const QByteArray kYesterday = "20240601";

// Tokyo (05) races 5 and 11, Ohi (44) race 12 today; race 11 has no race record.
void FillDay(TListsDay &day) {
    day.Add(ListsRace(kToday, 5, 5, "1215"))
        .Add(ListsRace(kToday, 44, 12, "2050"))
        .Add(ListsRace(kYesterday, 5, 5, "1215"))
        // Yesterday's runners never count.
        .Add(ListsRunner(kYesterday, 5, 5, 1, "01001", "T0001"))
        // Trainer T0001 has two runners in Tokyo 5R.
        .Add(ListsRunner(kToday, 5, 5, 1, "01001", "T0001"))
        .Add(ListsRunner(kToday, 5, 5, 2, "01002", "T0002"))
        .Add(ListsRunner(kToday, 5, 5, 3, "01003", "T0001"))
        .Add(ListsRunner(kToday, 5, 11, 4, "01001", "T0001"))
        .Add(ListsRunner(kToday, 5, 11, 7, "01002", "T0003"))
        .Add(ListsRunner(kToday, 44, 12, 1, "05001", "A0001"))
        .Add(ListsRunner(kToday, 44, 12, 2, "01001", "A0002"));
    day.Commit(false);
}

// Joins the text and the key with a bar, so a mismatch shows which half differs. The key is date,
// course, race number and person: 20240602, 05, 05 and KS01001 for a jockey's ride in Tokyo 5R.
QStringList Rows(const std::vector<TRaceListEntry> &list) {
    QStringList rows;
    for (const TRaceListEntry &e : list)
        rows << RaceList::RowText(e) + QLatin1Char('|') + QString::fromLatin1(e.RowKey());
    return rows;
}

TEST(RaceList, RacesOfAPersonOrOfTheDay) {
    TListsDay day;
    FillDay(day);
    const TRecordFile &se = day.Store().SE();
    const TRecordFile *ra = &day.Store().RA();
    struct Case {
        const char *name;
        QByteArray key;
        bool all;
        QStringList rows;
    };
    // A race without a start time keeps the blank after the R, which is why the Tokyo 11R rows
    // have a space before the bar.
    const Case cases[] = {
        {"a jockey: every ride of today, the race without a race record untimed",
         "KS01001",
         false,
         {QStringLiteral("東京 5R 12:15|2024060205" "05KS01001"), QStringLiteral("東京11R |2024060205" "11KS01001"),
          QStringLiteral("大井12R 20:50|2024060244" "12KS01001")}},
        {"a local jockey", "NK05001", false, {QStringLiteral("大井12R 20:50|2024060244" "12NK05001")}},
        {"a trainer with two runners in one race gets one row",
         "CH" "T0001",
         false,
         {QStringLiteral("東京 5R 12:15|2024060205" "05CHT0001"), QStringLiteral("東京11R |2024060205" "11CHT0001")}},
        {"a local trainer", "NCA0002", false, {QStringLiteral("大井12R 20:50|2024060244" "12NCA0002")}},
        {"a person without rides today", "KS09999", false, {}},
        {"all races, JRA and local, as KS00000",
         RaceList::kAllRacesKey,
         true,
         {QStringLiteral("東京 5R 12:15|2024060205" "05KS00000"), QStringLiteral("東京11R |2024060205" "11KS00000"),
          QStringLiteral("大井12R 20:50|2024060244" "12KS00000")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rows(RaceList::Build(se, ra, c.key, c.all, kToday)), c.rows);
    }
}

TEST(RaceList, EmptyOrMissingFiles) {
    TListsDay day;
    day.Commit(false);
    EXPECT_TRUE(RaceList::Build(day.Store().SE(), &day.Store().RA(), "KS01001", false, kToday).empty());

    TListsDay other;
    FillDay(other);
    // Without a race file every row is untimed.
    const auto list = RaceList::Build(other.Store().SE(), nullptr, RaceList::kAllRacesKey, true, kToday);
    // The seven runners of today fall into three races; the runner of yesterday adds none.
    ASSERT_EQ(list.size(), 3u);
    for (const TRaceListEntry &e : list)
        EXPECT_TRUE(e.StartTime.isEmpty());
}

TEST(RaceList, IsInRaceListComparesDateCourseAndRace) {
    TListsDay day;
    FillDay(day);
    const auto list = RaceList::Build(day.Store().SE(), &day.Store().RA(), "KS01002", false, kToday);
    EXPECT_TRUE(RaceList::IsInRaceList(list, "202406020505"));
    EXPECT_TRUE(RaceList::IsInRaceList(list, "202406020511"));
    // Ohi race 12 is run today, but jockey 01002 has no ride in it, so it is not in this list.
    EXPECT_FALSE(RaceList::IsInRaceList(list, "202406024412"));
    // Same course and race number as a listed race, one day earlier.
    EXPECT_FALSE(RaceList::IsInRaceList(list, "202406010505"));
}

TEST(RaceList, RowTextOfTheRaceNumber) {
    TRaceListEntry e;
    e.Course = "05";
    e.RaceNo = "05";
    e.StartTime = QStringLiteral("12:15");
    EXPECT_EQ(RaceList::RowText(e), QStringLiteral("東京 5R 12:15"));
    e.RaceNo = "12";
    EXPECT_EQ(RaceList::RowText(e), QStringLiteral("東京12R 12:15"));
    // Two blanks count as 0, and the number is still padded to two places, giving a blank before
    // the 0.
    e.RaceNo = "  "; // not a number
    e.StartTime.clear();
    EXPECT_EQ(RaceList::RowText(e), QStringLiteral("東京 0R "));
}

} // namespace
