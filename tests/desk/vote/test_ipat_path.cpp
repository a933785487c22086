// The JRA vote through the bridge's port: batch counts, a batch that bought nothing, a
// failure code with a total, a batch whose result the bridge could not read ("?" marks:
// uncertain, never "nothing bought"), the balance figures left alone, and the instant
// deposit with its account dialog and the session cache of another account.
#include "tests/desk/vote/support/VoteFixture.h"

#include <QDir>
#include <QFile>

#include "data/ClassErrorLog.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "desk/vote/UnitIpatDeposit.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/BusyState.h"

namespace TestSupport {
namespace {

const QDate kRaceDate(2024, 6, 2);
const QString kRoutine = QStringLiteral("処理 : 馬券ナビゲーション - IPAT投票");

QStringList JraLines(int n, int units = 1) { return Lines([](int u) { return JraLine(u); }, n, units, 2700); }

TIpatBetResult Answer(int code, int total, const QString &marks) {
    TIpatBetResult r;
    r.Code = code;
    r.Total = total;
    r.Marks = marks;
    return r;
}

class TDepositPort : public TFakeIpatPort {
public:
    int SokuPatNyukin(const TIpatCodes &codes) override {
        Deposits.append(codes);
        ProgramBusy.append(TBusyState::IsBusy());
        return DepositCode;
    }
    QList<TIpatCodes> Deposits;
    QList<bool> ProgramBusy; // the program's busy state during each deposit
    int DepositCode = 0;
};

class IpatPathTest : public TVoteTest {
protected:
    int Entries() const { return int(LogText().count(kRoutine)); }
    TDepositPort port_;
};

TEST_F(IpatPathTest, BatchesOfFiftyUpToTheLastLine) {
    struct Case {
        int bets;
        int calls;
    };
    for (const Case c : {Case{50, 1}, Case{51, 2}, Case{2700, 54}}) {
        SCOPED_TRACE(c.bets);
        port_.Sent.clear();
        TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &port_);
        const TTohyoSummary s = kaime.IpatTohyo(JraLines(c.bets), kRaceDate);
        EXPECT_EQ(s.Result, TTohyoSummary::Stop::Complete);
        ASSERT_EQ(port_.Sent.size(), c.calls);
        EXPECT_EQ(port_.Sent.last().size(), (c.bets - 50 * (c.calls - 1)) * 72);
        EXPECT_EQ(s.PlacedCount, c.bets);
        EXPECT_EQ(kaime.Kekka().size(), 54);
    }
    EXPECT_TRUE(Files("pending-*").isEmpty());
}

TEST_F(IpatPathTest, FirstBatchBoughtNothingOrAFailureCodeWithATotal) {
    // Nothing bought: one entry, no vote log, no further call.
    port_.Answers = {Answer(-1011, 0, QString(50, '1'))};
    TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &port_);
    TTohyoSummary s = kaime.IpatTohyo(JraLines(60), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::NothingBought);
    EXPECT_EQ(s.FailedCode, -1011);
    EXPECT_EQ(port_.Sent.size(), 1);
    EXPECT_EQ(Entries(), 1);
    EXPECT_TRUE(Files("ipat*.log").isEmpty());
    EXPECT_TRUE(Files("pending-*").isEmpty());

    // A failure code with a total that adds up: its placed bets are logged, the next batch goes.
    port_.Sent.clear();
    ErrorLog->Lines.clear();
    port_.Answers = {Answer(-3171899, 4800, QString(48, '0') + "11")};
    s = kaime.IpatTohyo(JraLines(60), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::Complete);
    EXPECT_EQ(port_.Sent.size(), 2);
    EXPECT_EQ(s.PlacedCount, 58);
    EXPECT_EQ(FileLines(TohyoDir() + "/" + Files("ipat*.log").value(0)).size(), 58);
    EXPECT_TRUE(Files("pending-*").isEmpty());
}

