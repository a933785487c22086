#pragma once
// A temporary application folder with the record files open, the clock fixed at
// 2 June 2024 10:00 and a fresh error log: the ground of the record-writer tests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "data/ClassErrorLog.h"
#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/UnitRecord.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "tests/support/DialogRecorder.h"

namespace TablesTest {

inline const QDate kToday(2024, 6, 2);

inline QByteArray Ymd(const QDate &date) { return date.toString(QStringLiteral("yyyyMMdd")).toLatin1(); }
inline QByteArray DaysAgo(int days) { return Ymd(kToday.addDays(-days)); }

// A race or runner record; mark goes to the race name (33) so tests can tell versions apart.
inline QByteArray Race(const QByteArray &type, char kind, const QByteArray &created, const QByteArray &date,
                       int course, int race, const QByteArray &mark = "v1", int horse = 1) {
    TRecordBuilder b(type);
    b.Head(kind, created).Race(date, course, race).Set(33, mark);
    if (type == "SE")
        b.SetNumber(29, 2, horse);
    return b.Build();
}

// A master record (KS, CH, NK, NC) of a person code with a delete flag.
inline QByteArray Master(const QByteArray &type, char kind, const QByteArray &created, const QByteArray &code,
                         char deleted = '0', const QByteArray &mark = "v1") {
    return TRecordBuilder(type).Head(kind, created).Set(12, code).Set(17, QByteArray(1, deleted)).Set(42, mark).Build();
}

// A payout or odds record; time = announcement month, day, hour, minute (28-35).
inline QByteArray Odds(const QByteArray &type, const QByteArray &created, const QByteArray &date, int course,
                       int race, const QByteArray &time = "06021000", const QByteArray &mark = "v1") {
    TRecordBuilder b(type);
    b.Head('1', created).Race(date, course, race).Set(28, time).Set(44, mark);
    return b.Build();
}

// A quick-data record (WE, AV, WH, JC) of 60 bytes.
inline QByteArray Quick(const QByteArray &type, int course, int race, const QByteArray &mark = "v1") {
    return TRecordBuilder(type, 60).Head('1', Ymd(kToday)).Race(Ymd(kToday), course, race).Set(40, mark).Build();
}

inline QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline QList<QByteArray> Lines(const QString &path) {
    QList<QByteArray> lines = ReadAll(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines)
        l.chop(1); // CR
    return lines;
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        AppPaths::SetAppDir(dir_.path());
        Clock::SetNow(QDateTime(kToday, QTime(10, 0)));
        TestSupport::ResetDialogs();
        ErrorLog = new TErrorLog;
        store_ = std::make_unique<TRecordStore>(dir_.filePath("db"));
        ASSERT_TRUE(store_->OpenAll());
    }
    void TearDown() override {
        store_.reset();
        delete ErrorLog;
        ErrorLog = nullptr;
        Clock::SetNow(QDateTime());
        AppPaths::SetAppDir(QString());
    }

    TRecordStore &Store() { return *store_; }
    QString Path(const QString &relative) const { return dir_.filePath(relative); }
    // Whether an error log entry names the routine.
    bool Logged(const QString &routine) const {
        for (const QString &line : ErrorLog->Lines) {
            if (line.contains(routine))
                return true;
        }
        return false;
    }

    QTemporaryDir dir_;
    std::unique_ptr<TRecordStore> store_;
};

} // namespace TablesTest
