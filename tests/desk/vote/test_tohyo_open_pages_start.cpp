// The pages the library's hosts left whose bets are known bought (the site confirmed them,
// the user answered "はい", a host's call kept them after -3300897), as the program's start
// finishes them through the real bridge: killed at every file-changing step of settling
// one, the next starts alone log its bets exactly once and ask nothing of a page known
// bought; one the vote log refuses now is said once and logged by the next start; and a
// start while another program holds the vote logs waits once, says so once and keeps
// everything for the next start.
#include "tests/desk/vote/support/VoteFixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "bridge/ClassIpatInFlight.h"
#include "data/ClassErrorLog.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/ClassTolvaOpenPages.h"
#include "desk/vote/UnitTohyoSettle.h"
#include "platform/FolderLock.h"
#include "platform/NotedAppend.h"
#include "platform/VoteLogNames.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DialogRecorder.h"

namespace TestSupport {
namespace {

using TohyoOpenPagesStartTest = TVoteTest;

// Two records of a page as the library's window builds them (the receipt not known).
QStringList PageRecords(int page) {
    const QString race = QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
    return {QStringLiteral("VEDEVADE001,20240602,????,??:??,00,20240602,05,%1,0,1,x,0,1,abc*****").arg(race),
            QStringLiteral("VEDEVADE001,20240602,????,??:??,01,20240602,05,%1,0,1,y,0,2,abc*****").arg(race)};
}

// How a page was left.
enum class Left {
    Confirmed, // the site's result page read, its lines not noted (a full disk)
    Unknown,   // sent, outcome unknown: the start asks, and the user answers "はい"
    Kept,      // a host's call answered -3300897: noted, nothing appended yet
};

class TPages {
public:
    explicit TPages(const QString &appDir) : appDir_(appDir) {}

