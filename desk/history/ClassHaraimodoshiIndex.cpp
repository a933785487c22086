/*
 * Answers payout lookups from an index in memory, one for each of two services. Read builds a key
 * from date, course and race, picks the service by course number and calls Load, which scans that
 * service's file at the first request. The outcome, good or bad, is kept in the service, so later
 * reads repeat it without another scan.
 */
#include "desk/history/ClassHaraimodoshiIndex.h"

#include "data/ClassErrorLog.h"
#include "data/ClassHaito.h"
#include "data/ClassRaceTextFile.h"
#include "data/UnitRecord.h"

#include <cstdio>
#include <cstring>

namespace {

// Course and race take one byte each, so "5" and "05" both end up as the value 5.
QByteArray Key(const QByteArray &ymd, int course, int race) {
    QByteArray key = ymd;
    key.append(static_cast<char>(course));
    key.append(static_cast<char>(race));
    return key;
}

// The race date as the payout record writes it, yyyymmdd; empty for a date that has no such
// text (no record's key is empty).
QByteArray Ymd(const QDate &date) {
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return QByteArray();
    char text[9];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year(), date.month(), date.day());
    return QByteArray(text, 8);
}

} // namespace

THaraimodoshiIndex::THaraimodoshiIndex(TErrorLog &errorLog, const QString &dbDir)
    : errorLog_(errorLog), dbDir_(dbDir) {}

THaraimodoshiIndex::~THaraimodoshiIndex() = default;

THaraimodoshiIndex::Service &THaraimodoshiIndex::Load(bool local, const QDate &raceDate, const QString &courseCode,
                                                       int raceNo) {
    Service &s = services_[local ? 1 : 0];
    if (s.loaded)
        return s;
    // Set before the attempt, so a missing or unreadable file is tried and reported once, not at
    // every race.
    s.loaded = true;
    ++scans_;
    try {
        s.file = std::make_unique<TRaceTextFile>(
            RaceTextFilePath(dbDir_.isEmpty() ? RaceDbDir() : dbDir_, local, QStringLiteral("HR.DAT")));
        if (!s.file->Exists()) {
            s.result = -902;
            return s;
        }
        s.file->Open();
        // One pass over the file; the first line of a race wins, as in the payout reader.
        s.file->FindLine(JVRecord::kLengthHR, [&s](QByteArrayView l) {
            // The race number is the last field read, at offset 26, so shorter lines cannot be
            // keyed.
            if (l.size() < 27)
                return false;
            const int course = LineNumber2(l, 20);
            const int race = LineNumber2(l, 26);
            if (course < 0 || race < 0)
                return false;
            const QByteArray key = Key(l.sliced(11, 8).toByteArray(), course, race);
            if (!s.lines.contains(key))
                s.lines.insert(key, l);
            // False on every path keeps the scan going to the end of the file.
            return false;
        });
        s.result = 0;
    } catch (const std::exception &e) {
        // The index holds views that own no bytes, so it is emptied before the file object goes.
        s.lines.clear();
        s.file.reset();
        s.result = -900;
        errorLog_.WriteError(-999, QStringLiteral("投票履歴 - 払戻読込"), RaceExceptionMessage(e),
                             RaceErrorDetail(raceDate, courseCode, raceNo));
    }
    return s;
}

int THaraimodoshiIndex::Read(const QDate &raceDate, const QString &courseCode, int raceNo, QByteArray &buffer) {
    buffer = QByteArray(kHaraimodoshiBufferLength, ' ');
    const int course = JVRecord::ToInt(courseCode.toLatin1());
    if (!HaraimodoshiKeyFits(course, raceNo))
        return -902;
    // Course 10 still selects the first service, 11 the local one.
    Service &s = Load(course > 10, raceDate, courseCode, raceNo);
    if (s.result != 0)
        return s.result;
    const auto it = s.lines.constFind(Key(Ymd(raceDate), course, raceNo));
    if (it == s.lines.constEnd())
        return -902;
    const QByteArrayView line = it.value();
    // A longer line is cut at the buffer length; a shorter one keeps the blanks set above.
    std::memcpy(buffer.data(), line.data(), std::min<qsizetype>(line.size(), kHaraimodoshiBufferLength));
    return 0;
}
