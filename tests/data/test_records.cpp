/*
 * Checks the byte layout of raw records, the keys built from it and the names of the quick-data
 * files. Fields are read by position and joined to keys; those keys are then followed through
 * TRecordFile, whose index has to match the file after a commit and after growth from outside. The
 * last test goes from a record to a file name and from a name back to its racecourse. Input that
 * does not fit gives an empty value, a default or -1.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/UnitRecord.h"
#include "data/UnitSokuhoPath.h"

namespace {

QByteArray Runner(int course, int race, int horse) {
    return TRecordBuilder("SE").Head('7', "20240601").Race("20240602", course, race).SetNumber(29, 2, horse).Build();
}

// A failed ASSERT leaves only this helper and the calling test goes on, where the record count
// then fails. The file closes at the end of the scope, so the bytes are written out before the
// caller reads the path.
void Append(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(bytes);
}

TEST(Records, LengthsOfTheTypes) {
    struct Case { const char *type; int length; };
    // Lengths include the closing CR LF. 0 answers for quick-data types such as WE as well as for
    // unknown letters such as ZZ, so the length does not tell these two apart.
    const Case cases[] = {
        {"RA", 1272}, {"SE", 555}, {"KS", 4173}, {"CH", 3862}, {"HR", 719}, {"O1", 962},
        {"O2", 2042}, {"O3", 2654}, {"O4", 4031}, {"O5", 12293}, {"O6", 83285}, {"WF", 7215},
        {"NK", 5529}, {"NC", 5098}, {"UM", 1577}, {"WE", 0}, {"AV", 0}, {"WH", 0}, {"JC", 0},
        {"TC", 0}, {"ZZ", 0}, {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JVRecord::RecordLength(c.type), c.length) << c.type;
}

TEST(Records, FieldsByBytePositionAndKeys) {
    // Head, race identifier with the two unread fields at 22-25, horse number, a CP932 name.
    const QByteArray rec = TRecordBuilder("SE")
                               .Head('7', "20240601")
                               .Race("20240602", 5, 11)
                               .Set(22, "0304")
                               .SetNumber(29, 2, 7)
                               .Set(41, "\x83\x5a\x83\x8b") // two double-byte characters
                               .Set(325, " 12")
                               .Set(329, "-5a")
                               .Set(289, "1F")
                               .Build();
    EXPECT_EQ(JVRecord::RecordType(rec), "SE");
    EXPECT_EQ(JVRecord::DataKind(rec), '7');
    EXPECT_EQ(JVRecord::CreateDate(rec), "20240601");
    // Date from byte 12, course from 20 and race number from 26 are joined; the 0304 at 22 to 25
    // must not turn up in the key.
    EXPECT_EQ(JVRecord::RaceKey(rec), "202406020511");
    EXPECT_EQ(JVRecord::RunnerKey(rec), "20240602051107");
    EXPECT_EQ(JVRecord::KeyOf("SE", rec), "20240602051107");
    EXPECT_EQ(JVRecord::Field(rec, 41, 4), "\x83\x5a\x83\x8b");
    EXPECT_EQ(JVRecord::Field(rec, 554, 5), "\r\n"); // cut at the end
    // Positions count from 1, so 0 lies outside just as 556 does in a record of 555 bytes. Both
    // give an empty field.
    EXPECT_TRUE(JVRecord::Field(rec, 0, 2).isEmpty());
    EXPECT_TRUE(JVRecord::Field(rec, 556, 1).isEmpty());
    EXPECT_EQ(JVRecord::FieldInt(rec, 325, 3), 12);   // leading blank
    EXPECT_EQ(JVRecord::FieldInt(rec, 329, 3, 0), 0); // not a number: the default
    // Past the end of the record, so the caller's default comes back, as it does for text that is
    // not a number.
    EXPECT_EQ(JVRecord::FieldInt(rec, 600, 3, -7), -7);
    EXPECT_EQ(JVRecord::FieldHex(rec, 289, 2), 0x1F);
    const QByteArray master = TRecordBuilder("KS").Head('1', "20240601").Set(12, "01234").Build();
    // The type decides where the key lies: a master is keyed by the five characters at 12, where a
    // runner has its race date.
    EXPECT_EQ(JVRecord::KeyOf("KS", master), "01234");
}

TEST(Records, KeyIndexFollowsCommitsAndOutsideGrowth) {
    QTemporaryDir dir;
    const QString path = dir.filePath("SE.DAT");
    TRecordFile file("SE", path);
    ASSERT_TRUE(file.Open());
    for (int horse : {10, 2, 1})
        file.Put(Runner(5, 1, horse));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(file.Find("20240602050101"), 0);
    EXPECT_EQ(file.Find("20240602050110"), 2); // "01", "02" before "10"
    EXPECT_EQ(file.Find("20240602050105"), -1);
    // This is the stored 20240602050110 without its last character; a prefix must not match.
    EXPECT_EQ(file.Find("2024060205011"), -1); // a key of another length

    // Another writer appended a record of a later race, and a trailing fragment.
    Append(path, Runner(6, 1, 1) + "SE7");
    EXPECT_EQ(file.Count(), 4);
    EXPECT_EQ(file.Find("20240602060101"), 3);

    file.Put(Runner(5, 1, 5));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(file.Count(), 5);
    // The merge writes whole records only: 5 * 555 = 2775 bytes.
    EXPECT_EQ(QFile(path).size(), 5 * JVRecord::kLengthSE); // the fragment is gone
    // Horse 5 goes in at index 2 and moves horse 10 to 3 and the course 6 runner to 4, so the
    // index has to change for old records too.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(file.Find(JVRecord::KeyOf("SE", file.At(i))), i);
}

TEST(Records, QuickDataFileNames) {
    auto line = [](const QByteArray &type, const QByteArray &course, const QByteArray &race) {
        return TRecordBuilder(type, 120).Head('1', "20240602").Set(12, "20240602").Set(20, course).Set(26, race).Build();
    };
    struct Case { const char *why; QByteArray record; const char *name; };
    // The name is made from bytes of the record, so a part that is not two digits gives an empty
    // name; "./" would otherwise bring a path separator into it. WE uses the course alone, which
    // is why its blank race does no harm.
    const Case cases[] = {
        {"body weights of course 05 race 11", line("WH", "05", "11"), "WH0511.dat"},
        {"weather names the racecourse only", line("WE", "05", "  "), "WE05.dat"},
        {"scratches", line("AV", "44", "01"), "AV4401.dat"},
        {"jockey changes", line("JC", "10", "12"), "JC1012.dat"},
        {"racecourse with a blank", line("WH", "5 ", "11"), ""},
        {"racecourse with a separator", line("WE", "./", "11"), ""},
        {"race not digits", line("AV", "05", "1a"), ""},
        {"race with a double-byte character", line("JC", "05", "\x82\x50"), ""},
        {"not a quick-data type", line("RA", "05", "11"), ""},
        {"record too short", QByteArray("WH1"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SokuhoFileName(c.record), QString::fromLatin1(c.name));
        EXPECT_EQ(SokuhoFileName(c.record.chopped(2)), QString::fromLatin1(c.name)); // as a line
    }
    EXPECT_EQ(SokuhoRaceFileName("AV", "05", 3), "AV0503.dat");
    EXPECT_EQ(SokuhoRaceFileName("WE", "05", 3), "WE05.dat");
    // 100 does not fit the two digits of a name, so the answer is empty, not a cut or wider name.
    EXPECT_EQ(SokuhoRaceFileName("WH", "05", 100), "");
    EXPECT_EQ(SokuhoRaceFileName("WH", "..", 1), "");
    EXPECT_EQ(SokuhoFileCourse("WH0511.dat"), 5);
    EXPECT_EQ(SokuhoFileCourse("WE44.dat"), 44);
    // A WE name has no race part, so one with four digits is no quick-data name and gives -1.
    EXPECT_EQ(SokuhoFileCourse("WE0511.dat"), -1);
    EXPECT_EQ(SokuhoFileCourse("RA0511.dat"), -1);
}

} // namespace
