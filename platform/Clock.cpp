/*
 * Answers with gFixed while it is valid and with the running system clock otherwise, all state
 * being guarded by gMutex.
 */
#include "platform/Clock.h"

#include <QLocale>
#include <mutex>

namespace {
std::mutex gMutex;
QDateTime gFixed;
bool gEnvRead = false;

// The caller holds gMutex.
void ReadEnvironmentOnce() {
    if (gEnvRead)
        return;
    gEnvRead = true;
    const QByteArray env = qgetenv("HANAREI_NOW");
    if (!env.isEmpty()) {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(env), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (t.isValid())
            gFixed = t;
    }
}
} // namespace

namespace Clock {

QDateTime Now() {
    std::lock_guard<std::mutex> lock(gMutex);
    ReadEnvironmentOnce();
    return gFixed.isValid() ? gFixed : QDateTime::currentDateTime();
}

QDate Today() { return Now().date(); }

bool IsFixed() {
    std::lock_guard<std::mutex> lock(gMutex);
    ReadEnvironmentOnce();
    return gFixed.isValid();
}

void SetNow(const QDateTime &now) {
    std::lock_guard<std::mutex> lock(gMutex);
    // Marks the environment as read, so that a first Now after this call cannot replace the time
    // set here with $HANAREI_NOW.
    gEnvRead = true;
    gFixed = now;
}

} // namespace Clock
