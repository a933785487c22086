// The account services against the stand-in site: the balance inquiry with its caches and
// page layouts, the inquiry menu and the instant deposit in the browse window (links,
// forms, hosts), and where the deposit's session values travel.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <gtest/gtest.h>

#include "bridge/ClassIpatSessionCache.h"
#include "bridge/FormBrowse.h"
#include "bridge/UnitIPAT.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/browser/WebBrowser.h"
#include "tests/bridge/support/BridgeSite.h"

namespace {

using TestSupport::TBridgeSite;

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(env_.IsValid()); }

    std::unique_ptr<TIPAT> Engine() {
        auto e = std::make_unique<TIPAT>();
        e->SetAccessTimings(10, 5000, 0);
        e->SetBrowseTimings(0, 30);
        return e;
    }
    int Zandaka(TIPAT &e) {
        const TIpatAccount a = site().Account();
        return e.GetZandaka(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars);
    }
    int Nyukin(TIPAT &e) {
        const TIpatAccount a = site().Account();
        return e.SokuPatNyukin(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars);
    }
    int Shokai(TIPAT &e) {
        const TIpatAccount a = site().Account();
        return e.BrowseShokai(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars);
    }
    TIpatSite &site() { return env_.Site(); }
    int Count(const char *path) { return static_cast<int>(site().RequestsTo(path).size()); }
    static QString Text(const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? Sjis::DecodeLossy(f.readAll()) : QString();
    }

    TBridgeSite env_{5};
};

// Waits until the window's browser holds a loaded page whose body shows marker.
bool WaitPage(TfrmBrowse &w, const QString &marker) {
    return QTest::qWaitFor([&] { return !w.Browser().Busy() && w.Browser().Document().BodyInnerHtml().contains(marker); },
                           10000);
}

void Close(TfrmBrowse &w) { w.findChild<QPushButton *>(QStringLiteral("btnClose"))->click(); }

TEST_F(AccountTest, BalanceLayouts) {
    struct Case {
        TBalanceLayout layout;
        int code;
        int dayPayout;
        const char *line;
    } cases[] = {
        {TBalanceLayout::Normal, 0, 2500, "残高取得に成功"},
        {TBalanceLayout::NoDayPayout, 0, 0, "残高取得に成功"},
        {TBalanceLayout::LimitWithoutTag, -22900, 0, "残高情報の値を読み取れません：購入限度額"},
        {TBalanceLayout::LabelOnLastLine, -22999, 0, "残高情報取得時に例外発生"},
    };
    site().SetBalance({123456, 7800, 2500, 598, 5990});
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        site().SetBalanceLayout(c.layout);
        auto e = Engine();
        QFile::remove(e->RunLog().FileName()); // the fixed clock gives every run the same file
        EXPECT_EQ(Zandaka(*e), c.code);
        const TIPAT::TZandaka &z = e->Zandaka();
        EXPECT_EQ(z.DayPayout, c.dayPayout);
        EXPECT_EQ(z.PurchaseLimit, c.code == 0 ? 123456 : 0);
        EXPECT_EQ(z.DayPurchase, c.code == 0 ? 7800 : 0);
        EXPECT_EQ(z.PurchasableCount, c.code == 0 ? 598 : 0);
        EXPECT_EQ(z.PurchasableBets, c.code == 0 ? 5990 : 0);
        const QString log = Text(e->RunLog().FileName());
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << log.toStdString();
        EXPECT_EQ(log.contains(QStringLiteral(" 残高照会OK")), c.code == 0);
    }
}

