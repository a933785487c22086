/*
 * Gives the vote tests a fixed time, accounts, bet lines, fake ports and helpers for child
 * processes and log files. SetUp creates the global Config and ErrorLog, then the link, gateway
 * and port, each built on the one before, and TearDown undoes this. The fake ports keep what they
 * were sent, and their hooks let a test act in the middle of a bet. Child processes work in the
 * parent's program folder, passed in an environment variable, so both see the same logs.
 */
#include "tests/desk/vote/support/VoteFixture.h"

#include "data/ClassErrorLog.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/FolderLock.h"
#include "platform/Sjis.h"
#include "platform/datalink/NVLink.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DialogRecorder.h"

#include <QDir>
#include <QFile>

namespace TestSupport {

const QDateTime kVoteNow(QDate(2024, 6, 2), QTime(14, 30, 5));
const QString kRakutenUser = QStringLiteral("runner77@example.jp");
const QString kRakutenPassword = QStringLiteral("Pa ss,\"w0rd");
const QString kRakutenPin = QStringLiteral("8642");
const TIpatCodes kIpatCodes{QStringLiteral("AB12CD34"), QStringLiteral("98765432"), QStringLiteral("5791"),
                            QStringLiteral("3468")};

QString NarLine(int units, int a, int b) {
    return *RakutenTohyoRecord({QDate(2024, 6, 2), QStringLiteral("44"), 11, 5, a, b, 0, units});
}

std::unique_ptr<TFolderLock> TFakeOpenPages::LockRecords(const QString &appDir, int waitMs) {
    // Without open pages there is nothing to lock, and the caller gets null.
    if (pages.isEmpty())
        return nullptr;
    const QString folder = appDir + QStringLiteral("/IpatLog");
    QDir().mkpath(folder);
    return std::make_unique<TFolderLock>(folder, QStringLiteral("fake.lock"), waitMs);
}

QList<TOpenPage> TFakeOpenPages::Finish(const QString &, const TFolderLock &, const TFolderLock &) {
    QList<TOpenPage> logged;
    // Walks a copy because the body removes entries from pages.
    for (const TOpenPage &page : QList<TOpenPage>(pages)) {
        // A page stays open unless it is readable, confirmed, has records and its log state can be
        // known.
        if (!page.Readable || page.LogUnknowable || !page.Confirmed || page.Records.isEmpty())
            continue;
        TOpenPage done = page;
        done.Logged = true;
        logged.append(done);
        settled.append({page.Path, true});
        pages.removeAll(page);
    }
    return logged;
}

QString JraLine(int units, int a) { return *TohyoRecord({QDate(2024, 6, 2), QStringLiteral("05"), 11, 1, a, 0, 0, units}); }

// Repeats the line for the same units, then pads with empty strings: n 2 and size 5 give two lines
// and three empty ones. A size below n cuts nothing.
QStringList Lines(const std::function<QString(int)> &line, int n, int units, int size) {
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines.append(line(units));
    while (lines.size() < size)
        lines.append(QString());
    return lines;
}

TIpatBetResult TFakeIpatPort::IpatBet(const TIpatCodes &codes, const QString &bets, int mode) {
    EXPECT_EQ(mode, 0);
    Sent.append(bets);
    CodesSent.append(codes);
    // Runs after the bet is noted and before the answer is picked, so the hook can see the bet and
    // still queue an answer.
    if (Before)
        Before();
    TIpatBetResult r;
    if (!Answers.isEmpty()) {
        r = Answers.takeFirst();
    } else {
        // With no queued answer every whole 72-character record is accepted. Two records of 1 and
        // 3 units give a Total of 400 and the Marks "00"; a shorter tail is ignored.
        for (qsizetype at = 0; at + 72 <= bets.size(); at += 72) {
            r.Total += TohyoRecordUnits(bets.mid(at, 72)) * 100;
            r.Marks += QLatin1Char('0');
        }
    }
    if (WhileResultShown) {
        // The result is handed over before the hook runs, thus before the caller gets it as a
        // return value.
        ResultRead(r);
        WhileResultShown();
    }
    return r;
}

TRakutenVoteResult TRaisingRakutenPort::RakutenTohyo(const QString &text) {
    const TRakutenVoteResult v = inner_.RakutenTohyo(text);
    // The inner port has already taken the bet when this throws, so the caller loses the answer
    // but not the bet. Calls count from 1, and later ones pass again.
    if (++calls_ == RaiseAt)
        throw std::runtime_error("connection lost");
    return v;
}

void TVoteTest::SetUp() {
    ASSERT_TRUE(home_.IsValid());
    // A test run in a child process works in its parent's program folder.
    if (!qEnvironmentVariableIsEmpty("HANAREI_VOTE_PARENT_HOME"))
        AppPaths::SetAppDir(qEnvironmentVariable("HANAREI_VOTE_PARENT_HOME"));
    Clock::SetNow(kVoteNow);
    ResetDialogs();
    Config = new TConfig;
    Config->Load();
    // Set after Load, so these codes and slots hold whatever was loaded.
    Config->ActiveIpatCodes = kIpatCodes;
    Config->ActiveIpatSlot = 2;
    Config->ActiveRakutenCodes = {kRakutenUser, kRakutenPassword, kRakutenPin};
    Config->ActiveRakutenSlot = 1;
    ErrorLog = new TErrorLog;
    fake_.AddAccount(kRakutenUser, kRakutenPassword, kRakutenPin, 10000000, 10000);
    link_ = fake_.CreateNVLink();
    gateway_ = std::make_unique<TRakutenGateway>(*link_);
    rakuten_ = std::make_unique<TRakutenGatewayPort>(*gateway_);
}

void TVoteTest::TearDown() {
    // Reverse order of creation: the port refers to the gateway, and the gateway to the link.
    rakuten_.reset();
    gateway_.reset();
    link_.reset();
    delete ErrorLog;
    ErrorLog = nullptr;
    delete Config;
    Config = nullptr;
    Clock::SetNow(QDateTime());
}

QString TVoteTest::TohyoDir() const { return TohyoLog::Folder(Config->AppDir); }

// Runs the named test in a child process with one extra variable and tells whether it was killed,
// not whether it passed.
bool TVoteTest::StartKilled(const QString &testName, const QString &variable, const QString &value) const {
    TChildProcess start(testName, {"HANAREI_VOTE_PARENT_HOME=" + Config->AppDir, variable + "=" + value});
    EXPECT_TRUE(start.Finish(120000));
    return start.Killed();
}

QList<QByteArray> TVoteTest::StartSteps(const QString &testName, const QString &file) const {
    // This run must reach its end, since a killed child would leave the list of steps short.
    EXPECT_FALSE(StartKilled(testName, "HANAREI_COUNT_STEPS", file));
    QFile steps(file);
    return steps.open(QIODevice::ReadOnly) ? steps.readAll().trimmed().split('\n') : QList<QByteArray>();
}

void TVoteTest::HoldTheVoteLogsUntilReleased() const {
    QDir().mkpath(TohyoDir());
    TFolderLock lock(TohyoDir());
    ASSERT_TRUE(lock.Locked());
    // Said only once the lock is held, so a parent that waits for it knows the folder is taken.
    // The lock goes when the function returns.
    TChildProcess::Say("held");
    TChildProcess::WaitForFile(Config->AppDir + "/release");
}

QStringList TVoteTest::Files(const QString &pattern) const {
    return QDir(TohyoDir()).entryList({pattern}, QDir::Files, QDir::Name);
}

QStringList TVoteTest::FileLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n")) << path.toStdString();
    QStringList lines = Sjis::Decode(bytes).split(QStringLiteral("\r\n"));
    // Each line ends in CR LF, so the split leaves an empty last entry: two lines give three
    // parts. For an empty file this leaves no lines.
    lines.removeLast();
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'))) << path.toStdString();
    return lines;
}

QString TVoteTest::LogText() const { return ErrorLog->Lines.join(QLatin1Char('\n')); }

} // namespace TestSupport
