// The one noted append of the vote logs: what a note tells later, read back from the log
// itself (whole, absent, not now, no longer knowable), the note written before a byte, the
// block that stores it, and the hostile files a shared folder may hold.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/AtomicSave.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/NotedAppend.h"
#include "platform/RegularFile.h"
#include "platform/VoteLogNames.h"
#include "tests/support/ChildProcess.h"

namespace {

using NotedAppend::Found;
using NotedAppend::TNote;
using TestSupport::TChildProcess;

const char kFolderEnv[] = "HANAREI_TEST_NOTED_FOLDER";
const QByteArray kMine = "VEDEVADE001,a\r\nVEDEVADE001,b\r\n";
const QString kLog = "ipat260607101500.log";

quint64 InodeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The note the append would have written for kMine at offset of the folder's log.
TNote NoteAt(const QString &folder, qint64 offset) {
    TNote note;
    note.file = kLog;
    note.offset = offset;
    note.bytes = kMine;
    QFile file(folder + "/" + kLog);
    if (file.open(QIODevice::ReadOnly))
        FileWrite::Identity(file.handle(), &note.device, &note.inode, &note.born);
    return note;
}

// An application folder with the vote-log folder and the library's records' folder, the
// vote log's path, and two pages' records.
struct TVoteFolders {
    QTemporaryDir dir;
    QString tohyo = VoteLogNames::Folder(dir.path());
    QString ipat = VoteLogNames::InFlightFolder(dir.path());
    QString log = tohyo + "/" + kLog;
    QString page1 = ipat + "/sending-20260607101500000-11-1.jnl";
    QString page2 = ipat + "/sending-20260607101500000-12-1.jnl";

    bool MakeFolders() const { return QDir().mkpath(tohyo) && QDir().mkpath(ipat); }
};

// The noter of a page's record, which holds its note after its own lines, as the library's
// records do.
NotedAppend::Noter Record(const QString &path) {
    return [path](const TNote &note) { return AtomicSave::Write(path, "a record\r\n" + NotedAppend::Block(note)); };
}

// The note the record at path holds.
TNote NoteIn(const QString &path) {
    TNote note;
    EXPECT_TRUE(NotedAppend::FindBlock(ReadAll(path), &note)) << path.toStdString();
    return note;
}

} // namespace

TEST(NotedAppendChild, DISABLED_HoldsTheVoteLogFolder) {
    TFolderLock lock(qEnvironmentVariable(kFolderEnv));
    ASSERT_TRUE(lock.Locked());
    TChildProcess::Say("held");
    TChildProcess::WaitForFile(qEnvironmentVariable(kFolderEnv) + "/release");
}

