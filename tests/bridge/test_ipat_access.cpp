// The access window against the stand-in site: navigate-and-wait, the page tests, the
// time limit counted in polls, and the cancel that sticks.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "bridge/ClassTolvaSettings.h"
#include "bridge/FormIpatAccess.h"
#include "bridge/UnitIpatFunction.h"
#include "platform/browser/WebBrowser.h"
#include "tests/bridge/support/MemoryLog.h"
#include "tools/ipat-site/IpatSite.h"

namespace {

// The explicit length of 26 keeps the closing zero byte: 23 characters of text, then \n, \r and
// \0. Without it the array would stop before the zero.
const QByteArray kHtmlHeader("Content-Type: text/html\n\r\0", 26);
// Counted the same way: 47 characters of text and three closing bytes give 50.
const QByteArray kFormHeader("Content-Type: application/x-www-form-urlencoded\n\r\0", 50);

// Gives each test a fresh site on its own folder and an access window pointed at it. form_ is
// declared last, so it is destroyed before the log, settings and site it works with.
class IpatAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QString error;
        ASSERT_TRUE(site_.Start(dir_.filePath(QStringLiteral("ca.pem")), 0, 0, &error)) << error.toStdString();
        settings_.IpatHttpBaseUrl = site_.HttpBaseUrl();
        settings_.IpatHttpsBaseUrl = site_.HttpsBaseUrl();
        settings_.DepositHttpsBaseUrl = site_.DepositBaseUrl();
        settings_.CaFile = site_.CaFile();
        form_ = std::make_unique<TfrmIpatAccess>(settings_, log_);
        // Polls every 20 ms with a limit of 10000 ms, which is 500 polls: short steps for speed,
        // with ample room for a slow machine.
        form_->SetTimings(20, 10000, 0);
    }

    QTemporaryDir dir_;
    TIpatSite site_;
    TTolvaSettings settings_;
    TestSupport::TMemoryLog log_;
    std::unique_ptr<TfrmIpatAccess> form_;
};

TEST_F(IpatAccessTest, WalksTopAndLoginPagesAndTestsThem) {
    ASSERT_EQ(form_->NavigateAndWait(settings_.IpatHttpBaseUrl, 14, QString(), QByteArray(), kHtmlHeader), 0);
    EXPECT_TRUE(form_->DocDone());
    EXPECT_TRUE(form_->CheckBody(QStringLiteral("INET-ID 入力")));
    // The body test is case-sensitive.
    EXPECT_FALSE(form_->CheckBody(QStringLiteral("inet-id 入力")));
    EXPECT_TRUE(form_->CheckTitle(QStringLiteral("IPATログイン")));
    // One trailing space is enough to fail, so the title is compared whole and untrimmed.
    EXPECT_FALSE(form_->CheckTitle(QStringLiteral("IPATログイン ")));

    // The login post must carry the uh and g values of the page just loaded, so they are read
    // before the next navigation replaces that page.
    const TWebForm &top = form_->Browser().Document().Form(QStringLiteral("FORM1"));
    const QString body = QStringLiteral("inetid=") + site_.Account().inetId + QStringLiteral("&uh=") + top.Value(QStringLiteral("uh"))
                         + QStringLiteral("&g=") + top.Value(QStringLiteral("g"));
    ASSERT_EQ(form_->NavigateAndWait(settings_.IpatHttpsBaseUrl + QStringLiteral("pw_080_i.cgi"), 14, QString(),
                                     StrToPostData(body), kFormHeader),
              0);
    EXPECT_TRUE(form_->CheckBody(QStringLiteral("加入者情報 入力")));
    EXPECT_NO_THROW(form_->Browser().Document().Form(QStringLiteral("FORM3")));
    const auto posts = site_.RequestsTo("/pw_080_i.cgi");
    ASSERT_EQ(posts.size(), 1);
    // The site must receive the body byte for byte as it was built, with no further encoding on
    // the way.
    EXPECT_EQ(posts[0].body, body.toLatin1());
    EXPECT_TRUE(log_.Lines().isEmpty());
}

// A limit that is not a multiple of the interval rounds up: 350 / 100 gives 4 polls, not 3. The
// last case covers a whole day, 86400000 / 300 = 288000.
TEST(IpatAccessPolls, LimitInWholePolls) {
    EXPECT_EQ(TfrmIpatAccess::PollLimit(120 * 1000, TfrmIpatAccess::kPollMs), 400);
    EXPECT_EQ(TfrmIpatAccess::PollLimit(350, 100), 4);
    EXPECT_EQ(TfrmIpatAccess::PollLimit(86400 * 1000, 300), 288000);
}

