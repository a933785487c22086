// The session engine and the confirmation window against the stand-in site: the login
// chain, the caches, the page loops, the site's messages, and the money rules (one send
// per confirmed page, nothing unknown reported as success, no secret in any file).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "bridge/ClassIpatInFlight.h"
#include "bridge/UnitIpatOpenPages.h"
#include "bridge/UnitIpatVoteLog.h"
#include "bridge/ClassIpatSessionCache.h"
#include "bridge/ClassTolvaSettings.h"
#include "bridge/FormBrowse.h"
#include "bridge/FormIpatAccess.h"
#include "bridge/UnitIPAT.h"
#include "platform/Clock.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/Sjis.h"
#include "platform/browser/WebBrowser.h"
#include "platform/ui/Dialogs.h"
#include "tests/bridge/support/BridgeSite.h"
#include "tests/bridge/support/MemoryLog.h"
#include "tests/support/TinyDisk.h"
#include "tests/support/UiClick.h"

namespace {

using TestSupport::BetRecords;
using TestSupport::TBridgeSite;

struct Figures {
    int total = -1, remainCount = -1, result3 = -1, remainAmount = -1;
    QString marks;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(env_.IsValid()); }

    std::unique_ptr<TIPAT> Engine(bool autoMode = true, int id1 = 0, int id2 = 0) {
        auto e = std::make_unique<TIPAT>();
        e->SetAutoMode(autoMode, id1, id2);
        e->SetAccessTimings(10, 5000, 0);
        e->SetBrowseTimings(0, 30);
        return e;
    }
    int Bet(TIPAT &e, const QStringList &bets, Figures &f, int retry = -1) {
        const TIpatAccount a = site().Account();
        if (retry >= 0)
            return e.ExecBetRetry(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars, bets, retry, f.total, f.remainCount,
                                  f.result3, f.remainAmount);
        return e.ExecBet(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars, bets, f.total, f.remainCount, f.result3,
                         f.remainAmount);
    }
    int IpatBet(TIPAT &e, const QStringList &bets, Figures &f) {
        const TIpatAccount a = site().Account();
        return e.ExecIPATBet(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars, bets, f.total, f.remainCount, f.result3,
                             f.remainAmount, f.marks);
    }
    TIpatSite &site() { return env_.Site(); }
    int Count(const char *path) { return static_cast<int>(site().RequestsTo(path).size()); }
    QString RunLogText(TIPAT &e) {
        QFile f(e.RunLog().FileName());
        return f.open(QIODevice::ReadOnly) ? Sjis::DecodeLossy(f.readAll()) : QString();
    }

    void CannotLogThenLogsOnce(bool readOnly);

    TBridgeSite env_{2};
};

// Stakes of BetRecords(n): 1..9 units cycling.
int Yen(int n) {
    int t = 0;
    for (int i = 0; i < n; ++i)
        t += (1 + i % 9) * 100;
    return t;
}

TEST_F(EngineTest, FullRunSendsOnceWithTheExactBodyAndLogsTheBets) {
    env_.RunWindows();
    auto e = Engine(true, 12, 3);
    Figures f;
    ASSERT_EQ(Bet(*e, BetRecords(3), f), 0) << RunLogText(*e).toStdString();
    EXPECT_EQ(f.total, Yen(3));
    EXPECT_EQ(f.remainCount, 599);
    EXPECT_EQ(f.remainAmount, 100000 - Yen(3));
    EXPECT_EQ(f.result3, 0);

    const auto sends = site().RequestsTo("/pw_070_i.cgi");
    ASSERT_EQ(sends.size(), 1);
    QList<QByteArray> names;
    for (const auto &field : sends[0].Fields())
        names.append(field.first);
    QList<QByteArray> expected;
    for (int i = 1; i <= 50; ++i)
        expected.append(QByteArray::number(i).rightJustified(2, '0'));
    expected << "uh" << "inetid" << "uh" << "g" << "t" << "l" << "u" << "s";
    EXPECT_EQ(names, expected);
    EXPECT_EQ(sends[0].Field("l"), QByteArray::number(Yen(3)));
    EXPECT_EQ(sends[0].Field("s"), QByteArray::number(Yen(3)));
    EXPECT_EQ(sends[0].Field("04"), "0");
    const QString log = RunLogText(*e);
    EXPECT_TRUE(log.contains(QStringLiteral("全ページの投票を完了")));
    EXPECT_TRUE(log.contains(QStringLiteral("リターンコード = 0")));
    EXPECT_TRUE(log.contains(QStringLiteral("／以上")));

    // The vote log: three records tagged with the automatic-run ids.
    const QStringList logs = QDir(env_.AppDir() + QStringLiteral("/TohyoLog")).entryList({QStringLiteral("ipat*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile vote(env_.AppDir() + QStringLiteral("/TohyoLog/") + logs.at(0));
    ASSERT_TRUE(vote.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = vote.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4); // three records and the empty rest after the last CR LF
    // The receipt time is the site's clock at the send.
    const QByteArray received = Clock::Now().toString(QStringLiteral("HH:mm")).toLatin1();
    EXPECT_TRUE(lines[0].startsWith("VEDEVADE001_000012_003,20261219,0001," + received + ",00,20261219,05,01,1,0,1000"));
    EXPECT_TRUE(lines[0].trimmed().endsWith(",1,AB1*****"));

    // Both caches were saved for this account.
    TIpatSessionCache cache(e->RunLog());
    cache.Load();
    const TIpatAccount a = site().Account();
    EXPECT_TRUE(cache.Valid(TIpatSessionCache::Tohyo, a.inetId, a.subscriberNo, Clock::Now()));
    EXPECT_TRUE(cache.Valid(TIpatSessionCache::Main, a.inetId, a.subscriberNo, Clock::Now()));
}

TEST_F(EngineTest, ValidBetSessionCacheSkipsTheAccessWindow) {
    env_.RunWindows();
    Figures f;
    ASSERT_EQ(Bet(*Engine(), BetRecords(2), f), 0);
    const QByteArray uh = site().RequestsTo("/pw_050_i.cgi").at(0).Field("uh");
    site().ClearRequests();

    auto e = Engine();
    QTimer probe;
    bool accessSeen = false;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmIpatAccess *>(w))
                accessSeen = true;
    });
    probe.start(5);
    ASSERT_EQ(Bet(*e, BetRecords(2), f), 0);
    EXPECT_FALSE(accessSeen);
    EXPECT_EQ(Count("/"), 0);
    EXPECT_EQ(Count("/pw_080_i.cgi"), 0);
    const auto posts = site().RequestsTo("/pw_050_i.cgi");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].Field("uh"), uh);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
}

