#pragma once
// Why a batch of a vote bought nothing, as the end-of-vote message says it: the cause and
// what the user can do next, for every code a service answers for a refused batch or a
// refused login. The IPAT causes are the bridge's own captions (its reason line) wherever
// they say the cause; the Rakuten service has no captions of its own, so its codes are told
// here.
#include <QString>

struct TTohyoReason {
    QString Text;           // the cause and the next step, each a sentence ending in "。"
    bool Cancelled = false; // the user cancelled: said as information, not as a warning
};

namespace TohyoReason {

// An IPAT code whose reason says that a page was sent and its result could not be read:
// its bets may have been placed.
bool IpatOutcomeUnknown(int code);
// An IPAT batch that bought nothing. caption: the bridge's caption of the code
// (IPATDLLGetErrorCaption; empty when the bridge gave none).
TTohyoReason Ipat(int code, const QString &caption);
// A Rakuten login that failed (the code of RakutenLogin).
TTohyoReason RakutenLogin(int code);
// A Rakuten batch that bought nothing (the code of the vote).
TTohyoReason RakutenVote(int code);

} // namespace TohyoReason
