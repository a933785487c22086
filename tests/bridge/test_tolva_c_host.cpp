// A C program without Qt and without a display places bets through libtolva.so in
// automatic mode against the stand-in site and gets one mark per bet, twice (the library
// makes its application object for each call); a call from a worker thread of such a host
// is refused before anything is sent, and the host still ends cleanly. The same host, built
// against the installed library with pkg-config, places a bet too.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "bridge/UnitIpatOpenPages.h"
#include "platform/FolderLock.h"
#include "platform/NotedAppend.h"
#include "tests/bridge/support/BridgeSite.h"
#include "tests/support/TinyDisk.h"

namespace {

using TestSupport::BetRecords;

struct THostRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out, err;
};

// Starts a host (not waiting for it).
std::unique_ptr<QProcess> StartHost(TestSupport::TBridgeSite &env, const QStringList &args,
                                    const QString &program = QStringLiteral(TOLVA_C_HOST), const QStringList &extraEnv = {}) {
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

    auto host = std::make_unique<QProcess>();
    host->setProcessEnvironment(e);
    host->start(program, args);
    return host;
}

// Waits for a started host.
THostRun FinishHost(QProcess &host) {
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

THostRun RunHost(TestSupport::TBridgeSite &env, const QStringList &args, const QString &program = QStringLiteral(TOLVA_C_HOST),
                 const QStringList &extraEnv = {}) {
    return FinishHost(*StartHost(env, args, program, extraEnv));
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

// The race (field 7 of its vote-log record, two digits) of a sent bet code: code
// character 6, a hexadecimal digit.
QString RaceOf(const QByteArray &code) {
    bool ok = false;
    const int race = code.mid(5, 1).toInt(&ok, 16);
    return ok ? QString::asprintf("%02d", race) : QString();
}

// The bytes of every in-flight record left.
QByteArray RecordBytes(const TestSupport::TBridgeSite &env) {
    QByteArray all;
    const QDir folder(env.AppDir() + "/IpatLog");
    for (const QString &name : folder.entryList({"sending-*.jnl"}, QDir::Files)) {
        QFile f(folder.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// Two hosts started at the same instant on the same clock (their records' time stamps
// equal to the millisecond, one vote log of the same second, one run log), round after
// round: every bet the site booked is in the vote logs exactly once or, not logged, in one
// record left for the user; none is lost, none doubled, and the shared run log holds whole
// entries only.
TEST(TolvaCHost, TwoHostsStartedAtTheSameInstantLogEveryBookedBetOnce) {
    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        auto first = StartHost(env, {TestSupport::BetRecord(5, 2 * round + 1, 1), "list", "B"});
        auto second = StartHost(env, {TestSupport::BetRecord(5, 2 * round + 2, 2), "list", "B"});
        const THostRun one = FinishHost(*first), two = FinishHost(*second);
        EXPECT_EQ(one.out, "list code=0 total=100\n") << one.err.toStdString();
        EXPECT_EQ(two.out, "list code=0 total=200\n") << two.err.toStdString();
    }
    QSet<QString> booked;
    QHash<QString, QByteArray> codeOf;
    for (const TIpatRequest &send : env.Site().RequestsTo("/pw_070_i.cgi")) {
        const QByteArray code = send.Field("01");
        booked.insert(RaceOf(code));
        codeOf.insert(RaceOf(code), code);
    }
    EXPECT_EQ(booked.size(), 2 * kRounds);
    const QByteArray records = RecordBytes(env);
    for (int race = 1; race <= 2 * kRounds; ++race) {
        const QString r = QString::asprintf("%02d", race);
        SCOPED_TRACE(r.toStdString());
        const int lines = VoteLogLines(env, r).size();
        if (!booked.contains(r))
            EXPECT_EQ(lines, 0);
        else if (lines == 0)
            EXPECT_TRUE(records.contains(codeOf.value(r))) << "booked, in no vote log and no record";
        else
            EXPECT_EQ(lines, 1);
    }
    // The run log both hosts share: whole entries, one time stamp each.
    const QRegularExpression stamp(QStringLiteral("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    QFile runLog(env.AppDir() + "/IpatLog/Ipat20261219_100000.txt");
    ASSERT_TRUE(runLog.open(QIODevice::ReadOnly));
    const QByteArray text = runLog.readAll();
    for (const QByteArray &line : text.split('\n')) {
        const QString decoded = QString::fromLatin1(line);
        EXPECT_LE(decoded.count(stamp), 1) << line.toStdString();
    }
    EXPECT_EQ(text.count("\x81\x5e\x88\xc8\x8f\xe3"), 2 * kRounds); // "／以上" ends each call
}

// A lock held by another process past the library's wait (the records' folder, or the vote
// logs' behind a long fold): the booked page is answered -3300897 with its records noted in
// its record, and the next call, the lock free, logs them once.
TEST(TolvaCHost, ALockHeldPastItsLimitKeepsTheBookedPageForTheNextCallWhichLogsItOnce) {
    const struct {
        const char *name;
        const char *folder;
        const char *lockFile;
    } cases[] = {{"the records' folder", "/IpatLog", "ipatlog.lock"}, {"the vote logs' folder", "/TohyoLog", "tohyolog.lock"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TBridgeSite env;
        ASSERT_TRUE(env.IsValid());
        const QString folder = env.AppDir() + c.folder;
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            const TFolderLock held(folder, QString::fromLatin1(c.lockFile), 1000);
            ASSERT_TRUE(held.Locked());
            const THostRun kept = RunHost(env, {kFirstBets, "list", "BB"}, QStringLiteral(TOLVA_C_HOST), {"HANAREI_LOCK_WAIT_MS=1500"});
            EXPECT_EQ(kept.out, "list code=-3300897 total=300\n") << kept.err.toStdString();
            const auto records = Records(env);
            ASSERT_EQ(records.size(), 1);
            EXPECT_TRUE(records.at(0).first) << "the booked page's records are noted in its record";
            EXPECT_TRUE(VoteLogLines(env, "01").isEmpty());
        }
        const THostRun next = RunHost(env, {kNextBets, "list", "B"});
        EXPECT_EQ(next.out, "list code=0 total=100\n") << next.err.toStdString();
        EXPECT_EQ(VoteLogLines(env, "01").size(), 1);
        EXPECT_EQ(VoteLogLines(env, "02").size(), 1);
        EXPECT_EQ(VoteLogLines(env, "11").size(), 1);
        EXPECT_TRUE(Records(env).isEmpty());
        EXPECT_EQ(RunHost(env, {kNextBets, "list", "B"}).out, "list code=0 total=100\n");
        EXPECT_EQ(VoteLogLines(env, "01").size(), 1);
    }
}

// Waits (a minute at most) until the site has had n requests to path.
bool WaitForRequests(TestSupport::TBridgeSite &env, const QByteArray &path, int n) {
    QElapsedTimer waited;
    waited.start();
    while (env.Site().RequestsTo(path).size() < n) {
        if (waited.elapsed() > 60000)
            return false;
        QThread::msleep(20);
    }
    return true;
}

QByteArray FileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The page the start would settle for a record it did not list.
IpatOpenPages::TOpenPage PageOf(const QString &record) {
    IpatOpenPages::TOpenPage page;
    page.path = record;
    page.kind = QStringLiteral("IPAT");
    page.voteLog = QStringLiteral("ipat261219100000.log");
    return page;
}

// A host's page is in flight (sent, the site holding its result page) while the program
// starts beside it: the start lists nothing of it, and settling it changes nothing,
// whatever the answer. Then the site answers, booking the page or refusing it, and the
// host ends as the site answered: the booked bets in the vote log exactly once and the
// host told 0, or nothing logged; no record left, nothing for a later start to ask.
TEST(TolvaCHost, APageInFlightIsItsHostsWhileTheProgramStartsBesideIt) {
    const struct {
        const char *name;
        IpatOpenPages::Answer answer;
        bool books;
    } cases[] = {
        {"answered bought, the site books", IpatOpenPages::Answer::Bought, true},
        {"answered bought, the site refuses", IpatOpenPages::Answer::Bought, false},
        {"answered not bought, the site books", IpatOpenPages::Answer::NotBought, true},
        {"answered not bought, the site refuses", IpatOpenPages::Answer::NotBought, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TBridgeSite env;
        ASSERT_TRUE(env.IsValid());
        env.Site().HoldPage(TIpatPage::Result, true);
        auto host = StartHost(env, {kFirstBets, "list", "BB"});
        ASSERT_TRUE(WaitForRequests(env, "/pw_070_i.cgi", 1)) << FinishHost(*host).err.toStdString();
        const auto records = Records(env);
        ASSERT_EQ(records.size(), 1);
        const QString record = env.AppDir() + "/IpatLog/" + records.at(0).second;
        const QByteArray before = FileBytes(record);

        EXPECT_TRUE(IpatOpenPages::List(env.AppDir()).isEmpty());
        QString error;
        EXPECT_EQ(IpatOpenPages::Settle(PageOf(record), c.answer, &error), IpatOpenPages::Settled::KeptOpen);
        EXPECT_EQ(FileBytes(record), before);
        EXPECT_TRUE(VoteLogLines(env, "01").isEmpty());

        if (!c.books)
            env.Site().SetPageMode(TIpatPage::Result, TPageMode::AllCancelled);
        env.Site().HoldPage(TIpatPage::Result, false);
        const THostRun run = FinishHost(*host);
        if (c.books) {
            EXPECT_EQ(run.out, "list code=0 total=300\n") << run.err.toStdString();
            EXPECT_EQ(VoteLogLines(env, "01").size(), 1);
            EXPECT_EQ(VoteLogLines(env, "02").size(), 1);
        } else {
            EXPECT_EQ(run.out, "list code=-3200805 total=0\n") << run.err.toStdString();
            EXPECT_TRUE(VoteLogLines(env, "01").isEmpty());
            EXPECT_TRUE(VoteLogLines(env, "02").isEmpty());
        }
        EXPECT_TRUE(Records(env).isEmpty());
        EXPECT_TRUE(IpatOpenPages::List(env.AppDir()).isEmpty());
        EXPECT_TRUE(QDir(env.AppDir() + "/IpatLog/settled").entryList(QDir::Files).isEmpty());
    }
}

// A host killed while its page waits for the site's answer holds nothing any more (the
// system let its lock go): the next start lists the page as one whose outcome is unknown,
// and settles it once as answered.
TEST(TolvaCHost, AHostKilledWithItsPageInFlightLeavesItToTheNextStart) {
    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    env.Site().HoldPage(TIpatPage::Result, true);
    auto host = StartHost(env, {kFirstBets, "list", "BB"});
    ASSERT_TRUE(WaitForRequests(env, "/pw_070_i.cgi", 1)) << FinishHost(*host).err.toStdString();
    EXPECT_TRUE(IpatOpenPages::List(env.AppDir()).isEmpty());
    host->kill();
    ASSERT_TRUE(host->waitForFinished(60000));
    const QList<IpatOpenPages::TOpenPage> pages = IpatOpenPages::List(env.AppDir());
    ASSERT_EQ(pages.size(), 1);
    EXPECT_FALSE(pages.at(0).confirmed);
    EXPECT_EQ(pages.at(0).yen, 300);
    EXPECT_EQ(pages.at(0).records.size(), 2);
    QString error;
    EXPECT_EQ(IpatOpenPages::Settle(pages.at(0), IpatOpenPages::Answer::Bought, &error), IpatOpenPages::Settled::Done)
        << error.toStdString();
    EXPECT_EQ(VoteLogLines(env, "01").size(), 1);
    EXPECT_EQ(VoteLogLines(env, "02").size(), 1);
    EXPECT_TRUE(Records(env).isEmpty());
    EXPECT_TRUE(IpatOpenPages::List(env.AppDir()).isEmpty());
    env.Site().HoldPage(TIpatPage::Result, false);
}

// Hostile files among the records (a link to /dev/zero, a huge file, garbage, a folder, a
// record whose note names a file that is no vote log), next to a record that is sound: a
// logging call, with its memory capped, moves each hostile one aside once and names it once
// in its run log, logs the sound one once, appends nothing to the other file, and places
// its own bet.
TEST(TolvaCHost, HostileRecordsAreMovedAsideOnceAndASoundOneStillSettles) {
    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    const QString ipatLog = env.AppDir() + "/IpatLog";
    const QString tohyoLog = env.AppDir() + "/TohyoLog";
    ASSERT_TRUE(QDir().mkpath(ipatLog) && QDir().mkpath(tohyoLog));
    const QString stem = ipatLog + "/sending-20261219090000000-1-";
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const auto record = [](const QString &file, const QByteArray &line) {
        NotedAppend::TNote note;
        note.file = file;
        note.bytes = line;
        return QByteArray("TOLVASENDING002,IPAT,20261219090000,pw_070_i.cgi,100,1,AB1*****,0\r\ncode\r\n"
                          "TOLVALOGGING002,DONE\r\n") + NotedAppend::Block(note);
    };
    const QByteArray sound = "VEDEVADE001,20261219,0001,09:00,00,20261219,05,03,0,1,x,0,1,AB1*****\r\n";
    ASSERT_TRUE(QFile::link("/dev/zero", stem + "1.jnl"));
    {
        QFile huge(stem + "2.jnl");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(4) * 1024 * 1024 * 1024));
    }
    ASSERT_TRUE(write(stem + "3.jnl", QByteArray("\xff\xfe garbage\r\n\0\0\0", 16)));
    ASSERT_TRUE(QDir().mkpath(stem + "4.jnl"));
    ASSERT_TRUE(write(stem + "5.jnl", record("torikomi.jnl", "VEDEVADE001,20261219,0001,09:00,00,20261219,05,04,x\r\n")));
    ASSERT_TRUE(write(tohyoLog + "/torikomi.jnl", "kept as it is\r\n"));
    ASSERT_TRUE(write(stem + "6.jnl", record("ipat261219090000.log", sound)));

    // The memory is capped: a reader that followed the link or read the huge file whole
    // would end the host.
#if defined(__SANITIZE_ADDRESS__)
    const QString cap; // the sanitizer's own limit below: its shadow needs the address space
#else
    const QString cap = QStringLiteral("ulimit -v 3000000;");
#endif
    const QStringList capped{"ASAN_OPTIONS=" + qEnvironmentVariable("ASAN_OPTIONS") + ":hard_rss_limit_mb=1536"};
    const THostRun run = FinishHost(*StartHost(env, {"-c", cap + " exec \"$0\" \"$@\"", QStringLiteral(TOLVA_C_HOST), kNextBets,
                                                     "list", "B"},
                                               "/bin/sh", capped));
    EXPECT_EQ(run.out, "list code=0 total=100\n") << run.exitCode << " " << run.err.toStdString();
    EXPECT_EQ(VoteLogLines(env, "03").size(), 1);
    EXPECT_EQ(VoteLogLines(env, "04").size(), 0);
    EXPECT_EQ(VoteLogLines(env, "11").size(), 1);
    QFile other(tohyoLog + "/torikomi.jnl");
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("kept as it is\r\n"));
    EXPECT_TRUE(QDir(ipatLog).entryList({"sending-*.jnl"}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    const QStringList aside = QDir(ipatLog + "/unreadable").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(aside.size(), 5) << aside.join(' ').toStdString();

    // A second call finds nothing more to move, and the run log named each one once.
    EXPECT_EQ(RunHost(env, {kNextBets, "list", "B"}).out, "list code=0 total=100\n");
    QFile runLog(ipatLog + "/Ipat20261219_100000.txt");
    ASSERT_TRUE(runLog.open(QIODevice::ReadOnly));
    const QByteArray text = runLog.readAll();
    for (int n = 1; n <= 5; ++n) {
        const QByteArray name = "sending-20261219090000000-1-" + QByteArray::number(n) + ".jnl \x81\xa8"; // "name →"
        EXPECT_EQ(text.count(name), 1) << n;
    }
    EXPECT_EQ(VoteLogLines(env, "03").size(), 1);
}

// A host's fixed array of bets: the bets of the leading run's pages are placed, each in the
// place of its element, and an empty or NULL element among them is an empty place that buys
// nothing; Total and the vote log hold exactly the bets placed. A bet past those pages, or
// with no bet before it to make a page, is refused before anything is sent.
TEST(TolvaCHost, AFixedArrayWithEmptySlotsPlacesItsBetsAndABetPastThePagesIsRefused) {
    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    const QString records = BetRecords(2).join(QString()); // race 01 for 100 yen, race 02 for 200
    struct Case {
        const char *name;
        QString layout;
        const char *out;
        QList<int> places; // the places of the bets in the page, "" when nothing is sent
    };
    const Case cases[] = {
        {"one bet and two empty slots", QStringLiteral("Bee"), "list code=0 total=100\n", {0}},
        {"one bet and 2,699 empty slots", QStringLiteral("B") + QString(2699, QLatin1Char('e')), "list code=0 total=100\n", {0}},
        {"two bets, an empty and a NULL slot", QStringLiteral("BBen"), "list code=0 total=300\n", {0, 1}},
        {"an empty slot between two bets", QStringLiteral("BeB"), "list code=0 total=300\n", {0, 2}},
        {"a NULL slot and an empty one between two bets", QStringLiteral("BneBe"), "list code=0 total=300\n", {0, 3}},
        {"a bet past the first page", QStringLiteral("B") + QString(49, QLatin1Char('e')) + QStringLiteral("B"),
         "list code=-2900 total=0\n", {}},
        {"a NULL slot before the first bet", QStringLiteral("nBe"), "list code=-2001 total=0\n", {}},
    };
    int sent = 0;
    qsizetype logged01 = 0, logged02 = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const THostRun run = RunHost(env, {records, QStringLiteral("list"), c.layout});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QString::fromLatin1(c.out)) << run.err.toStdString();
        // One confirmed page for every accepted array, none for a refused one.
        sent += c.places.isEmpty() ? 0 : 1;
        EXPECT_EQ(env.Site().RequestsTo("/pw_070_i.cgi").size(), sent);
        // Each bet in the page entry of its place, its place in its code; "0" in the others.
        if (!c.places.isEmpty()) {
            const QList<TIpatRequest> pages = env.Site().RequestsTo("/pw_050_i.cgi");
            ASSERT_FALSE(pages.isEmpty());
            const TIpatRequest &page = pages.last();
            for (int p = 0; p < 50; ++p) {
                const QByteArray entry = page.Field(QByteArray::number(p + 1).rightJustified(2, '0'));
                const int bet = int(c.places.indexOf(p));
                if (bet < 0) {
                    EXPECT_EQ(entry, "0") << p;
                } else {
                    EXPECT_EQ(entry.size(), 27) << p;
                    EXPECT_EQ(entry.mid(2, 2), QByteArray::number(p).rightJustified(2, '0')) << p;
                }
            }
        }
        // The vote log holds every bet placed, once.
        logged01 += c.places.size() >= 1 ? 1 : 0;
        logged02 += c.places.size() >= 2 ? 1 : 0;
        EXPECT_EQ(VoteLogLines(env, "01").size(), logged01);
        EXPECT_EQ(VoteLogLines(env, "02").size(), logged02);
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
