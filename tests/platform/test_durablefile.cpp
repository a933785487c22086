// The atomic save and the durable append on a full disk: a real tmpfs where it can be
// mounted, and the write routine's fault seam for a disk that fills part-way.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicSave.h"
#include "platform/DurableAppend.h"
#include "platform/FileWrite.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TinyDisk.h"

namespace {

using TestSupport::TTinyDisk;

quint64 InodeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every name in the folder (hidden ones too), so a left-over temporary file shows.
QStringList Names(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Every entry of the folder, links and pipes among them.
QStringList Entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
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
// be noted stops the append before a byte is written; a place another note claims gets a
// blank line first.
TEST(DurableAppend, NotesTheIntentBeforeWritingAndStopsWhenItCannot) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/TohyoLog/ipat260607101500.log";
    ASSERT_EQ(DurableAppend::Append(path, "first\r\n"), DurableAppend::Result::Written);
    DurableAppend::TPlace noted;
    noted.offset = -1;
    QByteArray seen;
    EXPECT_EQ(DurableAppend::Append(path, "second\r\n", nullptr,
                                    [&](const DurableAppend::TPlace &place) {
                                        noted = place;
                                        seen = ReadAll(path);
                                        return true;
                                    }),
              DurableAppend::Result::Written);
    EXPECT_EQ(noted.offset, 7);
    EXPECT_EQ(noted.inode, InodeOf(path));
    EXPECT_EQ(seen, "first\r\n"); // nothing of the bytes yet
    QString error;
    EXPECT_EQ(DurableAppend::Append(path, "third\r\n", &error, [](const DurableAppend::TPlace &) { return false; }),
              DurableAppend::Result::NotWritten);
    EXPECT_TRUE(error.contains("ipat260607101500.log"));
    EXPECT_EQ(ReadAll(path), "first\r\nsecond\r\n");

    // A place that another append's note claims: a blank line goes there first, and the place
    // after it is offered again, until one is free.
    QList<qint64> offered;
    EXPECT_EQ(DurableAppend::Append(path, "fourth\r\n", nullptr,
                                    [&](const DurableAppend::TPlace &place) {
                                        offered << place.offset;
                                        return offered.size() < 3 ? DurableAppend::TNoted::PlaceTaken()
                                                                  : DurableAppend::TNoted(true);
                                    }),
              DurableAppend::Result::Written);
    EXPECT_EQ(offered, (QList<qint64>{15, 17, 19}));
    EXPECT_EQ(ReadAll(path), "first\r\nsecond\r\n\r\n\r\nfourth\r\n");
}

// A last line left without its end (a crash mid-write, a torn write whose cut-back failed)
// is ended before the append with the torn-line mark, so the fragment stays a line of its
// own that every reader knows for a fragment (even one cut right before its line end, which
// reads like a whole line without the mark) and the appended line is whole; a file whose
// last line is whole gets nothing added.
TEST(DurableAppend, ALastLineWithoutItsEndIsEndedFirst) {
    struct Case {
        const char *name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"a torn fragment", "VEDEVADE001,a\r\nVEDEVADE001,2026",
         "VEDEVADE001,a\r\nVEDEVADE001,2026\xFF\r\nSIRKALOG001,b\r\n"},
        {"a line cut before its CR", "VEDEVADE001,a", "VEDEVADE001,a\xFF\r\nSIRKALOG001,b\r\n"},
        {"a line cut after its CR", "VEDEVADE001,a\r", "VEDEVADE001,a\r\xFF\r\nSIRKALOG001,b\r\n"},
        {"whole lines", "VEDEVADE001,a\r\n", "VEDEVADE001,a\r\nSIRKALOG001,b\r\n"},
        {"an empty file", "", "SIRKALOG001,b\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.path() + "/nar260607101500.log";
        ASSERT_TRUE(AtomicSave::Write(path, c.before));
        qint64 noted = -1;
        EXPECT_EQ(DurableAppend::Append(path, "SIRKALOG001,b\r\n", nullptr,
                                        [&](const DurableAppend::TPlace &place) {
                                            noted = place.offset;
                                            return true;
                                        }),
                  DurableAppend::Result::Written);
        EXPECT_EQ(ReadAll(path), c.after);
        EXPECT_EQ(noted, c.after.size() - qsizetype(strlen("SIRKALOG001,b\r\n"))); // the note points at the whole line
        // Read as the history reads (a line without its LF and one CR): the fragment, and
        // nothing else, is torn.
        const bool torn = !c.before.isEmpty() && !c.before.endsWith('\n');
        int tornLines = 0;
        for (QByteArray line : c.after.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            tornLines += DurableAppend::IsTornLine(line) ? 1 : 0;
        }
        EXPECT_EQ(tornLines, torn ? 1 : 0);
    }
    // A fragment an older version ended with CR LF alone, cut between its CR and its LF.
    EXPECT_TRUE(DurableAppend::IsTornLine("VEDEVADE001,a\r"));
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
    ASSERT_EQ(DurableAppend::Append(dir.path() + "/ipat.log", "a\n"), DurableAppend::Result::Written);
    ASSERT_EQ(DurableAppend::Append(dir.path() + "/ipat.log", "b\n"), DurableAppend::Result::Written);
    {
        SpaceLimit limit(1);
        EXPECT_EQ(DurableAppend::Append(dir.path() + "/ipat.log", "cc\n"), DurableAppend::Result::NotWritten);
        EXPECT_FALSE(AtomicSave::Write(dir.path() + "/day.txt", "bb"));
    }
    FileWrite::SetStepHookForTests({});
    EXPECT_EQ(steps.join(" | ").toStdString(), "write .day | rename .day | create ipat.log | write ipat.log | "
                                                "write ipat.log | write ipat.log | cutback ipat.log | write .day | "
                                                "remove .day");
    EXPECT_EQ(ReadAll(dir.path() + "/ipat.log"), "a\nb\n");
    EXPECT_EQ(Names(dir.path()).join(" ").toStdString(), "day.txt ipat.log tohyolog.lock");
}

// The one move into a subfolder never replaces what stands there, where the file system
// takes the no-replace flag and where it refuses it (NFS, CIFS, some FUSE file systems): a
// name taken before the move, or taken by another writer between the choice of the name and
// the move itself, keeps its file, and the moved file gets the next free name. A link is
// moved as itself; a folder that cannot be made fails with the file left where it was; a
// folder moves whole, never onto a folder standing there.
TEST(FileWrite, AMoveIntoAFolderNeverReplacesAFileThere) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the flag refused" : "the flag taken");
        QTemporaryDir dir;
        FileWrite::RefuseNoReplaceForTests(refused);
        const QString settled = dir.path() + "/settled";
        ASSERT_TRUE(AtomicSave::Write(dir.path() + "/pending-1.jnl", "mine\r\n"));
        ASSERT_TRUE(AtomicSave::Write(settled + "/pending-1.jnl", "kept before\r\n"));
        ASSERT_EQ(::symlink("nowhere", QFile::encodeName(settled + "/pending-1-2.jnl").constData()), 0);
        // Another writer takes the next free name just as this move is made.
        bool raced = false;
        bool racing = false;
        QStringList steps; // the move's own
        FileWrite::SetStepHookForTests([&](int, const char *what, const QString &) {
            if (racing)
                return;
            steps.append(QString::fromLatin1(what));
            if (!raced) {
                raced = racing = true;
                EXPECT_TRUE(AtomicSave::Write(settled + "/pending-1-3.jnl", "another writer's\r\n"));
                racing = false;
            }
        });
        QString reason;
        const QString moved = FileWrite::MoveInto(dir.path() + "/pending-1.jnl", settled, &reason);
        FileWrite::SetStepHookForTests({});
        EXPECT_EQ(moved, settled + "/pending-1-4.jnl") << reason.toStdString();
        EXPECT_EQ(steps.join(' ').toStdString(),
                  refused ? "rename link link link link remove" : "rename rename rename rename");
        EXPECT_EQ(ReadAll(moved), "mine\r\n");
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/pending-1.jnl"));
        EXPECT_EQ(ReadAll(settled + "/pending-1.jnl"), "kept before\r\n");
        EXPECT_TRUE(QFileInfo(settled + "/pending-1-2.jnl").isSymLink());
        EXPECT_EQ(ReadAll(settled + "/pending-1-3.jnl"), "another writer's\r\n");
        EXPECT_EQ(Entries(settled).size(), 4);

