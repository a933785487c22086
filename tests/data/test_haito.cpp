/*
 * Checks how ReadHaraimodoshi finds one race's payout line by day, course and race number. Each
 * test writes HR.DAT files under the JRA or NAR folder, then reads through a caller's buffer. A
 * hit returns 0 with the line in 719 bytes, blank-padded; a miss returns -902 with the buffer all
 * blanks.
 */
#include <gtest/gtest.h>

#include "data/ClassHaito.h"
#include "tests/support/DialogRecorder.h"
#include "tests/data/support/RaceFixture.h"

using namespace TestSupport;

namespace {

class HaitoTest : public RaceEnvironment {};

TEST_F(HaitoTest, FindsTheRaceInTheServiceFolder) {
    // The first three lines each miss the wanted race by one field, so a looser match would return
    // 15, 16 or 17 instead of 18.
    WriteLines("db/JRA/HR.DAT", {PayoutLine(5, 11).Set(20, "-1").Set(28, "15").Build(), // no racecourse
                                 PayoutLine(5, 10).Set(28, "16").Build(),
                                 PayoutLine(5, 11, "20240601").Set(28, "17").Build(), // another day
                                 PayoutLine(5, 11).Set(28, "18").Build()});
    WriteLines("db/NAR/HR.DAT", {PayoutLine(44, 11).Set(28, "12").Build()});
    struct Case {
        const char *name;
        QString course;
        int race;
        int result;
        QByteArray runners; // positions 28-29 of the line found
    } cases[] = {
        {"JRA course", "05", 11, 0, "18"},
        {"course written 5", "5", 11, 0, "18"},
        {"local course", "44", 11, 0, "12"},
        {"JRA race not in the local file", "44", 10, -902, "  "},
        {"no such race", "05", 12, -902, "  "},
        {"local race not in the JRA file", "06", 11, -902, "  "},
        {"a course that reads as no racecourse", "-1", 11, -902, "  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Old content must be replaced on a miss as well as on a hit.
        QByteArray buffer = "stale";
        EXPECT_EQ(ReadHaraimodoshi(kRaceDate, c.course, static_cast<quint8>(c.race), buffer), c.result);
        ASSERT_EQ(buffer.size(), 719);
        EXPECT_EQ(buffer.mid(27, 2), c.runners);
        if (c.result != 0)
            EXPECT_EQ(buffer, QByteArray(719, ' ')); // nothing of the last line read
        else
            EXPECT_EQ(buffer.mid(717), "  ");
    }
}

TEST_F(HaitoTest, TwoShortLinesDoNotHideTheRace) {
    // A cut-off line of 300 characters and the race's line cut to 415: together with their
    // CR LFs exactly the length of one whole payout line.
    WriteLines("db/JRA/HR.DAT", {PayoutLine(5, 10).Build().left(300), PayoutLine(5, 11).Set(28, "18").Build().left(415)});
    QByteArray buffer;
    // Reading fixed blocks of 719 bytes would take both lines as one record and miss race 11;
    // splitting at line ends finds it.
    ASSERT_EQ(ReadHaraimodoshi(kRaceDate, "05", 11, buffer), 0);
    EXPECT_EQ(buffer.mid(27, 2), "18");
    EXPECT_EQ(buffer.mid(415), QByteArray(719 - 415, ' '));
}

TEST_F(HaitoTest, MissingOrEmptyFile) {
    QByteArray buffer;
    // This test has written no file yet, and that gives the same code as an empty file.
    EXPECT_EQ(ReadHaraimodoshi(kRaceDate, "05", 11, buffer), -902);
    WriteLines("db/JRA/HR.DAT", {});
    EXPECT_EQ(ReadHaraimodoshi(kRaceDate, "05", 11, buffer), -902);
    EXPECT_EQ(buffer, QByteArray(719, ' '));
    // A missing file is an ordinary miss, so no dialog may appear.
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

} // namespace
