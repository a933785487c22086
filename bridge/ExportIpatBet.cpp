// IPATBet: one batch of up to 50 records as one wide string, with a mark per record.
#include "bridge/ClassTohyoConverter.h"
#include "bridge/ExportGuard.h"
#include "bridge/UnitIPAT.h"
#include "bridge/tolva.h"

namespace {
constexpr qsizetype kRecordLength = 72;
constexpr qsizetype kMaxRecords = 50;
constexpr int32_t kBadCount = -4;
} // namespace

extern "C" int32_t IPATBet(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin, const char *ParsNo,
                           const char16_t *Bets, int32_t Mode, int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                           int32_t *RemainAmount, char16_t **Marks) noexcept {
    using namespace TolvaExport;
    return Call(Needs::Engine, [&]() -> int32_t {
        if (Marks)
            *Marks = nullptr;
        const QString text = Wide(Bets);
        const qsizetype count = text.size() / kRecordLength; // a trailing partial record is ignored
        if (count == 0 || count > kMaxRecords)
            return kBadCount;
        QStringList bets;
        for (qsizetype i = 0; i < count; ++i)
            bets.append(text.mid(i * kRecordLength, kRecordLength));
        QWidget *owner = Owner(Wnd);
        for (int32_t *out : {Total, RemainCount, Result3, RemainAmount})
            Out(out, 0);
        // A box or formation of many horses at a large stake can cost more than Total holds.
        if (!FitsTotal(bets, &TTohyoConverter::MostAmount))
            return kTotalTooLarge;
        auto engine = NewEngine();
        engine->SetAutoFlag(Mode == 1);
        int total = 0, remainCount = 0, result3 = 0, remainAmount = 0;
        QString marks;
        const int code = engine->ExecIPATBet(owner, Code(InetId), Code(SubscriberNo), Code(Pin), Code(ParsNo), bets, total,
                                             remainCount, result3, remainAmount, marks);
        Out(Total, total);
        Out(RemainCount, remainCount);
        Out(Result3, result3);
        Out(RemainAmount, remainAmount);
        if (Marks)
            *Marks = NewWide(marks);
        return code;
    });
}
