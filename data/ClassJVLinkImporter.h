#pragma once
// The JRA import: the program's only gateway to JV-Link (frmJVLink, declared with the
// program's other names in data/FormJVLink.h). Created on first use (the main window owns
// it and frees it at shut-down); no widget. It holds the component
// and the JRA record writers and offers the services that the start-up, the refresh button,
// the race card and the bet navigator call: the trial open, the latest-data import (the
// jockey and trainer masters once a day, the race information of the three days before
// once a day, then today's race information and quick data), the quick odds of one race,
// the silks pictures and the texts of the component's fault codes. The read loops, the
// download wait and the fetches common with local racing are TLinkImporter's.
#include <QDate>
#include <memory>

#include "data/ClassLinkImporter.h"

class TJVLink;
class TRecordStore;

class TJVLinkImporter : public TLinkImporter {
    Q_OBJECT
public:
    // store: the record files the writers write into (the main window's). owner: the
    // application's main window, which frees the import with itself, or null. The
    // component is created by its ProgID, which throws LinkError when JV-Link is not
    // installed.
    explicit TJVLinkImporter(TRecordStore &store, QObject *owner = nullptr);
    // The same with a component made elsewhere (tests).
    TJVLinkImporter(TRecordStore &store, QObject *owner, std::unique_ptr<TJVLink> link);
    // Clears frmJVLink when it points here.
    ~TJVLinkImporter() override;

    // ---- Services of the program ---------------------------------------------------------
    // Trial open of "RCOV" at start-up: sets Config->JVLinkInstalled / JVDataUsable, or
    // JVErrorCode, JVErrorMessage (and JVMaintenance for -504). The open's code.
    int CheckJVOpen();
    // The latest data: masters once a day, race information, today's quick data. Failures
    // are logged, never returned.
    void ImportLatestData();
    // "0B15" of 3, 2 and 1 days before (each once a day) and of the day: 0 or -900.
    int RequestSokuhoInfoRace(const QDate &date);
    // Inherited and called by the program as well: RequestSokuhoInfo(date),
    // RequestSokuhoOdds(course, race, date) (0, the open's code such as -1, or the read
    // loop's), GetFukuImage(colour), RequestSokuhoSpec / Bataiju / Kaisai, IsBusy().

    // ---- Steps (the JRA names of the common routines) ------------------------------------
    int ImportJVData(const QString &spec, const QString &fromTime, int option) {
        return ImportData(spec, fromTime, option);
    }
    int ExecJVReadChikuseki() { return ExecReadStored(false); }
    int ExecJVReadMaster() { return ExecReadStored(true); }
    int ExecJVReadSokuho() { return ExecReadSokuho(); }
    int CloseJV() { return CloseLink(); }
    static bool IsReportedJVError(int code) { return IsReportedError(code); }
    QString JVErrorText(int code) const { return ErrorText(code); }

    // The component (the main window's JV-Link settings command calls its
    // ShowPropertyDialog).
    TJVLink &JVLinkModule() const { return *FLink; }

    // Also hands the handle to the component (version "0200" and later).
    void SetOwnerWindow(qintptr handle) override;

    // The software identifier passed to JVInit.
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
    int ReadAfterOpen(int option) override;
    void StoreTimestamp(const QString &spec, const QString &fromTime) override;
    QList<QByteArray> MasterTypes() const override;

private:
    std::unique_ptr<TJVLink> FLink;
};

