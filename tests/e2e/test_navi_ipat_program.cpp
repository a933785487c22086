// A JRA bet in the running program: the program starts offscreen on a generated day with
// the stand-in IPAT site on 127.0.0.1; the card of a JRA race opens the navigator with two
// horses, stakes are typed, the navigator's vote button sends the rows through the vote
// sender and the program's bridge port (the bridge linked into the program) to the site, and
// the bridge's confirmation window is confirmed with its send button. The site holds exactly
// one send, and the program's vote log holds exactly the two bets the site accepted. A bet on a
// race whose post time has passed (before the bets are posted, or while the total page waits)
// is refused by the site and bought nowhere; the end-of-vote message says so. A wrong PIN and
// the user's Esc in the confirmation window buy nothing either: the message says why and
// what to do (a warning), or that the user cancelled (information).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>

#include "data/ClassConfig.h"
#include "desk/app/FormMain.h"
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/ClassTolvaPort.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"
#include "platform/ui/AdvGrid.h"
#include "tests/e2e/support/ProgramHarness.h"
#include "tests/bridge/support/BridgeSite.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiClick.h"
#include "tools/hanarei-sample/ClassSampleDay.h"
#include "tools/ipat-site/IpatSite.h"

namespace {

using E2E::kDay;

TEST(NaviIpatProgram, AJraBetFromTheCardThroughTheBridgeToTheSite) {
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    const TSampleDay &day = sample.Day();
    const QDateTime now = E2E::Now();
    TestSupport::ExpectMessages(); // the end-of-vote message

    // The stand-in site and the bridge's settings in the program's folder.
    TIpatSite site;
    QString error;
    ASSERT_TRUE(site.Start(home.AppDir() + QStringLiteral("/site-ca.pem"), 0, 0, &error)) << error.toStdString();
    ASSERT_TRUE(TestSupport::SiteSettings(site).Save(home.AppDir() + QStringLiteral("/tolva.ini")));
    const TIpatAccount account = site.Account();

    TTolvaIpatPort port([]() -> void * { return frmMain ? static_cast<QWidget *>(frmMain) : nullptr; });
    SetIpatBetPort(&port);
    const TestSupport::TRealModals realModals; // the bridge's window runs its own loop

    int h1 = 0, h2 = 0;
    const TSampleRace *picked = E2E::PickJraRace(day, &h1, &h2);
    ASSERT_NE(picked, nullptr);

    bool reached = false, voted = false;
    int sendClicks = 0;
    QWidget *confirmOwner = nullptr;
    QTimer confirm; // the bridge's confirmation window, inside the vote
    confirm.setInterval(10);
    bool closed = false;
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *grp = w->objectName() == QStringLiteral("frmBrowse") ? w->findChild<QGroupBox *>(QStringLiteral("grpTohyo"))
                                                                       : nullptr;
            auto *close = grp ? w->findChild<QPushButton *>(QStringLiteral("btnClose")) : nullptr;
            if (sendClicks == 1 && !closed && close && close->isEnabled() && w->isVisible() && w->isEnabled()) {
                closed = true; // the result page: the user closes the window
                close->click();
            } else if (sendClicks == 0 && grp && w->isVisible() && !grp->isHidden() && w->isEnabled()) {
                confirmOwner = w->parentWidget();
                ++sendClicks;
                // As a person sends it: a click where the button is drawn.
                QString why;
                if (!TestSupport::ClickWhereDrawn(w->findChild<QPushButton *>(QStringLiteral("btnSendTohyo")), &why)) {
                    ADD_FAILURE() << why.toStdString();
                    closed = true;
                    w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
                }
            }
        }
    });
    const int code = E2E::RunProgramAfterStartUp([&] {
        Config->ActiveIpatCodes = {account.inetId, account.subscriberNo, account.pin, account.pars};
        Config->ActiveIpatSlot = 1;
        E2E::BetFromRaceList(picked->Key(), h1, h2);
        if (TfrmBakenNavi *navi = TfrmBakenNavi::Instance()) {
            E2E::TypeStake(navi, 0, QStringLiteral("300"));
            E2E::TypeStake(navi, 1, QStringLiteral("200"));
            confirm.start();
            navi->btnTohyo->click();
            confirm.stop();
            voted = true;
        }
        std::raise(SIGTERM);
    }, &reached);
    SetIpatBetPort(nullptr);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the start-up did not end";
    ASSERT_TRUE(voted) << "the navigator did not open";
    EXPECT_EQ(sendClicks, 1);
    EXPECT_TRUE(closed);
    EXPECT_NE(confirmOwner, nullptr); // owned by the main window

    // Exactly one send, of the page's 500 yen.
    const auto sends = site.RequestsTo("/pw_070_i.cgi");
    ASSERT_EQ(sends.size(), 1);
    EXPECT_EQ(sends.at(0).Field("s"), QByteArray("500"));
    EXPECT_EQ(sends.at(0).Field("l"), QByteArray("500"));

    // The vote log holds exactly those two bets.
    const QString folder = TohyoLog::Folder(home.AppDir());
    const QStringList logs = QDir(folder).entryList({QStringLiteral("ipat*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile file(folder + QLatin1Char('/') + logs.at(0));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = Sjis::Decode(file.readAll()).split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    const QString jyo = QStringLiteral("%1").arg(picked->course, 2, 10, QLatin1Char('0'));
    QStringList expected;
    for (const auto &[horse, units] : {std::pair{h1, 3}, std::pair{h2, 2}}) {
        const auto record = TohyoRecord({kDay, jyo, picked->number, 1, horse, 0, 0, units});
        ASSERT_TRUE(record.has_value());
        expected << CommaText::Join(TohyoLog::ChuoFields(*record, kDay, account.inetId, 1, now));
    }
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("pending-*")}, QDir::Files).isEmpty());

    // The end-of-vote message, and no other box.
    QStringList texts;
    for (const auto &m : TestSupport::Dialogs().messages)
        texts << m.text;
    ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts.at(0).contains(QStringLiteral("購入した買い目：2点（合計500円）"))) << texts.at(0).toStdString();
    site.Stop();
}

