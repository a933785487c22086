#pragma once
// The record writer shared by the two data services. One record at a time, as the read
// loops deliver it, goes into the stored files: race, runner and master records into the
// record files (decided against what is staged or stored, staged, and merged into the file
// in one pass at a commit point), payout and odds records into the sorted text files of
// the service's folder (one file loaded at a time, saved once when the work on it ends),
// and quick-data records into a line buffer written out to the day's quick-data folder.
// What differs between JRA and local racing is a set of rules (TTablesRules) and the
// dispatch of record types; TJVTables and TNVTables supply them.
//
// Results: 0 = accepted (stored, or left out by the rules), -900 = failure or a refused
// record, -902 = nothing to write, -903 = record type not handled here.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include "data/ClassTablesDat.h"

class TRecordFile;
class TRecordStore;

struct TTablesRules {
    // "JRA" or "NAR": the folder db/<Service> of the payout and odds files.
    QByteArray Service;
    // Quick-data files of racecourses above 10 (local racing) or up to 10 (JRA) are
    // this service's; a write replaces only those.
    bool LocalCourses = false;
    // Routine labels of error entries: "<UnitLabel> - ReflectO1Text",
    // "<FormLabel> - ReflectRAText".
    QString UnitLabel;
    QString FormLabel;
    // Data kinds of race and runner records that are not stored.
    QByteArray LeftOutRaceKinds;
    // true: only races of today; false: races of the last four days and later.
    bool RacesOfTodayOnly = false;
    // true: a master record with delete flag "1" replaces the stored one;
    // false: it is not stored.
    bool DeletedMastersStored = false;
    // Trifecta odds placed by racecourse and race number in the order of arrival
    // (instead of by race key).
    bool O6InArrivalOrder = false;
    // Types that OpenTable and CloseTable accept.
    QList<QByteArray> TableTypes;
    // Record files this service writes (committed at the commit points).
    QList<QByteArray> RecordTypes;
};

class TTables {
public:
    virtual ~TTables();
    TTables(const TTables &) = delete;
    TTables &operator=(const TTables &) = delete;

    // Stored-data dispatch (the stored-data read loops).
    int ReflectRecord(const QByteArray &record);
    // Quick-data dispatch (the quick-data read loop). Its record-file and text-file work
    // is kept until the fetch ends (FlushDat, ClearSokuho, MakeSokuhoFolder,
    // WriteSokuhoFiles or Commit), since that loop closes the table after every record.
    int ReflectSokuhoRecord(const QByteArray &record);

    // Start and finish the work on one file's records: CloseTable saves the loaded
    // payout or odds lines and merges the staged records into their record files.
    int OpenTable(const QByteArray &type);
    int CloseTable(const QByteArray &type);
    // True for a type this service keeps in a fixed-length record file (merged as a whole
    // at each close, so the read loops close such tables only when a file ends).
    bool IsRecordFileType(const QByteArray &type) const { return rules_.RecordTypes.contains(type); }

    // One quick odds fetch: ClearSokuho before, FlushDat after.
    void ClearSokuho();
    void FlushDat();

    // One quick-data fetch of a day: MakeSokuhoFolder empties the buffer and creates
    // Sokuho/<yyyymmdd>; WriteSokuhoFiles replaces this service's files of that folder
    // by the buffered lines (-902 and the folder untouched when nothing is buffered).
    void MakeSokuhoFolder(const QDate &date);
    int WriteSokuhoFiles(const QDate &date);

    // Saves the loaded lines and merges every staged record now. The read loops call it
    // when they end; false when a file could not be written (an error entry says which;
    // what could not be written stays staged for the next commit).
    bool Commit();

    qsizetype SokuhoLineCount() const { return FSokuhoLines.size(); }
    // The day's quick-data folder: <AppDir>/Sokuho/<yyyymmdd>.
    static QString SokuhoFolder(const QDate &date);
    // The payout or odds file of a type: <db>/<Service>/<type>.DAT.
    QString DatPath(const QByteArray &type) const;

protected:
    TTables(TRecordStore &store, TTablesRules rules);

    // The service's record types: calls the writer of FRecordType and returns its result.
    virtual int Dispatch(bool quick) = 0;

    static bool IsDatType(const QByteArray &type);     // "HR", "O1" to "O6"
    static bool IsSokuhoType(const QByteArray &type);  // "WE", "AV", "WH", "JC"

    // Writers working on FRecord; each catches its own failures.
    int ReflectRaceText(TRecordFile &file);
    int ReflectMasterText(TRecordFile &file);
    int ReflectDatText();
    // Accepted with 0 and not stored; a record of the wrong shape is still refused.
    int ReflectNotStored(const char *writer);
    // Buffers a quick-data line (no catch: the dispatch's handler takes failures).
    int AddSokuhoLine();

    TRecordStore &FStore;
    QByteArray FRecord;
    QByteArray FRecordType;
    QDate FCreateDate;
    TDatLines FDatLines;
    QList<QByteArray> FSokuhoLines;

private:
    int Reflect(const QByteArray &record, bool quick);
    bool CommitAll(const QString &routine, bool report);
    int MergeRecord(TRecordFile &file, bool kind9OnlyReplaces);
    void PlaceByRaceKey(const QByteArray &line, bool byAnnouncementTime);
    void PlaceInArrivalOrder(const QByteArray &line);
    bool NewerThanLine(const QByteArray &line, bool byAnnouncementTime, bool *same = nullptr) const;
    void RequireShape() const;
    bool RaceDateKept() const;
    int Failed(const QString &label, const char *what, int detailLength) const;
    QString Label(bool form, const QByteArray &writer) const;

    TTablesRules rules_;
    int recordLength_ = 0; // the fixed length of FRecordType, 0 for any length
    bool quickFetch_ = false;
};
