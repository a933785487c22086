/*
 * Builds payout records and bet lines for the history tests. The TPayoutRecord setters write
 * digits and flags at fixed positions of one shared builder and return the object, so calls chain
 * until Line() yields the bytes that WritePayoutFile stores. TBet takes the other path, from its
 * fields to one comma-separated line.
 */
#include "tests/desk/history/support/HistoryFixture.h"

#include "platform/AtomicSave.h"
#include "platform/CommaText.h"

#include <stdexcept>

namespace HistoryFixture {

namespace {

struct SlotTable {
    int first, width, numberLen;
};
// Indexed by bet type 1 to 8; row 0 is a filler.
const SlotTable kSlots[9] = {{0, 0, 0},    {103, 13, 2}, {142, 13, 2}, {207, 13, 1}, {246, 16, 2},
                             {294, 16, 2}, {454, 16, 2}, {550, 18, 2}, {604, 19, 2}};

} // namespace

// Numbers must lie in 1 to 18: number n sets character n - 1, so {1, 4} gives 1001 followed by
// zeros.
QString Mask(std::initializer_list<int> numbers) {
    QString m(18, QLatin1Char('0'));
    for (int n : numbers)
        m[n - 1] = QLatin1Char('1');
    return m;
}

TPayoutRecord::TPayoutRecord(const QByteArray &ymd, int course, int race) : rec_("HR") {
    rec_.Head('2', ymd).Race(ymd, course, race);
}

TPayoutRecord &TPayoutRecord::Runners(int count) {
    rec_.SetNumber(28, 2, count);
    return *this;
}

// The payout follows the last number directly. Type 4, slot 1 starts at 246 + 16 = 262, with
// numbers at 262 and 264 and the payout at 266.
TPayoutRecord &TPayoutRecord::Slot(int betType, int slot, std::initializer_list<int> numbers, qint64 payout) {
    const SlotTable &t = kSlots[betType];
    int pos = t.first + slot * t.width;
    for (int n : numbers) {
        rec_.SetNumber(pos, t.numberLen, n);
        pos += t.numberLen;
    }
    rec_.SetNumber(pos, 9, payout);
    return *this;
}

// Position 55 is skipped: type 5 goes to 54, type 6 to 56.
TPayoutRecord &TPayoutRecord::Refund(int betType) {
    rec_.Set(betType <= 5 ? 49 + betType : 50 + betType, "1");
    return *this;
}

TPayoutRecord &TPayoutRecord::ScratchedHorse(int horse) {
    rec_.Set(58 + horse, "1");
    return *this;
}

TPayoutRecord &TPayoutRecord::ScratchedFrame(int frame) {
    rec_.Set(86 + frame, "1");
    return *this;
}

TPayoutRecord &TPayoutRecord::SameFrameRefund(int frame) {
    rec_.Set(94 + frame, "1");
    return *this;
}

QByteArray TPayoutRecord::Line() const { return rec_.Build().chopped(2); }

void WritePayoutFile(const QString &dbDir, bool local, const QList<QByteArray> &lines) {
    QByteArray bytes;
    for (const QByteArray &l : lines)
        bytes += l + "\r\n";
    if (!AtomicSave::Write(dbDir + (local ? QStringLiteral("/NAR/HR.DAT") : QStringLiteral("/JRA/HR.DAT")), bytes))
        throw std::runtime_error("payout file not written");
}

QStringList TBet::Fields() const {
    return {tag,          QStringLiteral("20240601"), QStringLiteral("0000"),  time,
            QStringLiteral("00"), raceDate,           course,                  race,
            QString::number(betType), method,         m1 + m2 + m3,            QString::number(multi),
            QString::asprintf("%.5d", units), QStringLiteral("abc*****"), QStringLiteral("1")};
}

QString TBet::Line() const { return CommaText::Join(Fields()); }

} // namespace HistoryFixture