TEST_F(EngineTest, ThreeFailedLoginsAskAndNoReturnsTheLastCode) {
    site().SetPageMode(TIpatPage::Top, TPageMode::Http500);
    env_.AnswerMessages({QMessageBox::Yes, QMessageBox::No});
    auto e = Engine();
    Figures f;
    EXPECT_EQ(Bet(*e, BetRecords(1), f), -11005);
    EXPECT_EQ(Count("/"), 6);
    ASSERT_EQ(env_.Questions().size(), 2);
    EXPECT_EQ(env_.Questions().at(0), QStringLiteral("投票までの画面遷移に失敗、規定の試行回数に達しました。再試行しますか？"));
    EXPECT_FALSE(RunLogText(*e).contains(QStringLiteral("リターンコード = ")));

    // The same failure in the run behind IPATBet: one attempt, no question.
    site().ClearRequests();
    auto once = Engine();
    EXPECT_EQ(IpatBet(*once, BetRecords(1), f), -11005);
    EXPECT_EQ(Count("/"), 1);
    EXPECT_EQ(env_.Questions().size(), 2);
    EXPECT_TRUE(f.marks.isEmpty());
}

TEST_F(EngineTest, CancelInTheAccessWindowEndsTheRunAtOnce) {
    // A cancel is final: no further attempt and no retry question, in the plain and the
    // Retry run alike.
    site().SetPageMode(TIpatPage::Top, TPageMode::Hang);
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (Count("/") < 1)
            return; // the top page's request has not reached the site yet
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *a = qobject_cast<TfrmIpatAccess *>(w))
                if (auto *b = a->findChild<QPushButton *>(QStringLiteral("btnCancel")))
                    b->click();
    });
    clicker.start(50);
    env_.AnswerMessages({QMessageBox::Yes, QMessageBox::Yes});
    Figures f;
    for (int retry : {-1, 3}) {
        SCOPED_TRACE(retry);
        site().ClearRequests();
        EXPECT_EQ(Bet(*Engine(), BetRecords(1), f, retry), -11901);
        EXPECT_EQ(Count("/"), 1);
        EXPECT_TRUE(env_.Questions().isEmpty());
    }
}

TEST_F(EngineTest, NoticePageIsPassedWhenShown) {
    env_.RunWindows();
    site().SetNoticeShown(true);
    Figures f;
    EXPECT_EQ(IpatBet(*Engine(), BetRecords(1), f), 0);
    EXPECT_EQ(Count("/pw_030_i.cgi"), 1);
    EXPECT_EQ(f.marks, QStringLiteral("0"));

    // Without the menu after the notice the step fails as -13003.
    QFile::remove(env_.AppDir() + QStringLiteral("/tolvasetting.ini"));
    site().SetPageMode(TIpatPage::MainMenu, TPageMode::MarkerMissing);
    EXPECT_EQ(IpatBet(*Engine(), BetRecords(1), f), -13003);
}

TEST_F(EngineTest, PagesOfFiftyWithTheSecondRefused) {
    env_.RunWindows();
    site().SetPageModeSequence(TIpatPage::Total, {TPageMode::Normal, TPageMode::LimitExceeded, TPageMode::Normal});
    auto e = Engine();
    Figures f;
    EXPECT_EQ(Bet(*e, BetRecords(120), f), -3100803);
    EXPECT_EQ(Count("/pw_050_i.cgi"), 3);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 2);
    int pages13 = Yen(50);
    for (int i = 100; i < 120; ++i)
        pages13 += (1 + i % 9) * 100;
    EXPECT_EQ(f.total, pages13);
    const QString log = RunLogText(*e);
    EXPECT_FALSE(log.contains(QStringLiteral("全ページの投票を完了")));
    EXPECT_TRUE(log.contains(QStringLiteral("理由：購入限度額を超過しました。購入限度額をご確認下さい。")));
    // The site refused a page within its session: the session is kept for the next call.
    TIpatSessionCache cache(e->RunLog());
    cache.Load();
    EXPECT_TRUE(cache.Valid(TIpatSessionCache::Tohyo, site().Account().inetId, site().Account().subscriberNo, Clock::Now()));
}

