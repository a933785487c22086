#include "data/ClassLinkImporter.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassTables.h"
#include "data/ClassImportProgress.h"
#include "data/UnitGeneral.h"
#include "data/UnitMoney.h"
#include "platform/AppPaths.h"
#include "platform/Sjis.h"
#include "platform/Termination.h"
#include "platform/datalink/DownloadWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <limits>
#include <stdexcept>

namespace {

constexpr int kBufferSize = 110000;
constexpr int kFlushEvery = 500;        // accepted records of a file between two commits
constexpr qint64 kDefaultLimitSec = 3600; // download limit when the setting is below 1
constexpr qint64 kPumpEveryMSec = 20;
// ReadNext's answer once a termination request arrived (never a code of the component).
constexpr int kCancelled = std::numeric_limits<int>::min();

// Holds error boxes back after the first refused record of a read, and lets them show
// again (as they were) when the read ends.
class TQuietAfterFirst {
public:
    TQuietAfterFirst() = default;
    ~TQuietAfterFirst() {
        if (quieted_ && ErrorLog)
            ErrorLog->SetShowDialog(saved_);
    }
    TQuietAfterFirst(const TQuietAfterFirst &) = delete;
    TQuietAfterFirst &operator=(const TQuietAfterFirst &) = delete;
    // Called after each refused record.
    void After() {
        if (quieted_ || !ErrorLog)
            return;
        quieted_ = true;
        saved_ = ErrorLog->ShowErrorDialog;
        ErrorLog->SetShowDialog(false);
    }

private:
    bool quieted_ = false;
    bool saved_ = true;
};

int ClampInt(qint64 value) {
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < 0)
        return 0;
    return static_cast<int>(value);
}

QString Message(const std::exception &e) { return QString::fromUtf8(e.what()); }

// Texts of the fault codes that both components share; each service adds its own rows
// (the ones that name the component) through its profile.
const QHash<int, QString> &CommonErrorTexts() {
    static const QHash<int, QString> texts = {
        {0, QStringLiteral("正常")},
        {-1, QStringLiteral("該当データなし")},
        {-2, QStringLiteral("セットアップダイアログでキャンセルが押された")},
        {-100, QStringLiteral("パラメタが不正あるいはレジストリへの保存に失敗")},
        {-101, QStringLiteral("sidが設定されていない")},
        {-102, QStringLiteral("sidが64byteを超えている")},
        {-103, QStringLiteral("sidが不正")},
        {-111, QStringLiteral("dataspecパラメタが不正")},
        {-112, QStringLiteral("fromdateパラメタが不正")},
        {-113, QStringLiteral("todateパラメタが不正")},
        {-114, QStringLiteral("keyパラメタが不正")},
        {-115, QStringLiteral("optionパラメタが不正")},
        {-116, QStringLiteral("dataspecとoptionの組み合わせが不正")},
        {-211, QStringLiteral("レジストリ内容が不正")},
        {-301, QStringLiteral("認証エラー")},
        {-302, QStringLiteral("サービスキーの有効期限切れ")},
        {-303, QStringLiteral("サービスキーが設定されていない")},
        {-402, QStringLiteral("ダウンロードしたファイルが異常（サイズ=0）")},
        {-403, QStringLiteral("ダウンロードしたファイルが異常（データ内容）")},
        {-411, QStringLiteral("サーバエラー（HTTPステータス404NotFound）")},
        {-412, QStringLiteral("サーバエラー（HTTPステータス403Forbidden）")},
        {-413, QStringLiteral("サーバエラー（HTTPステータス200,403,404以外）")},
        {-421, QStringLiteral("サーバエラー（サーバの応答が不正）")},
        {-431, QStringLiteral("サーバエラー（サーバアプリケーション内部エラー）")},
        {-501, QStringLiteral("セットアップ処理においてCD-ROMが無効")},
        {-502, QStringLiteral("ダウンロード失敗")},
        {-503, QStringLiteral("ファイルが見つからない")},
        {-504, QStringLiteral("サーバメンテナンス中")},
        {-999, QStringLiteral("Hanarei固有のエラー")},
    };
    return texts;
}

} // namespace

