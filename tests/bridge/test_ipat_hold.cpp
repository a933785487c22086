// The hold of an in-flight record where it cannot be had: a process with no free descriptor,
// a second user account sharing the data folder, a lock file removed or replaced under a
// taker, and a lock file left behind by a holder killed after its record went. A hold that
// cannot be had is someone else's: the record is passed over, never listed, settled or
// moved, until a hold of it can be had. The DISABLED_ cases are the bodies of the second
// processes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

#include "bridge/ClassIpatInFlight.h"
#include "bridge/UnitIpatOpenPages.h"
#include "platform/Clock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"

namespace {

using TestSupport::TChildProcess;

const char kAppEnv[] = "HANAREI_TEST_HOLD_APP";
const char kHeldEnv[] = "HANAREI_TEST_HOLD_HELD";
const char kFreeEnv[] = "HANAREI_TEST_HOLD_FREE";
const char kLockedOutEnv[] = "HANAREI_TEST_HOLD_LOCKED_OUT";
constexpr uid_t kOtherUser = 65534;

IpatInFlight::TPage Page() {
    IpatInFlight::TPage page;
    page.kind = QStringLiteral("IPAT");
    page.sendPath = QStringLiteral("pw_070_i.cgi");
    page.amount = 300;
    page.codes = {QStringLiteral("code1")};
    page.account = QStringLiteral("AB1*****");
    page.records = {QStringLiteral("VEDEVADE001,20261219,????,??:??,00,x")};
    return page;
}

// A page's record as its writer wrote it just before the send; hold (optional) keeps the
// writer's hold (a host still sending it), else it is as a writer that ended left it.
QString Record(IpatInFlight::THold *hold = nullptr) {
    return IpatInFlight::Write(IpatInFlight::Folder(), Page(), Clock::Now(), hold);
}

QString Env(const char *name) { return qEnvironmentVariable(name); }

// The child's last word: it leaves at once, before anything of the process's end (the leak
// check) needs a descriptor or the account it no longer has.
[[noreturn]] void Leave() {
    std::fflush(stdout);
    ::_exit(0);
}

void Say(const char *word, bool true_) {
    if (true_)
        TChildProcess::Say(word);
}

// The folders from the root of the test's home down to the data folder, made writable by
// every account (two accounts sharing one data folder).
void ShareWithEveryone(const TestSupport::TTempHome &home) {
    const QString root = QFileInfo(home.AppDir()).absolutePath();
    ::chmod(QFile::encodeName(root).constData(), 0755);
    for (const QString &folder : {home.AppDir(), IpatInFlight::Folder()}) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0777);
    }
}

} // namespace

// ---- the bodies of the second processes ---------------------------------------------------

// A settler with no free descriptor: neither the record its writer holds nor the one nobody
// holds is taken, and no page is written for a send; with descriptors free again, the
// record nobody holds is had, and the held one is still the writer's.
TEST(IpatHoldChild, DISABLED_WithoutAFreeDescriptor) {
    // A limit a little above the descriptors open now, and every one below it taken.
    rlim_t highest = 0;
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        highest = std::max<rlim_t>(highest, name.toULong());
    const rlimit few{highest + 16, highest + 16};
    ::setrlimit(RLIMIT_NOFILE, &few);
    std::vector<int> spent;
    for (int fd; (fd = ::dup(0)) >= 0;)
        spent.push_back(fd);
    const bool full = errno == EMFILE && !spent.empty();
    Say("table-full", full);
    IpatInFlight::THold settler;
    Say("held-not-taken", !settler.Take(Env(kHeldEnv)) && !settler.Held() && !settler.HeldByAnother() &&
                              settler.Error().contains(QString::fromLocal8Bit(std::strerror(EMFILE))));
    Say("free-not-taken", !settler.Take(Env(kFreeEnv)) && !settler.Held());
    QString error;
    IpatInFlight::THold writer;
    Say("page-refused", IpatInFlight::Write(IpatInFlight::Folder(), Page(), Clock::Now(), &writer, &error).isEmpty() &&
                            !writer.Held() && error.contains(QStringLiteral(".lock")));
    for (int i = 0; i < 2 && !spent.empty(); ++i) { // one for the settler's hold, one for the next try
        ::close(spent.back());
        spent.pop_back();
    }
    Say("free-taken", settler.Take(Env(kFreeEnv)) && settler.Held());
    IpatInFlight::THold other;
    Say("held-still-the-writers", !other.Take(Env(kHeldEnv)) && other.HeldByAnother());
    Leave();
}