// What a started note left in its log, read back from the log itself.
TEST(NotedAppend, CheckTellsWhatANoteLeftInItsLog) {
    struct Case {
        const char *name;
        QByteArray file; // "<missing>": no file
        qint64 offset;
        Found found;
        qsizetype whole; // with Part: the bytes of ours that stand whole
    } cases[] = {
        {"the append is there", "x\r\n" + kMine, 3, Found::Whole, 0},
        {"and others wrote after it", "x\r\n" + kMine + "VEDEVADE001,c\r\n", 3, Found::Whole, 0},
        {"the file ends at the offset", "x\r\n", 3, Found::Absent, 0},
        {"a new file never written", "", 0, Found::Absent, 0},
        {"cut back, then another writer", "x\r\nVEDEVADE001,z\r\n", 3, Found::Absent, 0},
        {"a blank line, then another writer's same lines", "x\r\n\r\n" + kMine, 3, Found::Absent, 0},
        // A fragment an older version ended with CR LF alone: the fold sets it aside.
        {"our first line cut after its CR, ended by an older version", "x\r\nVEDEVADE001,a\r\r\n", 3, Found::Absent, 0},
        {"the file is gone", "<missing>", 0, Found::Unknowable, 0},
        {"the file is shorter", "x", 3, Found::Unknowable, 0},
        // Torn by a crash: the whole lines of ours are logged, the rest is not.
        {"a fragment of our first line at the end", "x\r\nVED", 3, Found::Part, 0},
        {"our first line cut before its LF", "x\r\nVEDEVADE001,a\r", 3, Found::Part, 0},
        {"a fragment of our first line, marked, then another writer",
         "x\r\nVEDEVADE001,\xFF\r\nVEDEVADE001,z\r\n", 3, Found::Part, 0},
        {"our first line whole, a fragment of the second at the end", "x\r\nVEDEVADE001,a\r\nVED", 3, Found::Part, 15},
        {"our first line whole, a fragment of the second, marked, then another writer",
         "x\r\nVEDEVADE001,a\r\nVEDEVADE001,b\xFF\r\nVEDEVADE001,z\r\n", 3, Found::Part, 15},
        {"our first line whole, then another writer", "x\r\nVEDEVADE001,a\r\nVEDEVADE001,z\r\n", 3, Found::Part, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        if (c.file != "<missing>") {
            ASSERT_TRUE(AtomicSave::Write(dir.path() + "/" + kLog, c.file));
        }
        QString error;
        qsizetype whole = -1;
        EXPECT_EQ(NotedAppend::Check(dir.path(), NoteAt(dir.path(), c.offset), &error, nullptr, 1000, &whole), c.found);
        if (c.found == Found::Part) {
            EXPECT_EQ(whole, c.whole);
        }
        if (c.found == Found::Unknowable) {
            EXPECT_TRUE(error.contains(kLog)) << error.toStdString();
        }
    }
    QTemporaryDir dir;
    EXPECT_EQ(NotedAppend::Check(dir.path() + "/gone", NoteAt(dir.path(), 0)), Found::NotNow);
}

// A torn append of ours, then maybe another writer's append that ends the fragment with the
// torn-line mark: the resolve knows the torn part for ours and appends only the lines that
// are not whole there, once, noting just those; the log then checks whole.
TEST(NotedAppend, ATornAppendIsLoggedOnceAfterItsWholeLines) {
    const QByteArray other = "VEDEVADE001,z\r\n";
    struct Case {
        qsizetype cut; // bytes of ours that reached the log
        bool another;  // another writer appended after the crash
    } cases[] = {{0, true}, {2, true}, {14, true}, {15, true}, {20, true}, {29, true}, {20, false}, {29, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cut);
        SCOPED_TRACE(c.another);
        QTemporaryDir dir;
        const QString path = dir.path() + "/" + kLog;
        ASSERT_TRUE(AtomicSave::Write(path, "x\r\n" + kMine.left(c.cut)));
        const TNote note = NoteAt(dir.path(), 3);
        if (c.another) {
            ASSERT_EQ(NotedAppend::Append(dir.path(), kLog, other, {}), DurableAppend::Result::Written);
        }
        TNote noted;
        EXPECT_EQ(NotedAppend::Resolve(dir.path(), note,
                                       [&](const TNote &n) {
                                           noted = n;
                                           return true;
                                       }),
                  NotedAppend::Outcome::Logged);
        const qsizetype whole = c.cut / 15 * 15; // the lines of ours that stood whole
        const QByteArray mark = c.cut % 15 ? QByteArray("\xFF\r\n") : QByteArray();
        EXPECT_EQ(ReadAll(path), "x\r\n" + kMine.left(c.cut) + mark + (c.another ? other : "") + kMine.mid(whole));
        EXPECT_EQ(noted.bytes, kMine.mid(whole));
        EXPECT_EQ(NotedAppend::Check(dir.path(), noted), Found::Whole);
    }
}

// Two library pages with the same bet have the same lines (an open page's lines carry
// "????" for the receipt). Page 1 is noted and killed before its write; page 2 goes through
// the one append and must not stand where page 1's note looks: a blank line goes first.
// Page 1 resolved then logs its lines once more: two bookings, two lines, each note whole.
// A writer alone, or resolving its own note at the end, puts nothing before its lines.
TEST(NotedAppend, TwoNotesNeverClaimTheSameBytes) {
    const TVoteFolders g;
    ASSERT_TRUE(g.MakeFolders());
    ASSERT_TRUE(AtomicSave::Write(g.log, "x\r\n"));

    ASSERT_TRUE(Record(g.page1)(NoteAt(g.tohyo, 3))); // noted, then killed
    ASSERT_EQ(NotedAppend::Append(g.tohyo, kLog, kMine, Record(g.page2)), DurableAppend::Result::Written);
    EXPECT_EQ(ReadAll(g.log), "x\r\n\r\n" + kMine);
    EXPECT_EQ(NoteIn(g.page2).offset, 5);
    EXPECT_EQ(NotedAppend::Check(g.tohyo, NoteIn(g.page1)), Found::Absent);
    EXPECT_EQ(NotedAppend::Check(g.tohyo, NoteIn(g.page2)), Found::Whole);
    EXPECT_EQ(NotedAppend::Resolve(g.tohyo, NoteIn(g.page1), Record(g.page1)), NotedAppend::Outcome::Logged);
    EXPECT_EQ(ReadAll(g.log), "x\r\n\r\n" + kMine + kMine);
    EXPECT_EQ(NotedAppend::Check(g.tohyo, NoteIn(g.page1)), Found::Whole);
    EXPECT_EQ(NotedAppend::Check(g.tohyo, NoteIn(g.page2)), Found::Whole);

    // Page 1 logged and closed; page 2's record stays open but claims no end.
    ASSERT_TRUE(QFile::remove(g.page1));
    const qint64 end = QFileInfo(g.log).size();
    ASSERT_TRUE(Record(g.page1)(NoteAt(g.tohyo, end))); // its own note at the end, killed
    EXPECT_EQ(NotedAppend::Resolve(g.tohyo, NoteIn(g.page1), Record(g.page1)), NotedAppend::Outcome::Logged);
    ASSERT_EQ(NotedAppend::Append(g.tohyo, kLog, "VEDEVADE001,c\r\n", {}), DurableAppend::Result::Written);
    EXPECT_EQ(ReadAll(g.log), "x\r\n\r\n" + kMine + kMine + kMine + "VEDEVADE001,c\r\n");
}

// A crash cuts a three-line append (page 1) right after one of its lines, or before its
// first: a whole line there leaves no fragment to mark. The next writer's lines equal page
// 1's next ones (an open page's lines carry "????" for the receipt, and a fixed clock sends
// every write of a kind to one log): they go after a blank line, so that page 1 never reads
// them as its own. Page 1 resolved then logs its missing lines once: every booking has its
// lines, every note checks whole. Page 1 resolving alone puts nothing between its lines; an
// append that stood whole before the crash claims nothing, and the next line follows it.
TEST(NotedAppend, ATearAtALineEndIsNeverContinuedByAnotherWritersSameLines) {
    const QByteArray three = "VEDEVADE001,????,a\r\nVEDEVADE001,????,b\r\nVEDEVADE001,????,c\r\n";
    constexpr qsizetype kLine = 20;
    enum class Next { Nobody, NextLine, TheRest };
    const auto lines = [](const QByteArray &bytes) { return bytes.count("VEDEVADE001,"); };
    for (const qsizetype cut : {qsizetype(0), kLine, 2 * kLine, 3 * kLine}) {
        for (const Next next : {Next::Nobody, Next::NextLine, Next::TheRest}) {
            SCOPED_TRACE(cut);
            SCOPED_TRACE(int(next));
            const TVoteFolders g;
            ASSERT_TRUE(g.MakeFolders());
            ASSERT_TRUE(AtomicSave::Write(g.log, "x\r\n"));
            TNote torn = NoteAt(g.tohyo, 3);
            torn.bytes = three;
            ASSERT_TRUE(Record(g.page1)(torn));
            QFile crashed(g.log);
            ASSERT_TRUE(crashed.open(QIODevice::Append));
            ASSERT_EQ(crashed.write(three.left(cut)), cut);
            crashed.close();

            QByteArray other; // the other writer's lines
            if (next != Next::Nobody)
                other = cut == three.size() ? three.left(kLine) : next == Next::NextLine ? three.mid(cut, kLine) : three.mid(cut);
            const QByteArray blank = next != Next::Nobody && cut < three.size() ? "\r\n" : "";
            if (next != Next::Nobody) {
                ASSERT_EQ(NotedAppend::Append(g.tohyo, kLog, other, Record(g.page2)), DurableAppend::Result::Written);
                EXPECT_EQ(ReadAll(g.log), "x\r\n" + three.left(cut) + blank + other);
                EXPECT_EQ(NotedAppend::Check(g.tohyo, NoteIn(g.page2)), Found::Whole);
                qsizetype whole = -1;
                EXPECT_EQ(NotedAppend::Check(g.tohyo, torn, nullptr, nullptr, 1000, &whole),
                          cut == three.size() ? Found::Whole : cut == 0 ? Found::Absent : Found::Part);
                if (cut > 0 && cut < three.size()) {
                    EXPECT_EQ(whole, cut);
                }
            }
            EXPECT_EQ(NotedAppend::Resolve(g.tohyo, torn, Record(g.page1)), NotedAppend::Outcome::Logged);
            const QByteArray after = "x\r\n" + three.left(cut) + blank + other + (cut < three.size() ? three.mid(cut) : "");
            EXPECT_EQ(ReadAll(g.log), after);
            EXPECT_EQ(lines(after), 3 + lines(other)); // one line for each line booked
            EXPECT_EQ(NotedAppend::Check(g.tohyo, NoteIn(g.page1)), Found::Whole);
            if (next != Next::Nobody) {
                EXPECT_EQ(NotedAppend::Check(g.tohyo, NoteIn(g.page2)), Found::Whole);
            }
        }
    }
}

// Several notes open at once, each torn after its first line: page 1, then page 3 (its
// place moved past page 1's claim), then page 2's line equal to their second: it goes past
// page 3's claim, and page 1's, already ended by a blank line, asks for none. Each page
// resolved logs its missing lines once.
TEST(NotedAppend, SeveralTornNotesEachKeepTheirOwnLines) {
    const QByteArray three = "VEDEVADE001,????,a\r\nVEDEVADE001,????,b\r\nVEDEVADE001,????,c\r\n";
    constexpr qsizetype kLine = 20;
    const TVoteFolders g;
    ASSERT_TRUE(g.MakeFolders());
    // The crash after a line: what the write left, cut back to the note's offset and kLine.
    const auto tearAfterFirstLine = [&](const QString &page) {
        ASSERT_TRUE(QFile::resize(g.log, NoteIn(page).offset + kLine));
    };
    const QString page3 = g.tohyo + "/pending-260607101500-3.jnl";
    ASSERT_TRUE(AtomicSave::Write(g.log, "x\r\n"));
    ASSERT_EQ(NotedAppend::Append(g.tohyo, kLog, three, Record(g.page1)), DurableAppend::Result::Written);
    tearAfterFirstLine(g.page1);
    ASSERT_EQ(NotedAppend::Append(g.tohyo, kLog, three, Record(page3)), DurableAppend::Result::Written);
    EXPECT_EQ(NoteIn(page3).offset, 3 + kLine + 2);
    tearAfterFirstLine(page3);
    ASSERT_EQ(NotedAppend::Append(g.tohyo, kLog, three.mid(kLine, kLine), Record(g.page2)), DurableAppend::Result::Written);
    const QByteArray l1 = three.left(kLine), l2 = three.mid(kLine, kLine), rest = three.mid(kLine);
    EXPECT_EQ(ReadAll(g.log), "x\r\n" + l1 + "\r\n" + l1 + "\r\n" + l2);
    EXPECT_EQ(NotedAppend::Resolve(g.tohyo, NoteIn(g.page1), Record(g.page1)), NotedAppend::Outcome::Logged);
    EXPECT_EQ(NotedAppend::Resolve(g.tohyo, NoteIn(page3), Record(page3)), NotedAppend::Outcome::Logged);
    EXPECT_EQ(ReadAll(g.log), "x\r\n" + l1 + "\r\n" + l1 + "\r\n" + l2 + rest + rest);
    for (const QString &page : {g.page1, g.page2, page3})
        EXPECT_EQ(NotedAppend::Check(g.tohyo, NoteIn(page)), Found::Whole) << page.toStdString();
}

// After a fold, a new log of the same name (a fixed clock, the same second) holds other
// lines at the noted offset: a note that knows its file reads that as not knowable, never
// as "not appended", so the lines are not appended a second time. A note of an older
// version (no identity) reads as before.
TEST(NotedAppend, ALogReplacedUnderTheSameNameIsNeverReadAsNotAppended) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/" + kLog;
    ASSERT_TRUE(AtomicSave::Write(path, "x\r\n" + kMine));
    const TNote note = NoteAt(dir.path(), 3);
    EXPECT_EQ(NotedAppend::Check(dir.path(), note), Found::Whole);
    // Folded away, then written again by another call of the same second.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(AtomicSave::Write(dir.path() + "/other", "y\r\nSIRKALOG001,q\r\n"));
    ASSERT_TRUE(QFile::rename(dir.path() + "/other", path));
    QString error;
    EXPECT_EQ(NotedAppend::Check(dir.path(), note, &error), Found::Unknowable);
    EXPECT_TRUE(error.contains("replaced")) << error.toStdString();
    EXPECT_EQ(NotedAppend::Resolve(dir.path(), note, {}), NotedAppend::Outcome::Unknowable);
    EXPECT_EQ(ReadAll(path), "y\r\nSIRKALOG001,q\r\n"); // nothing appended

    TNote older = note;
    older.device = older.inode = 0;
    older.born = 0;
    EXPECT_EQ(NotedAppend::Check(dir.path(), older), Found::Absent);
}

