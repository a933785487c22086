// The start-up and shut-down sequences against a recording host: the order of the steps and
// the log checkpoints, the environment check and the 22:00 rule, what an exception leaves,
// the files cleared and kept, and the window bounds stored.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "desk/milestones/ClassCongratulations.h"
#include "desk/app/ClassStartup.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/Termination.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

// Readable failure output.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kJV = QStringLiteral("JVDTLab.JVLink");
const QString kNV = QStringLiteral("NVDTLablib.NVLink");
// Ten characters of date, eight of time and three of milliseconds, with a space after each part:
// 10+1 + 8+1 + 3+1 = 24. SyncLog cuts this many off the front of a log line, so the expected lists
// hold the bare message whatever the moment of writing.
constexpr int kStampLength = 24; // "yyyy/MM/dd HH:mm:ss zzz "

// Records every call; log lines written since the last call are merged in, so the record
// shows the host's calls and the log checkpoints in one order.
class TRecordingHost : public TStartupHost {
public:
    QStringList calls;
    QSet<QString> installed{kJV, kNV};
    bool jvUsable = true;
    bool nvUsable = true;
    int jvTrialCode = 0; // a failed trial open's code
    // Matched against the part of a call before its first colon. "CreateComponent" would therefore
    // throw for both components, while "CreateComponent:JVDTLab.JVLink" would match nothing.
    QStringList throwAt; // the calls that throw
    // Unlike throwAt, this is compared with the whole recorded call, so a call with an argument
    // has to be given with it, as in "ShowProgress:NAR".
    QString terminateAt; // the call during which a termination request arrives
    bool maximized = false;
    QRect bounds{30, 20, 900, 600};
    // Turned on by the trial open and not turned off again by FreeJVLink. The shut-down asks
    // HasJVLink, so the release of a component can be expected in the record once its trial open
    // has run.
    bool hasJVLink = false;
    bool hasNVLink = false;

    void SetTodayLabel(const QString &text) override { Record(QStringLiteral("SetTodayLabel:") + text); }
    void ProcessMessages() override { Record(QStringLiteral("ProcessMessages")); }
    // The flag becomes a suffix of the recorded call, so the expected lists can tell the two forms
    // of the progress window apart.
    void ShowProgress(bool localRacingGroup) override {
        Record(localRacingGroup ? QStringLiteral("ShowProgress:NAR") : QStringLiteral("ShowProgress"));
    }
    void FreeProgress() override { Record(QStringLiteral("FreeProgress")); }
    void CreateRace() override { Record(QStringLiteral("CreateRace")); }
    void HideRaceListAndCard() override { Record(QStringLiteral("HideRaceListAndCard")); }
    void ShowMemoryList() override { Record(QStringLiteral("ShowMemoryList")); }
    void SaveMemoryList() override { Record(QStringLiteral("SaveMemoryList")); }
    void SetLinkMenuEnabled() override { Record(QStringLiteral("SetLinkMenuEnabled")); }
    void StartClock() override { Record(QStringLiteral("StartClock")); }
    void CloseChildWindows() override { Record(QStringLiteral("CloseChildWindows")); }
    bool IsMaximized() const override { return maximized; }
    QRect Bounds() const override { return bounds; }
    // Goes round Record, so a reported exception can neither throw again nor request a
    // termination. It writes the message to the log itself and then moves seen to the end of the
    // log; otherwise the next SyncLog would enter the same message a second time.
    void ReportException(const QString &message) override {
        calls << QStringLiteral("ReportException:") + message;
        if (ErrorLog)
            ErrorLog->AddLine(message);
        seen = ErrorLog ? ErrorLog->Lines.size() : 0;
    }
    bool CreateComponent(const QString &progId) override {
        Record(QStringLiteral("CreateComponent:") + progId);
        return installed.contains(progId);
    }
    // Plays the trial open by writing its outcome into Config, where the start-up looks for it.
    // With jvTrialCode at 0 the error fields are left as the settings object has them. With -504
    // the code, the text and the maintenance flag are set; another non-zero code sets the first
    // two and leaves the flag false.
    void CheckJVOpen() override {
        Record(QStringLiteral("CheckJVOpen"));
        hasJVLink = true;
        Config->JVDataUsable = jvUsable;
        if (jvTrialCode != 0) {
            Config->JVErrorCode = jvTrialCode;
            Config->JVErrorMessage = QStringLiteral("メンテナンス中です");
            Config->JVMaintenance = jvTrialCode == -504;
        }
    }
    void CheckNVOpen() override {
        Record(QStringLiteral("CheckNVOpen"));
        hasNVLink = true;
        Config->NVDataUsable = nvUsable;
    }
    void ImportJVLatest() override { Record(QStringLiteral("ImportJVLatest")); }
    void ImportNVLatest() override { Record(QStringLiteral("ImportNVLatest")); }
    bool HasJVLink() const override { return hasJVLink; }
    void FreeJVLink() override { Record(QStringLiteral("FreeJVLink")); }
    bool HasNVLink() const override { return hasNVLink; }
    void RakutenLogout() override { Record(QStringLiteral("RakutenLogout")); }
    void FreeNVLink() override { Record(QStringLiteral("FreeNVLink")); }

