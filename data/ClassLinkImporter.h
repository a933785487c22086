#pragma once
// The common ground of the two data imports, TJVLinkImporter (JRA data through JV-Link) and
// TNVLinkImporter (local-racing data through NV-Link). Each is the program's only gateway
// to its component: every open, download wait, read and close goes through one instance
// (frmJVLink, frmNVLink). No widget: the import keeps its own record of what it did (the
// log lines, the download and read counters, LogLines() and State()) and shows the user
// its progress through a TImportProgress (the start-up's progress window) while one is set.
//
// What lives here, the same for both services:
//   * the download wait (OpenAndDownload / StatusStep): a poll every PollInterval() ms
//     through DataLink::WaitForDownload until the component has downloaded every file,
//     given up after the setting DownloadWaitLimit (seconds, measured on an elapsed-time
//     clock) with the component's download-failed code -502;
//   * the stored-data read loop (ExecReadStored, with the master variant that keeps only
//     the record types of MasterTypes and skips files of other types silently), the
//     quick-data read loop (ExecReadSokuho), the real-time open (RTOpen) and the close
//     (CloseLink), writing through the service's record writers (TTables). Every record
//     goes to the writer of its own type. A stored-data record the writers refuse or do not
//     handle, met in the middle of its file, is left out with a log line naming the file and
//     the type; the read goes on, and the read as a whole counts as failed (the time stamp
//     stays). In quick data such a record is left out (or, for an unhandled type where the
//     service says so, the rest of its file skipped) and the fetch still succeeds, so one
//     stray record never costs the day's quick-data files;
//   * one data specification from open to close (ImportData), the quick-data fetches of a day
//     (RequestSokuhoSpec, RequestSokuhoBataiju, RequestSokuhoKaisai, RequestSokuhoInfo),
//     the quick odds of one race (RequestSokuhoOdds) and the silks picture (GetFukuImage);
//   * the fault codes: IsReportedError and ErrorText over one common table of texts, with
//     the service's own rows (TLinkProfile::ErrorTexts) taking precedence;
//   * trace lines (routine name: the import's caption) and error entries (labels from the
//     profile);
//   * a termination request (platform/Termination) ends the download wait and the read
//     loops at their next poll: the import fails, its time stamp is not stored.
//
// What a service supplies (see TJVLinkImporter for the JRA side):
//   * a TLinkProfile: caption, software identifier, texts and labels, error-text rows,
//     whether the progress window's JRA or local-racing parts are meant;
//   * the component calls (the pure virtual Link... functions), usually one line each;
//   * the hooks below where the two services behave differently (what an exception of an
//     open leaves behind, which read loop follows an open, where the time stamp goes).
//
// Result codes: 0 success; -900 failure; -902 no (new) data; -903 record type not
// handled; -905 an open failed with a fault code that the component reports; -999 an
// exception caught inside a routine. Codes of the component pass through unchanged.
//
// UI thread only. The routines process events while they work; IsBusy() is true
// meanwhile, so that callers can keep their commands from re-entering an import.
#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/BusyState.h"

class TImportProgress;
class TTables;

struct TLinkProfile {
    // The import's caption; trace lines carry it as the routine name.
    QString Caption;
    // The software identifier passed to the component's initialisation.
    QString SoftwareId;
    // false: the progress display's JRA parts; true: its local-racing parts.
    bool Local = false;

    // Trace at every stored-data open: OpenTrace + spec + ")".
    QString OpenTrace;
    // Error log lines of a read error: the prefix + ErrorText(code).
    QString ReadErrorStored;
    QString ReadErrorSokuho;
    // Routine name of the error entry of a failed close.
    QString CloseRoutine;
    // The progress window's master label before an open (after it: "ダウンロード終了").
    QString MasterDLStartText;
    // When not empty: plain log lines written before and after the open, and again
    // before and after the read, of ImportData.
    QString ImportStepBefore;
    QString ImportStepAfter;
    // The progress window's gauge follows the stored-data read loop (maximum at the
    // start, sum / 1024 after every finished or skipped file). Otherwise only the master
    // loop moves it that way, and the stored-data loop sets it to sum / 1000 at the end
    // of each file.
    bool StoredLoopMovesGauge = false;
    // A quick-data record of a type the writers do not handle, met inside a file: true,
    // the rest of that file is skipped; false, that record alone is left out. Either way
    // the fetch goes on with its other records and files.
    bool QuickUnhandledSkipsFile = false;

    // Labels of the error entries of caught exceptions.
    QString FormLabel;    // "<FormLabel> - GetFukuImage"
    QString ImportLabel;  // ImportData (detail "Exception")
    QString OddsLabel;    // RequestSokuhoOdds ("Key = " + key)
    QString InfoLabel;    // RequestSokuhoInfo ("開催日 = " + date)
    QString SpecLabel;    // RequestSokuhoSpec
    QString BataijuLabel; // RequestSokuhoBataiju
    QString KaisaiLabel;  // RequestSokuhoKaisai

