// The program's start reports a pending journal left by an earlier run (in an error box once
// the progress window is gone) and keeps it.
#include <gtest/gtest.h>

#include <QDir>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "desk/app/ClassStartup.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

namespace {

// A main window without data components that records when the progress window goes.
class TQuietHost : public TStartupHost {
public:
    // -1 means that FreeProgress was not called, which keeps that case apart from 0, a call made
    // before any message box.
    int messagesAtFreeProgress = -1;
    void SetTodayLabel(const QString &) override {}
    void ProcessMessages() override {}
    void ShowProgress(bool) override {}
    void FreeProgress() override { messagesAtFreeProgress = int(TestSupport::Dialogs().messages.size()); }
    void CreateRace() override {}
    void HideRaceListAndCard() override {}
    void ShowMemoryList() override {}
    void SaveMemoryList() override {}
    void SetLinkMenuEnabled() override {}
    void StartClock() override {}
    void CloseChildWindows() override {}
    bool IsMaximized() const override { return false; }
    QRect Bounds() const override { return {0, 0, 800, 600}; }
    void ReportException(const QString &) override {}
    // Refusing the component here, with HasJVLink and HasNVLink false as well, shows the startup a
    // program without data services. The journal's report is then the one message box the test
    // expects.
    bool CreateComponent(const QString &) override { return false; }
    void CheckJVOpen() override {}
    void CheckNVOpen() override {}
    void ImportJVLatest() override {}
    void ImportNVLatest() override {}
    bool HasJVLink() const override { return false; }
    void FreeJVLink() override {}
    bool HasNVLink() const override { return false; }
    void RakutenLogout() override {}
    void FreeNVLink() override {}
};

TEST(TohyoStartup, ALeftoverJournalIsReportedAfterTheProgressWindowAndKept) {
    TestSupport::ExpectMessages();
    TestSupport::TTempHome home;
    ASSERT_TRUE(home.IsValid());
    // The clock stands on the day after the race and the entry's Written time, so the journal
    // plainly belongs to an earlier run.
    Clock::SetNow(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
    TestSupport::ResetDialogs();
    const QString folder = TohyoLog::Folder(AppPaths::AppDir());
    // The last value is the stake in units of 100 yen: 3 units are 300 yen, and the same line
    // entered twice gives the 2 bets and 600 yen looked for in the report.
    const QString line = *TohyoRecord({QDate(2024, 6, 2), "05", 11, 1, 7, 0, 0, 3});
    // Marks is left unset, as in a journal whose vote never got an answer. That is what calls for
    // the cautious wording checked at the end.
    TTohyoJournalEntry entry;
    entry.Ipat = true;
    entry.Written = QDateTime(QDate(2024, 6, 2), QTime(14, 30));
    entry.RaceDate = QDate(2024, 6, 2);
    entry.Batch = 3;
    entry.Lines = {line, line};
    const QString path = TohyoJournal::Write(folder, entry);
    ASSERT_FALSE(path.isEmpty());

    TQuietHost host;
    {
        TStartup startup(host);
        // Startup and shutdown both run before the file is looked for, so the journal has to
        // survive the whole session and not just the report.
        startup.RunStartup();
        startup.RunShutdown();
    }
    // 0 proves two things: the progress window was released, and no box had been shown by then.
    EXPECT_EQ(host.messagesAtFreeProgress, 0);
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    const QString text = TestSupport::Dialogs().messages.first().text;
    for (const char *part : {"IPAT", "2024/06/02", "11R", "2点（合計600円）", "IPATの投票内容照会"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    // Written before the send, never answered: the send is not stated as a fact.
    EXPECT_FALSE(text.contains(QStringLiteral("送信した買い目："))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("送信日時"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("送信する直前か送信した後の買い目：2点"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("送信されたかどうか、購入されたかどうかは分かりません"))) << text.toStdString();
    // Showing the report settles nothing, so the journal must stay on disk.
    EXPECT_TRUE(QFile::exists(path));
    // Drops the fixed time, so that later tests in the same process do not inherit it.
    Clock::SetNow(QDateTime());
}

} // namespace
