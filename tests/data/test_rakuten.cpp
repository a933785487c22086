// The Rakuten betting gateway: login retry, vote with the balance figures, deposit, and
// that the account codes reach the component only.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRakuten.h"
#include "platform/Clock.h"
#include "platform/datalink/LinkComponent.h"
#include "platform/datalink/LinkError.h"
#include "platform/datalink/NVLink.h"
#include "tests/support/DialogRecorder.h"
#include "tests/platform/support/FakeLink.h"
#include "tests/data/support/RakutenBetLine.h"
#include "tests/support/TempHome.h"

using TestSupport::TFakeLink;
using TestSupport::TFakeVoteAnswer;

namespace {

const QDate kToday(2024, 6, 2);
const QString kUser = QStringLiteral("user01");
const QString kPassword = QStringLiteral("s3cret-Passw0rd");
const QString kPin = QStringLiteral("8642");

QString BetLine(int stake) { return TestSupport::RakutenBetLine(stake); }

class Rakuten : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.IsValid());
        Clock::SetNow(QDateTime(kToday, QTime(14, 30)));
        TestSupport::ResetDialogs();
        Config = new TConfig;
        Config->Load();
        Config->AutoZandakaKanri = true;
        Config->ActiveRakutenCodes = {kUser, kPassword, kPin};
        ErrorLog = new TErrorLog;
        fake_.AddAccount(kUser, kPassword, kPin, 1000, 10, 5000);
        link_ = fake_.CreateNVLink();
        gateway_ = std::make_unique<TRakutenGateway>(*link_, [] { return qintptr(4711); });
    }
    void TearDown() override {
        gateway_.reset();
        delete ErrorLog;
        ErrorLog = nullptr;
        delete Config;
        Config = nullptr;
    }
    QString Log() const { return ErrorLog->Lines.join(QLatin1Char('\n')); }

    TestSupport::TTempHome home_;
    TFakeLink fake_;
    std::unique_ptr<TNVLink> link_;
    std::unique_ptr<TRakutenGateway> gateway_;
};

TEST_F(Rakuten, LoginRetriesOnceAfterAnOpenLogin) {
    // -202 twice: one logout in between, and the second answer is the result.
    fake_.Answers("Login", {-202, -202});
    EXPECT_EQ(gateway_->Login(), -202);
    EXPECT_EQ(fake_.Calls(), QStringList({"Login(user01)", "Logout()", "Login(user01)"}));
    EXPECT_EQ(link_->OwnerWindowHandle(), 4711);

    // A login still open in the service: logged out and in again.
    fake_.ClearCalls();
    EXPECT_EQ(gateway_->Login(), 0);
    EXPECT_EQ(gateway_->Login(), 0);
    EXPECT_EQ(fake_.Calls(), QStringList({"Login(user01)", "Login(user01)", "Logout()", "Login(user01)"}));

    // A refused login is only returned; nothing is logged.
    gateway_->Logout();
    Config->ActiveRakutenCodes.Password = QStringLiteral("wrong");
    EXPECT_EQ(gateway_->Login(), -301);
    EXPECT_TRUE(ErrorLog->Lines.isEmpty()) << Log().toStdString();
}

// The balance figures are the voting path's: it updates them after the batch's bets are in
// the vote log (desk/vote). The gateway's vote reports and logs, and saves nothing.
TEST_F(Rakuten, AVoteReportsItsFiguresAndSavesNothing) {
    struct Case {
        const char *name;
        int code, amount;
        bool errorLine;
    };
    const Case cases[] = {
        {"accepted", 0, 300, false},
        {"error code, yet bought", -10900, 500, true},
        {"nothing bought", -10800, 0, true},
    };
    Config->AutoZandakaKanri = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ErrorLog->Lines.clear();
        Config->NARLatestKanriDate = kToday.addDays(-3);
        Config->NARLatestKonyuKingaku = 9999;
        fake_.QueueVote({c.code, c.amount, 7, 4200, "01"});
        ASSERT_EQ(gateway_->Login(), 0);

        int amount = -1, count = -1, limit = -1;
        QString marks;
        EXPECT_EQ(gateway_->Vote(BetLine(3) + BetLine(2), amount, count, limit, marks), c.code);
        EXPECT_EQ(amount, c.amount);
        EXPECT_EQ(count, 7);
        EXPECT_EQ(limit, 4200);
        EXPECT_EQ(marks, "01");
        EXPECT_EQ(fake_.LastPin(), kPin);
        EXPECT_EQ(Config->NARLatestKanriDate, kToday.addDays(-3));
        EXPECT_EQ(Config->NARLatestKonyuKingaku, 9999);
        EXPECT_EQ(Log().contains(QStringLiteral("楽天投票エラー エラーコード=") + QString::number(c.code)), c.errorLine);
        gateway_->Logout();
    }
}

