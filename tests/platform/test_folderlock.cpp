// The vote-log folder's advisory lock shared by several processes, the durable append
// under it, and the kill points of the one write routine, each tried with a second real
// process of this test program (the DISABLED_ cases are its bodies).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <sys/stat.h>
#include <thread>

#include "platform/AtomicSave.h"
#include "platform/DurableAppend.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "tests/support/ChildProcess.h"

namespace {

using TestSupport::TChildProcess;

const char kFolderEnv[] = "HANAREI_TEST_LOCK_FOLDER";

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A child running one of the DISABLED_ cases below on a folder.
std::unique_ptr<TChildProcess> Child(const QString &testCase, const QString &folder, QStringList env = {}) {
    env << QString("%1=%2").arg(kFolderEnv, folder);
    return std::make_unique<TChildProcess>("FolderLockChild.DISABLED_" + testCase, env);
}

QString ChildFolder() { return qEnvironmentVariable(kFolderEnv); }

} // namespace

// ---- the bodies of the child processes ---------------------------------------------------

TEST(FolderLockChild, DISABLED_HoldsTheLockUntilReleased) {
    TFolderLock lock(ChildFolder());
    ASSERT_TRUE(lock.Locked()) << lock.Error().toStdString();
    TChildProcess::Say("held");
    TChildProcess::WaitForFile(ChildFolder() + "/release");
}

TEST(FolderLockChild, DISABLED_AppendsOtherLines) {
    TChildProcess::Say("appending");
    const auto result = DurableAppend::Append(ChildFolder() + "/ipat260607101500.log", "other writer\r\n");
    TChildProcess::Say(result == DurableAppend::Result::Written ? "written" : "failed");
}

// Saves a file, then appends twice to a vote log: the steps a sweep kills one by one.
TEST(FolderLockChild, DISABLED_SavesAndAppends) {
    ASSERT_TRUE(AtomicSave::Write(ChildFolder() + "/state.ini", "new\r\n"));
    ASSERT_EQ(DurableAppend::Append(ChildFolder() + "/TohyoLog/ipat.log", "line 1\r\n"), DurableAppend::Result::Written);
    ASSERT_EQ(DurableAppend::Append(ChildFolder() + "/TohyoLog/ipat.log", "line 2\r\n"), DurableAppend::Result::Written);
    TChildProcess::Say("done");
}

// ---- the tests ---------------------------------------------------------------------------

// An append waits while another process holds the folder, and goes through once it is let
// go; a lock that cannot be had within the wait names the folder and why.
TEST(FolderLock, AnAppendWaitsForAnotherProcessThatHoldsTheFolder) {
    QTemporaryDir dir;
    const auto holder = Child("HoldsTheLockUntilReleased", dir.path());
    ASSERT_TRUE(holder->Said("held"));

    TFolderLock brief(dir.path(), 50);
    EXPECT_FALSE(brief.Locked());
    EXPECT_TRUE(brief.Error().contains(dir.path())) << brief.Error().toStdString();
    EXPECT_TRUE(brief.HeldByAnother());
    EXPECT_TRUE(brief.Error().contains("他のプログラム（この投票ライブラリを使う投票ソフトなど）が " + dir.path() +
                                       " を使用中のため、50ミリ秒待っても使えませんでした"))
        << brief.Error().toStdString();
    QString error;
    DurableAppend::Result refused = DurableAppend::Result::Written;
    std::thread impatient([&] {
        // Append takes the default wait; a lock of 50 ms is tried above. Here the wait ends
        // only because the holder lets go.
        refused = DurableAppend::Append(dir.path() + "/ipat.log", "mine\r\n", &error);
    });
    QThread::msleep(200);
    EXPECT_EQ(ReadAll(dir.path() + "/ipat.log"), "<missing>"); // nothing written while held
    TChildProcess::CreateFile(dir.path() + "/release");
    impatient.join();
    EXPECT_EQ(refused, DurableAppend::Result::Written) << error.toStdString();
    EXPECT_EQ(ReadAll(dir.path() + "/ipat.log"), "mine\r\n");
    ASSERT_TRUE(holder->Finish());

    // The lock file stays, and the folder can be had again.
    EXPECT_TRUE(QFile::exists(dir.path() + "/" + TFolderLock::FileName()));
    EXPECT_TRUE(TFolderLock(dir.path(), 0).Locked());
}