// After a run the bet session is kept when the site answered its pages within the session
// (a refused vote: the next call posts its bets at once, with no login and no menu), and
// not when the run's end may mean the site ended it (the next call goes through the pages
// again). Each case starts without a cache.
TEST_F(EngineTest, ARefusedVoteKeepsTheSessionAndAnUnknownEndDoesNot) {
    env_.RunWindows();
    struct Case {
        const char *name;
        TIpatPage page;
        TPageMode mode;
        int code;
        bool kept;
    } cases[] = {
        {"purchase limit", TIpatPage::Total, TPageMode::LimitExceeded, -3100803, true},
        {"closed race", TIpatPage::Total, TPageMode::AllClosed, -3100805, true},
        {"refused after the send", TIpatPage::Result, TPageMode::NotAccepted, -3200899, true},
        {"a page not recognised", TIpatPage::Total, TPageMode::MarkerMissing, -3100900, false},
        {"no answer after the send", TIpatPage::Result, TPageMode::Drop, -3200898, false},
    };
    const TIpatAccount a = site().Account();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(TIpatSessionCache::DefaultFileName());
        site().ResetPageModes();
        site().SetPageMode(c.page, c.mode);
        Figures f;
        auto first = Engine();
        ASSERT_EQ(Bet(*first, BetRecords(2), f), c.code) << RunLogText(*first).toStdString();
        first.reset();

        site().ResetPageModes();
        site().ClearRequests();
        auto next = Engine();
        ASSERT_EQ(Bet(*next, BetRecords(1), f), 0) << RunLogText(*next).toStdString();
        const auto all = site().Requests();
        ASSERT_FALSE(all.isEmpty());
        if (c.kept) {
            EXPECT_EQ(all.at(0).path, "/pw_050_i.cgi");
            EXPECT_EQ(Count("/pw_040_i.cgi"), 0);
        } else {
            EXPECT_EQ(Count("/pw_040_i.cgi"), 1) << "the bet-input page is passed again";
        }
        EXPECT_EQ(Count("/"), 0) << "the main menu's values still hold";
        EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
    }
}

// The site ends the session while the user looks at the total page: the send is answered by
// a logged-out page, the outcome is unknown, and nothing of that session is kept: the next
// call logs in again and places its page.
TEST_F(EngineTest, ASessionEndedDuringTheRunIsNotKept) {
    env_.RunWindows([this](TfrmBrowse &w) {
        site().ExpireSession();
        QString why;
        EXPECT_TRUE(TestSupport::ClickWhereDrawn(w.findChild<QPushButton *>(QStringLiteral("btnSendTohyo")), &why))
            << why.toStdString();
        auto *closer = new QTimer(&w);
        QObject::connect(closer, &QTimer::timeout, &w, [&w] {
            auto *close = w.findChild<QPushButton *>(QStringLiteral("btnClose"));
            if (close->isEnabled())
                close->click();
        });
        closer->start(20);
    });
    Figures f;
    auto e = Engine(false);
    EXPECT_EQ(Bet(*e, BetRecords(2), f), -3200898) << RunLogText(*e).toStdString();
    e.reset();
    TestSupport::TMemoryLog log;
    TIpatSessionCache cache(log);
    cache.Load();
    EXPECT_FALSE(cache.Valid(TIpatSessionCache::Tohyo, site().Account().inetId, site().Account().subscriberNo, Clock::Now()));

    env_.RunWindows();
    site().ClearRequests();
    auto next = Engine();
    EXPECT_EQ(Bet(*next, BetRecords(1), f), 0) << RunLogText(*next).toStdString();
    EXPECT_EQ(Count("/"), 1);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
    EXPECT_EQ(f.total, Yen(1));
}

TEST_F(EngineTest, RetriesOnlyUnsentRefusedPages) {
    env_.RunWindows();
    site().SetPageModeSequence(TIpatPage::Total, {TPageMode::MarkerMissing, TPageMode::MarkerMissing, TPageMode::MarkerMissing,
                                                  TPageMode::MarkerMissing});
    auto e = Engine();
    Figures f;
    EXPECT_EQ(Bet(*e, BetRecords(60), f, 2), -3100900);
    EXPECT_EQ(Count("/pw_050_i.cgi"), 4); // page 1 three times, page 2 once
    EXPECT_EQ(Count("/pw_070_i.cgi"), 0);

    // A page refused after its send is never retried.
    site().ClearRequests();
    site().SetPageMode(TIpatPage::Result, TPageMode::MarkerMissing);
    auto sent = Engine();
    EXPECT_EQ(Bet(*sent, BetRecords(1), f, 2), -3200898);
    EXPECT_EQ(Count("/pw_050_i.cgi"), 1);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
}

