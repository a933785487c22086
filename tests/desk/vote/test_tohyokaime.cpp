// The vote sender: batches of 50, the Rakuten session rule, the IPAT session-cache guard,
// one vote at a time, and the pending journal that keeps every batch whose outcome was not
// logged (a raising service, a process killed after the answer) for the next start's report.
#include "tests/desk/vote/support/VoteFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <stdexcept>
#include <unistd.h>

#include "data/ClassErrorLog.h"
#include "desk/vote/ClassTohyoButton.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/UnitTohyoSettle.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "desk/vote/ClassTohyoLog.h"
#include "platform/BusyState.h"
#include "platform/Clock.h"
#include "tests/support/DialogRecorder.h"

namespace TestSupport {
namespace {

const QDate kRaceDate(2024, 6, 2);

QStringList NarLines(int n, int units = 1) { return Lines([](int u) { return NarLine(u); }, n, units, 3000); }
QStringList JraLines(int n, int units = 1) { return Lines([](int u) { return JraLine(u); }, n, units, 2700); }

QStringList VoteCalls(const QStringList &calls) {
    QStringList out;
    for (const QString &c : calls) {
        if (c.startsWith("Vote") || c.startsWith("Login") || c.startsWith("Logout"))
            out << c;
    }
    return out;
}

using TohyoKaimeTest = TVoteTest;

TEST_F(TohyoKaimeTest, RakutenSendsBatchesOfFiftyAndKeepsTheSession) {
    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
    const TTohyoSummary s = kaime.RakutenTohyo(NarLines(120), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::Complete) << s.Text().toStdString();
    EXPECT_EQ(s.PlacedCount, 120);
    EXPECT_EQ(s.PlacedYen, 12000);
    // A login before every batch; the open login of the service is ended and made again.
    EXPECT_EQ(VoteCalls(fake_.Calls()),
              QStringList({"Login(" + kRakutenUser + ")", "Vote(50 lines)", "Login(" + kRakutenUser + ")", "Logout()",
                           "Login(" + kRakutenUser + ")", "Vote(50 lines)", "Login(" + kRakutenUser + ")", "Logout()",
                           "Login(" + kRakutenUser + ")", "Vote(20 lines)"}));
    EXPECT_TRUE(Config->RakutenLoginOpen);
    EXPECT_EQ(Config->RakutenLoginCodes, Config->ActiveRakutenCodes);
    EXPECT_EQ(kaime.Kekka().size(), 60);
    EXPECT_EQ(kaime.Kekka().at(2).Marks, QString(20, '0'));
    EXPECT_TRUE(Files("pending-*").isEmpty());
    EXPECT_TRUE(s.Text().contains("120点（合計12,000円）")) << s.Text().toStdString();
    EXPECT_TRUE(ErrorLog->ShowErrorDialog);
}

TEST_F(TohyoKaimeTest, SessionRuleAfterEachVote) {
    struct Case {
        const char *name;
        TFakeVoteAnswer answer;
        bool open;
        TTohyoSummary::Stop stop;
        int logged;
        int votes;
    };
    const QString placed49 = QString(49, '0') + "1";
    const Case cases[] = {
        // Nothing bought, but the third digit 8 keeps the login.
        {"-10800, nothing bought", {-10800, 0, 5, 9000, QString(50, '1')}, true, TTohyoSummary::Stop::NothingBought, 0, 1},
        // Bought with an error code: logged, logged out, the next batch logs in again.
        {"-10900, bought", {-10900, 4900, 5, 9000, placed49}, true, TTohyoSummary::Stop::Complete, 49 + 10, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(TohyoDir()).removeRecursively();
        ErrorLog->Lines.clear();
        fake_.ClearCalls();
        Config->RakutenLoginOpen = false;
        fake_.QueueVote(c.answer);
        TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
        const TTohyoSummary s = kaime.RakutenTohyo(NarLines(60), kRaceDate);
        EXPECT_EQ(s.Result, c.stop) << s.Text().toStdString();
        EXPECT_EQ(fake_.CallCount("Vote"), c.votes);
        EXPECT_EQ(Config->RakutenLoginOpen, c.open);
        const QStringList logs = Files("nar*.log");
        EXPECT_EQ(logs.isEmpty() ? 0 : FileLines(TohyoDir() + "/" + logs.first()).size(), c.logged);
        EXPECT_TRUE(Files("pending-*").isEmpty());
        if (c.answer.code == -10800) {
            EXPECT_EQ(Config->RakutenLoginCodes, Config->ActiveRakutenCodes);
            EXPECT_TRUE(LogText().contains("エラー : -10800\r\n処理 : 馬券ナビゲーション - 楽天投票")) << LogText().toStdString();
            EXPECT_TRUE(s.Text().contains("1回目の送信（50点、合計5,000円）は購入されず")) << s.Text().toStdString();
        } else {
            const QStringList calls = VoteCalls(fake_.Calls());
            EXPECT_EQ(calls.mid(0, 4), QStringList({"Login(" + kRakutenUser + ")", "Vote(50 lines)", "Logout()",
                                                    "Login(" + kRakutenUser + ")"}));
        }
        gateway_->Logout();
    }
}

TEST_F(TohyoKaimeTest, AnAccountChangeLogsOutFirstAndAFailedLoginStops) {
    Config->RakutenLoginOpen = true;
    Config->RakutenLoginCodes = {"someone-else", "x", "1"};
    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
    kaime.RakutenTohyo(NarLines(1), kRaceDate);
    EXPECT_EQ(VoteCalls(fake_.Calls()).mid(0, 3),
              QStringList({"Logout()", "Login(" + kRakutenUser + ")", "Vote(1 lines)"}));

    // A refused login: one error entry, nothing sent, no journal left.
    gateway_->Logout();
    fake_.ClearCalls();
    fake_.Answer("Login", -301);
    const TTohyoSummary s = kaime.RakutenTohyo(NarLines(3), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::LoginFailed);
    EXPECT_EQ(fake_.CallCount("Vote"), 0);
    EXPECT_TRUE(LogText().contains("エラー : -301\r\n処理 : 馬券ナビゲーション - 楽天ログイン")) << LogText().toStdString();
    EXPECT_TRUE(Files("pending-*").isEmpty());
    EXPECT_TRUE(s.Text().contains("ログインできず")) << s.Text().toStdString();
}

// The bets the answer marks "0" are logged at once; every other line is uncertain, kept in
// the journal for the user, and nothing is sent again.
TEST_F(TohyoKaimeTest, AnAnswerThatDoesNotAddUpIsUncertainAndNeverResent) {
    struct Case {
        const char *name;
        TFakeVoteAnswer answer;
        int logged;    // bets in the vote log at once
        int uncertain; // bet lines in the error log as uncertain (and "?" in the journal)
    };
    const Case cases[] = {
        {"total is not the sum of the placed stakes", {0, 900, 5, 9000, QString(50, '0')}, 50, 0},
        {"marks of the wrong length", {0, 4900, 5, 9000, QString(49, '0')}, 0, 50},
        {"nothing bought yet a bet marked placed", {0, 0, 5, 9000, "0" + QString(49, '1')}, 1, 49},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(TohyoDir()).removeRecursively();
        ErrorLog->Lines.clear();
        fake_.ClearCalls();
        fake_.QueueVote(c.answer);
        TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
        const TTohyoSummary s = kaime.RakutenTohyo(NarLines(55), kRaceDate);
        EXPECT_EQ(s.Result, TTohyoSummary::Stop::Uncertain);
        EXPECT_EQ(fake_.CallCount("Vote"), 1); // the second batch is not sent either
        EXPECT_EQ(s.PlacedCount, c.logged);
        const QStringList logs = Files("nar*.log");
        EXPECT_EQ(logs.isEmpty() ? 0 : FileLines(TohyoDir() + "/" + logs.first()).size(), c.logged);
        // A journal stays while a line is open; its logged lines are marked so.
        const QList<TTohyoJournalEntry> left = TohyoJournal::FindAll(TohyoDir());
        ASSERT_EQ(left.size(), c.uncertain > 0 ? 1 : 0);
        if (c.uncertain > 0) {
            EXPECT_EQ(left.first().Count("?"), c.uncertain);
            EXPECT_EQ(left.first().Count("L"), c.logged);
        }
        // Every open line is in the error log as uncertain, and the user is told.
        EXPECT_EQ(LogText().count(NarLine(1)), c.uncertain) << LogText().toStdString();
        EXPECT_TRUE(LogText().contains("結果不確定"));
        EXPECT_TRUE(s.Text().contains("再送信はしません")) << s.Text().toStdString();
        EXPECT_TRUE(s.Text().contains("楽天競馬の投票履歴")) << s.Text().toStdString();
        gateway_->Logout();
    }
}

TEST_F(TohyoKaimeTest, AServiceThatRaisesAfterPlacingLeavesAJournalForTheNextStart) {
    TestSupport::ExpectMessages();
    TRaisingRakutenPort raising(*rakuten_);
    raising.RaiseAt = 2;
    TTohyoKaime kaime(*Config, *ErrorLog, &raising, nullptr);
    const TTohyoSummary s = kaime.RakutenTohyo(NarLines(70, 2), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::Uncertain);
    EXPECT_EQ(s.PlacedCount, 50);
    EXPECT_EQ(fake_.Placed().size(), 70); // the service did place the second batch
    EXPECT_EQ(FileLines(TohyoDir() + "/" + Files("nar*.log").value(0)).size(), 50);
    ASSERT_EQ(Files("pending-*.jnl").size(), 1);
    EXPECT_FALSE(Config->RakutenLoginOpen);

    // The next start reports it (race, number of bets, what to check) and keeps it.
    delete ErrorLog;
    ErrorLog = new TErrorLog;
    ResetDialogs();
    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0); // answered "later"
    ASSERT_EQ(Dialogs().messages.size(), 1);
    const QString report = Dialogs().messages.first().text;
    for (const char *part : {"2024/06/02", "11R", "20点（合計4,000円）", "楽天競馬の投票履歴", "再送信はしません"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(part))) << part << "\n" << report.toStdString();
    EXPECT_EQ(Files("pending-*.jnl").size(), 1);
    EXPECT_EQ(fake_.CallCount("Vote"), 2); // nothing was sent again
}

// The second half of the next test, run in a process of its own: a vote that is killed
// between the service's answer and the log write.
TEST_F(TohyoKaimeTest, DISABLED_KilledAfterTheAnswer) {
    if (qEnvironmentVariableIsEmpty("HANAREI_VOTE_KILL_TEST"))
        GTEST_SKIP();
    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
    kaime.SetAfterAnswer([](int batch) {
        if (batch == 1)
            ::kill(::getpid(), SIGKILL);
    });
    kaime.RakutenTohyo(NarLines(80), kRaceDate);
    FAIL() << "not killed";
}

TEST_F(TohyoKaimeTest, AProcessKilledAfterTheAnswerLeavesAJournalForTheNextStart) {
    TestSupport::ExpectMessages();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HANAREI_VOTE_KILL_TEST", "1");
    env.insert("HANAREI_VOTE_PARENT_HOME", Config->AppDir);
    child.setProcessEnvironment(env); // the same program and user folders as this test
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=TohyoKaimeTest.DISABLED_KilledAfterTheAnswer", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // The first batch was logged; the second was placed by the service but never logged.
    EXPECT_EQ(FileLines(TohyoDir() + "/" + Files("nar*.log").value(0)).size(), 50);
    ASSERT_EQ(Files("pending-*.jnl").size(), 1);
    const TTohyoJournalEntry left = TohyoJournal::FindAll(TohyoDir()).first();
    EXPECT_FALSE(left.Ipat);
    EXPECT_EQ(left.Batch, 2);
    EXPECT_EQ(left.Lines.size(), 30);
    EXPECT_EQ(left.RaceDate, kRaceDate);

    ResetDialogs();
    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0); // answered "later"
    ASSERT_EQ(Dialogs().messages.size(), 1);
    EXPECT_TRUE(Dialogs().messages.first().text.contains("30点")) << Dialogs().messages.first().text.toStdString();
    EXPECT_EQ(Files("pending-*.jnl").size(), 1);
}

// The second half of the next test: an IPAT vote killed while the service's result page
// (which listed every bet as placed) is still shown.
TEST_F(TohyoKaimeTest, DISABLED_KilledOnTheResultPage) {
    if (qEnvironmentVariableIsEmpty("HANAREI_VOTE_KILL_TEST"))
        GTEST_SKIP();
    ipat_.WhileResultShown = [] { ::kill(::getpid(), SIGKILL); };
    TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &ipat_);
    kaime.IpatTohyo(JraLines(3, 2), kRaceDate);
    FAIL() << "not killed";
}