    // Brings in the log lines written since the last call.
    void SyncLog() {
        // The log object does not exist before the start-up makes it nor after the shut-down frees
        // it, and host calls can arrive at both times.
        if (!ErrorLog)
            return;
        // When a second start brings a new log with fewer lines than seen, the loop does nothing
        // and seen drops to the new count below. With seen at 20 and an empty new log, seen
        // becomes 0 and the following lines are picked up from there.
        for (qsizetype i = seen; i < ErrorLog->Lines.size(); ++i)
            calls << ErrorLog->Lines.at(i).mid(kStampLength);
        seen = ErrorLog->Lines.size();
    }

private:
    // The order matters here. Log lines come in first because they were written before this call,
    // and the call is entered before it can throw, so a failing call still shows in the record. A
    // termination request is placed before the throw as well, so one call can do both.
    void Record(const QString &call) {
        SyncLog();
        calls << call;
        if (!terminateAt.isEmpty() && call == terminateAt)
            Termination::Request();
        // The message carries the full call, for example "failure at RakutenLogout", which the
        // shut-down tests look for in the log file.
        if (throwAt.contains(call.section(QLatin1Char(':'), 0, 0)))
            throw std::runtime_error(("failure at " + call).toStdString());
    }
    qsizetype seen = 0;
};

