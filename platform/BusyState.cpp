/*
 * Counts nested guards in one shared depth; two nested guards emit busyChanged once each way.
 */
#include "platform/BusyState.h"

TBusyState &TBusyState::Instance() {
    static TBusyState state;
    return state;
}

void TBusyState::Enter() {
    if (++depth_ == 1)
        emit busyChanged(true);
}

void TBusyState::Leave() {
    if (depth_ <= 0)
        return;
    if (--depth_ == 0)
        emit busyChanged(false);
}
