#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/ui/SingleInstance.h"

TEST(SingleInstance, SecondStartRaisesTheFirstAndDoesNotRun) {
    QTemporaryDir dir;
    TSingleInstance first(QStringLiteral("Hanarei"), dir.path());
    ASSERT_EQ(first.Acquire(), TSingleInstance::Result::Primary);
    QSignalSpy raised(&first, &TSingleInstance::raiseRequested);

    TSingleInstance second(QStringLiteral("Hanarei"), dir.path());
    EXPECT_EQ(second.Acquire(), TSingleInstance::Result::AnotherRunning);
    EXPECT_TRUE(raised.wait(2000));
}

TEST(SingleInstance, LockOfAnEndedProcessIsTakenOver) {
    QTemporaryDir dir;
    {
        TSingleInstance first(QStringLiteral("Hanarei"), dir.path());
        ASSERT_EQ(first.Acquire(), TSingleInstance::Result::Primary);
    }
    TSingleInstance next(QStringLiteral("Hanarei"), dir.path());
    EXPECT_EQ(next.Acquire(), TSingleInstance::Result::Primary);
}

TEST(SingleInstance, UnwritableFolderIsReportedNotRunUnprotected) {
    TSingleInstance instance(QStringLiteral("Hanarei"), QStringLiteral("/proc/hanarei-no-such"));
    EXPECT_EQ(instance.Acquire(), TSingleInstance::Result::Unavailable);
}