// Runs TStartup in a temporary home folder with the clock held at 3 May 2024, 09:05, so the label
// text, the log file's name and the 22:00 rule come out the same on every run.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.IsValid());
        Clock::SetNow(QDateTime(QDate(2024, 5, 3), QTime(9, 5)));
    }
    // Config is null again after a shut-down, so a test that ran its own is not shut down twice,
    // while one that ended after the start-up has its globals freed here. The clock is released
    // last, so that the shut-down still works on the fixed day; an invalid QDateTime lets it run
    // again.
    void TearDown() override {
        if (Config)
            startup.RunShutdown(); // frees the globals
        Clock::SetNow(QDateTime());
    }
    QString App(const QString &relative) const { return home.AppDir() + QLatin1Char('/') + relative; }
    // Makes the parent folders first, since QFile does not create them. A failed ASSERT leaves
    // this helper but not the test that called it, so the test goes on with its file missing.
    void WriteFile(const QString &relative, const QByteArray &bytes) const {
        QDir().mkpath(QFileInfo(App(relative)).absolutePath());
        QFile f(App(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that is missing and one that is empty both give an empty array. Tests that need to
    // tell them apart ask QFile::exists.
    QByteArray ReadFile(const QString &relative) const {
        QFile f(App(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The settings file is read as Shift-JIS, so the text is encoded before it is written. This
    // has to happen before RunStartup, which loads the settings.
    void WriteIni(const QString &text) const { WriteFile(QStringLiteral("Hanarei.ini"), Sjis::Encode(text)); }
    // Calls of the host only: no log lines, no reported exceptions.
    QStringList HostCalls() const {
        QStringList out;
        for (const QString &c : host.calls) {
            if (c.at(0).isUpper() && c.at(0).unicode() < 128 && !c.startsWith(QStringLiteral("ReportException")))
                out << c;
        }
        return out;
    }

    TestSupport::TTempHome home;
    TRecordingHost host;
    // Built from host, so host must stay declared above it: members are constructed in the order
    // of declaration and destroyed in reverse.
    TStartup startup{host};
};

TEST_F(StartupTest, RunsEveryStepInOrderWithTheLogCheckpoints) {
    startup.RunStartup();
    // Brings in log lines written after the last host call. Without it, a line logged after
    // StartClock would go unnoticed.
    host.SyncLog();
    // The whole list is compared, so an additional call or log line fails the test just as a
    // missing one does. A new checkpoint in the start-up has to be entered here at its place.
    const QStringList expected = {
        QStringLiteral("SetTodayLabel:2024年 5月 3日 （金）　09時05分"),
        QStringLiteral("CreateRace"),
        QStringLiteral("環境チェック前"),
        QStringLiteral("JVLinkチェック前"),
        QStringLiteral("CreateComponent:JVDTLab.JVLink"),
        QStringLiteral("JVLinkチェック後"),
        QStringLiteral("NVLinkチェック前"),
        QStringLiteral("CreateComponent:NVDTLablib.NVLink"),
        QStringLiteral("NVLinkチェック後"),
        QStringLiteral("有料データチェック前"),
        QStringLiteral("CheckJVOpen"),
        QStringLiteral("CheckNVOpen"),
        QStringLiteral("有料データチェック後"),
        QStringLiteral("環境チェック後"),
        QStringLiteral("ShowProgress:NAR"),
        QStringLiteral("競馬データ取得前"),
        QStringLiteral("ProcessMessages"),
        QStringLiteral("中央競馬インポート前"),
        QStringLiteral("ImportJVLatest"),
        QStringLiteral("中央競馬インポート後"),
        QStringLiteral("地方競馬インポート前"),
        QStringLiteral("ImportNVLatest"),
        QStringLiteral("地方競馬インポート後"),
        QStringLiteral("競馬データ取得後"),
        QStringLiteral("本日の情報読込"),
        QStringLiteral("本日の情報読込"),
        QStringLiteral("基本情報取得前"),
        QStringLiteral("基本情報取得後"),
        QStringLiteral("HideRaceListAndCard"),
        QStringLiteral("画面表示前"),
        QStringLiteral("ShowMemoryList"),
        QStringLiteral("画面表示後"),
        QStringLiteral("SetLinkMenuEnabled"),
        QStringLiteral("アプリケーション起動"),
        QStringLiteral("FreeProgress"),
        QStringLiteral("StartClock"),
    };
    EXPECT_EQ(host.calls, expected);

    // The shared objects exist, the six record files are open ("UM" is not), the log is saved.
    ASSERT_NE(Config, nullptr);
    // An ASSERT, because a null pointer would otherwise be dereferenced in the checks that follow
    // or in the shut-down.
    ASSERT_NE(ErrorLog, nullptr);
    EXPECT_NE(Congratulations, nullptr);
    for (const char *type : {"RA", "SE", "KS", "CH", "NK", "NC"})
        EXPECT_TRUE(startup.Store()->File(type)->IsOpen()) << type;
    EXPECT_FALSE(startup.Store()->UM().IsOpen());
    EXPECT_EQ(startup.StartDate(), QStringLiteral("20240503"));
    EXPECT_FALSE(Config->RakutenLoginOpen);
    // Read from the disk and not from ErrorLog->Lines, to show that the log was saved and not just
    // collected. The name follows the fixed day.
    const QString log = Sjis::DecodeLossy(ReadFile(QStringLiteral("Log/Log20240503.txt")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("アプリケーション起動\r\n")));
    for (const char *folder : {"Log", "Sokuho", "Temp"})
        EXPECT_TRUE(QFileInfo(App(QLatin1String(folder))).isDir()) << folder;
}

// A termination request ends the start-up after the step in work: no later step runs, the
// log says so (and is saved), the progress window goes; the caller runs the shut-down.
TEST_F(StartupTest, ATerminationRequestEndsTheStartupAfterTheStepInWork) {
    struct Case {
        const char *at;
        QStringList tail; // the calls from the request on
    };
    // In the first case CheckNVOpen is missing although its trial would come next, yet the closing
    // checkpoints of the check are still written. In the second, the two checkpoints of the local
    // import follow each other with no ImportNVLatest between them: the import is skipped, not the
    // lines around it.
    const Case cases[] = {
        {"CheckJVOpen",
         {"CheckJVOpen", "有料データチェック後", "環境チェック後", "終了要求により起動処理を中断しました", "FreeProgress"}},
        {"ImportJVLatest",
         {"ImportJVLatest", "中央競馬インポート後", "地方競馬インポート前", "地方競馬インポート後", "競馬データ取得後",
          "終了要求により起動処理を中断しました", "FreeProgress"}},
    };
    // Both cases use one host and one TStartup, so each round ends with a shut-down and the next
    // one starts from null globals.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        // The request is not tied to a TStartup. Left standing from the previous round, it would
        // end this start before it reached the call under test.
        Termination::Reset();
        host.calls.clear();
        host.terminateAt = QLatin1String(c.at);
        startup.RunStartup();
        host.SyncLog();
        // Takes the first occurrence, which is why the record is cleared at the top of the loop.
        const qsizetype from = host.calls.indexOf(QLatin1String(c.at));
        ASSERT_GE(from, 0);
        EXPECT_EQ(host.calls.mid(from), c.tail);
        const QString log = Sjis::DecodeLossy(ReadFile(QStringLiteral("Log/Log20240503.txt")));
        EXPECT_TRUE(log.endsWith(QStringLiteral("終了要求により起動処理を中断しました\r\n")));
        startup.RunShutdown();
    }
    // Keeps the last round's request from reaching the tests that run later in the same process.
    Termination::Reset();
}

// A settings file the start-up cannot take as it stands: the complaint is in the day's log
// file before the box asks the user to look.
TEST_F(StartupTest, ASettingsLoadErrorIsInTheLogFileBeforeItsBox) {
    WriteIni(QStringLiteral("[CustomSetting]\r\nDenmaTimerAutoHun=300\r\n"));
    QString logAtTheBox;
    int boxes = 0;
    // The handler runs in place of the box, so the file is read at the very moment the user would
    // see the message. Reading it after RunStartup could not tell whether the log was saved before
    // the box or later.
    Dialogs::SetMessageHandler([&](const Dialogs::MessageRequest &r) {
        ++boxes;
        EXPECT_EQ(r.text, QStringLiteral("SYSTEM-ERROR\r\n設定ファイル読込エラー"));
        logAtTheBox = Sjis::DecodeLossy(ReadFile(QStringLiteral("Log/Log20240503.txt")));
        return QMessageBox::Ok;
    });
    startup.RunStartup();
    // The handler above holds references to this test's local variables, so it must be replaced
    // before they go out of scope.
    TestSupport::InstallDefaultDialogHandlers();
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(logAtTheBox.contains(QStringLiteral("DenmaTimerAutoHun"))) << logAtTheBox.toStdString();
}

TEST_F(StartupTest, ClearsTheLastRunButKeepsTheLocalRacingMasters) {
    // Each file gets a content of its own, such as "old NK", so the checks below can tell a kept
    // file from one that was emptied and opened again.
    for (const char *type : {"RA", "SE", "KS", "CH", "NK", "NC"})
        WriteFile(QStringLiteral("db/%1.DAT").arg(QLatin1String(type)), QByteArray("old ") + type);
    WriteFile(QStringLiteral("db/JRA/O1.txt"), "odds");
    WriteFile(QStringLiteral("db/NAR/H1.txt"), "payouts");
    WriteFile(QStringLiteral("Sokuho/20240502/WE.dat"), "quick data");
    WriteFile(QStringLiteral("Sokuho/notes/keep.txt"), "not a date");

    startup.RunStartup();

    // The start-up opens these four files anew, so they exist with no content. NK and NC are
    // opened too, but with their old content in place.
    for (const char *type : {"RA", "SE", "KS", "CH"})
        EXPECT_EQ(ReadFile(QStringLiteral("db/%1.DAT").arg(QLatin1String(type))), QByteArray()) << type;
    EXPECT_EQ(ReadFile(QStringLiteral("db/NK.DAT")), QByteArray("old NK"));
    EXPECT_EQ(ReadFile(QStringLiteral("db/NC.DAT")), QByteArray("old NC"));
    EXPECT_FALSE(QFile::exists(App(QStringLiteral("db/JRA/O1.txt"))));
    EXPECT_FALSE(QFile::exists(App(QStringLiteral("db/NAR/H1.txt"))));
    // The folder whose name is a date goes as a whole, with the file in it; "notes" does not read
    // as a date and stays.
    EXPECT_FALSE(QFile::exists(App(QStringLiteral("Sokuho/20240502"))));
    EXPECT_TRUE(QFile::exists(App(QStringLiteral("Sokuho/notes/keep.txt"))));
}

// A link where the odds folder or the quick-data folder belongs: the folder it points to
// keeps its files, the link gives way to a folder of the program's own, and the log says so.
TEST_F(StartupTest, ALinkInPlaceOfAProgramFolderIsRefused) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // Both links lead to this one folder, so it holds bait for both clearing steps: O1.txt for the
    // clearing of the odds folder, and a folder named by a date for the clearing of the quick
    // data.
    for (const char *name : {"O1.txt", "20240502/WE.dat"}) {
        QDir().mkpath(QFileInfo(outside.filePath(QLatin1String(name))).absolutePath());
        QFile f(outside.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    // The link db/JRA needs its parent folder to exist. Sokuho lies directly in the program's
    // folder and needs no such step.
    QDir().mkpath(App(QStringLiteral("db")));
    ASSERT_TRUE(QFile::link(outside.path(), App(QStringLiteral("db/JRA"))));
    ASSERT_TRUE(QFile::link(outside.path(), App(QStringLiteral("Sokuho"))));

    startup.RunStartup();

    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("O1.txt"))));
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("20240502/WE.dat"))));
    for (const char *folder : {"db/JRA", "Sokuho"}) {
        SCOPED_TRACE(folder);
        // Both checks are needed: isDir follows a link, so it would be true for the old link as
        // well.
        EXPECT_FALSE(QFileInfo(App(QLatin1String(folder))).isSymLink());
        EXPECT_TRUE(QFileInfo(App(QLatin1String(folder))).isDir());
    }
    const QString log = ErrorLog->Lines.join(QLatin1Char('\n'));
    // One mention for each of the two links. A further log line with this word would change the
    // count.
    EXPECT_EQ(log.count(QStringLiteral("シンボリックリンク")), 2) << log.toStdString();
    EXPECT_TRUE(log.contains(App(QStringLiteral("db/JRA")))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("エラー : -900")));
}

