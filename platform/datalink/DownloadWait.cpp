/*
 * Runs a blocking loop that calls the given poll function, sorts its answer into an end state and
 * sleeps between rounds. Each round checks termination, polls, checks termination again and only
 * then looks at the limit. The time waited is taken once, after the loop.
 */
#include "platform/datalink/DownloadWait.h"

#include <QElapsedTimer>

#include "platform/Termination.h"
#include "platform/Wait.h"

namespace DataLink {

TDownloadWaitResult WaitForDownload(const std::function<int()> &poll, const TDownloadWait &timing) {
    QElapsedTimer clock;
    clock.start();
    TDownloadWaitResult result;
    for (;;) {
        if (Termination::Requested()) {
            result.End = TDownloadEnd::Cancelled;
            break;
        }
        result.Code = poll();
        if (result.Code == 0) {
            result.End = TDownloadEnd::Done;
            break;
        }
        if (result.Code != 1) {
            result.End = TDownloadEnd::Failed;
            break;
        }
        // A request that arrived during the poll ends the wait before the limit test, so it is
        // reported as Cancelled even if the time is up too.
        if (Termination::Requested()) {
            result.End = TDownloadEnd::Cancelled;
            break;
        }
        // Tested after the poll, so a limit of 0 still allows one poll. With PollMSec 500,
        // LimitMSec 1200 and instant polls, the polls run at about 0, 500, 1000 and 1500 ms, and
        // the last one times out.
        if (clock.elapsed() >= timing.LimitMSec) {
            result.End = TDownloadEnd::TimedOut;
            break;
        }
        WaitMSec(timing.PollMSec > 0 ? timing.PollMSec : 0);
    }
    result.WaitedMSec = clock.elapsed();
    return result;
}

} // namespace DataLink
