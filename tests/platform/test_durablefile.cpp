// The atomic save and the durable append on a full disk: a real tmpfs where it can be
// mounted, and the write routine's fault seam for a disk that fills part-way.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/AtomicSave.h"
#include "platform/DurableAppend.h"
#include "platform/FileWrite.h"
#include "tests/support/TinyDisk.h"

namespace {

using TestSupport::TTinyDisk;

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every name in the folder (hidden ones too), so a left-over temporary file shows.
QStringList Names(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Lifts the seam's limit whatever the test did.
struct SpaceLimit {
    explicit SpaceLimit(qint64 bytes) { FileWrite::SetSpaceForTests(bytes); }
    ~SpaceLimit() { FileWrite::SetSpaceForTests(-1); }
};

TEST(AtomicSave, ReplacesTheFileWithoutLeavingATemporaryOne) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/sub/day.txt";
    ASSERT_TRUE(AtomicSave::Write(path, "old\r\n"));
    QString error;
    ASSERT_TRUE(AtomicSave::Write(path, "new line\r\n", &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), "new line\r\n");
    EXPECT_EQ(Names(dir.path() + "/sub"), QStringList{"day.txt"});
}

// The disk takes only some bytes of the new file: the save answers false, names the file,
// and the old file is untouched.
TEST(AtomicSave, AFullDiskPartWayLeavesTheOldFileAndAnswersFalse) {
    const QByteArray old = "1,old,line\r\n2,old,line\r\n";
    const QByteArray next(3000, 'n');
    for (const qint64 space : {qint64(0), qint64(1), qint64(1500), next.size() - 1}) {
        SCOPED_TRACE(space);
        QTemporaryDir dir;
        const QString path = dir.path() + "/sknar20260607.txt";
        ASSERT_TRUE(AtomicSave::Write(path, old));
        SpaceLimit limit(space);
        QString error;
        EXPECT_FALSE(AtomicSave::Write(path, next, &error));
        EXPECT_TRUE(error.contains("sknar20260607.txt")) << error.toStdString();
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(Names(dir.path()), QStringList{"sknar20260607.txt"});
    }
}

TEST(AtomicSave, ARealFullFileSystemLeavesTheOldFileAndAnswersFalse) {
    QTemporaryDir dir;
    TTinyDisk disk(dir.path() + "/disk", 64 * 1024);
    TINY_DISK_OR_SKIP(disk);
    const QString path = dir.path() + "/disk/pending.jnl";
    ASSERT_TRUE(AtomicSave::Write(path, "kept\r\n"));
    disk.FillUp();
    QString error;
    EXPECT_FALSE(AtomicSave::Write(path, QByteArray(100, 'j'), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), "kept\r\n");
    EXPECT_FALSE(AtomicSave::Write(dir.path() + "/disk/new.jnl", QByteArray(100, 'j')));
    EXPECT_FALSE(QFile::exists(dir.path() + "/disk/new.jnl"));
    disk.Free();
    EXPECT_TRUE(AtomicSave::Write(path, QByteArray(100, 'j')));
    EXPECT_EQ(ReadAll(path), QByteArray(100, 'j'));
}

TEST(DurableAppend, AppendsAndCreatesTheFolder) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/TohyoLog/ipat260607101500.log";
    EXPECT_EQ(DurableAppend::Append(path, "a\r\n"), DurableAppend::Result::Written);
    EXPECT_EQ(DurableAppend::Append(path, "b\r\n"), DurableAppend::Result::Written);
    EXPECT_EQ(DurableAppend::Append(path, QByteArray()), DurableAppend::Result::Written);
    EXPECT_EQ(ReadAll(path), "a\r\nb\r\n");
}

// A write the disk stops part-way is cut back: the file ends where it ended, and a later
// append (when there is room again) gives whole lines only.
TEST(DurableAppend, AWriteStoppedPartWayIsCutBack) {
    for (const qint64 space : {qint64(0), qint64(1), qint64(7)}) {
        SCOPED_TRACE(space);
        QTemporaryDir dir;
        const QString path = dir.path() + "/nar.log";
        ASSERT_EQ(DurableAppend::Append(path, "line 1\r\n"), DurableAppend::Result::Written);
        QString error;
        {
            SpaceLimit limit(space);
            EXPECT_EQ(DurableAppend::Append(path, "line 2\r\nline 3\r\n", &error), DurableAppend::Result::NotWritten);
        }
        EXPECT_TRUE(error.contains("nar.log"));
        EXPECT_EQ(ReadAll(path), "line 1\r\n");
        EXPECT_EQ(DurableAppend::Append(path, "line 2\r\nline 3\r\n"), DurableAppend::Result::Written);
        EXPECT_EQ(ReadAll(path), "line 1\r\nline 2\r\nline 3\r\n");
    }
}

// On a real tmpfs: the file's last page has room for part of the bytes, so the system
// writes part and then refuses the rest; the part is cut back.
TEST(DurableAppend, ARealFullFileSystemTearsNoLine) {
    QTemporaryDir dir;
    TTinyDisk disk(dir.path() + "/disk", 64 * 1024);
    TINY_DISK_OR_SKIP(disk);
    const QString path = dir.path() + "/disk/ipat.log";
    ASSERT_EQ(DurableAppend::Append(path, "first\r\n"), DurableAppend::Result::Written);
    disk.FillUp();
    QString error;
    EXPECT_EQ(DurableAppend::Append(path, QByteArray(10000, 'z'), &error), DurableAppend::Result::NotWritten);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), "first\r\n");
}

