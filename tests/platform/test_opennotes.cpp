// The open notes as every noted append reads them: the process reads each note file once
// and then what changed, so every way a note can change between two appends (a new file in
// its place, a write over it that keeps its size and times, a file moved in, the folder
// replaced, another process's write, a fork's child asking) must still show at the next
// append, watched or not; a file that cannot be read now is read at the next append.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/AtomicSave.h"
#include "platform/FileWrite.h"
#include "platform/NotedAppend.h"
#include "platform/OpenNotes.h"
#include "platform/VoteLogNames.h"
#include "tests/support/ChildProcess.h"

namespace {

using NotedAppend::TNote;
using TestSupport::TChildProcess;

const char kPathEnv[] = "HANAREI_TEST_NOTE_PATH";
const char kBytesEnv[] = "HANAREI_TEST_NOTE_BYTES";
const QString kLog = "ipat260607101500.log";
const QByteArray kOurs = "VEDEVADE001,a\r\nVEDEVADE001,b\r\n"; // 30 bytes
const QByteArray kTheirs = "VEDEVADE001,????,c\r\n";           // 20 bytes

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A vote-log folder with its log "x\r\n" and one open note that claims no end: a writer's
// 20 bytes at offset 10, whole in the log long ago. The note that claims the end after our
// first append (offset 33, nothing written: its writer was killed) has a record of the
// same size, so that a write over the first one changes neither its size nor its times.
struct TGround {
    QTemporaryDir app;
    QString tohyo = VoteLogNames::Folder(app.path());
    QString ipat = VoteLogNames::InFlightFolder(app.path());
    QString log = tohyo + "/" + kLog;
    QString page = ipat + "/sending-20260607101500000-11-1.jnl";

    TGround() {
        QDir().mkpath(tohyo);
        QDir().mkpath(ipat);
        AtomicSave::Write(log, "x\r\n");
    }
    QByteArray Record(qint64 offset) const {
        TNote note;
        note.file = kLog;
        note.offset = offset;
        note.bytes = kTheirs;
        QFile file(log);
        if (file.open(QIODevice::ReadOnly))
            FileWrite::Identity(file.handle(), &note.device, &note.inode, &note.born);
        return "a record\r\n" + NotedAppend::Block(note);
    }
    QByteArray Done() const { return Record(10); }
    QByteArray Claiming() const { return Record(3 + kOurs.size()); }
    DurableAppend::Result Append(const QByteArray &bytes) const { return NotedAppend::Append(tohyo, kLog, bytes, {}); }
};

// Writes bytes over the file in place and gives it back its times.
bool WriteOverKeepingTimes(const QString &path, const QByteArray &bytes) {
    struct stat before {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &before) != 0)
        return false;
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    struct stat after {};
    return written && ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0 && ::stat(name.constData(), &after) == 0 &&
           after.st_size == before.st_size && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           after.st_mtim.tv_nsec == before.st_mtim.tv_nsec && after.st_ino == before.st_ino;
}

class OpenNotesTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { OpenNotes::RefuseWatchForTests(!GetParam()); }
    void TearDown() override { OpenNotes::RefuseWatchForTests(false); }
};

} // namespace

// The second process: writes the record it is given, as a writer that noted and was killed.
TEST(OpenNotesChild, DISABLED_WritesANote) {
    const bool written = AtomicSave::Write(qEnvironmentVariable(kPathEnv), qgetenv(kBytesEnv));
    TChildProcess::Say(written ? "written" : "failed");
}

