// Record writers of local-racing data: what differs from the JRA writers.
#include "tests/data/support/TablesFixture.h"

#include "data/ClassTablesNV.h"

using namespace TablesTest;

namespace {

class NVTables : public Fixture {};

TEST_F(NVTables, OnlyRacesOfTodayAreStoredAndKindsAAndBAreKept) {
    struct Case { const char *name; QByteArray type; char kind; QByteArray date; bool stored; };
    const Case cases[] = {
        {"runner of yesterday", "SE", '7', DaysAgo(1), false},
        {"runner of today", "SE", '7', DaysAgo(0), true},
        {"runner of tomorrow", "SE", '7', DaysAgo(-1), false},
        {"race of kind A", "RA", 'A', DaysAgo(0), true},
        {"race of kind B", "RA", 'B', DaysAgo(0), true},
        {"race of kind 1", "RA", '1', DaysAgo(0), false},
        {"race with a broken date", "RA", '7', "2024ab02", false},
    };
    TNVTables t(Store());
    int race = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The creation date is today in all cases, so only the race date and the kind decide. The
        // rising race number gives each case its own key, so no case finds a record left by an
        // earlier one.
        const QByteArray rec = Race(c.type, c.kind, DaysAgo(0), c.date, 30, ++race);
        // A record that is filtered out still returns 0; only the lookup after closing the table
        // tells stored from skipped.
        EXPECT_EQ(t.ReflectRecord(rec), 0);
        EXPECT_EQ(t.CloseTable(c.type), 0);
        EXPECT_EQ(!Store().File(c.type)->Get(JVRecord::KeyOf(c.type, rec)).isEmpty(), c.stored);
    }
}

