// The vote journal as the disk holds it: every stored version read and resolved, the noted
// bytes taken as they were noted, hostile files in the vote-log folder (a link to
// /dev/zero, a huge file, garbage) read under a memory cap and set aside once, a damaged
// bet line never dropped silently, and the pages the library's other hosts left open
// listed and settled at the start.
#include "tests/desk/vote/support/VoteFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/ClassErrorLog.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/ClassTohyoPorts.h"
#include "desk/vote/UnitTohyoSettle.h"
#include "platform/CommaText.h"
#include "platform/NotedAppend.h"
#include "platform/Sjis.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DialogRecorder.h"

#include <sys/resource.h>
#include <unistd.h>

namespace TestSupport {
namespace {

using TohyoJournalFilesTest = TVoteTest;

const QDate kRaceDate(2024, 6, 2);
const QStringList kTwo = {NarLine(1, 3, 12), NarLine(2, 5, 6)};

void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray BetLines() { return kTwo.at(0).toLatin1() + "\r\n" + kTwo.at(1).toLatin1() + "\r\n"; }

// The vote log's lines of the two bets (as the program writes them).
QByteArray Records() {
    QByteArray bytes;
    for (const QString &r : TohyoLog::Records(false, kTwo, "00", "0", kRaceDate, kRakutenUser, 1, kVoteNow))
        bytes += Sjis::EncodeLossy(r) + "\r\n";
    return bytes;
}

// A journal noted before an append whose bytes stand in the vote log (or not), in every
// stored version: resolved from the log, nothing logged twice, a missing one appended once.
// The noted bytes hold a byte no decoding gives back, so only bytes taken as noted match.
TEST_F(TohyoJournalFilesTest, EveryVersionsNoteResolvesFromTheVoteLogAsNoted) {
    ExpectMessages();
    const QByteArray head1 = "HANAREIPENDING001,NAR,20240602143005,20240602,44,11,1,2,run*****,1,00";
    struct Case {
        const char *name;
        bool second;   // the current version (else the first, with its 15 fields)
        bool appended; // the noted bytes stand in the log
    };
    const Case cases[] = {
        {"the first version, appended", false, true},
        {"the first version, not appended", false, false},
        {"the current version, appended", true, true},
        {"the current version, not appended", true, false},
    };
    const QString log = "nar240602143005.log";
    // A record whose account byte no Shift-JIS decoding gives back as it was.
    QByteArray noted = Records();
    noted.replace("run*****", "ru\x80*****");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(TohyoDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(TohyoDir()));
        const QByteArray before = "SIRKALOG001,other\r\n";
        WriteFile(TohyoDir() + "/" + log, before + (c.appended ? noted : QByteArray()));
        QByteArray journal;
        if (c.second) {
            NotedAppend::TNote note;
            note.file = log;
            note.offset = before.size();
            note.bytes = noted;
            journal = "HANAREIPENDING002,NAR,20240602143005,20240602,44,11,1,2,run*****,1,00,LL\r\n" + BetLines() +
                      NotedAppend::Block(note);
        } else {
            journal = head1 + "," + log.toLatin1() + "," + QByteArray::number(before.size()) + ",LL,2\r\n" + BetLines() + noted;
        }
        WriteFile(TohyoDir() + "/pending-240602143005-1.jnl", journal);
        ASSERT_TRUE(TohyoJournal::FindAll(TohyoDir()).first().Readable);

        TohyoSettle::SettleAtStart(*Config, *ErrorLog);
        EXPECT_TRUE(Dialogs().messages.isEmpty());
        EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
        // Appended or not: the noted bytes once, after the other line (the one resolver
        // appends what the note holds, as the library's records have it).
        const QByteArray all = ReadFile(TohyoDir() + "/" + log);
        EXPECT_EQ(all, before + noted);
    }
}

// The child of the next test: the start under a memory cap far below what reading
// /dev/zero would take.
TEST_F(TohyoJournalFilesTest, DISABLED_StartUnderAMemoryCap) {
    if (qEnvironmentVariableIsEmpty("HANAREI_VOTE_PARENT_HOME"))
        GTEST_SKIP();
    // The cap: what the process maps now (the sanitizers' shadow included) and 256 MB more.
    QFile status("/proc/self/status");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    rlim_t mapped = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            mapped = rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) * 1024;
    }
    ASSERT_GT(mapped, 0u);
    const rlimit cap{mapped + 256u * 1024 * 1024, mapped + 256u * 1024 * 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &cap), 0);
    const QList<TTohyoJournalEntry> left = TohyoJournal::PendingAtStart(*Config, *ErrorLog);
    TChildProcess::Say(QByteArray::number(left.size()).constData());
}