// Another process holds the folder past the wait: the note cannot be read now, and stays
// as it is (no append, no answer about the service); once the folder is free it resolves.
TEST(NotedAppend, ALockHeldPastItsLimitLeavesTheNoteForLater) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/" + kLog;
    ASSERT_TRUE(AtomicSave::Write(path, "x\r\n"));
    const TNote note = NoteAt(dir.path(), 3);
    TChildProcess holder("NotedAppendChild.DISABLED_HoldsTheVoteLogFolder",
                         {QString("%1=%2").arg(kFolderEnv, dir.path())});
    ASSERT_TRUE(holder.Said("held"));
    int noted = 0;
    const NotedAppend::Noter noter = [&](const TNote &) { return ++noted > 0; };
    QString error;
    EXPECT_EQ(NotedAppend::Check(dir.path(), note, &error, nullptr, 100), Found::NotNow);
    EXPECT_TRUE(error.contains("他のプログラム")) << error.toStdString();
    EXPECT_EQ(NotedAppend::Resolve(dir.path(), note, noter, nullptr, nullptr, 100), NotedAppend::Outcome::Waiting);
    EXPECT_EQ(noted, 0);
    EXPECT_EQ(ReadAll(path), "x\r\n");
    TChildProcess::CreateFile(dir.path() + "/release");
    ASSERT_TRUE(holder.Finish());
    EXPECT_EQ(NotedAppend::Resolve(dir.path(), note, noter), NotedAppend::Outcome::Logged);
    EXPECT_EQ(noted, 1); // noted again before the append
    EXPECT_EQ(ReadAll(path), "x\r\n" + kMine);
    EXPECT_EQ(NotedAppend::Check(dir.path(), NoteAt(dir.path(), 3)), Found::Whole);
}

