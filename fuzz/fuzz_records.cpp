// The record writers of both imports and the payout readers. The input is a run of
// records (whole, cut, lengthened or garbage) handed to the JRA or local-racing writers as
// stored or quick data, with flushes and reopenings between them; or a payout file as
// raw bytes. Oracles: every record file holds whole records in strictly ascending key
// order; every payout and odds file holds whole records, ordered by race where the
// writer orders them; the judging run's payout index answers every race exactly as the
// payout reader does.
#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/ClassErrorLog.h"
#include "data/ClassHaito.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/ClassTablesJV.h"
#include "data/ClassTablesNV.h"
#include "data/UnitRecord.h"
#include "desk/history/ClassHaraimodoshiIndex.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

using FuzzSupport::Check;

namespace {

const QDate kToday(2024, 6, 2);

QList<QByteArray> Lines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

void CheckRecordFiles(TRecordStore &store) {
    for (const char *type : {"RA", "SE", "KS", "CH", "NK", "NC", "UM"}) {
        TRecordFile &file = *store.File(type);
        Check(QFileInfo(file.Path()).size() % file.RecordLength() == 0, "a record file holds whole records", type);
        QByteArray previous;
        file.ForEach([&](const QByteArray &rec) {
            Check(rec.endsWith("\r\n"), "a stored record ends with CR LF", type);
            const QByteArray key = JVRecord::KeyOf(type, rec);
            Check(previous < key, "a record file is in strictly ascending key order", type);
            previous = key;
            return true;
        });
    }
}

void CheckDatFiles(const QString &folder, bool trifectaInArrivalOrder) {
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files)) {
        const QByteArray type = info.fileName().left(2).toLatin1();
        QByteArray previous;
        for (const QByteArray &line : Lines(info.filePath())) {
            Check(line.size() == JVRecord::RecordLength(type) - 2, "a payout or odds file holds whole records",
                  info.fileName());
            if (trifectaInArrivalOrder && type == "O6")
                continue;
            const QByteArray key = line.mid(11, 16);
            Check(previous < key, "a payout or odds file holds each race once, in order", info.fileName());
            previous = key;
        }
    }
}

// Every race a payout line names, and a few it does not, read both ways.
void CheckPayoutIndex(const QString &dbDir, TErrorLog &errorLog) {
    THaraimodoshiIndex index(errorLog, dbDir);
    QList<QByteArray> lines = Lines(dbDir + QStringLiteral("/JRA/HR.DAT"));
    lines += Lines(dbDir + QStringLiteral("/NAR/HR.DAT"));
    lines.append(QByteArray("HR2202406022024060205010111"));
    int asked = 0;
    for (const QByteArray &line : lines) {
        if (line.size() < 27 || ++asked > 40)
            continue;
        const QDate date = QDate::fromString(QString::fromLatin1(line.mid(11, 8)), QStringLiteral("yyyyMMdd"));
        const QString course = QString::fromLatin1(line.mid(19, 2));
        bool ok = false;
        const int race = QString::fromLatin1(line.mid(25, 2)).toInt(&ok);
        if (!date.isValid() || !ok || race < 0 || race > 99)
            continue;
        QByteArray byIndex, byReader;
        const int a = index.Read(date, course, race, byIndex);
        const int b = ReadHaraimodoshi(date, course, quint8(race), byReader, dbDir);
        Check(a == b && byIndex == byReader, "the payout index answers as the payout reader",
              QString::fromLatin1(line.left(27)) + QStringLiteral(": %1 / %2").arg(a).arg(b));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::AppDir();
    TErrorLog *errorLog = &FuzzSupport::FreshErrorLog();
    ErrorLog = errorLog; // the writers' log
    Clock::SetNow(QDateTime(kToday, QTime(10, 0)));
    const QString home = FuzzSupport::FreshDir(QStringLiteral("records"));
    AppPaths::SetAppDir(home);
    const QString dbDir = home + QStringLiteral("/db");
    FuzzedDataProvider in(data, size);

    if (in.ConsumeBool()) {
        // A payout file as a disk or another program may have left it.
        QDir().mkpath(dbDir + QStringLiteral("/JRA"));
        QDir().mkpath(dbDir + QStringLiteral("/NAR"));
        const bool local = in.ConsumeBool();
        const std::string bytes = in.ConsumeRemainingBytesAsString();
        QFile f(dbDir + (local ? QStringLiteral("/NAR/HR.DAT") : QStringLiteral("/JRA/HR.DAT")));
        Check(f.open(QIODevice::WriteOnly), "the payout file is written");
        f.write(bytes.data(), qint64(bytes.size()));
        f.close();
        CheckPayoutIndex(dbDir, *errorLog);
        return 0;
    }

    {
        TRecordStore store(dbDir);
        Check(store.OpenAll(), "the record files open");
        TJVTables jv(store);
        TNVTables nv(store);
        TTables *services[] = {&jv, &nv};
        for (int i = 0; i < 64 && in.remaining_bytes() > 0; ++i) {
            TTables &t = *services[in.ConsumeIntegralInRange<int>(0, 1)];
            const bool quick = in.ConsumeBool();
            const int action = in.ConsumeIntegralInRange<int>(0, 15);
            const std::string text = in.ConsumeRandomLengthString(1 << 17);
            const QByteArray rec(text.data(), qsizetype(text.size()));
            const int r = quick ? t.ReflectSokuhoRecord(rec) : t.ReflectRecord(rec);
            Check(r == 0 || r == -900 || r == -903, "a record is stored or refused", QString::number(r));
            switch (action) {
            case 0: t.FlushDat(); break;
            case 1: t.ClearSokuho(); break;
            case 2: t.MakeSokuhoFolder(kToday); break;
            case 3: t.WriteSokuhoFiles(kToday); break;
            case 4: {
                const QByteArray type = JVRecord::RecordType(rec);
                t.CloseTable(type);
                t.OpenTable(type);
                break;
            }
            default: break;
            }
        }
        Check(jv.Commit() && nv.Commit(), "the staged records are merged");
        CheckRecordFiles(store);
    }
    CheckDatFiles(dbDir + QStringLiteral("/JRA"), false);
    CheckDatFiles(dbDir + QStringLiteral("/NAR"), true);
    CheckPayoutIndex(dbDir, *errorLog);
    return 0;
}
