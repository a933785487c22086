// The send-once state both confirmation windows share: one send per offered page, and
// every ending after the send that is not a read result is uncertain with amount 0.
#include <gtest/gtest.h>

#include <functional>

#include "bridge/ClassSendOnce.h"

namespace {

// The state moves from nothing offered, to a total offered, to sent. BeginSend succeeds once and
// uses up the offer, so a double press or a total page that loads again cannot place the same bets
// twice. A total of 0 does not count as an offer.
TEST(SendOnce, OneSendPerOfferedPage) {
    TSendOnce s;
    EXPECT_FALSE(s.BeginSend()) << "nothing offered";
    EXPECT_FALSE(s.OfferTotal(0));
    ASSERT_TRUE(s.OfferTotal(1200));
    EXPECT_TRUE(s.BeginSend());
    EXPECT_FALSE(s.BeginSend());
    EXPECT_FALSE(s.OfferTotal(1200)) << "the total page shown again after the send";
    EXPECT_FALSE(s.BeginSend());

    TSendOnce refused; // a page refused before its send is never sent afterwards
    refused.OfferTotal(500);
    // The refusal withdraws the offer of 500, so BeginSend fails here although no send ever took
    // place.
    refused.SitePage(-803);
    EXPECT_FALSE(refused.BeginSend());
}

// Each case offers 1200, sends if asked, and applies one ending. The same call may end differently
// by then: End gives -901 before the send but -898 after it, while the refusal -899 keeps its own
// code.
TEST(SendOnce, EndingsBeforeAndAfterTheSend) {
    using Step = std::function<void(TSendOnce &)>;
    // The first list holds entries found in the result, the second those listed but not logged.
    // They are marked "0" and "?"; an entry in neither, here "02", is marked "1".
    const auto read = [](TSendOnce &s) { s.ResultRead(1200, {QStringLiteral("00"), QStringLiteral("01")}, {}); };
    const struct {
        const char *name;
        bool send;
        Step end;
        int status;
        int amount;
        QString marks; // of the entries "00", "01", "02"
    } cases[] = {
        {"closed before the send", false, [](TSendOnce &s) { s.End(); }, -901, 0, QStringLiteral("111")},
        {"exception before the send", false, [](TSendOnce &s) { s.Failed(); }, -999, 0, QStringLiteral("111")},
        {"site message before the send", false, [](TSendOnce &s) { s.SitePage(-803); }, -803, 0, QStringLiteral("111")},
        {"unknown page before the send", false, [](TSendOnce &s) { s.SitePage(-900); }, -900, 0, QStringLiteral("111")},
        {"result read", true, read, 0, 1200, QStringLiteral("001")},
        {"closed after the send", true, [](TSendOnce &s) { s.End(); }, -898, 0, QStringLiteral("???")},
        {"exception after the send", true, [](TSendOnce &s) { s.Failed(); }, -898, 0, QStringLiteral("???")},
        {"unknown page after the send", true, [](TSendOnce &s) { s.SitePage(-900); }, -898, 0, QStringLiteral("???")},
        {"site refusal after the send", true, [](TSendOnce &s) { s.SitePage(-899); }, -899, 0, QStringLiteral("111")},
        {"result unreadable", true, [](TSendOnce &s) { s.Uncertain(); }, -898, 0, QStringLiteral("???")},
        {"a listed bet not logged", true,
         [](TSendOnce &s) { s.ResultRead(1200, {QStringLiteral("00")}, {QStringLiteral("01")}); }, -898, 0,
         QStringLiteral("0?1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSendOnce s;
        s.OfferTotal(1200);
        if (c.send) {
            ASSERT_TRUE(s.BeginSend());
        }
        c.end(s);
        // It also shows that the first ending wins: End after a read result must not turn status 0
        // into -898.
        s.End(); // closing the window afterwards changes nothing
        EXPECT_EQ(s.Status(), c.status);
        EXPECT_EQ(s.Amount(), c.amount);
        QString marks;
        for (const char *entry : {"00", "01", "02"})
            marks += s.Mark(QLatin1String(entry));
        EXPECT_EQ(marks, c.marks);
    }
}

// The second argument tells whether the send has happened. Once it has, even -900 bars another
// try, since repeating could buy the bets twice.
TEST(SendOnce, OnlyUnsentRefusedPagesMayBeTriedAgain) {
    EXPECT_TRUE(TSendOnce::MayRetry(-900, false));
    EXPECT_TRUE(TSendOnce::MayRetry(-803, false));
    EXPECT_FALSE(TSendOnce::MayRetry(-900, true));
    EXPECT_FALSE(TSendOnce::MayRetry(-901, false)) << "given up by the user";
    EXPECT_FALSE(TSendOnce::MayRetry(-898, false));
    EXPECT_FALSE(TSendOnce::MayRetry(0, false));
}

} // namespace
