#pragma once
// The local-racing import: the program's only gateway to NV-Link (frmNVLink, declared with
// the program's other names in data/FormNVLink.h). Created on first use (the main window
// owns it and frees it at shut-down, after the Rakuten logout); no widget. It holds the
// component, the local-racing record writers and the Rakuten
// betting gateway, and offers the services that the start-up, the refresh button, the race
// card, the bet navigator, the Rakuten voting path and the main window's Rakuten commands
// call: the trial open, the latest-data import (the "DIFF" masters once a day, then today's
// race information and quick data), the quick odds of one race, the silks pictures, the
// texts of the component's fault codes, and login, logout, vote and deposit of the Rakuten
// betting service. The read loops, the download wait and the fetches common with JRA data
// are TLinkImporter's.
#include <QDate>
#include <memory>

#include "data/ClassRakuten.h"
#include "data/ClassLinkImporter.h"

class TNVLink;
class TRecordStore;

class TNVLinkImporter : public TLinkImporter {
    Q_OBJECT
public:
    // store: the record files the writers write into (the main window's). owner: the
    // application's main window, which frees the import with itself, or null. The
    // component is created by its ProgID, which throws LinkError when NV-Link is not
    // installed. The Rakuten service's windows belong to OwnerWindow().
    explicit TNVLinkImporter(TRecordStore &store, QObject *owner = nullptr);
    // The same with a component made elsewhere (tests).
    TNVLinkImporter(TRecordStore &store, QObject *owner, std::unique_ptr<TNVLink> link);
    // Clears frmNVLink when it points here.
    ~TNVLinkImporter() override;

    // ---- Services of the program ---------------------------------------------------------
    // Trial open at start-up, a real-time open of today's race information ("0B15"): sets
    // Config->NVLinkInstalled and NVDataUsable, or clears NVDataUsable and sets NVErrorCode
    // and NVErrorMessage. The open's code.
    int CheckNVOpen();
    // The latest data: the "DIFF" masters once a day (Config->NVMasterImportDay), then
    // today's race information and quick data. Failures are logged, never returned.
    void ImportLatestData();
    // "0B15" of the day: 0 or -900.
    int RequestSokuhoInfoRace(const QDate &date);
    // Inherited and called by the program as well: RequestSokuhoInfo(date),
    // RequestSokuhoOdds(course, race, date) (0, the open's code such as -1, or the read
    // loop's), GetFukuImage(colour), RequestSokuhoSpec / Bataiju / Kaisai, IsBusy().

    // ---- Rakuten betting (see TRakutenGateway) -------------------------------------------
    // Logs the active Rakuten account in (one logout and one more login after -202). The
    // last login's result, 0 = logged in.
    int RakutenLogin();
    // The logout's result, never needed.
    int RakutenLogout();
    // Votes one batch of up to 50 bet lines. The vote's code (0 = accepted, -999 = the
    // component raised) and, whatever the code, the figures and marks it reported: yen
    // bought (0 = nothing), purchasable count, purchase limit, one mark a line ("0" placed).
    int RakutenTohyo(const QString &betText, int &amount, int &count, int &limit, QString &marks);
    TRakutenVoteResult RakutenTohyo(const QString &betText);
    // Logs in, deposits, logs out; the deposit's result. Config->RakutenLoginOpen stays.
    int RakutenNyukin();

    // ---- Steps (the local-racing names of the common routines) ---------------------------
    int ImportNVData(const QString &spec, const QString &fromTime, int option) {
        return ImportData(spec, fromTime, option);
    }
    int ExecNVReadChikuseki() { return ExecReadStored(false); }
    int ExecNVReadSokuho() { return ExecReadSokuho(); }
    int CloseNV() { return CloseLink(); }
    static bool IsReportedNVError(int code) { return IsReportedError(code); }
    QString NVErrorText(int code) const { return ErrorText(code); }

    // The component (the main window's NV-Link settings command calls its
    // ShowPropertyDialog).
    TNVLink &NVLinkModule() const { return *FLink; }

    // The software identifier passed to NVInit.
    static QString SoftwareId();
    static const char *const Caption;

protected:
    int LinkInit() override;
    int LinkOpen(const QString &spec, const QString &fromTime, int option, int &readCount, int &downloadCount,
                 QString &lastFileTimestamp) override;
    int LinkQueryDownloadedCount() override;
    int LinkRead(QByteArray &buff, int &size, QString &fileName) override;
    int LinkSkipFile() override;
    int LinkRTOpen(const QString &spec, const QString &key) override;
    int LinkClose() override;
    int LinkSaveFukuBitmap(const QByteArray &colour, const QString &path) override;
    qint64 LinkTotalDataSize() const override;
    qint64 LinkFileDataSize() const override;

    int OpenRaised(const QString &message, int r) override;
    int RTOpenRaised(const QString &message, int r) override;
    void OpenAnswered(const QString &spec, const QString &fromTime, int option, int r) override;
    void StoreTimestamp(const QString &spec, const QString &fromTime) override;

private:
    std::unique_ptr<TNVLink> FLink;
    std::unique_ptr<TRakutenGateway> FRakuten;
};