    // A page left as left says, its records those of PageRecords(n).
    QString Lay(Left left, int n) const {
        IpatInFlight::TPage page;
        page.kind = QStringLiteral("IPAT");
        page.sendPath = QStringLiteral("pw_070_i.cgi");
        page.amount = 300;
        page.codes = {QStringLiteral("code1"), QStringLiteral("code2")};
        page.account = QStringLiteral("abc*****");
        page.records = PageRecords(n);
        const QString path = IpatInFlight::Write(VoteLogNames::InFlightFolder(appDir_), page, kVoteNow, nullptr);
        EXPECT_FALSE(path.isEmpty());
        if (left == Left::Confirmed) {
            EXPECT_TRUE(IpatInFlight::MarkResultRead(path));
        } else if (left == Left::Kept) {
            NotedAppend::TNote note;
            note.file = QStringLiteral("ipat240602143005.log");
            note.bytes = (PageRecords(n).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
            EXPECT_TRUE(IpatInFlight::Note(path, note, false));
        }
        return path;
    }
    // The pages' records in the vote logs, each as many times as it stands there.
    QStringList Logged() const {
        QStringList lines;
        const QString folder = VoteLogNames::Folder(appDir_);
        for (const QString &name : QDir(folder).entryList({QStringLiteral("ipat*.log")}, QDir::Files, QDir::Name)) {
            QFile f(folder + QLatin1Char('/') + name);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : f.readAll().split('\n')) {
                if (line.startsWith("VEDEVADE001") && line.contains(",????,")) // a page's, not a journal's
                    lines << QString::fromLatin1(line.trimmed());
            }
        }
        lines.sort();
        return lines;
    }
    QStringList Open() const {
        return QDir(VoteLogNames::InFlightFolder(appDir_)).entryList({QStringLiteral("sending-*.jnl")}, QDir::Files);
    }

private:
    QString appDir_;
};

QStringList Sorted(QStringList lines) {
    lines.sort();
    return lines;
}

// The child: a start of the program with the bridge's pages, the user answering "はい".
TEST_F(TohyoOpenPagesStartTest, DISABLED_StartChild) {
    if (qEnvironmentVariableIsEmpty("HANAREI_VOTE_PARENT_HOME"))
        GTEST_SKIP();
    ExpectMessages();
    TTolvaOpenPagesPort port;
    SetOpenPagesPort(&port);
    Dialogs().answer = QMessageBox::Yes;
    TohyoSettle::SettleAtStart(*Config, *ErrorLog);
    SetOpenPagesPort(nullptr);
}

// A start settling a page known bought, killed before and after each step that changes a
// file (its note renamed in, the vote log's write, the record's move among them): the next
// start alone logs the page's bets once, asking nothing unless the kill came before the
// user's answer was noted; a further start changes nothing and says nothing.
TEST_F(TohyoOpenPagesStartTest, AStartKilledAtEveryStepOfSettlingAPageIsFinishedByTheNextStart) {
    ExpectMessages();
    TTolvaOpenPagesPort port;
    SetOpenPagesPort(&port);
    const auto unset = qScopeGuard([] { SetOpenPagesPort(nullptr); });
    const TPages pages(Config->AppDir);
    QTemporaryDir scratch;
    const auto child = [&](const QString &variable, const QString &value) {
        return StartKilled("TohyoOpenPagesStartTest.DISABLED_StartChild", variable, value);
    };
    const struct {
        const char *name;
        Left left;
    } cases[] = {{"confirmed", Left::Confirmed}, {"answered yes", Left::Unknown}, {"kept after -3300897", Left::Kept}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto prepare = [&] {
            QDir(Config->AppDir + "/IpatLog").removeRecursively();
            QDir(TohyoDir()).removeRecursively();
            pages.Lay(c.left, 1);
        };
        prepare();
        const QList<QByteArray> steps =
            StartSteps("TohyoOpenPagesStartTest.DISABLED_StartChild", scratch.filePath(QString::fromLatin1(c.name) + ".steps"));
        ASSERT_GE(steps.size(), 3) << "no file-changing step counted";
        // The sweep crosses the note's rename into the record and the vote log's write.
        const QByteArray all = steps.join('\n');
        EXPECT_TRUE(all.contains(" rename ") && all.contains("/IpatLog/.sending-")) << all.toStdString();
        EXPECT_TRUE(all.contains("/TohyoLog/ipat")) << all.toStdString();
        EXPECT_EQ(pages.Logged(), Sorted(PageRecords(1)));
        EXPECT_TRUE(pages.Open().isEmpty());

        for (int n = 1; n <= steps.size(); ++n) {
            for (const char *when : {"HANAREI_KILL_AT_STEP", "HANAREI_KILL_AFTER_STEP"}) {
                SCOPED_TRACE(QString("%1=%2: %3").arg(when).arg(n).arg(QString::fromLatin1(steps.at(n - 1))).toStdString());
                prepare();
                EXPECT_TRUE(child(when, QString::number(n)));
                // Whether the killed start left the page known bought (a note, or the site's word).
                IpatInFlight::TRecord left;
                const bool open = !pages.Open().isEmpty();
                const bool known = open && IpatInFlight::ReadRecord(VoteLogNames::InFlightFolder(Config->AppDir) + "/" +
                                                                        pages.Open().first(),
                                                                    &left) == IpatInFlight::Read::Ok &&
                                   (left.noted || left.resultRead);
                // Starts only, answering "はい" to what they ask.
                for (int start = 0; start < 2; ++start) {
                    ResetDialogs();
                    Dialogs().answer = QMessageBox::Yes;
                    TohyoSettle::SettleAtStart(*Config, *ErrorLog);
                    for (const auto &m : Dialogs().messages) {
                        EXPECT_FALSE(start > 0) << "a further start said: " << m.text.toStdString();
                        EXPECT_FALSE(known && m.icon == QMessageBox::Question) << m.text.toStdString();
                        EXPECT_NE(m.icon, QMessageBox::Warning) << m.text.toStdString();
                    }
                    EXPECT_EQ(pages.Logged(), Sorted(PageRecords(1)));
                    EXPECT_TRUE(pages.Open().isEmpty()) << pages.Open().join(' ').toStdString();
                }
            }
        }
    }
}

// Pages known bought whose vote log refuses them now (a folder stands in the log's place):
// the start says once that they wait, asks nothing and shows no failure per page; they stay
// noted, and once the log can be written the next start logs each once and tells of it.
TEST_F(TohyoOpenPagesStartTest, PagesKnownBoughtThatCannotBeLoggedNowAreSaidOnceAndLoggedNextTime) {
    ExpectMessages();
    TTolvaOpenPagesPort port;
    SetOpenPagesPort(&port);
    const auto unset = qScopeGuard([] { SetOpenPagesPort(nullptr); });
    const TPages pages(Config->AppDir);
    pages.Lay(Left::Confirmed, 1);
    pages.Lay(Left::Kept, 2);
    const QString blocker = TohyoDir() + "/ipat240602143005.log";
    ASSERT_TRUE(QDir().mkpath(blocker));

    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0);
    ASSERT_EQ(Dialogs().messages.size(), 1);
    EXPECT_EQ(Dialogs().messages.first().icon, QMessageBox::Information);
    EXPECT_TRUE(Dialogs().messages.first().text.contains("他のプログラムが残した送信記録"))
        << Dialogs().messages.first().text.toStdString();
    EXPECT_EQ(pages.Open().size(), 2);
    EXPECT_TRUE(pages.Logged().isEmpty());

