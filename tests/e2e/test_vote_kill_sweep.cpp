// A vote of the running program killed at every file-changing step from its journal to the
// journal's removal, on both paths: IPAT through the bridge's confirmation window against the
// stand-in site, and Rakuten against the NV-Link stand-in. After each kill the program starts
// again and the user settles what it asks as the service's own record says (the site's day
// purchase, the stand-in's votes.log); then the vote logs hold each bet the service booked
// exactly once, nothing it did not book, and no journal is left open.
//
// The program runs in a child process of this test (the test itself, with the child's case
// as filter), so that a kill point ends it as SIGKILL would: the kill-point seam of the one
// file-write routine (HANAREI_KILL_AT_STEP, HANAREI_KILL_AFTER_STEP), its steps counted
// first on a clean vote (HANAREI_COUNT_STEPS).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <unistd.h>

#include "data/ClassConfig.h"
#include "desk/app/FormMain.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/ClassTolvaPort.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"
#include "tests/bridge/support/BridgeSite.h"
#include "tests/e2e/support/ProgramHarness.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiClick.h"
#include "tools/ipat-site/IpatSite.h"

namespace {

using E2E::kDay;


// Fields 5 on (race, bet, stake, account) of each line of the vote logs matching pattern,
// sorted: what a bet is, without the time of writing.
QStringList LoggedBets(const QString &folder, const QString &pattern) {
    QStringList bets;
    for (const QString &name : QDir(folder).entryList({pattern}, QDir::Files, QDir::Name)) {
        for (const QString &line : E2E::CrLfLines(folder + QLatin1Char('/') + name))
            bets << CommaText::Split(line).mid(5).join(QLatin1Char(','));
    }
    bets.sort();
    return bets;
}

// The vote in the child: a JRA vote of 300 and 200 yen through the bridge's confirmation
// window (sent with a click where its button is drawn, closed on the result), or the local
// vote of two 300-yen win bets. Then the program ends.
void ChildVote(bool ipat, const QByteArray &raceKey, int h1, int h2, const QDateTime &votedAt) {
    bool reached = false;
    if (!ipat) {
        E2E::RunProgramAfterStartUp([&] {
            Clock::SetNow(votedAt);
            E2E::VoteTwoLocalWinBets(raceKey, h1, h2);
            Clock::SetNow(E2E::Now());
            std::raise(SIGTERM);
        }, &reached);
        return;
    }
    TTolvaIpatPort port([]() -> void * { return frmMain ? static_cast<QWidget *>(frmMain) : nullptr; });
    SetIpatBetPort(&port);
    const TestSupport::TRealModals realModals; // the bridge's window runs its own loop
    bool sent = false, closed = false;
    // The program dies while the window shows the site's result page, before it is closed.
    const bool dieOnResult = qEnvironmentVariableIsSet("HANAREI_SWEEP_DIE_ON_RESULT");
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *w = E2E::BridgeWindow();
        auto *grp = w ? w->findChild<QGroupBox *>(QStringLiteral("grpTohyo")) : nullptr;
        auto *close = w ? w->findChild<QPushButton *>(QStringLiteral("btnClose")) : nullptr;
        if (!sent && grp && !grp->isHidden()) {
            sent = true;
            QString why;
            if (!TestSupport::ClickWhereDrawn(w->findChild<QPushButton *>(QStringLiteral("btnSendTohyo")), &why))
                ADD_FAILURE() << why.toStdString();
        } else if (sent && !closed && close && close->isEnabled()) {
            if (dieOnResult)
                ::kill(::getpid(), SIGKILL);
            closed = true;
            close->click();
        }
    });
    E2E::RunProgramAfterStartUp([&] {
        const TIpatAccount account;
        Config->ActiveIpatCodes = {account.inetId, account.subscriberNo, account.pin, account.pars};
        Config->ActiveIpatSlot = 1;
        E2E::BetFromRaceList(raceKey, h1, h2);
        if (TfrmBakenNavi *navi = TfrmBakenNavi::Instance()) {
            E2E::TypeStake(navi, 0, QStringLiteral("300"));
            E2E::TypeStake(navi, 1, QStringLiteral("200"));
            user.start();
            navi->btnTohyo->click();
            user.stop();
        }
        std::raise(SIGTERM);
    }, &reached);
    SetIpatBetPort(nullptr);
}

