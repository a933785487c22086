/*
 * Checks how a TRace collects one race from the record store and then updates it from the day's
 * quick-data files. The tests put fixed-width records into the store, choose a race with SetRace,
 * load the race record and after it the runners, whose number the race record supplies. Quick data
 * changes what is already loaded, so it comes last. Results tell the outcomes apart: 0 for
 * success, -902 for a record that was not found, -900 and -999 for data that cannot be used; the
 * last two also show a message.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "platform/Sjis.h"
#include "tests/support/DialogRecorder.h"
#include "tests/data/support/RaceFixture.h"

using namespace TestSupport;

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// Supplies helpers that fill the store with a complete race and load it again.
class RaceTest : public RaceEnvironment {
protected:
    // A race of course 05, race 11 with n runners in frames 1..8 and a name per horse.
    void PutRace(int runners, char kind = '2') {
        QList<QByteArray> recs{RaceRecord(5, 11, runners, kind).SetText(33, 60, U("日本ダービー")).Build()};
        // Two horses share a frame: 1 and 2 both get frame 1, 15 and 16 get frame 8. A seventeenth
        // would get (17 + 1) / 2 = 9, which is no valid frame, so runners has to stay at 16 or
        // below.
        for (int h = 1; h <= runners; ++h)
            recs << RunnerRecord(5, 11, h, (h + 1) / 2, kind).SetText(41, 36, U("ホース") + QString::number(h)).Build();
        PutRecords(recs);
    }
    // SetRace comes first because it sets the key and clears what the object held. The runners are
    // read only if the race record was found; otherwise its code is returned as it is. The course
    // is passed as two digits, 5 as "05".
    int Load(TRace &race, int course = 5, int no = 11) {
        race.SetRace(kRaceDate, QStringLiteral("%1").arg(course, 2, 10, QLatin1Char('0')), static_cast<quint8>(no));
        const int r = race.LoadRaceInfoFromText();
        return r != 0 ? r : race.LoadSEFromText();
    }
};

// The wanted race lies on, between or beyond the stored ones, which are the places where a search
// goes wrong at its bounds. Files of zero and one record are the shortest it can meet.
TEST_F(RaceTest, RaceSearchOverFilesOfZeroOneAndTwoRecords) {
    struct Case {
        const char *name;
        QList<int> races; // races of course 05 in the file
        int wanted;
        int result;
    } cases[] = {
        {"empty file", {}, 1, -902},
        {"one record, found", {3}, 3, 0},
        {"one record, missing", {3}, 4, -902},
        {"two records, first", {3, 7}, 3, 0},
        {"two records, second", {3, 7}, 7, 0},
        {"two records, between", {3, 7}, 5, -902},
        {"two records, after", {3, 7}, 9, -902},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The store is closed before its file is deleted and opened again afterwards, so each case
        // starts from an empty file and not from the races of the case before.
        store_->CloseAll();
        QFile::remove(store_->RA().Path());
        ASSERT_TRUE(store_->OpenAll());
        QList<QByteArray> recs;
        for (int r : c.races)
            recs << RaceRecord(5, r, 8).Build();
        PutRecords(recs);
        TRace race(store_.get());
        race.SetRace(kRaceDate, "05", static_cast<quint8>(c.wanted));
        EXPECT_EQ(race.LoadRaceInfoFromText(), c.result);
        // The 8 comes from the record itself; a failed search leaves no count behind.
        EXPECT_EQ(race.RunnerCount(), c.result == 0 ? 8 : 0);
    }
}

// The file grows by the first 600 bytes of a second record, as if writing had broken off. Race 2
// counts as absent although its beginning is there, and race 1 ahead of it is still found.
TEST_F(RaceTest, PartialTrailingRecordIsNotRead) {
    PutRecords({RaceRecord(5, 1, 8).Build()});
    store_->CloseAll();
    {
        // The inner block ends the life of this QFile, which flushes and closes it before the
        // store opens the same file.
        QFile raw(store_->RA().Path());
        ASSERT_TRUE(raw.open(QIODevice::Append));
        raw.write(RaceRecord(5, 2, 8).Build().left(600));
    }
    ASSERT_TRUE(store_->OpenAll());
    TRace race(store_.get());
    race.SetRace(kRaceDate, "05", 2);
    EXPECT_EQ(race.LoadRaceInfoFromText(), -902);
    race.SetRace(kRaceDate, "05", 1);
    EXPECT_EQ(race.LoadRaceInfoFromText(), 0);
}

// The first load is there so that the object has something to forget. A missing race is an
// ordinary outcome: it leaves a log line and returns -902, without a message on the screen.
TEST_F(RaceTest, MissingRaceTracesAndHoldsNothingOfThePreviousRace) {
    PutRace(8);
    TRace race(store_.get());
    ASSERT_EQ(Load(race), 0);
    ASSERT_EQ(race.RunnerCount(), 8);

    race.SetRace(kRaceDate, "05", 12);
    EXPECT_EQ(race.LoadRaceInfoFromText(), -902);
    EXPECT_EQ(race.RunnerCount(), 0);
    EXPECT_TRUE(race.Info().Hondai.isEmpty());
    EXPECT_TRUE(race.Info().HassoJikoku.isEmpty());
    EXPECT_TRUE(race.Member(1).Bamei.isEmpty());
    EXPECT_EQ(race.WakuCount(1), 0);
    // The key in the log is date, course and race run together: 20240602, 05 and 12.
    EXPECT_TRUE(LogLines().last().endsWith(U("[LoadRaceInfoFromText] レース詳細　該当レコード無し:202406020512")));
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

TEST_F(RaceTest, LoadingProcessesNoEvents) {
    PutRace(16);
    bool ran = false;
    // A queued call runs when events are next processed, so ran would turn true during the load if
    // anything in it did that. The lambda holds ran by reference, so the call has to be served
    // before this test returns.
    QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
    TRace race(store_.get());
    ASSERT_EQ(Load(race), 0);
    EXPECT_FALSE(ran); // a click queued meanwhile waits until the load is done
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

// One Set can cover neighbouring fields: 089A at 612 is the number 089 followed by the grade A.
// Start time, track and distance are not set here and come from RaceRecord.
TEST_F(RaceTest, RaceDetailsFromTheRecord) {
    PutRecords({RaceRecord(5, 11, 18)
                    .SetText(33, 60, U("東京優駿"))
                    .Set(612, "089A")
                    .Set(617, "11")
                    .Set(619, "N01")
                    .Set(622, "4")
                    .Set(635, "999")
                    .SetText(638, 60, U("オープン"))
                    .Set(888, "1")
                    .Build()});
    TRace race(store_.get());
    race.SetRace(kRaceDate, "05", 11);
    ASSERT_EQ(race.LoadRaceInfoFromText(), 0);
    const TRaceInfo &i = race.Info();
    EXPECT_EQ(i.DataKubun, '2');
    EXPECT_EQ(i.TorokuTosu, 18);
    EXPECT_EQ(i.HassoJikoku, "1550");
    EXPECT_EQ(i.TrackCode, 17);
    EXPECT_EQ(i.Kyori, 1600);
    EXPECT_EQ(i.Kaiji, 89);
    EXPECT_EQ(i.GradeCode, "A");
    EXPECT_EQ(i.KyosoShubetsuCode, "11");
    EXPECT_EQ(i.KyosoKigoCode, "N01");
    EXPECT_EQ(i.JuryoShubetsuCode, "4");
    EXPECT_EQ(i.JokenCode, 999);
    EXPECT_EQ(Sjis::Decode(i.Hondai).trimmed(), U("東京優駿"));
    // The title is kept as the raw 60-byte field with its padding, so whoever shows it has to
    // decode and trim it, as the line before does.
    EXPECT_EQ(i.Hondai.size(), 60);
    EXPECT_EQ(Sjis::Decode(i.JokenName).trimmed(), U("オープン"));
    EXPECT_EQ(i.TenkoName, U("晴"));
}

// The track decides which of the two characters counts. Turf and jumps take the first, dirt takes
// the second, and sand gives a full-width space. Track 90 at 200 m reads both as one hexadecimal
// number of tenths: 0x19 is 25, shown as 2.5, while 00 gives the full-width space. At 1000 m the
// same track has no such reading.
TEST_F(RaceTest, GoingTextByTrackAndBaneiMoisture) {
    struct Case {
        const char *name;
        int distance;
        int track;
        QByteArray going; // positions 889-890
        const char *text;
    } cases[] = {
        {"ban'ei 0x19 = 2.5", 200, 90, "19", "2.5"},
        {"ban'ei 0x00", 200, 90, "00", "　"},
        {"ban'ei 0x0A = 1.0", 200, 90, "0A", "1.0"},
        {"turf takes 889", 1600, 17, "23", "稍重"},
        {"jump counts as turf", 3000, 54, "41", "不良"},
        {"dirt takes 890", 1200, 24, "23", "重"},
        {"sand is neither", 1200, 27, "23", "　"},
        {"ban'ei jump track, not 200 m", 1000, 90, "23", "　"},
    };
    int no = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own race number, so the records left by earlier cases do not get in
        // the way.
        ++no;
        PutRecords({RaceRecord(5, no, 8).SetNumber(698, 4, c.distance).SetNumber(706, 2, c.track).Set(889, c.going).Build()});
        TRace race(store_.get());
        race.SetRace(kRaceDate, "05", static_cast<quint8>(no));
        ASSERT_EQ(race.LoadRaceInfoFromText(), 0);
        EXPECT_EQ(race.Info().BabaName, U(c.text));
    }
}

TEST_F(RaceTest, RunnerFieldsWeightsAndResults) {
    struct Case {
        const char *name;
        char kind;
        QByteArray breed;
        QByteArray weight;
        QByteArray coat;
        QByteArray ijo;
        double futan;
        const char *keiro;
        int juni;
        int ijoState;
    } cases[] = {
        {"light breed, before results", '2', "0", "560", "01", "0", 56.0, "栗", 0, 0},
        {"heavy breed hexadecimal", '2', "A", "2EE", "03", "1", 750.0, "鹿", 0, 1},
        {"breed I is heavy", '2', "I", "2BC", "02", "3", 700.0, "栃栗", 0, 3},
        {"breed J is light", '2', "J", "550", "11", "4", 55.0, "白", 0, 0},
        {"results with kind 7", '7', "0", "575", "00", "2", 57.5, "", 3, 2},
    };
    int no = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++no;
        PutRecords({RaceRecord(5, no, 1, c.kind).Build(),
                    RunnerRecord(5, no, 1, 1, c.kind)
                        .SetText(41, 36, U("　サクラ　バクシン "))
                        .Set(79, "2")
                        .Set(80, c.breed)
                        .Set(81, c.coat)
                        .Set(83, "04")
                        .Set(86, "01234")
                        .SetText(169, 60, U(" 青，黄袖 "))
                        .Set(289, c.weight)
                        .Set(297, "05339")
                        .Set(332, c.ijo)
                        .Set(335, "03")
                        .Set(339, "1345")
                        .Set(364, "05")
                        .Build()});
        TRace race(store_.get());
        ASSERT_EQ(Load(race, 5, no), 0);
        const TMemberInfo &m = race.Member(1);
        EXPECT_EQ(m.Wakuban, 1);
        // Blanks are stripped at both ends, full-width ones included, but the full-width space
        // inside the name stays.
        EXPECT_EQ(Sjis::Decode(m.Bamei), U("サクラ　バクシン"));
        EXPECT_EQ(Sjis::Decode(m.Fukushoku), U("青，黄袖"));
        EXPECT_EQ(m.SeibetsuName, U("牝"));
        EXPECT_EQ(m.KeiroName, U(c.keiro));
        EXPECT_EQ(m.Barei, 4);
        EXPECT_EQ(m.ChokyoshiCode, 1234);
        EXPECT_EQ(m.KishuCode, 5339);
        EXPECT_DOUBLE_EQ(m.Futan, c.futan);
        EXPECT_EQ(m.IjoKubun, c.ijoState);
        EXPECT_EQ(m.KakuteiJuni, c.juni);
        // The record carries 03, 1345 and 05 in every case. With kind 2 they are left out and the
        // fields stay 0; with kind 7 they are taken over.
        EXPECT_EQ(m.Time, c.juni ? 1345 : 0);
        EXPECT_EQ(m.Ninki, c.juni ? 5 : 0);
    }
}

// Runners are looked up by number, from 1 to the 12 given in the race record, and the first one
// missing ends the load. The record after runner 11 belongs to race 12 and must not pass for the
// twelfth runner. Those already read stay in place, so after -902 the list is partly filled and
// must not be taken for complete.
TEST_F(RaceTest, GapInHorseNumbersStopsTheLoad) {
    QList<QByteArray> recs{RaceRecord(5, 11, 12).Build()};
    for (int h = 1; h <= 11; ++h)
        recs << RunnerRecord(5, 11, h, (h + 1) / 2).Build();
    recs << RunnerRecord(5, 12, 1, 1).Build(); // the next race's first runner follows
    PutRecords(recs);
    TRace race(store_.get());
    EXPECT_EQ(Load(race), -902);
    EXPECT_EQ(race.Member(11).Wakuban, 6);
    EXPECT_EQ(race.Member(12).Wakuban, 0);
    EXPECT_EQ(race.WakuCount(1), 0); // not recounted
    // For a runner the key has the horse number added at the end: 20240602, 05, 11 and 12.
    EXPECT_TRUE(LogLines().last().endsWith(U("[LoadSEFromText] 馬毎レース情報　該当レコード無し:20240602051112")));

    // A missing first runner is found missing too.
    PutRecords({RaceRecord(5, 9, 3).Build(), RunnerRecord(5, 9, 2, 2).Build(), RunnerRecord(5, 9, 3, 3).Build()});
    EXPECT_EQ(Load(race, 5, 9), -902);
    EXPECT_TRUE(LogLines().last().endsWith(U(":20240602050901")));
}

// Ten horses fill frames 1 to 5 with two each and leave 6 to 8 empty.
TEST_F(RaceTest, RunnersPerFrameAndBadFrame) {
    TestSupport::ExpectMessages();
    PutRace(10);
    TRace race(store_.get());
    ASSERT_EQ(Load(race), 0);
    // Index 0 is a filler, so that the index equals the frame number.
    const int expected[9] = {0, 2, 2, 2, 2, 2, 0, 0, 0};
    for (int f = 1; f <= 8; ++f)
        EXPECT_EQ(race.WakuCount(f), expected[f]) << f;

    // Horse 10 is stored again, now in frame 9, one past the last. This is bad data and not a
    // missing record, so the result is -900 with a message that names date, course and race.
    PutRecords({RunnerRecord(5, 11, 10, 9).Build()});
    EXPECT_EQ(Load(race), -900);
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_TRUE(TestSupport::Dialogs().messages[0].text.contains(U("RaceClass - 出馬表情報読込")));
    EXPECT_TRUE(TestSupport::Dialogs().messages[0].text.contains(U("開催日 = 2024/06/02\r\n競馬場 = 05\r\nレース番号 = 11")));
}

// Quick data ------------------------------------------------------------------------

QByteArray WeLine(const char *time, char change, char weather, const char *going) {
    // Builds a weather line: time at 30, what changed at 34, weather at 35 and the two going
    // characters at 36. The race number is 0, as the line applies to a whole day at the course.
    // The course inside is 05 even when the line goes into WE83.dat, and it takes effect there all
    // the same, so the file name is what selects the course.
    TRecordBuilder b("WE", 42);
    b.Head('1', "20240602").Race(kRaceYmd, 5, 0).Set(30, time).Set(34, QByteArray(1, change));
    b.Set(35, QByteArray(1, weather)).Set(36, going);
    return b.Build();
}

// Lines apply in order up to the post time of 15:50. Change 1 sets both values, 2 only the weather
// and 3 only the going. So rain stays from 12:00, its 44 is passed over, and at 14:00 the first
// digit of 24 sets the turf going while weather 9 is passed over. The 16:10 line is too late to
// count.
TEST_F(RaceTest, WeatherAndGoingFromQuickData) {
    PutRace(8);
    WriteLines(SokuhoFile("WE05.dat"), {
                                           WeLine("0900", '1', '1', "11"), // sunny, firm
                                           WeLine("1200", '2', '3', "44"), // rain; going unchanged
                                           WeLine("1400", '3', '9', "24"), // going only: turf 2
                                           WeLine("1610", '1', '5', "44"), // after post time 15:50
                                       });
    TRace race(store_.get());
    ASSERT_EQ(Load(race), 0);
    ASSERT_EQ(race.LoadSokuhoRaceData(), 0);
    EXPECT_EQ(race.Info().TenkoName, U("雨"));
    EXPECT_EQ(race.Info().BabaName, U("稍重"));
}

// With kind 3 on this course both calls return 0 without applying anything, so 0 does not mean
// that something was updated. Otherwise the going would read 不良 and horse 1 would be marked as
// withdrawn.
TEST_F(RaceTest, QuickDataIgnoredOnceResultsExist) {
    PutRace(8, '3');
    WriteLines(SokuhoFile("WE05.dat"), {WeLine("0900", '1', '3', "44")});
    WriteLines(SokuhoFile("AV0511.dat"), {TRecordBuilder("AV", 60).Head('1', "20240602").Set(36, "01").Build()});
    TRace race(store_.get());
    ASSERT_EQ(Load(race), 0);
    EXPECT_EQ(race.LoadSokuhoRaceData(), 0);
    EXPECT_EQ(race.LoadSokuhoUmaData(), 0);
    EXPECT_EQ(race.Info().BabaName, U("　"));
    EXPECT_EQ(race.Member(1).IjoKubun, 0);
}

// On track 90 at 200 m the going characters are hexadecimal tenths in quick data too: 1E is 30,
// shown as 3.0.
TEST_F(RaceTest, BaneiMoistureAndMalformedWeatherLine) {
    TestSupport::ExpectMessages();
    PutRecords({RaceRecord(83, 1, 8).SetNumber(698, 4, 200).SetNumber(706, 2, 90).Build()});
    WriteLines(SokuhoFile("WE83.dat"), {WeLine("0900", '1', '1', "1E")});
    TRace race(store_.get());
    race.SetRace(kRaceDate, "83", 1);
    ASSERT_EQ(race.LoadRaceInfoFromText(), 0);
    ASSERT_EQ(race.LoadSokuhoRaceData(), 0);
    EXPECT_EQ(race.Info().BabaName, U("3.0"));

    // The second call sees the replaced file, so the data is read anew each time. A weather code
    // that is not a digit ends in -999 and one message.
    WriteLines(SokuhoFile("WE83.dat"), {WeLine("0900", '1', 'X', "1E")});
    EXPECT_EQ(race.LoadSokuhoRaceData(), -999);
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_TRUE(TestSupport::Dialogs().messages[0].text.contains(U("RACEクラス - 速報レースデータ読込み")));
}

// Both kinds of quick data arrive through one call: withdrawals from the AV file, then a new
// jockey and weight from the JC file. Here 550 means 55.0 and 01170 becomes jockey code 1170.
TEST_F(RaceTest, ScratchesRecountFramesAndJockeyChanges) {
    PutRace(8);
    // The kind in the head says what sort of withdrawal it is; 1 and 2 turn up unchanged in
    // IjoKubun.
    auto av = [](char kind, int horse) {
        return TRecordBuilder("AV", 80).Head(kind, "20240602").Race(kRaceYmd, 5, 11).SetNumber(36, 2, horse).Build();
    };
    WriteLines(SokuhoFile("AV0511.dat"), {av('1', 3), av('2', 8)});
    WriteLines(SokuhoFile("JC0511.dat"),
               {TRecordBuilder("JC", 120).Race(kRaceYmd, 5, 11).Set(36, "05").Set(74, "550").Set(77, "01170").Build()});
    TRace race(store_.get());
    ASSERT_EQ(Load(race), 0);
    // Frame counts change only through the recount: make frame 2 hold three runners.
    race.Member(5).Wakuban = 2;
    // Horse 5 came from frame 3, and writing Wakuban directly leaves the count at 2. The recount
    // then finds horses 3, 4 and 5 in frame 2, so a withdrawn horse still counts for its frame.
    ASSERT_EQ(race.WakuCount(2), 2);
    ASSERT_EQ(race.LoadSokuhoUmaData(), 0);
    EXPECT_EQ(race.Member(3).IjoKubun, 1);
    EXPECT_EQ(race.Member(8).IjoKubun, 2);
    EXPECT_EQ(race.WakuCount(2), 3);
    EXPECT_EQ(race.Member(5).KishuCode, 1170);
    EXPECT_DOUBLE_EQ(race.Member(5).Futan, 55.0);

    // Horse 25 has no place in the runner list. The error leaves this call as an exception and not
    // as a return code, so callers have to be ready for both.
    WriteLines(SokuhoFile("JC0511.dat"), {TRecordBuilder("JC", 120).Set(36, "25").Build()});
    EXPECT_THROW(race.LoadSokuhoUmaData(), std::exception);
}

// Local courses still take quick data at kind 6, where course 05 already refuses it at kind 3.
// When it is refused, the runner keeps the 56.0 of its own record and no jockey code. On course 83
// the new weight is hexadecimal, 2EE for 750, and reading it as decimal tenths would fail on the
// letters.
TEST_F(RaceTest, LocalQuickDataUntilKindSevenAndBaneiWeightsInHexadecimal) {
    struct Case {
        const char *name;
        int course;
        char kind;
        QByteArray weight; // carried weight of the jockey change
        bool read;
        double futan;
    } cases[] = {
        {"local kind 6: read", 44, '6', "550", true, 55.0},
        {"local kind 7: results, not read", 44, '7', "550", false, 56.0},
        {"ban'ei: hexadecimal whole kilograms", 83, '2', "2EE", true, 750.0},
    };
    int no = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++no;
        PutRecords({RaceRecord(c.course, no, 1, c.kind).Build(), RunnerRecord(c.course, no, 1, 1, c.kind).Build()});
        // The file name joins course and two-digit race, so the third case uses AV8303.dat and
        // JC8303.dat.
        const QString file = QString::number(c.course) + QStringLiteral("%1.dat").arg(no, 2, 10, QLatin1Char('0'));
        WriteLines(SokuhoFile("AV" + file),
                   {TRecordBuilder("AV", 80).Head('1', "20240602").Race(kRaceYmd, c.course, no).Set(36, "01").Build()});
        WriteLines(SokuhoFile("JC" + file), {TRecordBuilder("JC", 120)
                                                 .Race(kRaceYmd, c.course, no)
                                                 .Set(36, "01")
                                                 .Set(74, c.weight)
                                                 .Set(77, "01170")
                                                 .Build()});
        TRace race(store_.get());
        ASSERT_EQ(Load(race, c.course, no), 0);
        ASSERT_EQ(race.LoadSokuhoUmaData(), 0);
        EXPECT_EQ(race.Member(1).IjoKubun, c.read ? 1 : 0);
        EXPECT_EQ(race.Member(1).KishuCode, c.read ? 1170 : 0);
        EXPECT_DOUBLE_EQ(race.Member(1).Futan, c.futan);
    }
}

// ClearMarks resets all three marks of a runner. Member takes the horse number itself, and 25
// throws instead of returning an empty runner.
TEST_F(RaceTest, MarksClearedForTheRunners) {
    PutRace(3);
    TRace race(store_.get());
    ASSERT_EQ(Load(race), 0);
    race.Member(2).Marks = {1, 1, 1};
    race.ClearMarks();
    EXPECT_EQ(race.Member(2).Marks, (TRunnerMarks{0, 0, 0}));
    EXPECT_THROW(race.Member(25), std::out_of_range);
}

} // namespace
