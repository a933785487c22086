// Record writers of JRA data, and what both services share (quick-data folder, commits).
#include "tests/data/support/TablesFixture.h"

#include "data/ClassTablesJV.h"
#include "data/ClassTablesNV.h"
#include "tests/support/DialogRecorder.h"

using namespace TablesTest;

namespace {

// Adds nothing to the shared Fixture; it gives these tests a suite name of their own.
class JVTables : public Fixture {};

// Merges records through the stored-data dispatch and closes the table, as the read
// loop does at a file's end.
int Feed(TTables &t, std::initializer_list<QByteArray> records) {
    // Each record's table is closed before the next record comes, so the second is judged against
    // what the first left in the file, not against staged data. The result is that of the last
    // ReflectRecord; what CloseTable answers is not passed on.
    int last = 0;
    for (const QByteArray &r : records) {
        last = t.ReflectRecord(r);
        t.CloseTable(JVRecord::RecordType(r));
    }
    return last;
}

TEST_F(JVTables, RaceDateWindowKeepsTheLastFourDaysAndLater) {
    struct Case { const char *name; QByteArray date; bool stored; };
    // The old end of the window is inclusive: four days back is stored, five is left out. A date
    // seven days ahead is stored too.
    const Case cases[] = {
        {"five days ago", DaysAgo(5), false},
        {"four days ago", DaysAgo(4), true},
        {"today", DaysAgo(0), true},
        {"next week", DaysAgo(-7), true},
    };
    TJVTables t(Store());
    int race = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A race number of its own gives each case its own key, so a record stored by an earlier
        // case cannot answer for this one.
        const QByteArray rec = Race("SE", '7', DaysAgo(0), c.date, 5, ++race);
        // A record left out for its date also gives 0, so only the look into the store tells the
        // two outcomes apart.
        EXPECT_EQ(t.ReflectRecord(rec), 0);
        t.CloseTable("SE");
        EXPECT_EQ(!Store().SE().Get(JVRecord::KeyOf("SE", rec)).isEmpty(), c.stored);
    }
}

