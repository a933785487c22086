// The stand-in IPAT site charges as the service does: each bet code costs its stake times
// the combinations it stands for, so that the total the bridge reports, the site's balance
// and the betting history agree; and a vote the account cannot buy (past the purchase limit
// left for the day, or past the day's count) is refused with the service's page and books
// nothing.
#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

#include "bridge/FormBrowse.h"
#include "bridge/UnitIPAT.h"
#include "data/ClassErrorLog.h"
#include "desk/history/ClassShushiKanri.h"
#include "desk/history/ClassTekichuHantei.h"
#include "desk/history/ClassTorikomiTohyoLog.h"
#include "platform/Clock.h"
#include "tests/bridge/support/BridgeSite.h"
#include "tools/ipat-site/SiteCharge.h"

namespace {

using TestSupport::TBridgeSite;

// An 18-character flag string with "1" at the given horse numbers.
QString Mask(std::initializer_list<int> horses) {
    QString m(18, QLatin1Char('0'));
    for (int h : horses)
        m[h - 1] = QLatin1Char('1');
    return m;
}

// A 72-character bet record of race 11 at course 05 on December 19 (the clock's day).
QString Record(int betType, char method, const QString &m1, const QString &m2, const QString &m3, int units,
               bool multi = false) {
    return QStringLiteral("11219") + QStringLiteral("0511") + QLatin1Char(method) + QString::number(betType) + m1 + m2 + m3
           + QStringLiteral("%1").arg(units, 5, 10, QLatin1Char('0')) + QStringLiteral("0")
           + (multi ? QStringLiteral("1") : QStringLiteral("0"));
}

struct Figures {
    int total = -1, remainCount = -1, result3 = -1, remainAmount = -1;
};

class IpatSiteCharge : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(env_.IsValid()); }

    int Bet(const QStringList &bets, Figures &f, int autoWaitMs = 30) {
        TIPAT e;
        e.SetAutoMode(true, 0, 0);
        e.SetAccessTimings(10, 5000, 0);
        e.SetBrowseTimings(0, autoWaitMs);
        const TIpatAccount a = site().Account();
        return e.ExecBet(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars, bets, f.total, f.remainCount, f.result3,
                         f.remainAmount);
    }
    TIpatSite &site() { return env_.Site(); }
    QString TohyoLog() const { return env_.AppDir() + QStringLiteral("/TohyoLog"); }
    QStringList VoteLogs() const {
        return QDir(TohyoLog()).entryList({QStringLiteral("ipat*.log")}, QDir::Files);
    }
    // The codes the bridge posted with its last total page (entries "01" to "50").
    QStringList PostedCodes() {
        QStringList codes;
        const auto posts = site().RequestsTo("/pw_050_i.cgi");
        if (posts.isEmpty())
            return codes;
        for (int i = 1; i <= 50; ++i) {
            const QByteArray v = posts.last().Field(QByteArray::number(i).rightJustified(2, '0'));
            if (!v.isEmpty() && v != "0")
                codes.append(QString::fromLatin1(v));
        }
        return codes;
    }

    TBridgeSite env_{2};
};

