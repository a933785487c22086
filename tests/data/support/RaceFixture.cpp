/*
 * Gives each test its own application folder, with the global settings and error log and an open
 * record store built on it, and takes them down again afterwards. Tests fill the store through the
 * record builders at the end, or write raw line files under the same folder at the relative paths
 * the path helpers return. The builders share one head date, the day before the fixture's race
 * date, so their records fit together by course and race number.
 */
#include "tests/data/support/RaceFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/UnitRecord.h"
#include "platform/AppPaths.h"
#include "tests/support/DialogRecorder.h"

namespace TestSupport {

// The application folder is set before the globals are made, so paths taken from it from then on
// fall inside the temporary folder. A failed assertion here keeps the test body from running.
void RaceEnvironment::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    AppPaths::SetAppDir(dir_.path());
    ResetDialogs();
    Config = new TConfig;
    Config->LogOutput = false;
    ErrorLog = new TErrorLog;
    store_ = std::make_unique<TRecordStore>(dir_.path() + QStringLiteral("/db"));
    ASSERT_TRUE(store_->OpenAll());
}

// The store goes first, while the log and settings still exist. SaveOnFree must be cleared before
// the delete to have any effect on it.
void RaceEnvironment::TearDown() {
    store_.reset();
    ErrorLog->SaveOnFree = false;
    delete ErrorLog;
    ErrorLog = nullptr;
    delete Config;
    Config = nullptr;
    AppPaths::SetAppDir(QString());
}

void RaceEnvironment::PutRecords(const QList<QByteArray> &records) {
    for (const QByteArray &rec : records)
        store_->File(JVRecord::RecordType(rec))->Put(rec);
    // Both files are committed even if only one received records; a record of another type would
    // be put but not committed here.
    for (const char *type : {"RA", "SE"})
        ASSERT_TRUE(store_->File(type)->Commit());
}

void RaceEnvironment::WriteLines(const QString &relativePath, const QList<QByteArray> &lines) {
    const QString path = dir_.path() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Each line is a copy, so its ending can be cut without touching the caller's list; cutting
    // first prevents a doubled CR LF.
    for (QByteArray line : lines) {
        if (line.endsWith("\r\n"))
            line.chop(2);
        file.write(line + "\r\n");
    }
}

// OddsFile(true, 3) gives db/NAR/O3.DAT, relative to the application folder as WriteLines expects.
QString RaceEnvironment::OddsFile(bool local, int file) {
    return QStringLiteral("db/%1/O%2.DAT").arg(local ? "NAR" : "JRA").arg(file);
}

QString RaceEnvironment::SokuhoFile(const QString &name) {
    return QStringLiteral("Sokuho/") + QString::fromLatin1(kRaceYmd) + QLatin1Char('/') + name;
}

QStringList RaceEnvironment::LogLines() const { return ErrorLog->Lines; }

TRecordBuilder RaceRecord(int course, int race, int runners, char kind) {
    TRecordBuilder b("RA");
    b.Head(kind, "20240601").Race(kRaceYmd, course, race);
    // Arguments are position, width and value: the runner count takes two digits at 882, the
    // distance four at 698.
    b.SetNumber(882, 2, runners).Set(874, "1550").SetNumber(706, 2, 17).SetNumber(698, 4, 1600);
    return b;
}

TRecordBuilder RunnerRecord(int course, int race, int horse, int frame, char kind) {
    TRecordBuilder b("SE");
    b.Head(kind, "20240601").Race(kRaceYmd, course, race);
    // The weight is in tenths of a kilogram, so "560" is 56.0.
    b.SetNumber(28, 1, frame).SetNumber(29, 2, horse).Set(80, "0").Set(289, "560");
    return b;
}

TRecordBuilder OddsLine(int file, int course, int race, const QByteArray &date, char kind) {
    // Indexed directly by file number, so file must be 1 to 6; entry 0 only fills the gap.
    static const int kLengths[7] = {0, 962, 2042, 2654, 4031, 12293, 83285};
    TRecordBuilder b(QByteArray("O") + QByteArray::number(file), kLengths[file]);
    b.Head(kind, "20240601").Race(date, course, race);
    if (file == 1)
        b.Set(40, "777");
    return b;
}

TRecordBuilder PayoutLine(int course, int race, const QByteArray &date) {
    TRecordBuilder b("HR");
    b.Head('2', "20240601").Race(date, course, race);
    return b;
}

} // namespace TestSupport