TEST_F(IpatPathTest, AnUnreadResultIsUncertainNeverNothingBought) {
    struct Case {
        const char *name;
        TIpatBetResult answer;
        int logged;    // bets in the vote log
        int uncertain; // bet lines in the error log as uncertain
    };
    const Case cases[] = {
        {"whole batch unread, total 0", Answer(-3171898, 0, QString(50, '?')), 0, 50},
        {"reason 898 with marks of not placed", Answer(-3171898, 0, QString(50, '1')), 0, 50},
        {"first page placed, second unread",
         Answer(-3171898, 2500, QString(25, '0') + QString(25, '?')), 25, 25},
        // A code of the result page that could not be read as a record: the page's total is
        // unknown, the bets it listed are placed all the same.
        {"bets marked placed, the whole uncertain with a total of 0",
         Answer(-3300898, 0, QString(25, '0') + QString(25, '?')), 25, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(TohyoDir()).removeRecursively();
        ErrorLog->Lines.clear();
        port_.Sent.clear();
        port_.Answers = {c.answer};
        TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &port_);
        const TTohyoSummary s = kaime.IpatTohyo(JraLines(80), kRaceDate);
        EXPECT_EQ(s.Result, TTohyoSummary::Stop::Uncertain);
        EXPECT_EQ(port_.Sent.size(), 1); // never resent, no later batch
        EXPECT_EQ(Files("pending-*.jnl").size(), 1);
        const QStringList logs = Files("ipat*.log");
        EXPECT_EQ(logs.isEmpty() ? 0 : FileLines(TohyoDir() + "/" + logs.at(0)).size(), c.logged);
        EXPECT_EQ(LogText().count(JraLine(1)), c.uncertain) << LogText().toStdString();
        EXPECT_TRUE(LogText().contains("結果不確定"));
        EXPECT_EQ(s.PlacedCount, c.logged);
        EXPECT_TRUE(s.Text().contains("IPATの投票内容照会")) << s.Text().toStdString();
        EXPECT_TRUE(s.Text().contains("再送信はしません"));
        EXPECT_TRUE(s.Text().contains("1回目の送信（50点、合計5,000円）")) << s.Text().toStdString();
        EXPECT_FALSE(s.Text().contains("購入されず"));
    }
}

TEST_F(IpatPathTest, APlacedVoteLeavesTheBalanceFiguresAlone) {
    Config->IpatLatestKaishiKingaku = 50000;
    Config->IpatLatestKonyuKingaku = 1200;
    Config->IpatLatestGendogaku = 48800;
    Config->IpatLatestKonyuKanouKensu = 3;
    TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &port_);
    EXPECT_EQ(kaime.IpatTohyo(JraLines(3), kRaceDate).Result, TTohyoSummary::Stop::Complete);
    EXPECT_EQ(Config->IpatLatestKaishiKingaku, 50000);
    EXPECT_EQ(Config->IpatLatestKonyuKingaku, 1200);
    EXPECT_EQ(Config->IpatLatestGendogaku, 48800);
    EXPECT_EQ(Config->IpatLatestKonyuKanouKensu, 3);
}

TEST_F(IpatPathTest, DepositAsksForAnAccountOnlyWhenNoneIsActive) {
    Config->ActiveIpatCodes = TIpatCodes();
    int asked = 0;
    QStringList steps;
    IpatDeposit::THooks hooks;
    hooks.askAccount = [&] {
        ++asked;
        return false;
    };
    hooks.busy = [&](bool on) { steps << (on ? "busy" : "idle"); };
    EXPECT_EQ(IpatDeposit::Run(*Config, &port_, hooks), -900);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(port_.Deposits.isEmpty());
    EXPECT_TRUE(steps.isEmpty());

    // OK: on with the codes the dialog made active, under the hourglass.
    hooks.askAccount = [&] {
        Config->ActiveIpatCodes = kIpatCodes;
        return true;
    };
    port_.DepositCode = -1011;
    EXPECT_EQ(IpatDeposit::Run(*Config, &port_, hooks), -1011);
    ASSERT_EQ(port_.Deposits.size(), 1);
    EXPECT_EQ(port_.Deposits.at(0), kIpatCodes);
    EXPECT_EQ(steps, QStringList({"busy", "idle"}));
    EXPECT_EQ(port_.ProgramBusy, QList<bool>{true});
    EXPECT_FALSE(TBusyState::IsBusy());

    // An active account: no dialog.
    asked = 0;
    hooks.askAccount = [&] { return ++asked, false; };
    EXPECT_EQ(IpatDeposit::Run(*Config, &port_, hooks), -1011);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(port_.Deposits.size(), 2);
}

TEST_F(IpatPathTest, TheSessionCacheGoesOncePerAccountChange) {
    const auto writeCache = [&] {
        QFile f(Config->TolvaSettingFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[LOG]\r\n");
    };
    TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &port_);
    IpatDeposit::THooks hooks;
    writeCache();
    kaime.IpatTohyo(JraLines(3), kRaceDate); // the first call of the run
    EXPECT_FALSE(QFile::exists(Config->TolvaSettingFile));
    writeCache();
    kaime.IpatTohyo(JraLines(60), kRaceDate); // same account, two batches
    IpatDeposit::Run(*Config, &port_, hooks);
    EXPECT_TRUE(QFile::exists(Config->TolvaSettingFile));
    Config->ActiveIpatCodes.InetId = "ZZ99YY88";
    IpatDeposit::Run(*Config, &port_, hooks);
    EXPECT_FALSE(QFile::exists(Config->TolvaSettingFile));
    writeCache();
    kaime.IpatTohyo(JraLines(3), kRaceDate);
    EXPECT_TRUE(QFile::exists(Config->TolvaSettingFile));
    EXPECT_EQ(port_.Sent.size(), 4);
}

} // namespace
} // namespace TestSupport