TEST_F(AccountTest, CachesSkipTheLoginAndTheMenu) {
    ASSERT_EQ(Zandaka(*Engine()), 0);
    EXPECT_EQ(Count("/"), 1);
    EXPECT_EQ(Count("/pw_890_i.cgi"), 1);
    EXPECT_EQ(Count("/pw_891_i.cgi"), 1);

    // The inquiry session goes straight to the balance page with the menu's values.
    site().ClearRequests();
    auto second = Engine();
    ASSERT_EQ(Zandaka(*second), 0);
    EXPECT_EQ(Count("/"), 0);
    EXPECT_EQ(Count("/pw_890_i.cgi"), 0);
    ASSERT_EQ(Count("/pw_891_i.cgi"), 1);
    EXPECT_EQ(site().RequestsTo("/pw_891_i.cgi").at(0).Field("g"), "g9s1");
    EXPECT_EQ(second->Zandaka().PurchaseLimit, 100000);

    // Without it, the main menu's values skip the login but not the inquiry menu.
    second->Cache().Clear(TIpatSessionCache::Shokai);
    site().ClearRequests();
    ASSERT_EQ(Zandaka(*Engine()), 0);
    EXPECT_EQ(Count("/"), 0);
    EXPECT_EQ(Count("/pw_890_i.cgi"), 1);
    EXPECT_EQ(Count("/pw_891_i.cgi"), 1);

    // A cached inquiry session the site refuses is dropped and the call logs in again
    // once (the cached menu values, refused as well, are dropped on the way).
    site().ExpireSession();
    site().ClearRequests();
    ASSERT_EQ(Zandaka(*Engine()), 0);
    EXPECT_EQ(Count("/"), 1);
    EXPECT_EQ(Count("/pw_891_i.cgi"), 2);
    site().ClearRequests();
    ASSERT_EQ(Zandaka(*Engine()), 0);
    EXPECT_EQ(Count("/"), 0) << "the new inquiry session is kept";
    EXPECT_EQ(Count("/pw_891_i.cgi"), 1);
}

TEST_F(AccountTest, FailedInquiryMenuGivesNoFigures) {
    site().SetPageMode(TIpatPage::InquiryMenu, TPageMode::MarkerMissing);
    auto e = Engine();
    EXPECT_EQ(Zandaka(*e), -14003);
    EXPECT_EQ(e->Zandaka().PurchaseLimit, 0);
    EXPECT_EQ(Count("/pw_891_i.cgi"), 0);
    EXPECT_TRUE(Text(e->RunLog().FileName()).contains(QStringLiteral("IPAT照会メニューへのアクセス失敗")));
    TIpatSessionCache cache(e->RunLog());
    cache.Load();
    const TIpatAccount a = site().Account();
    EXPECT_FALSE(cache.Valid(TIpatSessionCache::Shokai, a.inetId, a.subscriberNo, Clock::Now()));
}

TEST_F(AccountTest, DepositOpensTheConfiguredHostsPageAndItsFormWorks) {
    // The page names two deposit menus and its form points elsewhere: the deposit goes
    // to the first known path under the configured deposit address.
    site().SetDepositMenu({QStringLiteral("jraaccount2009"), QStringLiteral("jraaccount2036")},
                          site().HttpsBaseUrl() + QStringLiteral("elsewhere/"));
    QString title, done;
    env_.RunWindows(nullptr, [&](TfrmBrowse &w) {
        ASSERT_TRUE(WaitPage(w, QStringLiteral("入金額を入力してください。")));
        title = w.Browser().Document().Title();
        EXPECT_EQ(w.height(), 640);
        // The user types the amount and the PIN into the page's form and sends it.
        auto *amount = w.findChild<QLineEdit *>(QStringLiteral("kingaku"));
        auto *pin = w.findChild<QLineEdit *>(QStringLiteral("p"));
        ASSERT_TRUE(amount && pin);
        EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
        QTest::keyClicks(amount, QStringLiteral("5000"));
        QTest::keyClicks(pin, site().Account().pin);
        QPushButton *send = nullptr;
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->text() == u"入金指示")
                send = b;
        ASSERT_TRUE(send);
        send->click();
        if (WaitPage(w, QStringLiteral("入金指示を受け付けました")))
            done = w.Browser().Document().BodyInnerHtml();
        Close(w);
    });
    EXPECT_EQ(Nyukin(*Engine()), 0);
    EXPECT_EQ(title, QStringLiteral("即PAT入金"));
    EXPECT_TRUE(done.contains(QStringLiteral("5,000円")) || done.contains(QStringLiteral("5000円"))) << done.toStdString();
    EXPECT_EQ(site().Balance().purchaseLimit, 105000);

    const auto menus = site().RequestsTo("/deposit/jraaccount2036/menu");
    ASSERT_EQ(menus.size(), 1);
    QList<QByteArray> names;
    for (const auto &f : menus[0].Fields())
        names.append(f.first);
    EXPECT_EQ(names, (QList<QByteArray>{"nbc", "i", "nbf", "mpnf", "inetid", "uh", "u"}));
    const auto form = site().RequestsTo("/deposit/jraaccount2036/nyukin");
    ASSERT_EQ(form.size(), 1);
    EXPECT_EQ(form[0].Field("kingaku"), "5000");
    EXPECT_EQ(form[0].Field("p"), site().Account().pin.toLatin1());
    // The pressed button is sent, in the page's own charset, percent-encoded.
    EXPECT_EQ(QByteArray::fromPercentEncoding(form[0].Field("send")), Sjis::EncodeLossy(QStringLiteral("入金指示")));

    // u (it holds the PIN) went to the login page and the configured deposit host only.
    for (const TIpatRequest &r : site().Requests()) {
        if (r.Field("u").isEmpty())
            continue;
        EXPECT_TRUE(r.path == "/pw_020_i.cgi" || r.path.startsWith("/deposit/")) << r.path.toStdString();
    }
    EXPECT_TRUE(site().RequestsTo("/elsewhere/jraaccount2009/menu").isEmpty());

    // Success leaves no run log; nothing was cached.
    const QStringList logs = QDir(env_.AppDir() + QStringLiteral("/IpatLog")).entryList(QDir::Files);
    EXPECT_TRUE(logs.isEmpty()) << logs.join(u' ').toStdString();
}