// Hostile files beside a legitimate journal: a link to /dev/zero is never read, a huge file
// and garbage are set aside once with a warning that names them, and the legitimate
// journal still logs its bets.
TEST_F(TohyoJournalFilesTest, HostileJournalsAreNeverReadWholeAndAreToldAboutOnce) {
    ExpectMessages();
    ASSERT_TRUE(QDir().mkpath(TohyoDir()));
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(TohyoDir() + "/pending-240602140000-1.jnl").constData()), 0);
    {
        QFile huge(TohyoDir() + "/pending-240602140000-2.jnl");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("HANAREIPENDING002,NAR,20240602143005,20240602,44,11,1,2,run*****,1,00,\r\n");
        ASSERT_TRUE(huge.resize(qint64(2) << 30)); // 2 GB, sparse
    }
    WriteFile(TohyoDir() + "/pending-240602140000-3.jnl", QByteArray("\x00\xff garbage\r\n\r\n", 14));
    TTohyoJournalEntry good;
    good.Written = kVoteNow;
    good.RaceDate = kRaceDate;
    good.Batch = 1;
    good.Account = "run*****";
    good.Slot = 1;
    good.Marks = "00";
    good.Lines = kTwo;
    ASSERT_FALSE(TohyoJournal::Write(TohyoDir(), good).isEmpty());

    TChildProcess child("TohyoJournalFilesTest.DISABLED_StartUnderAMemoryCap",
                        {"HANAREI_VOTE_PARENT_HOME=" + Config->AppDir});
    EXPECT_TRUE(child.Said("2")); // the two set aside; the link never listed
    EXPECT_TRUE(child.Finish());
    EXPECT_EQ(child.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Files("nar*.log").size(), 1);
    EXPECT_EQ(FileLines(TohyoDir() + "/" + Files("nar*.log").first()).size(), 2);
    EXPECT_EQ(QDir(TohyoDir() + "/unreadable").entryList(QDir::Files).size(), 2);
    EXPECT_EQ(Files("pending-*.jnl"), QStringList{"pending-240602140000-1.jnl"}); // the link, left alone

    // Set aside in an earlier start: this one tells nothing, asks nothing.
    ResetDialogs();
    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0);
    EXPECT_TRUE(Dialogs().messages.isEmpty());

    // A garbage journal found by this start: one warning that names it, then never again.
    WriteFile(TohyoDir() + "/pending-240602150000-1.jnl", "HANAREIPENDING002,NAR\r\n");
    TohyoSettle::SettleAtStart(*Config, *ErrorLog);
    ASSERT_EQ(Dialogs().messages.size(), 1);
    EXPECT_TRUE(Dialogs().messages.first().text.contains("pending-240602150000-1.jnl"));
    EXPECT_TRUE(Dialogs().messages.first().text.contains("unreadable"));
    ResetDialogs();
    TohyoSettle::SettleAtStart(*Config, *ErrorLog);
    EXPECT_TRUE(Dialogs().messages.isEmpty());
}