// The second account of a shared data folder: the records the first account's host holds
// are its own whether this account can read their lock files or not, so the start lists
// none of them and いいえ moves none; once the host let go of one, the start lists it and
// settles it once, its lock file going with it.
TEST(IpatHoldChild, DISABLED_AsAnotherUser) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
                         ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
    ::prctl(PR_SET_DUMPABLE, 1);
    Say("dropped", dropped && ::geteuid() == kOtherUser);
    const QString app = Env(kAppEnv), held = Env(kHeldEnv), lockedOut = Env(kLockedOutEnv);
    IpatInFlight::THold hold;
    Say("held-passed-over", !hold.Take(held) && hold.HeldByAnother());
    Say("unreadable-passed-over", !hold.Take(lockedOut) && !hold.Held() && !hold.HeldByAnother());
    Say("none-listed", IpatOpenPages::List(app).isEmpty());
    IpatOpenPages::TOpenPage page;
    page.path = held;
    Say("not-moved", IpatOpenPages::Settle(page, IpatOpenPages::Answer::NotBought) == IpatOpenPages::Settled::KeptOpen &&
                         QFile::exists(held));
    TChildProcess::Say("waiting");
    TChildProcess::WaitForFile(app + QStringLiteral("/released"));
    const QList<IpatOpenPages::TOpenPage> pages = IpatOpenPages::List(app);
    Say("listed-once-let-go", pages.size() == 1 && pages.at(0).path == held);
    Say("settled", !pages.isEmpty() &&
                       IpatOpenPages::Settle(pages.at(0), IpatOpenPages::Answer::NotBought) == IpatOpenPages::Settled::Done &&
                       !QFile::exists(held) && !QFile::exists(held + QStringLiteral(".lock")));
    Leave();
}

// A host that settled its page (its record removed) and was killed before it let go of the
// record's hold: the lock file stays behind without its record.
TEST(IpatHoldChild, DISABLED_KilledAfterItsRecordWent) {
    IpatInFlight::THold hold;
    const QString record = Record(&hold);
    Say("settled", !record.isEmpty() && IpatInFlight::Settle(record) && hold.Held());
    TChildProcess::WaitForFile(IpatInFlight::Folder() + QStringLiteral("/never"));
    Leave();
}

// ---- the tests ----------------------------------------------------------------------------

// A process with no free descriptor cannot have a hold: it takes no record, the one its
// writer holds nor one nobody holds, and sends no page; with descriptors free it has what
// nobody holds.
TEST(IpatHold, NoFreeDescriptorTakesNothing) {
    TestSupport::TTempHome home;
    IpatInFlight::THold writer;
    const QString held = Record(&writer);
    const QString free = Record();
    ASSERT_TRUE(writer.Held());
    ASSERT_FALSE(free.isEmpty());
    TChildProcess child(QStringLiteral("IpatHoldChild.DISABLED_WithoutAFreeDescriptor"),
                        {QStringLiteral("%1=%2").arg(kHeldEnv, held), QStringLiteral("%1=%2").arg(kFreeEnv, free)});
    for (const char *word : {"table-full", "held-not-taken", "free-not-taken", "page-refused", "free-taken",
                             "held-still-the-writers"})
        EXPECT_TRUE(child.Said(word)) << word;
    ASSERT_TRUE(child.Finish());
    EXPECT_EQ(IpatInFlight::Leftovers(IpatInFlight::Folder()), (QStringList{held, free}));
}

