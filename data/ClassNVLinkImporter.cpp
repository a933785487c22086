/*
 * Connects the shared import routines of TLinkImporter to the NV-Link component for local racing.
 * The constructor hands the base class a profile of texts and switches plus the record writers.
 * The base then reaches the component through the Link... overrides, which forward to FLink, and
 * through the hooks that log a raised or refused open and save the time stamp. CheckNVOpen and
 * ImportLatestData are the program's entry points: they open, fetch and note the outcome in
 * Config, which may be null. The Rakuten gateway works on the same component, so its calls mark
 * the importer busy just as the imports do.
 */
#include "data/ClassNVLinkImporter.h"

#include "data/ClassConfig.h"
#include "data/FormNVLink.h"
#include "data/ClassRakuten.h"
#include "data/ClassTablesNV.h"
#include "data/UnitGeneral.h"
#include "platform/Clock.h"
#include "platform/datalink/LinkComponent.h"
#include "platform/datalink/NVLink.h"
#include "platform/MessageBox.h"

#include <QLocale>
#include <stdexcept>

TfrmNVLink *frmNVLink = nullptr;

// A plain UTF-8 literal rather than a QString, so it is ready before any static object that might
// use it.
const char *const TNVLinkImporter::Caption = "地方競馬データ インポート処理";

namespace {

// Runs while the base class is still to be built, so it may use only static members of the
// importer.
TLinkProfile NVProfile() {
    TLinkProfile p;
    p.Caption = QString::fromUtf8(TNVLinkImporter::Caption);
    p.SoftwareId = TNVLinkImporter::SoftwareId();
    p.Local = true;
    p.OpenTrace = QStringLiteral("NVLink - NVOpen実行(");
    p.ReadErrorStored = QStringLiteral("ExecNVReadChikuseki#NVRead()でエラー発生：");
    p.ReadErrorSokuho = QStringLiteral("ExecNVReadSokuho#NVRead()でエラー発生：");
    p.CloseRoutine = QStringLiteral("NV-Link NVClose()");
    p.MasterDLStartText = QStringLiteral("ダウンロード中。数分かかる場合もあります。");
    p.ImportStepBefore = QStringLiteral("ImportNVData　ExecNVReadChikuseki前");
    p.ImportStepAfter = QStringLiteral("ImportNVData　ExecNVReadChikuseki後");
    p.StoredLoopMovesGauge = true;
    p.QuickUnhandledSkipsFile = true;
    p.FormLabel = QStringLiteral("FormNVLink");
    p.ImportLabel = QStringLiteral("FormNVLink - ImportNVData");
    p.OddsLabel = QStringLiteral("FormNVLink - 地方速報オッズ取得");
    p.InfoLabel = QStringLiteral("FormNVLink - 速報データ取得（RequestSokuhoInfo）");
    p.SpecLabel = QStringLiteral("FormNVLink - 速報レース情報取得");
    p.BataijuLabel = QStringLiteral("FormNVLink - 速報馬体重情報取得");
    p.KaisaiLabel = QStringLiteral("FormNVLink - 速報開催情報取得");
    p.ErrorTexts = {
        {-3, QStringLiteral("NVReadエラー。ファイルダウンロード中。少し待ってから再開してください。")},
        {-201, QStringLiteral("NVInitが行われていない")},
        {-202, QStringLiteral("前回のNVOpen/NVRTOpenに対してNVCloseが呼ばれていない")},
        {-203, QStringLiteral("NVOpenが行われていない")},
        {-304, QStringLiteral("NARレーシングビュアー連携機能認証エラー")},
        {-401, QStringLiteral("UmaConn内部エラー")},
    };
    return p;
}

} // namespace

QString TNVLinkImporter::SoftwareId() { return QStringLiteral("DI702169/VO350716/Hanarei/Ver.1.0.2"); }

TNVLinkImporter::TNVLinkImporter(TRecordStore &store, QObject *owner)
    : TNVLinkImporter(store, owner, DataLink::CreateNVLink()) {}

