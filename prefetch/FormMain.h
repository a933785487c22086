#pragma once
// The main form of the week-end pre-download program: never shown; its creation is the
// whole program. It checks that JV-Link can be created and, on a Saturday or a Sunday,
// runs the download form. The outcome is only the exit code.
#include <QString>

#include "prefetch/FormInitJVLink.h"

namespace Prefetch {

// The component could be created (whatever the downloads gave).
constexpr int kExitDone = 33;
// The component could not be created, or a failure ended the program.
constexpr int kExitFailed = 999;

class TfrmMain {
public:
    explicit TfrmMain(const TPollTiming &timing = TPollTiming());

    // The form's creation: returns the program's exit code. Never throws.
    int FormCreate();

    static QString Caption() { return QStringLiteral("時刻合わせ"); }

private:
    TPollTiming FTiming;
};

} // namespace Prefetch