void TImportBar::SetMaximum(int maximum) {
    Maximum = maximum < 0 ? 0 : maximum;
    if (Value > Maximum)
        Value = -1;
}

void TImportBar::SetValue(int value) {
    if (value >= 0 && value <= Maximum)
        Value = value;
}

TLinkImporter::TLinkImporter(QObject *owner, TLinkProfile profile, std::unique_ptr<TTables> tables)
    : QObject(owner), FTables(std::move(tables)), profile_(std::move(profile)) {
    state_.TotalReadCount = QStringLiteral("0");
    state_.ReadingCount = QStringLiteral("0");
    Trace(QStringLiteral("生成"));
}

TLinkImporter::~TLinkImporter() = default;

// ---- Helpers ---------------------------------------------------------------------------------

void TLinkImporter::Trace(const QString &message) const {
    if (ErrorLog)
        ErrorLog->Trace(profile_.Caption, message);
}

void TLinkImporter::LogLine(const QString &text) {
    if (ErrorLog)
        ErrorLog->AddLine(text);
}

void TLinkImporter::WriteException(const QString &label, const QString &message, const QString &detail) {
    if (ErrorLog)
        ErrorLog->WriteError(-999, label, message, detail);
}

void TLinkImporter::InitAgain() {
    try {
        LinkInit();
    } catch (const std::exception &) {
        // The next open initialises again.
    }
}

void TLinkImporter::AddLog(const QString &text) { FLog.append(text); }

void TLinkImporter::PumpMessages(bool force) {
    if (!force && pumped_.isValid() && pumped_.elapsed() < kPumpEveryMSec)
        return;
    QCoreApplication::processEvents();
    pumped_.restart();
}

void TLinkImporter::SetProgressMasterLabel(const QString &text) const {
    if (progress_)
        progress_->SetMasterText(profile_.Local, text);
}

void TLinkImporter::SetProgressRaceLabel(const QString &text) const {
    if (progress_)
        progress_->SetRaceText(profile_.Local, text);
}

void TLinkImporter::SetProgressGaugeMax(qint64 maximum) const {
    if (progress_)
        progress_->SetGaugeMax(profile_.Local, ClampInt(maximum));
}

void TLinkImporter::SetProgressGauge(qint64 position) const {
    if (progress_)
        progress_->SetGauge(profile_.Local, ClampInt(position));
}

void TLinkImporter::SetBar(TImportBar &bar, qint64 value, bool maximum) {
    if (maximum)
        bar.SetMaximum(ClampInt(value));
    else
        bar.SetValue(std::min(ClampInt(value), bar.Maximum));
}

QString TLinkImporter::YMD(const QDate &date) { return QLocale::c().toString(date, QStringLiteral("yyyyMMdd")); }

qint64 TLinkImporter::DownloadLimit() const {
    if (downloadLimit_ >= 0)
        return downloadLimit_;
    const qint64 seconds = Config && Config->DownloadWaitLimit >= 1 ? Config->DownloadWaitLimit : kDefaultLimitSec;
    return seconds * 1000;
}

// ---- Default hooks ---------------------------------------------------------------------------

void TLinkImporter::OpenAnswered(const QString &, const QString &, int, int) {}

int TLinkImporter::ReadAfterOpen(int) { return ExecReadStored(false); }

QList<QByteArray> TLinkImporter::MasterTypes() const { return {}; }

// ---- Fault codes -----------------------------------------------------------------------------

bool TLinkImporter::IsReportedError(int code) {
    switch (code) {
    case -101: case -102: case -103:
    case -201: case -202: case -203: case -211:
    case -301: case -302: case -303:
    case -401: case -402: case -403: case -411: case -412: case -413: case -421: case -431:
    case -501: case -502: case -503: case -504:
        return true;
    default:
        return false;
    }
}

QString TLinkImporter::ErrorText(int code) const {
    QString text = profile_.ErrorTexts.value(code);
    if (text.isEmpty())
        text = CommonErrorTexts().value(code, QStringLiteral("その他エラー"));
    return text + QStringLiteral(" （") + QString::number(code) + QStringLiteral("）");
}

