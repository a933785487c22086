// The money path against a hostile world: the account changed while a vote runs, the
// settings file unwritable during a local vote, a full disk before the journal, and pending
// batches settled by the user at the next start.
#include "tests/desk/vote/support/VoteFixture.h"

#include <QDir>
#include <QFile>

#include "data/ClassErrorLog.h"
#include "desk/accounts/UnitNinshoCode.h"
#include "desk/history/ClassTorikomiTohyoLog.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/UnitTohyoSettle.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TinyDisk.h"

namespace TestSupport {
namespace {

using TohyoMoneyTest = TVoteTest;

const QDate kRaceDate(2024, 6, 2);
QStringList NarLines(int n) { return Lines([](int u) { return NarLine(u); }, n, 1, 3000); }
QStringList JraLines(int n) { return Lines([](int u) { return JraLine(u); }, n, 1, 2700); }

// The masked account and slot of every line of the logs matching pattern.
QStringList Accounts(const QString &folder, const QStringList &files) {
    QStringList out;
    for (const QString &name : files) {
        QFile f(folder + "/" + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QStringList fields = CommaText::Split(QString::fromLatin1(line.trimmed()));
            if (fields.size() >= 15)
                out.append(fields.at(13) + "/" + fields.at(14));
        }
    }
    out.removeDuplicates();
    return out;
}

TEST_F(TohyoMoneyTest, AnAccountChangedDuringAnIpatVoteNeitherSendsNorLogsWithIt) {
    const TIpatCodes other{"ZZ9ZZ9ZZ", "87654321", "9999", "8888"};
    QString refusal;
    ipat_.Before = [&] {
        if (ipat_.Sent.size() != 1)
            return;
        // While batch 1 is in the bridge: the dialog's store is refused, and a change made
        // behind its back anyway is not used.
        TIpatRows rows;
        rows[0] = {true, "other", other.InetId, other.KanyushaNo, other.AnshoNo, other.ParsNo};
        EXPECT_FALSE(NinshoCode::StoreIpatRows(rows, *Config, &refusal));
        Config->ActiveIpatCodes = other;
        Config->ActiveIpatSlot = 4;
    };
    TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &ipat_);
    const TTohyoSummary s = kaime.IpatTohyo(JraLines(70), kRaceDate);
    EXPECT_TRUE(refusal.contains("投票中")) << refusal.toStdString();
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::AccountChanged) << s.Text().toStdString();
    EXPECT_EQ(s.PlacedCount, 50);
    ASSERT_EQ(ipat_.CodesSent.size(), 1); // batch 2 never went out with the other account
    EXPECT_EQ(ipat_.CodesSent.first(), kIpatCodes);
    EXPECT_EQ(Accounts(TohyoDir(), Files("ipat*.log")), QStringList{"AB1*****/2"});
    EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
}

TEST_F(TohyoMoneyTest, AnAccountChangedDuringARakutenVoteNeitherSendsNorLogsWithIt) {
    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
    kaime.SetAfterAnswer([&](int batch) {
        if (batch == 0) {
            Config->ActiveRakutenCodes.UserId = "zzz999";
            Config->ActiveRakutenSlot = 4;
        }
    });
    const TTohyoSummary s = kaime.RakutenTohyo(NarLines(70), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::AccountChanged) << s.Text().toStdString();
    EXPECT_EQ(fake_.CallCount("Vote"), 1);
    EXPECT_EQ(fake_.Placed().size(), 50);
    EXPECT_EQ(Accounts(TohyoDir(), Files("nar*.log")), QStringList{"run*****/1"});
    gateway_->Logout();
}

// The settings file cannot be written while a local vote runs: no box comes between the
// placed batch and its log; the error log and the end-of-vote summary say it.
TEST_F(TohyoMoneyTest, AnUnwritableSettingsFileDuringARakutenVoteShowsNoBox) {
    Config->AutoZandakaKanri = true;
    const QString ini = Config->AppDir + "/Hanarei.ini";
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkpath(ini)); // a folder in the file's place: every save fails
    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
    const TTohyoSummary s = kaime.RakutenTohyo(NarLines(60), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::Complete);
    EXPECT_EQ(s.PlacedCount, 60);
    EXPECT_TRUE(Dialogs().messages.isEmpty());
    EXPECT_FALSE(s.SettingsProblem.isEmpty());
    EXPECT_TRUE(s.Failed());
    EXPECT_TRUE(s.Text().contains("残高の情報を設定ファイルに保存できませんでした")) << s.Text().toStdString();
    EXPECT_TRUE(LogText().contains("設定ファイルを書けません"));
    EXPECT_EQ(FileLines(TohyoDir() + "/" + Files("nar*.log").value(0)).size(), 60);
    EXPECT_EQ(Config->NARLatestKonyuKingaku, 6000); // the figures follow in memory
    gateway_->Logout();
}

