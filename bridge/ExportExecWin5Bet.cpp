// IPATDLLExecWin5Bet and its Retry, Auto and AutoRetry variants: WIN5 bet records as a list.
#include "bridge/ExportGuard.h"
#include "bridge/UnitIPAT.h"
#include "bridge/tolva.h"

namespace {

// Picks the engine method by c.retry and passes retryCount only to the retry one. Code decodes the
// four login texts from Shift-JIS and makes an empty string of a null pointer. The owner and the
// bets arrive already converted, so the raw wnd, bets and high fields are not read here, nor are
// the auto fields. Results come back through the four references and the return value.
int Run(TIPAT &engine, QWidget *owner, const TolvaExport::TBetArgs &c, const QStringList &bets, int &total,
        int &remainCount, int &result3, int &remainAmount) {
    using TolvaExport::Code;
    return c.retry ? engine.ExecWin5BetRetry(owner, Code(c.inetId), Code(c.subscriberNo), Code(c.pin), Code(c.parsNo), bets,
                     c.retryCount, total, remainCount, result3, remainAmount)
                   : engine.ExecWin5Bet(owner, Code(c.inetId), Code(c.subscriberNo), Code(c.pin), Code(c.parsNo), bets, total,
                     remainCount, result3, remainAmount);
}

int32_t ExecWin5BetCall(const TolvaExport::TBetArgs &c) noexcept { return TolvaExport::ExecBet(c, Run); }

} // namespace

// The five constants after BetsHigh stand for no auto mode, two unused ids, no retry and an unused
// count. TBetArgs is filled by position, so they must keep their places even when they carry
// nothing.
extern "C" int32_t IPATDLLExecWin5Bet(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                      const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t *Total,
                                      int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount) noexcept {
    return ExecWin5BetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, false, 0, 0, false, 0, Total,
                            RemainCount, Result3, RemainAmount});
}

// The true before Retry makes Run choose ExecWin5BetRetry. The flag decides, not the count, so a
// Retry of 0 takes that path as well.
extern "C" int32_t IPATDLLExecWin5BetRetry(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                           const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t Retry,
                                           int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                                           int32_t *RemainAmount) noexcept {
    return ExecWin5BetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, false, 0, 0, true, Retry, Total,
                            RemainCount, Result3, RemainAmount});
}

// The true before the ids marks the auto run. Both ids have the same type, so the compiler would
// not notice if they changed places.
extern "C" int32_t IPATDLLExecWin5BetAuto(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                          const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t AutoId1,
                                          int32_t AutoId2, int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                                          int32_t *RemainAmount) noexcept {
    return ExecWin5BetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, true, AutoId1, AutoId2, false, 0,
                            Total, RemainCount, Result3, RemainAmount});
}

// Auto and retry are independent flags and both are set here. As with the other three exports,
// noexcept ends the process if an exception gets this far, instead of letting it unwind into a C
// caller.
extern "C" int32_t IPATDLLExecWin5BetAutoRetry(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                               const char *ParsNo, const char *const *Bets, int32_t BetsHigh,
                                               int32_t AutoId1, int32_t AutoId2, int32_t Retry, int32_t *Total,
                                               int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount) noexcept {
    return ExecWin5BetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, true, AutoId1, AutoId2, true, Retry,
                            Total, RemainCount, Result3, RemainAmount});
}
