/*
 * Connects the shared import logic of TLinkImporter to the JV-Link component: the Link functions
 * forward to FLink, and the hooks supply what is particular to JRA data. On top of these stand a
 * trial open, which records in Config whether the data can be used, and the daily import, which
 * takes the masters first and the quick race data after them. Day markers in Config keep work that
 * succeeded from being repeated on the same day. Failures mostly travel as return codes and trace
 * lines, so a failed master import does not stop the quick data.
 */
#include "data/ClassJVLinkImporter.h"

#include "data/ClassConfig.h"
#include "data/FormJVLink.h"
#include "data/ClassErrorLog.h"
#include "data/ClassTablesJV.h"
#include "data/UnitGeneral.h"
#include "platform/Clock.h"
#include "platform/datalink/JVLink.h"
#include "platform/datalink/LinkComponent.h"
#include "platform/MessageBox.h"

#include <stdexcept>

TfrmJVLink *frmJVLink = nullptr;

const char *const TJVLinkImporter::Caption = "JRA-VAN Data Lab.データ インポート処理";

namespace {

// Evaluated as an argument of the base constructor, before FLink exists, so nothing in here may
// depend on the component.
TLinkProfile JVProfile() {
    TLinkProfile p;
    p.Caption = QString::fromUtf8(TJVLinkImporter::Caption);
    p.SoftwareId = TJVLinkImporter::SoftwareId();
    p.Local = false;
    p.OpenTrace = QStringLiteral("JVLink - JVOpen実行(");
    p.ReadErrorStored = QStringLiteral("JVRead()でエラー発生  ");
    p.ReadErrorSokuho = QStringLiteral("JVRead()でエラー発生  ");
    p.CloseRoutine = QStringLiteral("JV-Link JVClose()");
    p.MasterDLStartText = QStringLiteral("ダウンロード開始");
    p.StoredLoopMovesGauge = false;
    p.FormLabel = QStringLiteral("FormJVLink");
    p.ImportLabel = QStringLiteral("FormJVLink - ImportJVData");
    p.OddsLabel = QStringLiteral("FormJVLink - 速報オッズ取得");
    p.InfoLabel = QStringLiteral("FormJVLink - 速報データ取得");
    p.SpecLabel = QStringLiteral("FormJVLink - 速報レース情報取得");
    p.BataijuLabel = QStringLiteral("FormJVLink - 速報馬体重情報取得");
    p.KaisaiLabel = QStringLiteral("FormJVLink - 速報開催情報取得");
    p.ErrorTexts = {
        {-201, QStringLiteral("JVInitが行われていない")},
        {-202, QStringLiteral("前回のJVOpen/JVRTOpenに対してJVCloseが呼ばれていない")},
        {-203, QStringLiteral("JVOpenが行われていない")},
        {-304, QStringLiteral("JRAレーシングビュアー連携機能認証エラー")},
        {-401, QStringLiteral("JV-Link内部エラー")},
    };
    return p;
}

} // namespace

QString TJVLinkImporter::SoftwareId() { return QStringLiteral("RI130697/RO461208/Hanarei/Ver.1.0.2"); }

TJVLinkImporter::TJVLinkImporter(TRecordStore &store, QObject *owner)
    : TJVLinkImporter(store, owner, DataLink::CreateJVLink()) {}

// A null link falls back to a newly created component. The base is built before FLink, so the
// component can be used only from this body on; an exception from JVInit is traced and the
// importer still comes into being.
TJVLinkImporter::TJVLinkImporter(TRecordStore &store, QObject *owner, std::unique_ptr<TJVLink> link)
    : TLinkImporter(owner, JVProfile(), std::make_unique<TJVTables>(store)),
      FLink(link ? std::move(link) : DataLink::CreateJVLink()) {
    setObjectName(QStringLiteral("frmJVLink"));
    try {
        FLink->JVInit(Profile().SoftwareId);
    } catch (const std::exception &e) {
        // Every open initialises again; the failure shows there.
        Trace(QStringLiteral("JVInit 例外発生：") + QString::fromUtf8(e.what()));
    }
    FAbortState = 0;
}