// ---- One specification -----------------------------------------------------------------------

int TLinkImporter::ImportData(const QString &spec, const QString &fromTime, int option) {
    TBusy busy(*this);
    const auto stepLine = [](const QString &line) {
        if (!line.isEmpty())
            LogLine(line);
    };
    try {
        state_.SpecText = QStringLiteral("データ種別：") + spec + QStringLiteral("を処理中");
        AddLog(QString());
        AddLog(QStringLiteral("データ種別：") + spec);
        SetProgressMasterLabel(profile_.MasterDLStartText);

        stepLine(profile_.ImportStepBefore);
        const int r = OpenAndDownload(spec, fromTime, option);
        stepLine(profile_.ImportStepAfter);
        SetProgressMasterLabel(QStringLiteral("ダウンロード終了"));

        int read = 0;
        if (r == 0) {
            stepLine(profile_.ImportStepBefore);
            read = ReadAfterOpen(option);
            stepLine(profile_.ImportStepAfter);
        }
        CloseLink();

        if (r == 0 && read == 0) {
            AddLog(QStringLiteral("全件DBに反映されました"));
            StoreTimestamp(spec, fromTime);
            if (Config)
                Config->Save();
            return 0;
        }
        if (r == 0) {
            AddLog(QStringLiteral("DBに反映されなかったデータがあります"));
            AddLog(QStringLiteral("読込処理エラーコード = ") + QString::number(read));
            return -900;
        }
        if (r == -905 || r == -999) {
            AddLog(QStringLiteral("処理を中止します"));
            return r;
        }
        if (r == -902) {
            AddLog(QStringLiteral("新規データはありません"));
            return 0;
        }
        AddLog(QStringLiteral("ダウンロードできませんでした"));
        AddLog(QStringLiteral("ダウンロード・エラーコード = ") + QString::number(r));
        return -900;
    } catch (const std::exception &e) {
        WriteException(profile_.ImportLabel, Message(e), QStringLiteral("Exception"));
        AddLog(QStringLiteral("DBに反映されなかったデータがあります"));
        // The session must not stay open, or the next open is refused.
        try {
            CloseLink();
        } catch (const std::exception &) {
        }
        return -900;
    }
}

int TLinkImporter::OpenAndDownload(const QString &spec, const QString &fromTime, int option) {
    TBusy busy(*this);
    Trace(profile_.OpenTrace + spec + QStringLiteral(")"));
    FAbortState = 0;
    AddLog(QString());
    AddLog(QStringLiteral("> ダウンロード開始"));

    int r = 0;
    try {
        LinkInit();
        r = LinkOpen(spec, fromTime, option, FReadCount, FDownloadCount, FLastFileTimestamp);
    } catch (const std::exception &e) {
        return OpenRaised(Message(e), r);
    }
    OpenAnswered(spec, fromTime, option, r);

    state_.Download.SetValue(0);
    state_.Read.SetValue(0);
    SetBar(state_.Download, FDownloadCount, true);
    SetBar(state_.Read, FReadCount, true);

    if (r == 0 && FDownloadCount > 0) {
        const qint64 limit = DownloadLimit();
        const DataLink::TDownloadWaitResult wait =
            DataLink::WaitForDownload([this] { return StatusStep(); }, {pollInterval_, limit});
        r = wait.Code;
        if (wait.End == DataLink::TDownloadEnd::TimedOut) {
            Trace(QStringLiteral("ダウンロードが制限時間（%1秒）内に終わりませんでした").arg(limit / 1000));
            r = -502; // download failed
        } else if (wait.End == DataLink::TDownloadEnd::Cancelled) {
            Trace(QStringLiteral("終了要求によりダウンロードの待機を中止しました"));
            AddLog(QStringLiteral("> ダウンロード中止"));
            r = -900;
        }
    } else if (r == 0) {
        state_.Download.SetMaximum(1);
        state_.Download.SetValue(1);
    }

    int result;
    if (r == 0) {
        result = 0;
    } else if (r == -1) {
        result = -902;
    } else if (IsReportedError(r)) {
        AddLog(QStringLiteral("> ダウンロード・エラー：") + ErrorText(r));
        result = -905;
    } else {
        result = -900;
    }
    AddLog(QStringLiteral("> ダウンロード終了"));
    return result;
}