// What the result page said is in the journal as soon as it is read: a vote killed before
// its window closes is logged once by the next start as bought, with no question that an
// answer could drop it; a call interrupted there logs the bets at once.
TEST_F(TohyoKaimeTest, AnIpatVoteEndedOnItsResultPageIsLoggedAsBought) {
    TestSupport::ExpectMessages();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HANAREI_VOTE_KILL_TEST", "1");
    env.insert("HANAREI_VOTE_PARENT_HOME", Config->AppDir);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=TohyoKaimeTest.DISABLED_KilledOnTheResultPage", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(Files("ipat*.log").isEmpty());
    ASSERT_EQ(Files("pending-*.jnl").size(), 1);
    EXPECT_EQ(TohyoJournal::FindAll(TohyoDir()).first().Marks, "000");

    ResetDialogs();
    Dialogs().answer = QMessageBox::No;
    TohyoSettle::SettleAtStart(*Config, *ErrorLog);
    EXPECT_TRUE(Dialogs().messages.isEmpty());
    ASSERT_EQ(Files("ipat*.log").size(), 1);
    EXPECT_EQ(FileLines(TohyoDir() + "/" + Files("ipat*.log").first()).size(), 3);
    EXPECT_TRUE(Files("pending-*.jnl").isEmpty());

    // Interrupted on the result page: the three bets the page listed are logged at once.
    ASSERT_TRUE(QDir(TohyoDir()).removeRecursively());
    ipat_.WhileResultShown = [] { throw std::runtime_error("the window went away"); };
    TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &ipat_);
    const TTohyoSummary s = kaime.IpatTohyo(JraLines(3, 2), kRaceDate);
    EXPECT_EQ(s.PlacedCount, 3);
    EXPECT_EQ(s.PlacedYen, 600);
    ASSERT_EQ(Files("ipat*.log").size(), 1);
    EXPECT_EQ(FileLines(TohyoDir() + "/" + Files("ipat*.log").first()).size(), 3);
    EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
}