TEST_F(EngineTest, SiteMessagesOnTheTotalAndResultSteps) {
    env_.RunWindows();
    struct Case {
        TPageMode mode;
        int reason;
    } cases[] = {
        {TPageMode::LimitExceeded, -803}, {TPageMode::CountExceeded, -804}, {TPageMode::AllClosed, -805},
        {TPageMode::AllCancelled, -805},  {TPageMode::NotAccepted, -899},
    };
    Figures f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        site().ResetPageModes();
        site().ClearRequests();
        site().SetPageMode(TIpatPage::Total, c.mode);
        EXPECT_EQ(IpatBet(*Engine(), BetRecords(3), f), -3100000 + c.reason);
        EXPECT_EQ(f.marks, QStringLiteral("111"));
        EXPECT_EQ(Count("/pw_070_i.cgi"), 0);

        site().ResetPageModes();
        site().ClearRequests();
        site().SetPageMode(TIpatPage::Result, c.mode);
        EXPECT_EQ(IpatBet(*Engine(), BetRecords(3), f), -3200000 + c.reason);
        EXPECT_EQ(f.marks, QStringLiteral("111"));
        EXPECT_EQ(f.total, 0);
        EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
    }
}

TEST_F(EngineTest, PartialResultMarksEachBet) {
    env_.RunWindows();
    site().SetPageMode(TIpatPage::Result, TPageMode::PartialResult);
    Figures f;
    EXPECT_EQ(IpatBet(*Engine(), BetRecords(5), f), 0);
    EXPECT_EQ(f.marks, QStringLiteral("00111"));
    EXPECT_EQ(f.total, Yen(2));
}

TEST_F(EngineTest, UnreadableResultPageIsItsOwnFailure) {
    env_.RunWindows();
    site().SetPageMode(TIpatPage::Result, TPageMode::ResultUnreadable);
    Figures f;
    EXPECT_EQ(IpatBet(*Engine(), BetRecords(3), f), -3300898);
    EXPECT_EQ(f.marks, QStringLiteral("???"));
    EXPECT_EQ(f.total, 0);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
}

TEST_F(EngineTest, NoAnswerAfterTheSendIsAnUnknownOutcome) {
    env_.RunWindows();
    site().SetPageMode(TIpatPage::Result, TPageMode::Hang);
    auto e = Engine();
    Figures f;
    EXPECT_EQ(IpatBet(*e, BetRecords(2), f), -3200898);
    EXPECT_EQ(f.marks, QStringLiteral("??"));
    EXPECT_EQ(f.total, 0);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
    const QString log = RunLogText(*e);
    EXPECT_TRUE(log.contains(QStringLiteral("理由：投票結果を確認できませんでした。")));

    // The total page shown again after the send is not sent again either.
    site().ResetPageModes();
    site().ClearRequests();
    site().SetPageMode(TIpatPage::Result, TPageMode::TotalAgain);
    EXPECT_EQ(IpatBet(*Engine(), BetRecords(2), f), -3200898);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
}

TEST_F(EngineTest, LineDroppedAfterTheSiteBookedIsOneSendAndAnUnknownOutcome) {
    // The site books the confirmation, then closes the connection without a byte of the
    // answer: the transport must not post it again on a new connection.
    env_.RunWindows();
    site().SetPageMode(TIpatPage::Result, TPageMode::BookThenDrop);
    auto e = Engine();
    Figures f;
    EXPECT_EQ(IpatBet(*e, BetRecords(2), f), -3200898);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
    EXPECT_EQ(f.marks, QStringLiteral("??"));
    EXPECT_EQ(f.total, 0);
    EXPECT_EQ(site().Balance().dayPurchase, Yen(2)) << "the site booked the page once";

    // The run with retries does not send it again either.
    site().ClearRequests();
    EXPECT_EQ(Bet(*Engine(), BetRecords(2), f, 3), -3200898);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
    EXPECT_EQ(site().Balance().dayPurchase, 2 * Yen(2));
}

