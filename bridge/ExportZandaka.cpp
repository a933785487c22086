// IPATDLLGetZandaka, IPATDLLBrowseShokai and IPATDLLSokuPatNyukin: the account services.
// Their engine operations catch their own exceptions; the frame turns anything else into
// -999.
#include "bridge/ExportGuard.h"
#include "bridge/UnitIPAT.h"
#include "bridge/tolva.h"

// Each out pointer may be null, since Out skips null targets. A call refused by the frame (an
// overlap, or the wrong thread) never enters the body, so the host's variables then keep their old
// values.
extern "C" int32_t IPATDLLGetZandaka(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                     const char *ParsNo, int32_t *PurchaseLimit, int32_t *DayPurchase, int32_t *DayPayout,
                                     int32_t *PurchasableCount, int32_t *PurchasableBets) noexcept {
    using namespace TolvaExport;
    return Call(Needs::Engine, [&]() -> int32_t {
        // Zeroed before Owner and NewEngine, which can both throw: a host that gets -999 from
        // either reads zeros, not figures left from an earlier call.
        for (int32_t *out : {PurchaseLimit, DayPurchase, DayPayout, PurchasableCount, PurchasableBets})
            Out(out, 0);
        QWidget *owner = Owner(Wnd);
        auto engine = NewEngine();
        const int code = engine->GetZandaka(owner, Code(InetId), Code(SubscriberNo), Code(Pin), Code(ParsNo));
        // The figures only from a balance page read in full; each in its own out value.
        const TIPAT::TZandaka z = code == 0 ? engine->Zandaka() : TIPAT::TZandaka();
        Out(PurchaseLimit, z.PurchaseLimit);
        Out(DayPurchase, z.DayPurchase);
        Out(DayPayout, z.DayPayout);
        Out(PurchasableCount, z.PurchasableCount);
        Out(PurchasableBets, z.PurchasableBets);
        // Runs for a failed query too, then with the default figure of an empty TZandaka.
        engine->WriteZandakaLine(z.PurchaseLimit);
        return code;
    });
}

extern "C" int32_t IPATDLLBrowseShokai(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                       const char *ParsNo) noexcept {
    using namespace TolvaExport;
    return Call(Needs::Engine, [&]() -> int32_t {
        // Checked before the engine is made, so an unknown window ends the call with -999 and no
        // session begins; a null window passes through as null.
        QWidget *owner = Owner(Wnd);
        auto engine = NewEngine();
        return engine->BrowseShokai(owner, Code(InetId), Code(SubscriberNo), Code(Pin), Code(ParsNo));
    });
}

extern "C" int32_t IPATDLLSokuPatNyukin(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                        const char *ParsNo) noexcept {
    using namespace TolvaExport;
    return Call(Needs::Engine, [&]() -> int32_t {
        QWidget *owner = Owner(Wnd);
        auto engine = NewEngine();
        // The engine lives only for this call, and its code goes back unchanged as the host's only
        // result.
        return engine->SokuPatNyukin(owner, Code(InetId), Code(SubscriberNo), Code(Pin), Code(ParsNo));
    });
}