// The base class is built first, while FLink does not exist yet, so the base constructor cannot
// reach the Link... overrides. A null link is replaced by a newly created component, because the
// code below dereferences FLink without a test.
TNVLinkImporter::TNVLinkImporter(TRecordStore &store, QObject *owner, std::unique_ptr<TNVLink> link)
    : TLinkImporter(owner, NVProfile(), std::make_unique<TNVTables>(store)),
      FLink(link ? std::move(link) : DataLink::CreateNVLink()) {
    setObjectName(QStringLiteral("frmNVLink"));
    // The Rakuten service's windows belong to the application's main window.
    FRakuten = std::make_unique<TRakutenGateway>(*FLink, [this]() -> qintptr { return OwnerWindow(); });
    try {
        FLink->NVInit(Profile().SoftwareId);
    } catch (const std::exception &e) {
        // Every open initialises again; the failure shows there.
        Trace(QStringLiteral("NVInit 例外発生：") + QString::fromUtf8(e.what()));
    }
    FAbortState = 0;
}

TNVLinkImporter::~TNVLinkImporter() {
    // Another importer may have taken the pointer over; it is cleared only when it is this one.
    // FRakuten refers to *FLink and is declared after it, so it is destroyed before the component.
    if (frmNVLink == this)
        frmNVLink = nullptr;
}

// ---- Component calls -------------------------------------------------------------------------

int TNVLinkImporter::LinkInit() { return FLink->NVInit(Profile().SoftwareId); }

int TNVLinkImporter::LinkOpen(const QString &spec, const QString &fromTime, int option, int &readCount,
                         int &downloadCount, QString &lastFileTimestamp) {
    return FLink->NVOpen(spec, fromTime, option, readCount, downloadCount, lastFileTimestamp);
}

int TNVLinkImporter::LinkQueryDownloadedCount() { return FLink->QueryDownloadedCount(); }

int TNVLinkImporter::LinkRead(QByteArray &buff, int &size, QString &fileName) {
    return FLink->NVRead(buff, size, fileName);
}

int TNVLinkImporter::LinkSkipFile() { return FLink->SkipFile(); }

int TNVLinkImporter::LinkRTOpen(const QString &spec, const QString &key) { return FLink->NVRTOpen(spec, key); }

int TNVLinkImporter::LinkClose() { return FLink->NVClose(); }

int TNVLinkImporter::LinkSaveFukuBitmap(const QByteArray &colour, const QString &path) {
    return FLink->SaveFukuBitmap(colour, path);
}

qint64 TNVLinkImporter::LinkTotalDataSize() const { return FLink->TotalDataSize(); }

qint64 TNVLinkImporter::LinkFileDataSize() const { return FLink->FileDataSize(); }

// ---- Hooks -----------------------------------------------------------------------------------

// The next open initialises the component anyway; nothing is done again here.
int TNVLinkImporter::OpenRaised(const QString &, int r) {
    Trace(QStringLiteral("蓄積系ダウンロード　例外発生：リターンコード：") + QString::number(r));
    AddLog(QStringLiteral("> 蓄積系ダウンロード　例外発生：") + QString::number(r));
    // The raised code goes to the log only. The caller gets -999 whatever it was: with r = -401,
    // -401 is logged and -999 returned.
    return -999;
}

int TNVLinkImporter::RTOpenRaised(const QString &, int r) {
    Trace(QStringLiteral("速報系ダウンロード　例外発生：リターンコード：") + QString::number(r));
    return -999;
}

void TNVLinkImporter::OpenAnswered(const QString &spec, const QString &fromTime, int option, int r) {
    // Only a refused open is traced. The from-time and option are added because the code alone
    // does not show which request was refused.
    if (r != 0) {
        Trace(QStringLiteral("NVLink - NVOpen実行結果(") + spec + QStringLiteral(")：") + NVErrorText(r) +
              QStringLiteral("／FromTime：") + fromTime + QStringLiteral("／Option：") + QString::number(option));
    }
}

// An open that names no last file leaves the from-time as the stamp.
void TNVLinkImporter::StoreTimestamp(const QString &spec, const QString &fromTime) {
    // For example, "DIFF" opened from "20240501093000" without a named file stores
    // "20240501093000" as its stamp. The member itself is overwritten, so later readers of
    // FLastFileTimestamp see the same value.
    if (FLastFileTimestamp.isEmpty())
        FLastFileTimestamp = fromTime;
    if (Config)
        Config->SetNVLastTimestamp(spec, FLastFileTimestamp);
}

// ---- Services --------------------------------------------------------------------------------