int TLinkImporter::StatusStep() {
    PumpMessages(true);
    const int n = LinkQueryDownloadedCount();
    if (n < 0)
        return n;
    if (n < FDownloadCount) {
        state_.Download.SetValue(n);
        PumpMessages(true);
        return 1;
    }
    if (n == FDownloadCount) {
        state_.Download.SetValue(state_.Download.Maximum);
        PumpMessages(true);
        return 0;
    }
    return -900;
}

// ---- Read loops ------------------------------------------------------------------------------

int TLinkImporter::ReadNext(QByteArray &buff, QString &fileName) {
    PumpMessages();
    if (Termination::Requested())
        return kCancelled;
    int size = kBufferSize;
    return LinkRead(buff, size, fileName);
}

void TLinkImporter::LogSkip(const QString &fileName, const QByteArray &type) {
    AddLog(QStringLiteral("> ") + fileName + QStringLiteral(" (") + QString::fromLatin1(type) +
           QStringLiteral(") スキップ"));
}

void TLinkImporter::LogRefused(const QString &fileName, int number, const QByteArray &type, const QString &why) {
    const QString line = QStringLiteral("> ") + fileName + QStringLiteral(" ") + QString::number(number) +
                         QStringLiteral("件目 (") + Sjis::DecodeLossy(type) + QStringLiteral(") ") + why;
    AddLog(line);
    Trace(QStringLiteral("レコードを取り込めません：") + fileName + QStringLiteral(" ") + QString::number(number) +
          QStringLiteral("件目 レコード種別 ") + Sjis::DecodeLossy(type) + QStringLiteral("（") + why +
          QStringLiteral("）"));
}