// Two accounts share one data folder. The first account's host sends pages: their lock
// files are readable by every account whatever its umask, and the second account's start
// finds them held and leaves them; a lock file it cannot read (an older host's, made 0600)
// is as much the first account's. Once the host let go of its page, the second account's
// start lists it and settles it once.
TEST(IpatHold, ASecondUserOfTheFolderLeavesThePagesTheFirstIsSending) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second account needs a root test run (setresuid)";
    TestSupport::TTempHome home;
    ShareWithEveryone(home);
    const mode_t umask = ::umask(077);
    auto writer = std::make_unique<IpatInFlight::THold>();
    IpatInFlight::THold olderWriter;
    const QString held = Record(writer.get());
    const QString lockedOut = Record(&olderWriter);
    ::umask(umask);
    ASSERT_TRUE(writer->Held());
    ASSERT_TRUE(olderWriter.Held());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(held + QStringLiteral(".lock")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0444, 0444u);
    ASSERT_EQ(::chmod(QFile::encodeName(lockedOut + QStringLiteral(".lock")).constData(), 0600), 0);

    TChildProcess child(QStringLiteral("IpatHoldChild.DISABLED_AsAnotherUser"),
                        {QStringLiteral("%1=%2").arg(kAppEnv, home.AppDir()), QStringLiteral("%1=%2").arg(kHeldEnv, held),
                         QStringLiteral("%1=%2").arg(kLockedOutEnv, lockedOut)});
    for (const char *word : {"dropped", "held-passed-over", "unreadable-passed-over", "none-listed", "not-moved", "waiting"})
        EXPECT_TRUE(child.Said(word)) << word;
    writer.reset();
    TChildProcess::CreateFile(home.AppDir() + QStringLiteral("/released"));
    for (const char *word : {"listed-once-let-go", "settled"})
        EXPECT_TRUE(child.Said(word)) << word;
    ASSERT_TRUE(child.Finish());
    EXPECT_EQ(QDir(IpatInFlight::Folder() + QStringLiteral("/settled")).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(QFile::exists(lockedOut));
}

