#pragma once
// How long the library waits for the locks of the folders it shares with other programs
// (the records' "IpatLog/", the vote logs' "TohyoLog/"): one limit for a whole call,
// however many locks the call takes. A call that has waited its limit away takes the
// locks it still needs only when they are free at once; what it could not write stays
// noted in its page's record for the next call.
//
// A call is an export of the library, or a settling of open pages by the program's start
// (each List or Settle). Everything runs on the application's thread.
#include <QElapsedTimer>

namespace IpatLockWait {

// The one limit, in ms (30 s; test builds may shorten it with HANAREI_LOCK_WAIT_MS).
int LimitMs();

// A call: from its start, the time its lock waits take counts against the one limit.
// Calls nest: an inner one (a settling inside an export) shares the outer one's limit.
class TCall {
public:
    TCall();
    ~TCall();
    TCall(const TCall &) = delete;
    TCall &operator=(const TCall &) = delete;

private:
    bool outer_ = false;
};

// What a lock wait may take now: the rest of the current call's limit (0: one try only),
// or the whole limit outside a call.
int RemainingMs();

// One step that may wait for a lock (taking a folder's lock, a noted append): Ms() is what
// it may wait; its time, until Stop() or its end, counts against the call's limit.
class TWait {
public:
    TWait();
    ~TWait() { Stop(); }
    TWait(const TWait &) = delete;
    TWait &operator=(const TWait &) = delete;
    int Ms() const { return ms_; }
    void Stop();

private:
    QElapsedTimer timer_;
    int ms_ = 0;
    bool stopped_ = false;
};

} // namespace IpatLockWait