// An append whose folder another process holds past the limit: one wait, then "lock not
// had" (never waited for a second time), nothing written or noted, and a message that says
// another program holds the folder; a note not started keeps its lines for later through
// Resolve. Once the folder is free the same lines go in once.
TEST(NotedAppend, ALockNotHadIsWaitedForOnceAndKeptForLater) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/" + kLog;
    TChildProcess holder("NotedAppendChild.DISABLED_HoldsTheVoteLogFolder",
                         {QString("%1=%2").arg(kFolderEnv, dir.path())});
    ASSERT_TRUE(holder.Said("held"));
    int waits = 0;
    TFolderLock::SetWaitHook([&](const QString &, qint64, bool done) { waits += done ? 1 : 0; });
    int noted = 0;
    QList<TNote> notes;
    const NotedAppend::Noter noter = [&](const TNote &n) {
        notes << n;
        return ++noted > 0;
    };
    QString error;
    EXPECT_EQ(NotedAppend::Append(dir.path(), kLog, kMine, noter, &error, nullptr, 500),
              DurableAppend::Result::LockNotHad);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(noted, 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(error.contains(dir.path())) << error.toStdString();
    EXPECT_TRUE(error.contains("他のプログラム（この投票ライブラリを使う投票ソフトなど）が")) << error.toStdString();
    EXPECT_TRUE(error.contains("500ミリ秒待っても使えませんでした")) << error.toStdString();
    EXPECT_TRUE(error.contains("お待ち下さい")) << error.toStdString();

    // Resolving a note of lines not appended yet: the same one wait, the note kept.
    TNote pending;
    pending.file = kLog;
    pending.bytes = kMine;
    waits = 0;
    EXPECT_EQ(NotedAppend::Resolve(dir.path(), pending, noter, nullptr, nullptr, 500), NotedAppend::Outcome::Waiting);
    EXPECT_EQ(waits, 1);
    ASSERT_EQ(notes.size(), 1); // noted again as not appended yet
    EXPECT_FALSE(notes.first().Started());
    EXPECT_EQ(notes.first().bytes, kMine);
    TFolderLock::SetWaitHook({});

    TChildProcess::CreateFile(dir.path() + "/release");
    ASSERT_TRUE(holder.Finish());
    const TNote kept = notes.first();
    EXPECT_EQ(NotedAppend::Resolve(dir.path(), kept, noter), NotedAppend::Outcome::Logged);
    EXPECT_EQ(ReadAll(path), kMine);
}