// The intent noted before the append is the offset the bytes go to; an intent that cannot
// be noted stops the append before a byte is written.
TEST(DurableAppend, NotesTheIntentBeforeWritingAndStopsWhenItCannot) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/TohyoLog/ipat260607101500.log";
    ASSERT_EQ(DurableAppend::Append(path, "first\r\n"), DurableAppend::Result::Written);
    qint64 noted = -1;
    QByteArray seen;
    EXPECT_EQ(DurableAppend::Append(path, "second\r\n", nullptr,
                                    [&](qint64 offset) {
                                        noted = offset;
                                        seen = ReadAll(path);
                                        return true;
                                    }),
              DurableAppend::Result::Written);
    EXPECT_EQ(noted, 7);
    EXPECT_EQ(seen, "first\r\n"); // nothing of the bytes yet
    QString error;
    EXPECT_EQ(DurableAppend::Append(path, "third\r\n", &error, [](qint64) { return false; }),
              DurableAppend::Result::NotWritten);
    EXPECT_TRUE(error.contains("ipat260607101500.log"));
    EXPECT_EQ(ReadAll(path), "first\r\nsecond\r\n");
}

// What a noted append left in the file, read back from the file itself.
TEST(DurableAppend, CheckTellsWhetherANotedAppendHappened) {
    const QByteArray mine = "TOLVALOG,a\r\nTOLVALOG,b\r\n";
    struct Case {
        const char *name;
        QByteArray file; // "<missing>": no file
        qint64 offset;
        DurableAppend::Found found;
    } cases[] = {
        {"the append is there", "x\r\n" + mine, 3, DurableAppend::Found::Whole},
        {"and others wrote after it", "x\r\n" + mine + "TOLVALOG,c\r\n", 3, DurableAppend::Found::Whole},
        {"the file ends at the offset", "x\r\n", 3, DurableAppend::Found::Absent},
        {"a new file never written", "", 0, DurableAppend::Found::Absent},
        {"cut back, then another writer", "x\r\nTOLVALOG,z\r\n", 3, DurableAppend::Found::Absent},
        {"the file is gone", "<missing>", 0, DurableAppend::Found::Unknown},
        {"the file is shorter", "x", 3, DurableAppend::Found::Unknown},
        {"a torn part at the end", "x\r\nTOLVALOG,a\r\nTOL", 3, DurableAppend::Found::Unknown},
        {"a torn part, then another writer", "x\r\nTOLVALOG,a\r\nTOLVALOG,z\r\n", 3,
         DurableAppend::Found::Unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.path() + "/ipat.log";
        if (c.file != "<missing>") {
            ASSERT_TRUE(AtomicSave::Write(path, c.file));
        }
        QString error;
        EXPECT_EQ(DurableAppend::Check(path, c.offset, mine, &error), c.found);
        if (c.found == DurableAppend::Found::Unknown) {
            EXPECT_TRUE(error.contains("ipat.log")) << error.toStdString();
        }
    }
    QTemporaryDir dir;
    EXPECT_EQ(DurableAppend::Check(dir.path() + "/gone/ipat.log", 0, mine), DurableAppend::Found::Unknown);
}

// The file-changing steps of the atomic save and the durable append, in order, as the kill
// seam sees them; a failed save removes its temporary file through the same routine.
TEST(FileWrite, EveryChangeOfTheSaveAndTheAppendIsAStep) {
    QTemporaryDir dir;
    QStringList steps;
    FileWrite::SetStepHookForTests([&](int, const char *what, const QString &path) {
        steps << QString("%1 %2").arg(what, QFileInfo(path).fileName().startsWith(".day") ? ".day" : QFileInfo(path).fileName());
    });
    ASSERT_TRUE(AtomicSave::Write(dir.path() + "/day.txt", "a"));
    ASSERT_EQ(DurableAppend::Append(dir.path() + "/ipat.log", "a"), DurableAppend::Result::Written);
    ASSERT_EQ(DurableAppend::Append(dir.path() + "/ipat.log", "b"), DurableAppend::Result::Written);
    {
        SpaceLimit limit(1);
        EXPECT_EQ(DurableAppend::Append(dir.path() + "/ipat.log", "cc"), DurableAppend::Result::NotWritten);
        EXPECT_FALSE(AtomicSave::Write(dir.path() + "/day.txt", "bb"));
    }
    FileWrite::SetStepHookForTests({});
    EXPECT_EQ(steps.join(" | ").toStdString(), "write .day | rename .day | create ipat.log | write ipat.log | "
                                                "write ipat.log | write ipat.log | cutback ipat.log | write .day | "
                                                "remove .day");
    EXPECT_EQ(ReadAll(dir.path() + "/ipat.log"), "ab");
    EXPECT_EQ(Names(dir.path()).join(" ").toStdString(), "day.txt ipat.log tohyolog.lock");
}

} // namespace