// A placed bet whose line is damaged on the disk is shown, never dropped with the journal;
// the sound line beside it is logged by either answer.
TEST_F(TohyoJournalFilesTest, ADamagedPlacedLineIsToldNotDropped) {
    ExpectMessages();
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer);
        QDir(TohyoDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(TohyoDir()));
        WriteFile(TohyoDir() + "/pending-240602143005-1.jnl",
                  "HANAREIPENDING002,NAR,20240602143005,20240602,44,11,1,2,run*****,1,00,\r\n" +
                      kTwo.at(0).toLatin1() + "\r\n" + kTwo.at(1).left(40).toLatin1() + "\r\n");
        ResetDialogs();
        Dialogs().answer = answer;
        TohyoSettle::SettleAtStart(*Config, *ErrorLog);
        ASSERT_EQ(Dialogs().messages.size(), 1);
        const QString text = Dialogs().messages.first().text;
        EXPECT_TRUE(text.contains("控えの行が壊れていて投票ログに記録できない買い目：1点")) << text.toStdString();
        ASSERT_EQ(Files("nar*.log").size(), 1);
        EXPECT_EQ(FileLines(TohyoDir() + "/" + Files("nar*.log").first()).size(), 1);
        EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
    }
}

// The library's other hosts left pages open: the start lists each beside the journals with
// its race, bets, amount, time and account, and settles it as answered (the bridge's side
// stands in as a fake port here).
TEST_F(TohyoJournalFilesTest, TheLibrarysOpenPagesAreListedAndSettledAtTheStart) {
    ExpectMessages();
    TFakeOpenPages port;
    TOpenPage page;
    page.Path = Config->AppDir + "/IpatLog/sending-240602143005-77-1.jnl";
    page.Kind = "IPAT";
    page.Sent = kVoteNow;
    page.Yen = 2100;
    page.Account = "abc*****";
    page.Records = {"VEDEVADE001,20240602,0000,14:30,00,20240602,05,11,1,1,x,0,00007,abc*****,1",
                    "VEDEVADE001,20240602,0000,14:30,00,20240602,05,11,1,1,y,0,00014,abc*****,1"};
    port.pages = {page};
    SetOpenPagesPort(&port);
    const auto unset = qScopeGuard([] { SetOpenPagesPort(nullptr); });

    // Later: asked again at the next start.
    Dialogs().answer = QMessageBox::Cancel;
    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0);
    ASSERT_EQ(Dialogs().messages.size(), 1);
    const QString text = Dialogs().messages.first().text;
    for (const char *part : {"2024/06/02 東京 11R", "2点（合計2,100円）", "2024/06/02 14:30:05", "abc*****",
                             "sending-240602143005-77-1.jnl", "「はい」", "「いいえ」", "「キャンセル」"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    EXPECT_TRUE(port.settled.isEmpty());

    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        port.pages = {page};
        port.settled.clear();
        ResetDialogs();
        Dialogs().answer = answer;
        EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 1);
        ASSERT_EQ(port.settled.size(), 1);
        EXPECT_EQ(port.settled.first().second, answer == QMessageBox::Yes);
    }

    // Booked, and the vote log can no longer tell whether its lines are there: the user is
    // told so (no question), and the page is closed without anything logged.
    page.LogUnknowable = true;
    port.pages = {page};
    port.settled.clear();
    ResetDialogs();
    Dialogs().answer = QMessageBox::Yes;
    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 1);
    ASSERT_EQ(Dialogs().messages.size(), 1);
    const QString told = Dialogs().messages.first().text;
    for (const char *part : {"購入された投票があります", "記録されているかどうかは分かりません", "2点（合計2,100円）",
                             "IpatLog/settled"})
        EXPECT_TRUE(told.contains(QString::fromUtf8(part))) << part << "\n" << told.toStdString();
    EXPECT_FALSE(told.contains(QString::fromUtf8("「はい」")));
    ASSERT_EQ(port.settled.size(), 1);
    EXPECT_FALSE(port.settled.first().second);
}

} // namespace
} // namespace TestSupport
