// The hit judgment of the betting history. The input builds a race's payout record (slots,
// refunds, scratched horses) and a history line of that race, either from its fields
// (bet type, method, flags, multi flag, stake as text) or as raw text. Oracles: a judged
// or counted line never holds a negative amount or count; the judgment never pays or
// refunds more combinations than it charges, nor judges on combinations it did not
// charge; a judged line is judged again unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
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

QByteArray PayoutLine(FuzzedDataProvider &in) {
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
            switch (NumbersOf(type)) {
            case 1: rec.Slot(type, slot, {a}, yen); break;
            case 2: rec.Slot(type, slot, {a, b}, yen); break;
            default: rec.Slot(type, slot, {a, b, c}, yen); break;
            }
        }
        if (in.ConsumeBool())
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
    return rec.Line();
}

QString Flags(FuzzedDataProvider &in) {
    QString m(18, QLatin1Char('0'));
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    for (int i = 0; i < 18; ++i)
        if (bits & (1u << i))
            m[i] = QLatin1Char('1');
    return m;
}

QString BetLine(FuzzedDataProvider &in) {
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
    if (in.ConsumeProbability<float>() < 0.2f) {
        const int field = in.ConsumeIntegralInRange<int>(0, kFieldCount - 1);
        while (f.size() <= field)
            f.append(QStringLiteral("0"));
        f[field] = QString::fromStdString(in.ConsumeRandomLengthString(24));
    }
    return CommaText::Join(f);
}

qint64 Number(const QStringList &f, int field) {
    bool ok = false;
    const qint64 v = f.value(field).toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString dbDir = FuzzSupport::AppDir() + QStringLiteral("/db");
    FuzzedDataProvider in(data, size);
    const bool raw = in.ConsumeBool();
    QString line = raw ? QString::fromStdString(in.ConsumeRandomLengthString(4096)) : QString();
    const QByteArray payout = PayoutLine(in);
    if (!raw)
        line = BetLine(in);
    QDir().mkpath(dbDir + QStringLiteral("/JRA"));
    QDir().mkpath(dbDir + QStringLiteral("/NAR"));
    WritePayoutFile(dbDir, false, {payout});
    WritePayoutFile(dbDir, true, {});

    TErrorLog &errorLog = FuzzSupport::FreshErrorLog();
    TTekichuHantei hantei(errorLog, dbDir);
    const QString judged = hantei.HanteiTekichu(line);
    if (qEnvironmentVariableIsSet("HANAREI_FUZZ_TRACE"))
        std::fprintf(stderr, "line:   %s\njudged: %s\n", qPrintable(line), qPrintable(judged));
    if (judged == line)
        return 0;
    const QStringList f = CommaText::Split(judged);
    const QString detail = QStringLiteral("line:   %1\njudged: %2").arg(line, judged);
    for (int field : {kCombinations, kPurchaseYen, kHits, kPayoutYen, kRefunds, kRefundYen})
        Check(Number(f, field) >= 0, "amounts and counts are never negative", detail);
    if (f.value(kJudged) == QLatin1String("1") && CommaText::Split(line).value(kJudged) != QLatin1String("1")) {
        Check(Number(f, kHits) <= Number(f, kCombinations), "every combination paid is charged", detail);
        const QString counted = CommaText::Split(line).value(kCombinations, QStringLiteral("0"));
        if (counted == QLatin1String("0"))
            Check(hantei.Cube().Count() <= Number(f, kCombinations), "every combination paid is charged",
                  detail + QStringLiteral("\njudged on %1 combinations").arg(hantei.Cube().Count()));
        Check(Number(f, kRefunds) <= Number(f, kCombinations), "every combination refunded is charged", detail);
        Check(hantei.HanteiTekichu(judged) == judged, "a judged line is judged again unchanged", detail);
    }
    return 0;
}