TEST_F(TohyoKaimeTest, IpatBatchesStopAtTheFirstThatBoughtNothing) {
    TIpatBetResult first;
    first.Total = 5000;
    first.Marks = QString(50, '0');
    TIpatBetResult second;
    second.Code = -3;
    ipat_.Answers = {first, second};
    TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &ipat_);
    const TTohyoSummary s = kaime.IpatTohyo(JraLines(120), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::NothingBought);
    ASSERT_EQ(ipat_.Sent.size(), 2);
    EXPECT_EQ(ipat_.Sent.at(0).size(), 50 * 72);
    EXPECT_EQ(ipat_.CodesSent.at(0), kIpatCodes);
    EXPECT_EQ(FileLines(TohyoDir() + "/" + Files("ipat*.log").value(0)).size(), 50);
    EXPECT_TRUE(LogText().contains("エラー : -3\r\n処理 : 馬券ナビゲーション - IPAT投票")) << LogText().toStdString();
    EXPECT_EQ(Config->PassedIpatCodes, kIpatCodes);
    EXPECT_TRUE(Files("pending-*").isEmpty());

    // 51 bets: the second batch holds one line.
    ipat_.Sent.clear();
    kaime.IpatTohyo(JraLines(51), kRaceDate);
    ASSERT_EQ(ipat_.Sent.size(), 2);
    EXPECT_EQ(ipat_.Sent.at(1).size(), 72);
}