// The child: a vote, or a start of the program that answers the settling question.
TEST(VoteKillSweep, DISABLED_Child) {
    const QByteArray mode = qgetenv("HANAREI_SWEEP_MODE");
    if (mode.isEmpty())
        GTEST_SKIP();
    Clock::SetNow(E2E::Now());
    TestSupport::ExpectMessages();
    TestSupport::Dialogs().answer = qgetenv("HANAREI_SWEEP_ANSWER") == "yes" ? QMessageBox::Yes : QMessageBox::No;
    if (mode == "start") {
        bool reached = false;
        E2E::RunProgramAfterStartUp([] { std::raise(SIGTERM); }, &reached);
        EXPECT_TRUE(reached);
        return;
    }
    ChildVote(qgetenv("HANAREI_SWEEP_PATH") == "ipat", qgetenv("HANAREI_SWEEP_RACE"),
              qEnvironmentVariableIntValue("HANAREI_SWEEP_H1"), qEnvironmentVariableIntValue("HANAREI_SWEEP_H2"),
              QDateTime::fromString(qEnvironmentVariable("HANAREI_SWEEP_AT"), Qt::ISODate));
}

struct TSweepCase {
    const char *name;
    bool ipat;
    int part;  // the kill points n with n % parts == part (a JRA run takes longer)
    int parts;
};

void PrintTo(const TSweepCase &c, std::ostream *os) { *os << c.name; }

class VoteKillSweep : public ::testing::TestWithParam<TSweepCase> {};

// One program's folder, day and service; the bets the service booked, as vote-log fields 5 on.
class TWorld {
public:
    explicit TWorld(bool ipat) : ipat_(ipat) {
        EXPECT_TRUE(sample_.IsValid());
        if (ipat_) {
            QString error;
            EXPECT_TRUE(site_.Start(home_.AppDir() + QStringLiteral("/site-ca.pem"), 0, 0, &error)) << error.toStdString();
            EXPECT_TRUE(TestSupport::SiteSettings(site_).Save(home_.AppDir() + QStringLiteral("/tolva.ini")));
            EXPECT_EQ(site_.Account().inetId, TIpatAccount().inetId);
            race_ = E2E::PickJraRace(sample_.Day(), &h1_, &h2_);
        } else {
            E2E::SetUpRakutenAccount(sample_.NVLinkDir());
            race_ = E2E::PickNarRace(sample_.Day(), &h1_, &h2_);
        }
        EXPECT_NE(race_, nullptr);
    }
    ~TWorld() { site_.Stop(); }

    // Runs the child in mode with one more variable; true when it was killed.
    bool Child(const char *mode, const QString &variable, const QString &value, bool yes = false) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // this folder, day and service
        env.insert(QStringLiteral("HANAREI_SWEEP_MODE"), QString::fromLatin1(mode));
        env.insert(QStringLiteral("HANAREI_SWEEP_PATH"), ipat_ ? QStringLiteral("ipat") : QStringLiteral("nar"));
        env.insert(QStringLiteral("HANAREI_SWEEP_RACE"), QString::fromLatin1(race_ ? race_->Key() : QByteArray()));
        env.insert(QStringLiteral("HANAREI_SWEEP_H1"), QString::number(h1_));
        env.insert(QStringLiteral("HANAREI_SWEEP_H2"), QString::number(h2_));
        env.insert(QStringLiteral("HANAREI_SWEEP_AT"), VotedAt().toString(Qt::ISODate));
        env.insert(QStringLiteral("HANAREI_SWEEP_ANSWER"), yes ? QStringLiteral("yes") : QStringLiteral("no"));
        if (!variable.isEmpty())
            env.insert(variable, value);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=VoteKillSweep.DISABLED_Child"), QStringLiteral("--gtest_also_run_disabled_tests")});
        EXPECT_TRUE(p.waitForFinished(240000));
        if (p.exitStatus() == QProcess::NormalExit) {
            const QByteArray out = p.readAllStandardOutput();
            EXPECT_EQ(p.exitCode(), 0) << out.right(3000).toStdString();
        }
        return p.exitStatus() == QProcess::CrashExit;
    }

    QStringList Booked() const {
        QStringList bets;
        if (ipat_) {
            if (site_.Balance().dayPurchase == 0)
                return {};
            EXPECT_EQ(site_.Balance().dayPurchase, 500);
            const QString jyo = QStringLiteral("%1").arg(race_->course, 2, 10, QLatin1Char('0'));
            for (const auto &[horse, units] : {std::pair{h1_, 3}, std::pair{h2_, 2}}) {
                const auto record = TohyoRecord({kDay, jyo, race_->number, 1, horse, 0, 0, units});
                bets << TohyoLog::ChuoFields(*record, kDay, TIpatAccount().inetId, 1, VotedAt()).mid(5).join(QLatin1Char(','));
            }
        } else {
            for (const QString &line : E2E::CrLfLines(sample_.NVLinkDir() + QStringLiteral("/rakuten/votes.log")))
                bets << TohyoLog::ChihoFields(line.section(QLatin1Char(','), 2), kDay, E2E::kRakutenUser, 1, VotedAt())
                            .mid(5)
                            .join(QLatin1Char(','));
        }
        bets.sort();
        return bets;
    }
    QStringList Logged() const { return LoggedBets(Folder(), ipat_ ? QStringLiteral("ipat*.log") : QStringLiteral("nar*.log")); }
    QStringList Journals() const { return QDir(Folder()).entryList({QStringLiteral("pending-*.jnl")}, QDir::Files); }

