// IPATDLLExecBet and its Retry, Auto and AutoRetry variants: bet records as a list.
#include "bridge/ClassTohyoConverter.h"
#include "bridge/ExportGuard.h"
#include "bridge/UnitIPAT.h"
#include "bridge/tolva.h"

namespace {

// Both method pointers must belong to the same kind of bet as MostAmount, since ExecBet sums that
// amount over the list before it creates an engine and refuses a run above 2147483647.
int32_t ExecBetCall(const TolvaExport::TBetArgs &c) noexcept {
    return TolvaExport::ExecBet(c, &TTohyoConverter::MostAmount, &TIPAT::ExecBet, &TIPAT::ExecBetRetry);
}

} // namespace

// BetsHigh is the highest index of Bets, not the count: three bets need 2, and -1 gives an empty
// list. The constants after it switch off auto mode and retry, so the zeros beside them are not
// read.
extern "C" int32_t IPATDLLExecBet(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                  const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t *Total,
                                  int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount) noexcept {
    return ExecBetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, false, 0, 0, false, 0, Total, RemainCount,
                        Result3, RemainAmount});
}

// The retry flag is set apart from the count, so a Retry of 0 still runs ExecBetRetry.
extern "C" int32_t IPATDLLExecBetRetry(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                       const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t Retry,
                                       int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                                       int32_t *RemainAmount) noexcept {
    return ExecBetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, false, 0, 0, true, Retry, Total,
                        RemainCount, Result3, RemainAmount});
}

// With the auto flag set, ExecBet passes both ids to SetAutoMode before the run starts.
extern "C" int32_t IPATDLLExecBetAuto(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                      const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t AutoId1,
                                      int32_t AutoId2, int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                                      int32_t *RemainAmount) noexcept {
    return ExecBetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, true, AutoId1, AutoId2, false, 0, Total,
                        RemainCount, Result3, RemainAmount});
}

// Sets both flags: auto mode is switched on first, then ExecBetRetry runs. The values are matched
// by position, so swapping two neighbours of one type, such as the ids or the out pointers, would
// still compile.
extern "C" int32_t IPATDLLExecBetAutoRetry(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                           const char *ParsNo, const char *const *Bets, int32_t BetsHigh,
                                           int32_t AutoId1, int32_t AutoId2, int32_t Retry, int32_t *Total,
                                           int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount) noexcept {
    return ExecBetCall({Wnd, InetId, SubscriberNo, Pin, ParsNo, Bets, BetsHigh, true, AutoId1, AutoId2, true, Retry, Total,
                        RemainCount, Result3, RemainAmount});
}