// A large vote's end-of-vote message writes every amount with thousands separators, as the
// history and the refusals do: the total bought, the batch that bought nothing, and each bet
// that could be logged nowhere with its stake.
TEST_F(TohyoKaimeTest, TheEndOfVoteMessageOfALargeVoteGroupsEveryAmountInThousands) {
    TIpatBetResult first;
    first.Total = 50 * 6553500;
    first.Marks = QString(50, '0');
    TIpatBetResult second;
    second.Code = -3;
    ipat_.Answers = {first, second};
    TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &ipat_);
    TTohyoSummary s = kaime.IpatTohyo(JraLines(60, 65535), kRaceDate);
    ASSERT_EQ(s.Result, TTohyoSummary::Stop::NothingBought) << s.Text().toStdString();
    s.LogProblem = QStringLiteral("disk full");
    s.LogKept = TTohyoSummary::Kept::Nowhere;
    s.UnloggedBets = {TohyoLog::BetText(true, JraLine(65535), kRaceDate)};
    const QString text = s.Text();
    for (const char *part : {"購入した買い目：50点（合計327,675,000円）", "2回目の送信（10点、合計65,535,000円）は購入されず",
                             "2024/06/02 東京 11R 単勝  7 6,553,500円"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[0-9]{4}円")))) << text.toStdString();
}

TEST_F(TohyoKaimeTest, NothingIsSentWhenTheSessionCacheOrTheJournalCannotBeHandled) {
    // The bridge's cache of another account cannot be deleted: the bridge is not called.
    ASSERT_TRUE(QDir().mkpath(Config->TolvaSettingFile + "/inside"));
    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), &ipat_);
    TTohyoSummary s = kaime.IpatTohyo(JraLines(3), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::SessionCache);
    EXPECT_TRUE(ipat_.Sent.isEmpty());
    EXPECT_TRUE(LogText().contains("tolvasetting.ini"));
    EXPECT_TRUE(ErrorLog->ShowErrorDialog);
    ASSERT_TRUE(QDir(Config->TolvaSettingFile).removeRecursively());

    // The journal cannot be written (a file in the folder's place): neither service is called.
    QDir().mkpath(Config->AppDir);
    QFile blocker(TohyoDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    s = kaime.IpatTohyo(JraLines(3), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::JournalFailed);
    EXPECT_TRUE(ipat_.Sent.isEmpty());
    s = kaime.RakutenTohyo(NarLines(3), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::JournalFailed);
    EXPECT_EQ(fake_.CallCount("Vote"), 0);
    EXPECT_TRUE(s.Text().contains("送信せずに")) << s.Text().toStdString();
}