// The deposit logs in for its page only: it neither reads the menu's inquiry and WIN5
// forms nor writes a cache group, so the session cache and the login marker files stay
// byte for byte what they were, and a menu without those forms is no obstacle.
TEST_F(AccountTest, DepositLeavesTheSessionCacheAndLoginFilesAsTheyWere) {
    const QDir dir(env_.AppDir());
    const QStringList names{QStringLiteral("tolvasetting.ini"), QStringLiteral("loginlog.dat"),
                            QStringLiteral("loginlogs.dat"), QStringLiteral("loginlogt.dat")};
    const auto snapshot = [&] {
        QMap<QString, QByteArray> files;
        for (const QString &name : names) {
            QFile f(dir.filePath(name));
            files.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>"));
        }
        return files;
    };
    const auto deposit = [&] {
        env_.RunWindows(nullptr, [](TfrmBrowse &w) {
            (void)WaitPage(w, QStringLiteral("入金額を入力してください。"));
            Close(w);
        });
        return Nyukin(*Engine());
    };
    // Nothing cached yet: the deposit leaves no cache behind.
    site().SetMenuServices(false);
    EXPECT_EQ(deposit(), 0);
    EXPECT_EQ(snapshot().value(names.first()), "<none>");

    // A balance inquiry caches its session; a host's login files lie beside it.
    site().SetMenuServices(true);
    ASSERT_EQ(Zandaka(*Engine()), 0);
    for (const QString &name : names.mid(1)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("host's own\r\n") > 0);
    }
    const QMap<QString, QByteArray> before = snapshot();
    ASSERT_NE(before.value(names.first()), "<none>");
    for (const bool services : {true, false}) {
        SCOPED_TRACE(services ? "menu with inquiry and WIN5 forms" : "menu without them");
        site().SetMenuServices(services);
        site().ClearRequests();
        EXPECT_EQ(deposit(), 0);
        EXPECT_EQ(Count("/deposit/jraaccount2036/menu"), 1);
        const QMap<QString, QByteArray> after = snapshot();
        for (const QString &name : names)
            EXPECT_TRUE(after.value(name) == before.value(name)) << name.toStdString() << " changed";
    }
}