TEST_F(EngineTest, PlacedBetWhoseRecordCannotBeBuiltIsUncertainAndNamed) {
    // The result page lists the last bet with the stake "00G3": it was placed, but no
    // vote-log record can be made of it.
    env_.RunWindows();
    site().SetPageMode(TIpatPage::Result, TPageMode::StakeNotHex);
    auto e = Engine();
    Figures f;
    EXPECT_EQ(IpatBet(*e, BetRecords(3), f), -3300898);
    EXPECT_EQ(f.marks, QStringLiteral("00?"));
    EXPECT_EQ(f.total, 0);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
    const QString code = QString::fromLatin1(site().RequestsTo("/pw_070_i.cgi").at(0).Field("03"));
    ASSERT_EQ(code.size(), 27);
    EXPECT_TRUE(RunLogText(*e).contains(code.left(23) + QStringLiteral("00G3"))) << "the code as read, for the user to check";

    // A logging run writes the two records it can and keeps the page's in-flight record.
    auto logging = Engine();
    EXPECT_EQ(Bet(*logging, BetRecords(3), f), -3300898);
    const QStringList logs = QDir(env_.AppDir() + QStringLiteral("/TohyoLog")).entryList({QStringLiteral("ipat*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile vote(env_.AppDir() + QStringLiteral("/TohyoLog/") + logs.at(0));
    ASSERT_TRUE(vote.open(QIODevice::ReadOnly));
    EXPECT_EQ(vote.readAll().count("\r\n"), 2);
    EXPECT_EQ(QDir(env_.AppDir() + QStringLiteral("/IpatLog")).entryList({QStringLiteral("sending-*.jnl")}).size(), 1);
}

TEST_F(EngineTest, PageInFlightIsRecordedUntilItsResultIsReadAndNamedByTheNextCall) {
    env_.RunWindows();
    const QDir ipatLog(env_.AppDir() + QStringLiteral("/IpatLog"));
    const QStringList pattern{QStringLiteral("sending-*.jnl")};
    Figures f;
    // A read result settles the record.
    ASSERT_EQ(Bet(*Engine(), BetRecords(2), f), 0);
    EXPECT_TRUE(ipatLog.entryList(pattern).isEmpty());

    // The site books the page and the line drops: the record stays, with what was sent
    // and nothing of the account or the session.
    site().SetPageMode(TIpatPage::Result, TPageMode::BookThenDrop);
    ASSERT_EQ(Bet(*Engine(), BetRecords(2), f), -3200898);
    const QStringList left = ipatLog.entryList(pattern);
    ASSERT_EQ(left.size(), 1);
    QFile record(ipatLog.filePath(left.at(0)));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray bytes = record.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    EXPECT_TRUE(lines.at(0).startsWith("TOLVASENDING003,S,IPAT,20261219100000,pw_070_i.cgi," + QByteArray::number(Yen(2)) + ",2,"))
        << lines.at(0).toStdString();
    const auto sent = site().RequestsTo("/pw_070_i.cgi").last();
    EXPECT_EQ(lines.at(1).trimmed(), sent.Field("01"));
    EXPECT_EQ(lines.at(2).trimmed(), sent.Field("02"));
    const TIpatAccount a = site().Account();
    for (const QString &secret : {a.inetId, a.subscriberNo, a.pin, a.pars})
        EXPECT_FALSE(bytes.contains(secret.toLatin1())) << secret.toStdString();
    EXPECT_FALSE(bytes.contains(sent.Field("uh")));
    // The program's start lists it with what the user needs to check it on the site, and the
    // records it logs if bought, as the window builds them with the receipt unknown.
    const QList<IpatOpenPages::TOpenPage> open = IpatOpenPages::List(env_.AppDir());
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0).yen, Yen(2));
    EXPECT_EQ(open.at(0).account, a.inetId.left(3) + QStringLiteral("*****"));
    ASSERT_EQ(open.at(0).records.size(), 2);
    TestSupport::TMemoryLog quiet;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(open.at(0).records.at(i),
                  MakeTohyoLogRecord(QString::fromLatin1(sent.Field(i ? "02" : "01")), QStringLiteral("????"),
                                     QStringLiteral("??:??"), a.inetId, QDate(2026, 12, 19), VoteLogTag(true, 0, 0), quiet));

    // The next call names it in its run log and keeps it; it sends nothing because of it.
    site().ResetPageModes();
    site().ClearRequests();
    auto next = Engine();
    ASSERT_EQ(Bet(*next, BetRecords(1), f), 0);
    EXPECT_TRUE(RunLogText(*next).contains(QStringLiteral("送信後の結果が確認されていない投票があります：") + left.at(0)));
    EXPECT_EQ(ipatLog.entryList(pattern), left);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
}

// The vote-log folder refuses the page's records (read-only, or full): the call says so
// with its own code and still counts what the site placed; the page's record keeps the
// records, and once the folder takes them again the next logging call writes them, once.
void EngineTest::CannotLogThenLogsOnce(bool readOnly) {
    env_.RunWindows();
    const QString tohyoLog = env_.AppDir() + QStringLiteral("/TohyoLog");
    const QDir ipatLog(env_.AppDir() + QStringLiteral("/IpatLog"));
    const auto voteLogs = [&] {
        QByteArray all;
        for (const QString &name : QDir(tohyoLog).entryList({QStringLiteral("ipat*.log")}, QDir::Files)) {
            QFile vote(tohyoLog + QLatin1Char('/') + name);
            if (vote.open(QIODevice::ReadOnly))
                all += vote.readAll();
        }
        return all;
    };
    TestSupport::TTinyDisk disk(tohyoLog, 64 * 1024);
    TINY_DISK_OR_SKIP(disk);
    if (readOnly)
        ASSERT_TRUE(disk.SetReadOnly(true));
    else
        disk.FillUp();

    auto e = Engine();
    Figures f;
    EXPECT_EQ(Bet(*e, BetRecords(2), f), -3300897);
    EXPECT_EQ(f.total, Yen(2));
    EXPECT_EQ(f.remainAmount, 100000 - Yen(2));
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
    const QString text = RunLogText(*e);
    EXPECT_TRUE(text.contains(QStringLiteral("投票ログに記録できませんでした"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("投票に成功")));
    EXPECT_TRUE(voteLogs().isEmpty());
    const QStringList left = ipatLog.entryList({QStringLiteral("sending-*.jnl")});
    ASSERT_EQ(left.size(), 1);
    IpatInFlight::TRecord kept;
    ASSERT_EQ(IpatInFlight::ReadRecord(ipatLog.filePath(left.at(0)), &kept), IpatInFlight::Read::Ok);
    ASSERT_TRUE(kept.noted);
    const NotedAppend::TNote &noted = kept.note;
    EXPECT_EQ(noted.offset, -1);
    EXPECT_EQ(noted.bytes.count("\r\n"), 2);
    e.reset();

    if (readOnly)
        ASSERT_TRUE(disk.SetReadOnly(false));
    else
        disk.Free();
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Bet(*Engine(), {TestSupport::BetRecord(5, 11, 1)}, f), 0);
        EXPECT_EQ(f.total, 100);
        const QByteArray all = voteLogs();
        EXPECT_TRUE(all.startsWith(noted.bytes)) << "the kept records first, whole: " << all.toStdString();
        EXPECT_EQ(all.count("\r\n"), 2 + call) << all.toStdString();
        EXPECT_TRUE(ipatLog.entryList({QStringLiteral("sending-*.jnl")}).isEmpty());
    }
}