private:
    QString Folder() const { return TohyoLog::Folder(home_.AppDir()); }
    // The local vote goes five minutes before its race; the JRA race is still to run.
    QDateTime VotedAt() const {
        return ipat_ || !race_ ? E2E::Now() : QDateTime(kDay, race_->post).addSecs(-300);
    }

    bool ipat_;
    TestSupport::TTempHome home_;
    E2E::TSampleDayFiles sample_;
    TIpatSite site_;
    const TSampleRace *race_ = nullptr;
    int h1_ = 0, h2_ = 0;
};

TEST_P(VoteKillSweep, EachBookedBetIsLoggedOnceWhereverTheVoteDies) {
    const bool ipat = GetParam().ipat;
    QTemporaryDir scratch;

    // The steps of a clean vote, and the range from its journal to the journal's removal.
    const QString counted = scratch.filePath(QStringLiteral("steps"));
    int first = 0, last = 0;
    {
        const TWorld world(ipat);
        EXPECT_FALSE(world.Child("vote", QStringLiteral("HANAREI_COUNT_STEPS"), counted));
        ASSERT_EQ(world.Booked().size(), 2);
        EXPECT_EQ(world.Logged(), world.Booked());
        EXPECT_TRUE(world.Journals().isEmpty());
        QFile file(counted);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray &line : file.readAll().split('\n')) {
            const int n = line.split(' ').value(0).toInt();
            if (line.contains("/TohyoLog/.pending-") && first == 0)
                first = n;
            if (line.contains(" remove ") && line.contains("/TohyoLog/pending-"))
                last = n;
        }
    }
    ASSERT_GT(first, 0);
    ASSERT_GT(last, first);

    // Killed before each step of the range, and after its last: every point between two
    // steps, the send and the service's booking included.
    QList<QPair<QString, int>> points;
    for (int n = first; n <= last; ++n)
        points.append({QStringLiteral("HANAREI_KILL_AT_STEP"), n});
    points.append({QStringLiteral("HANAREI_KILL_AFTER_STEP"), last});
    int beforeTheBooking = 0, afterIt = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i % GetParam().parts != GetParam().part)
            continue;
        const auto &[variable, step] = points.at(i);
        SCOPED_TRACE(QStringLiteral("%1=%2").arg(variable).arg(step).toStdString());
        const TWorld world(ipat);
        EXPECT_TRUE(world.Child("vote", variable, QString::number(step)));
        const QStringList booked = world.Booked();
        ++(booked.isEmpty() ? beforeTheBooking : afterIt);
        // The next start, settled as the service's record says.
        EXPECT_FALSE(world.Child("start", QString(), QString(), !booked.isEmpty()));
        EXPECT_EQ(world.Logged().join(QLatin1Char('\n')).toStdString(), booked.join(QLatin1Char('\n')).toStdString());
        EXPECT_TRUE(world.Journals().isEmpty()) << world.Journals().join(QLatin1Char(' ')).toStdString();
    }
    // The sweep crossed the send.
    EXPECT_GT(beforeTheBooking, 0);
    EXPECT_GT(afterIt, 1);
}

// Killed while the bridge's window shows the site's result page: what the page said is in
// the journal already, so the next start logs the booked bets once as bought, though its
// user would answer "no" to a question.
TEST(VoteKilledOnTheResultPage, TheNextStartLogsTheBookedBetsOnce) {
    const TWorld world(true);
    EXPECT_TRUE(world.Child("vote", QStringLiteral("HANAREI_SWEEP_DIE_ON_RESULT"), QStringLiteral("1")));
    ASSERT_EQ(world.Booked().size(), 2);
    EXPECT_TRUE(world.Logged().isEmpty());
    ASSERT_EQ(world.Journals().size(), 1);
    EXPECT_FALSE(world.Child("start", QString(), QString(), false));
    EXPECT_EQ(world.Logged().join(QLatin1Char('\n')).toStdString(), world.Booked().join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(world.Journals().isEmpty()) << world.Journals().join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, VoteKillSweep,
                         // Each case a share of the points, so that every case stays well within the
                         // tests' time limit on a busy or small machine.
                         ::testing::Values(TSweepCase{"RakutenPart1of2", false, 0, 2}, TSweepCase{"RakutenPart2of2", false, 1, 2},
                                           TSweepCase{"IpatPart1of4", true, 0, 4}, TSweepCase{"IpatPart2of4", true, 1, 4},
                                           TSweepCase{"IpatPart3of4", true, 2, 4}, TSweepCase{"IpatPart4of4", true, 3, 4}),
                         [](const ::testing::TestParamInfo<TSweepCase> &info) { return std::string(info.param.name); });

} // namespace
