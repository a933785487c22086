// The download wait shared by the import and the pre-download program: how it ends, and
// that its limit is time, whatever the poll interval.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QList>

#include "platform/Termination.h"
#include "platform/datalink/DownloadWait.h"

using DataLink::TDownloadEnd;
using DataLink::WaitForDownload;

TEST(DownloadWait, EndsWithThePollsAnswer) {
    struct Case {
        const char *name;
        // An answer of 1 keeps the wait going, 0 ends it as done, and a negative one ends it as
        // failed with that value as the code; the last entry must end the wait, or the next poll
        // would index past the list.
        QList<int> answers; // the poll's answers in turn
        TDownloadEnd end;
        int code;
        int polls;
    };
    const Case cases[] = {
        {"done at once", {0}, TDownloadEnd::Done, 0, 1},
        {"done after two polls", {1, 1, 0}, TDownloadEnd::Done, 0, 3},
        {"component fault", {1, -502}, TDownloadEnd::Failed, -502, 2},
        {"more than announced", {-900}, TDownloadEnd::Failed, -900, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int polls = 0;
        const auto result = WaitForDownload([&] { return c.answers.at(polls++); }, {0, 60000});
        EXPECT_EQ(result.End, c.end);
        EXPECT_EQ(result.Code, c.code);
        EXPECT_EQ(polls, c.polls);
    }
}

TEST(DownloadWait, LimitIsElapsedTimeEvenWithAZeroInterval) {
    int polls = 0;
    QElapsedTimer clock;
    clock.start();
    // This poll never finishes, so only the 40 ms limit can end the wait.
    const auto result = WaitForDownload([&] { ++polls; return 1; }, {0, 40});
    EXPECT_EQ(result.End, TDownloadEnd::TimedOut);
    EXPECT_EQ(result.Code, 1);
    EXPECT_GE(result.WaitedMSec, 40);
    EXPECT_GE(clock.elapsed(), 40);
    EXPECT_LT(clock.elapsed(), 20000) << "the wait must end near its limit";
    EXPECT_GT(polls, 1);
}

TEST(DownloadWait, TerminationRequestEndsTheWaitAtTheNextPoll) {
    int polls = 0;
    const auto result = WaitForDownload(
        [&] {
            // The request is made inside the third poll, which still answers 1, so the wait must
            // end without a fourth call.
            if (++polls == 3)
                Termination::Request();
            return 1;
        },
        {0, 3600 * 1000});
    EXPECT_EQ(result.End, TDownloadEnd::Cancelled);
    EXPECT_EQ(polls, 3);
    // The request would outlast this test; the checks above are EXPECT, so a failed one still
    // reaches this reset.
    Termination::Reset();
}
