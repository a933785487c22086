/*
 * Checks how TRecordFile stages, merges and finds fixed-length records in one file on disk.
 * Records handed to Put wait in memory until Commit merges them with the stored ones by key;
 * Count, At and Find answer from the stored ones. Damage and partial tails are made by writing raw
 * bytes, a full disk by lowering the process's file-size limit, and the file afterwards is
 * compared with what it held before. Each test works in a temporary folder of its own, so none
 * sees another's records.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/UnitRecord.h"

namespace {

// The key is race date, course, race and horse number, so Runner(5, 1, 10) is found under
// 20240602050110. The creation date is not part of it, which lets a test stage a newer version of
// the same runner.
QByteArray Runner(int course, int race, int horse, const QByteArray &created = "20240601") {
    return TRecordBuilder("SE").Head('7', created).Race("20240602", course, race).SetNumber(29, 2, horse).Build();
}

TEST(RecordFile, EmptyOrMissingFileHasNoRecords) {
    QTemporaryDir dir;
    // Nothing exists at this path: Count must answer 0 even before Open, and Open takes a missing
    // file as an empty one.
    TRecordFile file("SE", dir.filePath("SE.DAT"));
    EXPECT_EQ(file.Count(), 0);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.Count(), 0);
    EXPECT_EQ(file.Find("20240602050101"), -1);
}

TEST(RecordFile, CommitMergesInKeyOrderAndReplacesEqualKeys) {
    QTemporaryDir dir;
    TRecordFile file("SE", dir.filePath("SE.DAT"));
    ASSERT_TRUE(file.Open());
    file.Put(Runner(5, 1, 10));
    file.Put(Runner(5, 1, 1));
    ASSERT_TRUE(file.Commit());
    file.Put(Runner(5, 1, 2));
    // Same key as the stored horse 10 with a later creation date, so it takes that place and the
    // count ends at 3, not 4.
    file.Put(Runner(5, 1, 10, "20240602"));
    ASSERT_TRUE(file.Commit());
    ASSERT_EQ(file.Count(), 3);
    EXPECT_EQ(JVRecord::Field(file.At(0), 29, 2), "01"); // "01" before "10"
    EXPECT_EQ(JVRecord::Field(file.At(1), 29, 2), "02");
    EXPECT_EQ(JVRecord::CreateDate(file.Get("20240602050110")), "20240602");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(file.Find(JVRecord::KeyOf("SE", file.At(i))), i);
}

TEST(RecordFile, CommitOfAClosedFileKeepsItsStoredRecords) {
    QTemporaryDir dir;
    const QString path = dir.filePath("SE.DAT");
    {
        TRecordFile file("SE", path);
        ASSERT_TRUE(file.Open());
        file.Put(Runner(5, 1, 1));
        file.Put(Runner(5, 1, 3));
        ASSERT_TRUE(file.Commit());
    }
    TRecordFile file("SE", path);
    // This object was not opened, so Commit has to take in the stored horses 1 and 3 itself;
    // merging into an empty start would leave horse 2 alone in the file.
    file.Put(Runner(5, 1, 2));
    ASSERT_TRUE(file.Commit());
    ASSERT_TRUE(file.Open());
    ASSERT_EQ(file.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(JVRecord::Field(file.At(i), 29, 2), QByteArray::number(i + 1).rightJustified(2, '0'));
}

TEST(RecordFile, TrailingPartialRecordIsNotCounted) {
    QTemporaryDir dir;
    const QString path = dir.filePath("SE.DAT");
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(Runner(5, 1, 1));
    // Ten bytes after one whole record of 555. They make no record, so index 1 is past the end and
    // At gives an empty array.
    raw.write("SE7partial");
    raw.close();
    TRecordFile file("SE", path);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.Count(), 1);
    EXPECT_EQ(file.Find("20240602050101"), 0);
    EXPECT_TRUE(file.At(1).isEmpty());
}

// A file damaged in the middle is misaligned from there on: the merge finds a stored record
// without the type letters, names the file and leaves it exactly as it is, open or closed.
TEST(RecordFile, ADamagedFileIsNeverMergedInto) {
    QByteArray good;
    for (int h = 1; h <= 6; ++h)
        good += Runner(5, 1, h);
    const int length = JVRecord::RecordLength("SE");
    // The cut starts 10 bytes into the third record, which still begins with SE; only the fourth
    // slot shows the shift. The inserted bytes sit at 3 * 555 = 1665, where the fourth record
    // starts. The RA case keeps the file's length, so the size alone would not tell.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"100 bytes cut out", good.left(2 * length + 10) + good.mid(2 * length + 110)},
        {"bytes put in", good.left(3 * length) + "XXXX" + good.mid(3 * length)},
        {"a record of another type", good.left(4 * length) + "RA" + good.mid(4 * length + 2)},
    };
    for (const auto &c : cases) {
        for (const bool open : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (open ? " (open)" : " (closed)"));
            QTemporaryDir dir;
            const QString path = dir.filePath("SE.DAT");
            QFile raw(path);
            ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
            raw.write(c.bytes);
            raw.close();
            TRecordFile file("SE", path);
            if (open) {
                ASSERT_TRUE(file.Open());
            }
            file.Put(Runner(5, 2, 1));
            QString error;
            EXPECT_FALSE(file.Commit(&error));
            EXPECT_TRUE(error.contains(path)) << qPrintable(error);
            file.Close();
            ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
            EXPECT_EQ(raw.readAll(), c.bytes);
            raw.close();
        }
    }
}

// A disk that takes only part of the merge (here a file-size limit makes the writes fail,
// as a full disk does): the commit says so, the file keeps every byte it had, no temporary
// file stays behind, and the records stay staged for the next commit. The same for a file
// synced to the disk and one only renamed into place.
TEST(RecordFile, AMergeTheDiskCannotTakeLeavesTheFileAsItWas) {
    for (const bool synced : {true, false}) {
        SCOPED_TRACE(synced ? "synced" : "renamed only");
        QTemporaryDir dir;
        const QString path = dir.filePath("SE.DAT");
        TRecordFile file("SE", path, synced);
        ASSERT_TRUE(file.Open());
        for (int h = 1; h <= 3; ++h)
            file.Put(Runner(5, 1, h));
        ASSERT_TRUE(file.Commit());
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // 60 records need 33300 bytes, while the limit set below leaves room for 14 whole ones
        // (8192 / 555), so the merge breaks off part-way.
        for (int h = 4; h <= 60; ++h)
            file.Put(Runner(5, 1, h));

        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error that Commit can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit goes down; with the hard one unchanged, the old value can be set
        // again without privileges.
        small.rlim_cur = 8192;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const bool committed = file.Commit(&error);
        // Restored before the first expectation, as the limit holds for the whole process and an
        // early return would leave it in force for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(committed);
        EXPECT_FALSE(error.isEmpty());
        QFile raw(path);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_EQ(raw.readAll(), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"SE.DAT"});
        EXPECT_EQ(file.Count(), 3);
        EXPECT_EQ(file.Find("20240602050102"), 1);

        // No Put comes before this second commit, so the 57 added records can only be those still
        // staged.
        ASSERT_TRUE(file.Commit(&error)) << qPrintable(error);
        EXPECT_EQ(file.Count(), 60);
        EXPECT_EQ(file.Find("20240602050160"), 59);
    }
}

TEST(RecordFile, RecordOfAnotherLengthIsRefused) {
    QTemporaryDir dir;
    TRecordFile file("SE", dir.filePath("SE.DAT"));
    // The letters and the CR LF are right, so the length of ten bytes is what makes Put throw.
    EXPECT_THROW(file.Put(QByteArray("SE7short\r\n")), std::invalid_argument);
}

} // namespace
