// `make run`'s script on the sample day, with the generator alone in its build folder (so
// no window starts): the day is written around the clock's hour with races on sale and kept
// while they are; started after 22:00 without a clock of its own, the program's clock is set
// to 21:00 and said, and the day, its races posted by then, is laid out anew around it.
// Without a display the script says how to run in a virtual one instead of starting; in a
// session without a runtime folder (as under xvfb-run on a server) it gives the program one of
// the user's own, so that Qt has nothing to warn of.
// With the program and the stand-in site beside it, as `make run` starts them on a fresh
// machine (nothing in the data folder): the program comes up on the sample day at any hour,
// and when it ends the site ends with it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>

#include <csignal>
#include <functional>
#include <sys/types.h>
#include <unistd.h>

#include "platform/Sjis.h"

namespace {

class RunScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("build/tools/hanarei-sample"))));
        ASSERT_TRUE(QFile::link(QStringLiteral(SAMPLE_PROGRAM),
                                dir_.filePath(QStringLiteral("build/tools/hanarei-sample/hanarei-sample"))));
        // The system's clock as `date` tells it, unless a date is given to read.
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("bin"))));
        QFile date(dir_.filePath(QStringLiteral("bin/date")));
        ASSERT_TRUE(date.open(QIODevice::WriteOnly));
        date.write("#!/bin/sh\ncase \" $* \" in *\" -d \"*) exec /bin/date \"$@\";; esac\n"
                   "exec /bin/date -d \"$FAKE_SYSTEM_TIME\" \"$@\"\n");
        date.close();
        date.setPermissions(date.permissions() | QFile::ExeOwner);
    }
    // Runs the script; its output (both streams). Its exit code goes to *exitCode when
    // given, else it must be 0. qpa: null leaves the session's display as it is; otherwise
    // no X or Wayland display is set and Qt's platform is qpa (none when empty).
    QString Run(const QString &clock, const QString &systemTime, int *exitCode = nullptr, const char *qpa = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("HANAREI_NOW"));
        if (qpa) {
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QString::fromLatin1(name));
            if (*qpa)
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(qpa));
        }
        if (!clock.isEmpty())
            env.insert(QStringLiteral("HANAREI_NOW"), clock);
        env.insert(QStringLiteral("FAKE_SYSTEM_TIME"), systemTime);
        env.insert(QStringLiteral("PATH"), dir_.filePath(QStringLiteral("bin")) + u':' + env.value(QStringLiteral("PATH")));
        if (adjustEnv_)
            adjustEnv_(env);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {QStringLiteral(RUN_SCRIPT), dir_.filePath(QStringLiteral("build")),
                                         dir_.filePath(QStringLiteral("home"))});
        EXPECT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAll());
        if (exitCode)
            *exitCode = p.exitCode();
        else
            EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        return out;
    }
    // The last post time both services still have, as the script noted it for the day.
    QTime OnSaleUntil(const char *day) {
        QFile f(dir_.filePath(QStringLiteral("home/components/sample-%1").arg(QLatin1String(day))));
        return f.open(QIODevice::ReadOnly) ? QTime::fromString(QString::fromLatin1(f.readAll().trimmed()), QStringLiteral("HH:mm"))
                                           : QTime();
    }

    // Puts a stand-in of the main window into the build folder: a script of the lines given.
    void FakeProgram(const QByteArray &script) {
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("build/desk"))));
        QFile program(dir_.filePath(QStringLiteral("build/desk/Hanarei")));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n" + script);
        program.close();
        program.setPermissions(program.permissions() | QFile::ExeOwner);
    }

    QTemporaryDir dir_;
    std::function<void(QProcessEnvironment &)> adjustEnv_; // last changes to the script's environment
};

TEST_F(RunScriptTest, TheSampleDayHasRacesOnSaleAtWhateverHourItStarts) {
    // After the usual last JRA race (16:08).
    QString out = Run(QStringLiteral("2024-06-02 17:30:00"), QStringLiteral("2024-06-02 17:30:00"));
    EXPECT_TRUE(out.contains(QStringLiteral("Sample racing day 20240602"))) << out.toStdString();
    const QTime until = OnSaleUntil("20240602");
    ASSERT_TRUE(until.isValid()) << out.toStdString();
    EXPECT_GT(until, QTime(17, 30));
    // Kept while its races are on sale.
    out = Run(QStringLiteral("2024-06-02 17:45:00"), QString());
    EXPECT_FALSE(out.contains(QStringLiteral("Sample racing day"))) << out.toStdString();
    EXPECT_EQ(OnSaleUntil("20240602"), until);

    // Late in the evening without a clock of its own: 21:00 of the day, said at start, and
    // the day, whose races have posted by then, laid out anew around it.
    ASSERT_LE(until, QTime(21, 0));
    out = Run(QString(), QStringLiteral("2024-06-02 22:40:00"));
    EXPECT_TRUE(out.contains(QStringLiteral("2024-06-02 21:00:00"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Sample racing day 20240602 (results before 21:00"))) << out.toStdString();
    EXPECT_GT(OnSaleUntil("20240602"), QTime(21, 0));
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("home/components/jvlink"))));
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("home/components/nvlink"))));
}

