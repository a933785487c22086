// The week-end pre-download program over the scriptable component fake: the exit codes,
// the three opens of a week-end and their from-times, the download waits and how every
// failure inside the downloads is swallowed.
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/Clock.h"
#include "prefetch/FormMain.h"
#include "tests/platform/support/FakeLink.h"

namespace {

const QString kSid = QStringLiteral("RI130697/RO461208/Hanarei/Ver.1.0.0");

// 2024-06-01 is a Saturday, 2024-06-02 a Sunday, 2024-06-05 a Wednesday.
const QDateTime kSaturday(QDate(2024, 6, 1), QTime(9, 5, 7));
const QDateTime kSunday(QDate(2024, 6, 2), QTime(23, 59, 59));
const QDateTime kWednesday(QDate(2024, 6, 5), QTime(6, 0, 0));

class PrefetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_.InstallAsFactory();
        Clock::SetNow(kSaturday);
    }
    void TearDown() override { Clock::SetNow(QDateTime()); }

    int Run(qint64 limitMSec = 10000) {
        Prefetch::TPollTiming timing;
        timing.PollMSec = 0;
        timing.LimitMSec = limitMSec;
        Prefetch::TfrmMain form(timing);
        return form.FormCreate();
    }

    QStringList Calls(const QString &prefix) const {
        QStringList calls;
        for (const QString &call : fake_.Calls()) {
            if (call.startsWith(prefix))
                calls << call;
        }
        return calls;
    }

    TestSupport::TFakeLink fake_;
};

TEST_F(PrefetchTest, WeekDayOpensNothing) {
    Clock::SetNow(kWednesday);
    EXPECT_EQ(Run(), Prefetch::kExitDone);
    EXPECT_TRUE(fake_.Calls().isEmpty()) << fake_.Calls().join(' ').toStdString();
}