TJVLinkImporter::~TJVLinkImporter() {
    // The global is cleared only when it points here, so destroying a second importer leaves the
    // registered one in place.
    if (frmJVLink == this)
        frmJVLink = nullptr;
}

void TJVLinkImporter::SetOwnerWindow(qintptr handle) {
    TLinkImporter::SetOwnerWindow(handle);
    try {
        // The versions are compared as text, which orders them rightly only while both have four
        // zero-padded digits: "0199" sorts below "0200" and skips the call.
        if (FLink->ComponentVersion() >= QStringLiteral("0200"))
            FLink->SetOwnerWindowHandle(handle);
    } catch (const std::exception &e) {
        Trace(QStringLiteral("JVLink 親ウィンドウ設定 例外発生：") + QString::fromUtf8(e.what()));
    }
}

// ---- Component calls -------------------------------------------------------------------------

int TJVLinkImporter::LinkInit() { return FLink->JVInit(Profile().SoftwareId); }

int TJVLinkImporter::LinkOpen(const QString &spec, const QString &fromTime, int option, int &readCount,
                         int &downloadCount, QString &lastFileTimestamp) {
    return FLink->JVOpen(spec, fromTime, option, readCount, downloadCount, lastFileTimestamp);
}

int TJVLinkImporter::LinkQueryDownloadedCount() { return FLink->QueryDownloadedCount(); }

int TJVLinkImporter::LinkRead(QByteArray &buff, int &size, QString &fileName) {
    return FLink->JVRead(buff, size, fileName);
}

int TJVLinkImporter::LinkSkipFile() { return FLink->SkipFile(); }

int TJVLinkImporter::LinkRTOpen(const QString &spec, const QString &key) { return FLink->JVRTOpen(spec, key); }

int TJVLinkImporter::LinkClose() { return FLink->JVClose(); }

int TJVLinkImporter::LinkSaveFukuBitmap(const QByteArray &colour, const QString &path) {
    return FLink->SaveFukuBitmap(colour, path);
}

qint64 TJVLinkImporter::LinkTotalDataSize() const { return FLink->TotalDataSize(); }

qint64 TJVLinkImporter::LinkFileDataSize() const { return FLink->FileDataSize(); }

// ---- Hooks -----------------------------------------------------------------------------------

int TJVLinkImporter::OpenRaised(const QString &, int) {
    // An exception carries no component return code, so -999 takes its place, after the component
    // has been initialised again.
    Trace(QStringLiteral("蓄積系ダウンロード 例外発生"));
    InitAgain();
    return -999;
}

int TJVLinkImporter::RTOpenRaised(const QString &, int) {
    Trace(QStringLiteral("速報系ダウンロード 例外発生"));
    InitAgain();
    return -999;
}

// Option 2 is the start-up's "RCOV" import, of which only the jockey and trainer masters
// are kept.
int TJVLinkImporter::ReadAfterOpen(int option) { return ExecReadStored(option == 2); }

// Stores the stamp held in FLastFileTimestamp; the second argument is ignored. Config drops the
// stamp of a specification name it does not know.
void TJVLinkImporter::StoreTimestamp(const QString &spec, const QString &) {
    if (Config)
        Config->SetJVLastTimestamp(spec, FLastFileTimestamp);
}

QList<QByteArray> TJVLinkImporter::MasterTypes() const { return {"KS", "CH"}; }

// ---- Services --------------------------------------------------------------------------------

int TJVLinkImporter::CheckJVOpen() {
    TBusy busy(*this);
    MessageBox::BusyCursor cursor;
    PumpMessages(true);
    int r = 0;
    try {
        LinkInit();
        // A trial open with the same specification, start stamp and option as the master import in
        // ImportLatestData. No record is read here, and the link is closed again whatever code
        // came back.
        r = LinkOpen(QStringLiteral("RCOV"), QStringLiteral("00000000000000"), 2, FReadCount, FDownloadCount,
                     FLastFileTimestamp);
        if (Config) {
            // Only 0 counts as usable. A result of -504, for example, clears JVDataUsable, stores
            // the code with its text and sets JVMaintenance; a later success sets the first two
            // flags but leaves the stored error and JVMaintenance as they were.
            if (r == 0) {
                Config->JVLinkInstalled = true;
                Config->JVDataUsable = true;
            } else {
                Config->JVDataUsable = false;
                Config->JVErrorCode = r;
                Config->JVErrorMessage = ErrorText(r);
                if (r == -504) // the service's maintenance
                    Config->JVMaintenance = true;
            }
        }
        CloseLink();
    } catch (const std::exception &) {
        Trace(QStringLiteral("CheckJVOpen 例外発生"));
        InitAgain();
    }
    return r;
}