TEST_F(EngineTest, APlacedPageThatCannotBeLoggedOnAReadOnlyFolderSaysSoAndIsLoggedOnceLater) {
    CannotLogThenLogsOnce(true);
}

TEST_F(EngineTest, APlacedPageThatCannotBeLoggedOnAFullDiskSaysSoAndIsLoggedOnceLater) {
    CannotLogThenLogsOnce(false);
}

TEST_F(EngineTest, PageWhoseInFlightRecordCannotBeWrittenIsNotSent) {
    // The run logs' folder becomes a file just before the send: no record, no send.
    const QString folder = env_.AppDir() + QStringLiteral("/IpatLog");
    env_.RunWindows([folder](TfrmBrowse &w) {
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        w.findChild<QPushButton *>(QStringLiteral("btnSendTohyo"))->click();
        auto *close = w.findChild<QPushButton *>(QStringLiteral("btnClose"));
        EXPECT_TRUE(close->isEnabled());
        close->click();
    });
    Figures f;
    EXPECT_EQ(Bet(*Engine(false), BetRecords(2), f), -3100999);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 0);
    EXPECT_EQ(f.total, 0);
    QFile::remove(folder);
}

// The site placed the whole page, and then the disk takes nothing more (the record's note
// cannot be written): the record says in place that the page was bought, so the call
// answers "kept for the next call" with the amount, the start lists the page as confirmed,
// and its records are logged once, even when the user answers "not bought"; the next call
// does not log them again.
TEST_F(EngineTest, APageTheSiteConfirmedStaysKnownAsBoughtWhenTheDiskIsFull) {
    env_.RunWindows();
    const QDir ipatLog(env_.AppDir() + QStringLiteral("/IpatLog"));
    const QString tohyoLog = env_.AppDir() + QStringLiteral("/TohyoLog");
    bool marked = false;
    FileWrite::SetStepHookForTests([&](int, const char *what, const QString &path) {
        if (QByteArray(what) != "write")
            return;
        if (path.contains(QStringLiteral("/IpatLog/sending-")))
            marked = true; // the state written in place, in the record itself
        else if (marked && path.contains(QStringLiteral("/IpatLog/.sending-")))
            FileWrite::SetSpaceForTests(0); // the disk is full as the note is written
    });
    auto e = Engine();
    Figures f;
    const int code = Bet(*e, BetRecords(2), f);
    FileWrite::SetStepHookForTests({});
    FileWrite::SetSpaceForTests(-1);
    EXPECT_TRUE(marked);
    EXPECT_EQ(code, -3300897);
    EXPECT_EQ(f.total, Yen(2));
    e.reset();
    const QStringList left = ipatLog.entryList({QStringLiteral("sending-*.jnl")}, QDir::Files);
    ASSERT_EQ(left.size(), 1);
    IpatInFlight::TRecord kept;
    ASSERT_EQ(IpatInFlight::ReadRecord(ipatLog.filePath(left.at(0)), &kept), IpatInFlight::Read::Ok);
    EXPECT_TRUE(kept.resultRead);
    EXPECT_FALSE(kept.noted);

    const QList<IpatOpenPages::TOpenPage> open = IpatOpenPages::List(env_.AppDir());
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.at(0).confirmed);
    EXPECT_EQ(open.at(0).records.size(), 2);
    EXPECT_EQ(IpatOpenPages::Settle(open.at(0), IpatOpenPages::Answer::NotBought), IpatOpenPages::Settled::Done);
    const auto lines = [&] {
        QByteArray all;
        for (const QString &name : QDir(tohyoLog).entryList({QStringLiteral("ipat*.log")}, QDir::Files)) {
            QFile vote(tohyoLog + QLatin1Char('/') + name);
            if (vote.open(QIODevice::ReadOnly))
                all += vote.readAll();
        }
        return all.count("\r\n");
    };
    EXPECT_EQ(lines(), 2);
    EXPECT_EQ(Bet(*Engine(), {TestSupport::BetRecord(5, 11, 1)}, f), 0);
    EXPECT_EQ(lines(), 3);
    EXPECT_TRUE(ipatLog.entryList({QStringLiteral("sending-*.jnl")}, QDir::Files).isEmpty());
}