TEST(FolderLock, AMissingOrUnwritableFolderIsNotLockedAndSaysWhy) {
    QTemporaryDir dir;
    TFolderLock missing(dir.path() + "/gone");
    EXPECT_FALSE(missing.Locked());
    EXPECT_FALSE(missing.HeldByAnother()); // the folder's fault, not a wait for another writer
    EXPECT_TRUE(missing.Error().contains(dir.path() + "/gone"));
    EXPECT_TRUE(missing.Error().contains("のロックファイルを開けません")) << missing.Error().toStdString();

    // A read-only folder whose lock file is there can still be locked (and checked).
    const QString folder = dir.path() + "/TohyoLog";
    ASSERT_EQ(DurableAppend::Append(folder + "/ipat.log", "a\r\n"), DurableAppend::Result::Written);
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_TRUE(TFolderLock(folder, 0).Locked());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Every account that can write the folder can open its lock file: one made under a strict
// umask is readable by all, and one of this account left unreadable (0600) is made so when
// it is next locked.
TEST(FolderLock, TheLockFileIsReadableByEveryAccount) {
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.path() + "/" + TFolderLock::FileName());
    const mode_t umask = ::umask(077);
    EXPECT_TRUE(TFolderLock(dir.path(), 0).Locked());
    ::umask(umask);
    struct stat st {};
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::chmod(file.constData(), 0600), 0);
    EXPECT_TRUE(TFolderLock(dir.path(), 0).Locked());
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A write the disk stops part-way is cut back while another process tries to append to the
// same file: the other's line comes after the cut-back and stays.
TEST(FolderLock, ACutBackNeverRemovesAnotherWritersLines) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/ipat260607101500.log";
    ASSERT_EQ(DurableAppend::Append(path, "line 1\r\n"), DurableAppend::Result::Written);
    std::unique_ptr<TChildProcess> other;
    FileWrite::SetStepHookForTests([&](int, const char *what, const QString &) {
        if (QByteArray(what) != "cutback" || other)
            return;
        // The part written stands in the file now; the other process appends if it can.
        other = Child("AppendsOtherLines", dir.path());
        ASSERT_TRUE(other->Said("appending"));
        other->Process().waitForFinished(1500);
    });
    FileWrite::SetSpaceForTests(5);
    QString error;
    const auto mine = DurableAppend::Append(path, "line 2\r\nline 3\r\n", &error);
    FileWrite::SetSpaceForTests(-1);
    FileWrite::SetStepHookForTests({});
    EXPECT_EQ(mine, DurableAppend::Result::NotWritten);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->Said("written"));
    EXPECT_EQ(ReadAll(path), "line 1\r\nother writer\r\n");
}

// The kill points: the count lists every file-changing step of a run; killed before step N
// the files show exactly the steps before it, killed after it that step too.
TEST(FolderLock, TheKillSeamCountsTheStepsAndKillsAtEachOfThem) {
    QTemporaryDir dir;
    const QString counted = dir.path() + "/steps.txt";
    {
        QTemporaryDir data;
        const auto run = Child("SavesAndAppends", data.path(), {"HANAREI_COUNT_STEPS=" + counted});
        ASSERT_TRUE(run->Said("done"));
        ASSERT_TRUE(run->Finish());
    }
    QStringList steps;
    for (const QByteArray &line : ReadAll(counted).split('\n'))
        if (!line.isEmpty())
            steps << QString::fromUtf8(line).section(' ', 1, 1);
    ASSERT_EQ(steps.join(' ').toStdString(), "write rename create write write");

    // What the files hold after the first k steps.
    const auto stateAfter = [](int k) {
        return std::make_pair(QByteArray(k >= 2 ? "new\r\n" : "old\r\n"),
                              QByteArray(k < 3 ? "<missing>" : k == 3 ? "" : k == 4 ? "line 1\r\n" : "line 1\r\nline 2\r\n"));
    };
    for (int n = 1; n <= steps.size(); ++n) {
        for (const bool after : {false, true}) {
            SCOPED_TRACE(QString("%1 step %2").arg(after ? "after" : "before").arg(n).toStdString());
            QTemporaryDir data;
            ASSERT_TRUE(AtomicSave::Write(data.path() + "/state.ini", "old\r\n"));
            const auto run = Child("SavesAndAppends", data.path(),
                                   {QString(after ? "HANAREI_KILL_AFTER_STEP=%1" : "HANAREI_KILL_AT_STEP=%1").arg(n)});
            ASSERT_TRUE(run->Finish());
            EXPECT_EQ(run->Process().exitStatus(), QProcess::CrashExit);
            const auto expected = stateAfter(after ? n : n - 1);
            EXPECT_EQ(ReadAll(data.path() + "/state.ini"), expected.first);
            EXPECT_EQ(ReadAll(data.path() + "/TohyoLog/ipat.log"), expected.second);
        }
    }
}
