// The account services through libtolva.so's exports, as another program calls them: the
// balance in five out values with its run-log line, the failure leaving them 0, and the
// inquiry menu and the deposit page opened in the library's own window over the caller's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "bridge/tolva.h"
#include "platform/Sjis.h"
#include "tests/bridge/support/BridgeSite.h"

namespace {

using TestSupport::TBridgeSite;

// Runs the exports inside the test process against a local site: each test gets its own site and
// data folder from env_, passes that site's account codes to the library, then checks the out
// values, the run logs read back from disk and the requests the site received.
class AccountExportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qputenv("HANAREI_NOW", "2026-12-19 10:00:00"); }
    void SetUp() override { ASSERT_TRUE(env_.IsValid()); }

    // Owns the converted bytes, so a pointer taken from a member is good only while the Codes
    // object lives; the tests keep it in a local across their calls.
    struct Codes {
        QByteArray id, no, pin, pars;
    };
    Codes Account() {
        const TIpatAccount a = env_.Site().Account();
        return {a.inetId.toLatin1(), a.subscriberNo.toLatin1(), a.pin.toLatin1(), a.pars.toLatin1()};
    }
    // Joins the files directly inside IpatLog in no fixed order. A missing folder or an unopenable
    // file adds nothing, so a log that was never written shows up as a failed contains().
    QString RunLogs() {
        QString all;
        QDirIterator it(env_.AppDir() + QStringLiteral("/IpatLog"), QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += Sjis::DecodeLossy(f.readAll());
        }
        return all;
    }

    TBridgeSite env_{5};
};

TEST_F(AccountExportsTest, BalanceInFiveValuesAndItsRunLogLine) {
    env_.Site().SetBalance({1234567, 8800, 3100, 597, 5970});
    const Codes c = Account();
    // 77 is none of the expected results, so a value the call leaves untouched is noticed, here
    // and in the failing call below.
    int32_t v[5] = {77, 77, 77, 77, 77};
    ASSERT_EQ(IPATDLLGetZandaka(nullptr, c.id, c.no, c.pin, c.pars, &v[0], &v[1], &v[2], &v[3], &v[4]), 0);
    EXPECT_EQ(v[0], 1234567);
    EXPECT_EQ(v[1], 8800);
    EXPECT_EQ(v[2], 3100);
    EXPECT_EQ(v[3], 597);
    EXPECT_EQ(v[4], 5970);
    EXPECT_TRUE(RunLogs().contains(QStringLiteral("残高:1,234,567\r\n"))) << RunLogs().toStdString();

    // After a failed login: the code, all five 0, and the line with 0.
    QFile::remove(env_.AppDir() + QStringLiteral("/tolvasetting.ini"));
    // With the folder gone, whatever RunLogs() finds afterwards was written by the failing call.
    QDir(env_.AppDir() + QStringLiteral("/IpatLog")).removeRecursively();
    env_.Site().SetPageMode(TIpatPage::Top, TPageMode::MarkerMissing);
    for (int32_t &x : v)
        x = 77;
    EXPECT_EQ(IPATDLLGetZandaka(nullptr, c.id, c.no, c.pin, c.pars, &v[0], &v[1], &v[2], &v[3], &v[4]), -11005);
    for (int32_t x : v)
        EXPECT_EQ(x, 0);
    EXPECT_TRUE(RunLogs().contains(QStringLiteral("残高:0\r\n")));
}

TEST_F(AccountExportsTest, InquiryMenuAndDepositOpenInTheLibrarysWindowOverTheCaller) {
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    QStringList pages;
    QList<QWidget *> parents;
    QTimer poll;
    poll.setInterval(5);
    // The test runs no event loop of its own, so these ticks come from events handled inside the
    // two calls below.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != u"frmBrowse" || !w->isVisible())
                continue;
            auto *status = w->findChild<QWidget *>(QStringLiteral("stbPanel0"));
            const QString title = status ? status->property("text").toString() : QString();
            if (title.isEmpty())
                continue; // the page is still on its way
            // Title and parent are taken before the click, which may end the window.
            pages << title;
            parents << w->parentWidget();
            w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
        }
    });
    poll.start();
    const Codes c = Account();
    EXPECT_EQ(IPATDLLBrowseShokai(&owner, c.id, c.no, c.pin, c.pars), 0);
    EXPECT_EQ(IPATDLLSokuPatNyukin(&owner, c.id, c.no, c.pin, c.pars), 0);
    poll.stop();
    // Comparing whole lists also checks that each call showed one window, in call order.
    EXPECT_EQ(pages, (QStringList{QStringLiteral("JRA　IPAT"), QStringLiteral("即PAT入金")}));
    EXPECT_EQ(parents, (QList<QWidget *>{&owner, &owner}));
    EXPECT_EQ(env_.Site().RequestsTo("/pw_890_i.cgi").size(), 1);
    EXPECT_EQ(env_.Site().RequestsTo("/deposit/jraaccount2036/menu").size(), 1);
}

} // namespace
