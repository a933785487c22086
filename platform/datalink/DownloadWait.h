#pragma once
// The one download wait of the data components: the import and the pre-download program
// both poll the component's downloaded count through it. The limit is measured on an
// elapsed-time clock from the first poll, so a poll interval of 0 (or a slow poll) cannot
// stretch it; a termination request (platform/Termination) ends the wait at the next poll.
#include <QtGlobal>
#include <functional>

namespace DataLink {

struct TDownloadWait {
    int PollMSec = 500;              // between two polls; events flow meanwhile (WaitMSec)
    qint64 LimitMSec = 3600 * 1000;  // give up after this much time
};

enum class TDownloadEnd {
    Done,      // the poll answered 0
    Failed,    // the poll answered a code other than 0 and 1
    TimedOut,  // still downloading when the limit had passed
    Cancelled, // a termination request arrived
};

struct TDownloadWaitResult {
    TDownloadEnd End = TDownloadEnd::Done;
    int Code = 0;          // the last poll's answer (1 when timed out or cancelled while downloading)
    qint64 WaitedMSec = 0; // time from the first poll to the end
};

// poll(): 1 still downloading, 0 complete, any other value a failure. Polls at once, then
// every PollMSec until it answers other than 1, the limit has passed, or termination is
// requested.
TDownloadWaitResult WaitForDownload(const std::function<int()> &poll, const TDownloadWait &timing);

} // namespace DataLink
