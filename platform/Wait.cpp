#include "platform/Wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void WaitMSec(int msec) {
    if (!QCoreApplication::instance())
        return;
    QEventLoop loop;
    QTimer::singleShot(msec < 0 ? 0 : msec, &loop, &QEventLoop::quit);
    loop.exec();
}
