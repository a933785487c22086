// The real program offscreen on a generated sample day with the clock fixed: the start-up
// imports, a second start ends at once with 0, SIGTERM ends the first through the shut-down,
// and afterwards the settings, the log and the record files are as they must be.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "data/ClassRecordBuilder.h"
#include "platform/Sjis.h"

namespace {

QString BuildPath(const QString &relative) {
    return QDir(QStringLiteral(HANAREI_BINARY_DIR)).absoluteFilePath(relative);
}

class MainProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char *folder : {"home", "runtime", "config"})
            QDir(root.path()).mkpath(QLatin1String(folder));
        QFile::setPermissions(Path(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HANAREI_HOME"), Path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        env.insert(QStringLiteral("HANAREI_JVLINK_DIR"), Path(QStringLiteral("components/jvlink")));
        env.insert(QStringLiteral("HANAREI_NVLINK_DIR"), Path(QStringLiteral("components/nvlink")));
        env.insert(QStringLiteral("HANAREI_NOW"), QStringLiteral("2024-05-03 12:30:00"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    QString Path(const QString &relative) const { return root.filePath(relative); }
    QString Home(const QString &relative) const { return Path(QStringLiteral("home/") + relative); }
    void Write(const QString &relative, const QByteArray &bytes) const {
        QDir().mkpath(QFileInfo(Home(relative)).absolutePath());
        QFile f(Home(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Read(const QString &relative) const {
        QFile f(Home(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString Log() const { return Sjis::DecodeLossy(Read(QStringLiteral("Log/Log20240503.txt"))); }
    void Start(QProcess &p) const {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(BuildPath(QStringLiteral("desk/Hanarei")), {});
        ASSERT_TRUE(p.waitForStarted(10000)) << p.errorString().toStdString();
    }

    void GenerateSample() const {
        QProcess sample;
        sample.setProcessEnvironment(env);
        sample.start(BuildPath(QStringLiteral("tools/hanarei-sample/hanarei-sample")),
                     {QStringLiteral("--date"), QStringLiteral("20240503"), QStringLiteral("--jvlink"),
                      Path(QStringLiteral("components/jvlink")), QStringLiteral("--nvlink"),
                      Path(QStringLiteral("components/nvlink"))});
        ASSERT_TRUE(sample.waitForFinished(120000));
        ASSERT_EQ(sample.exitCode(), 0) << sample.readAllStandardError().toStdString();
    }
    // Appends lines to a stand-in's link.ini.
    void AddToLinkIni(const char *component, const QByteArray &lines) const {
        QFile f(Path(QStringLiteral("components/") + QLatin1String(component) + QStringLiteral("/link.ini")));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("\r\n" + lines);
    }
    // Waits until the day's log file holds the text (or the program ended).
    bool WaitForLog(QProcess &p, const QString &text, int seconds = 60) const {
        for (int i = 0; i < seconds * 10; ++i) {
            if (Log().contains(text))
                return true;
            if (p.state() != QProcess::Running)
                return Log().contains(text);
            p.waitForFinished(100);
        }
        return false;
    }

    QTemporaryDir root;
    QProcessEnvironment env;
};

TEST_F(MainProgramTest, SampleDayFromStartToSigterm) {
    QProcess sample;
    sample.setProcessEnvironment(env);
    sample.start(BuildPath(QStringLiteral("tools/hanarei-sample/hanarei-sample")),
                 {QStringLiteral("--date"), QStringLiteral("20240503"), QStringLiteral("--jvlink"),
                  Path(QStringLiteral("components/jvlink")), QStringLiteral("--nvlink"),
                  Path(QStringLiteral("components/nvlink"))});
    ASSERT_TRUE(sample.waitForFinished(120000));
    ASSERT_EQ(sample.exitCode(), 0) << sample.readAllStandardError().toStdString();

    // What the last run left, and what an earlier window state stored.
    Write(QStringLiteral("Hanarei.ini"),
          Sjis::Encode(QStringLiteral("[CurrentInformation]\r\nFormMainTop=11\r\nFormMainLeft=12\r\n"
                                      "FormMainHeight=613\r\nFormMainWidth=814\r\nFormMainMaximize=1\r\n")));
    Write(QStringLiteral("db/RA.DAT"), "stale");
    Write(QStringLiteral("db/JRA/O1stale.txt"), "stale odds");
    Write(QStringLiteral("Sokuho/20240101/WE.dat"), "stale quick data");
    Write(QStringLiteral("Log/Log20240401.txt"), "old log");
    Write(QStringLiteral("Log/Log20240430.txt"), "recent log");
    const QByteArray keptJockey = TRecordBuilder("NK").Head('1', "20240101").Set(12, "99999").Build();
    Write(QStringLiteral("db/NK.DAT"), keptJockey);

    QProcess first;
    Start(first);
    // The start-up has ended when its last entry reached the log.
    bool started = false;
    for (int i = 0; i < 600 && !started && first.state() == QProcess::Running; ++i) {
        first.waitForFinished(100);
        started = Log().contains(QStringLiteral("アプリケーション起動"));
    }
    ASSERT_TRUE(started) << Log().toStdString();

    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate(); // SIGTERM
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("中央競馬インポート前")));
    EXPECT_LT(log.indexOf(QStringLiteral("アプリケーション起動")), log.indexOf(QStringLiteral("アプリケーション終了")));
    EXPECT_EQ(log.count(QStringLiteral("アプリケーション起動")), 1) << "the second start ran a start-up";

    // The runner and race files go at shut-down; the JRA masters were rebuilt by the import;
    EXPECT_FALSE(QFile::exists(Home(QStringLiteral("db/RA.DAT"))));
    EXPECT_FALSE(QFile::exists(Home(QStringLiteral("db/SE.DAT"))));
    EXPECT_GT(Read(QStringLiteral("db/KS.DAT")).size(), 0);
    EXPECT_GT(Read(QStringLiteral("db/CH.DAT")).size(), 0);
    // the local-racing masters kept what the last run had and took the day's import.
    EXPECT_TRUE(Read(QStringLiteral("db/NK.DAT")).contains(keptJockey));
    EXPECT_GT(Read(QStringLiteral("db/NK.DAT")).size(), keptJockey.size());
    EXPECT_GT(Read(QStringLiteral("db/NC.DAT")).size(), 0);

    // The previous run's odds and quick data went at the start, the old log at the end.
    EXPECT_FALSE(QFile::exists(Home(QStringLiteral("db/JRA/O1stale.txt"))));
    EXPECT_FALSE(QFile::exists(Home(QStringLiteral("Sokuho/20240101"))));
    EXPECT_FALSE(QFile::exists(Home(QStringLiteral("Log/Log20240401.txt"))));
    EXPECT_TRUE(QFile::exists(Home(QStringLiteral("Log/Log20240430.txt"))));
    for (const char *folder : {"Log", "Sokuho", "Temp"})
        EXPECT_TRUE(QFileInfo(Home(QLatin1String(folder))).isDir()) << folder;

    // The settings were saved: the window was maximised, so the old bounds stay; the
    // import's time stamp of the masters moved on.
    const QString ini = Sjis::DecodeLossy(Read(QStringLiteral("Hanarei.ini")));
    EXPECT_TRUE(ini.contains(QStringLiteral("FormMainTop=11\r\nFormMainLeft=12\r\nFormMainHeight=613\r\n"
                                            "FormMainWidth=814\r\nFormMainMaximize=1\r\n")))
        << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("\r\nLogHozonKikan=7\r\n")));
    EXPECT_FALSE(ini.contains(QStringLiteral("\r\nRCOV=\r\n")));
}

TEST_F(MainProgramTest, SigtermRightAfterTheStartStillRunsTheShutdown) {
    // Without data components the start-up is short: the signal comes as the start-up
    // ends or the window shows; either way the shut-down runs.
    QProcess p;
    Start(p);
    for (int i = 0; i < 600 && !QFile::exists(Home(QStringLiteral("Log/Log20240503.txt"))); ++i)
        QThread::msleep(50);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(Home(QStringLiteral("Hanarei.ini"))));
    EXPECT_TRUE(Log().contains(QStringLiteral("アプリケーション終了")));
}

// A termination request while the start-up shows a box, or waits for a download that never
// ends: the box closes, the wait ends at its next poll, the shut-down runs, and what went
// wrong is in the log, written before the box showed.
TEST_F(MainProgramTest, SigtermDuringTheStartupClosesTheBoxOrEndsTheWaitAndRunsTheShutdown) {
    struct Case {
        const char *name;
        const char *jvFaults;    // lines of the JRA stand-in's fault script, or null
        QByteArray ini;          // Hanarei.ini, or empty
        bool iniFolder;          // a folder in place of Hanarei.ini
        const char *shownWhen;   // a text in the log file once the box shows (or the wait is near)
        const char *alsoLogged;  // a text the log holds at the end, or null
    };
    const Case cases[] = {
        {"a failed read shows an error box", "[faults]\r\nJVRead@50 = throw\r\n", {}, false,
         "FormJVLink - ImportJVData", nullptr},
        {"a byte key out of range", nullptr, "[CustomSetting]\r\nDenmaTimerAutoHun=300\r\n", false,
         "DenmaTimerAutoHun", nullptr},
        {"unreadable settings", nullptr, {}, true, "設定ファイルを読めません", nullptr},
        // The wait writes nothing to the file: the log saved after the environment check
        // shows that the import is about to begin.
        {"a download that never ends", "[faults]\r\nQueryDownloadedCount = 0\r\n", {}, false, "環境チェック後",
         "終了要求によりダウンロードの待機を中止しました"},
    };
    GenerateSample();
    const QString linkIni = Path(QStringLiteral("components/jvlink/link.ini"));
    QByteArray sampleLinkIni; // downloads complete one file per poll
    {
        QFile f(linkIni);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sampleLinkIni = f.readAll();
    }
    const QString home = Path(QStringLiteral("home"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        {
            QFile f(linkIni);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(sampleLinkIni);
        }
        // Nothing local yet: every file of an open is a download.
        QFile::remove(Path(QStringLiteral("components/jvlink/stored/RCOV/downloaded.lst")));
        if (c.jvFaults)
            AddToLinkIni("jvlink", c.jvFaults);

        if (!c.ini.isEmpty())
            Write(QStringLiteral("Hanarei.ini"), c.ini);
        if (c.iniFolder)
            QDir().mkpath(Home(QStringLiteral("Hanarei.ini")));

        QProcess p;
        Start(p);
        ASSERT_TRUE(WaitForLog(p, QString::fromUtf8(c.shownWhen))) << Log().toStdString();
        EXPECT_EQ(p.state(), QProcess::Running) << "the box (or the wait) holds the start-up";
        QThread::msleep(1000); // into the box's (or the wait's) loop
        p.terminate(); // SIGTERM
        ASSERT_TRUE(p.waitForFinished(30000)) << "still running after SIGTERM";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        const QString log = Log();
        EXPECT_TRUE(log.contains(QStringLiteral("アプリケーション終了"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("アプリケーション起動"))) << "the start-up ended early";
        if (c.alsoLogged) {
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.alsoLogged))) << log.toStdString();
        }
        // No import completed: the masters' time stamp did not move to the newest file.
        EXPECT_FALSE(Read(QStringLiteral("Hanarei.ini")).contains("RCOV=20240502180000"));
    }
}

// A settings file of random bytes: the run says in its log that the file could not be read
// as settings, runs on the defaults, and the saved file still holds every byte it had.
TEST_F(MainProgramTest, ASettingsFileOfRandomBytesIsLoggedAndKept) {
    QByteArray noise;
    quint32 x = 2463534242u;
    for (int i = 0; i < 3000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        noise += static_cast<char>(x & 0xFF);
    }
    noise.replace('[', '?').replace('=', '?'); // no section and no key by chance
    noise.replace('\r', '\n').replace("\n", "\r\n");
    noise += "\r\n";
    Write(QStringLiteral("Hanarei.ini"), noise);

    QProcess p;
    Start(p);
    bool started = false;
    for (int i = 0; i < 600 && !started && p.state() == QProcess::Running; ++i) {
        p.waitForFinished(100);
        started = Log().contains(QStringLiteral("アプリケーション起動"));
    }
    ASSERT_TRUE(started) << Log().toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);

    EXPECT_TRUE(Log().contains(QStringLiteral("設定ファイルを設定として読めません"))) << Log().toStdString();
    const QByteArray saved = Read(QStringLiteral("Hanarei.ini"));
    EXPECT_TRUE(saved.startsWith(noise)) << "the bytes of the file were changed";
    EXPECT_TRUE(saved.contains("\r\n[System]\r\nLogOutput=1\r\n"));
}

// The data folder decides whether another copy runs: a second start on the same data
// folder with another runtime folder ends at once, and the day's log holds one run.
TEST_F(MainProgramTest, ASecondStartOnTheSameDataFolderWithAnotherRuntimeFolderDoesNotRun) {
    QProcess first;
    Start(first);
    bool started = false;
    for (int i = 0; i < 600 && !started && first.state() == QProcess::Running; ++i) {
        first.waitForFinished(100);
        started = Log().contains(QStringLiteral("アプリケーション起動"));
    }
    ASSERT_TRUE(started) << Log().toStdString();

    QDir(root.path()).mkpath(QStringLiteral("runtime2"));
    QFile::setPermissions(Path(QStringLiteral("runtime2")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("runtime2")));
    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    const QString log = Log();
    EXPECT_EQ(log.count(QStringLiteral("アプリケーション起動")), 1) << "the second start ran a start-up";
    EXPECT_EQ(log.count(QStringLiteral("アプリケーション終了")), 1);
}

} // namespace
