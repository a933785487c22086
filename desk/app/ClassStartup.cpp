/*
 * Runs the program's start and shut-down in a fixed order, leaving windows and data components to
 * the host behind FHost. RunStartup creates the global Config, ErrorLog and Congratulations and
 * the record store, clears old files, checks the components, imports data and finally starts the
 * clock. It can stop early on an end request or an exception, so the shut-down copes with objects
 * that were never created. RunShutdown isolates its work in Step calls, so one failure does not
 * keep later steps from running, and frees the globals last.
 */
#include "desk/app/ClassStartup.h"

#include <QDir>
#include <QLocale>
#include <exception>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/UnitGeneral.h"
#include "desk/milestones/ClassCongratulations.h"
#include "desk/app/UnitMainClock.h"
#include "desk/app/UnitMainPurge.h"
#include "desk/vote/UnitTohyoSettle.h"
#include "platform/Clock.h"
#include "platform/Termination.h"

namespace {

const char kJVLinkProgId[] = "JVDTLab.JVLink";
const char kNVLinkProgId[] = "NVDTLablib.NVLink";

// The record files held open, in the order they are opened. "UM" is never opened.
const char *const kStreamTypes[] = {"RA", "SE", "KS", "CH", "NK", "NC"};
// Deleted at every shut-down.
const char *const kEndDeleteTypes[] = {"RA", "SE"};

} // namespace

TStartup::TStartup(TStartupHost &host) : FHost(host) {}

QString TStartup::ExceptionMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("不明な例外");
    }
}

TStartup::~TStartup() = default;

QString TStartup::GetDatPath(const QString &type) {
    return Config->DbDir + type + QStringLiteral(".DAT");
}

void TStartup::Log(const QString &text) {
    if (ErrorLog)
        ErrorLog->AddLine(text);
}

void TStartup::SaveLog() {
    if (ErrorLog)
        ErrorLog->Save();
}

void TStartup::RunStartup() {
    try {
        SetJapaneseFormatSettings();
        const QDateTime now = Clock::Now();
        FHost.SetTodayLabel(TodayLabelText(now));
        FStartDate = QLocale::c().toString(now.date(), QStringLiteral("yyyyMMdd"));

        Config = new TConfig;
        Config->Load();
        ErrorLog = new TErrorLog;
        // The settings' complaints reach the day's log file before their box.
        SaveLog();
        Config->ShowLoadError();
        QString dbDir = Config->DbDir;
        if (dbDir.endsWith(QLatin1Char('/')))
            dbDir.chop(1);
        FStore = std::make_unique<TRecordStore>(dbDir);
        Congratulations = new TCongratulations(FStore.get());
        FHost.CreateRace();

        // The previous run's odds, payouts, quick data and JRA record files; never through
        // a link to a folder elsewhere.
        for (const QString &folder : {Config->DbDir, Config->DbDir + QStringLiteral("JRA"),
                                      Config->DbDir + QStringLiteral("NAR"), Config->AppDir + QStringLiteral("/Sokuho")}) {
            const QString refusal = RefuseLinkedFolder(folder);
            if (!refusal.isEmpty())
                ErrorLog->WriteErrorNoDialog(-900, QStringLiteral("FormMain - FormCreate"), refusal, folder);
        }
        DeleteAllFiles(Config->DbDir + QStringLiteral("JRA"));
        DeleteAllFiles(Config->DbDir + QStringLiteral("NAR"));
        DeleteDateFolders(Config->AppDir + QStringLiteral("/Sokuho"));
        // The JRA files are rebuilt at every start; NK and NC stay from run to run.
        for (const char *type : kStreamTypes)
            if (TRecordStore::RebuiltAtStart(type))
                DeleteFileIfExists(GetDatPath(QLatin1String(type)));

        Config->JVErrorCode = 0;
        Config->NVErrorCode = 0;
        Config->JVErrorMessage.clear();
        Config->NVErrorMessage.clear();

        Log(QStringLiteral("環境チェック前"));
        CheckEnvironment();
        Log(QStringLiteral("環境チェック後"));
        SaveLog();
        if (EndRequested())
            return;

        FHost.ShowProgress(Config->NVLinkInstalled);

        Log(QStringLiteral("競馬データ取得前"));
        OpenDatStreams();
        ImportLatestRaceData();
        Log(QStringLiteral("競馬データ取得後"));
        SaveLog();
        if (EndRequested())
            return;

        Log(QStringLiteral("本日の情報読込"));
        Congratulations->LoadTodayEntries();
        Log(QStringLiteral("本日の情報読込"));

        Log(QStringLiteral("基本情報取得前"));
        Congratulations->RefreshMilestones();
        Log(QStringLiteral("基本情報取得後"));
        SaveLog();

        FHost.HideRaceListAndCard();
        Log(QStringLiteral("画面表示前"));
        FHost.ShowMemoryList();
        Log(QStringLiteral("画面表示後"));
        FHost.SetLinkMenuEnabled();

        const QDir app(Config->AppDir);
        for (const char *folder : {"Log", "Sokuho", "Temp"})
            app.mkpath(QLatin1String(folder));
        Config->RakutenLoginOpen = false;

        Log(QStringLiteral("アプリケーション起動"));
        SaveLog();
        FHost.FreeProgress();
        // Bets sent by an earlier run whose outcome never reached the vote log: the user
        // settles each batch after checking the service's own history.
        TohyoSettle::SettleAtStart(*Config, *ErrorLog);
        FHost.StartClock();
    } catch (...) {
        // The progress window stays on top of everything: never leave it behind.
        FHost.FreeProgress();
        throw;
    }
}