struct EnvironmentCase {
    const char *name;
    bool jvInstalled;
    bool nvInstalled;
    int narDataUse;
    int jvTrialCode; // 0: the trial open succeeds
    QTime now;
    // Expected.
    bool jvLinkInstalled;
    bool nvLinkInstalled;
    bool nvDataUsable;
    QStringList calls; // host calls of the environment check and the imports, in order
};

// Adds the case parameter to the start-up fixture, so each case gets its own home folder, host and
// TStartup.
class EnvironmentTest : public StartupTest, public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(EnvironmentTest, DecidesWhatIsCheckedAndImported) {
    const EnvironmentCase &c = GetParam();
    // Replaces the 09:05 set by SetUp. It has to come before RunStartup, which reads the time for
    // the 22:00 rule.
    Clock::SetNow(QDateTime(QDate(2024, 5, 3), c.now));
    WriteIni(QStringLiteral("[System]\r\nNarDataUse=%1\r\n").arg(c.narDataUse));
    // The host starts with both components installed, so the set is emptied and filled from the
    // case.
    host.installed.clear();
    if (c.jvInstalled)
        host.installed << kJV;
    if (c.nvInstalled)
        host.installed << kNV;
    // A trial that fails with a code also leaves the JRA data unusable, so both host fields are
    // derived from the one value of the case.
    host.jvUsable = c.jvTrialCode == 0;
    host.jvTrialCode = c.jvTrialCode;

