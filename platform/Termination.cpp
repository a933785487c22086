/*
 * Keeps one process-wide atomic flag that Request sets, Requested polls and Reset clears.
 */
#include "platform/Termination.h"

#include <atomic>

namespace {
std::atomic<bool> gRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
} // namespace

namespace Termination {

// Relaxed order is enough, as the flag publishes no other data.
void Request() noexcept { gRequested.store(true, std::memory_order_relaxed); }
bool Requested() noexcept { return gRequested.load(std::memory_order_relaxed); }
void Reset() noexcept { gRequested.store(false, std::memory_order_relaxed); }

} // namespace Termination