TEST_F(JVTables, InvalidRaceDateIsLoggedAndTheImportGoesOn) {
    TJVTables t(Store());
    // June has 30 days, so this is eight digits but no date. The record is skipped with a log
    // entry and the result stays 0, which lets the next race be read as usual.
    EXPECT_EQ(t.ReflectRecord(Race("RA", '7', DaysAgo(0), "20240631", 5, 1)), 0);
    EXPECT_EQ(t.ReflectRecord(Race("RA", '7', DaysAgo(0), DaysAgo(0), 5, 2)), 0);
    t.CloseTable("RA");
    EXPECT_EQ(Store().RA().Count(), 1);
    EXPECT_TRUE(Logged("FormJVLink - ReflectRAText"));
    // Unlike a misshapen record, a bad date brings up no message box.
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

TEST_F(JVTables, StoredRaceIsReplacedBySameOrNewerCreationDateOnly) {
    struct Case { const char *name; char kind; QByteArray created; QByteArray expect; };
    // The stored race is of 20240601 in each case. An equal date is new enough to replace it.
    // Kinds 0, A and B come with a newer date and are still left out, so the kind is judged apart
    // from the date.
    const Case cases[] = {
        {"same date replaces", '7', "20240601", "v2"},
        {"newer replaces", '7', "20240602", "v2"},
        {"older keeps", '7', "20240531", "v1"},
        {"kind 9 replaces a stored race", '9', "20240601", "v2"},
        {"kind 9 older keeps", '9', "20240531", "v1"},
        {"kind 0 is left out", '0', "20240602", "v1"},
        {"kind A is left out", 'A', "20240602", "v1"},
        {"kind B is left out", 'B', "20240602", "v1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TJVTables t(Store());
        Feed(t, {Race("RA", '7', "20240601", DaysAgo(0), 6, 1, "v1"),
                 Race("RA", c.kind, c.created, DaysAgo(0), 6, 1, "v2")});
        ASSERT_EQ(Store().RA().Count(), 1);
        // Both records have the same key; the text at bytes 33 and 34 shows which of them was
        // kept.
        EXPECT_EQ(JVRecord::Field(Store().RA().At(0), 33, 2), c.expect);
        // The next case needs an empty store. Removing the file is not enough while the store has
        // it open, so the store is closed and opened again, too.
        QFile::remove(Store().RA().Path());
        Store().CloseAll();
        ASSERT_TRUE(Store().OpenAll());
    }
}

TEST_F(JVTables, KindNineNeverAddsARace) {
    TJVTables t(Store());
    // No race is stored under this key, so there is nothing to replace and the record is left out,
    // although its creation date is today's.
    Feed(t, {Race("RA", '9', DaysAgo(0), DaysAgo(0), 6, 1)});
    EXPECT_EQ(Store().RA().Count(), 0);
}

TEST_F(JVTables, DecisionsSeeRecordsStagedEarlierInTheSameFile) {
    TJVTables t(Store());
    EXPECT_EQ(t.ReflectRecord(Race("SE", '7', "20240602", DaysAgo(0), 6, 1, "v2", 3)), 0);
    // Version v2 of horse 3 is only staged at this point. The older v1 has to lose against it all
    // the same; a look at the file alone would find no record and let v1 take its place.
    EXPECT_EQ(t.ReflectRecord(Race("SE", '7', "20240601", DaysAgo(0), 6, 1, "v1", 3)), 0);
    EXPECT_EQ(t.ReflectRecord(Race("SE", '7', "20240601", DaysAgo(0), 6, 1, "v1", 10)), 0);
    EXPECT_EQ(t.ReflectRecord(Race("SE", '7', "20240601", DaysAgo(0), 6, 1, "v1", 1)), 0);
    EXPECT_EQ(Store().SE().Count(), 0) << "staged until the table is closed";
    EXPECT_EQ(t.CloseTable("SE"), 0);
    // Four records went in and three come out, ordered by horse number 01, 03, 10 and not by
    // arrival 3, 10, 1.
    ASSERT_EQ(Store().SE().Count(), 3);
    EXPECT_EQ(JVRecord::Field(Store().SE().At(0), 29, 2), "01");
    EXPECT_EQ(JVRecord::Field(Store().SE().At(1), 29, 2), "03");
    EXPECT_EQ(JVRecord::Field(Store().SE().At(1), 33, 2), "v2");
    EXPECT_EQ(JVRecord::Field(Store().SE().At(2), 29, 2), "10");
}

TEST_F(JVTables, MastersLeaveOutKindsZeroAndNineAndDeletedPersons) {
    struct Case { const char *name; char kind; char deleted; QByteArray expect; };
    // The second record is newer in each case (20240601 against 20240501), so a v1 that stays is
    // due to the kind or the deleted mark, not to the date. A blank kind is stored like kind 1.
    const Case cases[] = {
        {"current replaces", '1', '0', "v2"},
        {"kind 0 left out", '0', '0', "v1"},
        {"kind 9 left out", '9', '0', "v1"},
        {"kind not a digit is stored", ' ', '0', "v2"},
        {"deleted person left out, stored one stays", '1', '1', "v1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TJVTables t(Store());
        Feed(t, {Master("KS", '1', "20240501", "01234", '0', "v1"),
                 Master("KS", c.kind, "20240601", "01234", c.deleted, "v2")});
        ASSERT_EQ(Store().KS().Count(), 1);
        EXPECT_EQ(JVRecord::Field(Store().KS().At(0), 42, 2), c.expect);
        QFile::remove(Store().KS().Path());
        Store().CloseAll();
        ASSERT_TRUE(Store().OpenAll());
    }
    TJVTables t(Store());
    // Nothing is stored for this trainer yet. Together with the case above this shows that a
    // deleted mark neither adds a person nor removes a stored one.
    Feed(t, {Master("CH", '1', "20240601", "00777", '1')});
    EXPECT_EQ(Store().CH().Count(), 0) << "a deleted trainer is never added";
}

TEST_F(JVTables, OddsLinesOfARaceFollowCreationDateThenAnnouncementTime) {
    struct Case { const char *name; QByteArray created; QByteArray time; QByteArray expect; };
    // The creation date decides first and the time counts only between equal dates: 20240603 at
    // 0900 beats 20240602 at 1000, while 20240601 at 1200 loses to it. Between equal dates the
    // time has to be later, so a repeated line keeps v1.
    const Case cases[] = {
        {"later time same date wins", "20240602", "06021030", "v2"},
        {"equal time keeps the first", "20240602", "06021000", "v1"},
        {"earlier time keeps", "20240602", "06020930", "v1"},
        {"newer date wins with an earlier time", "20240603", "06020900", "v2"},
        {"older date never wins", "20240601", "06021200", "v1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TJVTables t(Store());
        Feed(t, {Odds("O2", "20240602", DaysAgo(0), 5, 11, "06021000", "v1"),
                 Odds("O2", c.created, DaysAgo(0), 5, 11, c.time, "v2")});
        const QList<QByteArray> lines = Lines(Path("db/JRA/O2.DAT"));
        ASSERT_EQ(lines.size(), 1);
        // The lines come without their CR LF, hence 2042 - 2 = 2040 bytes.
        EXPECT_EQ(lines[0].size(), JVRecord::kLengthO2 - 2);
        EXPECT_EQ(JVRecord::Field(lines[0], 44, 2), c.expect);
        // The store needs no reopening here: the next case makes a new TJVTables, which then
        // starts without an O2 file.
        QFile::remove(Path("db/JRA/O2.DAT"));
    }
}

TEST_F(JVTables, PayoutOfTheSameCreationDateReplaces) {
    TJVTables t(Store());
    // With equal dates and blank time bytes v2 still replaces v1, where an odds line would keep
    // the first. v3 is a day older and loses, so the date is still compared.
    Feed(t, {Odds("HR", "20240602", DaysAgo(0), 5, 11, "        ", "v1"),
             Odds("HR", "20240602", DaysAgo(0), 5, 11, "        ", "v2"),
             Odds("HR", "20240601", DaysAgo(0), 5, 11, "        ", "v3")});
    const QList<QByteArray> lines = Lines(Path("db/JRA/HR.DAT"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(JVRecord::Field(lines[0], 44, 2), "v2");
}

TEST_F(JVTables, OddsLinesStaySortedByRaceKeyAndASwitchSavesTheLoadedFile) {
    TJVTables t(Store());
    ASSERT_EQ(t.OpenTable("O1"), 0);
    // The arrival order differs from the key order, so each line has to be put in its place, not
    // just added at the end.
    for (int race : {7, 2, 12, 5})
        EXPECT_EQ(t.ReflectRecord(Odds("O1", "20240602", DaysAgo(0), 5, race)), 0);
    EXPECT_EQ(ReadAll(Path("db/JRA/O1.DAT")), "<missing>") << "lines stay in memory until the work ends";
    // Reflecting another odds type switches the loaded file. The O1 lines exist only in memory, so
    // they have to be saved before O2 takes over, or they would be lost.
    EXPECT_EQ(t.ReflectRecord(Odds("O2", "20240602", DaysAgo(0), 5, 1)), 0);
    const QList<QByteArray> o1 = Lines(Path("db/JRA/O1.DAT"));
    ASSERT_EQ(o1.size(), 4) << "switching to O2 saved the O1 lines";
    QList<QByteArray> races;
    for (const QByteArray &l : o1)
        races << JVRecord::RaceNumber(l);
    EXPECT_EQ(races, (QList<QByteArray>{"02", "05", "07", "12"}));
    // No further switch follows, so closing the table is what writes the O2 line.
    EXPECT_EQ(t.CloseTable("O2"), 0);
    EXPECT_EQ(Lines(Path("db/JRA/O2.DAT")).size(), 1);
}

TEST_F(JVTables, DispatchTable) {
    struct Case { const char *name; QByteArray record; bool quick; int result; };
    const QByteArray wf = TRecordBuilder("WF").Head('1', "20240602").Set(12, "20240602").Build();
    // The two dispatches accept different types: WF passes as quick data only, KS as stored data
    // only, and the wrong one answers -903. A 0 does not mean that something was kept: TC and WF
    // are accepted, yet no quick-data line is counted for them below.
    const Case cases[] = {
        {"TC stored", TRecordBuilder("TC", 40).Build(), false, 0},
        {"TC quick", TRecordBuilder("TC", 40).Build(), true, 0},
        {"WF quick accepted", wf, true, 0},
        {"WF stored not handled", wf, false, -903},
        {"KS quick not handled", Master("KS", '1', "20240601", "01234"), true, -903},
        {"NK not a JRA type", Master("NK", '1', "20240601", "01234"), false, -903},
        {"OA not a JRA type", TRecordBuilder("OA", 40).Build(), false, -903},
        {"unknown type", TRecordBuilder("ZZ", 40).Build(), false, -903},
    };
    TJVTables t(Store());
    // With O1 loaded, a record sent the wrong way would have lines to land among, and the count
    // after Commit would show it.
    ASSERT_EQ(t.ReflectRecord(Odds("O1", "20240602", DaysAgo(0), 5, 1)), 0); // an odds file loaded
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.quick ? t.ReflectSokuhoRecord(c.record) : t.ReflectRecord(c.record), c.result);
    }
    EXPECT_TRUE(t.Commit());
    EXPECT_EQ(Lines(Path("db/JRA/O1.DAT")).size(), 1) << "a WF record never lands in an odds file";
    EXPECT_EQ(t.SokuhoLineCount(), 0);
    EXPECT_EQ(Store().KS().Count(), 0);
    // WE has no table of its own. The two calls refuse it with different codes, -903 on opening
    // and -900 on closing, so a caller cannot test for one value.
    EXPECT_EQ(t.OpenTable("WE"), -903);
    EXPECT_EQ(t.CloseTable("WE"), -900);
}

TEST_F(JVTables, MisshapenRecordsAreRefusedWithAnErrorEntry) {
    TestSupport::ExpectMessages();
    const QByteArray good = Race("SE", '7', DaysAgo(0), DaysAgo(0), 5, 1);
    QByteArray noCrLf = good;
    // Only the CR is overwritten and the LF stays: a lone LF must not pass as the end of a record.
    noCrLf[noCrLf.size() - 2] = ' ';
    QByteArray inner = good;
    // Length and ending stay correct, so only a look at the bytes between can find this one.
    inner[40] = '\n';
    QByteArray innerAndNoCrLf = noCrLf;
    innerAndNoCrLf[40] = '\r';
    QByteArray crBeforeEnd = good;
    crBeforeEnd[crBeforeEnd.size() - 3] = '\r';
    const QString length = QStringLiteral("レコード長が不正です");
    const QString end = QStringLiteral("レコードが改行（CR LF）で終わっていません");
    const QString inside = QStringLiteral("レコードの途中に改行があります");
    struct Case { const char *name; QByteArray record; QString routine; QString reason; };
    // The checks run in a fixed order: length, ending, then the bytes inside. Records with two
    // faults show it: the O3 cut to 900 bytes has lost its CR LF too but is reported for its
    // length, and the break inside without CR LF is reported for its ending. The long runner has
    // 557 bytes and a proper ending, so its length alone refuses it.
    const Case cases[] = {
        {"short runner", good.left(500) + "\r\n", "FormJVLink - ReflectSEText", length},
        {"long runner", good.chopped(2) + "XX\r\n", "FormJVLink - ReflectSEText", length},
        {"no CR LF", noCrLf, "FormJVLink - ReflectSEText", end},
        {"line break inside", inner, "FormJVLink - ReflectSEText", inside},
        {"line break inside, no CR LF", innerAndNoCrLf, "FormJVLink - ReflectSEText", end},
        {"CR before the CR LF", crBeforeEnd, "FormJVLink - ReflectSEText", inside},
        {"short odds", Odds("O3", "20240602", DaysAgo(0), 5, 1).left(900), "ClassTablesJV - ReflectO3Text", length},
        {"short master", Master("KS", '1', "20240601", "01234").left(4000), "FormJVLink - ReflectKSText", length},
    };
    TJVTables t(Store());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = ErrorLog->Lines.size();
        EXPECT_EQ(t.ReflectRecord(c.record), -900);
        // Searches only the entries this case added; several cases share a routine and a reason,
        // so an older entry could otherwise match.
        const QString entry = ErrorLog->Lines.mid(before).join(QLatin1Char('\n'));
        EXPECT_TRUE(entry.contains(c.routine)) << entry.toStdString();
        EXPECT_TRUE(entry.contains(c.reason)) << entry.toStdString();
    }
    // A refused record leaves nothing staged, so this commit succeeds and makes no O3 file.
    EXPECT_TRUE(t.Commit());
    EXPECT_EQ(Store().SE().Count(), 0);
    EXPECT_EQ(Store().KS().Count(), 0);
    EXPECT_EQ(ReadAll(Path("db/JRA/O3.DAT")), "<missing>");
    EXPECT_EQ(TestSupport::Dialogs().messages.size(), std::size(cases)) << "error entries show the error box";
}

TEST_F(JVTables, FailedCommitLeavesTheFileAndKeepsTheRecordsStaged) {
    TestSupport::ExpectMessages();
    TJVTables t(Store());
    Feed(t, {Race("SE", '7', DaysAgo(0), DaysAgo(0), 5, 1)});
    const QByteArray before = ReadAll(Store().SE().Path());
    ASSERT_EQ(before.size(), JVRecord::kLengthSE);
    // With its folder moved away the commit has nowhere to write, while the stored file stays
    // whole under the new folder name.
    ASSERT_TRUE(QDir().rename(Path("db"), Path("db.away")));
    EXPECT_EQ(t.ReflectRecord(Race("SE", '7', DaysAgo(0), DaysAgo(0), 5, 2)), 0);
    // The failure shows here and not in ReflectRecord, which only staged the record and gave 0.
    EXPECT_EQ(t.CloseTable("SE"), -900);
    EXPECT_TRUE(Logged("ClassTablesJV - CloseTable"));
    ASSERT_TRUE(QDir().rename(Path("db.away"), Path("db")));
    EXPECT_EQ(ReadAll(Store().SE().Path()), before);
    // No record is reflected again before this call, so the second runner can only be the one
    // still staged.
    EXPECT_EQ(t.CloseTable("SE"), 0);
    EXPECT_EQ(Store().SE().Count(), 2);
}

// ---- Quick data --------------------------------------------------------------------------

TEST_F(JVTables, QuickDataRecordsWaitForTheEndOfTheFetch) {
    TJVTables t(Store());
    t.ClearSokuho();
    // One record for each way of storing: O1 as lines, SE as fixed-length records. During a fetch
    // CloseTable and OpenTable answer 0 but write nothing; FlushDat brings both to the disk.
    for (const QByteArray &r : {Odds("O1", "20240602", DaysAgo(0), 5, 3), Race("SE", '7', DaysAgo(0), DaysAgo(0), 5, 3)}) {
        ASSERT_EQ(t.ReflectSokuhoRecord(r), 0);
        EXPECT_EQ(t.CloseTable(JVRecord::RecordType(r)), 0);
        EXPECT_EQ(t.OpenTable(JVRecord::RecordType(r)), 0);
    }
    EXPECT_EQ(ReadAll(Path("db/JRA/O1.DAT")), "<missing>");
    EXPECT_EQ(Store().SE().Count(), 0);
    t.FlushDat();
    EXPECT_EQ(Lines(Path("db/JRA/O1.DAT")).size(), 1);
    EXPECT_EQ(Store().SE().Count(), 1);
}

TEST_F(JVTables, QuickDataGoesToOneFilePerRaceOrRacecourseInLineOrder) {
    TJVTables t(Store());
    // The calls come in this order: prepare the day's folder, buffer the records, then write the
    // files in one go.
    t.MakeSokuhoFolder(kToday);
    // Five records give four files, as both weather lines of course 5 share WE05.dat. The race
    // number stands before the text in a line, so race 01 with "b" comes ahead of race 09 with
    // "a".
    for (const QByteArray &r : {Quick("WH", 5, 11), Quick("WE", 5, 1, "b"), Quick("WE", 5, 9, "a"),
                                Quick("AV", 6, 2), Quick("JC", 6, 2)})
        ASSERT_EQ(t.ReflectSokuhoRecord(r), 0);
    ASSERT_EQ(t.WriteSokuhoFiles(kToday), 0);
    const QString day = Path("Sokuho/20240602");
    QStringList files = QDir(day).entryList(QDir::Files);
    EXPECT_EQ(files, (QStringList{"AV0602.dat", "JC0602.dat", "WE05.dat", "WH0511.dat"}));
    const QList<QByteArray> we = Lines(day + "/WE05.dat");
    ASSERT_EQ(we.size(), 2);
    EXPECT_EQ(JVRecord::RaceNumber(we[0]), "01");
    // Again without the CR LF, so the line takes 60 bytes in the file.
    EXPECT_EQ(we[0].size(), 58);
    // Hidden folders are listed as well, so a leftover with a leading dot would be seen; the day's
    // folder has to be the only one.
    EXPECT_FALSE(QDir(Path("Sokuho")).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size() != 1)
        << "no staging folder left behind";
}

TEST_F(JVTables, EmptyBufferGivesMinus902AndLeavesTheFolder) {
    const QString day = Path("Sokuho/20240602");
    QDir().mkpath(day);
    QFile old(day + "/WH0511.dat");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    TJVTables t(Store());
    t.MakeSokuhoFolder(kToday);
    // Nothing was buffered, so there is no new set to swap in. A code of its own keeps an empty
    // fetch apart from a failed write (-900), and the old file stays, where a swap with an empty
    // set would have removed it.
    EXPECT_EQ(t.WriteSokuhoFiles(kToday), -902);
    EXPECT_EQ(ReadAll(day + "/WH0511.dat"), "old\r\n");
}

// A failure part-way through the swap puts every file back: the day's folder never holds
// new and old quick data mixed, and the failure is an error entry.
TEST_F(JVTables, AFailedQuickDataSwapLeavesTheOldFilesWhole) {
    TestSupport::ExpectMessages();
    const QString day = Path("Sokuho/20240602");
    // A folder with something in it holds the name of a target file. A file cannot be renamed onto
    // it, even by a user whom read-only rights would not stop.
    ASSERT_TRUE(QDir().mkpath(day + "/WH0511.dat/in-the-way")); // the second file cannot go in
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(day + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Each old file stands for another risk: WE05 would be replaced, AV0602 removed and WE44, of a
    // local racecourse, must not be touched at all.
    write("WE05.dat", "old WE\r\n");
    write("AV0602.dat", "old AV\r\n"); // not in the new set: would go
    write("WE44.dat", "local\r\n");    // the other service's

    TJVTables t(Store());
    t.MakeSokuhoFolder(kToday);
    for (const QByteArray &r : {Quick("WE", 5, 1), Quick("WH", 5, 11)})
        ASSERT_EQ(t.ReflectSokuhoRecord(r), 0);
    EXPECT_EQ(t.WriteSokuhoFiles(kToday), -900);

    // WE05 comes before WH0511, so its old text shows that a step already done is undone when a
    // later one fails.
    EXPECT_EQ(ReadAll(day + "/WE05.dat"), "old WE\r\n");
    EXPECT_EQ(ReadAll(day + "/AV0602.dat"), "old AV\r\n");
    EXPECT_EQ(ReadAll(day + "/WE44.dat"), "local\r\n");
    EXPECT_TRUE(QFileInfo(day + "/WH0511.dat").isDir());
    EXPECT_TRUE(Logged("ClassTablesJV - WriteSokuhoFiles"));
    EXPECT_EQ(QDir(Path("Sokuho")).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"20240602"})
        << "no staging folder left behind";
}

TEST_F(JVTables, ThreeHundredLinesAreWritten) {
    TJVTables t(Store());
    t.MakeSokuhoFolder(kToday);
    // Courses 1 to 10 and races 1 to 12 advance together and repeat after 60 lines, so the 300
    // lines spread over 60 files with five in each. The running number keeps lines of the same
    // race different.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(t.ReflectSokuhoRecord(Quick("AV", 1 + i % 10, 1 + i % 12, QByteArray::number(i))), 0);
    ASSERT_EQ(t.WriteSokuhoFiles(kToday), 0);
    int lines = 0;
    for (const QString &f : QDir(Path("Sokuho/20240602")).entryList(QDir::Files))
        lines += Lines(Path("Sokuho/20240602/" + f)).size();
    EXPECT_EQ(lines, 300);
}

TEST_F(JVTables, QuickDataLinesThatCannotNameAFileOrBelongElsewhereAreLeftOut) {
    TJVTables t(Store());
    t.MakeSokuhoFolder(kToday);
    // The bytes at 20 and 26 would go into the file name, and "./" or "/x" would bring in a path
    // separator. Such a line is dropped with result 0, so the fetch goes on; the line count is
    // what shows the loss.
    EXPECT_EQ(t.ReflectSokuhoRecord(TRecordBuilder("WH", 60).Set(20, "./").Set(26, "01").Build()), 0);
    EXPECT_EQ(t.ReflectSokuhoRecord(TRecordBuilder("JC", 60).Set(20, "05").Set(26, "/x").Build()), 0);
    EXPECT_EQ(t.ReflectSokuhoRecord(Quick("WH", 30, 1)), 0) << "a local racecourse in JRA data";
    EXPECT_EQ(t.SokuhoLineCount(), 0);
    // Ten bytes end before the racecourse at byte 20, so there is nothing to name a file by.
    // Unlike a misshapen stored record, this gives 0 and not -900.
    EXPECT_EQ(t.ReflectSokuhoRecord(TRecordBuilder("WE", 10).Build()), 0);
    EXPECT_EQ(t.SokuhoLineCount(), 0);
}

TEST_F(JVTables, EachServiceReplacesOnlyItsOwnQuickDataFiles) {
    {
        TJVTables jv(Store());
        // Both services write into the same day's folder, and the racecourse in the file name
        // tells whose file it is: here 5 and 10 are JRA's, 30 and 44 local.
        TNVTables nv(Store());
        jv.MakeSokuhoFolder(kToday);
        for (const QByteArray &r : {Quick("WH", 5, 11), Quick("WE", 5, 1), Quick("AV", 10, 1)})
            ASSERT_EQ(jv.ReflectSokuhoRecord(r), 0);
        ASSERT_EQ(jv.WriteSokuhoFiles(kToday), 0);

        nv.MakeSokuhoFolder(kToday);
        for (const QByteArray &r : {Quick("WH", 30, 1), Quick("WE", 44, 1)})
            ASSERT_EQ(nv.ReflectSokuhoRecord(r), 0);
        ASSERT_EQ(nv.WriteSokuhoFiles(kToday), 0);
        const QString day = Path("Sokuho/20240602");
        EXPECT_EQ(QDir(day).entryList(QDir::Files),
                  (QStringList{"AV1001.dat", "WE05.dat", "WE44.dat", "WH0511.dat", "WH3001.dat"}));

        // A new JRA fetch replaces the JRA files as a whole and leaves the local ones.
        jv.MakeSokuhoFolder(kToday);
        // The new set holds a single file, so WE05 and AV1001 of the first fetch have to go, while
        // the local files stay although they are not in the set either.
        ASSERT_EQ(jv.ReflectSokuhoRecord(Quick("WH", 5, 11, "v2")), 0);
        ASSERT_EQ(jv.WriteSokuhoFiles(kToday), 0);
        EXPECT_EQ(QDir(day).entryList(QDir::Files), (QStringList{"WE44.dat", "WH0511.dat", "WH3001.dat"}));
        // value(0) gives an empty array when the file has no line, so that ends as a failed
        // expectation and not as an index out of range.
        EXPECT_EQ(JVRecord::Field(Lines(day + "/WH0511.dat").value(0), 40, 2), "v2");
    }
}

} // namespace
