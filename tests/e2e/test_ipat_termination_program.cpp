// A termination request in each state of a JRA vote of the running program, whose bridge runs
// on the program's own platform layers: the access window waiting for the site, the
// confirmation window waiting for the user, and the wait for the result just after the send.
// In each the program ends within seconds and sends nothing after the request; a send in
// flight ends as an uncertain batch (its journal kept, the error log naming it) and is never
// sent again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <csignal>

#include "bridge/ClassTolvaSettings.h"
#include "data/ClassConfig.h"
#include "desk/app/FormMain.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/ClassTolvaPort.h"
#include "platform/Sjis.h"
#include "tests/e2e/support/ProgramHarness.h"
#include "tests/bridge/support/BridgeSite.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tools/ipat-site/IpatSite.h"

namespace {

enum class TVoteState { AccessWindowWaiting, ConfirmationWaiting, JustAfterTheSend };

struct TStateCase {
    const char *name;
    TVoteState state;
};

void PrintTo(const TStateCase &c, std::ostream *os) { *os << c.name; }

class IpatTerminationProgram : public ::testing::TestWithParam<TStateCase> {};

QWidget *VisibleWindow(const char *objectName) {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(objectName) && w->isVisible())
            return w;
    }
    return nullptr;
}

TEST_P(IpatTerminationProgram, EndsWithinSecondsAndSendsNothingAfterTheRequest) {
    const TVoteState state = GetParam().state;
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    TestSupport::ExpectMessages(); // none is shown once the program is asked to end

    TIpatSite site;
    QString error;
    ASSERT_TRUE(site.Start(home.AppDir() + QStringLiteral("/site-ca.pem"), 0, 0, &error)) << error.toStdString();
    // The site keeps the state: the top page or the result never comes.
    if (state == TVoteState::AccessWindowWaiting)
        site.SetPageMode(TIpatPage::Top, TPageMode::Hang);
    if (state == TVoteState::JustAfterTheSend)
        site.SetPageMode(TIpatPage::Result, TPageMode::Hang);
    TTolvaSettings settings = TestSupport::SiteSettings(site);
    settings.TimeoutSec = 60;
    ASSERT_TRUE(settings.Save(home.AppDir() + QStringLiteral("/tolva.ini")));
    const TIpatAccount account = site.Account();

    TTolvaIpatPort port([]() -> void * { return frmMain ? static_cast<QWidget *>(frmMain) : nullptr; });
    SetIpatBetPort(&port);
    const TestSupport::TRealModals realModals; // the bridge's windows run their own loops

    int h1 = 0, h2 = 0;
    const TSampleRace *picked = E2E::PickJraRace(sample.Day(), &h1, &h2);
    ASSERT_NE(picked, nullptr);

    bool signalled = false, sendClicked = false, watchdog = false;
    qsizetype requestsAtSignal = -1;
    QElapsedTimer sinceSignal;
    QTimer watch; // the test's eyes and hands inside the vote
    watch.setInterval(10);
    const auto terminate = [&] {
        signalled = true;
        requestsAtSignal = site.Requests().size();
        sinceSignal.start();
        std::raise(SIGTERM);
    };
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (signalled) {
            // A program that does not end is ended here, and the test fails.
            if (sinceSignal.elapsed() > 90000 && frmMain && !watchdog) {
                watchdog = true;
                frmMain->close();
            }
            return;
        }
        QWidget *browse = VisibleWindow("frmBrowse");
        auto *grp = browse ? browse->findChild<QGroupBox *>(QStringLiteral("grpTohyo")) : nullptr;
        const bool waitingForUser = grp && !grp->isHidden() && browse->isEnabled();
        switch (state) {
        case TVoteState::AccessWindowWaiting:
            if (VisibleWindow("frmIpatAccess") && !site.Requests().isEmpty())
                terminate();
            break;
        case TVoteState::ConfirmationWaiting:
            if (waitingForUser)
                terminate();
            break;
        case TVoteState::JustAfterTheSend:
            if (!sendClicked && waitingForUser) {
                sendClicked = true;
                browse->findChild<QPushButton *>(QStringLiteral("btnSendTohyo"))->click();
            } else if (sendClicked && site.RequestsTo("/pw_070_i.cgi").size() == 1) {
                terminate();
            }
            break;
        }
    });

    bool reached = false, voted = false;
    qint64 endedAfterMs = -1;
    const int code = E2E::RunProgramAfterStartUp([&] {
        Config->ActiveIpatCodes = {account.inetId, account.subscriberNo, account.pin, account.pars};
        Config->ActiveIpatSlot = 1;
        E2E::BetFromRaceList(picked->Key(), h1, h2);
        if (TfrmBakenNavi *navi = TfrmBakenNavi::Instance()) {
            E2E::TypeStake(navi, 0, QStringLiteral("300"));
            E2E::TypeStake(navi, 1, QStringLiteral("200"));
            watch.start();
            navi->btnTohyo->click();
            voted = true;
        }
        if (!signalled) // the vote ended before its state was reached: end all the same
            std::raise(SIGTERM);
    }, &reached);
    if (signalled)
        endedAfterMs = sinceSignal.elapsed();
    watch.stop();
    SetIpatBetPort(nullptr);
    const QList<TIpatRequest> requests = site.Requests();
    site.Stop();

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the start-up did not end";
    ASSERT_TRUE(voted) << "the navigator did not open";
    ASSERT_TRUE(signalled) << "the vote never reached its state";
    EXPECT_FALSE(watchdog) << "the program did not end after the request";
    EXPECT_LT(endedAfterMs, 30000); // the bridge's own time limit is 60 s
    // Nothing after the request.
    EXPECT_EQ(requests.size(), requestsAtSignal);
    qsizetype sends = 0;
    for (const TIpatRequest &r : requests)
        sends += r.path == "/pw_070_i.cgi";
    EXPECT_EQ(sends, state == TVoteState::JustAfterTheSend ? 1 : 0);

    // No certain bet to log; a send in flight keeps its journal and is named as uncertain.
    const QString folder = TohyoLog::Folder(home.AppDir());
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("ipat*.log")}, QDir::Files).isEmpty());
    const QStringList pending = QDir(folder).entryList({QStringLiteral("pending-*")}, QDir::Files);
    QFile log(home.AppDir() + QStringLiteral("/Log/Log") + E2E::kDay.toString(QStringLiteral("yyyyMMdd"))
              + QStringLiteral(".txt"));
    const QString errors = log.open(QIODevice::ReadOnly) ? Sjis::DecodeLossy(log.readAll()) : QString();
    if (state == TVoteState::JustAfterTheSend) {
        EXPECT_EQ(pending.size(), 1);
        EXPECT_TRUE(errors.contains(QStringLiteral("結果不確定"))) << errors.toStdString();
    } else {
        EXPECT_TRUE(pending.isEmpty()) << pending.join(' ').toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("結果不確定"))) << errors.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(States, IpatTerminationProgram,
                         ::testing::Values(TStateCase{"AccessWindowWaiting", TVoteState::AccessWindowWaiting},
                                           TStateCase{"ConfirmationWaiting", TVoteState::ConfirmationWaiting},
                                           TStateCase{"JustAfterTheSend", TVoteState::JustAfterTheSend}),
                         [](const ::testing::TestParamInfo<TStateCase> &info) { return std::string(info.param.name); });

} // namespace
