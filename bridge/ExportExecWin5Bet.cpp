// IPATDLLExecWin5Bet and its Retry, Auto and AutoRetry variants: WIN5 bet records as a list.
#include "bridge/ExportGuard.h"
#include "bridge/UnitIPAT.h"
#include "bridge/tolva.h"

#include <exception>

namespace {

struct TWin5Call {
    void *wnd;
    const char *inetId, *subscriberNo, *pin, *parsNo;
    const char *const *bets;
    int32_t high;
    bool autoMode;
    int32_t autoId1, autoId2;
    bool retry;
    int32_t retryCount;
    int32_t *total, *remainCount, *result3, *remainAmount;
};

// The engine's run is guarded: an exception that leaves it goes to the run log and the
// export returns -999.
int32_t ExecWin5BetCall(const TWin5Call &c) noexcept {
    using namespace TolvaExport;
    return Call(Needs::Engine, [&]() -> int32_t {
        const QStringList bets = List(c.bets, c.high);
        QWidget *owner = Owner(c.wnd);
        auto engine = NewEngine();
        for (int32_t *out : {c.total, c.remainCount, c.result3, c.remainAmount})
            Out(out, 0);
        if (c.autoMode)
            engine->SetAutoMode(true, c.autoId1, c.autoId2);
        int total = 0, remainCount = 0, result3 = 0, remainAmount = 0;
        int code;
        try {
            code = c.retry ? engine->ExecWin5BetRetry(owner, Code(c.inetId), Code(c.subscriberNo), Code(c.pin),
                                                      Code(c.parsNo), bets, c.retryCount, total, remainCount, result3,
                                                      remainAmount)
                           : engine->ExecWin5Bet(owner, Code(c.inetId), Code(c.subscriberNo), Code(c.pin), Code(c.parsNo),
                                                 bets, total, remainCount, result3, remainAmount);
        } catch (const std::exception &e) {
            engine->WriteLog(QStringLiteral("投票実行で例外発生 …… ") + QString::fromUtf8(e.what()));
            return kException;
        }
        Out(c.total, total);
        Out(c.remainCount, remainCount);
        Out(c.result3, result3);
        Out(c.remainAmount, remainAmount);
        return code;
    });
}

} // namespace

extern "C" int32_t IPATDLLExecWin5Bet(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                      const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t *Total,
                                      int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount) noexcept {
    return ExecWin5BetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, false, 0, 0, false, 0, Total,
                            RemainCount, Result3, RemainAmount});
}

extern "C" int32_t IPATDLLExecWin5BetRetry(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                           const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t Retry,
                                           int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                                           int32_t *RemainAmount) noexcept {
    return ExecWin5BetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, false, 0, 0, true, Retry, Total,
                            RemainCount, Result3, RemainAmount});
}

extern "C" int32_t IPATDLLExecWin5BetAuto(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                          const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t AutoId1,
                                          int32_t AutoId2, int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                                          int32_t *RemainAmount) noexcept {
    return ExecWin5BetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, true, AutoId1, AutoId2, false, 0,
                            Total, RemainCount, Result3, RemainAmount});
}

extern "C" int32_t IPATDLLExecWin5BetAutoRetry(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                               const char *ParsNo, const char *const *Bets, int32_t BetsHigh,
                                               int32_t AutoId1, int32_t AutoId2, int32_t Retry, int32_t *Total,
                                               int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount) noexcept {
    return ExecWin5BetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, true, AutoId1, AutoId2, true, Retry,
                            Total, RemainCount, Result3, RemainAmount});
}