// The lock file under a taker's feet: a holder lets go of a record that is gone just between
// the taker's open of its lock file and its lock, and removes the file; the taker then holds
// the file that stands under the name, never the removed one, so nobody else has the record
// meanwhile. A file put under the name each time it is locked is never held: the record is
// passed over and no page is sent; put there once or twice, the third open holds it.
TEST(IpatHold, ALockFileRemovedOrReplacedUnderATakerIsNeverHeldInItsPlace) {
    TestSupport::TTempHome home;
    auto writer = std::make_unique<IpatInFlight::THold>();
    const QString gone = Record(writer.get());
    ASSERT_TRUE(IpatInFlight::Settle(gone));
    int opened = 0;
    IpatInFlight::SetHoldSeamForTests([&](const QString &) {
        if (opened++ == 0)
            writer.reset(); // the record is gone: its lock file goes with the hold
    });
    IpatInFlight::THold settler;
    EXPECT_TRUE(settler.Take(gone));
    IpatInFlight::SetHoldSeamForTests({});
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(settler.Held());
    IpatInFlight::THold another;
    EXPECT_FALSE(another.Take(gone)) << "the file under the name is the one held";
    EXPECT_TRUE(another.HeldByAnother());
    settler.Release();
    EXPECT_FALSE(QFile::exists(gone + QStringLiteral(".lock")));

    const QString record = Record();
    struct Case {
        const char *name;
        int replaced;
        bool held;
    } cases[] = {{"replaced once", 1, true}, {"replaced twice", 2, true}, {"replaced each time", 1000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int replaced = 0;
        IpatInFlight::SetHoldSeamForTests([&](const QString &lockFile) {
            if (replaced >= c.replaced)
                return;
            ++replaced;
            QFile::remove(lockFile);
            QFile put(lockFile);
            ASSERT_TRUE(put.open(QIODevice::WriteOnly));
        });
        IpatInFlight::THold hold;
        EXPECT_EQ(hold.Take(record), c.held);
        EXPECT_EQ(hold.Held(), c.held);
        EXPECT_FALSE(hold.HeldByAnother());
        hold.Release();
        if (!c.held) {
            EXPECT_TRUE(hold.Error().contains(QStringLiteral("replaced"))) << hold.Error().toStdString();
            EXPECT_TRUE(IpatOpenPages::List(home.AppDir()).isEmpty());
            QString error;
            IpatInFlight::THold page;
            EXPECT_TRUE(IpatInFlight::Write(IpatInFlight::Folder(), Page(), Clock::Now(), &page, &error).isEmpty());
            EXPECT_TRUE(error.contains(QStringLiteral("replaced"))) << error.toStdString();
        }
        IpatInFlight::SetHoldSeamForTests({});
    }
    EXPECT_EQ(IpatInFlight::Leftovers(IpatInFlight::Folder()), QStringList{record});
    EXPECT_EQ(IpatOpenPages::List(home.AppDir()).size(), 1);
}

// A lock file left without its record (its holder killed between the two removals) is the
// holder's while it lives, and goes with the next listing once nobody holds it; a lock
// file whose record stands, or that is held before its record is claimed, stays.
TEST(IpatHold, ALockFileLeftWithoutItsRecordGoesOnceNobodyHoldsIt) {
    TestSupport::TTempHome home;
    QDir().mkpath(IpatInFlight::Folder());
    TChildProcess child(QStringLiteral("IpatHoldChild.DISABLED_KilledAfterItsRecordWent"));
    ASSERT_TRUE(child.Said("settled"));
    const QStringList locks = QDir(IpatInFlight::Folder()).entryList({QStringLiteral("sending-*.lock")}, QDir::Files);
    ASSERT_EQ(locks.size(), 1);
    const QString left = IpatInFlight::Folder() + QLatin1Char('/') + locks.at(0);
    EXPECT_TRUE(IpatInFlight::Leftovers(IpatInFlight::Folder()).isEmpty());
    EXPECT_TRUE(QFile::exists(left)) << "its holder still lives";
    child.Process().kill();
    ASSERT_TRUE(child.Finish());

    const QString standing = Record();
    const QString early = IpatInFlight::Folder() + QStringLiteral("/sending-20261219100000000-1-1.jnl");
    IpatInFlight::THold claiming;
    ASSERT_TRUE(claiming.Take(early));
    EXPECT_EQ(IpatInFlight::Leftovers(IpatInFlight::Folder()), QStringList{standing});
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(standing + QStringLiteral(".lock")));
    EXPECT_TRUE(QFile::exists(early + QStringLiteral(".lock")));
}

// The mark that the result page was read goes only into a regular file: a pipe under a
// record's name is never opened for it, nor is a record through a link.
TEST(IpatInFlightRecord, TheResultReadIsMarkedOnlyInARegularFile) {
    TestSupport::TTempHome home;
    IpatInFlight::THold hold;
    const QString record = Record(&hold);
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QString pipe = IpatInFlight::Folder() + QStringLiteral("/sending-20261219100000000-1-1.jnl");
    const QString link = IpatInFlight::Folder() + QStringLiteral("/sending-20261219100000000-1-2.jnl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(record, link));
    struct Case {
        const char *name;
        QString path;
        QString why;
    } cases[] = {{"a pipe", pipe, QStringLiteral("not a regular file")},
                 {"a link to the record", link, QString::fromLocal8Bit(std::strerror(ELOOP))}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(IpatInFlight::MarkResultRead(c.path, &error));
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();
    QString error;
    EXPECT_TRUE(IpatInFlight::MarkResultRead(record, &error)) << error.toStdString();
}