// Our first append reads the open note that claims nothing; the note then changes to one
// that claims the log's end; our next append goes after a blank line, so that the killed
// writer's note never reads our lines as its own.
TEST_P(OpenNotesTest, EveryChangeOfANoteBetweenTwoAppendsShowsAtTheNext) {
    struct Case {
        const char *name;
        std::function<bool(const TGround &)> change;
    } cases[] = {
        {"a new file in its place", [](const TGround &g) { return AtomicSave::Write(g.page, g.Claiming()); }},
        {"written over in place, its size and times kept",
         [](const TGround &g) { return WriteOverKeepingTimes(g.page, g.Claiming()); }},
        {"a journal of the program's written",
         [](const TGround &g) { return AtomicSave::Write(g.tohyo + "/pending-260607101500-2.jnl", g.Claiming()); }},
        {"a record moved in from another folder",
         [](const TGround &g) {
             const QString elsewhere = g.app.path() + "/sending-20260607101500000-12-1.jnl";
             return AtomicSave::Write(elsewhere, g.Claiming()) &&
                    ::rename(QFile::encodeName(elsewhere).constData(),
                             QFile::encodeName(g.ipat + "/sending-20260607101500000-12-1.jnl").constData()) == 0;
         }},
        {"the records' folder replaced by another",
         [](const TGround &g) {
             return QDir().rename(g.ipat, g.ipat + ".old") && QDir().mkpath(g.ipat) &&
                    AtomicSave::Write(g.ipat + "/sending-20260607101500000-13-1.jnl", g.Claiming());
         }},
        {"written by another process",
         [](const TGround &g) {
             TChildProcess child("OpenNotesChild.DISABLED_WritesANote",
                                 {QStringLiteral("%1=%2").arg(kPathEnv, g.page),
                                  QStringLiteral("%1=%2").arg(kBytesEnv, QString::fromLatin1(g.Claiming()))});
             return child.Said("written") && child.Finish();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TGround g;
        ASSERT_TRUE(AtomicSave::Write(g.page, g.Done()));
        ASSERT_EQ(g.Append(kOurs), DurableAppend::Result::Written);
        ASSERT_EQ(ReadAll(g.log), "x\r\n" + kOurs); // the note claims nothing
        ASSERT_TRUE(c.change(g));
        ASSERT_EQ(g.Append(kTheirs), DurableAppend::Result::Written);
        EXPECT_EQ(ReadAll(g.log), "x\r\n" + kOurs + "\r\n" + kTheirs);
        // Then a note at the new end, taken away before the next append: nothing claims it;
        // put there once more: the append after it goes past it.
        const qint64 end = QFileInfo(g.log).size();
        const QString next = g.ipat + "/sending-20260607101500000-14-1.jnl";
        ASSERT_TRUE(AtomicSave::Write(next, g.Record(end)));
        ASSERT_TRUE(QFile::remove(next));
        ASSERT_EQ(g.Append(kTheirs), DurableAppend::Result::Written);
        ASSERT_TRUE(AtomicSave::Write(next, g.Record(end + kTheirs.size())));
        ASSERT_EQ(g.Append(kTheirs), DurableAppend::Result::Written);
        EXPECT_EQ(ReadAll(g.log), "x\r\n" + kOurs + "\r\n" + kTheirs + kTheirs + "\r\n" + kTheirs);
    }
}

INSTANTIATE_TEST_SUITE_P(WatchedOrNot, OpenNotesTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Watched" : "ReadWhole"; });

// A child made by fork shares the parent's watch: asking there must not take the parent's
// news away from it.
TEST(OpenNotes, AForkedChildLeavesItsParentEveryChange) {
    const TGround g;
    ASSERT_TRUE(AtomicSave::Write(g.page, g.Done()));
    ASSERT_EQ(g.Append(kOurs), DurableAppend::Result::Written);
    ASSERT_TRUE(AtomicSave::Write(g.page, g.Claiming()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(OpenNotes::Started(g.app.path()).size() == 1 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QList<TNote> started = OpenNotes::Started(g.app.path());
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().offset, 3 + kOurs.size());
}

// A note file that changed while no descriptor was free is read at the next ask.
TEST(OpenNotes, ANoteThatCannotBeReadNowIsReadAtTheNextAsk) {
    const TGround g;
    ASSERT_TRUE(AtomicSave::Write(g.page, g.Done()));
    ASSERT_EQ(OpenNotes::Started(g.app.path()).size(), 1);
    ASSERT_TRUE(AtomicSave::Write(g.page, g.Claiming()));
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    // Every descriptor below the lowest free one is taken: none can be had.
    const rlimit none{rlim_t(lowest), limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const QList<TNote> without = OpenNotes::Started(g.app.path());
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_TRUE(without.isEmpty());
    const QList<TNote> with = OpenNotes::Started(g.app.path());
    ASSERT_EQ(with.size(), 1);
    EXPECT_EQ(with.first().offset, 3 + kOurs.size());
}