// With the main window built and no display (no X, no Wayland, no Qt platform chosen),
// the script says so and how to run it in a virtual display before anything starts,
// instead of letting Qt abort; with a display the window is started.
TEST_F(RunScriptTest, WithoutADisplayTheScriptSaysHowToRunInsteadOfStarting) {
    FakeProgram("echo \"Hanarei started\"\n");

    int code = 0;
    QString out = Run(QStringLiteral("2024-06-02 10:00:00"), QString(), &code, "");
    EXPECT_NE(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Hanarei needs a display"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("xvfb-run -a make run"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Hanarei started"))) << out.toStdString();
    // The sample day is written all the same, for the next start.
    EXPECT_TRUE(out.contains(QStringLiteral("Sample racing day 20240602"))) << out.toStdString();

    // With a display (here Qt's offscreen platform) the window starts.
    out = Run(QStringLiteral("2024-06-02 10:00:00"), QString(), &code, "offscreen");
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Hanarei started"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Hanarei needs a display"))) << out.toStdString();
}

// A virtual display and no runtime folder, as `xvfb-run -a make run` on a server: the program
// is given the user's own folder, the one Qt would fall back to (mode 700, kept for the
// next start, which so finds the first). A runtime folder the session has is kept as it is;
// a link planted where the user's folder would be is never followed: the run gets a fresh
// folder of its own and removes it at its end.
TEST_F(RunScriptTest, WithoutARuntimeFolderTheProgramIsGivenOneOfTheUsersOwn) {
    FakeProgram("echo \"runtime $XDG_RUNTIME_DIR $(stat -c '%a %u' \"$XDG_RUNTIME_DIR\")\"\n");
    const QString tmp = dir_.filePath(QStringLiteral("tmp"));
    const QString given = dir_.filePath(QStringLiteral("given"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(QDir().mkpath(given));
    QString runtime; // the folder given to the program
    const auto run = [&](bool sessionHasOne) {
        adjustEnv_ = [&](QProcessEnvironment &env) {
            env.insert(QStringLiteral("TMPDIR"), tmp);
            if (sessionHasOne)
                env.insert(QStringLiteral("XDG_RUNTIME_DIR"), given);
            else
                env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        };
        const QString out = Run(QStringLiteral("2024-06-02 10:00:00"), QString(), nullptr, "offscreen");
        const qsizetype at = out.indexOf(QStringLiteral("runtime "));
        EXPECT_GE(at, 0) << out.toStdString();
        const QStringList said = out.mid(at).section(u'\n', 0, 0).split(u' ');
        EXPECT_EQ(said.size(), 4) << out.toStdString();
        runtime = said.value(1);
        EXPECT_EQ(said.value(3), QString::number(::getuid())) << out.toStdString();
        return said.value(2);
    };

    EXPECT_EQ(run(false), QStringLiteral("700"));
    const QString users = runtime;
    EXPECT_TRUE(QFileInfo(users).absolutePath() == tmp && QFileInfo(users).fileName().startsWith(QStringLiteral("runtime-")))
        << users.toStdString();
    EXPECT_TRUE(QFileInfo(users).isDir());
    run(false);
    EXPECT_EQ(runtime, users);

    run(true);
    EXPECT_EQ(runtime, given);

    const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir(users).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, users));
    EXPECT_EQ(run(false), QStringLiteral("700"));
    EXPECT_NE(runtime, users);
    EXPECT_NE(QFileInfo(runtime).canonicalFilePath(), QFileInfo(elsewhere).canonicalFilePath());
    EXPECT_TRUE(runtime.startsWith(tmp + u'/')) << runtime.toStdString();
    EXPECT_FALSE(QFileInfo::exists(runtime)) << runtime.toStdString();
    EXPECT_TRUE(QFileInfo(users).isSymLink());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// The process ids of the children of pid.
QList<qint64> Children(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> ids;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &id : f.readAll().split(' '))
            if (!id.trimmed().isEmpty())
                ids << id.trimmed().toLongLong();
    return ids;
}

