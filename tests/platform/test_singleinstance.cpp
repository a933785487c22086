#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "platform/ui/SingleInstance.h"

namespace {

const char kDataEnv[] = "HANAREI_TEST_INSTANCE_DATA";
const char kRuntimeEnv[] = "HANAREI_TEST_INSTANCE_RUNTIME";

// Another process of this test program that takes the instance for a data folder (and a
// runtime folder) and holds it until it is killed.
class THolder {
public:
    THolder(const QString &dataFolder, const QString &runtimeFolder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kDataEnv), dataFolder);
        env.insert(QLatin1String(kRuntimeEnv), runtimeFolder);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=SingleInstanceHolder.*")});
    }
    ~THolder() { Kill(); }

    // The holder's answer: "PRIMARY" once it holds the instance, "OTHER" or "UNAVAILABLE".
    QByteArray Answer() {
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            output_ += process_.readAllStandardOutput();
            for (const char *answer : {"PRIMARY", "OTHER", "UNAVAILABLE"}) {
                if (output_.contains(QByteArray("holder: ") + answer))
                    return answer;
            }
            process_.waitForReadyRead(100);
        }
        return "no answer: " + output_;
    }
    void Kill() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill(); // SIGKILL: no chance to release anything
            process_.waitForFinished(10000);
        }
    }

private:
    QProcess process_;
    QByteArray output_;
};

} // namespace

// The body of THolder's process; does nothing in a normal run.
TEST(SingleInstanceHolder, HoldsTheInstanceWhenStartedByATest) {
    if (!qEnvironmentVariableIsSet(kDataEnv))
        GTEST_SKIP() << "run only as the holder process of another test";
    TSingleInstance instance(QStringLiteral("Hanarei"), qEnvironmentVariable(kDataEnv), qEnvironmentVariable(kRuntimeEnv));
    const auto result = instance.Acquire();
    std::printf("holder: %s\n", result == TSingleInstance::Result::Primary          ? "PRIMARY"
                                : result == TSingleInstance::Result::AnotherRunning ? "OTHER"
                                                                                     : "UNAVAILABLE");
    std::fflush(stdout);
    if (result == TSingleInstance::Result::Primary)
        QTest::qWait(60000); // until killed; ends by itself should the test be gone
}

TEST(SingleInstance, SecondStartRaisesTheFirstAndDoesNotRun) {
    QTemporaryDir dir;
    TSingleInstance first(QStringLiteral("Hanarei"), dir.path());
    ASSERT_EQ(first.Acquire(), TSingleInstance::Result::Primary);
    QSignalSpy raised(&first, &TSingleInstance::raiseRequested);

    TSingleInstance second(QStringLiteral("Hanarei"), dir.path());
    EXPECT_EQ(second.Acquire(), TSingleInstance::Result::AnotherRunning);
    EXPECT_TRUE(raised.wait(2000));
}

TEST(SingleInstance, LockOfAKilledProcessIsTakenOver) {
    QTemporaryDir data, runtime;
    THolder holder(data.path(), runtime.path());
    ASSERT_EQ(holder.Answer(), "PRIMARY");
    {
        TSingleInstance whileItRuns(QStringLiteral("Hanarei"), data.path(), runtime.path());
        EXPECT_EQ(whileItRuns.Acquire(), TSingleInstance::Result::AnotherRunning);
    }
    holder.Kill();
    TSingleInstance next(QStringLiteral("Hanarei"), data.path(), runtime.path());
    EXPECT_EQ(next.Acquire(), TSingleInstance::Result::Primary);
}

// The data folder decides, not the runtime folder: another runtime folder on the same data
// folder does not run; another data folder does.
TEST(SingleInstance, OneInstancePerDataFolderWhateverTheRuntimeFolder) {
    QTemporaryDir data, otherData, runtime, otherRuntime;
    THolder holder(data.path(), runtime.path());
    ASSERT_EQ(holder.Answer(), "PRIMARY");

    TSingleInstance sameData(QStringLiteral("Hanarei"), data.path(), otherRuntime.path());
    EXPECT_EQ(sameData.Acquire(), TSingleInstance::Result::AnotherRunning);
    THolder secondHolder(data.path() + QStringLiteral("/."), otherRuntime.path());
    EXPECT_EQ(secondHolder.Answer(), "OTHER");

    TSingleInstance otherFolder(QStringLiteral("Hanarei"), otherData.path(), runtime.path());
    EXPECT_EQ(otherFolder.Acquire(), TSingleInstance::Result::Primary);
    EXPECT_NE(otherFolder.ServerName(), sameData.ServerName());
}

TEST(SingleInstance, UnwritableFolderIsReportedNotRunUnprotected) {
    TSingleInstance instance(QStringLiteral("Hanarei"), QStringLiteral("/proc/hanarei-no-such"));
    EXPECT_EQ(instance.Acquire(), TSingleInstance::Result::Unavailable);
}
