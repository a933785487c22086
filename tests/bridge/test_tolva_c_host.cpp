// A C program without Qt and without a display places bets through libtolva.so in
// automatic mode against the stand-in site and gets one mark per bet, twice (the library
// makes its application object for each call); a call from a worker thread of such a host
// is refused before anything is sent, and the host still ends cleanly. The same host, built
// against the installed library with pkg-config, places a bet too.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/bridge/support/BridgeSite.h"

namespace {

using TestSupport::BetRecords;

struct THostRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out, err;
};

THostRun RunHost(TestSupport::TBridgeSite &env, const QStringList &args, const QString &program = QStringLiteral(TOLVA_C_HOST)) {
    const TIpatAccount a = env.Site().Account();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        e.remove(name);
    e.insert("HANAREI_HOME", env.AppDir());
    e.insert("HANAREI_NOW", "2026-12-19 10:00:00");
    e.insert("HOST_INETID", a.inetId);
    e.insert("HOST_SUBSCRIBER", a.subscriberNo);
    e.insert("HOST_PIN", a.pin);
    e.insert("HOST_PARS", a.pars);

    QProcess host;
    host.setProcessEnvironment(e);
    host.start(program, args);
    THostRun run;
    if (!host.waitForFinished(240000)) {
        host.kill();
        host.waitForFinished();
        return run;
    }
    run.exitCode = host.exitCode();
    run.status = host.exitStatus();
    run.out = QString::fromLatin1(host.readAllStandardOutput());
    run.err = QString::fromLatin1(host.readAllStandardError());
    return run;
}

TEST(TolvaCHost, PlacesBetsInAutomaticModeAndGetsItsMarks) {
    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    const TIpatAccount a = env.Site().Account();
    const THostRun run = RunHost(env, {BetRecords(3).join(QString())});
    const QString &out = run.out;
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(out.contains("code=0 total=600 remainCount=599 result3=0 remainAmount=99400 marks=000\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("second code=0 total=100 marks=0\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("caption0=empty")) << out.toStdString();
    EXPECT_EQ(env.Site().RequestsTo("/pw_070_i.cgi").size(), 2);
    // The PIN reaches neither the output nor a file of the data folder.
    EXPECT_FALSE(out.contains(a.pin));
    EXPECT_FALSE(env.AllFiles().contains(a.pin.toLatin1()));
}

TEST(TolvaCHost, ACallFromAWorkerThreadIsRefusedAndTheHostEndsCleanly) {
    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    const THostRun run = RunHost(env, {BetRecords(3).join(QString()), QStringLiteral("thread")});
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("worker code=-999 total=-1 marks=null\n")) << run.out.toStdString();
    // The main thread's calls afterwards place their bets: two sends, none from the worker.
    EXPECT_TRUE(run.out.contains("\ncode=0 total=600")) << run.out.toStdString();
    EXPECT_EQ(env.Site().RequestsTo("/pw_070_i.cgi").size(), 2);
    EXPECT_FALSE(run.err.contains("corrupted")) << run.err.toStdString();
}

// A host's fixed array of bets: the unused slots after the last bet (empty or NULL) are
// accepted and the bets placed; a gap followed by a bet is refused before anything is sent.
TEST(TolvaCHost, AFixedArrayWithEmptySlotsAfterItsBetsIsPlacedAndAGapBeforeABetRefused) {
    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    const QString records = BetRecords(2).join(QString());
    struct Case {
        const char *name;
        QString layout;
        const char *out;
    };
    const Case cases[] = {
        {"one bet and two empty slots", QStringLiteral("Bee"), "list code=0 total=100\n"},
        {"one bet and 2,699 empty slots", QStringLiteral("B") + QString(2699, QLatin1Char('e')), "list code=0 total=100\n"},
        {"two bets, an empty and a NULL slot", QStringLiteral("BBen"), "list code=0 total=300\n"},
        {"an empty slot before a bet", QStringLiteral("BeB"), "list code=-2004 total=0\n"},
        {"a NULL slot before a bet", QStringLiteral("nBe"), "list code=-2004 total=0\n"},
    };
    int placed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const THostRun run = RunHost(env, {records, QStringLiteral("list"), c.layout});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QString::fromLatin1(c.out)) << run.err.toStdString();
        placed += QString::fromLatin1(c.out).contains("code=0") ? 1 : 0;
        // One confirmed page for every accepted array, none for a refused one.
        EXPECT_EQ(env.Site().RequestsTo("/pw_070_i.cgi").size(), placed);
    }
}

// A command's exit code, with its output in *out.
int RunCommand(const QString &program, const QStringList &args, const QProcessEnvironment &env, QString *out) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    *out = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(TolvaCHost, AHostBuiltAgainstTheInstalledFilesPlacesABet) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QString out;
    ASSERT_EQ(RunCommand(QStringLiteral(CMAKE_COMMAND),
                  {"--install", QStringLiteral(PROJECT_BINARY_DIR), "--component", "tolva", "--prefix", prefix.path()},
                  system, &out),
              0)
        << out.toStdString();
    const QString pcDir = prefix.filePath("lib/pkgconfig");
    ASSERT_TRUE(QFile::exists(pcDir + "/tolva.pc")) << out.toStdString();
    EXPECT_TRUE(QFile::exists(prefix.filePath("include/tolva.h")));
    // The versioned file, its SONAME link and the development link.
    EXPECT_TRUE(QFile::exists(prefix.filePath("lib/libtolva.so.1.0.0")));
    EXPECT_EQ(QFile::symLinkTarget(prefix.filePath("lib/libtolva.so.1")), prefix.filePath("lib/libtolva.so.1.0.0"));
    EXPECT_EQ(QFile::symLinkTarget(prefix.filePath("lib/libtolva.so")), prefix.filePath("lib/libtolva.so.1"));
    ASSERT_EQ(RunCommand("readelf", {"-d", prefix.filePath("lib/libtolva.so.1.0.0")}, system, &out), 0);
    EXPECT_TRUE(out.contains("Library soname: [libtolva.so.1]")) << out.toStdString();

    // Built as another program's developer builds it, nothing of the source tree in sight.
    QProcessEnvironment build = system;
    build.insert("PKG_CONFIG_PATH", pcDir);
    const QString host = prefix.filePath("host");
    const QString command = QStringLiteral("cc -std=c11 -o '%1' '%2' $(pkg-config --cflags --libs tolva) "
                                           "-Wl,-rpath,$(pkg-config --variable=libdir tolva) -pthread %3")
                                .arg(host, QStringLiteral(TOLVA_C_HOST_SOURCE), QStringLiteral(HOST_EXTRA_FLAGS));
    ASSERT_EQ(RunCommand("sh", {"-c", command}, build, &out), 0) << out.toStdString();
    ASSERT_EQ(RunCommand("pkg-config", {"--modversion", "tolva"}, build, &out), 0);
    EXPECT_EQ(out.trimmed(), "1.0.0");
    ASSERT_EQ(RunCommand("readelf", {"-d", host}, system, &out), 0);
    EXPECT_TRUE(out.contains("Shared library: [libtolva.so.1]")) << out.toStdString();

    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    const THostRun run = RunHost(env, {BetRecords(2).join(QString())}, host);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("code=0 total=300 ")) << run.out.toStdString();
    EXPECT_EQ(env.Site().RequestsTo("/pw_070_i.cgi").size(), 2);
}

} // namespace