// NV-Link that accepts the vote and then fails the call (as a component can fail while
// handing back its results).
class TRaisingAfterVote : public TNVLink {
public:
    explicit TRaisingAfterVote(std::unique_ptr<TNVLink> inner) : inner_(std::move(inner)) {}
    int Vote(const QString &pin, const QString &text, int flag, int &amount, int &count, int &limit,
             QString &marks) override {
        inner_->Vote(pin, text, flag, amount, count, limit, marks);
        throw LinkError(QStringLiteral("Vote"), QStringLiteral("lost connection of ") + kUser + QStringLiteral("/") +
                                                    kPassword + QStringLiteral(" pin ") + kPin);
    }
    int Login(const QString &u, const QString &p) override { return inner_->Login(u, p); }
    int Logout() override { return inner_->Logout(); }
    int Deposit() override { return inner_->Deposit(); }
    void SetOwnerWindowHandle(qintptr h) override { inner_->SetOwnerWindowHandle(h); }
    qintptr OwnerWindowHandle() const override { return inner_->OwnerWindowHandle(); }
    // Not used by the gateway.
    int NVInit(const QString &) override { return 0; }
    int NVOpen(const QString &, const QString &, int, int &, int &, QString &) override { return 0; }
    int QueryDownloadedCount() override { return 0; }
    int NVRead(QByteArray &, int &, QString &) override { return 0; }
    int SkipFile() override { return 0; }
    int NVRTOpen(const QString &, const QString &) override { return 0; }
    int NVClose() override { return 0; }
    int ShowPropertyDialog() override { return 0; }
    int SaveFukuBitmap(const QByteArray &, const QString &) override { return 0; }
    QString ComponentVersion() const override { return QStringLiteral("0420"); }
    qint64 TotalDataSize() const override { return 0; }
    qint64 FileDataSize() const override { return 0; }

private:
    std::unique_ptr<TNVLink> inner_;
};

TEST_F(Rakuten, AVoteThatRaisesAfterBuyingKeepsItsFiguresAndMarks) {
    TestSupport::ExpectMessages();
    TRaisingAfterVote raising(fake_.CreateNVLink());
    TRakutenGateway gateway(raising);
    ASSERT_EQ(gateway.Login(), 0);
    TRakutenVoteResult v;
    ASSERT_NO_THROW(v = gateway.Vote(BetLine(3) + BetLine(0)));
    EXPECT_EQ(v.Code, -999);
    EXPECT_EQ(v.Amount, 300);
    EXPECT_EQ(v.Marks, "01");
    EXPECT_EQ(v.Limit, 700);
    EXPECT_EQ(fake_.Placed().size(), 1);
    // The figures are the voting path's; the failure is logged without the account.
    EXPECT_EQ(Config->NARLatestKonyuKingaku, 0);
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("エラー : -999"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("楽天投票エラー エラーコード=-999")));
    EXPECT_TRUE(log.contains(QStringLiteral("lost connection of *****")));
    for (const QString &secret : {kUser, kPassword, kPin}) {
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
        for (const auto &m : TestSupport::Dialogs().messages)
            EXPECT_FALSE(m.text.contains(secret)) << secret.toStdString();
    }
}

TEST_F(Rakuten, EveryRoutineTurnsARaisedCallIntoMinus999) {
    TestSupport::ExpectMessages();
    for (const char *op : {"Login", "Logout", "Vote", "Deposit"}) {
        SCOPED_TRACE(op);
        TFakeLink fake;
        fake.AddAccount(kUser, kPassword, kPin, 1000);
        fake.ThrowAt(op);
        auto link = fake.CreateNVLink();
        TRakutenGateway gateway(*link);
        int result = 0;
        ASSERT_NO_THROW(result = QString(op) == "Login"    ? gateway.Login()
                                 : QString(op) == "Logout" ? gateway.Logout()
                                 : QString(op) == "Vote"   ? gateway.Vote(BetLine(1)).Code
                                                           : gateway.Deposit());
        EXPECT_EQ(result, -999);
    }
}