// A box, a nagashi, a multi line and a formation (with a single beside them): the site
// charges each code its stake times the combinations the history counts for the same
// line, and the bridge's total, the site's day purchase and the history's purchase agree.
TEST_F(IpatSiteCharge, EachCodeCostsItsStakeTimesTheCombinationsTheHistoryCounts) {
    struct Case {
        const char *name;
        QString record;
        qint64 combinations;
        qint64 unitYen;
    };
    const Case cases[] = {
        {"３連複 BOX of four", Record(7, '2', Mask({1, 2, 3, 4}), Mask({}), Mask({}), 1), 4, 100},
        {"馬連 流し, one axis and four partners", Record(4, '3', Mask({1}), Mask({}), Mask({2, 3, 4, 5}), 2), 4, 200},
        {"馬単 1着流し マルチ, three partners", Record(6, '3', Mask({1}), Mask({}), Mask({2, 3, 4}), 1, true), 6, 100},
        {"３連単 軸1頭流しマルチ, three partners", Record(8, '9', Mask({7}), Mask({}), Mask({2, 3, 4}), 1, true), 18, 100},
        {"３連単 フォーメーション 1,2 > 1,2,3 > 3,4", Record(8, '1', Mask({1, 2}), Mask({1, 2, 3}), Mask({3, 4}), 3), 6,
         300},
        {"単勝, a single", Record(1, '0', Mask({9}), Mask({}), Mask({}), 5), 1, 500},
    };
    QStringList bets;
    qint64 expectedTotal = 0;
    for (const Case &c : cases) {
        ASSERT_EQ(c.record.size(), 72) << c.name;
        bets.append(c.record);
        expectedTotal += c.combinations * c.unitYen;
    }
    env_.RunWindows();
    Figures f;
    ASSERT_EQ(Bet(bets, f), 0);

    // The site's charge of each posted code.
    const QStringList codes = PostedCodes();
    ASSERT_EQ(codes.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const SiteCharge::TCharge charge = SiteCharge::Charge(codes.at(i));
        EXPECT_EQ(charge.combinations, cases[i].combinations);
        EXPECT_EQ(charge.yen, cases[i].combinations * cases[i].unitYen);
    }
    // The bridge's total, the site's balance and what the result page says is left.
    EXPECT_EQ(f.total, expectedTotal);
    EXPECT_EQ(site().Balance().dayPurchase, expectedTotal);
    EXPECT_EQ(f.remainAmount, 100000 - expectedTotal);
    EXPECT_EQ(f.remainCount, 599);

    // The history: the vote log folded and searched, each line counted as the site charged it.
    TErrorLog errors;
    ASSERT_EQ(TTorikomiTohyoLog(TohyoLog(), errors).Run(), 0);
    EXPECT_TRUE(VoteLogs().isEmpty());
    TShushiKanri search(TohyoLog(), errors);
    TTekichuHantei hantei(errors, env_.AppDir() + QStringLiteral("/db"));
    search.ReadPeriod(Clock::Today(), Clock::Today(), hantei);
    EXPECT_TRUE(search.LeftOut().isEmpty());
    ASSERT_EQ(search.TorikomiWork(), 0);
    ASSERT_TRUE(search.Shukei());
    const QList<TDetailBetInfo> &details = search.Details();
    ASSERT_EQ(details.size(), qsizetype(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString m = c.record.mid(11, 54);
        const auto it = std::find_if(details.begin(), details.end(), [&](const TDetailBetInfo &d) {
            return d.Kaime == QStringList{m.mid(0, 18), m.mid(18, 18), m.mid(36, 18)}
                   && d.Kakeshiki == c.record.mid(10, 1).toInt();
        });
        ASSERT_NE(it, details.end());
        EXPECT_EQ(it->Tensu, c.combinations);
        EXPECT_EQ(it->Tanka, c.unitYen);
        EXPECT_EQ(it->KonyuKingaku, c.combinations * c.unitYen);
    }
    EXPECT_EQ(search.Totals().KonyuKingaku, expectedTotal);
}

// The charge of a code by itself: an IPAT code of each kind, a WIN5 code (the product of
// the horses chosen in its five races), and codes whose selection cannot be read.
TEST_F(IpatSiteCharge, ChargeOfOneCode) {
    // Course 5, race B, Saturday, method, type, 14 selection digits, stake.
    const auto ipat = [](char method, char type, const char *selection, const char *stake) {
        return QStringLiteral("1000") + QStringLiteral("5B7") + QLatin1Char(method) + QLatin1Char(type)
               + QString::fromLatin1(selection) + QString::fromLatin1(stake);
    };
    // Races of 18 flags: race 1 horses 1 and 2, race 2 horses 1, 2 and 3, races 3 to 5 horse 1.
    const QString win5Flags = QStringLiteral("110000000000000000") + QStringLiteral("111000000000000000")
                              + QStringLiteral("100000000000000000") + QStringLiteral("100000000000000000")
                              + QStringLiteral("100000000000000000") + QStringLiteral("0000000000");
    QString win5Hex;
    for (int i = 0; i < win5Flags.size(); i += 4)
        win5Hex += QString::number(win5Flags.mid(i, 4).toInt(nullptr, 2), 16).toUpper();
    const QString win5 = QStringLiteral("100001") + win5Hex + QStringLiteral("0002");
    ASSERT_EQ(win5.size(), 35);
    struct Case {
        const char *name;
        QString code;
        qint64 combinations;
        qint64 yen;
    };
    const Case cases[] = {
        // Horse 1 of the first field: "8" then 13 zeros.
        {"単勝 single", ipat('0', '1', "80000000000000", "0001"), 1, 100},
        // Horses 1 to 5 of the first field ("F8"), a 馬連 box: ten pairs.
        {"馬連 BOX of five", ipat('2', '4', "F8000000000000", "000a"), 10, 10000},
        // The same selection as a trifecta box: sixty orders.
        {"３連単 BOX of five", ipat('2', '8', "F8000000000000", "0001"), 60, 6000},
        {"a selection that is not hexadecimal", ipat('2', '8', "F800000000000G", "0001"), 0, 0},
        {"WIN5 of 2 x 3 x 1 x 1 x 1", win5, 6, 1200},
        {"a code of another length", QStringLiteral("10000005"), 1, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SiteCharge::TCharge charge = SiteCharge::Charge(c.code);
        EXPECT_EQ(charge.combinations, c.combinations);
        EXPECT_EQ(charge.yen, c.yen);
    }
}

// A vote past what the account can buy is refused with the service's page: on the total
// step when the limit left or the day's count cannot take it, on the booking step when
// another vote took the limit while the total page waited. Nothing is booked, the balance
// stays, no vote log is written, and the bridge answers the page's code. The same vote
// within the limit (to the last yen) is bought.
TEST_F(IpatSiteCharge, AVotePastTheLimitOrTheCountIsRefusedAndBooksNothing) {
    // A ３連単 BOX of three at 400 yen: six combinations, 2,400 yen.
    const QStringList box = {Record(8, '2', Mask({1, 2, 3}), Mask({}), Mask({}), 4)};
    struct Case {
        const char *name;
        TIpatBalance before;
        qint64 takenWhileTotalWaits; // bought by another vote meanwhile
        int code;
    };
    const Case cases[] = {
        {"limit left below the vote", {100000, 97601, 0, 600, 6000}, 0, -3100803},
        {"day's count used up", {100000, 0, 0, 0, 6000}, 0, -3100804},
        {"limit taken while the total page waits", {100000, 97000, 0, 600, 6000}, 1000, -3200803},
        {"limit left exactly the vote", {100000, 97600, 0, 600, 6000}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        site().SetBalance(c.before);
        site().ClearRequests();
        QDir(TohyoLog()).removeRecursively();
        const qint64 taken = c.takenWhileTotalWaits;
        env_.RunWindows([this, taken](TfrmBrowse &) {
            TIpatBalance b = site().Balance();
            b.dayPurchase += taken;
            site().SetBalance(b);
        });
        Figures f;
        EXPECT_EQ(Bet(box, f, 300), c.code);
        const TIpatBalance after = site().Balance();
        if (c.code == 0) {
            EXPECT_EQ(f.total, 2400);
            EXPECT_EQ(after.dayPurchase, c.before.dayPurchase + 2400);
            EXPECT_EQ(f.remainAmount, 0);
            EXPECT_EQ(after.purchasableCount, c.before.purchasableCount - 1);
            EXPECT_EQ(VoteLogs().size(), 1);
            continue;
        }
        EXPECT_EQ(f.total, 0);
        EXPECT_EQ(after.dayPurchase, c.before.dayPurchase + taken) << "nothing booked";
        EXPECT_EQ(after.purchasableCount, c.before.purchasableCount);
        EXPECT_TRUE(VoteLogs().isEmpty());
        EXPECT_EQ(site().RequestsTo("/pw_070_i.cgi").size(), c.code / 100000 == -32 ? 1 : 0);
    }
}

} // namespace