// The first JRA race of the day still on sale at the program's now, and two of its running
// horses with win odds.
const TSampleRace *PickOpenJraRace(const TSampleDay &day, int *h1, int *h2) {
    for (const TSampleRace &race : day.Races()) {
        if (race.date != kDay || race.IsNAR() || race.post <= E2E::Now().time())
            continue;
        QList<int> horses;
        for (const TSampleRunner &r : race.runners)
            if (r.Runs() && race.odds.win.at(static_cast<size_t>(r.number - 1)) > 0)
                horses << r.number;
        if (horses.size() >= 2) {
            *h1 = horses.at(0);
            *h2 = horses.at(1);
            return &race;
        }
    }
    return nullptr;
}

// The stand-in site started, the bridge's settings in the program's folder pointing at it,
// and the program's bridge port installed, for the life of the object.
class TSiteAndBridge {
public:
    explicit TSiteAndBridge(const TestSupport::TTempHome &home, const QString &raceFolder = QString()) {
        ok_ = site.Start(home.AppDir() + QStringLiteral("/site-ca.pem"), 0, 0, &error);
        if (ok_ && !raceFolder.isEmpty())
            site.SetRaceFolder(raceFolder);
        ok_ = ok_ && TestSupport::SiteSettings(site).Save(home.AppDir() + QStringLiteral("/tolva.ini"));
        SetIpatBetPort(&port_);
    }
    ~TSiteAndBridge() {
        SetIpatBetPort(nullptr);
        site.Stop();
    }
    TSiteAndBridge(const TSiteAndBridge &) = delete;
    TSiteAndBridge &operator=(const TSiteAndBridge &) = delete;
    bool IsValid() const { return ok_; }

    TIpatSite site;
    QString error;

private:
    TTolvaIpatPort port_{[]() -> void * { return frmMain ? static_cast<QWidget *>(frmMain) : nullptr; }};
    bool ok_ = false;
};

