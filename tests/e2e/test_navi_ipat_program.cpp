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
#include <optional>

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


// What every vote of these tests stands on: the program's folder with the sample day, the
// end-of-vote message expected, the bridge's windows running their own loop, the stand-in
// site with the bridge port, and a JRA race with two horses.
class TIpatVoteGround {
protected:
    // salesClose: the site sells the sample day's races and stops at their post times, and
    // the race is one still on sale at the program's now.
    void Prepare(bool salesClose) {
        ASSERT_TRUE(sample_.IsValid());
        TestSupport::ExpectMessages(); // the end-of-vote message
        realModals_.emplace();         // the bridge's window runs its own loop
        bridge_.emplace(home_, salesClose ? sample_.JVLinkDir() : QString());
        ASSERT_TRUE(bridge_->IsValid()) << bridge_->error.toStdString();
        account_ = bridge_->site.Account();
        race_ = salesClose ? PickOpenJraRace(sample_.Day(), &h1_, &h2_) : E2E::PickJraRace(sample_.Day(), &h1_, &h2_);
        ASSERT_NE(race_, nullptr);
    }

    // One run of the program with one vote on the race (see RunOneVote), which must end well
    // with the navigator open.
    void Vote(const QString &pin, const std::function<void()> &beforeVote, const std::function<void()> &user) {
        bool reached = false, voted = false;
        const int code = RunOneVote(account_, pin, *race_, h1_, h2_, beforeVote, user, &reached, &voted);
        EXPECT_EQ(code, 0);
        ASSERT_TRUE(reached) << "the start-up did not end";
        ASSERT_TRUE(voted) << "the navigator did not open";
    }

    // The vote logs and journals of the program's folder.
    QStringList LoggedOrPending() const {
        return QDir(TohyoLog::Folder(home_.AppDir()))
            .entryList({QStringLiteral("ipat*"), QStringLiteral("pending-*")}, QDir::Files);
    }

    TIpatSite &Site() { return bridge_->site; }

    // The run showed one message box, with icon and every part in its text.
    static void ExpectOneMessage(QMessageBox::Icon icon, const QStringList &parts) {
        ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
        const auto &summary = TestSupport::Dialogs().messages.first();
        EXPECT_EQ(summary.icon, icon);
        for (const QString &part : parts)
            EXPECT_TRUE(summary.text.contains(part)) << summary.text.toStdString();
    }

    TestSupport::TTempHome home_;
    const E2E::TSampleDayFiles sample_;
    std::optional<TestSupport::TRealModals> realModals_;
    std::optional<TSiteAndBridge> bridge_;
    TIpatAccount account_;
    const TSampleRace *race_ = nullptr;
    int h1_ = 0, h2_ = 0;
};

class NaviIpatProgram : public ::testing::Test, protected TIpatVoteGround {
protected:
    void SetUp() override { Prepare(false); }
};

TEST_F(NaviIpatProgram, AJraBetFromTheCardThroughTheBridgeToTheSite) {
    const QDateTime now = E2E::Now();

    // The user in the bridge's confirmation window: a click on its send button where it is
    // drawn, then the window closed on the result page.
    int sendClicks = 0;
    QWidget *confirmOwner = nullptr;
    bool closed = false;
    const auto user = [&] {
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
    };
    ASSERT_NO_FATAL_FAILURE(Vote(account_.pin, [] {}, user));
    EXPECT_EQ(sendClicks, 1);
    EXPECT_TRUE(closed);
    EXPECT_NE(confirmOwner, nullptr); // owned by the main window

    // Exactly one send, of the page's 500 yen.
    const auto sends = Site().RequestsTo("/pw_070_i.cgi");
    ASSERT_EQ(sends.size(), 1);
    EXPECT_EQ(sends.at(0).Field("s"), QByteArray("500"));
    EXPECT_EQ(sends.at(0).Field("l"), QByteArray("500"));

    // The vote log holds exactly those two bets.
    const QString folder = TohyoLog::Folder(home_.AppDir());
    const QStringList logs = QDir(folder).entryList({QStringLiteral("ipat*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile file(folder + QLatin1Char('/') + logs.at(0));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = Sjis::Decode(file.readAll()).split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    const QString jyo = QStringLiteral("%1").arg(race_->course, 2, 10, QLatin1Char('0'));
    QStringList expected;
    for (const auto &[horse, units] : {std::pair{h1_, 3}, std::pair{h2_, 2}}) {
        const auto record = TohyoRecord({kDay, jyo, race_->number, 1, horse, 0, 0, units});
        ASSERT_TRUE(record.has_value());
        expected << CommaText::Join(TohyoLog::ChuoFields(*record, kDay, account_.inetId, 1, now));
    }
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("pending-*")}, QDir::Files).isEmpty());

    // The end-of-vote message, and no other box.
    QStringList texts;
    for (const auto &m : TestSupport::Dialogs().messages)
        texts << m.text;
    ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts.at(0).contains(QStringLiteral("購入した買い目：2点（合計500円）"))) << texts.at(0).toStdString();
}