    // The service's own texts of fault codes, over the common table.
    QHash<int, QString> ErrorTexts;
};

// What the import did, as counters and texts (the former window's bars, counts and status
// panels). A bar's value stays within 0..maximum; a value outside is not taken.
struct TImportBar {
    int Maximum = 100;
    int Value = -1;
    void SetMaximum(int maximum);
    void SetValue(int value);
};

struct TImportState {
    TImportBar Download;     // files downloaded of those announced
    TImportBar Read;         // kilobytes read of the total
    QString TotalReadCount;  // records of the finished files
    QString ReadingCount;    // records of the file in work
    QString SpecText;        // the data specification in work
    QString FileText;        // the file in work
};

class TLinkImporter : public QObject {
    Q_OBJECT
public:
    ~TLinkImporter() override;

    // ---- Stored data -------------------------------------------------------------------
    // One data specification from open to close: open and download, read (ReadAfterOpen),
    // close; on a complete read the data specification's time stamp is stored (StoreTimestamp)
    // and the settings saved. 0 (also when there was no new data), -900, -905 or -999.
    int ImportData(const QString &spec, const QString &fromTime, int option);
    // Opens a data specification and waits for its downloads. 0, -902 (no new data), -905 (a
    // reported fault code of the component), -999 (the open raised), -900.
    int OpenAndDownload(const QString &spec, const QString &fromTime, int option);
    // One poll of the download: 1 not yet complete, 0 complete, -900 more files than
    // announced, a negative code of the component.
    int StatusStep();
    // The stored-data read loop. masterOnly: only the types of MasterTypes() are read,
    // every file of another type is skipped without a log line (the progress gauge follows
    // the sizes). Each record goes to the writer of its type. A record left out in the
    // middle of a file (refused by its writer, of a type not handled, or not a master in the
    // master read) is logged and the read goes on. 0 when all was read; -900 when a record
    // was left out, the commit failed or a termination request ended the read; else the
    // component's failing code.
    int ExecReadStored(bool masterOnly);
    // The quick-data read loop: 0 when the read reached its end (records left out are
    // logged and counted, they do not fail the fetch), or -900 when the component's read
    // failed, the commit failed or a termination request ended it.
    int ExecReadSokuho();

    // ---- Quick data --------------------------------------------------------------------
    // A real-time open: 0, -1 (no data), a code of the component, -999 when it raised.
    int RTOpen(const QString &spec, const QString &key);
    // Ends the open session; a non-zero answer is written as an error entry and returned.
    int CloseLink();
    // One data specification of the quick data of a day: 0 (also when the component has
    // no data, and whatever the read loop gave) or -900 (the open failed).
    int RequestSokuhoSpec(const QString &spec, const QDate &date);
    // "0B11" (body weights; a failed read counts) and "0B14" (meeting information; the
    // read is not looked at) of a day: 0 or -900.
    int RequestSokuhoBataiju(const QDate &date);
    int RequestSokuhoKaisai(const QDate &date);
    // Quick data of the day: empties the buffer, fetches body weights and meeting
    // information and rewrites the day's quick-data files. 0 or -900 (also when nothing
    // was buffered: a day without racing).
    int RequestSokuhoInfo(const QDate &date);
    // The last step of both latest-data imports: RequestSokuhoInfo of the day, with the
    // progress window's race label telling whether it came, a failure traced. Its result.
    int RequestSokuhoInfoOfDay(const QDate &date);
    // Quick odds of one race ("0B30", key yyyymmdd + course + two-digit race number).
    // 0, the open's code when not 0 (-1: no odds yet), the read loop's code, -900.
    int RequestSokuhoOdds(const QString &course, int race, const QDate &date);
    // The silks picture of a colour text, saved as <AppDir>/FukuImage/<GetFukuFileName>.
    // The component's result; -1 = no picture (a stale file of that name is removed).
    int GetFukuImage(const QByteArray &colour);

    // ---- Fault codes -------------------------------------------------------------------
    // True for the codes that the component reports as faults of an open.
    static bool IsReportedError(int code);
    // The code's text followed by " （" + code + "）".
    QString ErrorText(int code) const;

    // ---- State -------------------------------------------------------------------------
    int AbortState() const { return FAbortState; }
    int ReadCount() const { return FReadCount; }
    int DownloadCount() const { return FDownloadCount; }
    const QString &LastFileTimestamp() const { return FLastFileTimestamp; }
    const TLinkProfile &Profile() const { return profile_; }
    bool IsBusy() const { return busy_ > 0; }

    // The download poll interval in ms (500; tests make it small).
    void SetPollInterval(int msec) { pollInterval_ = msec < 0 ? 0 : msec; }
    int PollInterval() const { return pollInterval_; }
    // The download limit in ms: the setting DownloadWaitLimit (seconds; default 3600) or,
    // when set to 0 or more here, this value. The waiting time is measured on an
    // elapsed-time clock.
    void SetDownloadLimit(qint64 msec) { downloadLimit_ = msec; }
    qint64 DownloadLimit() const;

