// Placed bets reach the vote log exactly once across a crash between any two writes: the
// journal's note of an append resolved from the vote log itself, the start-up's deferred
// write and settling "はい" killed at every file-changing step, the confirmed bets of an
// uncertain answer kept for either answer of the settling question, a full disk where the
// journal cannot take the marks, and a settled journal that cannot be moved to settled/.
#include "tests/desk/vote/support/VoteFixture.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include "data/ClassErrorLog.h"
#include "desk/history/ClassTorikomiTohyoLog.h"
#include "desk/history/UnitRirekiDayFile.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/UnitTohyoSettle.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/DurableAppend.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/NotedAppend.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TinyDisk.h"

#include <fcntl.h>

namespace TestSupport {
namespace {

using TohyoExactlyOnceTest = TVoteTest;

const QDate kRaceDate(2024, 6, 2);
// Two bets that differ, so that each can be counted.
const QStringList kTwo = {NarLine(1, 3, 12), NarLine(2, 5, 6)};

// The pending journal of the two bets (or of lines) with marks, in the vote-log folder.
TTohyoJournalEntry TwoBetJournal(const QString &folder, const QString &marks, const QStringList &lines = kTwo) {
    TTohyoJournalEntry e;
    e.Written = kVoteNow;
    e.RaceDate = kRaceDate;
    e.Batch = 1;
    e.Account = "run*****";
    e.Slot = 1;
    e.Marks = marks;
    e.Lines = lines;
    QString error;
    e.Path = TohyoJournal::Write(folder, e, &error);
    EXPECT_FALSE(e.Path.isEmpty()) << error.toStdString();
    return e;
}

// The stake fields (selection and units) of every line of the Rakuten vote logs.
QStringList LoggedBets(const QString &folder) {
    QStringList bets;
    for (const QString &name : QDir(folder).entryList({"nar*.log"}, QDir::Files, QDir::Name)) {
        QFile f(folder + "/" + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QStringList fields = CommaText::Split(QString::fromLatin1(line.trimmed()));
            if (fields.size() == 15)
                bets << fields.at(10) + "/" + fields.at(12);
        }
    }
    bets.sort();
    return bets;
}

QStringList BetsOf(const QStringList &lines) {
    QStringList bets;
    for (const QString &line : lines) {
        const QStringList fields = TohyoLog::ChihoFields(line, kRaceDate, kRakutenUser, 1, kVoteNow);
        bets << fields.at(10) + "/" + fields.at(12);
    }
    bets.sort();
    return bets;
}

// The program's next start, a second after the vote, the user giving answer to a question.
void StartASecondLater(QMessageBox::StandardButton answer = QMessageBox::NoButton) {
    Clock::SetNow(kVoteNow.addSecs(1));
    ResetDialogs();
    if (answer != QMessageBox::NoButton)
        Dialogs().answer = answer;
    TohyoSettle::SettleAtStart(*Config, *ErrorLog);
    Clock::SetNow(kVoteNow);
}

// The stake fields of the bets the fold put in the history's day file of the race day.
QStringList FoldedBets(const QString &folder) {
    QStringList bets;
    for (const QByteArray &line : RirekiDayFile::ReadLines(folder + "/2024/06/sknar20240602.txt")) {
        const QStringList fields = CommaText::Split(QString::fromLatin1(line));
        bets << fields.value(10) + "/" + fields.value(12);
    }
    bets.sort();
    return bets;
}

// A writer of the vote log killed part-way through its append: the note whole in the
// journal, then only the first cut bytes of the append on the disk.
TTohyoLogWriter::AppendFunction TornAfter(qsizetype cut) {
    return [cut](const QString &folder, const QString &file, const QByteArray &written, QString *,
                 const NotedAppend::Noter &note, const TFolderLock *) {
        QFile f(folder + "/" + file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        NotedAppend::TNote n;
        n.file = file;
        n.offset = f.size();
        n.bytes = written;
        EXPECT_TRUE(FileWrite::Identity(f.handle(), &n.device, &n.inode, &n.born));
        EXPECT_TRUE(note(n));
        f.write(written.left(cut));
        return DurableAppend::Result::Torn;
    };
}

// A noted append, then a crash at one point of it: recovery reads the outcome from the vote
// log itself, whatever another writer did to the file meanwhile.
TEST_F(TohyoExactlyOnceTest, ANotedAppendIsResolvedFromTheVoteLog) {
    ExpectMessages();
    struct Case {
        const char *name;
        bool appended;                     // the append happened before the crash
        const char *afterwards;            // what happened to the vote log then
        QMessageBox::StandardButton answer; // to a question, if one comes
        int questions;
        int logged; // bets in the vote logs at the end
    };
    const Case cases[] = {
        {"killed after the append", true, "", QMessageBox::Cancel, 0, 2},
        {"killed before the append", false, "", QMessageBox::Cancel, 0, 2},
        {"killed before the append, another writer appended since", false, "other", QMessageBox::Cancel, 0, 2},
        // The vote log can no longer tell: the user is told the bets were bought and may not
        // be in the history, and nothing appends them again (the lines were appended once).
        {"killed after the append, the log taken away: told, whatever the answer", true, "gone", QMessageBox::Yes, 1, 0},
        {"killed after the append, the log taken away: told, answered no", true, "gone", QMessageBox::No, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(TohyoDir()).removeRecursively();
        TTohyoJournalEntry e = TwoBetJournal(TohyoDir(), "00");
        // The crash: the note is on the disk, the append made or not, nothing after it.
        TTohyoLogWriter crashing(TohyoDir(), [&](const QString &folder, const QString &file, const QByteArray &bytes,
                                                 QString *error, const NotedAppend::Noter &note, const TFolderLock *) {
            if (c.appended)
                NotedAppend::Append(folder, file, bytes, note, error);
            else
                NotedAppend::Append(folder, file, bytes, [&](const NotedAppend::TNote &n) { return note(n) && false; }, error);
            return DurableAppend::Result::Torn; // never tried again
        });
        const QStringList records = TohyoLog::Records(false, kTwo, "00", "0", kRaceDate, kRakutenUser, 1, kVoteNow);
        EXPECT_FALSE(TohyoJournal::Log(e, "LL", records, crashing, kVoteNow));
        ASSERT_EQ(TohyoJournal::FindAll(TohyoDir()).first().Intent.file, "nar240602143005.log");
        const QString log = TohyoDir() + "/nar240602143005.log";
        EXPECT_EQ(LoggedBets(TohyoDir()).size(), c.appended ? 2 : 0);
        if (QByteArray(c.afterwards) == "other") {
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(TohyoLog::Records(false, {NarLine(9, 1, 2)}, "0", "0", kRaceDate, "hst", 0, kVoteNow).first().toLatin1() +
                    "\r\n");
        } else if (QByteArray(c.afterwards) == "gone") {
            ASSERT_TRUE(QFile::remove(log));
        }

        // The next start, a second later.
        StartASecondLater(c.answer);
        ASSERT_EQ(Dialogs().messages.size(), c.questions);
        if (QByteArray(c.afterwards) == "gone") {
            const QString told = Dialogs().messages.first().text;
            EXPECT_TRUE(told.contains("購入済みで、投票ログに記録されたかどうか分からない買い目：2点")) << told.toStdString();
            EXPECT_FALSE(told.contains("結果不明")) << told.toStdString();
        }
        QStringList expected = c.logged ? BetsOf(kTwo) : QStringList();
        if (QByteArray(c.afterwards) == "other")
            expected = BetsOf(kTwo + QStringList{NarLine(9, 1, 2)});
        EXPECT_EQ(LoggedBets(TohyoDir()), expected);
        EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
        // Once more: nothing is logged again, nothing asked.
        ResetDialogs();
        TohyoSettle::SettleAtStart(*Config, *ErrorLog);
        EXPECT_TRUE(Dialogs().messages.isEmpty());
        EXPECT_EQ(LoggedBets(TohyoDir()), expected);
    }
}

// A vote killed inside its append (the write cut inside its first record, at every byte of
// its end from the account on and every eighth byte before it, or inside its second), then
// a library host's append that ends the fragment, then the next start and the fold: each
// placed bet is in the history once, the fragment never, and nothing is asked (the vote log
// tells which records stand whole). The history's own table cuts at every byte.
TEST_F(TohyoExactlyOnceTest, AnAppendTornByACrashIsLoggedOnceAtTheNextStart) {
    ExpectMessages();
    const QStringList records = TohyoLog::Records(false, kTwo, "00", "0", kRaceDate, kRakutenUser, 1, kVoteNow);
    const QByteArray bytes = (records.join("\r\n") + "\r\n").toLatin1();
    const qsizetype first = records.first().size() + 2;
    const QByteArray other =
        TohyoLog::Records(false, {NarLine(9, 1, 2)}, "0", "0", kRaceDate, "hst", 0, kVoteNow).first().toLatin1() + "\r\n";
    QList<qsizetype> cuts;
    const qsizetype account = records.first().indexOf("run*****");
    ASSERT_GT(account, 0);
    for (qsizetype cut = 0; cut <= first; ++cut) {
        if (cut >= account || cut % 8 == 0)
            cuts << cut;
    }
    cuts << first + 1 << (first + bytes.size()) / 2 << bytes.size() - 2 << bytes.size() - 1;
    for (const qsizetype cut : cuts) {
        SCOPED_TRACE(cut);
        QDir(TohyoDir()).removeRecursively();
        TTohyoJournalEntry e = TwoBetJournal(TohyoDir(), "00");
        // The note whole in the journal, then a crash cuts the write after cut bytes.
        TTohyoLogWriter torn(TohyoDir(), TornAfter(cut));
        EXPECT_FALSE(TohyoJournal::Log(e, "LL", records, torn, kVoteNow));
        ASSERT_EQ(NotedAppend::Append(TohyoDir(), "nar240602143005.log", other, {}), DurableAppend::Result::Written);

        StartASecondLater();
        EXPECT_TRUE(Dialogs().messages.isEmpty());
        EXPECT_TRUE(Files("pending-*.jnl").isEmpty());

        ASSERT_EQ(TorikomiTohyoLog(TohyoDir(), *ErrorLog), 0);
        EXPECT_EQ(FoldedBets(TohyoDir()), BetsOf(kTwo + QStringList{NarLine(9, 1, 2)}));
        const bool fragment = cut != 0 && cut != first;
        EXPECT_EQ(RirekiDayFile::ReadLines(TohyoDir() + "/" + TTorikomiTohyoLog::AsideName()).size(), fragment ? 1 : 0);
    }
}

// A vote of three bets killed right after one of its records (or before its first): the
// log ends at a line end, no fragment to mark. Another writer then appends the very record
// that comes next (the same bet of the same account in the same second). The next start and
// the fold: the history holds the vote's three bets and the other writer's once each, the
// same bet twice, and nothing is asked.
TEST_F(TohyoExactlyOnceTest, AVoteTornAtARecordsEndAndAnotherWritersSameRecordAreBothLogged) {
    ExpectMessages();
    const QStringList three = kTwo + QStringList{NarLine(3, 1, 2)};
    const QStringList records = TohyoLog::Records(false, three, "000", "0", kRaceDate, kRakutenUser, 1, kVoteNow);
    const QByteArray bytes = (records.join("\r\n") + "\r\n").toLatin1();
    qsizetype cut = 0;
    for (int torn = 0; torn < records.size(); ++torn) {
        SCOPED_TRACE(torn);
        QDir(TohyoDir()).removeRecursively();
        TTohyoJournalEntry e = TwoBetJournal(TohyoDir(), "000", three);
        TTohyoLogWriter killed(TohyoDir(), TornAfter(cut));
        EXPECT_FALSE(TohyoJournal::Log(e, "LLL", records, killed, kVoteNow));
        ASSERT_EQ(NotedAppend::Append(TohyoDir(), "nar240602143005.log", records.at(torn).toLatin1() + "\r\n", {}),
                  DurableAppend::Result::Written);

        StartASecondLater();
        EXPECT_TRUE(Dialogs().messages.isEmpty());
        EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
        ASSERT_EQ(TorikomiTohyoLog(TohyoDir(), *ErrorLog), 0);
        EXPECT_EQ(FoldedBets(TohyoDir()), BetsOf(three + QStringList{three.at(torn)}));
        cut += records.at(torn).size() + 2;
    }
}

// The child of the next test: another writer of the vote logs that holds their folder.
TEST_F(TohyoExactlyOnceTest, DISABLED_HoldTheVoteLogs) {
    if (qEnvironmentVariableIsEmpty("HANAREI_VOTE_PARENT_HOME"))
        GTEST_SKIP();
    HoldTheVoteLogsUntilReleased();
}

// A vote killed right after its append; a start while another writer holds the vote logs
// past the wait (said while it waits, and once after it), then a start with the folder
// free: the note is kept as it is, nothing is asked, and the two bets stand in the vote log
// once.
TEST_F(TohyoExactlyOnceTest, ANoteThatCannotBeReadNowWaitsForTheNextStart) {
    ExpectMessages();
    TTohyoJournalEntry e = TwoBetJournal(TohyoDir(), "00");
    TTohyoLogWriter killed(TohyoDir(), [&](const QString &folder, const QString &file, const QByteArray &bytes,
                                           QString *error, const NotedAppend::Noter &note, const TFolderLock *) {
        NotedAppend::Append(folder, file, bytes, note, error);
        return DurableAppend::Result::Torn; // nothing after the append
    });
    EXPECT_FALSE(TohyoJournal::Log(e, "LL", TohyoLog::Records(false, kTwo, "00", "0", kRaceDate, kRakutenUser, 1, kVoteNow),
                                   killed, kVoteNow));
    const QByteArray journal = [&] {
        QFile f(e.Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(journal.contains("NOTEDAPPEND001,nar240602143005.log,0,"));

    Clock::SetNow(kVoteNow.addSecs(1));
    {
        TChildProcess holder("TohyoExactlyOnceTest.DISABLED_HoldTheVoteLogs", {"HANAREI_VOTE_PARENT_HOME=" + Config->AppDir});
        ASSERT_TRUE(holder.Said("held"));
        int waits = 0;
        bool ended = false;
        TFolderLock::SetWaitHook([&](const QString &folder, qint64, bool done) {
            EXPECT_EQ(folder, TohyoDir());
            waits += done ? 0 : 1;
            ended = ended || done;
        });
        ResetDialogs();
        EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0);
        TFolderLock::SetWaitHook({});
        EXPECT_GT(waits, 100); // told all along the wait, from its first moments
        EXPECT_TRUE(ended);
        // Said once, asking nothing: what waits, and that the next start or write logs it.
        ASSERT_EQ(Dialogs().messages.size(), 1);
        EXPECT_EQ(Dialogs().messages.first().icon, QMessageBox::Information);
        EXPECT_TRUE(Dialogs().messages.first().text.contains("投票の控え1件")) << Dialogs().messages.first().text.toStdString();
        // The journal as the killed vote left it.
        QFile f(e.Path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), journal);
        TChildProcess::CreateFile(Config->AppDir + "/release");
        EXPECT_TRUE(holder.Finish());
    }
    ResetDialogs();
    TohyoSettle::SettleAtStart(*Config, *ErrorLog);
    Clock::SetNow(kVoteNow);
    EXPECT_TRUE(Dialogs().messages.isEmpty());
    EXPECT_EQ(LoggedBets(TohyoDir()), BetsOf(kTwo));
    EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
}

// A Rakuten vote while another writer holds the vote logs past the wait: the log is waited
// for once (never a second time over the same lines), the bets stay in the journal for the
// next write, and the end-of-vote message says in Japanese that another program holds the
// vote logs and what happens to the bets. Once the folder is free the next write logs them
// once.
TEST_F(TohyoExactlyOnceTest, AVoteWhoseLogIsHeldPastTheWaitWaitsOnceAndSaysWhy) {
    ASSERT_TRUE(QDir().mkpath(TohyoDir()));
    TChildProcess holder("TohyoExactlyOnceTest.DISABLED_HoldTheVoteLogs", {"HANAREI_VOTE_PARENT_HOME=" + Config->AppDir});
    ASSERT_TRUE(holder.Said("held"));
    int waits = 0;
    TFolderLock::SetWaitHook([&](const QString &, qint64, bool done) { waits += done ? 1 : 0; });
    TTohyoSummary s;
    {
        TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
        s = kaime.RakutenTohyo(Lines([](int u) { return NarLine(u, 3, 12); }, 2, 1, 3000), kRaceDate);
        gateway_->Logout();
    }
    TFolderLock::SetWaitHook({});
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::LogFailed);
    EXPECT_EQ(s.PlacedCount, 2);
    const QString text = s.Text();
    EXPECT_TRUE(text.contains("他のプログラム（この投票ライブラリを使う投票ソフトなど）が " + TohyoDir() +
                              " を使用中のため、30秒待っても使えませんでした。そのプログラムの処理が終わるまでお待ち下さい"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("書けなかった買い目は投票の控えに残し、次の書込みで記録します")) << text.toStdString();
    EXPECT_FALSE(text.contains("process")) << text.toStdString();
    EXPECT_TRUE(LoggedBets(TohyoDir()).isEmpty());
    ASSERT_EQ(Files("pending-*.jnl").size(), 1);
    EXPECT_EQ(TohyoJournal::FindAll(TohyoDir()).first().Count("0"), 2);

    TChildProcess::CreateFile(Config->AppDir + "/release");
    ASSERT_TRUE(holder.Finish());
    TTohyoLogWriter writer(TohyoDir());
    EXPECT_EQ(TohyoJournal::WriteDeferred(TohyoDir(), writer, kVoteNow.addSecs(1)), 2);
    EXPECT_EQ(LoggedBets(TohyoDir()).size(), 2);
    EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
}

// A journal an earlier version wrote (no note, or not even marks) is read as before.
TEST_F(TohyoExactlyOnceTest, AJournalOfAnEarlierVersionIsStillRead) {
    ASSERT_TRUE(QDir().mkpath(TohyoDir()));
    const auto write = [&](const QString &name, const QByteArray &head) {
        QFile f(TohyoDir() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head + "\r\n" + kTwo.at(0).toLatin1() + "\r\n" + kTwo.at(1).toLatin1() + "\r\n");
    };
    write("pending-240602143005-1.jnl", "HANAREIPENDING001,NAR,20240602143005,20240602,44,11,1,2,run*****,1,00");
    write("pending-240602143005-2.jnl", "HANAREIPENDING001,NAR,20240602143005,20240602,44,11,2,2");
    const QList<TTohyoJournalEntry> all = TohyoJournal::FindAll(TohyoDir());
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all.at(0).Readable);
    EXPECT_TRUE(all.at(0).Deferred());
    EXPECT_TRUE(all.at(1).Readable);
    EXPECT_EQ(all.at(1).Count("?"), 2);
    TTohyoLogWriter writer(TohyoDir());
    EXPECT_EQ(TohyoJournal::WriteDeferred(TohyoDir(), writer, kVoteNow), 2);
    EXPECT_EQ(LoggedBets(TohyoDir()), BetsOf(kTwo));
    EXPECT_EQ(Files("pending-*.jnl").size(), 1); // the one without marks waits for the user
}

// The child of the next test: the start of the program, in a process of its own, with the
// kill point its parent set.
TEST_F(TohyoExactlyOnceTest, DISABLED_StartChild) {
    if (qEnvironmentVariableIsEmpty("HANAREI_VOTE_PARENT_HOME"))
        GTEST_SKIP();
    ExpectMessages();
    Dialogs().answer = QMessageBox::Yes;
    TohyoSettle::SettleAtStart(*Config, *ErrorLog);
}

// The start-up's deferred write and settling "はい" killed before and after every step that
// changes a file: after the next start each bet the service booked is logged once.
TEST_F(TohyoExactlyOnceTest, TheStartKilledAtEveryStepLogsEachBetOnce) {
    ExpectMessages();
    QTemporaryDir scratch;
    const auto child = [&](const QString &variable, const QString &value) {
        return StartKilled("TohyoExactlyOnceTest.DISABLED_StartChild", variable, value);
    };
    struct Case {
        const char *name;
        const char *marks; // of the journal the earlier vote left
    };
    const Case cases[] = {
        {"deferred write", "00"},   // placed, the vote log refused them
        {"settling yes", ""},       // sent, no answer
        {"settling yes, one logged", "L?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto prepare = [&] {
            QDir(TohyoDir()).removeRecursively();
            TwoBetJournal(TohyoDir(), c.marks);
            if (QByteArray(c.marks) == "L?") { // the first bet already in the vote log
                TTohyoLogWriter w(TohyoDir());
                EXPECT_TRUE(w.Write(false, TohyoLog::Records(false, kTwo, "0", "0", kRaceDate, kRakutenUser, 1,
                                                             kVoteNow.addSecs(-60)),
                                    kVoteNow.addSecs(-60)));
            }
        };
        prepare();
        const QList<QByteArray> steps =
            StartSteps("TohyoExactlyOnceTest.DISABLED_StartChild", scratch.filePath(QString::fromLatin1(c.name) + ".steps"));
        ASSERT_GE(steps.size(), 3) << "no file-changing step counted";
        EXPECT_EQ(LoggedBets(TohyoDir()), BetsOf(kTwo));

        for (int n = 1; n <= steps.size(); ++n) {
            for (const char *when : {"HANAREI_KILL_AT_STEP", "HANAREI_KILL_AFTER_STEP"}) {
                SCOPED_TRACE(QString("%1=%2: %3").arg(when).arg(n).arg(QString::fromLatin1(steps.at(n - 1))).toStdString());
                prepare();
                EXPECT_TRUE(child(when, QString::number(n)));
                // The next start, a second later, settled as the service's record says.
                StartASecondLater(QMessageBox::Yes);
                EXPECT_EQ(LoggedBets(TohyoDir()), BetsOf(kTwo));
                EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
            }
        }
    }
}

// An answer uncertain as a whole that names bets placed, while the vote log refuses them:
// the journal keeps them, and either answer of the settling question logs them.
TEST_F(TohyoExactlyOnceTest, ConfirmedBetsOfAnUncertainAnswerSurviveEitherAnswer) {
    ExpectMessages();
    struct Case {
        QMessageBox::StandardButton answer;
        int logged;
    };
    for (const Case &c : {Case{QMessageBox::Yes, 50}, Case{QMessageBox::No, 25}}) {
        SCOPED_TRACE(c.logged);
        QDir(TohyoDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(TohyoDir() + "/ipat240602143005.log")); // a folder in the file's place
        TIpatBetResult r;
        r.Code = -3300898;
        r.Marks = QString(25, '0') + QString(25, '?');
        ipat_.Answers = {r};
        TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &ipat_);
        const TTohyoSummary s = kaime.IpatTohyo(Lines([](int u) { return JraLine(u); }, 50, 1, 2700), kRaceDate);
        EXPECT_EQ(s.Result, TTohyoSummary::Stop::Uncertain);
        EXPECT_EQ(s.PlacedCount, 25);
        EXPECT_TRUE(s.Text().contains("どちらの答えでも記録します")) << s.Text().toStdString();
        EXPECT_FALSE(s.Text().contains("次の書込みで記録します")) << s.Text().toStdString();
        const QList<TTohyoJournalEntry> left = TohyoJournal::FindAll(TohyoDir());
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(left.first().Count("0"), 25);
        EXPECT_EQ(left.first().Count("?"), 25);

        ASSERT_TRUE(QDir(TohyoDir() + "/ipat240602143005.log").removeRecursively());
        ResetDialogs();
        Dialogs().answer = c.answer;
        EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 1);
        int logged = 0;
        for (const QString &name : Files("ipat*.log"))
            logged += int(FileLines(TohyoDir() + "/" + name).size());
        EXPECT_EQ(logged, c.logged);
    }
}

// A full disk once the service answered. With no room for anything the end-of-vote message
// promises nothing it cannot keep and shows the bets; with room for the journal's marks
// (not for its note of the append) the marks keep them for the next write.
TEST_F(TohyoExactlyOnceTest, AFullDiskAfterTheAnswerKeepsTheConfirmedBetsWhereItCan) {
    struct Case {
        const char *name;
        qint64 room; // bytes left once the service answered
        bool kept;   // the journal keeps the marks
    };
    const Case cases[] = {{"no room at all", 0, false}, {"room for the marks alone", 8192, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(TohyoDir()).removeRecursively();
        TTinyDisk disk(TohyoDir(), 64 * 1024);
        TINY_DISK_OR_SKIP(disk);
        TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
        kaime.SetAfterAnswer([&](int) {
            disk.FillUp();
            if (c.room == 0)
                return;
            disk.Free();
            QFile ballast(TohyoDir() + "/ballast");
            ASSERT_TRUE(ballast.open(QIODevice::WriteOnly));
            ASSERT_TRUE(ballast.resize(QStorageInfo(TohyoDir()).bytesAvailable() - c.room));
            ASSERT_EQ(::posix_fallocate(ballast.handle(), 0, ballast.size()), 0);
        });
        // 50 bets: the journal with its note takes three pages of the disk, its marks one.
        const TTohyoSummary s = kaime.RakutenTohyo(Lines([](int u) { return NarLine(u); }, 50, 3, 3000), kRaceDate);
        gateway_->Logout();
        EXPECT_EQ(s.Result, TTohyoSummary::Stop::LogFailed) << s.Text().toStdString();
        EXPECT_EQ(s.PlacedCount, 50);
        EXPECT_TRUE(LoggedBets(TohyoDir()).isEmpty());
        const QString text = s.Text();
        EXPECT_EQ(text.contains("次の書込みで記録します"), c.kept) << text.toStdString();
        EXPECT_EQ(text.contains("まだどこにも記録されていません"), !c.kept) << text.toStdString();
        EXPECT_EQ(text.count("2024/06/02 大井 11R ワイド  3-12 300円"), c.kept ? 0 : 50) << text.toStdString();
        // The journal: the marks, or as the send left it (asked about at the next start).
        ASSERT_EQ(Files("pending-*.jnl").size(), 1);
        const TTohyoJournalEntry left = TohyoJournal::FindAll(TohyoDir()).first();
        EXPECT_EQ(left.Count("0"), c.kept ? 50 : 0);
        EXPECT_EQ(left.Marks.isEmpty(), !c.kept);
        if (c.kept) {
            // The next write, once the disk has room, logs them once.
            QFile::remove(TohyoDir() + "/ballast");
            disk.Free();
            TTohyoLogWriter writer(TohyoDir());
            EXPECT_EQ(TohyoJournal::WriteDeferred(TohyoDir(), writer, kVoteNow.addSecs(1)), 50);
            EXPECT_EQ(LoggedBets(TohyoDir()).size(), 50);
        }
    }
}

// An answer logs what it says, but settled/ cannot be made (a file of that name): the
// journal stays where it is, closed, the user is told what the answer logged and why the
// journal stays, and no later start asks about it. "いいえ" with no bet confirmed logs
// nothing, and its message does not say it did.
TEST_F(TohyoExactlyOnceTest, ASettledJournalThatCannotBeMovedIsNotAskedAgain) {
    ExpectMessages();
    struct Case {
        const char *name;
        const char *marks;
        QMessageBox::StandardButton answer;
        int logged;
        const char *said;
    };
    const Case cases[] = {
        {"yes", "0?", QMessageBox::Yes, 2, "買い目は投票ログに記録しましたが"},
        {"no, one bet confirmed", "0?", QMessageBox::No, 1, "購入が確認された1点だけを投票ログに記録しましたが"},
        {"no, none confirmed", "??", QMessageBox::No, 0, "投票ログには何も記録していませんが"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(TohyoDir()).removeRecursively();
        ResetDialogs();
        TwoBetJournal(TohyoDir(), c.marks);
        QFile blocker(TohyoDir() + "/settled");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Dialogs().answer = c.answer;
        EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 1);
        ASSERT_EQ(Dialogs().messages.size(), 2); // the question, then why the journal stays
        const QString why = Dialogs().messages.at(1).text;
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.said))) << why.toStdString();
        EXPECT_EQ(why.contains("記録しました"), c.logged > 0) << why.toStdString();
        EXPECT_TRUE(why.contains("a file of that name")) << why.toStdString();
        EXPECT_TRUE(why.contains("次回からはお尋ねしません")) << why.toStdString();
        const QStringList logged = c.answer == QMessageBox::Yes ? BetsOf(kTwo) : BetsOf(kTwo.mid(0, c.logged));
        EXPECT_EQ(LoggedBets(TohyoDir()), logged);
        ASSERT_EQ(Files("pending-*.jnl").size(), 1);
        EXPECT_TRUE(TohyoJournal::FindAll(TohyoDir()).first().Closed());

        for (int start = 0; start < 2; ++start) {
            ResetDialogs();
            EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0);
            EXPECT_TRUE(Dialogs().messages.isEmpty());
        }
        EXPECT_EQ(LoggedBets(TohyoDir()), logged);

        // Once settled/ can be made, the closed journal goes there at the next start.
        ASSERT_TRUE(QFile::remove(TohyoDir() + "/settled"));
        TohyoSettle::SettleAtStart(*Config, *ErrorLog);
        EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
        EXPECT_EQ(QDir(TohyoDir() + "/settled").entryList(QDir::Files).size(), 1);
    }
}

} // namespace
} // namespace TestSupport
