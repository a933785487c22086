/*
 * Settles a betting-history line against its race's payout record. HanteiTekichu is the guarded
 * entry: it hands the line to Judge and turns an exception into an error entry and the untouched
 * line. Judge works on a split copy of the fields: it checks them, expands the bet into the shared
 * cube, fills in the charge if it is still open, then reads the payout record. Winning slots and
 * refund flags are both tested against the marks in that cube, so the expansion has to come before
 * either count. The result fields are written last, once every amount has been worked out.
 */
#include "desk/history/ClassTekichuHantei.h"

#include "data/ClassErrorLog.h"
#include "data/UnitMoney.h"
#include "desk/history/ClassTohyoRireki.h"
#include "platform/CommaText.h"

#include <QDate>
#include <stdexcept>
#include <string>

using namespace TohyoRireki;

namespace {

// One place of the payout record's slot tables, per bet type.
struct SlotTable {
    // Slot s (from 0) starts at first + s * width: the combination, then nine bytes of amount. For
    // bet type 4 the second slot is at 246 + 16 = 262, its combination fills 262 to 265 and its
    // amount 266 to 274.
    int first;  // 1-based position of the first slot
    int slotCount;
    int width;
    int numbers;    // numbers in a combination
    int numberLen;  // characters per number
};

// Indexed directly by bet type 1 to 8, so the empty row 0 keeps the index and the type equal.
const SlotTable kSlotTables[9] = {
    {0, 0, 0, 0, 0},
    {103, 3, 13, 1, 2}, // 単勝
    {142, 5, 13, 1, 2}, // 複勝
    {207, 3, 13, 2, 1}, // 枠連
    {246, 3, 16, 2, 2}, // 馬連
    {294, 7, 16, 2, 2}, // ワイド
    {454, 6, 16, 2, 2}, // 馬単
    {550, 3, 18, 3, 2}, // ３連複
    {604, 6, 19, 3, 2}, // ３連単
};

[[noreturn]] void Fail(const QString &what) { throw std::runtime_error(what.toStdString()); }

qint64 ToNumber(const QString &text, const char *field) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        Fail(QStringLiteral("%1 is not a number: '%2'").arg(QLatin1String(field), text));
    return v;
}

// Bytes of the record at a 1-based position.
QByteArray At(const QByteArray &rec, int pos, int len) { return rec.mid(pos - 1, len); }

// A whole number of digits only; -1 when the text is not one.
qint64 Digits(const QByteArray &text) {
    // Padding blanks are accepted, so " 7" gives 7, while a blank field gives -1 and not 0. The
    // widest field passed in is nine bytes, which cannot overflow v.
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return -1;
    qint64 v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// A position outside the record reads as not set, so a short record yields no refund flag instead
// of an access past its end.
bool Flag(const QByteArray &rec, int pos) { return pos >= 1 && pos <= rec.size() && rec.at(pos - 1) == '1'; }

} // namespace

TTekichuHantei::TTekichuHantei(TErrorLog &errorLog, const QString &dbDir)
    : errorLog_(errorLog), payouts_(errorLog, dbDir) {}

void TTekichuHantei::TenkaiKaime(int betType, const QString &method, const QStringList &masks, int multi) {
    try {
        cube_.TenkaiKaime(betType, method, masks, multi);
    } catch (const std::exception &e) {
        errorLog_.WriteError(-999, QStringLiteral("投票履歴 - 買い目展開"), QString::fromStdString(e.what()), QString());
    }
}

QString TTekichuHantei::HanteiTekichu(const QString &line, QString *refusal) {
    QString why;
    // Judge takes a reference, so a caller that passes no pointer gets a local string in its
    // place.
    if (!refusal)
        refusal = &why;
    refusal->clear();
    try {
        return Judge(line, *refusal);
    } catch (const std::exception &e) {
        errorLog_.WriteError(-999, QStringLiteral("投票履歴 - 的中判定"), QString::fromStdString(e.what()), QString());
        return line;
    }
}