TEST_F(AccountTest, DepositFailuresKeepTheRunLog) {
    struct Case {
        std::function<void(TIpatSite &)> arrange;
        int code;
        const char *line;
    } cases[] = {
        {[](TIpatSite &s) { s.SetPageMode(TIpatPage::Top, TPageMode::MarkerMissing); }, -11005, "ログインページへのアクセスに失敗"},
        {[](TIpatSite &s) { s.SetDepositMenu({}); }, -14003, "即PAT入金ページのアドレスがページにありません"},
        // A menu page without the deposit form: the exception is logged, then -900.
        {[](TIpatSite &s) { s.SetPageMode(TIpatPage::MainMenu, TPageMode::MarkerMissing); }, -900, "即PAT入金時に例外発生 …… "},
    };
    env_.RunWindows();
    for (const Case &c : cases) {
        site().ResetPageModes();
        site().SetDepositMenu({QStringLiteral("jraaccount2036")});
        c.arrange(site());
        auto e = Engine();
        const int windowsBefore = env_.WindowsShown();
        EXPECT_EQ(Nyukin(*e), c.code);
        EXPECT_EQ(env_.WindowsShown(), windowsBefore); // no deposit window without an address
        EXPECT_TRUE(Text(e->RunLog().FileName()).contains(QString::fromUtf8(c.line)));
    }
    EXPECT_EQ(Count("/deposit/jraaccount2036/menu"), 0);
}

TEST_F(AccountTest, InquiryMenuFollowsLinksSubmitsFormsAndStaysOnTheSite) {
    TIpatSite third;
    ASSERT_TRUE(third.Start(env_.AppDir() + QStringLiteral("/third-ca.pem")));
    QString guide, balance, refusedNote, afterRefusal;
    env_.RunWindows(nullptr, [&](TfrmBrowse &w) {
        ASSERT_TRUE(WaitPage(w, QStringLiteral("IPAT　照会メニュー")));
        TWebBrowser &b = w.Browser();
        // A link to another host opens nothing and says so.
        b.FollowLink(QUrl(third.HttpsBaseUrl()));
        QTest::qWait(200);
        refusedNote = w.findChild<QLabel *>(QStringLiteral("stbPanel1"))->text();
        afterRefusal = b.Document().BodyInnerHtml();
        // The guide link (GET), then back to the menu's form (POST of its fields).
        b.FollowLink(QUrl(QStringLiteral("pw_892_i.cgi")));
        if (WaitPage(w, QStringLiteral("ご利用ガイド")))
            guide = b.Document().Title();
        Close(w);
    });
    auto e = Engine();
    ASSERT_EQ(Shokai(*e), 0);
    EXPECT_TRUE(refusedNote.contains(QStringLiteral("開けません"))) << refusedNote.toStdString();
    EXPECT_TRUE(afterRefusal.contains(QStringLiteral("IPAT　照会メニュー")));
    EXPECT_TRUE(third.Requests().isEmpty());
    EXPECT_FALSE(guide.isEmpty());
    ASSERT_EQ(Count("/pw_892_i.cgi"), 1);
    EXPECT_EQ(site().RequestsTo("/pw_892_i.cgi").at(0).method, "GET");
    const QString log = Text(e->RunLog().FileName());
    EXPECT_TRUE(log.contains(QStringLiteral("照会メニュー表示OK")));
    EXPECT_TRUE(log.contains(QStringLiteral("照会画面ブラウズ")));

    // The menu's balance form, submitted from the window, shows the balance page.
    env_.RunWindows(nullptr, [&](TfrmBrowse &w) {
        ASSERT_TRUE(WaitPage(w, QStringLiteral("IPAT　照会メニュー")));
        QPushButton *send = nullptr;
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->objectName().startsWith(QStringLiteral("submit_0_")))
                send = b;
        ASSERT_TRUE(send) << "no submit button";
        send->click();
        if (WaitPage(w, QStringLiteral("IPAT　残高照会結果")))
            balance = w.Browser().Document().BodyInnerHtml();
        Close(w);
    });
    site().ClearRequests();
    ASSERT_EQ(Shokai(*Engine()), 0);
    EXPECT_EQ(Count("/"), 0); // the main-menu cache of the first call
    EXPECT_TRUE(balance.contains(QStringLiteral("100,000円")) || balance.contains(QStringLiteral("100000円")));
    const auto posts = site().RequestsTo("/pw_891_i.cgi");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].Field("g"), "g9s1");
}

} // namespace