// The vote-log folder not there right now (a drive not mounted, a file in its place): a
// note cannot be read now and stays as it is, nothing is appended anywhere; once the
// folder is back the note reads as it left the log. The log itself gone from a folder that
// is there stays "cannot tell".
TEST(NotedAppend, ANoteWhoseFolderIsNotThereNowWaitsForIt) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/TohyoLog";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(AtomicSave::Write(folder + "/" + kLog, "x\r\n" + kMine));
    const TNote whole = NoteAt(folder, 3);
    const TNote absent = NoteAt(folder, 3 + kMine.size());
    const QString away = dir.path() + "/away";
    for (const bool fileInItsPlace : {false, true}) {
        SCOPED_TRACE(fileInItsPlace ? "a file in the folder's place" : "the folder not there");
        ASSERT_TRUE(QDir().rename(folder, away));
        if (fileInItsPlace) {
            ASSERT_TRUE(AtomicSave::Write(folder, "not a folder\r\n"));
        }
        int noted = 0;
        const NotedAppend::Noter noter = [&](const TNote &) { return ++noted > 0; };
        QString error;
        EXPECT_EQ(NotedAppend::Check(folder, whole, &error), Found::NotNow);
        EXPECT_TRUE(error.contains(kLog)) << error.toStdString();
        EXPECT_EQ(NotedAppend::Check(folder, absent), Found::NotNow);
        EXPECT_EQ(NotedAppend::Resolve(folder, absent, noter), NotedAppend::Outcome::Waiting);
        EXPECT_EQ(noted, 0);
        EXPECT_EQ(QFileInfo(folder).isDir(), false); // nothing made in its place
        if (fileInItsPlace) {
            ASSERT_TRUE(QFile::remove(folder));
        }
        ASSERT_TRUE(QDir().rename(away, folder));
        EXPECT_EQ(NotedAppend::Check(folder, whole), Found::Whole);
        EXPECT_EQ(NotedAppend::Check(folder, absent), Found::Absent);
    }
    ASSERT_TRUE(QFile::remove(folder + "/" + kLog));
    EXPECT_EQ(NotedAppend::Check(folder, whole), Found::Unknowable);
}