// Counts the paint events of a widget.
class TPaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Both folders' locks are held by another writer: the records' folder is let go part-way
// through the page's wait, the vote logs' stays held past the limit. The call's waits
// together stay within the one limit (the vote logs' wait gets what the first one left,
// and the append under it waits no more), the page is kept for the next call, and
// meanwhile the bet window's status bar says what it waits for and the window is painted.
TEST_F(EngineTest, OneCallWaitsForItsLocksWithinOneLimitAndItsWindowSaysSoMeanwhile) {
    constexpr int kLimitMs = 1500;
    qputenv("HANAREI_LOCK_WAIT_MS", QByteArray::number(kLimitMs));
    env_.RunWindows();
    const QString ipatLog = env_.AppDir() + QStringLiteral("/IpatLog");
    const QString tohyoLog = env_.AppDir() + QStringLiteral("/TohyoLog");
    ASSERT_TRUE(QDir().mkpath(ipatLog) && QDir().mkpath(tohyoLog));
    auto records = std::make_unique<TFolderLock>(ipatLog, IpatInFlight::LockFileName(), 1000);
    const TFolderLock votes(tohyoLog, 1000);
    ASSERT_TRUE(records->Locked() && votes.Locked());

    struct TWaited {
        QString folder;
        qint64 ms;
    };
    QList<TWaited> waits;
    QStringList said, afterWait;
    TPaintCount painted;
    QLabel *panel = nullptr;
    TFolderLock::SetWaitHook([&](const QString &folder, qint64 ms, bool done) {
        if (!panel) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TfrmBrowse *>(w) && w->isVisible())
                    panel = w->findChild<QLabel *>(QStringLiteral("stbPanel1"));
            if (panel)
                panel->installEventFilter(&painted);
        }
        TfrmBrowse::ShowLockWait(folder, ms, done); // the library's own hook in a host
        if (done) {
            waits.append({folder, ms});
            afterWait.append(panel ? panel->text() : QString());
            return;
        }
        said.append(panel ? panel->text() : QString());
        if (records && ms >= 700)
            records.reset(); // the records' folder is let go part-way through
    });
    auto e = Engine();
    Figures f;
    const int code = Bet(*e, BetRecords(2), f);
    TFolderLock::SetWaitHook({});
    qunsetenv("HANAREI_LOCK_WAIT_MS");
    EXPECT_EQ(code, -3300897);
    EXPECT_EQ(f.total, Yen(2));

    ASSERT_EQ(waits.size(), 2);
    EXPECT_EQ(waits.at(0).folder, ipatLog);
    EXPECT_EQ(waits.at(1).folder, tohyoLog);
    // Within one limit (a poll's slack), where a fresh limit for the second wait, or a
    // second wait inside the append, would take it beyond.
    EXPECT_LE(waits.at(0).ms + waits.at(1).ms, kLimitMs + 300) << waits.at(0).ms << " + " << waits.at(1).ms;
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(said.filter(QStringLiteral("IpatLog")).size() > 0 && said.filter(QStringLiteral("TohyoLog")).size() > 0)
        << said.join('\n').toStdString();
    for (const QString &text : said)
        EXPECT_TRUE(text.contains(QStringLiteral("使用中のため、終わるのを待っています"))) << text.toStdString();
    for (const QString &text : afterWait)
        EXPECT_FALSE(text.contains(QStringLiteral("待っています"))) << text.toStdString();
    EXPECT_GT(painted.paints, 0);
    // The page's records are noted for the next call.
    IpatInFlight::TRecord kept;
    const QStringList left = QDir(ipatLog).entryList({QStringLiteral("sending-*.jnl")}, QDir::Files);
    ASSERT_EQ(left.size(), 1);
    ASSERT_EQ(IpatInFlight::ReadRecord(ipatLog + QLatin1Char('/') + left.at(0), &kept), IpatInFlight::Read::Ok);
    EXPECT_TRUE(kept.noted);
}

TEST_F(EngineTest, ClickDuringTheAutomaticWaitSendsOnce) {
    env_.RunWindows([](TfrmBrowse &w) {
        auto *send = w.findChild<QPushButton *>(QStringLiteral("btnSendTohyo"));
        send->click();
        send->click();
    });
    auto e = Engine();
    e->SetBrowseTimings(0, 300);
    Figures f;
    EXPECT_EQ(IpatBet(*e, BetRecords(2), f), 0);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
    EXPECT_EQ(f.marks, QStringLiteral("00"));
}

TEST_F(EngineTest, ClosingWithoutSendingIsReportedAsNotSent) {
    env_.RunWindows([](TfrmBrowse &w) { w.findChild<QPushButton *>(QStringLiteral("btnClose"))->click(); });
    auto e = Engine(false);
    Figures f;
    EXPECT_EQ(Bet(*e, BetRecords(2), f), -3100901);
    EXPECT_EQ(f.total, 0);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 0);
}

