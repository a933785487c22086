// A C program without Qt and without a display places bets through libtolva.so in
// automatic mode against the stand-in site and gets one mark per bet, twice (the library
// makes its application object for each call); a call from a worker thread of such a host
// is refused before anything is sent, and the host still ends cleanly. The same host, built
// against the installed library with pkg-config, places a bet too.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/bridge/support/BridgeSite.h"
#include "tests/support/TinyDisk.h"

namespace {

using TestSupport::BetRecords;

struct THostRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out, err;
};

THostRun RunHost(TestSupport::TBridgeSite &env, const QStringList &args, const QString &program = QStringLiteral(TOLVA_C_HOST),
                 const QStringList &extraEnv = {}) {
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
    for (const QString &pair : extraEnv)
        e.insert(pair.section('=', 0, 0), pair.section('=', 1));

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

// The vote-log lines below the data folder whose race number (field 7) is race.
QStringList VoteLogLines(const TestSupport::TBridgeSite &env, const QString &race) {
    QStringList out;
    const QDir folder(env.AppDir() + "/TohyoLog");
    for (const QString &name : folder.entryList({"ipat*.log"}, QDir::Files)) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.trimmed().split(',').value(7) == race.toLatin1())
                out.append(QString::fromLatin1(line.trimmed()));
    }
    return out;
}

// The in-flight records left in the data folder: (holds noted vote-log records, path).
QList<std::pair<bool, QString>> Records(const TestSupport::TBridgeSite &env) {
    QList<std::pair<bool, QString>> out;
    const QDir folder(env.AppDir() + "/IpatLog");
    for (const QString &name : folder.entryList({"sending-*.jnl"}, QDir::Files)) {
        QFile f(folder.filePath(name));
        out.append({f.open(QIODevice::ReadOnly) && f.readAll().contains("TOLVALOGGING"), name});
    }
    return out;
}

// The sweep below kills a host's logging call at each of its first kSweepSteps file-changing
// steps, one case per step so that the cases spread over the cores.
constexpr int kSweepSteps = 16;
const QString kFirstBets = BetRecords(2).join(QString()); // races 01 and 02, 300 yen
const QString kNextBets = TestSupport::BetRecord(5, 11, 1); // race 11, 100 yen

// The sweep covers every step of a logging call: the page's record, the noting of its
// vote-log records, the vote log and the removal of the record are all steps.
TEST(TolvaCHost, TheKillSweepCoversEveryFileStepOfALoggingCall) {
    QTemporaryDir counts;
    const QString counted = counts.filePath("steps.txt");
    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    const THostRun run = RunHost(env, {kFirstBets, "list", "BB"}, QStringLiteral(TOLVA_C_HOST), {"HANAREI_COUNT_STEPS=" + counted});
    ASSERT_TRUE(run.out.contains("list code=0 total=300")) << run.out.toStdString() << run.err.toStdString();
    QFile stepsFile(counted);
    ASSERT_TRUE(stepsFile.open(QIODevice::ReadOnly));
    const QByteArray steps = stepsFile.readAll();
    EXPECT_LT(steps.count('\n'), kSweepSteps) << steps.toStdString();
    for (const char *step : {"rename " , "/IpatLog/sending-", "create ", "/TohyoLog/ipat", "remove "})
        EXPECT_TRUE(steps.contains(step)) << step << "\n" << steps.toStdString();
}

// A host's logging call killed before and after one file-changing step of the library,
// then another logging call: each bet the site booked is in the vote logs exactly once,
// or (killed between the send and the noting of its records) its page's record stays open
// for the user; never twice, and no noted record is left behind. A step past the call's
// last one kills nothing: the call ends as usual.
class TolvaCHostKill : public ::testing::TestWithParam<int> {};

TEST_P(TolvaCHostKill, EachBookedBetIsLoggedOnceOrLeftOpen) {
    const int n = GetParam();
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "killed after the step" : "killed before the step");
        TestSupport::TBridgeSite env;
        ASSERT_TRUE(env.IsValid());
        const QString kill = QString(after ? "HANAREI_KILL_AFTER_STEP=%1" : "HANAREI_KILL_AT_STEP=%1").arg(n);
        const THostRun killed = RunHost(env, {kFirstBets, "list", "BB"}, QStringLiteral(TOLVA_C_HOST), {kill});
        if (killed.status != QProcess::CrashExit) {
            EXPECT_TRUE(killed.out.contains("list code=0 total=300")) << killed.out.toStdString();
        }
        const bool booked = env.Site().RequestsTo("/pw_070_i.cgi").size() == 1;
        const THostRun next = RunHost(env, {kNextBets, "list", "B"});
        EXPECT_TRUE(next.out.contains("list code=0 total=100")) << next.out.toStdString() << next.err.toStdString();

        EXPECT_EQ(VoteLogLines(env, "11").size(), 1);
        const QStringList first = VoteLogLines(env, "01") + VoteLogLines(env, "02");
        const auto records = Records(env);
        for (const auto &record : records)
            EXPECT_FALSE(record.first) << "a noted record is left: " << record.second.toStdString();
        if (!booked) {
            EXPECT_TRUE(first.isEmpty()) << first.join('\n').toStdString();
        } else if (first.isEmpty()) {
            EXPECT_EQ(records.size(), 1) << "booked, not logged, and no open record";
        } else {
            EXPECT_EQ(first.size(), 2) << first.join('\n').toStdString();
            EXPECT_TRUE(records.isEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Step, TolvaCHostKill, ::testing::Range(1, kSweepSteps + 1));

// A host whose bets were placed while the vote-log folder is read-only is told so by its
// own code, with the total placed; its next call, the folder writable again, logs them once.
TEST(TolvaCHost, AHostIsToldWhenItsPlacedBetsCannotBeLogged) {
    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    TestSupport::TTinyDisk disk(env.AppDir() + "/TohyoLog", 64 * 1024);
    TINY_DISK_OR_SKIP(disk);
    ASSERT_TRUE(disk.SetReadOnly(true));
    const THostRun refused = RunHost(env, {kFirstBets, "list", "BB"});
    EXPECT_EQ(refused.out, "list code=-3300897 total=300\n") << refused.err.toStdString();
    EXPECT_EQ(Records(env).size(), 1);
    ASSERT_TRUE(disk.SetReadOnly(false));
    const THostRun next = RunHost(env, {kNextBets, "list", "B"});
    EXPECT_EQ(next.out, "list code=0 total=100\n") << next.err.toStdString();
    EXPECT_EQ(VoteLogLines(env, "01").size() + VoteLogLines(env, "02").size(), 2);
    EXPECT_EQ(VoteLogLines(env, "11").size(), 1);
    EXPECT_TRUE(Records(env).isEmpty());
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