TEST_F(PrefetchTest, WeekEndOpensTheThreeSpecificationsInOrder) {
    struct Case {
        QDateTime now;
        QString from;
    };
    const Case cases[] = {
        {kSaturday, QStringLiteral("20240525090507")},
        {kSunday, QStringLiteral("20240526235959")},
        // seven days back across a year's end
        {QDateTime(QDate(2024, 1, 6), QTime(0, 0, 1)), QStringLiteral("20231230000001")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        Clock::SetNow(c.now);
        fake_.ClearCalls();
        EXPECT_EQ(Run(), Prefetch::kExitDone);
        // Nothing stored: every open answers -1 and the next follows at once.
        const QStringList expected = {
            "JVInit(" + kSid + ")",
            "JVInit(" + kSid + ")",
            "JVOpen(RCOV,00000000000000,2)",
            "JVClose()",
            "JVInit(" + kSid + ")",
            "JVOpen(TOKU," + c.from + ",1)",
            "JVClose()",
            "JVInit(" + kSid + ")",
            "JVOpen(YSCH," + c.from + ",1)",
            "JVClose()",
        };
        EXPECT_EQ(fake_.Calls(), expected);
    }
}

TEST_F(PrefetchTest, WaitsForTheDownloadsAndReadsNoRecord) {
    fake_.SetDownloadStep(1);
    fake_.AddFile("RCOV", "20240520000000", "KS", {"KS1"}, false);
    fake_.AddFile("RCOV", "20240521000000", "CH", {"CH1"}, false);
    fake_.AddFile("RCOV", "20240522000000", "BR", {"BR1"}, false);
    fake_.AddFile("YSCH", "20240531000000", "YS", {"YS1"}, false);
    fake_.AddFile("TOKU", "20240531000000", "TK", {"TK1"}, true); // already local: nothing to wait for

    EXPECT_EQ(Run(), Prefetch::kExitDone);

    EXPECT_EQ(Calls("QueryDownloadedCount"),
              QStringList({"QueryDownloadedCount(RCOV)", "QueryDownloadedCount(RCOV)",
                           "QueryDownloadedCount(RCOV)", "QueryDownloadedCount(YSCH)"}));
    EXPECT_EQ(Calls("JVClose"), QStringList({"JVClose(RCOV)", "JVClose(TOKU)", "JVClose(YSCH)"}));
    EXPECT_EQ(fake_.CallCount("JVRead"), 0);
    EXPECT_EQ(fake_.CallCount("SkipFile"), 0);
}

// An open's error, an exception of an open and a failed poll end only that specification.
TEST_F(PrefetchTest, FailuresOfOneSpecificationGoOnWithTheNext) {
    fake_.AddFile("TOKU", "20240531000000", "TK", {"TK1"}, false);
    fake_.AddFile("YSCH", "20240531000000", "YS", {"YS1"}, false);
    fake_.SetDownloadStep(1);
    fake_.Answer("JVOpen", -504, 0, "RCOV");
    fake_.Answer("QueryDownloadedCount", -502, 0, "TOKU");

    EXPECT_EQ(Run(), Prefetch::kExitDone);
    EXPECT_EQ(Calls("JVOpen").size(), 3);
    EXPECT_EQ(Calls("QueryDownloadedCount"),
              QStringList({"QueryDownloadedCount(TOKU)", "QueryDownloadedCount(YSCH)"}));
    EXPECT_EQ(Calls("JVClose").last(), "JVClose(YSCH)");

    fake_.ClearCalls();
    fake_.ThrowAt("JVOpen", 0, "TOKU");
    EXPECT_EQ(Run(), Prefetch::kExitDone);
    // the failed open: JVInit again, then the close and the next specification
    EXPECT_EQ(fake_.Calls().mid(4, 5), QStringList({"JVInit(" + kSid + ")", "JVOpen(TOKU,20240525090507,1)",
                                                    "JVInit(" + kSid + ")", "JVClose()", "JVInit(" + kSid + ")"}))
        << fake_.Calls().join(' ').toStdString();
    EXPECT_EQ(Calls("JVOpen").last(), "JVOpen(YSCH,20240525090507,1)");
}

// More files downloaded than the open announced ends the wait at once.
TEST_F(PrefetchTest, MoreDownloadedThanAnnouncedEndsTheWait) {
    fake_.AddFile("RCOV", "20240520000000", "KS", {"KS1"}, false);
    fake_.Answer("QueryDownloadedCount", 5, 0, "RCOV");
    EXPECT_EQ(Run(), Prefetch::kExitDone);
    EXPECT_EQ(fake_.CallCount("QueryDownloadedCount"), 1);
    EXPECT_EQ(Calls("JVOpen").size(), 3);
}

// A component that never completes its download is given up after the time limit, also
// when the poll interval is 0.
TEST_F(PrefetchTest, DownloadThatNeverEndsIsGivenUpAfterTheTimeLimit) {
    fake_.AddFile("RCOV", "20240520000000", "KS", {"KS1"}, false);
    fake_.AddFile("TOKU", "20240531000000", "TK", {"TK1"}, false);
    fake_.SetDownloadStep(1);
    fake_.Answer("QueryDownloadedCount", 0, 0, "RCOV");
    EXPECT_EQ(Run(50), Prefetch::kExitDone);
    EXPECT_GT(Calls("QueryDownloadedCount(RCOV)").size(), 1);
    EXPECT_EQ(Calls("QueryDownloadedCount(TOKU)").size(), 1);
    EXPECT_EQ(Calls("JVOpen").size(), 3);
}

// A failing poll call ends the downloads; the program's outcome stays 33.
TEST_F(PrefetchTest, ExceptionWhileWaitingEndsTheDownloadsSilently) {
    fake_.AddFile("RCOV", "20240520000000", "KS", {"KS1"}, false);
    fake_.SetDownloadStep(1);
    fake_.ThrowAt("QueryDownloadedCount", 1);
    EXPECT_EQ(Run(), Prefetch::kExitDone);
    EXPECT_EQ(Calls("JVOpen"), QStringList({"JVOpen(RCOV,00000000000000,2)"}));
}

TEST_F(PrefetchTest, NoComponentGives999OnAnyDay) {
    fake_.SetInstalled(false, false);
    for (const QDateTime &now : {kWednesday, kSaturday, kSunday}) {
        Clock::SetNow(now);
        EXPECT_EQ(Run(), Prefetch::kExitFailed);
    }
    EXPECT_TRUE(fake_.Calls().isEmpty());
}

} // namespace