bool TStartup::EndRequested() {
    if (!Termination::Requested())
        return false;
    Log(QStringLiteral("終了要求により起動処理を中断しました"));
    SaveLog();
    FHost.FreeProgress();
    return true;
}

void TStartup::CheckEnvironment() {
    Config->JVLinkInstalled = true;
    Config->NVLinkInstalled = true;

    Log(QStringLiteral("JVLinkチェック前"));
    if (!FHost.CreateComponent(QLatin1String(kJVLinkProgId)))
        Config->JVLinkInstalled = false;
    Log(QStringLiteral("JVLinkチェック後"));

    Log(QStringLiteral("NVLinkチェック前"));
    if (!FHost.CreateComponent(QLatin1String(kNVLinkProgId)))
        Config->NVLinkInstalled = false;
    Log(QStringLiteral("NVLinkチェック後"));

    Log(QStringLiteral("有料データチェック前"));
    CheckPaidData();
    Log(QStringLiteral("有料データチェック後"));

    // Local racing can be switched off: its trial open above still ran, this overrides it.
    if (Config->NarDataUse != 1) {
        Config->NVLinkInstalled = false;
        Config->NVDataUsable = false;
    }
}

void TStartup::CheckPaidData() {
    Config->JVMaintenance = false;
    Config->JVDataUsable = false;
    Config->NVDataUsable = false;
    if (Config->JVLinkInstalled)
        FHost.CheckJVOpen();
    if (Config->NVLinkInstalled && !Termination::Requested())
        FHost.CheckNVOpen();
}

void TStartup::ImportLatestRaceData() {
    const bool late = IsLateNight(Clock::Now());
    Log(QStringLiteral("中央競馬インポート前"));
    if (Config->JVDataUsable)
        FHost.ImportJVLatest();
    Log(QStringLiteral("中央競馬インポート後"));
    Log(QStringLiteral("地方競馬インポート前"));
    if (Config->NVDataUsable && !late && !Termination::Requested())
        FHost.ImportNVLatest();
    Log(QStringLiteral("地方競馬インポート後"));
}

void TStartup::OpenDatStreams() {
    FHost.ProcessMessages();
    for (const char *type : kStreamTypes) {
        const QString path = GetDatPath(QLatin1String(type));
        CreateFileIfNotExists(path);
        TRecordFile *file = FStore->File(QByteArray(type));
        if (!file || !file->Open())
            throw std::runtime_error(QStringLiteral("記録ファイルを開けません: %1").arg(path).toStdString());
    }
}

void TStartup::CloseDatStreams() {
    if (FStore)
        FStore->CloseAll();
}

bool TStartup::Step(const std::function<void()> &step) {
    try {
        step();
        return true;
    } catch (...) {
        FHost.ReportException(ExceptionMessage(std::current_exception()));
        return false;
    }
}

void TStartup::RunShutdown() {
    bool failedAfterSave = false;
    Step([&] { FHost.SaveMemoryList(); });
    Step([&] { Log(QStringLiteral("アプリケーション終了")); });
    Step([&] { CloseDatStreams(); });
    Step([&] { SaveLog(); });
    failedAfterSave |= !Step([&] {
        if (Config && Config->AutoDelete)
            DeleteExpiredFiles(Config->AppDir, Clock::Today(), Config->LogKeepDays(), Config->SokuhoKeepDays());
    });
    failedAfterSave |= !Step([&] {
        if (!Config)
            return;
        for (const char *type : kEndDeleteTypes)
            DeleteFileIfExists(GetDatPath(QLatin1String(type)));
    });
    failedAfterSave |= !Step([&] { FHost.CloseChildWindows(); });
    failedAfterSave |= !Step([&] {
        if (!Config)
            return;
        if (FHost.IsMaximized()) {
            // The bounds of the normal window stay as stored.
            Config->FormMainMaximize = true;
        } else {
            const QRect bounds = FHost.Bounds();
            Config->FormMainTop = bounds.top();
            Config->FormMainLeft = bounds.left();
            Config->FormMainHeight = bounds.height();
            Config->FormMainWidth = bounds.width();
            Config->FormMainMaximize = false;
        }
    });
    failedAfterSave |= !Step([&] {
        if (Config)
            Config->Save();
    });
    failedAfterSave |= !Step([&] {
        delete Congratulations;
        Congratulations = nullptr;
    });
    failedAfterSave |= !Step([&] {
        if (FHost.HasJVLink())
            FHost.FreeJVLink();
    });
    if (FHost.HasNVLink()) {
        // The logout can write to the error log, which is therefore still there.
        failedAfterSave |= !Step([&] {
            if (Config && Config->RakutenLoginOpen)
                FHost.RakutenLogout();
        });
        failedAfterSave |= !Step([&] { FHost.FreeNVLink(); });
    }
    // Entries written after the log's save above would otherwise be lost.
    if (failedAfterSave)
        Step([&] { SaveLog(); });
    delete ErrorLog;
    ErrorLog = nullptr;
    delete Config;
    Config = nullptr;
}
