/*
 * Runs Qt's event loop for a set time or for one pass, and leaves out user input while a hold
 * exists.
 */
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// A count, so that holds can nest: input comes back when the last one ends.
int gHolds = 0;

QEventLoop::ProcessEventsFlags Flags() {
    return TUserInputHold::Active() ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
}

} // namespace

TUserInputHold::TUserInputHold() { ++gHolds; }

TUserInputHold::~TUserInputHold() { --gHolds; }

bool TUserInputHold::Active() { return gHolds > 0; }

void WaitMSec(int msec) {
    if (!QCoreApplication::instance())
        return;
    QEventLoop loop;
    QTimer::singleShot(msec < 0 ? 0 : msec, &loop, &QEventLoop::quit);
    loop.exec(Flags());
}

void PumpMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(Flags());
}
