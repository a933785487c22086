#pragma once
// The program's one clock. No other code reads the system time: tests set it, and
// $HANAREI_NOW ("yyyy-MM-dd HH:mm:ss") fixes it for a whole run.
#include <QDateTime>

namespace Clock {

QDateTime Now();
QDate Today();
// True while the time does not run: fixed by $HANAREI_NOW or by a test.
bool IsFixed();

// Tests: fix the time (an invalid value returns to the real clock).
void SetNow(const QDateTime &now);

} // namespace Clock
