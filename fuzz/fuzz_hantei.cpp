// The hit judgment of the betting history. The input builds a race's payout record (slots,
// refunds, scratched horses) and a history line of that race, either from its fields
// (bet type, method, flags, multi flag, stake as text) or as raw text. Oracles, from what
// the judgment promises rather than from how it works: the counts and amounts it writes
// are whole numbers; the purchase is the stake times the combinations; it never pays or
// refunds more combinations than it charges, nor judges on combinations it did not
// charge; each combination the record lists pays at most once, at most its listed amount
// times the stake; nothing is refunded unless the record refunds the bet type, and each
// refund is the stake; a judged line is judged again unchanged; and a line the history
// accepts (a sound bet of a known type, a multi flag only where a method has one, a win or
// place bet on one horse at most) is counted, never refused.
#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QMap>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "data/ClassErrorLog.h"
#include "desk/history/ClassTekichuHantei.h"
#include "desk/history/ClassTohyoRireki.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/CommaText.h"
#include "tests/desk/history/support/HistoryFixture.h"

using FuzzSupport::Check;
using namespace HistoryFixture;
using namespace TohyoRireki;

namespace {

int NumbersOf(int betType) { return betType <= 2 ? 1 : betType <= 6 ? 2 : 3; }

// The payout record as built: per bet type, the most each listed combination pays (yen per
// 100) and whether the type is refunded.
struct TPayout {
    QByteArray line;
    QMap<QList<int>, qint64> listed[9];
    bool refunded[9] = {};
};

TPayout PayoutLine(FuzzedDataProvider &in) {
    TPayout out;
    TPayoutRecord rec("20240602", 5, 11);
    rec.Runners(in.ConsumeIntegralInRange<int>(0, 18));
    for (int type = 1; type <= 8; ++type) {
        const int slotCount = in.ConsumeIntegralInRange<int>(0, 3);
        for (int slot = 0; slot < slotCount; ++slot) {
            const int top = type == 3 ? 8 : 18;
            const int a = in.ConsumeIntegralInRange<int>(1, top);
            const int b = in.ConsumeIntegralInRange<int>(1, top);
            const int c = in.ConsumeIntegralInRange<int>(1, top);
            const qint64 yen = in.ConsumeIntegralInRange<qint64>(0, 999999999);
            QList<int> combination;
            switch (NumbersOf(type)) {
            case 1: rec.Slot(type, slot, {a}, yen); combination = {a}; break;
            case 2: rec.Slot(type, slot, {a, b}, yen); combination = {a, b}; break;
            default: rec.Slot(type, slot, {a, b, c}, yen); combination = {a, b, c}; break;
            }
            out.listed[type][combination] = std::max(out.listed[type].value(combination), yen);
        }
        out.refunded[type] = in.ConsumeBool();
        if (out.refunded[type])
            rec.Refund(type);
    }
    for (int horse = 1; horse <= 18; ++horse)
        if (in.ConsumeProbability<float>() < 0.1f)
            rec.ScratchedHorse(horse);
    for (int frame = 1; frame <= 8; ++frame) {
        if (in.ConsumeProbability<float>() < 0.1f)
            rec.ScratchedFrame(frame);
        if (in.ConsumeProbability<float>() < 0.05f)
            rec.SameFrameRefund(frame);
    }
    out.line = rec.Line();
    return out;
}

QString Flags(FuzzedDataProvider &in) {
    QString m(18, QLatin1Char('0'));
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    for (int i = 0; i < 18; ++i)
        if (bits & (1u << i))
            m[i] = QLatin1Char('1');
    return m;
}

// Whether the history takes a line built from these fields as they are: a known bet type,
// stake units 1 to 99,999, a win or place bet on one horse at most, and the multi flag only
// on the methods that have it (exacta formation, nagashi and axis multi; trifecta
// formation, every nagashi and both axis multis; never a single combination, method "0").
bool Accepted(const TBet &bet, const QString &units) {
    bool digits = !units.isEmpty() && units.size() <= 5;
    for (QChar c : units)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (bet.betType < 1 || bet.betType > 8 || !digits || units.toInt() < 1)
        return false;
    if (bet.betType <= 2 && bet.m1.count(QLatin1Char('1')) > 1)
        return false;
    if (bet.multi == 1) {
        const QString withMulti = bet.betType == 6 ? QStringLiteral("1349") : bet.betType == 8 ? QStringLiteral("13456789A") : QString();
        return withMulti.contains(bet.method);
    }
    return true;
}

QString BetLine(FuzzedDataProvider &in, bool *accepted) {
    TBet bet;
    bet.betType = in.ConsumeIntegralInRange<int>(0, 9);
    static const char kMethods[] = "0123456789A";
    bet.method = QString(QLatin1Char(kMethods[in.ConsumeIntegralInRange<int>(0, 10)]));
    bet.m1 = Flags(in);
    bet.m2 = Flags(in);
    bet.m3 = Flags(in);
    bet.multi = in.ConsumeIntegralInRange<int>(0, 1);
    QStringList f = bet.Fields();
    // The stake and, now and then, any other field as the file may hold it.
    f[kUnits] = QString::fromStdString(in.ConsumeRandomLengthString(8));
    *accepted = Accepted(bet, f.at(kUnits));
    if (in.ConsumeProbability<float>() < 0.2f) {
        *accepted = false;
        const int field = in.ConsumeIntegralInRange<int>(0, kFieldCount - 1);
        while (f.size() <= field)
            f.append(QStringLiteral("0"));
        f[field] = QString::fromStdString(in.ConsumeRandomLengthString(24));
    }
    return CommaText::Join(f);
}

// A whole number of 1 to 18 digits; -1 for any other text (a sign, a blank, "abc").
qint64 Whole(const QString &text) {
    if (text.isEmpty() || text.size() > 18)
        return -1;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return text.toLongLong();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString dbDir = FuzzSupport::AppDir() + QStringLiteral("/db");
    FuzzedDataProvider in(data, size);
    const bool raw = in.ConsumeBool();
    QString line = raw ? QString::fromStdString(in.ConsumeRandomLengthString(4096)) : QString();
    const TPayout payout = PayoutLine(in);
    bool accepted = false;
    if (!raw)
        line = BetLine(in, &accepted);
    QDir().mkpath(dbDir + QStringLiteral("/JRA"));
    QDir().mkpath(dbDir + QStringLiteral("/NAR"));
    WritePayoutFile(dbDir, false, {payout.line});
    WritePayoutFile(dbDir, true, {});

    TErrorLog &errorLog = FuzzSupport::FreshErrorLog();
    TTekichuHantei hantei(errorLog, dbDir);
    QString refusal;
    const QString judged = hantei.HanteiTekichu(line, &refusal);
    if (qEnvironmentVariableIsSet("HANAREI_FUZZ_TRACE"))
        std::fprintf(stderr, "line:   %s\njudged: %s\nrefusal: %s\n", qPrintable(line), qPrintable(judged),
                     qPrintable(refusal));
    const QString detail = QStringLiteral("line:   %1\njudged: %2\nrefusal: %3").arg(line, judged, refusal);
    if (accepted)
        Check(judged != line && refusal.isEmpty(), "a line the history accepts is counted", detail);
    if (judged == line)
        return 0;
    const QStringList before = CommaText::Split(line);
    const QStringList f = CommaText::Split(judged);
    for (int field : {kCombinations, kPurchaseYen, kHits, kPayoutYen, kRefunds, kRefundYen})
        Check(Whole(f.value(field)) >= 0, "counts and amounts are whole numbers", detail);
    const qint64 units = Whole(f.value(kUnits));
    const qint64 combinations = Whole(f.value(kCombinations));
    Check(units >= 1, "a counted line has a stake", detail);
    // A line counted in this run; one stored as judged is left as it stands.
    if (before.value(kCombinations, QStringLiteral("0")) == QLatin1String("0") &&
        before.value(kJudged) != QLatin1String("1"))
        Check(Whole(f.value(kPurchaseYen)) == units * combinations * 100, "the purchase is the stake times the combinations",
              detail);
    if (f.value(kJudged) != QLatin1String("1") || before.value(kJudged) == QLatin1String("1"))
        return 0;

    // Judged in this run.
    const int betType = f.value(kBetType).toInt();
    const qint64 hits = Whole(f.value(kHits));
    const qint64 refunds = Whole(f.value(kRefunds));
    Check(hits <= combinations, "every combination paid is charged", detail);
    Check(hantei.Cube().Count() <= combinations, "every combination paid is charged",
          detail + QStringLiteral("\njudged on %1 combinations").arg(hantei.Cube().Count()));
    Check(refunds <= combinations, "every combination refunded is charged", detail);
    const QMap<QList<int>, qint64> listed = betType >= 1 && betType <= 8 ? payout.listed[betType] : QMap<QList<int>, qint64>();
    qint64 most = 0;
    for (qint64 yen : listed)
        most += yen;
    Check(hits <= listed.size(), "each combination listed pays at most once", detail);
    Check(Whole(f.value(kPayoutYen)) <= most * units, "each combination listed pays at most its amount", detail);
    Check(refunds == 0 || (betType >= 1 && betType <= 8 && payout.refunded[betType]),
          "nothing is refunded unless the record refunds the bet type", detail);
    Check(Whole(f.value(kRefundYen)) == refunds * units * 100, "each refund is the stake", detail);
    Check(hantei.HanteiTekichu(judged) == judged, "a judged line is judged again unchanged", detail);
    return 0;
}
