#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/MessageBox.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.IsValid());
        Clock::SetNow(QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 123)));
        TestSupport::ResetDialogs();
        Config = new TConfig;
    }
    void TearDown() override {
        delete ErrorLog;
        ErrorLog = nullptr;
        delete Config;
        Config = nullptr;
        Clock::SetNow(QDateTime());
    }
    QString LogPath() const { return home_.AppDir() + "/Log/Log20240501.txt"; }
    QString ReadLog() const {
        QFile f(LogPath());
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return Sjis::Decode(f.readAll());
    }
    void Run(bool logOutput, const std::function<void(TErrorLog &)> &body) {
        Config->LogOutput = logOutput;
        ErrorLog = new TErrorLog;
        body(*ErrorLog);
        delete ErrorLog;
        ErrorLog = nullptr;
    }

    TestSupport::TTempHome home_;
};

TEST_F(ErrorLogTest, EntryForms) {
    TErrorLog log;
    EXPECT_EQ(log.LogFileName, LogPath());
    log.AddLine(U("アプリケーション起動"));
    log.Trace("LoadRaceInfoFromText", U("レース詳細　該当レコード無し:2024050105010101"));
    log.SetShowDialog(false);
    log.WriteError(-502, U("JV-Link JVClose()"), U("クローズ失敗"), "");
    ASSERT_EQ(log.Lines.size(), 3);
    EXPECT_EQ(log.Lines[0], U("2024/05/01 09:30:15 123 アプリケーション起動"));
    EXPECT_EQ(log.Lines[1], U("2024/05/01 09:30:15 123 [LoadRaceInfoFromText] レース詳細　該当レコード無し:2024050105010101"));
    EXPECT_EQ(log.Lines[2], U("2024/05/01 09:30:15 123 エラー : -502\r\n処理 : JV-Link JVClose()\r\n内容 : クローズ失敗\r\n詳細 : "));
}

TEST_F(ErrorLogTest, ErrorDialogFollowsTheSwitch) {
    TestSupport::ExpectMessages();
    Config->LogOutput = false;
    TErrorLog log;
    EXPECT_FALSE(log.SaveOnFree);

    log.WriteError(-999, "r1", "m1", "d1");
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    const auto &box = TestSupport::Dialogs().messages[0];
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.text, U("エラー : -999\r\n処理 : r1\r\n内容 : m1\r\n詳細 : d1"));
    EXPECT_TRUE(log.SaveOnFree);

    log.SetShowDialog(false);
    log.WriteError(-1, "r2", "m2", "d2");
    log.SetShowDialog(true);
    log.WriteErrorNoDialog(-2, "r3", "m3", "d3");
    EXPECT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(log.Lines.size(), 3);
}

// The entry is in the day's file when its box shows (the box may stay open until the program
// is ended from outside), and a busy cursor that the reporting work set stays its own.
TEST_F(ErrorLogTest, AnErrorEntryIsSavedBeforeItsBoxAndLeavesTheBusyCursorAlone) {
    TErrorLog log;
    QString fileAtTheBox;
    Dialogs::SetMessageHandler([&](const Dialogs::MessageRequest &) {
        fileAtTheBox = ReadLog();
        return QMessageBox::Ok;
    });
    {
        MessageBox::BusyCursor busy;
        log.WriteError(-900, "r1", "m1", "d1");
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << "the work's busy cursor is still set";
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    TestSupport::InstallDefaultDialogHandlers();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(fileAtTheBox.contains(U("エラー : -900\r\n処理 : r1"))) << fileAtTheBox.toStdString();
}

TEST_F(ErrorLogTest, TwoRunsOfADayWithLogOutput) {
    EXPECT_FALSE(QDir(home_.AppDir() + "/Log").exists());
    Run(true, [](TErrorLog &log) { log.AddLine("first"); });
    Clock::SetNow(QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 5)));
    Run(true, [](TErrorLog &log) {
        EXPECT_EQ(log.Lines.size(), 1);
        log.AddLine("second");
    });
    EXPECT_EQ(ReadLog(), "2024/05/01 09:30:15 123 first\r\n2024/05/01 12:00:00 005 second\r\n");
}

TEST_F(ErrorLogTest, WithoutLogOutputEachSaveHoldsThisRunOnly) {
    Run(true, [](TErrorLog &log) { log.AddLine("earlier"); });
    Run(false, [this](TErrorLog &log) {
        EXPECT_TRUE(log.Lines.isEmpty());
        log.AddLine("this run");
        ASSERT_TRUE(log.Save());
        EXPECT_EQ(ReadLog(), "2024/05/01 09:30:15 123 this run\r\n");
        log.AddLine("not saved: no error and no LogOutput");
    });
    EXPECT_EQ(ReadLog(), "2024/05/01 09:30:15 123 this run\r\n");

    // An error entry makes the run save itself at the end.
    Run(false, [](TErrorLog &log) { log.WriteErrorNoDialog(1, "r", "m", "d"); });
    EXPECT_TRUE(ReadLog().contains(U("処理 : r")));
    EXPECT_FALSE(ReadLog().contains("this run"));
}