        // A link is moved as the link it is; its own name first when free.
        ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir.path() + "/sending-9.jnl").constData()), 0);
        const QString link = FileWrite::MoveInto(dir.path() + "/sending-9.jnl", dir.path() + "/unreadable", &reason);
        EXPECT_EQ(link, dir.path() + "/unreadable/sending-9.jnl") << reason.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), "/dev/zero");
        EXPECT_FALSE(QFileInfo(dir.path() + "/sending-9.jnl").isSymLink());

        // A file stands in the folder's place: nothing moves, and the reason says so.
        ASSERT_TRUE(AtomicSave::Write(dir.path() + "/pending-2.jnl", "two\r\n"));
        ASSERT_TRUE(AtomicSave::Write(dir.path() + "/blocked", "a file\r\n"));
        EXPECT_TRUE(FileWrite::MoveInto(dir.path() + "/pending-2.jnl", dir.path() + "/blocked", &reason).isEmpty());
        EXPECT_TRUE(reason.contains(dir.path() + "/blocked")) << reason.toStdString();
        EXPECT_EQ(ReadAll(dir.path() + "/pending-2.jnl"), "two\r\n");

        // A folder (it has no second name) moves whole to a free name; what stands under
        // its own name, an empty folder among them, is kept.
        ASSERT_TRUE(AtomicSave::Write(dir.path() + "/ipat1.log/inside", "in\r\n"));
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/unreadable/ipat1.log"));
        const QString folder = FileWrite::MoveInto(dir.path() + "/ipat1.log", dir.path() + "/unreadable", &reason);
        EXPECT_EQ(folder, dir.path() + "/unreadable/ipat1-2.log") << reason.toStdString();
        EXPECT_EQ(ReadAll(folder + "/inside"), "in\r\n");
        EXPECT_TRUE(QDir(dir.path() + "/unreadable/ipat1.log").isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/ipat1.log"));
        FileWrite::RefuseNoReplaceForTests(false);
    }
}