int TLinkImporter::ExecReadStored(bool masterOnly) {
    TBusy busy(*this);
    const bool gaugeFollows = masterOnly || profile_.StoredLoopMovesGauge;
    const QList<QByteArray> masterTypes = masterOnly ? MasterTypes() : QList<QByteArray>();

    AddLog(QStringLiteral("> 読込処理開始"));
    SetBar(state_.Read, LinkTotalDataSize(), true);
    state_.TotalReadCount = QStringLiteral("0");
    state_.ReadingCount = QStringLiteral("0");
    if (gaugeFollows)
        SetProgressGaugeMax(LinkTotalDataSize());

    qint64 sum = 0;        // sizes of the finished and skipped files
    qint64 totalCount = 0; // records of the finished files
    int fileCount = 0;     // records of the current file
    int pending = 0;       // accepted records since the table was opened
    int refused = 0;       // records left out of the read
    QString currentFile;
    QByteArray openType; // the table opened for the current file, empty when none
    // Error boxes of refused records: the first one of a read shows, the rest only go
    // into the error log.
    TQuietAfterFirst quiet;

    const auto closeTable = [&]() {
        if (!openType.isEmpty()) {
            Tables().CloseTable(openType);
            openType.clear();
        }
    };
    // Skipping the rest of a file: what was accepted from it is written first.
    const auto skipFile = [&](const QString &fileName, const QByteArray &type, bool logged) {
        closeTable();
        if (logged) {
            LogSkip(fileName, type);
        }
        LinkSkipFile();
        sum = CheckedAdd(sum, LinkFileDataSize());
        if (!masterOnly)
            SetBar(state_.Read, sum / 1000, false);
        if (gaugeFollows)
            SetProgressGauge(sum / 1024);
        fileCount = 0;
    };
    const auto refuse = [&](const QString &fileName, const QByteArray &type, const QString &why) {
        ++refused;
        LogRefused(fileName, fileCount, type, why);
        quiet.After();
    };

    QByteArray buff;
    QString fileName;
    for (;;) {
        const int r = ReadNext(buff, fileName);
        if (r > 0) {
            const QByteArray type = buff.left(2);
            // The master read takes only the master types: a file that starts with another
            // type is passed over silently.
            const bool taken = !masterOnly || masterTypes.contains(type);
            if (fileCount == 0) {
                if (!taken) {
                    skipFile(fileName, type, false);
                    continue;
                }
                state_.FileText = fileName;
                state_.ReadingCount = QStringLiteral("0");
                if (Tables().OpenTable(type) != 0) {
                    skipFile(fileName, type, true);
                    continue;
                }
                openType = type;
                currentFile = fileName;
                pending = 0;
            }
            ++fileCount;
            state_.ReadingCount = QString::number(fileCount);
            // Every record goes to the writer of its own type, whatever the file's first
            // type was (a master file may hold jockeys, then trainers); the writers choose
            // their target file themselves.
            const int c = taken ? Tables().ReflectRecord(buff) : -903;
            if (c == 0) {
                // Odds and payout lines reach the disk every 500 records. Records of the
                // fixed-length files stay staged until the file ends: each close merges the
                // whole record file, so closing every 500 records would make a large master
                // import quadratic.
                if (++pending >= kFlushEvery && !Tables().IsRecordFileType(type)) {
                    closeTable();
                    Tables().OpenTable(type);
                    openType = type;
                    pending = 0;
                }
            } else if (c == -903 && fileCount == 1) {
                skipFile(fileName, type, true);
            } else if (c == -903) {
                // A type these writers do not handle in the middle of a file: left out, the
                // file's other records still come.
                refuse(fileName, type,
                       type != openType ? QStringLiteral("ファイルのレコード種別と異なるため取り込みません")
                                        : QStringLiteral("未対応のレコード種別のため取り込みません"));
            } else {
                // Refused by its writer, which wrote the error entry.
                refuse(fileName, type,
                       QStringLiteral("エラーのため取り込みません（コード ") + QString::number(c) + QStringLiteral("）"));
            }
        } else if (r == -1) {
            totalCount = CheckedAdd(totalCount, fileCount);
            state_.TotalReadCount = QString::number(totalCount);
            sum = CheckedAdd(sum, LinkFileDataSize());
            SetBar(state_.Read, sum / 1000, false);
            SetProgressGauge(gaugeFollows ? sum / 1024 : sum / 1000);
            closeTable();
            AddLog(QStringLiteral("> ") + currentFile + QStringLiteral(" ") + QString::number(fileCount) +
                   QStringLiteral("件"));
            fileCount = 0;
        } else if (r == 0) {
            closeTable();
            state_.Read.SetValue(state_.Read.Maximum);
            AddLog(QStringLiteral("> 読込処理終了"));
            // Only what reached the disk counts as read: the time stamp moves on after it.
            const bool committed = Tables().Commit();
            if (refused > 0) {
                AddLog(QStringLiteral("> 取り込めなかったレコード ") + QString::number(refused) + QStringLiteral("件"));
                return -900;
            }
            return committed ? 0 : -900;
        } else if (r == kCancelled) {
            // What was read so far is written; the read as a whole failed.
            closeTable();
            Tables().Commit();
            Trace(QStringLiteral("終了要求により読込処理を中止しました"));
            AddLog(QStringLiteral("> 読込処理中止"));
            return -900;
        } else {
            closeTable();
            LogLine(profile_.ReadErrorStored + ErrorText(r));
            AddLog(QStringLiteral("> ") + fileName + QStringLiteral(" エラー") + QString::number(r));
            return r;
        }
    }
}