TEST_F(TohyoKaimeTest, OneVoteAtATimeWithErrorDialogsHeldBack) {
    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), &ipat_);
    bool inside = false;
    ipat_.Before = [&] {
        inside = true;
        EXPECT_TRUE(TTohyoKaime::IsRunning());
        EXPECT_TRUE(TBusyState::IsBusy()) << "the commands that reach a data component stay disabled";
        EXPECT_FALSE(ErrorLog->ShowErrorDialog);
        // A second vote of either service, from any sender, is refused while this one runs.
        TTohyoKaime other(*Config, *ErrorLog, rakuten_.get(), &ipat_);
        EXPECT_EQ(other.RakutenTohyo(NarLines(1), kRaceDate).Result, TTohyoSummary::Stop::Refused);
        EXPECT_EQ(kaime.IpatTohyo(JraLines(1), kRaceDate).Result, TTohyoSummary::Stop::Refused);
        ErrorLog->WriteError(-1, "test", "no dialog now", "");
    };
    kaime.IpatTohyo(JraLines(2), kRaceDate);
    EXPECT_TRUE(inside);
    EXPECT_EQ(ipat_.Sent.size(), 1);
    EXPECT_EQ(fake_.CallCount("Vote"), 0);
    EXPECT_TRUE(Dialogs().messages.isEmpty());
    EXPECT_FALSE(TTohyoKaime::IsRunning());
    EXPECT_FALSE(TBusyState::IsBusy());
    EXPECT_TRUE(ErrorLog->ShowErrorDialog);

    // A bridge that raises: the batch is uncertain, the switches are restored.
    ipat_.Before = [] { throw std::runtime_error("bridge gone"); };
    const TTohyoSummary s = kaime.IpatTohyo(JraLines(2), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::Uncertain);
    EXPECT_TRUE(s.Text().contains("IPATの投票内容照会")) << s.Text().toStdString();
    EXPECT_FALSE(TTohyoKaime::IsRunning());
    EXPECT_TRUE(ErrorLog->ShowErrorDialog);
    EXPECT_EQ(Files("pending-*.jnl").size(), 1);
}

} // namespace
} // namespace TestSupport