TEST_F(Rakuten, DepositLogsInAndOutAroundTheDeposit) {
    // A vote kept its login open: the deposit's logout ends it, so the flag must go too or
    // the next vote would skip its login and fail.
    TestSupport::ExpectMessages(); // the deposit window's own messages
    const TestSupport::TDepositWindowOk window(kPin);
    ASSERT_EQ(gateway_->Login(), 0);
    Config->RakutenLoginOpen = true;
    Config->RakutenLoginCodes = Config->ActiveRakutenCodes;
    fake_.ClearCalls();
    EXPECT_EQ(gateway_->Deposit(), 0);
    EXPECT_EQ(fake_.Calls(), QStringList({"Login(user01)", "Logout()", "Login(user01)", "Deposit()", "Logout()"}));
    EXPECT_EQ(fake_.Balance(kUser).limit, 6000);
    EXPECT_FALSE(Config->RakutenLoginOpen);
    EXPECT_FALSE(Config->IsRakutenCodeChanged());
    EXPECT_EQ(gateway_->Vote(BetLine(1)).Code, -10100) << "the service sees no login after the deposit";

    // No account set: the login fails, the deposit is still asked for, and the logout follows.
    fake_.ClearCalls();
    Config->ActiveRakutenCodes.Clear();
    EXPECT_EQ(gateway_->Deposit(), -10100);
    EXPECT_EQ(fake_.Calls(), QStringList({"Login()", "Deposit()", "Logout()"}));
}

// Every file written while logging in, voting (accepted, refused, failed), depositing and
// saving: neither the password nor the PIN may be in any of them. The one exception is the
// stand-in's own account file.
TEST(RakutenFiles, NoFileOfOursHoldsThePasswordOrPin) {
    TestSupport::ExpectMessages();
    TestSupport::TTempHome home;
    ASSERT_TRUE(home.IsValid());
    qunsetenv("HANAREI_NVLINK_DIR"); // the stand-in's root below the application folder
    Clock::SetNow(QDateTime(kToday, QTime(14, 30)));
    const QString root = home.AppDir() + QStringLiteral("/components/nvlink");
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(root + "/" + name).absolutePath());
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put("link.ini", "[faults]\r\nVote@3 = throw\r\n");
    put("rakuten/accounts.ini", "[" + kUser.toLatin1() + "]\r\npassword=" + kPassword.toLatin1() +
                                    "\r\npin=" + kPin.toLatin1() + "\r\n");
    put("rakuten/balance.ini", "[" + kUser.toLatin1() + "]\r\nlimit=1000\r\ncount=10\r\n");
    ASSERT_TRUE(TConfig::WriteAccountValue(QStringLiteral("RAKUTENCODE1"),
                                           {QStringLiteral("1"), QStringLiteral("main"), kUser, kPassword, kPin}));

    Config = new TConfig;
    Config->Load();
    ASSERT_EQ(Config->ActiveRakutenCodes.Password, kPassword);
    Config->AutoZandakaKanri = true;
    ErrorLog = new TErrorLog;
    {
        const TestSupport::TDepositWindowOk window(kPin);
        auto link = DataLink::CreateNVLink();
        TRakutenGateway gateway(*link);
        ASSERT_EQ(gateway.Login(), 0);
        EXPECT_EQ(gateway.Vote(BetLine(3)).Amount, 300);
        EXPECT_EQ(gateway.Vote(BetLine(0)).Code, -10800);
        EXPECT_EQ(gateway.Vote(BetLine(2)).Code, -999);
        EXPECT_EQ(gateway.Deposit(), 0);
        gateway.Logout();
    }
    ASSERT_TRUE(ErrorLog->Save());
    ASSERT_TRUE(Config->Save());
    delete ErrorLog;
    ErrorLog = nullptr;
    delete Config;
    Config = nullptr;

    QStringList checked;
    for (const QString &top : {home.AppDir(), home.ConfigDir()}) {
        QDirIterator it(top, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path == root + QStringLiteral("/rakuten/accounts.ini"))
                continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = f.readAll();
            EXPECT_FALSE(bytes.contains(kPassword.toLatin1())) << path.toStdString();
            EXPECT_FALSE(bytes.contains(kPin.toLatin1())) << path.toStdString();
            checked << QFileInfo(path).fileName();
        }
    }
    // The files of the vote were there to look at.
    for (const char *name : {"Hanarei.ini", "Log20240602.txt", "balance.ini", "votes.log"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " " << checked.join(",").toStdString();
}

} // namespace