// Each entry is in the day's file as soon as it is written (a crash or a kill loses none), in
// the file's own form; a file that does not end where this log left it is rewritten whole.
TEST_F(ErrorLogTest, EachEntryIsInTheFileAsSoonAsItIsWritten) {
    Config->LogOutput = true;
    TErrorLog log;
    log.AddLine(U("起動"));
    EXPECT_EQ(ReadLog(), U("2024/05/01 09:30:15 123 起動\r\n"));
    log.Trace("r", "m");
    log.WriteErrorNoDialog(-900, "r2", "m2", "d2");
    EXPECT_EQ(ReadLog(), U("2024/05/01 09:30:15 123 起動\r\n2024/05/01 09:30:15 123 [r] m\r\n"
                           "2024/05/01 09:30:15 123 エラー : -900\r\n処理 : r2\r\n内容 : m2\r\n詳細 : d2\r\n"));
    QFile raw(LogPath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().startsWith(Sjis::Encode(U("2024/05/01 09:30:15 123 起動\r\n")))) << "Shift-JIS";
    raw.close();

    // Cut short from outside (a crash of another run mid-line): the next entry rewrites it.
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    ASSERT_TRUE(raw.resize(30));
    raw.close();
    log.AddLine("after");
    EXPECT_EQ(ReadLog().count("\r\n"), 7);
    EXPECT_TRUE(ReadLog().endsWith("123 after\r\n"));
}

TEST_F(ErrorLogTest, ALastLineCutShortIsNotContinued) {
    QDir().mkpath(home_.AppDir() + "/Log");
    QFile f(LogPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("2024/05/01 08:00:00 000 earlier\r\n2024/05/01 08:00:01 000 cut sh");
    f.close();
    Run(true, [this](TErrorLog &log) {
        log.AddLine("next");
        EXPECT_EQ(ReadLog(), "2024/05/01 08:00:00 000 earlier\r\n2024/05/01 08:00:01 000 cut sh\r\n"
                             "2024/05/01 09:30:15 123 next\r\n");
    });
}

// Without LogOutput the list reaches the file only at saves, until an error entry makes the
// run's log one that is kept: from then on each entry goes to the file at once, and the
// earlier run's entries are not kept.
TEST_F(ErrorLogTest, WithoutLogOutputEntriesGoToTheFileFromTheFirstError) {
    Run(true, [](TErrorLog &log) { log.AddLine("earlier run"); });
    Run(false, [this](TErrorLog &log) {
        log.AddLine("plain");
        EXPECT_EQ(ReadLog(), "2024/05/01 09:30:15 123 earlier run\r\n");
        log.WriteErrorNoDialog(1, "r", "m", "d");
        EXPECT_TRUE(ReadLog().startsWith("2024/05/01 09:30:15 123 plain\r\n")) << ReadLog().toStdString();
        log.AddLine("later");
        EXPECT_TRUE(ReadLog().endsWith("123 later\r\n"));
        EXPECT_FALSE(ReadLog().contains("earlier run"));
    });
}

TEST_F(ErrorLogTest, ARunPastMidnightKeepsItsDay) {
    Clock::SetNow(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 0)));
    Run(true, [](TErrorLog &log) {
        Clock::SetNow(QDateTime(QDate(2024, 5, 2), QTime(0, 1, 0)));
        log.AddLine("after midnight");
        EXPECT_TRUE(log.LogFileName.endsWith("Log20240501.txt"));
    });
    EXPECT_EQ(ReadLog(), "2024/05/02 00:01:00 000 after midnight\r\n");
    EXPECT_FALSE(QFile::exists(home_.AppDir() + "/Log/Log20240502.txt"));
}

TEST_F(ErrorLogTest, ShiftJisFileAndReload) {
    Run(true, [](TErrorLog &log) { log.WriteErrorNoDialog(-900, U("投票履歴 - 的中判定"), U("①"), ""); });
    QFile f(LogPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains(Sjis::Encode(U("投票履歴 - 的中判定"))));
    // The error entry comes back as its four lines, and is written again unchanged.
    Run(true, [](TErrorLog &log) { EXPECT_EQ(log.Lines.size(), 4); });
    f.seek(0);
    QFile again(LogPath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes);
}

TEST_F(ErrorLogTest, AFailedSaveIsReportedNotThrown) {
    TestSupport::ExpectMessages();
    // A plain file where the Log folder should be.
    QFile blocker(home_.AppDir() + "/Log");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Config->LogOutput = true;
    auto *log = new TErrorLog;
    log->AddLine("x");
    EXPECT_FALSE(log->Save());
    EXPECT_FALSE(log->LastSaveError().isEmpty());
    EXPECT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_NO_THROW(delete log);
}

TEST_F(ErrorLogTest, TakesTheComplaintsOfTheSettingsLoad) {
    // A bad value in the settings file, before the log exists.
    QFile ini(Config->IniFileName());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[CustomSetting]\r\nDenmaTimerAutoHun=300\r\n");
    ini.close();
    Config->Load();
    TestSupport::ResetDialogs(); // the load's own box
    Config->LogOutput = false;
    TErrorLog log;
    ASSERT_EQ(log.Lines.size(), 1);
    EXPECT_TRUE(log.Lines[0].contains("DenmaTimerAutoHun"));
    EXPECT_TRUE(log.SaveOnFree);
    EXPECT_TRUE(Config->TakeProblems().isEmpty());
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

} // namespace
