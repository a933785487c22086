// The four WIN5 exports of libtolva.so, called as another program calls them: an automatic
// run with retries places the WIN5 bets with one send and tags its vote log with the run's
// ids; records of the wrong length are refused before any page is asked for.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <vector>

#include "bridge/tolva.h"
#include "tests/bridge/support/BridgeSite.h"

namespace {

using TestSupport::TBridgeSite;

// A value no test here expects in an out parameter, so a later check for 0 proves that the export
// wrote the figure and did not just leave it alone.
constexpr int32_t kUntouched = 77;

struct Outs {
    int32_t total = kUntouched, remainCount = kUntouched, result3 = kUntouched, remainAmount = kUntouched;
};

// A 107-character WIN5 record: one horse in each of the five races, the stake in units.
QByteArray Win5Record(int horse, int units) {
    // Eighteen flags for each race, with the horse counted from 0: horse 5 of race 2 is flag 2 *
    // 18 + 5 = 41, or character 52 of the record after the 11 leading ones.
    QByteArray flags(90, '0');
    for (int race = 0; race < 5; ++race)
        flags[race * 18 + horse] = '1';
    // The parts add up to 1 + 10 + 90 + 4 + 2 = 107. Units must stay at or below 9999, because
    // rightJustified pads but does not cut, and a fifth digit would lengthen the record.
    return "1" + QByteArray(10, 'x') + flags + QByteArray::number(units).rightJustified(4, '0') + "00";
}

class Win5ExportsTest : public ::testing::Test {
protected:
    // Fixes the date before the first test starts; the 20261219 expected in the vote log comes
    // from here.
    static void SetUpTestSuite() { qputenv("HANAREI_NOW", "2026-12-19 10:00:00"); }
    void SetUp() override { ASSERT_TRUE(env_.IsValid()); }

    // Gathers the lines of every matching log in one list, without regard to which file held them.
    // Skipping empty parts keeps the CR LF at a file's end from counting as a line, and a missing
    // folder gives an empty list.
    QStringList VoteLogLines() {
        QStringList lines;
        QDirIterator it(env_.AppDir() + QStringLiteral("/TohyoLog"), {QStringLiteral("ipatWin5*.log")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                lines += QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        }
        return lines;
    }

    // Declaration order matters: the account is read from the site, and the byte arrays are made
    // from the account. As members they keep the C strings alive for the whole of each call.
    TBridgeSite env_;
    const TIpatAccount account_ = env_.Site().Account();
    const QByteArray id_ = account_.inetId.toLatin1(), no_ = account_.subscriberNo.toLatin1(),
                     pin_ = account_.pin.toLatin1(), pars_ = account_.pars.toLatin1();
};

TEST_F(Win5ExportsTest, AutomaticRunWithRetriesPlacesTheBetsOnceAndTagsTheVoteLog) {
    // The first post of the bets is refused before any send: the retry posts them again.
    env_.Site().SetPageModeSequence(TIpatPage::Win5Total, {TPageMode::LimitExceeded});
    const QByteArray a = Win5Record(0, 1), b = Win5Record(5, 2);
    // The list only borrows the characters of a and b, so both must outlive the call.
    const std::vector<const char *> bets{a.constData(), b.constData()};
    Outs o;
    // The 1 after the list is its last index, not its count. The 12 and 3 come back zero-padded in
    // the log tag as 000012_003.
    const int32_t rc = IPATDLLExecWin5BetAutoRetry(nullptr, id_.constData(), no_.constData(), pin_.constData(),
                                                   pars_.constData(), bets.data(), 1, 12, 3, 1, &o.total, &o.remainCount,
                                                   &o.result3, &o.remainAmount);
    ASSERT_EQ(rc, 0);
    // One combination each at 100 yen a unit: 1 unit and 2 units make 100 + 200.
    EXPECT_EQ(o.total, 300);
    EXPECT_EQ(o.result3, 0);
    EXPECT_GT(o.remainAmount, 0);
    // The refused post and its repeat make two requests here, while the send below must happen
    // just once.
    EXPECT_EQ(env_.Site().RequestsTo("/pw_320_i.cgi").size(), 2);
    EXPECT_EQ(env_.Site().RequestsTo("/pw_350_i.cgi").size(), 1);
    const QStringList lines = VoteLogLines();
    // One line for each bet; a second send would be expected to show up here as well.
    ASSERT_EQ(lines.size(), 2);
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("TOLVAWIN5LOG001_000012_003,20261219,"))) << line.toStdString();
}