// The note reaches the noter before a byte is written, with the place and the identity of
// the file; a note not started resolves by one append; a note that cannot be written stops
// the append; a name with a folder part is refused.
TEST(NotedAppend, TheNoteIsWrittenBeforeTheBytesAndNamesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/" + kLog;
    ASSERT_TRUE(AtomicSave::Write(path, "x\r\n"));
    TNote seen;
    QByteArray fileAtNote;
    EXPECT_EQ(NotedAppend::Append(dir.path(), kLog, kMine,
                                  [&](const TNote &note) {
                                      seen = note;
                                      fileAtNote = ReadAll(path);
                                      return true;
                                  }),
              DurableAppend::Result::Written);
    EXPECT_EQ(fileAtNote, "x\r\n");
    EXPECT_EQ(seen.file, kLog);
    EXPECT_EQ(seen.offset, 3);
    EXPECT_EQ(seen.inode, InodeOf(path));
    EXPECT_EQ(seen.bytes, kMine);
    EXPECT_EQ(NotedAppend::Check(dir.path(), seen), Found::Whole);

    TNote pending;
    pending.file = "nar260607101500.log";
    pending.bytes = "SIRKALOG001,p\r\n";
    EXPECT_EQ(NotedAppend::Resolve(dir.path(), pending, {}), NotedAppend::Outcome::Logged);
    EXPECT_EQ(ReadAll(dir.path() + "/nar260607101500.log"), "SIRKALOG001,p\r\n");

    int tries = 0;
    EXPECT_EQ(NotedAppend::Append(dir.path(), kLog, "VEDEVADE001,n\r\n", [&](const TNote &) { return ++tries < 0; }),
              DurableAppend::Result::NotWritten);
    EXPECT_EQ(tries, 2); // a write that added nothing is tried once more
    EXPECT_EQ(ReadAll(path), "x\r\n" + kMine);
    QString error;
    EXPECT_EQ(NotedAppend::Append(dir.path(), "../" + kLog, kMine, {}, &error), DurableAppend::Result::NotWritten);
    EXPECT_FALSE(QFile::exists(QFileInfo(dir.path()).path() + "/" + kLog));
}

