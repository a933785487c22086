// `make run`'s script on the sample day, with the generator alone in its build folder (so
// no window starts): the day is written around the clock's hour with races on sale and kept
// while they are; started after 22:00 without a clock of its own, the program's clock is set
// to 21:00 and said, and the day, its races posted by then, is laid out anew around it.
// Without a display the script says how to run in a virtual one instead of starting.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>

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

    QTemporaryDir dir_;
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
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("build/desk"))));
    QFile program(dir_.filePath(QStringLiteral("build/desk/Hanarei")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\necho \"Hanarei started\"\n");
    program.close();
    program.setPermissions(program.permissions() | QFile::ExeOwner);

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

} // namespace