// The child of the next test: one move, the flag refused when asked.
TEST(FileWriteMoveChild, DISABLED_MovesIntoAFolder) {
    const QString from = qEnvironmentVariable("HANAREI_TEST_MOVE_FROM");
    if (from.isEmpty())
        GTEST_SKIP();
    FileWrite::RefuseNoReplaceForTests(qEnvironmentVariableIsSet("HANAREI_TEST_REFUSE_NOREPLACE"));
    QString reason;
    const QString to = FileWrite::MoveInto(from, qEnvironmentVariable("HANAREI_TEST_MOVE_INTO"), &reason);
    ASSERT_FALSE(to.isEmpty()) << reason.toStdString();
    TestSupport::TChildProcess::Say("moved");
}

// A move killed before and after each of its steps, where the file system refuses the flag
// (a second name made, then the first removed; for a folder an empty folder made, then the
// folder renamed onto it) and where it takes it: whatever the kill left (two names of one
// file among them), the next move ends with the entry under one name in the folder, beside
// the file that had its name, and nothing left where it stood; a folder's move cut between
// its two steps leaves an empty folder, and the next move takes the next name. A file, a
// link and a folder; the next move made either way.
TEST(FileWrite, AMoveKilledAtAnyStepIsFinishedByTheNextOne) {
    QTemporaryDir dir;
    const QString from = dir.path() + "/ipat1.log";
    const QString into = dir.path() + "/unreadable";
    const QString counts = dir.path() + "/steps.txt";
    enum class Kind { File, Link, Folder };
    for (const Kind kind : {Kind::File, Kind::Link, Kind::Folder}) {
        const auto make = [&] {
            QFile::remove(from);
            QDir(from).removeRecursively();
            QDir(into).removeRecursively();
            ASSERT_TRUE(AtomicSave::Write(into + "/ipat1.log", "kept before\r\n"));
            if (kind == Kind::Link)
                ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(from).constData()), 0);
            else
                ASSERT_TRUE(AtomicSave::Write(kind == Kind::Folder ? from + "/inside" : from, "mine\r\n"));
        };
        const auto there = [](const QString &path) { return QFileInfo(path).isSymLink() || QFileInfo::exists(path); };
        for (const bool refused : {false, true}) {
            QStringList env = {"HANAREI_TEST_MOVE_FROM=" + from, "HANAREI_TEST_MOVE_INTO=" + into};
            if (refused)
                env.append("HANAREI_TEST_REFUSE_NOREPLACE=1");
            make();
            QFile::remove(counts);
            {
                TestSupport::TChildProcess clean("FileWriteMoveChild.DISABLED_MovesIntoAFolder",
                                                 env + QStringList{"HANAREI_COUNT_STEPS=" + counts});
                ASSERT_TRUE(clean.Said("moved"));
                ASSERT_TRUE(clean.Finish());
            }
            QStringList what;
            for (const QByteArray &line : ReadAll(counts).split('\n'))
                if (!line.isEmpty())
                    what.append(QString::fromLatin1(line.split(' ').value(1)));
            ASSERT_EQ(what.join(' ').toStdString(), !refused                ? "rename rename"
                                                    : kind == Kind::Folder ? "rename create create rename"
                                                                           : "rename link link remove");
            for (int step = 1; step <= what.size(); ++step) {
                for (const char *when : {"HANAREI_KILL_AT_STEP=", "HANAREI_KILL_AFTER_STEP="}) {
                    for (const bool finishRefused : {false, true}) {
                        SCOPED_TRACE(QStringLiteral("%1, %2, %3%4, the next move %5")
                                         .arg(kind == Kind::File ? "a file" : kind == Kind::Link ? "a link" : "a folder",
                                              refused ? "refused" : "taken", QLatin1String(when))
                                         .arg(step)
                                         .arg(finishRefused ? "refused" : "taken")
                                         .toStdString());
                        make();
                        {
                            TestSupport::TChildProcess killed("FileWriteMoveChild.DISABLED_MovesIntoAFolder",
                                                              env + QStringList{QLatin1String(when) + QString::number(step)});
                            ASSERT_TRUE(killed.Finish());
                        }
                        const QString second = FileWrite::SecondNameIn(from, into);
                        FileWrite::RefuseNoReplaceForTests(finishRefused);
                        QString reason;
                        const QString to = there(from) ? FileWrite::MoveInto(from, into, &reason)
                                                       : into + "/ipat1-2.log"; // the kill came after the move
                        FileWrite::RefuseNoReplaceForTests(false);
                        if (kind == Kind::Folder) {
                            EXPECT_TRUE(to == into + "/ipat1-2.log" || to == into + "/ipat1-3.log") << reason.toStdString();
                            EXPECT_EQ(ReadAll(to + "/inside"), "mine\r\n");
                        } else {
                            EXPECT_EQ(to, into + "/ipat1-2.log") << reason.toStdString();
                        }
                        if (!second.isEmpty()) {
                            EXPECT_EQ(second, to); // the name the cut move had made
                        }
                        EXPECT_FALSE(there(from));
                        EXPECT_EQ(ReadAll(into + "/ipat1.log"), "kept before\r\n");
                        for (const QString &name : Entries(into)) {
                            if (name != "ipat1.log" && into + "/" + name != to) {
                                EXPECT_TRUE(kind == Kind::Folder && QDir(into + "/" + name).isEmpty()) << name.toStdString();
                            }
                        }
                        if (kind == Kind::Link) {
                            EXPECT_EQ(QFileInfo(to).symLinkTarget(), "/dev/zero");
                        } else if (kind == Kind::File) {
                            EXPECT_EQ(ReadAll(to), "mine\r\n");
                        }
                        if (kind != Kind::Folder) {
                            struct stat st {};
                            ASSERT_EQ(::lstat(QFile::encodeName(to).constData(), &st), 0);
                            EXPECT_EQ(st.st_nlink, 1u);
                        }
                    }
                }
            }
        }
    }
}

} // namespace