    startup.RunStartup();

    QStringList calls;
    for (const QString &call : HostCalls()) {
        // Drops the steps that are the same in each case, so a table row lists just what depends
        // on the environment. CreateComponent does not begin with "Check" and is dropped too.
        if (call.startsWith(QStringLiteral("Check")) || call.startsWith(QStringLiteral("Import")) ||
            call.startsWith(QStringLiteral("ShowProgress")))
            calls << call;
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(Config->JVLinkInstalled, c.jvLinkInstalled);
    EXPECT_EQ(Config->NVLinkInstalled, c.nvLinkInstalled);
    EXPECT_EQ(Config->NVDataUsable, c.nvDataUsable);
    EXPECT_EQ(Config->JVErrorCode, c.jvTrialCode);
    EXPECT_EQ(Config->JVMaintenance, c.jvTrialCode == -504);
}

// The full sequence: both trial opens come before the progress window because its form depends on
// whether local racing data is usable.
const QStringList kBoth = {"CheckJVOpen", "CheckNVOpen", "ShowProgress:NAR", "ImportJVLatest", "ImportNVLatest"};

// The time cases sit on both sides of the limit: at 21:59:59 both imports run, at 22:00:00 the
// local one is left out. NVDataUsable stays true then and the window keeps its local form, so the
// hour affects the import alone. The case name becomes part of the test name, so it must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentTest,
    ::testing::Values(
        EnvironmentCase{"BothUsable", true, true, 1, 0, QTime(9, 5), true, true, true, kBoth},
        EnvironmentCase{"At2159BothImported", true, true, 1, 0, QTime(21, 59, 59), true, true, true, kBoth},
        EnvironmentCase{"At2200OnlyJRA", true, true, 1, 0, QTime(22, 0), true, true, true,
                        {"CheckJVOpen", "CheckNVOpen", "ShowProgress:NAR", "ImportJVLatest"}},
        // The local trial open still runs; the setting then overrides its good outcome.
        EnvironmentCase{"NarDataUseOffOverridesAGoodTrial", true, true, 0, 0, QTime(9, 5), true, false, false,
                        {"CheckJVOpen", "CheckNVOpen", "ShowProgress", "ImportJVLatest"}},
        EnvironmentCase{"NoJVLinkNoJRATrialNorImport", false, true, 1, 0, QTime(9, 5), false, true, true,
                        {"CheckNVOpen", "ShowProgress:NAR", "ImportNVLatest"}},
        EnvironmentCase{"NoNVLinkNoLocalTrialNorImport", true, false, 1, 0, QTime(9, 5), true, false, false,
                        {"CheckJVOpen", "ShowProgress", "ImportJVLatest"}},
        // A failed trial keeps the component installed; its code and text stay for the
        // progress window; nothing of JRA is imported.
        EnvironmentCase{"JRATrialInMaintenance", true, true, 1, -504, QTime(9, 5), true, true, true,
                        {"CheckJVOpen", "CheckNVOpen", "ShowProgress:NAR", "ImportNVLatest"}}),
    [](const ::testing::TestParamInfo<EnvironmentCase> &info) { return std::string(info.param.name); });