TEST_F(NVTables, DeletionOfAStoredJockeyReplacesItUnlessOlder) {
    struct Case { const char *name; QByteArray created; char deleted; QByteArray expect; };
    const Case cases[] = {
        {"deletion of the same date", "20240601", '1', "v2"},
        {"older deletion", "20240531", '1', "v1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TNVTables t(Store());
        // Both records carry the same code, so one remains either way and its text shows which
        // won: 20240601 against 20240601 lets the deletion in, 20240531 does not.
        for (const QByteArray &r : {Master("NK", '1', "20240601", "05123", '0', "v1"),
                                    Master("NK", '1', c.created, "05123", c.deleted, "v2")})
            ASSERT_EQ(t.ReflectRecord(r), 0);
        ASSERT_EQ(t.CloseTable("NK"), 0);
        ASSERT_EQ(Store().NK().Count(), 1);
        EXPECT_EQ(JVRecord::Field(Store().NK().At(0), 42, 2), c.expect);
        // The next case needs an empty table, so the file is removed and the store reopened;
        // otherwise it would start with this case's record.
        QFile::remove(Store().NK().Path());
        Store().CloseAll();
        ASSERT_TRUE(Store().OpenAll());
    }
    TNVTables t(Store());
    ASSERT_EQ(t.ReflectRecord(Master("NC", '1', "20240601", "00042", '1')), 0);
    ASSERT_EQ(t.ReflectRecord(Master("NC", '9', "20240601", "00043")), 0);
    t.Commit();
    EXPECT_EQ(Store().NC().Count(), 1) << "a deleted trainer is stored, kind 9 is not";
}

// The jockey file kept from run to run, damaged in the middle: the import's commit fails
// with an error entry naming the file, which stays as it was.
TEST_F(NVTables, ADamagedMasterFileIsReportedAndLeftAlone) {
    {
        TNVTables t(Store());
        for (int code = 1; code <= 8; ++code)
            ASSERT_EQ(t.ReflectRecord(Master("NK", '1', "20240601", QByteArray::number(5000 + code))), 0);
        ASSERT_EQ(t.CloseTable("NK"), 0);
    }
    const QString path = Store().NK().Path();
    Store().CloseAll();
    QByteArray bytes = ReadAll(path);
    // The file holds eight records of equal length, so the middle falls between the fourth and the
    // fifth. The first four stay whole and everything behind the cut is shifted by 100 bytes.
    bytes.remove(bytes.size() / 2, 100);
    {
        // The inner block closes the file, so the damaged bytes are on disk before the store opens
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_TRUE(Store().OpenAll());

    ErrorLog->SetShowDialog(false);
    TNVTables t(Store());
    // Taking the record still succeeds; the damage comes to light only when the table is closed.
    ASSERT_EQ(t.ReflectRecord(Master("NK", '1', "20240602", "05100")), 0);
    EXPECT_EQ(t.CloseTable("NK"), -900);
    EXPECT_EQ(ReadAll(path), bytes);
    const QString log = ErrorLog->Lines.join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("エラー : -900"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(path + QStringLiteral(" は壊れています"))) << qPrintable(log);
}

TEST_F(NVTables, PayoutsAndOddsGoToTheLocalFolder) {
    TNVTables t(Store());
    ASSERT_EQ(t.ReflectRecord(Odds("HR", "20240602", DaysAgo(0), 30, 1)), 0);
    ASSERT_EQ(t.ReflectRecord(Odds("O5", "20240602", DaysAgo(0), 30, 1)), 0);
    ASSERT_TRUE(t.Commit());
    EXPECT_EQ(Lines(Path("db/NAR/HR.DAT")).size(), 1);
    EXPECT_EQ(Lines(Path("db/NAR/O5.DAT")).size(), 1);
    // The folder check catches a payout or odds record that the local service writes into the JRA
    // folder.
    EXPECT_FALSE(QDir(Path("db/JRA")).exists());
}

TEST_F(NVTables, TrifectaOddsArePlacedByRacecourseAndRaceInArrivalOrder) {
    TNVTables t(Store());
    const QByteArray yesterday = DaysAgo(1);
    struct Step { const char *name; QByteArray record; QList<QByteArray> marks; };
    const Step steps[] = {
        {"first race", Odds("O6", "20240601", yesterday, 42, 5, "06011000", "a1"), {"a1"}},
        {"a new race goes last whatever its key",
         Odds("O6", "20240601", "20230101", 30, 1, "06011000", "b1"), {"a1", "b1"}},
        {"same race of another day, same date, later time replaces",
         Odds("O6", "20240601", DaysAgo(0), 42, 5, "06011100", "a2"), {"a2", "b1"}},
        {"equal time keeps", Odds("O6", "20240601", DaysAgo(0), 42, 5, "06011100", "a3"), {"a2", "b1"}},
        {"older creation date keeps", Odds("O6", "20240531", DaysAgo(0), 42, 5, "06012359", "a4"), {"a2", "b1"}},
        {"newer creation date replaces", Odds("O6", "20240602", DaysAgo(0), 42, 5, "06020800", "a5"), {"a5", "b1"}},
    };
    // The steps build on one another through the file each leaves behind. For racecourse 42, race
    // 5, a2 wins by time 06011100 over 06011000, a4 loses despite its later time 06012359 because
    // its creation date 20240531 is older, and a5 wins with the newer date. A replaced line keeps
    // its place, so b1 stays second.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(t.ReflectRecord(s.record), 0);
        ASSERT_EQ(t.CloseTable("O6"), 0);
        QList<QByteArray> marks;
        for (const QByteArray &l : Lines(Path("db/NAR/O6.DAT")))
            marks << JVRecord::Field(l, 44, 2);
        EXPECT_EQ(marks, s.marks);
    }
}

TEST_F(NVTables, DispatchTable) {
    struct Case { const char *name; QByteArray record; bool quick; int result; };
    const QByteArray oa = TRecordBuilder("OA", 40).Build();
    // -903 means the service does not handle the type on that path, so the same type can be
    // accepted as stored data and refused as quick data, as OA is.
    const Case cases[] = {
        {"OA stored is accepted", oa, false, 0},
        {"OA quick not handled", oa, true, -903},
        {"TC stored not handled", TRecordBuilder("TC", 40).Build(), false, -903},
        {"KS not handled", Master("KS", '1', "20240601", "01234"), false, -903},
        {"CH not handled", Master("CH", '1', "20240601", "01234"), false, -903},
        {"WF quick not handled", TRecordBuilder("WF").Build(), true, -903},
        {"NK quick not handled", Master("NK", '1', "20240601", "01234"), true, -903},
        {"UM stored", TRecordBuilder("UM").Head('1', "20240601").Set(12, "2020100001").Build(), false, 0},
    };
    TNVTables t(Store());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.quick ? t.ReflectSokuhoRecord(c.record) : t.ReflectRecord(c.record), c.result);
    }
    // UM records are accepted above, yet UM cannot be opened as a table by name; only its count
    // after the commit shows that the record arrived.
    EXPECT_EQ(t.OpenTable("NK"), 0);
    EXPECT_EQ(t.OpenTable("KS"), -903);
    EXPECT_EQ(t.OpenTable("UM"), -903);
    ASSERT_TRUE(t.Commit());
    EXPECT_EQ(Store().UM().Count(), 1);
    EXPECT_FALSE(QDir(Path("db/NAR")).exists()) << "OA changes no file";
}

} // namespace