// Each case runs the program once (a test each: the program ends on a termination request).
struct TClosedCase {
    const char *what;
    bool whileTotalWaits; // the post time passes while the total page waits, not before
    const char *code;
};

// The stand-in site sells the sample day's races and stops at their post times.
class NaviIpatClosedRace : public ::testing::TestWithParam<TClosedCase>, protected TIpatVoteGround {
protected:
    void SetUp() override { Prepare(true); }
};

TEST_P(NaviIpatClosedRace, ABetOnARaceWhosePostTimeHasPassedIsRefusedBySite) {
    const TClosedCase &c = GetParam();
    SCOPED_TRACE(c.what);
    TIpatSite &site = Site();
    const QDateTime started = QDateTime(kDay, race_->post).addSecs(60);

    // The user in the confirmation window: sends the total page (after the post time
    // in the second case), and closes the window once the site's answer is shown.
    bool closed = false;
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
    Vote(account_.pin, [&] {
            if (!c.whileTotalWaits)
                Clock::SetNow(started);
        }, user);
    Clock::SetNow(E2E::Now());
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(closed) << "the site's refusal was not shown";
    EXPECT_EQ(sendClicks, c.whileTotalWaits ? 1 : 0);

    // The site refused the bet page or the send and bought nothing.
    EXPECT_EQ(site.RequestsTo("/pw_050_i.cgi").size(), 1);
    EXPECT_EQ(site.RequestsTo("/pw_070_i.cgi").size(), c.whileTotalWaits ? 1 : 0);
    EXPECT_EQ(site.Balance().dayPurchase, 0);

    // Nothing in the vote log, no journal left, and the message tells the refusal.
    EXPECT_TRUE(LoggedOrPending().isEmpty());
    ExpectOneMessage(QMessageBox::Warning, {QStringLiteral("購入した買い目：0点（合計0円）"),
                                            QStringLiteral("全件が締切でした。発売中のレースか確かめて下さい。"),
                                            QString::fromUtf8(c.code)});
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

class NaviIpatRefused : public ::testing::TestWithParam<TRefusedCase>, protected TIpatVoteGround {
protected:
    void SetUp() override { Prepare(false); }
};

TEST_P(NaviIpatRefused, TheEndOfVoteMessageSaysWhyAndWhatToDo) {
    const TRefusedCase &c = GetParam();
    SCOPED_TRACE(c.what);

    // The user in the confirmation window: Esc, typed where the focus is, once the page of
    // bets is shown.
    bool escaped = false;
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
    const QString pin = !c.wrongPin ? account_.pin
                        : account_.pin == QStringLiteral("0000") ? QStringLiteral("1111")
                                                                 : QStringLiteral("0000");
    ASSERT_NO_FATAL_FAILURE(Vote(pin, [] {}, user));
    EXPECT_EQ(escaped, !c.wrongPin);

    // Nothing sent, nothing logged, and one message that says why.
    EXPECT_TRUE(Site().RequestsTo("/pw_070_i.cgi").isEmpty());
    EXPECT_TRUE(LoggedOrPending().isEmpty());
    ExpectOneMessage(c.icon, {QString::fromUtf8(c.says), QString::fromUtf8(c.code)});
}

INSTANTIATE_TEST_SUITE_P(
    AccountAndUser, NaviIpatRefused,
    ::testing::Values(TRefusedCase{"a wrong PIN", true, "（コード -12011）", QMessageBox::Warning, "「IPAT認証コード設定」で確かめて下さい。"},
                      TRefusedCase{"Esc in the confirmation window", false, "（コード -3100901）", QMessageBox::Information,
                                   "確認画面で投票を取り消しました。"}));

} // namespace