void TJVLinkImporter::ImportLatestData() {
    TBusy busy(*this);
    if (!Config)
        return;
    const QString today = YMD(Clock::Today());
    const QDate now = Clock::Today();

    LogLine(QStringLiteral("中央競馬　マスタ系インポート前"));
    // The marker is set only after a result of 0, so a failed import is tried again at the next
    // call. It lives only as long as the run, so a restart imports the masters again.
    if (Config->JVMasterImportDay != today) {
        const int c = ImportJVData(QStringLiteral("RCOV"), QStringLiteral("00000000000000"), 2);
        if (c == 0)
            Config->JVMasterImportDay = today;
        else
            Trace(QStringLiteral("ImportLatestDataのImportJVDataでエラー：") + QString::number(c));
    }
    LogLine(QStringLiteral("中央競馬　マスタ系インポート後"));
    SetProgressRaceLabel(QStringLiteral("データの取得中"));

    LogLine(QStringLiteral("中央競馬　速報系インポート前"));
    const int c = RequestSokuhoInfoRace(now);
    LogLine(QStringLiteral("中央競馬　速報系インポート後"));
    if (c != 0)
        Trace(QStringLiteral("ImportLatestDataのRequestSokuhoInfoRaceでエラー：") + QString::number(c));

    // Runs even when the race request above failed, since that failure is only traced.
    RequestSokuhoInfoOfDay(now);
}

int TJVLinkImporter::RequestSokuhoInfoRace(const QDate &date) {
    TBusy busy(*this);
    struct Step {
        int days;
        QString TConfig::*mark;
        const char *error;
    };
    // Oldest day first, each with its own marker. If the fetch for two days back fails, the marker
    // for three days back is already set, so the next call on the same day resumes at two. The
    // markers hold the day of fetching, not the day fetched, which suits a date of today as
    // ImportLatestData passes it.
    static const Step steps[] = {
        {3, &TConfig::RaceInfoFetchDay3, "中央速報レース情報（３日前の０Ｂ１５）取得エラー"},
        {2, &TConfig::RaceInfoFetchDay2, "中央速報レース情報（２日前の０Ｂ１５）取得エラー"},
        {1, &TConfig::RaceInfoFetchDay1, "中央速報レース情報（１日前の０Ｂ１５）取得エラー"},
    };
    try {
        Trace(QStringLiteral("中央速報レース情報取得メソッド"));
        Tables().MakeSokuhoFolder(date);
        const QString today = YMD(Clock::Today());
        for (const Step &step : steps) {
            if (Config && Config->*step.mark == today)
                continue;
            if (RequestSokuhoSpec(QStringLiteral("0B15"), date.addDays(-step.days)) != 0) {
                Trace(QString::fromUtf8(step.error));
                return -900;
            }
            // Without Config there is no marker to test or set, and each call requests all three
            // past days again.
            if (Config)
                Config->*step.mark = today;
        }
        // The requested day itself has no marker and is fetched on every call that gets past the
        // earlier days.
        if (RequestSokuhoSpec(QStringLiteral("0B15"), date) != 0) {
            Trace(QStringLiteral("中央速報レース情報（出走馬名表～）取得エラー"));
            return -900;
        }
        return 0;
    } catch (const std::exception &e) {
        // An exception, from making the folder too, ends in the same -900 as a failed request;
        // only the report differs, as this one adds the exception's text and the date.
        WriteException(QStringLiteral("FormJVLink - 速報データ取得（RequestSokuhoInfoRace）"),
                       QString::fromUtf8(e.what()), QStringLiteral("開催日 = ") + DateToStr(date));
        return -900;
    }
}
