// Bet records into the site's bet codes and pages of 50.
#include <QDateTime>
#include <gtest/gtest.h>

#include "bridge/ClassTohyoConverter.h"
#include "platform/Clock.h"
#include "tests/bridge/support/MemoryLog.h"
#include "tools/ipat-site/SiteCharge.h"

namespace {

// Builds one bet record field by field, so a case changes just the field it is about. The field
// widths must stay as they are: the converter refuses any record that is not 72 characters long.
struct Bet {
    QString month = QStringLiteral("12");
    QString day = QStringLiteral("19");
    QString course = QStringLiteral("05");
    QString race = QStringLiteral("11");
    QString method = QStringLiteral("0");
    QString type = QStringLiteral("6");
    // Three fields of 18 flags each, one flag per runner number.
    QString flags = QString(54, QLatin1Char('0'));
    // Decimal, in units of 100 yen: "00003" is a stake of 300 yen.
    QString stake = QStringLiteral("00003");
    QString pos71 = QStringLiteral("0");
    QString multi = QStringLiteral("0");

    // The 72-character record: position 1 is not read by the conversion.
    QString Record() const {
        return QStringLiteral("1") + month + day + course + race + method + type + flags + stake + pos71 + multi;
    }
};

// A record carries month and day but no year, so the weekday in the code depends on the clock.
// Fixing it in December 2026 keeps the expected codes constant.
class TohyoConverterTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::SetNow(QDateTime(QDate(2026, 12, 14), QTime(10, 0))); }
    // Clock holds its time outside the fixture, so the fixed date has to be taken back or it would
    // reach the tests that follow.
    void TearDown() override { Clock::SetNow(QDateTime()); }

    // Must stay declared before conv_, which is constructed from it; members are initialised in
    // declaration order.
    TestSupport::TMemoryLog log_;
    TTohyoConverter conv_{log_};
};

// The code has 27 characters: "1", position 71, the two-digit place, course and race as one hex
// digit each, weekday, method, bet type, 14 hex digits of flags and four of stake.
TEST_F(TohyoConverterTest, CodeFieldByField) {
    // 2026-12-19 is a Saturday.
    Bet bet;
    ASSERT_EQ(bet.Record().size(), 72);
    QString code;
    ASSERT_EQ(conv_.ConvertTohyoRecord(7, bet.Record(), code), 0);
    // Place 7 gives "07", course 05 gives "5", race 11 gives "B" and Saturday gives "7"; method
    // "0" and type "6" are copied. The stake 3 becomes "0003".
    EXPECT_EQ(code, QStringLiteral("1007") + QStringLiteral("5B706") + QString(14, QLatin1Char('0')) + QStringLiteral("0003"));
    EXPECT_TRUE(log_.Contains(QStringLiteral("パラメタ変換OK 変換前:") + bet.Record() + QStringLiteral(" 変換後:") + code));

    // The 14 flag digits hold 56 bits: the 54 flags from the highest bit down, an unset bit, then
    // multi as the lowest. The first flag alone therefore makes the first digit 8. In the last
    // digit flag 54 is worth 4 and multi 1, which together give 5.
    struct Case {
        const char *name;
        Bet bet;
        QString code;
    } cases[] = {
        {"first horse of the first field", [] { Bet b; b.flags = QStringLiteral("1") + QString(53, QLatin1Char('0')); return b; }(),
         QStringLiteral("10005B706") + QStringLiteral("8") + QString(13, QLatin1Char('0')) + QStringLiteral("0003")},
        {"multi alone", [] { Bet b; b.multi = QStringLiteral("1"); return b; }(),
         QStringLiteral("10005B706") + QString(13, QLatin1Char('0')) + QStringLiteral("1") + QStringLiteral("0003")},
        {"last flag and multi share the last digit", [] { Bet b; b.flags = QString(53, QLatin1Char('0')) + QStringLiteral("1"); b.multi = QStringLiteral("1"); return b; }(),
         QStringLiteral("10005B706") + QString(13, QLatin1Char('0')) + QStringLiteral("5") + QStringLiteral("0003")},
        {"course 10, race 12, position 71 copied, stake in lower-case hex",
         [] { Bet b; b.course = QStringLiteral("10"); b.race = QStringLiteral("12"); b.pos71 = QStringLiteral("9"); b.stake = QStringLiteral("65535"); b.method = QStringLiteral("A"); b.type = QStringLiteral("8"); return b; }(),
         QStringLiteral("1900AC7A8") + QString(14, QLatin1Char('0')) + QStringLiteral("ffff")},
        {"stake 1000 units", [] { Bet b; b.stake = QStringLiteral("01000"); return b; }(),
         QStringLiteral("10005B706") + QString(14, QLatin1Char('0')) + QStringLiteral("03e8")},
        // Converted in December, a race in early January takes that date of this year.
        {"early January", [] { Bet b; b.month = QStringLiteral("01"); b.day = QStringLiteral("04"); return b; }(),
         QStringLiteral("10005B106") + QString(14, QLatin1Char('0')) + QStringLiteral("0003")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bet.Record().size(), 72);
        QString got;
        EXPECT_EQ(conv_.ConvertTohyoRecord(0, c.bet.Record(), got), 0);
        EXPECT_EQ(got, c.code);
    }
}

