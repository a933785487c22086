#pragma once
// Fixtures of the betting history: payout records built at their byte positions, history
// and vote-log lines built from their fields, and horse-number flag strings. Free of the
// test framework, so the benchmark builds its season with them too.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

#include "data/ClassRecordBuilder.h"

namespace HistoryFixture {

// An 18-character flag string with "1" at the given numbers.
QString Mask(std::initializer_list<int> numbers);

// A payout record ("HR") of one race.
class TPayoutRecord {
public:
    TPayoutRecord(const QByteArray &ymd, int course, int race);

    TPayoutRecord &Runners(int count);
    // Slot (0-based) of a bet type: its numbers (frames for type 3) and yen per 100 yen.
    TPayoutRecord &Slot(int betType, int slot, std::initializer_list<int> numbers, qint64 payout);
    // The refund flag of a bet type.
    TPayoutRecord &Refund(int betType);
    TPayoutRecord &ScratchedHorse(int horse);
    TPayoutRecord &ScratchedFrame(int frame);
    TPayoutRecord &SameFrameRefund(int frame);

    // The record without its CR LF, as the payout file holds it.
    QByteArray Line() const;

private:
    TRecordBuilder rec_;
};

// Writes a service's payout file "<dbDir>/JRA/HR.DAT" or "<dbDir>/NAR/HR.DAT" (CR LF).
void WritePayoutFile(const QString &dbDir, bool local, const QList<QByteArray> &lines);

// A bet as the vote logs record it (15 fields); extra fields can be appended.
struct TBet {
    QString tag = QStringLiteral("VEDEVADE001");
    QString time = QStringLiteral("10:00");
    QString raceDate = QStringLiteral("20240602");
    QString course = QStringLiteral("05");
    QString race = QStringLiteral("11");
    int betType = 4;
    QString method = QStringLiteral("0");
    QString m1 = Mask({});
    QString m2 = Mask({});
    QString m3 = Mask({});
    int multi = 0;
    int units = 1;

    QStringList Fields() const;
    QString Line() const;
};

} // namespace HistoryFixture