int TLinkImporter::ExecReadSokuho() {
    TBusy busy(*this);
    AddLog(QStringLiteral("> 読込処理開始"));
    SetBar(state_.Read, LinkTotalDataSize(), true);
    state_.TotalReadCount = QStringLiteral("0");

    qint64 sum = 0;
    qint64 totalCount = 0;
    int fileCount = 0;
    int position = 0; // records of the current file read
    int refused = 0;  // records left out of the read
    QByteArray type;
    QByteArray buff;
    QString fileName;
    TQuietAfterFirst quiet;
    // The rest of the current file is passed over; the fetch goes on with the next file.
    const auto skipRest = [&]() {
        Tables().CloseTable(type);
        LogSkip(fileName, type);
        if (position == 1) {
            Trace(QStringLiteral("未対応のデータ種別のためファイルをスキップ：") + fileName + QStringLiteral(" (") +
                  QString::fromLatin1(type) + QStringLiteral(")"));
        } else {
            Trace(QStringLiteral("未対応のレコード種別のためファイルの残りをスキップ：") + fileName + QStringLiteral(" ") +
                  QString::number(position) + QStringLiteral("件目 (") + Sjis::DecodeLossy(type) + QStringLiteral(")"));
        }
        LinkSkipFile();
        sum = CheckedAdd(sum, LinkFileDataSize());
        SetBar(state_.Read, sum / 1000, false);
        fileCount = 0;
        position = 0;
    };
    for (;;) {
        const int r = ReadNext(buff, fileName);
        if (r > 0) {
            type = buff.left(2);
            ++position;
            const int c = Tables().ReflectSokuhoRecord(buff);
            if (c == 0) {
                ++fileCount;
                totalCount = CheckedAdd(totalCount, 1);
                state_.TotalReadCount = QString::number(totalCount);
                Tables().CloseTable(type);
                Tables().OpenTable(type);
            } else if (c == -903 && (position == 1 || profile_.QuickUnhandledSkipsFile)) {
                // A file of a type that these writers do not handle, or (where the service
                // says so) a record of such a type inside a file: the rest of the file is
                // left out and the fetch goes on with the next file.
                skipRest();
            } else {
                // One record left out (refused by its writer, which wrote the error entry, or
                // of a type that does not belong in the file); the rest of the file and the
                // fetch's other files still come, so that one stray record does not cost the
                // day's quick-data files.
                ++refused;
                LogRefused(fileName, position, type,
                           c == -903 ? QStringLiteral("未対応のレコード種別のため取り込みません")
                                     : QStringLiteral("エラーのため取り込みません（コード ") + QString::number(c) +
                                           QStringLiteral("）"));
                quiet.After();
            }
        } else if (r == -1) {
            sum = CheckedAdd(sum, LinkFileDataSize());
            SetBar(state_.Read, sum / 1000, false);
            AddLog(QStringLiteral("> ") + fileName + QStringLiteral(" ") + QString::number(fileCount) +
                   QStringLiteral("件"));
            Tables().CloseTable(type);
            fileCount = 0;
            position = 0;
        } else if (r == 0) {
            state_.Read.SetValue(state_.Read.Maximum);
            break;
        } else if (r == kCancelled) {
            Trace(QStringLiteral("終了要求により読込処理を中止しました"));
            FAbortState = -1;
            break;
        } else {
            LogLine(profile_.ReadErrorSokuho + ErrorText(r));
            AddLog(QStringLiteral("> ") + fileName + QStringLiteral(" エラー") + QString::number(r));
            FAbortState = -1;
            break;
        }
    }
    // The quick-data writers keep their work until the fetch ends; it ends here.
    if (!Tables().Commit())
        FAbortState = -1;

    if (refused > 0)
        AddLog(QStringLiteral("> 取り込めなかったレコード ") + QString::number(refused) + QStringLiteral("件"));
    if (FAbortState == 0) {
        AddLog(QStringLiteral("> 読込処理終了"));
        return 0;
    }
    AddLog(QStringLiteral("> 読込処理中にエラー"));
    return -900;
}

// ---- Quick data ------------------------------------------------------------------------------

int TLinkImporter::RTOpen(const QString &spec, const QString &key) {
    TBusy busy(*this);
    Trace(QStringLiteral("速報系ダウンロード実行（") + spec + QStringLiteral(",") + key + QStringLiteral("）"));
    FAbortState = 0;
    int r = 0;
    try {
        LinkInit();
        r = LinkRTOpen(spec, key);
    } catch (const std::exception &e) {
        return RTOpenRaised(Message(e), r);
    }
    return r;
}

int TLinkImporter::CloseLink() {
    const int r = LinkClose();
    if (r != 0 && ErrorLog)
        ErrorLog->WriteError(r, profile_.CloseRoutine, QStringLiteral("終了エラー"), ErrorText(r));
    return r;
}

