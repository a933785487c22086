#pragma once
// Waiting on the one UI thread: the event loop keeps running so windows paint and
// timers fire. Callers disable whatever could re-enter them while they wait.

// Waits msec milliseconds, processing events meanwhile.
void WaitMSec(int msec);