// A full file system under TohyoLog: the journal cannot be on the disk whole, so nothing is
// sent and no empty journal is left to be read later.
TEST_F(TohyoMoneyTest, AFullDiskBeforeTheJournalSendsNothing) {
    TTinyDisk disk(TohyoDir(), 64 * 1024);
    TINY_DISK_OR_SKIP(disk);
    disk.FillUp();
    TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &ipat_);
    const TTohyoSummary s = kaime.IpatTohyo(JraLines(3), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::JournalFailed) << s.Text().toStdString();
    EXPECT_TRUE(ipat_.Sent.isEmpty());
    EXPECT_EQ(s.PlacedCount, 0);
    EXPECT_TRUE(Files("pending-*").isEmpty());
    EXPECT_TRUE(Files(".pending-*").isEmpty());
}

// Three pending batches at the next start: one placed (its unlogged bets go to the vote log
// once and fold into the history), one not placed (kept in settled/), one left for later
// (kept and asked again). A deferred journal is logged without a question.
TEST_F(TohyoMoneyTest, PendingBatchesAreSettledByTheUser) {
    ExpectMessages();
    const auto journal = [&](int race, const QString &marks, int n) {
        TTohyoJournalEntry e;
        e.Written = kVoteNow;
        e.RaceDate = kRaceDate;
        e.Batch = race;
        e.Account = "run*****";
        e.Slot = 1;
        e.Marks = marks;
        for (int i = 0; i < n; ++i)
            e.Lines.append(NarLine(i + 1));
        QString error;
        const QString path = TohyoJournal::Write(TohyoDir(), e, &error);
        EXPECT_FALSE(path.isEmpty()) << error.toStdString();
        return path;
    };
    const auto settle = [&](QMessageBox::StandardButton answer) {
        ResetDialogs();
        Dialogs().answer = answer;
        return TohyoSettle::SettleAtStart(*Config, *ErrorLog);
    };
    const auto logged = [&] {
        int n = 0;
        for (const QString &name : Files("nar*.log"))
            n += int(FileLines(TohyoDir() + "/" + name).size());
        return n;
    };

    // Placed: its "0" and "?" lines go to the log, the "L" one is there already. The
    // deferred journal is logged without a question.
    journal(1, "0L??", 4);
    journal(2, "01", 2);
    EXPECT_EQ(settle(QMessageBox::Yes), 1);
    ASSERT_EQ(Dialogs().messages.size(), 1);
    const QString question = Dialogs().messages.first().text;
    for (const char *part : {"2024/06/02", "run*****", "楽天競馬の投票履歴", "4点", "記録済み：1点", "「はい」", "「いいえ」",
                             "「キャンセル」"})
        EXPECT_TRUE(question.contains(QString::fromUtf8(part))) << part << "\n" << question.toStdString();
    EXPECT_EQ(logged(), 1 + 3);
    EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
    EXPECT_EQ(QDir(TohyoDir() + "/settled").entryList(QDir::Files).size(), 1);

    // Not placed: kept in settled/, nothing logged.
    journal(3, "", 3);
    EXPECT_EQ(settle(QMessageBox::No), 1);
    EXPECT_EQ(logged(), 4);
    EXPECT_EQ(QDir(TohyoDir() + "/settled").entryList(QDir::Files).size(), 2);

    // Later: kept, and asked again at the next start; nothing is removed without an answer.
    journal(4, "?", 1);
    EXPECT_EQ(settle(QMessageBox::Cancel), 0);
    EXPECT_EQ(settle(QMessageBox::Cancel), 0);
    EXPECT_EQ(Dialogs().messages.size(), 1);
    EXPECT_EQ(Files("pending-*.jnl").size(), 1);
    EXPECT_EQ(logged(), 4);

    // The history folds the settled bets once.
    EXPECT_EQ(TTorikomiTohyoLog(TohyoDir(), *ErrorLog).Run(), 0);
    EXPECT_EQ(FileLines(TohyoDir() + "/2024/06/sknar20240602.txt").size(), 4);
}

} // namespace
} // namespace TestSupport
