#pragma once
// A temporary application folder with the settings, the error log and the record store
// that the race model reads, plus builders for race, runner, odds and quick-data lines.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "data/ClassRecordBuilder.h"

#include "data/ClassRecordStore.h"

namespace TestSupport {

class RaceEnvironment : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores records in their record file ("RA", "SE").
    void PutRecords(const QList<QByteArray> &records);
    // Writes lines (records without CR LF are fine too) with CR LF after each.
    void WriteLines(const QString &relativePath, const QList<QByteArray> &lines);
    // "db/JRA/O1.DAT" and the like.
    static QString OddsFile(bool local, int file);
    // "Sokuho/20240602/<name>"
    static QString SokuhoFile(const QString &name);
    // Error entries and trace entries written so far.
    QStringList LogLines() const;

    QTemporaryDir dir_;
    std::unique_ptr<TRecordStore> store_;
};

// The race date of every fixture record.
inline const QDate kRaceDate(2024, 6, 2);
inline const QByteArray kRaceYmd = "20240602";

// A race record: kind, course, race, runner count, post time, track, distance.
TRecordBuilder RaceRecord(int course, int race, int runners, char kind = '2');
// A runner record: frame and horse number; breed "0" (light), weight 56.0 kg.
TRecordBuilder RunnerRecord(int course, int race, int horse, int frame, char kind = '2');
// An odds line (the record without CR LF) of file 1..6 with sale flags "7".
TRecordBuilder OddsLine(int file, int course, int race, const QByteArray &date = kRaceYmd, char kind = '1');
// A payout line.
TRecordBuilder PayoutLine(int course, int race, const QByteArray &date = kRaceYmd);

} // namespace TestSupport
