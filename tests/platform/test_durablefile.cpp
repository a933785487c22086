// The atomic save and the durable append on a full disk: a real tmpfs where it can be
// mounted, and the write routine's fault seam for a disk that fills part-way.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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

} // namespace
