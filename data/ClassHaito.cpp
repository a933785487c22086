/*
 * Finds one race's payout line in HR.DAT by date, racecourse and race number and copies it into a
 * fixed-size, blank-padded buffer, telling its failures apart by return code.
 */
#include "data/ClassHaito.h"

#include "data/ClassErrorLog.h"
#include "data/ClassRaceTextFile.h"
#include "data/UnitRecord.h"

#include <cstring>

bool HaraimodoshiKeyFits(int course, int raceNo) {
    return course >= 0 && course <= 99 && raceNo >= 0 && raceNo <= 99;
}

int ReadHaraimodoshi(const QDate &raceDate, const QString &courseCode, quint8 raceNo, QByteArray &buffer,
                     const QString &dbDir) {
    // Blanked before the first check, so the early returns and the catch all leave 719 blanks.
    buffer = QByteArray(kHaraimodoshiBufferLength, ' ');
    const int course = JVRecord::ToInt(courseCode.toLatin1());
    if (!HaraimodoshiKeyFits(course, raceNo))
        return -902;
    try {
        TRaceTextFile file(RaceTextFilePath(dbDir.isEmpty() ? RaceDbDir() : dbDir, course > 10,
                                            QStringLiteral("HR.DAT")));
        if (!file.Exists())
            return -902;
        file.Open();
        const QByteArray date = raceDate.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        const QByteArrayView line = file.FindLine(JVRecord::kLengthHR, [&](QByteArrayView l) {
            // The length test must stay first: sliced(11, 8) needs at least 19 bytes, and a
            // shorter line would break its precondition.
            return l.size() >= 27 && l.sliced(11, 8) == date && LineNumber2(l, 20) == course &&
                   LineNumber2(l, 26) == raceNo;
        });
        if (line.isEmpty())
            return -902;
        // A 717-byte line leaves the last two blanks standing; the minimum keeps a longer one from
        // overrunning the buffer.
        std::memcpy(buffer.data(), line.data(), std::min<qsizetype>(line.size(), kHaraimodoshiBufferLength));
        return 0;
    } catch (const std::exception &e) {
        if (ErrorLog)
            ErrorLog->WriteError(-999, QStringLiteral("ClassHaito - 払戻読込"), RaceExceptionMessage(e),
                                 RaceErrorDetail(raceDate, courseCode, raceNo));
        return -900;
    }
}