// The block a record stores: read back as written, found after the owner's own lines, and
// refused when cut short or naming anything but a file of the folder.
TEST(NotedAppend, TheBlockReadsBackAndRefusesWhatIsNotWhole) {
    TNote note;
    note.file = kLog;
    note.offset = 1234;
    note.device = 2049;
    note.inode = 987654321;
    note.born = 1781000000123456789;
    note.bytes = kMine;
    const QByteArray block = NotedAppend::Block(note);
    const QByteArray record = "HANAREIPENDING002,NAR,20260607\r\nline 1\r\n" + block;
    TNote back;
    qsizetype at = -1;
    ASSERT_TRUE(NotedAppend::FindBlock(record, &back, &at));
    EXPECT_EQ(at, record.size() - block.size());
    EXPECT_EQ(back.file, note.file);
    EXPECT_EQ(back.offset, note.offset);
    EXPECT_EQ(back.device, note.device);
    EXPECT_EQ(back.inode, note.inode);
    EXPECT_EQ(back.born, note.born);
    EXPECT_EQ(back.bytes, note.bytes);
    EXPECT_TRUE(NotedAppend::NamesALog(back));

    EXPECT_FALSE(NotedAppend::FindBlock(record.chopped(1), &back));
    TNote sneaky = note;
    for (const char *name : {"../Hanarei.ini", "/etc/passwd", ".hidden", ""}) {
        SCOPED_TRACE(name);
        sneaky.file = name;
        EXPECT_FALSE(NotedAppend::FindBlock(NotedAppend::Block(sneaky), &back));
    }
    sneaky.file = "torikomi.jnl";
    ASSERT_TRUE(NotedAppend::FindBlock(NotedAppend::Block(sneaky), &back));
    EXPECT_FALSE(NotedAppend::NamesALog(back));
    for (const char *name : {"ipat260607101500.log", "nar260607101500.log", "ipatWin5260607101500.log"})
        EXPECT_TRUE(VoteLogNames::IsLogName(name)) << name;
    for (const char *name : {"ipat2606071015.log", "tohyolog.lock", "ipat260607101500.log.claimed", "Ipat260607101500.log"})
        EXPECT_FALSE(VoteLogNames::IsLogName(name)) << name;
}

// The fold's question: which logs do open notes name. Hostile files among the notes (a
// link to an endless device, a huge file, garbage) are passed over without reading them
// whole; a link is never followed.
TEST(NotedAppend, NamedLogsReadsOnlyRegularNoteFilesOfBoundedSize) {
    QTemporaryDir dir;
    const QString app = dir.path();
    const QString tohyo = VoteLogNames::Folder(app);
    const QString ipat = VoteLogNames::InFlightFolder(app);
    ASSERT_TRUE(QDir().mkpath(tohyo));
    ASSERT_TRUE(QDir().mkpath(ipat));
    TNote note;
    note.file = kLog;
    note.offset = 0;
    note.bytes = kMine;
    ASSERT_TRUE(AtomicSave::Write(tohyo + "/pending-260607101500-1.jnl", "HEAD\r\n" + NotedAppend::Block(note)));
    note.file = "ipatWin5260607101501.log";
    ASSERT_TRUE(AtomicSave::Write(ipat + "/sending-20260607101501000-1-77.jnl", "HEAD\r\n" + NotedAppend::Block(note)));
    ASSERT_TRUE(AtomicSave::Write(tohyo + "/pending-260607101502-1.jnl", "garbage\r\n"));
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(tohyo + "/pending-260607101503-1.jnl").constData()), 0);
    note.file = "nar260607101504.log";
    QByteArray huge = "HEAD\r\n" + NotedAppend::Block(note);
    huge.append(RegularFile::kNoteFileLimit, 'x');
    ASSERT_TRUE(AtomicSave::Write(ipat + "/sending-20260607101504000-1-77.jnl", huge));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ipat + "/sending-20260607101505000-1-77.jnl").constData(), 0600), 0);

    const QStringList files = VoteLogNames::NoteFiles(app);
    EXPECT_EQ(files.size(), 4) << files.join(" ").toStdString(); // the link and the pipe are not listed
    EXPECT_EQ(NotedAppend::NamedLogs(files + QStringList{tohyo + "/pending-260607101503-1.jnl"}),
              (QSet<QString>{kLog, "ipatWin5260607101501.log"}));

    QByteArray bytes;
    EXPECT_EQ(RegularFile::ReadAll(tohyo + "/pending-260607101503-1.jnl", 100, &bytes), RegularFile::Read::NotRegular);
    EXPECT_EQ(RegularFile::ReadAll(ipat + "/sending-20260607101505000-1-77.jnl", 100, &bytes), RegularFile::Read::NotRegular);
    EXPECT_EQ(RegularFile::ReadAll(ipat + "/sending-20260607101504000-1-77.jnl", RegularFile::kNoteFileLimit, &bytes),
              RegularFile::Read::TooLarge);
    EXPECT_EQ(RegularFile::ReadAll(tohyo + "/pending-260607101502-1.jnl", 100, &bytes), RegularFile::Read::Ok);
    EXPECT_EQ(bytes, "garbage\r\n");
    EXPECT_EQ(RegularFile::ReadAll(tohyo + "/none.jnl", 100, &bytes), RegularFile::Read::Missing);
}