struct FailureCase {
    const char *name;
    const char *throwAt;      // the host call that throws, or empty
    bool unopenableRecordFile; // RA.DAT is a folder, so the record files cannot be opened
};

class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, EndsTheStartupButNeverLeavesTheProgressWindow) {
    const FailureCase &c = GetParam();
    if (*c.throwAt)
        host.throwAt << QLatin1String(c.throwAt);
    if (c.unopenableRecordFile)
        QDir().mkpath(App(QStringLiteral("db/RA.DAT")));

    // The exception is passed on to the caller and not swallowed. The base class is named because
    // the two cases fail in different places: one throws from the host, the other while the record
    // files are opened.
    EXPECT_THROW(startup.RunStartup(), std::exception);

    const QStringList calls = HostCalls();
    // last() needs a list with at least one entry, so the test stops here on an empty one.
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last(), QStringLiteral("FreeProgress"));
    EXPECT_TRUE(calls.contains(QStringLiteral("ShowProgress:NAR")));
    // These steps lie behind both points of failure. ImportJVLatest is not in the list because in
    // one of the cases it is the call that throws.
    for (const char *later : {"ImportNVLatest", "ShowMemoryList", "SetLinkMenuEnabled", "StartClock"})
        EXPECT_FALSE(calls.contains(QLatin1String(later))) << later;
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupFailureTest,
                         ::testing::Values(FailureCase{"ImportThrows", "ImportJVLatest", false},
                                           FailureCase{"RecordFileCannotBeOpened", "", true}),
                         [](const ::testing::TestParamInfo<FailureCase> &info) {
                             return std::string(info.param.name);
                         });

