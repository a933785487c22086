/*
 * Creates the link component once as a probe, runs the download form on weekend days, and reduces
 * every outcome to one of two exit codes.
 */
#include "prefetch/FormMain.h"

#include <exception>

#include "platform/Clock.h"
#include "platform/datalink/JVLink.h"
#include "platform/datalink/LinkComponent.h"

namespace Prefetch {

TfrmMain::TfrmMain(const TPollTiming &timing) : FTiming(timing) {}

int TfrmMain::FormCreate() {
    try {
        // Throws when the component is not installed.
        const auto link = DataLink::CreateJVLink();
        const int day = Clock::Now().date().dayOfWeek();
        if (day == Qt::Saturday || day == Qt::Sunday) {
            TfrmInitJVLink downloads(FTiming);
            // Swallows its own standard exceptions, so a failed download still ends in kExitDone.
            downloads.FormCreate();
        }
    } catch (const std::exception &) {
        return kExitFailed;
    } catch (...) {
        return kExitFailed;
    }
    return kExitDone;
}

} // namespace Prefetch