// The names a folder of journals and vote logs gives for a pattern: the regular files whose
// names match it (its letters in either case), sorted; hidden names, folders, links, and
// names that only begin or only end as the pattern does, are left out.
TEST(RegularFile, NamesListsTheRegularFilesThatMatchSorted) {
    QTemporaryDir dir;
    for (const char *name : {"pending-2.jnl", "PENDING-1.JNL", ".pending-3.jnl", "pending-4.jnl.tmp", "xpending-5.jnl",
                             "pending-.jnl", "nar260607101500.log", "pending-6.jn"})
        ASSERT_TRUE(AtomicSave::Write(dir.path() + "/" + name, "x\r\n")) << name;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/pending-7.jnl"));
    ASSERT_EQ(::symlink("pending-2.jnl", QFile::encodeName(dir.path() + "/pending-8.jnl").constData()), 0);
    EXPECT_EQ(RegularFile::Names(dir.path(), "pending-*.jnl"),
              (QStringList{"PENDING-1.JNL", "pending-.jnl", "pending-2.jnl"}));
    EXPECT_EQ(RegularFile::Names(dir.path(), "nar260607101500.log"), QStringList{"nar260607101500.log"});
    EXPECT_TRUE(RegularFile::Names(dir.path() + "/none", "pending-*.jnl").isEmpty());
}

// A name claimed by a new file is never given to a second writer, and the first one's file
// stays as it was.
TEST(AtomicSave, WriteNewNeverReplacesAFileOfTheSameName) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/sending-20260607101500000-1-77.jnl";
    bool exists = true;
    ASSERT_TRUE(AtomicSave::WriteNew(path, "first\r\n", nullptr, &exists));
    EXPECT_FALSE(exists);
    QString error;
    EXPECT_FALSE(AtomicSave::WriteNew(path, "second\r\n", &error, &exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(ReadAll(path), "first\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
}

// A lock file planted as a link (dangling, or to a file elsewhere) is refused: nothing is
// created where it points, and the folder says why it cannot be locked. The wait of a lock
// held by another process is told to the wait hook, and its end too.
TEST(FolderLock, ALinkInTheLockFilesPlaceIsNeverFollowedAndAWaitIsTold) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/elsewhere";
    const QString folder = dir.path() + "/TohyoLog";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(folder + "/" + TFolderLock::FileName()).constData()),
              0);
    TFolderLock planted(folder, 0);
    EXPECT_FALSE(planted.Locked());
    EXPECT_TRUE(planted.Error().contains("が通常のファイルではないため")) << planted.Error().toStdString();
    EXPECT_FALSE(planted.HeldByAnother());
    EXPECT_FALSE(QFileInfo::exists(target));
    QString error;
    EXPECT_EQ(DurableAppend::Append(folder + "/" + kLog, kMine, &error, {}, 0), DurableAppend::Result::NotWritten);
    EXPECT_FALSE(QFileInfo::exists(target));

    const QString free = dir.path() + "/free";
    ASSERT_TRUE(QDir().mkpath(free));
    TChildProcess holder("NotedAppendChild.DISABLED_HoldsTheVoteLogFolder", {QString("%1=%2").arg(kFolderEnv, free)});
    ASSERT_TRUE(holder.Said("held"));
    QList<bool> told;
    TFolderLock::SetWaitHook([&](const QString &f, qint64, bool done) {
        EXPECT_EQ(f, free);
        told << done;
    });
    TFolderLock waited(free, 600);
    TFolderLock::SetWaitHook({});
    EXPECT_FALSE(waited.Locked());
    ASSERT_GE(told.size(), 2);
    EXPECT_FALSE(told.first());
    EXPECT_TRUE(told.last());
    EXPECT_EQ(told.count(true), 1);
    TChildProcess::CreateFile(free + "/release");
    ASSERT_TRUE(holder.Finish());
}