// One run of the program with one vote: the account's codes with the given PIN, the card of
// race with horses h1 and h2 ticked, 300 and 200 yen typed, the vote button clicked;
// beforeVote runs just before the click, user every 10 ms while the vote waits. The program's
// exit code; *voted is false when the navigator did not open.
int RunOneVote(const TIpatAccount &account, const QString &pin, const TSampleRace &race, int h1, int h2,
               const std::function<void()> &beforeVote, const std::function<void()> &user, bool *reached, bool *voted) {
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, user);
    *voted = false;
    return E2E::RunProgramAfterStartUp([&] {
        Config->ActiveIpatCodes = {account.inetId, account.subscriberNo, pin, account.pars};
        Config->ActiveIpatSlot = 1;
        E2E::BetFromRaceList(race.Key(), h1, h2);
        if (TfrmBakenNavi *navi = TfrmBakenNavi::Instance()) {
            E2E::TypeStake(navi, 0, QStringLiteral("300"));
            E2E::TypeStake(navi, 1, QStringLiteral("200"));
            beforeVote();
            timer.start();
            navi->btnTohyo->click();
            timer.stop();
            *voted = true;
        }
        std::raise(SIGTERM);
    }, reached);
}

// Each case runs the program once (a test each: the program ends on a termination request).
struct TClosedCase {
    const char *what;
    bool whileTotalWaits; // the post time passes while the total page waits, not before
    const char *code;
};

class NaviIpatClosedRace : public ::testing::TestWithParam<TClosedCase> {};

TEST_P(NaviIpatClosedRace, ABetOnARaceWhosePostTimeHasPassedIsRefusedBySite) {
    const TClosedCase &c = GetParam();
    SCOPED_TRACE(c.what);
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    TestSupport::ExpectMessages(); // the end-of-vote message
    const TestSupport::TRealModals realModals; // the bridge's window runs its own loop

    // The stand-in site sells the sample day's races and stops at their post times.
    TSiteAndBridge bridge(home, sample.JVLinkDir());
    ASSERT_TRUE(bridge.IsValid()) << bridge.error.toStdString();
    TIpatSite &site = bridge.site;
    const TIpatAccount account = site.Account();

    int h1 = 0, h2 = 0;
    const TSampleRace *picked = PickOpenJraRace(sample.Day(), &h1, &h2);
    ASSERT_NE(picked, nullptr);
    const QDateTime started = QDateTime(kDay, picked->post).addSecs(60);

    // The user in the confirmation window: sends the total page (after the post time
    // in the second case), and closes the window once the site's answer is shown.
    bool reached = false, voted = false, closed = false;
    int sendClicks = 0;
    const auto user = [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QStringLiteral("frmBrowse") || !w->isVisible() || !w->isEnabled())
                continue;
            auto *grp = w->findChild<QGroupBox *>(QStringLiteral("grpTohyo"));
            auto *send = w->findChild<QPushButton *>(QStringLiteral("btnSendTohyo"));
            auto *close = w->findChild<QPushButton *>(QStringLiteral("btnClose"));
            auto *hint = w->findChild<QLabel *>(QStringLiteral("stbPanel1"));
            if (grp && send && !grp->isHidden() && send->isEnabled() && sendClicks == 0) {
                ++sendClicks;
                Clock::SetNow(started);
                QString why;
                EXPECT_TRUE(TestSupport::ClickWhereDrawn(send, &why)) << why.toStdString();
            } else if (close && hint && !closed && close->isEnabled()
                       && hint->text().startsWith(QStringLiteral("正常に処理されませんでした"))) {
                closed = true;
                close->click();
            }
        }
    };
    const int code = RunOneVote(account, account.pin, *picked, h1, h2, [&] {
            if (!c.whileTotalWaits)
                Clock::SetNow(started);
        }, user, &reached, &voted);
    Clock::SetNow(E2E::Now());
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the start-up did not end";
    ASSERT_TRUE(voted) << "the navigator did not open";
    EXPECT_TRUE(closed) << "the site's refusal was not shown";
    EXPECT_EQ(sendClicks, c.whileTotalWaits ? 1 : 0);

    // The site refused the bet page or the send and bought nothing.
    EXPECT_EQ(site.RequestsTo("/pw_050_i.cgi").size(), 1);
    EXPECT_EQ(site.RequestsTo("/pw_070_i.cgi").size(), c.whileTotalWaits ? 1 : 0);
    EXPECT_EQ(site.Balance().dayPurchase, 0);

    // Nothing in the vote log, no journal left, and the message tells the refusal.
    const QString folder = TohyoLog::Folder(home.AppDir());
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("ipat*"), QStringLiteral("pending-*")}, QDir::Files).isEmpty());
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    const auto &summary = TestSupport::Dialogs().messages.first();
    EXPECT_EQ(summary.icon, QMessageBox::Warning);
    for (const QString &part : {QStringLiteral("購入した買い目：0点（合計0円）"),
                                QStringLiteral("全件が締切でした。発売中のレースか確かめて下さい。"), QString::fromUtf8(c.code)})
        EXPECT_TRUE(summary.text.contains(part)) << summary.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(PostTimes, NaviIpatClosedRace,
                         ::testing::Values(TClosedCase{"the race started before the bets were posted", false, "コード -3100805"},
                                           TClosedCase{"the race started while the total page waited", true, "コード -3200805"}));