int TNVLinkImporter::CheckNVOpen() {
    // The busy mark is set before messages are pumped, so a command handled in between already
    // meets it. Both this and the cursor are undone on every way out.
    TBusy busy(*this);
    MessageBox::BusyCursor cursor;
    PumpMessages(true);
    int r = 0;
    try {
        LinkInit();
        r = LinkRTOpen(QStringLiteral("0B15"), YMD(Clock::Today()));
        if (Config) {
            // A refused open leaves NVLinkInstalled as it was and clears only the usable flag,
            // keeping the code and its text for display.
            if (r == 0) {
                Config->NVLinkInstalled = true;
                Config->NVDataUsable = true;
            } else {
                Config->NVDataUsable = false;
                Config->NVErrorCode = r;
                Config->NVErrorMessage = NVErrorText(r);
            }
        }
        // Closes after a refused open too. The component answers -202 when an open follows one
        // that was not closed.
        CloseNV();
    } catch (const std::exception &) {
        Trace(QStringLiteral("CheckNVOpen 例外発生"));
        InitAgain();
    }
    return r;
}

void TNVLinkImporter::ImportLatestData() {
    TBusy busy(*this);
    if (!Config)
        return;
    // The clock is read once, so a run that crosses midnight still uses one day for the masters,
    // the race data and the day mark.
    const QDateTime now = Clock::Now();
    const QString today = YMD(now.date());

    if (Config->NVMasterImportDay != today) {
        LogLine(QStringLiteral("地方競馬　マスタ系インポート前"));
        // Reaches back exactly 24 hours: at 09:30:00 on 2 May 2024 it gives "20240501093000". The
        // C locale keeps the digits plain ASCII whatever the user's settings.
        const QString from = QLocale::c().toString(now.addDays(-1), QStringLiteral("yyyyMMddHHmmss"));
        const int c = ImportNVData(QStringLiteral("DIFF"), from, 3);
        // The day is marked only after success, so a failed master import is tried again at the
        // next call.
        if (c == 0)
            Config->NVMasterImportDay = today;
        else
            Trace(QStringLiteral("ImportLatestDataのImportNVDataでエラー：") + QString::number(c));
        LogLine(QStringLiteral("地方競馬　マスタ系インポート後"));
    }

    Trace(QStringLiteral("地方競馬のレースデータインポート 開始"));
    SetProgressRaceLabel(QStringLiteral("データの取得中"));
    // A failure is traced and the run goes on, so the quick data below is still fetched.
    const int c = RequestSokuhoInfoRace(now.date());
    if (c != 0)
        Trace(QStringLiteral("ImportLatestDataのRequestSokuhoInfoRaceでエラー：") + QString::number(c));
    Trace(QStringLiteral("地方競馬のレースデータインポート 終了"));

    RequestSokuhoInfoOfDay(now.date());
}

int TNVLinkImporter::RequestSokuhoInfoRace(const QDate &date) {
    TBusy busy(*this);
    try {
        Trace(QStringLiteral("地方速報レース情報取得メソッド"));
        Tables().MakeSokuhoFolder(date);
        // Any failing code is folded into -900; a fetch that answers -1 is reported as -900, the
        // same as an exception.
        if (RequestSokuhoSpec(QStringLiteral("0B15"), date) != 0) {
            Trace(QStringLiteral("地方速報レース情報(成績確定後）取得エラー"));
            return -900;
        }
        return 0;
    } catch (const std::exception &e) {
        WriteException(QStringLiteral("FormNVLink - 速報データ取得（RequestSokuhoInfoRace）"),
                       QString::fromUtf8(e.what()), QStringLiteral("開催日 = ") + DateToStr(date));
        return -900;
    }
}

// ---- Rakuten betting -------------------------------------------------------------------------

int TNVLinkImporter::RakutenLogin() {
    // The mark lasts for the whole gateway call, including the logout and second login it may
    // make.
    TBusy busy(*this);
    return FRakuten->Login();
}

int TNVLinkImporter::RakutenLogout() {
    TBusy busy(*this);
    return FRakuten->Logout();
}

int TNVLinkImporter::RakutenTohyo(const QString &betText, int &amount, int &count, int &limit, QString &marks) {
    TBusy busy(*this);
    return FRakuten->Vote(betText, amount, count, limit, marks);
}

TRakutenVoteResult TNVLinkImporter::RakutenTohyo(const QString &betText) {
    TBusy busy(*this);
    return FRakuten->Vote(betText);
}

int TNVLinkImporter::RakutenNyukin() {
    TBusy busy(*this);
    return FRakuten->Deposit();
}