QString TTekichuHantei::Judge(const QString &line, QString &refusal) {
    QStringList f = CommaText::Split(line);
    if (f.size() <= kSelection || f.at(kSelection).isEmpty())
        return line;
    // The padding must come before the check and the tests below: a "0" in the added fields means
    // not yet counted and not yet judged.
    while (f.size() < kFieldCount)
        f.append(QStringLiteral("0"));
    // A line whose fields are not sound (judged before or not) is left as it stands, never
    // judged or rewritten. Every number is within its range before any is used, so no
    // line is judged on a field that a narrowing read would have changed.
    refusal = CheckHistoryFields(f);
    if (!refusal.isEmpty())
        return line;
    // Settled totals are final: the line is neither expanded nor compared with the payout record
    // again.
    if (f.at(kJudged) == QLatin1String("1"))
        return CommaText::Join(f);

    const QDate raceDate = RaceDateOf(f.at(kRaceDate));
    const int betType = f.at(kBetType).toInt();
    const qint64 units = ToNumber(f.at(kUnits), "stake units");
    const int multi = f.at(kMulti).toInt();
    const int raceNo = f.at(kRaceNo).toInt();
    const QString &selection = f.at(kSelection);
    const QStringList masks = {selection.mid(0, 18), selection.mid(18, 18), selection.mid(36, 18)};
    TenkaiKaime(betType, f.at(kMethod), masks, multi);

    // A combination paid is a combination charged: a bet may never stand for more
    // combinations than it was charged for.
    const qint64 marked = cube_.Count();
    // A count stored by an earlier reading is kept; only "0" is filled in. With 5 units and 3
    // combinations the purchase is 5 * 3 * 100 = 1500 yen.
    if (f.at(kCombinations) == QLatin1String("0")) {
        const qint64 combinations = cube_.ChargedCount();
        f[kCombinations] = QString::number(combinations);
        f[kPurchaseYen] = QString::number(CheckedMul(CheckedMul(units, combinations), 100));
    }
    // This compares a stored count as well as one just filled in. The refusal returns line, not f,
    // so a count filled in above is dropped with it.
    if (ToNumber(f.at(kCombinations), "combinations") < marked) {
        refusal = QStringLiteral("買い目の点数が購入点数を超えています");
        return line;
    }

    QByteArray rec;
    if (payouts_.Read(raceDate, f.at(kCourse), raceNo, rec) != 0)
        return CommaText::Join(f); // no payout yet: judged again at the next reading

    const qint64 runnersField = Digits(At(rec, 28, 2));
    // An unreadable count (-1) becomes 0, which leaves the horse loops below empty; a count above
    // 18 is cut to the 18 flags a mask holds.
    const int runners = static_cast<int>(std::min<qint64>(std::max<qint64>(runnersField, 0), 18));

    // Each combination charged pays at most once, even where the record lists it twice.
    qint64 hits = 0;
    qint64 payout = 0;
    QList<int> paid;
    if (betType >= 1 && betType <= 8) {
        const SlotTable &t = kSlotTables[betType];
        for (int slot = 0; slot < t.slotCount; ++slot) {
            const int pos = t.first + slot * t.width;
            const QByteArray combination = At(rec, pos, t.numbers * t.numberLen);
            // The first blank combination, or one holding a zero number, ends the table; later
            // slots are not looked at.
            if (combination.trimmed().isEmpty())
                break;
            // Numbers the bet type does not use stay 0, matching how the cube is asked for a
            // single horse (h, 0, 0) or a pair (i, j, 0).
            int n[3] = {0, 0, 0};
            bool zero = false;
            for (int i = 0; i < t.numbers; ++i) {
                const qint64 v = Digits(combination.mid(i * t.numberLen, t.numberLen));
                if (v < 0 || v >= TKaimeCube::kSize)
                    Fail(QStringLiteral("payout slot %1 of bet type %2 holds '%3'")
                             .arg(slot + 1)
                             .arg(betType)
                             .arg(QString::fromLatin1(combination)));
                n[i] = static_cast<int>(v);
                zero = zero || v == 0;
            }
            if (zero)
                break;
            // Each number is below kSize, so this gives every combination its own value and paid
            // can recognise a repeat.
            const int cell = (n[0] * TKaimeCube::kSize + n[1]) * TKaimeCube::kSize + n[2];
            if (cube_.IsMarked(n[0], n[1], n[2]) && !paid.contains(cell)) {
                paid.append(cell);
                // The amount is read only for a winning slot, so a bad amount in another slot does
                // not fail the line. It is paid per 100-yen unit: 350 with 5 units adds 1750 yen.
                const qint64 slotPayout = Digits(At(rec, pos + t.numbers * t.numberLen, 9));
                if (slotPayout < 0)
                    Fail(QStringLiteral("payout slot %1 of bet type %2 has no amount").arg(slot + 1).arg(betType));
                hits = CheckedAdd(hits, 1);
                payout = CheckedAdd(payout, CheckedMul(slotPayout, units));
            }
        }
    }

    qint64 refunds = 0;
    // The refund flags of types 1 to 5 are at 50 to 54 and those of types 6 to 8 at 56 to 58;
    // position 55 is skipped. Without its type's flag a bet gets no refund, whatever the horse
    // flags say.
    const int refundFlagPos = betType >= 1 && betType <= 5 ? 49 + betType : betType >= 6 && betType <= 8 ? 50 + betType : 0;
    if (refundFlagPos > 0 && Flag(rec, refundFlagPos)) {
        const auto scratched = [&rec](int horse) { return Flag(rec, 58 + horse); };
        switch (betType) {
        case 1:
        case 2:
            for (int h = 1; h <= runners; ++h) {
                if (scratched(h) && cube_.IsMarked(h, 0, 0))
                    ++refunds;
            }
            break;
        case 3:
            // j starts at i because a bracket can be paired with itself.
            for (int i = 1; i <= 8; ++i)
                for (int j = i; j <= 8; ++j) {
                    if (!cube_.IsMarked(i, j, 0))
                        continue;
                    // A pair within one bracket has its own flags at 95 to 102; a mixed pair is
                    // refunded when either bracket's flag at 87 to 94 is set. So 4-4 reads 98,
                    // while 3-5 reads 89 and 91.
                    if (i == j ? Flag(rec, 94 + i) : (Flag(rec, 86 + i) || Flag(rec, 86 + j)))
                        ++refunds;
                }
            break;
        case 4:
        case 5:
            // Order does not matter for these types, so each pair is visited once, lower number
            // first.
            for (int i = 1; i <= runners; ++i)
                for (int j = i + 1; j <= runners; ++j)
                    if (cube_.IsMarked(i, j, 0) && (scratched(i) || scratched(j)))
                        ++refunds;
            break;
        case 6:
            // Order matters here: 1-2 and 2-1 are separate combinations and each can be refunded.
            for (int i = 1; i <= runners; ++i)
                for (int j = 1; j <= runners; ++j)
                    if (i != j && cube_.IsMarked(i, j, 0) && (scratched(i) || scratched(j)))
                        ++refunds;
            break;
        case 7:
            for (int i = 1; i <= runners; ++i)
                for (int j = i + 1; j <= runners; ++j)
                    for (int k = j + 1; k <= runners; ++k)
                        if (cube_.IsMarked(i, j, k) && (scratched(i) || scratched(j) || scratched(k)))
                            ++refunds;
            break;
        case 8:
            for (int i = 1; i <= runners; ++i)
                for (int j = 1; j <= runners; ++j)
                    for (int k = 1; k <= runners; ++k)
                        if (i != j && i != k && j != k && cube_.IsMarked(i, j, k) &&
                            (scratched(i) || scratched(j) || scratched(k)))
                            ++refunds;
            break;
        default:
            break;
        }
    }
    const qint64 refundYen = CheckedMul(CheckedMul(refunds, units), 100);

    // A losing bet is marked as judged too, with zero hits and payout, so the next reading stops
    // at the judged test.
    f[kJudged] = QStringLiteral("1");
    f[kHits] = QString::number(hits);
    f[kPayoutYen] = QString::number(payout);
    f[kRefunds] = QString::number(refunds);
    f[kRefundYen] = QString::number(refundYen);
    return CommaText::Join(f);
}