// A vote that buys nothing because of the account or the user: a wrong PIN (the site refuses
// the login) and a cancel with Esc in the confirmation window. Each case runs the program once.
struct TRefusedCase {
    const char *what;
    bool wrongPin; // else the user presses Esc when the page of bets is shown
    const char *code;
    QMessageBox::Icon icon;
    const char *says;
};

class NaviIpatRefused : public ::testing::TestWithParam<TRefusedCase> {};

TEST_P(NaviIpatRefused, TheEndOfVoteMessageSaysWhyAndWhatToDo) {
    const TRefusedCase &c = GetParam();
    SCOPED_TRACE(c.what);
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    TestSupport::ExpectMessages(); // the end-of-vote message
    const TestSupport::TRealModals realModals; // the bridge's window runs its own loop
    TSiteAndBridge bridge(home);
    ASSERT_TRUE(bridge.IsValid()) << bridge.error.toStdString();
    const TIpatAccount account = bridge.site.Account();
    int h1 = 0, h2 = 0;
    const TSampleRace *picked = E2E::PickJraRace(sample.Day(), &h1, &h2);
    ASSERT_NE(picked, nullptr);

    // The user in the confirmation window: Esc, typed where the focus is, once the page of
    // bets is shown.
    bool reached = false, voted = false, escaped = false;
    const auto user = [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *grp = w->objectName() == QStringLiteral("frmBrowse") ? w->findChild<QGroupBox *>(QStringLiteral("grpTohyo"))
                                                                       : nullptr;
            if (!escaped && grp && w->isVisible() && !grp->isHidden() && w->isEnabled()) {
                escaped = true;
                QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
            }
        }
    };
    const QString pin = !c.wrongPin ? account.pin
                        : account.pin == QStringLiteral("0000") ? QStringLiteral("1111")
                                                                : QStringLiteral("0000");
    const int code = RunOneVote(account, pin, *picked, h1, h2, [] {}, user, &reached, &voted);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the start-up did not end";
    ASSERT_TRUE(voted) << "the navigator did not open";
    EXPECT_EQ(escaped, !c.wrongPin);

    // Nothing sent, nothing logged, and one message that says why.
    EXPECT_TRUE(bridge.site.RequestsTo("/pw_070_i.cgi").isEmpty());
    const QString folder = TohyoLog::Folder(home.AppDir());
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("ipat*"), QStringLiteral("pending-*")}, QDir::Files).isEmpty());
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    const auto &summary = TestSupport::Dialogs().messages.first();
    EXPECT_EQ(summary.icon, c.icon);
    for (const QString &part : {QString::fromUtf8(c.says), QString::fromUtf8(c.code)})
        EXPECT_TRUE(summary.text.contains(part)) << summary.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    AccountAndUser, NaviIpatRefused,
    ::testing::Values(TRefusedCase{"a wrong PIN", true, "（コード -12011）", QMessageBox::Warning, "「IPAT認証コード設定」で確かめて下さい。"},
                      TRefusedCase{"Esc in the confirmation window", false, "（コード -3100901）", QMessageBox::Information,
                                   "確認画面で投票を取り消しました。"}));

} // namespace