TEST_F(EngineTest, CancelBeforeTheSendGivesUpThePage) {
    // The bets' post hangs: "キャンセル" ends the page as not sent; after a send it does nothing.
    site().SetPageMode(TIpatPage::Total, TPageMode::Hang);
    env_.RunWindows(nullptr, [](TfrmBrowse &w) { w.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click(); });
    Figures f;
    EXPECT_EQ(Bet(*Engine(false), BetRecords(2), f), -3100901);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 0);

    site().ResetPageModes();
    site().SetPageMode(TIpatPage::Result, TPageMode::Delay, 300);
    env_.RunWindows([](TfrmBrowse &w) {
        w.findChild<QPushButton *>(QStringLiteral("btnSendTohyo"))->click();
        w.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    EXPECT_EQ(IpatBet(*Engine(), BetRecords(2), f), 0);
    EXPECT_EQ(f.marks, QStringLiteral("00"));
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
}

TEST_F(EngineTest, WindowThatIsNeverShownSendsNothingAndSaysSo) {
    Dialogs::SetModalHandler([](QDialog *) { return 0; }); // as after a request to end the program
    Figures f;
    EXPECT_EQ(IpatBet(*Engine(), BetRecords(2), f), -3100901);
    EXPECT_EQ(f.marks, QStringLiteral("11"));
    EXPECT_EQ(Count("/pw_070_i.cgi"), 0);
}

TEST_F(EngineTest, ManualSendUsesThePageAmount) {
    env_.RunWindows([](TfrmBrowse &w) {
        auto *edit = w.findChild<QLineEdit *>(QStringLiteral("edtKakuninKingaku"));
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_TRUE(w.Browser().Document().Form(QStringLiteral("s")).Value(QStringLiteral("p")).isEmpty());
        edit->setText(QStringLiteral("999999"));
        QString why;
        EXPECT_TRUE(TestSupport::ClickWhereDrawn(w.findChild<QPushButton *>(QStringLiteral("btnSendTohyo")), &why))
            << why.toStdString();
        auto *closer = new QTimer(&w);
        QObject::connect(closer, &QTimer::timeout, &w, [&w] {
            auto *close = w.findChild<QPushButton *>(QStringLiteral("btnClose"));
            if (close->isEnabled())
                close->click();
        });
        closer->start(20);
    });
    Figures f;
    EXPECT_EQ(Bet(*Engine(false), BetRecords(2), f), 0);
    const auto sends = site().RequestsTo("/pw_070_i.cgi");
    ASSERT_EQ(sends.size(), 1);
    EXPECT_EQ(sends[0].Field("l"), QByteArray::number(Yen(2)));
    EXPECT_EQ(sends[0].Field("s"), QByteArray::number(Yen(2)));
}

TEST_F(EngineTest, RefusedCachedSessionLogsInAgainWithinTheCall) {
    env_.RunWindows();
    Figures f;
    ASSERT_EQ(Bet(*Engine(), BetRecords(1), f), 0);
    site().ExpireSession();
    site().ClearRequests();
    // The cached bet session is refused before anything was sent; the cached menu values
    // are refused too: both groups are cleared, the login runs once and the page is placed.
    auto e = Engine();
    EXPECT_EQ(IpatBet(*e, BetRecords(2), f), 0) << RunLogText(*e).toStdString();
    EXPECT_EQ(f.marks, QStringLiteral("00"));
    EXPECT_EQ(f.total, Yen(2));
    EXPECT_EQ(Count("/"), 1);
    EXPECT_EQ(Count("/pw_050_i.cgi"), 2);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 1);
    EXPECT_TRUE(env_.Questions().isEmpty());

    // The next call uses the new session.
    site().ClearRequests();
    EXPECT_EQ(Bet(*Engine(), BetRecords(1), f), 0);
    EXPECT_EQ(Count("/"), 0);

    // A login that fails after the refusal ends the call with the login's code.
    site().ExpireSession();
    site().SetPageMode(TIpatPage::Top, TPageMode::Http500);
    site().ClearRequests();
    EXPECT_EQ(IpatBet(*Engine(), BetRecords(1), f), -11005);
    EXPECT_EQ(Count("/pw_070_i.cgi"), 0);
}

TEST_F(EngineTest, NoSecretInAnyFileOrAddress) {
    env_.RunWindows();
    Figures f;
    ASSERT_EQ(Bet(*Engine(), BetRecords(2), f), 0);
    site().SetPageMode(TIpatPage::Total, TPageMode::LimitExceeded); // a page dump into the run log
    ASSERT_EQ(Bet(*Engine(), BetRecords(2), f), -3100803);
    site().ResetPageModes();
    QFile::remove(env_.AppDir() + QStringLiteral("/tolvasetting.ini"));
    site().SetPageMode(TIpatPage::Result, TPageMode::MarkerMissing); // a dump after the send
    ASSERT_EQ(Bet(*Engine(), BetRecords(2), f), -3200898);

    const TIpatAccount a = site().Account();
    QByteArray files = env_.AllFiles();
    // Protected values are opaque: drop them before looking for digits.
    QList<QByteArray> kept;
    for (const QByteArray &line : files.split('\n'))
        if (!line.contains("=enc1:"))
            kept.append(line);
    files = kept.join('\n');
    QList<QByteArray> secrets{a.inetId.toLatin1(), a.subscriberNo.toLatin1(), a.pin.toLatin1(), a.pars.toLatin1(), "uh0001x7Q", "u7919Zk", "nm1", "zj1"};
    for (const auto &r : site().Requests()) {
        EXPECT_FALSE(r.path.contains(a.pin.toLatin1()));
        EXPECT_FALSE(r.query.contains(a.pin.toLatin1()));
    }
    for (const QByteArray &s : secrets)
        EXPECT_FALSE(files.contains(s)) << s.toStdString();
    EXPECT_TRUE(files.contains(Sjis::Encode(QStringLiteral("　InnerHTML"))));
}

TEST(BrowseWindowPlacement, WithoutCallerCentredOnTheScreenAndPlacedAtOnce) {
    TTolvaSettings settings;
    TestSupport::TMemoryLog log;
    TfrmBrowse w(settings, log);
    w.resize(400, 300);
    EXPECT_FALSE(w.IsReady());
    w.CenterOnCaller(nullptr);
    EXPECT_TRUE(w.IsReady());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize me = w.frameGeometry().size();
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(screen.left() + (screen.width() - me.width()) / 2,
                                                  screen.top() + (screen.height() - me.height()) / 2));
}

} // namespace