TEST_F(Win5ExportsTest, RecordsOfTheWrongLengthAreRefusedBeforeAnyPage) {
    // One character short of the 107, the nearest miss below the right length.
    const QByteArray shortRecord = Win5Record(0, 1).left(106);
    const std::vector<const char *> bets{shortRecord.constData()};
    // The exports differ in their trailing arguments, so lambdas without captures, which convert
    // to plain function pointers, give them one common signature for the loop.
    const struct {
        const char *name;
        int32_t (*call)(const std::vector<const char *> &, const QByteArray &, const QByteArray &, const QByteArray &,
                        const QByteArray &, Outs &);
    } calls[] = {
        {"IPATDLLExecWin5Bet",
         [](const std::vector<const char *> &v, const QByteArray &i, const QByteArray &n, const QByteArray &p,
            const QByteArray &r, Outs &o) {
             return IPATDLLExecWin5Bet(nullptr, i.constData(), n.constData(), p.constData(), r.constData(), v.data(), 0,
                                       &o.total, &o.remainCount, &o.result3, &o.remainAmount);
         }},
        {"IPATDLLExecWin5BetRetry",
         [](const std::vector<const char *> &v, const QByteArray &i, const QByteArray &n, const QByteArray &p,
            const QByteArray &r, Outs &o) {
             return IPATDLLExecWin5BetRetry(nullptr, i.constData(), n.constData(), p.constData(), r.constData(), v.data(),
                                            0, 2, &o.total, &o.remainCount, &o.result3, &o.remainAmount);
         }},
        {"IPATDLLExecWin5BetAuto",
         [](const std::vector<const char *> &v, const QByteArray &i, const QByteArray &n, const QByteArray &p,
            const QByteArray &r, Outs &o) {
             return IPATDLLExecWin5BetAuto(nullptr, i.constData(), n.constData(), p.constData(), r.constData(), v.data(),
                                           0, 1, 1, &o.total, &o.remainCount, &o.result3, &o.remainAmount);
         }},
    };
    for (const auto &c : calls) {
        // Fresh for each export, so that zeros written by the previous call cannot pass for this
        // one's.
        Outs o;
        EXPECT_EQ(c.call(bets, id_, no_, pin_, pars_, o), -2001) << c.name;
        EXPECT_EQ(o.total, 0) << c.name;
        EXPECT_EQ(o.remainCount, 0) << c.name;
        EXPECT_EQ(o.result3, 0) << c.name;
        EXPECT_EQ(o.remainAmount, 0) << c.name;
    }
    // Checked after the loop, so it covers all three calls together.
    EXPECT_TRUE(env_.Site().Requests().isEmpty());
}

TEST_F(Win5ExportsTest, RunsThatCannotBeSentAsGivenAreRefusedBeforeAnyPage) {
    // Eight horses in each race: 32,768 combinations of 9,999 units, far beyond the 32-bit Total.
    QByteArray wide = Win5Record(0, 9999);
    // The 11 skips the leading characters before the flags. 8^5 * 9,999 is 327,647,232 units,
    // which still fits in 32 bits; only at 100 yen each does it become 32,764,723,200 and pass
    // 2,147,483,647.
    for (int race = 0; race < 5; ++race)
        for (int horse = 0; horse < 8; ++horse)
            wide[11 + race * 18 + horse] = '1';
    // constData() of an empty QByteArray is a valid pointer to a terminator, so the unused places
    // are empty strings and not null.
    const QByteArray one = Win5Record(0, 1), empty;
    // A bet, 49 empty places of its page, and a bet that no page holds.
    const auto pastThePage = [](const QByteArray &bet, const QByteArray &none) {
        // Indexes 0 to 49 fill the page, and the second bet sits at index 50, the first place
        // beyond it.
        std::vector<const char *> v(51, none.constData());
        v.front() = v.back() = bet.constData();
        return v;
    };
    struct Case {
        const char *name;
        std::vector<const char *> bets;
        int32_t code;
    };
    const Case cases[] = {
        {"a run that could cost more than Total holds", {wide.constData()}, -900},
        {"a bet past the first page", pastThePage(one, empty), -2900},
    };
    for (const Case &c : cases) {
        Outs o;
        // The size less one is the last index: 0 for the single wide bet, 50 for the list of 51
        // places.
        EXPECT_EQ(IPATDLLExecWin5Bet(nullptr, id_.constData(), no_.constData(), pin_.constData(), pars_.constData(),
                                     c.bets.data(), int32_t(c.bets.size()) - 1, &o.total, &o.remainCount, &o.result3,
                                     &o.remainAmount),
                  c.code)
            << c.name;
        EXPECT_EQ(o.total, 0) << c.name;
        EXPECT_EQ(o.remainAmount, 0) << c.name;
    }
    EXPECT_TRUE(env_.Site().Requests().isEmpty());
}

} // namespace