// The child of pid that runs program (its file, through the links of the build folder).
qint64 ChildRunning(qint64 pid, const QString &program) {
    const QString wanted = QFileInfo(program).canonicalFilePath();
    for (const qint64 child : Children(pid))
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).canonicalFilePath() == wanted)
            return child;
    return 0;
}

bool Alive(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

class RunScriptProgramTest : public RunScriptTest {
protected:
    void SetUp() override {
        RunScriptTest::SetUp();
        for (const char *folder : {"build/desk", "build/tools/ipat-site", "tmp", "config"})
            ASSERT_TRUE(QDir().mkpath(dir_.filePath(QLatin1String(folder))));
        ASSERT_TRUE(QFile::link(QStringLiteral(HANAREI_PROGRAM), dir_.filePath(QStringLiteral("build/desk/Hanarei"))));
        ASSERT_TRUE(QFile::link(QStringLiteral(IPAT_SITE_PROGRAM),
                                dir_.filePath(QStringLiteral("build/tools/ipat-site/ipat-site"))));
    }
    QString Home(const QString &relative) const { return dir_.filePath(QStringLiteral("home/") + relative); }
    QString Log(const QString &day) const {
        QFile f(Home(QStringLiteral("Log/Log%1.txt").arg(day)));
        return f.open(QIODevice::ReadOnly) ? Sjis::DecodeLossy(f.readAll()) : QString();
    }

    // Starts the script, in a session without a runtime folder, with the program's clock at now
    // ("yyyy-MM-dd HH:mm:ss"), waits until the program's start-up has ended, ends the program
    // as the desktop does (SIGTERM) and checks what the day left and that Qt warned of nothing.
    void StartsAndEnds(const QString &now) {
        const QString day = QString(now).remove(u'-').left(8);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HANAREI_NOW"), now);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // as on a server: the script gives one
        env.insert(QStringLiteral("TMPDIR"), dir_.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {QStringLiteral(RUN_SCRIPT), dir_.filePath(QStringLiteral("build")),
                                         dir_.filePath(QStringLiteral("home"))});
        ASSERT_TRUE(p.waitForStarted(10000));

        qint64 program = 0;
        bool started = false;
        for (int i = 0; i < 1800 && !started && p.state() == QProcess::Running; ++i) {
            p.waitForFinished(100);
            started = Log(day).contains(QStringLiteral("アプリケーション起動"));
        }
        program = ChildRunning(p.processId(), QStringLiteral(HANAREI_PROGRAM));
        const qint64 site = ChildRunning(p.processId(), QStringLiteral(IPAT_SITE_PROGRAM));
        if (program > 0)
            ::kill(static_cast<pid_t>(program), SIGTERM);
        else
            p.kill();
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAll());
        ASSERT_TRUE(started) << out.toStdString() << Log(day).toStdString();
        EXPECT_GT(program, 0);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();

        // The day was written for the clock, the site ran beside the program and ended with it.
        EXPECT_TRUE(out.contains(QStringLiteral("Sample racing day %1").arg(day))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << out.toStdString();
        EXPECT_GT(site, 0) << out.toStdString();
        for (int i = 0; i < 100 && Alive(site); ++i)
            QThread::msleep(100);
        EXPECT_FALSE(Alive(site));
        EXPECT_TRUE(QFile::exists(Home(QStringLiteral("tolva.ini"))));
        EXPECT_TRUE(QFile::exists(Home(QStringLiteral("README.md"))));

        // The program showed the day's list and kept it at the end.
        const QString log = Log(day);
        EXPECT_TRUE(log.contains(QStringLiteral("アプリケーション終了"))) << log.toStdString();
        const QStringList kept =
            QDir(Home(QStringLiteral("Data/") + day.left(4))).entryList({day + QStringLiteral("_*.txt")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << log.toStdString();
        EXPECT_GT(QFileInfo(Home(QStringLiteral("Data/%1/%2").arg(day.left(4), kept.first()))).size(), 0);
    }
};

TEST_F(RunScriptProgramTest, TheProgramComesUpOnTheSampleDayInTheMorning) {
    StartsAndEnds(QStringLiteral("2026-12-19 09:00:00"));
}

TEST_F(RunScriptProgramTest, TheProgramComesUpOnTheSampleDayInTheAfternoon) {
    StartsAndEnds(QStringLiteral("2026-12-20 15:00:00"));
}

TEST_F(RunScriptProgramTest, TheProgramComesUpOnTheSampleDayLateAtNight) {
    StartsAndEnds(QStringLiteral("2026-12-19 23:30:00"));
}

} // namespace
