#pragma once
// The payout reader of one judging run: each service's payout file ("HR.DAT" of the JRA
// or the local-racing folder) is scanned once, on its first use, into an index by race
// (date, racecourse, race number), so judging a season of bets reads each file once
// instead of once per race. Answers as the payout reader ReadHaraimodoshi does: 0 with
// the race's line padded to 719 bytes, -902 when there is no file or no line of the race
// (buffer blank), -900 when the file could not be read (buffer blank, one error entry).
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <memory>

class TErrorLog;
class TRaceTextFile;

class THaraimodoshiIndex {
public:
    // dbDir: the data folder; empty takes the settings' DbDir.
    THaraimodoshiIndex(TErrorLog &errorLog, const QString &dbDir = QString());
    ~THaraimodoshiIndex();
    THaraimodoshiIndex(const THaraimodoshiIndex &) = delete;
    THaraimodoshiIndex &operator=(const THaraimodoshiIndex &) = delete;

    // courseCode is read as a number ("5" matches lines with "05").
    int Read(const QDate &raceDate, const QString &courseCode, int raceNo, QByteArray &buffer);

    // Files scanned so far (for tests and the benchmark).
    int ScanCount() const { return scans_; }

private:
    struct Service {
        bool loaded = false;
        int result = 0; // 0 indexed, -902 no file, -900 unreadable
        std::unique_ptr<TRaceTextFile> file;
        QHash<QByteArray, QByteArrayView> lines; // key: yyyymmdd + course + race
    };
    Service &Load(bool local, const QDate &raceDate, const QString &courseCode, int raceNo);

    TErrorLog &errorLog_;
    QString dbDir_;
    Service services_[2];
    int scans_ = 0;
};