int TLinkImporter::FetchDay(const QString &spec, const QDate &date, bool readCounts, const QString &label) {
    TBusy busy(*this);
    try {
        const int r = RTOpen(spec, YMD(date));
        int result = -900;
        if (r == -1) {
            result = 0; // nothing to read
        } else if (r == 0) {
            const int c = ExecReadSokuho();
            result = readCounts && c != 0 ? -900 : 0;
        }
        CloseLink();
        return result;
    } catch (const std::exception &e) {
        WriteException(label, Message(e), QStringLiteral("開催日 = ") + DateToStr(date));
        try {
            CloseLink();
        } catch (const std::exception &) {
        }
        return -900;
    }
}

int TLinkImporter::RequestSokuhoSpec(const QString &spec, const QDate &date) {
    return FetchDay(spec, date, false, profile_.SpecLabel);
}

int TLinkImporter::RequestSokuhoBataiju(const QDate &date) {
    return FetchDay(QStringLiteral("0B11"), date, true, profile_.BataijuLabel);
}

int TLinkImporter::RequestSokuhoKaisai(const QDate &date) {
    return FetchDay(QStringLiteral("0B14"), date, false, profile_.KaisaiLabel);
}

int TLinkImporter::RequestSokuhoInfo(const QDate &date) {
    TBusy busy(*this);
    try {
        Trace(QStringLiteral("速報開催情報取得メソッド"));
        Tables().MakeSokuhoFolder(date);
        if (RequestSokuhoBataiju(date) != 0) {
            Trace(QStringLiteral("速報馬体重取得エラー"));
            return -900;
        }
        if (RequestSokuhoKaisai(date) != 0) {
            Trace(QStringLiteral("速報開催情報(一括)取得エラー"));
            return -900;
        }
        // -902 as well: neither fetch buffered a line (a day without racing).
        if (Tables().WriteSokuhoFiles(date) != 0)
            return -900;
        return 0;
    } catch (const std::exception &e) {
        WriteException(profile_.InfoLabel, Message(e), QStringLiteral("開催日 = ") + DateToStr(date));
        return -900;
    }
}

int TLinkImporter::RequestSokuhoInfoOfDay(const QDate &date) {
    const int c = RequestSokuhoInfo(date);
    if (c == 0) {
        SetProgressRaceLabel(QStringLiteral("本日のレース情報を取得できました。"));
    } else {
        SetProgressRaceLabel(QStringLiteral("本日のレース情報を取得できませんでした。"));
        Trace(QStringLiteral("ImportLatestDataのRequestSokuhoInfoでエラー：") + QString::number(c));
    }
    return c;
}

int TLinkImporter::RequestSokuhoOdds(const QString &course, int race, const QDate &date) {
    TBusy busy(*this);
    Trace(QStringLiteral("速報オッズ取得メソッド"));
    const QString key = YMD(date) + course + QString::asprintf("%.2d", race);
    try {
        const int r = RTOpen(QStringLiteral("0B30"), key);
        int c = 0;
        if (r == 0) {
            Tables().ClearSokuho();
            c = ExecReadSokuho();
            Tables().FlushDat();
        }
        CloseLink();
        return r != 0 ? r : c;
    } catch (const std::exception &e) {
        WriteException(profile_.OddsLabel, Message(e), QStringLiteral("Key = ") + key);
        try {
            CloseLink();
        } catch (const std::exception &) {
        }
        return -900;
    }
}

int TLinkImporter::GetFukuImage(const QByteArray &colour) {
    TBusy busy(*this);
    const QString folder = AppPaths::Path(QStringLiteral("FukuImage"));
    const QString name = GetFukuFileName(colour);
    const QString path = folder + QLatin1Char('/') + name;
    try {
        QDir().mkpath(folder);
        const int r = LinkSaveFukuBitmap(colour, path);
        // No picture: a stale one of that colour must not be shown (the empty colour
        // text's "f.bmp" stays).
        if (r == -1 && name != QStringLiteral("f.bmp") && QFile::exists(path))
            QFile::remove(path);
        return r;
    } catch (const std::exception &e) {
        WriteException(profile_.FormLabel + QStringLiteral(" - GetFukuImage"), Message(e), path);
        return -999;
    }
}