// Two kinds of refusal are told apart: -900 when a check finds a value that does not fit the code,
// and -999 when reading a number raises an exception. Course 16 would be hex 10 and stake 65536
// hex 10000, each one digit too wide for its field.
TEST_F(TohyoConverterTest, RecordsThatCannotBeConvertedAreRefused) {
    struct Case {
        const char *name;
        QString record;
        int result;
        QString logPart;
    } cases[] = {
        {"wrong length", Bet().Record().left(71), -900, QStringLiteral("パラメタの長さが不正")},
        {"February 29 of a year without it", [] { Bet b; b.month = QStringLiteral("02"); b.day = QStringLiteral("29"); return b.Record(); }(),
         -900, QStringLiteral("パラメタの変換後、不正な長さとなった:")},
        {"racecourse beyond one hex digit", [] { Bet b; b.course = QStringLiteral("16"); return b.Record(); }(), -900,
         QStringLiteral("パラメタの値が変換後の桁数を超える:")},
        {"race beyond one hex digit", [] { Bet b; b.race = QStringLiteral("16"); return b.Record(); }(), -900,
         QStringLiteral("パラメタの値が変換後の桁数を超える:")},
        {"stake beyond four hex digits", [] { Bet b; b.stake = QStringLiteral("65536"); return b.Record(); }(), -900,
         QStringLiteral("パラメタの値が変換後の桁数を超える:")},
        {"stake not a number", [] { Bet b; b.stake = QStringLiteral("0000A"); return b.Record(); }(), -999,
         QStringLiteral("パラメタ変換時に例外発生:")},
        {"racecourse with a sign", [] { Bet b; b.course = QStringLiteral("-1"); return b.Record(); }(), -999,
         QStringLiteral(" パラメタ:")},
        // A copied position must stay one byte on the site's fixed-width fields.
        {"bet type あ", [] { Bet b; b.type = QStringLiteral("あ"); return b.Record(); }(), -900,
         QStringLiteral("パラメタに変換できない文字がある:")},
        {"method あ", [] { Bet b; b.method = QStringLiteral("あ"); return b.Record(); }(), -900,
         QStringLiteral("パラメタに変換できない文字がある:")},
        {"position 71 あ", [] { Bet b; b.pos71 = QStringLiteral("あ"); return b.Record(); }(), -900,
         QStringLiteral("パラメタに変換できない文字がある:")},
        {"bet type a blank", [] { Bet b; b.type = QStringLiteral(" "); return b.Record(); }(), -900,
         QStringLiteral("パラメタに変換できない文字がある:")},
        {"method lower case", [] { Bet b; b.method = QStringLiteral("a"); return b.Record(); }(), -900,
         QStringLiteral("パラメタに変換できない文字がある:")},
    };
    // 2027 has no February 29, so that case gets an empty weekday and a code one character short,
    // which the length check catches. The default December 19 exists in 2027 too, so the other
    // cases fail for their own defect alone.
    Clock::SetNow(QDateTime(QDate(2027, 2, 1), QTime(10, 0)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases expect the same message; without clearing, a line from an earlier case
        // could satisfy a later one.
        log_.Clear();
        QString code;
        EXPECT_EQ(conv_.ConvertTohyoRecord(0, c.record, code), c.result);
        EXPECT_TRUE(log_.Mentions(c.logPart)) << log_.Lines().join(QLatin1Char('|')).toStdString();
    }
    // An empty record is an unused place, not an error. The starting "x" proves that the "0" was
    // written by the call.
    QString code = QStringLiteral("x");
    EXPECT_EQ(conv_.ConvertTohyoRecord(3, QString(), code), 0);
    EXPECT_EQ(code, QStringLiteral("0"));
}

TEST_F(TohyoConverterTest, PagesOfFifty) {
    QStringList bets;
    for (int i = 0; i < 51; ++i) {
        Bet b;
        // The stake doubles as a serial number from 1 to 51, so a bet can be recognised in the
        // page text by its last four hex digits: bet 50 ends in 0032, bet 51 in 0033.
        b.stake = QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        bets.append(b.Record());
    }
    QStringList fifty = bets.mid(0, 50);
    ASSERT_EQ(conv_.ConvertTohyoParam(fifty), 0);
    ASSERT_EQ(conv_.PageCount(), 1);
    QString page = conv_.PageTexts().at(0);
    EXPECT_TRUE(page.startsWith(QStringLiteral("01=10005B706")));
    // The key before "=" counts from 01, while the place inside the code counts from 00, so key 50
    // carries place 49.
    EXPECT_TRUE(page.endsWith(QStringLiteral("50=10495B706") + QString(14, QLatin1Char('0')) + QStringLiteral("0032&")));
    EXPECT_EQ(page.count(QLatin1Char('&')), 50);
    EXPECT_FALSE(page.contains(QStringLiteral("=0&")));

    // The same converter is used again: the count of 2 shows that a new conversion replaces the
    // earlier page instead of adding to it.
    ASSERT_EQ(conv_.ConvertTohyoParam(bets), 0);
    ASSERT_EQ(conv_.PageCount(), 2);
    page = conv_.PageTexts().at(1);
    // Places start again at 00 on the second page, so bet 51 differs from bet 1 in its stake
    // alone. The 49 keys left over are still sent, each with "0".
    QString expected = QStringLiteral("01=10005B706") + QString(14, QLatin1Char('0')) + QStringLiteral("0033&");
    for (int i = 2; i <= 50; ++i)
        expected += QStringLiteral("%1=0&").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(page, expected);
    // Places in conversion order over all pages.
    ASSERT_EQ(conv_.IndexList().size(), 51);
    EXPECT_EQ(conv_.IndexList().at(49), QStringLiteral("49"));
    // Entry 50 is "00" again, so a place does not identify a bet without its page.
    EXPECT_EQ(conv_.IndexList().at(50), QStringLiteral("00"));
    EXPECT_TRUE(log_.Contains(QStringLiteral("パラメタ変換成功 件数:51")));
}

// The results fit a page count taken from the full-length records at the front of the list. With
// 50 bets, an empty element and 10 more, that is one page; the bet at position 52 lies beyond it
// and the batch is refused rather than cut short. Empty elements out there are harmless.
TEST_F(TohyoConverterTest, BatchRefusals) {
    const QString good = Bet().Record();
    QStringList tooMany;
    // One bet more than 54 pages of 50 can hold; the first 2700 of them are the largest batch
    // accepted.
    for (int i = 0; i < 2701; ++i)
        tooMany.append(good);
    QStringList atLimit = tooMany.mid(0, 2700);
    struct Case {
        const char *name;
        QStringList bets;
        int result;
        QString logPart;
    } cases[] = {
        {"no bet", {}, -1, QStringLiteral("有効な投票が存在しない")},
        {"first element of another length", {good.left(50), good}, -1, QStringLiteral("有効な投票が存在しない")},
        {"a short element inside the page", {good, good.left(50)}, -900, QStringLiteral("パラメタの長さが不正")},
        {"an empty element inside the page", {good, QString(), good}, 0, QStringLiteral("パラメタ変換成功 件数:1")},
        {"50 bets, an empty element, 10 bets", QStringList(50, good) + QStringList{QString()} + QStringList(10, good),
         -900, QStringLiteral("ページに入らない投票がある:52件目")},
        {"empty elements past the pages", QStringList{good, QString()} + QStringList(60, QString()), 0,
         QStringLiteral("パラメタ変換成功 件数:1")},
        {"more than 54 pages", tooMany, -999, QStringLiteral("パラメタ変換時に例外発生 …… ")},
        {"54 pages", atLimit, 0, QStringLiteral("パラメタ変換成功 件数:2700")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log_.Clear();
        EXPECT_EQ(conv_.ConvertTohyoParam(c.bets), c.result);
        EXPECT_TRUE(log_.Mentions(c.logPart));
    }
    // The empty element keeps its place as "0"; the bet after it is converted in place 02.
    ASSERT_EQ(conv_.ConvertTohyoParam({good, QString(), good}), 0);
    EXPECT_TRUE(conv_.PageTexts().at(0).contains(QStringLiteral("&02=0&03=10025B706")));
}

// A record costs at most what the site charges for its code: the stake times every
// combination of a box, nagashi, formation or multi line, counted as the site counts them
// (a trifecta box of 18 is 4,896 tickets, not 18).
TEST_F(TohyoConverterTest, MostAmountIsWhatTheSiteCharges) {
    // Each string fills one of the three 18-flag fields. A nagashi takes its axis, runner 1, from
    // "first" and its 17 partners, runners 2 to 18, from "others".
    const QString none(18, QLatin1Char('0')), all(18, QLatin1Char('1'));
    const QString first = QStringLiteral("1") + QString(17, QLatin1Char('0'));
    const QString others = QStringLiteral("0") + QString(17, QLatin1Char('1'));
    // The yen need 64 bits: the box of 18 is 18 x 17 x 16 = 4,896 tickets, and at 6,553,500 yen
    // each that is 32,085,936,000. The formation also comes to 4,896, not 5,832, because a runner
    // cannot fill two places. The bracket formation stops at 8 although 18 flags are set, and the
    // pair 1-1 is among them.
    struct Case {
        const char *name;
        QString type, method, flags, multi, stake;
        qint64 yen;
    } cases[] = {
        {"a trifecta box of 18 at 65,535 units", "8", "2", all + none + none, "0", "65535", 32085936000LL},
        {"a trifecta formation of 18 x 18 x 18", "8", "1", all + all + all, "0", "04000", 4896LL * 400000},
        {"a trifecta nagashi of one axis, 17 partners, multi", "8", "3", first + none + others, "1", "00001", 816LL * 100},
        {"a trio box of 18", "7", "2", all + none + none, "0", "00001", 816LL * 100},
        {"an exacta first-place nagashi, 17 partners, multi", "6", "3", first + none + others, "1", "00001", 34LL * 100},
        {"a quinella box of 18", "4", "2", all + none + none, "0", "00002", 153LL * 200},
        {"a wide nagashi of one axis, 17 partners", "5", "3", first + none + others, "0", "00001", 17LL * 100},
        {"a bracket quinella formation", "3", "1", first + all + none, "0", "00001", 8LL * 100},
        {"a single win", "1", "0", first + none + none, "0", "00003", 300},
        {"a single with every flag set is one ticket", "6", "0", all + all + all, "1", "00001", 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bet b;
        b.type = c.type;
        b.method = c.method;
        b.flags = c.flags;
        b.multi = c.multi;
        b.stake = c.stake;
        EXPECT_EQ(TTohyoConverter::MostAmount(b.Record()), c.yen);
        QString code;
        ASSERT_EQ(conv_.ConvertTohyoRecord(0, b.Record(), code), 0);
        // The site's count starts from the converted code, so agreement on the same figure also
        // shows that method, type, flags, multi and stake came through the conversion intact.
        EXPECT_EQ(SiteCharge::Charge(code).yen, c.yen) << code.toStdString();
    }
    // A record the expansion makes nothing of still costs its stake; one that cannot be
    // converted costs nothing.
    Bet unknown;
    // "Z" passes as a method character but stands for no known expansion, so the amount falls back
    // to one ticket: 3 units, 300 yen.
    unknown.method = QStringLiteral("Z");
    EXPECT_EQ(TTohyoConverter::MostAmount(unknown.Record()), 300);
    Bet letters;
    letters.stake = QStringLiteral("0000A");
    EXPECT_EQ(TTohyoConverter::MostAmount(letters.Record()), 0);
    EXPECT_EQ(TTohyoConverter::MostAmount(letters.Record().left(71)), 0);
}

// Weekdays run from "1" for Sunday to "7" for Saturday. A date that does not exist or is not
// numeric gives an empty string, which is what makes a record with such a date come out too short.
TEST_F(TohyoConverterTest, WeekdayOfADate) {
    struct Case {
        const char *y, *m, *d, *weekday;
    } cases[] = {
        {"2026", "12", "19", "7"}, {"2026", "12", "20", "1"}, {"2026", "01", "04", "1"}, {"2024", "02", "29", "5"},
        {"2027", "02", "29", ""},  {"2026", "13", "01", ""},  {"2026", "1x", "01", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.y) + c.m + c.d);
        // Starts as "?" so that an empty result must come from the call.
        QString w = QStringLiteral("?");
        TTohyoConverter::GetYobi(QString::fromLatin1(c.y), QString::fromLatin1(c.m), QString::fromLatin1(c.d), w);
        EXPECT_EQ(w, QString::fromLatin1(c.weekday));
    }
}

} // namespace
