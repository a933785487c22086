// IPATDLLExecBetStr: bet records as one comma text.
#include "bridge/ClassTohyoConverter.h"
#include "bridge/ExportGuard.h"
#include "bridge/UnitIPAT.h"
#include "bridge/tolva.h"
#include "platform/CommaText.h"

namespace {
constexpr qsizetype kRecordLength = 72;
// Equals 54 pages of 50 bets, the most the converter takes.
constexpr qsizetype kMaxItems = 2700;
} // namespace

extern "C" int32_t IPATDLLExecBetStr(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                     const char *ParsNo, const char *Bets, int32_t Mode, int32_t *Total,
                                     int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount) noexcept {
    using namespace TolvaExport;
    return Call(Needs::Engine, [&]() -> int32_t {
        // Cleared before the first check, so a refused list also leaves zeros in the outs.
        for (int32_t *out : {Total, RemainCount, Result3, RemainAmount})
            Out(out, 0);
        const QStringList bets = CommaText::Split(Code(Bets));
        if (bets.isEmpty() || bets.size() > kMaxItems)
            return kBadList;
        for (const QString &bet : bets) {
            // An empty item is refused here, while the list exports treat an empty element as an
            // empty place on its page.
            if (bet.size() != kRecordLength)
                return kBadList;
        }
        // Checked before the owner is looked up and the engine made, so a total that is too large
        // costs neither.
        if (!FitsTotal(bets, &TTohyoConverter::MostAmount))
            return kTotalTooLarge;
        QWidget *owner = Owner(Wnd);
        auto engine = NewEngine();
        // Any Mode other than 1 runs without auto mode; this call has no ids to give, hence the
        // zeros.
        if (Mode == 1)
            engine->SetAutoMode(true, 0, 0);
        // The engine fills locals, so the outs stay 0 if ExecBet throws.
        int total = 0, remainCount = 0, result3 = 0, remainAmount = 0;
        const int code = engine->ExecBet(owner, Code(InetId), Code(SubscriberNo), Code(Pin), Code(ParsNo), bets, total,
                                         remainCount, result3, remainAmount);
        Out(Total, total);
        Out(RemainCount, remainCount);
        Out(Result3, result3);
        Out(RemainAmount, remainAmount);
        return code;
    });
}