    ASSERT_TRUE(QDir(blocker).removeRecursively());
    ResetDialogs();
    TohyoSettle::SettleAtStart(*Config, *ErrorLog);
    ASSERT_EQ(Dialogs().messages.size(), 2);
    for (const auto &m : Dialogs().messages)
        EXPECT_TRUE(m.text.contains("投票ログに一度だけ記録しました")) << m.text.toStdString();
    EXPECT_TRUE(pages.Open().isEmpty());
    EXPECT_EQ(pages.Logged(), Sorted(PageRecords(1) + PageRecords(2)));
}

// The child of the next test: another writer of the vote logs that holds their folder.
TEST_F(TohyoOpenPagesStartTest, DISABLED_HoldTheVoteLogs) {
    if (qEnvironmentVariableIsEmpty("HANAREI_VOTE_PARENT_HOME"))
        GTEST_SKIP();
    HoldTheVoteLogsUntilReleased();
}

// Two journals with placed bets and three pages known bought, while another program holds
// the vote logs past the wait: the start waits once, says once what waits and that the next
// start or write logs it, and changes nothing; the deferred write of a vote meanwhile waits
// once as well. Once the folder is free the next start logs every bet once and tells of
// each page, asking nothing.
TEST_F(TohyoOpenPagesStartTest, AStartWaitsOnceForTheVoteLogsAndSaysSoOnce) {
    ExpectMessages();
    TTolvaOpenPagesPort port;
    SetOpenPagesPort(&port);
    const auto unset = qScopeGuard([] { SetOpenPagesPort(nullptr); });
    const TPages pages(Config->AppDir);
    QStringList booked;
    for (int batch = 1; batch <= 2; ++batch) {
        TTohyoJournalEntry e;
        e.Ipat = true;
        e.Written = kVoteNow;
        e.RaceDate = QDate(2024, 6, 2);
        e.Batch = batch;
        e.Account = "abc*****";
        e.Slot = 1;
        e.Marks = "00";
        e.Lines = {JraLine(1, batch), JraLine(2, batch + 4)};
        ASSERT_FALSE(TohyoJournal::Write(TohyoDir(), e).isEmpty());
    }
    pages.Lay(Left::Confirmed, 1);
    pages.Lay(Left::Confirmed, 2);
    pages.Lay(Left::Kept, 3);
    for (int n = 1; n <= 3; ++n)
        booked << PageRecords(n);
    const auto journals = [&] { return Files("pending-*.jnl"); };

    {
        TChildProcess holder("TohyoOpenPagesStartTest.DISABLED_HoldTheVoteLogs",
                             {"HANAREI_VOTE_PARENT_HOME=" + Config->AppDir});
        ASSERT_TRUE(holder.Said("held"));
        int waits = 0;
        TFolderLock::SetWaitHook([&](const QString &, qint64, bool done) { waits += done ? 1 : 0; });
        ResetDialogs();
        EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0);
        EXPECT_EQ(waits, 1);
        ASSERT_EQ(Dialogs().messages.size(), 1);
        const QString said = Dialogs().messages.first().text;
        EXPECT_EQ(Dialogs().messages.first().icon, QMessageBox::Information);
        for (const char *part : {"投票の控え2件", "他のプログラムが残した送信記録", "を使用中のため",
                                 "次回の起動時か次の投票の書込みで投票ログに一度だけ記録します"})
            EXPECT_TRUE(said.contains(QString::fromUtf8(part))) << part << "\n" << said.toStdString();

        TFolderLock::SetWaitHook({});
        EXPECT_EQ(journals().size(), 2);
        EXPECT_EQ(pages.Open().size(), 3);
        EXPECT_TRUE(Files("ipat*.log").isEmpty());
        TChildProcess::CreateFile(Config->AppDir + "/release");
        EXPECT_TRUE(holder.Finish());
        ASSERT_TRUE(QFile::remove(Config->AppDir + "/release"));
    }
    {
        // A vote's deferred write while the folder is held again: one wait for both journals.
        TChildProcess holder("TohyoOpenPagesStartTest.DISABLED_HoldTheVoteLogs",
                             {"HANAREI_VOTE_PARENT_HOME=" + Config->AppDir});
        ASSERT_TRUE(holder.Said("held"));
        int waits = 0;
        TFolderLock::SetWaitHook([&](const QString &, qint64, bool done) { waits += done ? 1 : 0; });
        TTohyoLogWriter writer(TohyoDir());
        QString error;
        EXPECT_EQ(TohyoJournal::WriteDeferred(TohyoDir(), writer, kVoteNow, &error), 0);
        TFolderLock::SetWaitHook({});
        EXPECT_EQ(waits, 1);
        EXPECT_TRUE(error.contains("を使用中のため")) << error.toStdString();
        EXPECT_EQ(journals().size(), 2);
        EXPECT_TRUE(Files("ipat*.log").isEmpty());
        TChildProcess::CreateFile(Config->AppDir + "/release");
        EXPECT_TRUE(holder.Finish());
    }

    ResetDialogs();
    TohyoSettle::SettleAtStart(*Config, *ErrorLog);
    ASSERT_EQ(Dialogs().messages.size(), 3); // one for each page logged
    for (const auto &m : Dialogs().messages) {
        EXPECT_EQ(m.icon, QMessageBox::Information);
        EXPECT_TRUE(m.text.contains("投票ログに一度だけ記録しました")) << m.text.toStdString();
    }
    EXPECT_TRUE(journals().isEmpty());
    EXPECT_TRUE(pages.Open().isEmpty());
    EXPECT_EQ(pages.Logged(), Sorted(booked));
    int lines = 0;
    for (const QString &name : Files("ipat*.log"))
        lines += int(FileLines(TohyoDir() + "/" + name).size());
    EXPECT_EQ(lines, 6 + 4); // the pages' and the journals' bets, each once
}

} // namespace
} // namespace TestSupport
