#pragma once
// Waiting on the one UI thread: the event loop keeps running so windows paint and
// timers fire. Callers disable whatever could re-enter them while they wait.
//
// While a TUserInputHold exists (a vote runs), every wait here processes window messages
// but no user input: no click or key can reach a menu, a dialog or the navigator in the
// middle of a vote. Modal windows of their own (the bridge's confirmation window) still
// take the user's input through their own loop.

// Waits msec milliseconds, processing events meanwhile.
void WaitMSec(int msec);

// Processes the events waiting now, once.
void PumpMessages();

class TUserInputHold {
public:
    TUserInputHold();
    ~TUserInputHold();
    TUserInputHold(const TUserInputHold &) = delete;
    TUserInputHold &operator=(const TUserInputHold &) = delete;

    static bool Active();
};