// ---- Shut-down ---------------------------------------------------------------------------

class ShutdownTest : public StartupTest {
protected:
    QString Ini() const { return Sjis::DecodeLossy(ReadFile(QStringLiteral("Hanarei.ini"))); }
    QString Log() const { return Sjis::DecodeLossy(ReadFile(QStringLiteral("Log/Log20240503.txt"))); }
    // Cuts the record behind StartClock, the last step of a complete start-up. Without a
    // StartClock, indexOf gives -1 and mid(0) returns the whole list, so a start that broke off
    // shows up as a mismatch. The first StartClock counts, so this suits a test with one start.
    QStringList ShutdownCalls() const {
        const QStringList calls = HostCalls();
        return calls.mid(calls.indexOf(QStringLiteral("StartClock")) + 1);
    }
};

TEST_F(ShutdownTest, RunsInOrderLogsOutOfRakutenAndFreesEverything) {
    startup.RunStartup();
    // The host does not log in by itself, so the flag is set by hand to make the shut-down log
    // out.
    Config->RakutenLoginOpen = true;
    startup.RunShutdown();

    EXPECT_EQ(ShutdownCalls(), QStringList({"SaveMemoryList", "CloseChildWindows", "FreeJVLink", "RakutenLogout",
                                            "FreeNVLink"}));
    EXPECT_EQ(Config, nullptr);
    EXPECT_EQ(ErrorLog, nullptr);
    EXPECT_EQ(Congratulations, nullptr);
    // The store belongs to TStartup and outlives the shut-down; its files are closed but it can
    // still be asked.
    EXPECT_FALSE(startup.Store()->RA().IsOpen());
    EXPECT_FALSE(startup.Store()->NK().IsOpen());
    EXPECT_TRUE(Log().endsWith(QStringLiteral("アプリケーション終了\r\n")));
    // RA and SE go at every shut-down; the masters stay for the next start.
    EXPECT_FALSE(QFile::exists(App(QStringLiteral("db/RA.DAT"))));
    EXPECT_FALSE(QFile::exists(App(QStringLiteral("db/SE.DAT"))));
    // KS and CH are still on the disk here; it is the next start that empties them, while NK and
    // NC keep their content through that as well.
    for (const char *type : {"KS", "CH", "NK", "NC"})
        EXPECT_TRUE(QFile::exists(App(QStringLiteral("db/%1.DAT").arg(QLatin1String(type))))) << type;
}

TEST_F(ShutdownTest, NoLogoutWithoutAnOpenLogin) {
    startup.RunStartup();
    startup.RunShutdown();
    EXPECT_EQ(ShutdownCalls(), QStringList({"SaveMemoryList", "CloseChildWindows", "FreeJVLink", "FreeNVLink"}));
}

