#include "bridge/ClassIpatLockWait.h"

#include "platform/FolderLock.h"

#include <QtGlobal>

namespace IpatLockWait {
namespace {

bool gInCall = false;
qint64 gSpentMs = 0; // waited in the current call

} // namespace

int LimitMs() {
#ifdef HANAREI_TEST_SEAMS
    // Test seam: a short limit, so a lock held past it is tried in seconds.
    const int ms = qEnvironmentVariableIntValue("HANAREI_LOCK_WAIT_MS");
    if (ms > 0)
        return ms;
#endif
    return TFolderLock::kWaitMs;
}

TCall::TCall() : outer_(!gInCall) {
    if (outer_) {
        gInCall = true;
        gSpentMs = 0;
    }
}

TCall::~TCall() {
    if (outer_) {
        gInCall = false;
        gSpentMs = 0;
    }
}

int RemainingMs() {
    const qint64 limit = LimitMs();
    return gInCall ? int(qMax<qint64>(0, limit - gSpentMs)) : int(limit);
}

TWait::TWait() : ms_(RemainingMs()) { timer_.start(); }

void TWait::Stop() {
    if (stopped_)
        return;
    stopped_ = true;
    if (gInCall)
        gSpentMs += timer_.elapsed();
}

} // namespace IpatLockWait