    // The import's own log lines (what the import did, step by step).
    QStringList LogLines() const { return FLog; }
    const TImportState &State() const { return state_; }

    // Where the progress shows (not owned; null: nowhere).
    void SetProgress(TImportProgress *progress) { progress_ = progress; }
    TImportProgress *Progress() const { return progress_; }
    // The native handle of the window that owns the component's own windows (0: none).
    virtual void SetOwnerWindow(qintptr handle) { ownerWindow_ = handle; }
    qintptr OwnerWindow() const { return ownerWindow_; }

protected:
    // owner: the object that frees the import with itself (the main window), or null.
    // tables: the service's record writers, owned from here on.
    TLinkImporter(QObject *owner, TLinkProfile profile, std::unique_ptr<TTables> tables);

    // ---- Component calls ---------------------------------------------------------------
    virtual int LinkInit() = 0; // with Profile().SoftwareId
    virtual int LinkOpen(const QString &spec, const QString &fromTime, int option, int &readCount,
                         int &downloadCount, QString &lastFileTimestamp) = 0;
    virtual int LinkQueryDownloadedCount() = 0;
    virtual int LinkRead(QByteArray &buff, int &size, QString &fileName) = 0;
    virtual int LinkSkipFile() = 0;
    virtual int LinkRTOpen(const QString &spec, const QString &key) = 0;
    virtual int LinkClose() = 0;
    virtual int LinkSaveFukuBitmap(const QByteArray &colour, const QString &path) = 0;
    virtual qint64 LinkTotalDataSize() const = 0;
    virtual qint64 LinkFileDataSize() const = 0;

    // ---- Where the services differ -----------------------------------------------------
    // After the open raised: what the service logs and does; r: what the open answered
    // before (0 when the call itself raised). Returns the open's result (-999).
    virtual int OpenRaised(const QString &message, int r) = 0;
    // The same for a real-time open.
    virtual int RTOpenRaised(const QString &message, int r) = 0;
    // Every answer of a stored-data open (the NV side traces a non-zero one).
    virtual void OpenAnswered(const QString &spec, const QString &fromTime, int option, int r);
    // The read that follows a successful open of ImportData.
    virtual int ReadAfterOpen(int option);
    // Stores the data specification's time stamp after a complete read.
    virtual void StoreTimestamp(const QString &spec, const QString &fromTime) = 0;
    // Record types the master read loop keeps.
    virtual QList<QByteArray> MasterTypes() const;

    // ---- Helpers for the services ------------------------------------------------------
    // Initialises the component once more after a failure; a second failure is left to the
    // next open, which initialises again anyway.
    void InitAgain();
    TTables &Tables() const { return *FTables; }
    // A trace line with the caption as the routine name.
    void Trace(const QString &message) const;
    // A plain line of the error log.
    static void LogLine(const QString &text);
    // An error entry (code -999) of a caught exception.
    static void WriteException(const QString &label, const QString &message, const QString &detail);
    // One line of the import's own log.
    void AddLog(const QString &text);
    // Processes events (at most every few milliseconds, so read loops stay fast).
    void PumpMessages(bool force = false);
    // The progress display's master or race label of this service (nothing while none is
    // set).
    void SetProgressMasterLabel(const QString &text) const;
    void SetProgressRaceLabel(const QString &text) const;
    void SetProgressGaugeMax(qint64 maximum) const;
    void SetProgressGauge(qint64 position) const;
    static QString YMD(const QDate &date);

    // Counts the nesting of the public routines (IsBusy).
    class TBusy {
    public:
        explicit TBusy(TLinkImporter &form) : form_(form) { ++form_.busy_; }
        ~TBusy() { --form_.busy_; }
        TBusy(const TBusy &) = delete;
        TBusy &operator=(const TBusy &) = delete;

    private:
        TLinkImporter &form_;
        TBusyGuard program_; // the program's busy state as well
    };

    std::unique_ptr<TTables> FTables;
    int FAbortState = 0;
    int FReadCount = 0;
    int FDownloadCount = 0;
    QString FLastFileTimestamp;

private:
    // Processes events and reads the next record.
    int ReadNext(QByteArray &buff, QString &fileName);
    void LogSkip(const QString &fileName, const QByteArray &type);
    // A record left out in the middle of a file: a line in the error log and the import's log.
    void LogRefused(const QString &fileName, int number, const QByteArray &type, const QString &why);
    int FetchDay(const QString &spec, const QDate &date, bool readCounts, const QString &label);
    static void SetBar(TImportBar &bar, qint64 value, bool maximum);

    TLinkProfile profile_;
    TImportState state_;
    QStringList FLog;
    TImportProgress *progress_ = nullptr;
    qintptr ownerWindow_ = 0;
    int pollInterval_ = 500;
    qint64 downloadLimit_ = -1;
    int busy_ = 0;
    QElapsedTimer pumped_;
};