TEST_F(ShutdownTest, EveryStepRunsAfterAFailureAndTheFailuresReachTheLogFile) {
    // Without LogOutput the log is written only by its explicit saves.
    WriteIni(QStringLiteral("[System]\r\nLogOutput=0\r\n[CurrentInformation]\r\nFormMainTop=5\r\n"));
    startup.RunStartup();
    Config->RakutenLoginOpen = true;
    // The archive fails first; the logout (after the log's save) fails too.
    host.throwAt = QStringList({"SaveMemoryList", "RakutenLogout"});
    // Called without a try, so an exception that got out of the shut-down would fail the test. The
    // list below is the same as for a shut-down without failures.
    startup.RunShutdown();

    EXPECT_EQ(ShutdownCalls(), QStringList({"SaveMemoryList", "CloseChildWindows", "FreeJVLink", "RakutenLogout",
                                            "FreeNVLink"}));
    // The file began with 5, and 20 is the top of the host's bounds, so the new value shows that
    // the settings were saved after SaveMemoryList had failed.
    EXPECT_TRUE(Ini().contains(QStringLiteral("FormMainTop=20\r\n"))) << "the settings were not saved";
    EXPECT_TRUE(Log().contains(QStringLiteral("failure at SaveMemoryList")));
    // This failure happens after the log has been saved, so finding it in the file shows that the
    // log is saved once more afterwards.
    EXPECT_TRUE(Log().contains(QStringLiteral("failure at RakutenLogout")));
    EXPECT_FALSE(QFile::exists(App(QStringLiteral("db/RA.DAT"))));
    EXPECT_EQ(ErrorLog, nullptr);
    EXPECT_EQ(Config, nullptr);
}

struct BoundsCase {
    const char *name;
    bool maximized;
    const char *stored; // the bounds and the flag in the settings file afterwards
};

class BoundsTest : public ShutdownTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BoundsTest, StoresTheBoundsOfANormalWindowOnly) {
    // The stored numbers differ from the host's bounds in every place, so the file shows which of
    // the two sets was written.
    WriteIni(QStringLiteral("[CurrentInformation]\r\nFormMainTop=11\r\nFormMainLeft=12\r\nFormMainHeight=613\r\n"
                            "FormMainWidth=814\r\nFormMainMaximize=0\r\n"));
    host.maximized = GetParam().maximized;
    startup.RunStartup();
    startup.RunShutdown();
    // The five keys are searched as one piece of text, so their order in the file is checked along
    // with their values.
    EXPECT_TRUE(Ini().contains(QLatin1String(GetParam().stored))) << Ini().toStdString();
}

// The host's QRect(30, 20, 900, 600) is left, top, width, height, which gives Top=20, Left=30,
// Height=600, Width=900. For a maximised window just the flag changes, from 0 to 1, so the bounds
// of the normal window are there for the next start.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundsTest,
    ::testing::Values(BoundsCase{"MaximisedKeepsTheOldBounds", true,
                                 "FormMainTop=11\r\nFormMainLeft=12\r\nFormMainHeight=613\r\nFormMainWidth=814\r\n"
                                 "FormMainMaximize=1\r\n"},
                      BoundsCase{"NormalStoresItsBounds", false,
                                 "FormMainTop=20\r\nFormMainLeft=30\r\nFormMainHeight=600\r\nFormMainWidth=900\r\n"
                                 "FormMainMaximize=0\r\n"}),
    [](const ::testing::TestParamInfo<BoundsCase> &info) { return std::string(info.param.name); });

TEST_F(ShutdownTest, PurgesOnlyWhenAutoDeleteIsSet) {
    // The round without AutoDelete comes first and leaves the old log in place; the second round
    // writes it again and expects it gone.
    for (const bool autoDelete : {false, true}) {
        SCOPED_TRACE(autoDelete);
        // Written anew in each round, because the shut-down of the round before has saved its own
        // settings to this file.
        WriteIni(QStringLiteral("[System]\r\nAutoDelete=%1\r\nLogHozonKikan=7\r\n").arg(autoDelete ? 1 : 0));
        // The date in the name lies 32 days before the fixed day, against the 7 stored in
        // LogHozonKikan.
        WriteFile(QStringLiteral("Log/Log20240401.txt"), "old log");
        startup.RunStartup();
        startup.RunShutdown();
        EXPECT_EQ(QFile::exists(App(QStringLiteral("Log/Log20240401.txt"))), !autoDelete);
        // RA and SE are deleted in both rounds, so their removal does not hang on AutoDelete.
        EXPECT_FALSE(QFile::exists(App(QStringLiteral("db/RA.DAT"))));
        EXPECT_FALSE(QFile::exists(App(QStringLiteral("db/SE.DAT"))));
    }
}

} // namespace