TEST_F(IpatAccessTest, TimeLimitCountsWholePolls) {
    site_.SetPageMode(TIpatPage::Top, TPageMode::Hang);
    form_->SetTimings(100, 350, 0); // four polls
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(form_->NavigateAndWait(settings_.IpatHttpBaseUrl, 14, QString(), QByteArray(), kHtmlHeader), -2);
    // Four polls of 100 ms take at least 400 ms, although the limit asked for is 350.
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_TRUE(log_.Contains(QStringLiteral("レスポンス待ち時にタイムオーバー発生")));

    // A page that answers within the limit ends the wait normally.
    site_.SetPageMode(TIpatPage::Top, TPageMode::Delay, 100);
    // 2000 / 50 allows 40 polls, far more than the 100 ms delay needs.
    form_->SetTimings(50, 2000, 0);
    EXPECT_EQ(form_->NavigateAndWait(settings_.IpatHttpBaseUrl, 14, QString(), QByteArray(), kHtmlHeader), 0);
    EXPECT_TRUE(form_->CheckBody(QStringLiteral("INET-ID 入力")));
}

// A return of 0 means only that loading ended, not that the right page came. Callers therefore
// have to test the page after each wait.
TEST_F(IpatAccessTest, AnErrorPageCompletesTheWaitAndFailsThePageTest) {
    site_.SetPageMode(TIpatPage::Top, TPageMode::Http500);
    EXPECT_EQ(form_->NavigateAndWait(settings_.IpatHttpBaseUrl, 14, QString(), QByteArray(), kHtmlHeader), 0);
    EXPECT_FALSE(form_->CheckBody(QStringLiteral("INET-ID 入力")));
}

TEST_F(IpatAccessTest, CancelSticksForEveryLaterWait) {
    site_.SetPageMode(TIpatPage::Top, TPageMode::Hang);
    auto *cancel = form_->findChild<QPushButton *>(QStringLiteral("btnCancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
    // Fires while the wait below is running, so it also shows that the wait keeps handling events.
    // The hanging page ensures that the wait is still open at 150 ms.
    QTimer::singleShot(150, cancel, &QPushButton::click);
    EXPECT_EQ(form_->NavigateAndWait(settings_.IpatHttpBaseUrl, 14, QString(), QByteArray(), kHtmlHeader), -901);
    EXPECT_TRUE(form_->CancelFlag());

    // Later waits end at once and send nothing.
    site_.ResetPageModes();
    site_.ClearRequests();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(form_->NavigateAndWait(settings_.IpatHttpsBaseUrl + QStringLiteral("pw_080_i.cgi"), 14, QString(),
                                     QByteArray("inetid=AB12CD34"), kFormHeader),
              -901);
    // Well below the 10000 ms limit, so the call cannot have waited for a time-out.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(site_.RequestsTo("/pw_080_i.cgi").isEmpty());
    EXPECT_FALSE(form_->DocDone());
}

TEST_F(IpatAccessTest, WindowSitsAtTheBottomRightOfTheWorkAreaWithoutAnOwner) {
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("投票アクセス実行中 （お待ち下さい）"));
    EXPECT_EQ(form_->size(), QSize(394, 168));
    form_->show();
    // Placed after show, since the frame's size is reliable only once the window exists on screen.
    form_->PlaceOnOwner();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = form_->frameGeometry();
    // The frame is compared, not the client area, so title bar and borders must also fit inside
    // the work area.
    EXPECT_EQ(frame.right(), area.right());
    EXPECT_EQ(frame.bottom(), area.bottom());
}

TEST_F(IpatAccessTest, WindowIsCentredOnItsOwner) {
    QWidget owner;
    owner.setGeometry(100, 80, 900, 600);
    owner.show();
    // Declared after owner, so it is destroyed first and the owner never deletes a child that
    // lives on the stack.
    TfrmIpatAccess form(settings_, log_, &owner);
    form.show();
    form.PlaceOnOwner();
    // Two pixels in all, across and down together, leave room for rounding when odd sizes are
    // halved.
    EXPECT_LE((form.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
}

} // namespace
