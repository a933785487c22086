/*
 * Follows a balance report from the entered search dates to the printed totals. The date texts are
 * checked and turned into a period, the day files of that period are read into a work list, and
 * the list is then grouped into races and summed. The search tests write real day files into a
 * temporary home and run the steps in the order they depend on: ReadPeriod, TorikomiWork, Shukei,
 * then the rows and totals. Rate texts and the sort by bet are checked on their own, without
 * files.
 */
#include <gtest/gtest.h>

#include "data/ClassErrorLog.h"
#include "desk/history/ClassShushiKanri.h"
#include "desk/history/ClassTekichuHantei.h"
#include "desk/history/ClassTohyoRireki.h"
#include "platform/AtomicSave.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"
#include "tests/desk/history/support/HistoryFixture.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <memory>

using namespace HistoryFixture;
using namespace ShushiKanri;
using namespace TohyoRireki;

namespace {

// A blank or "*" field means unspecified and widens the period: no day gives the whole month, no
// month the whole year, and no year 1986 to 2099. A day needs its month and year, and a month its
// year. The first date is checked completely, including whether it exists, before the second is
// looked at, so the user sees one message at a time.
TEST(ShushiKanriPeriod, ChecksTheFieldsAndFormsThePeriod) {
    struct Case {
        const char *name;
        TDateTexts first;
        bool range;
        TDateTexts second;
        const char *message; // empty: passes
        // The field to return to on refusal. For a missing part it is the empty field, not the
        // filled one: a month without a year points at the year. In passing cases the value is
        // just filler and isn't compared.
        DateField focus;
        QDate from, to;
    } cases[] = {
        {"one day", {"2024", "6", "2"}, false, {}, "", DateField::Year1, {2024, 6, 2}, {2024, 6, 2}},
        {"a month", {"2024", "6", ""}, false, {}, "", DateField::Year1, {2024, 6, 1}, {2024, 6, 30}},
        {"a year with stars", {"2024", "*", "*"}, false, {}, "", DateField::Year1, {2024, 1, 1}, {2024, 12, 31}},
        {"all years", {"", "", ""}, false, {}, "", DateField::Year1, {1986, 1, 1}, {2099, 12, 31}},
        {"December 20 to January 5", {"2024", "12", "20"}, true, {"2025", "1", "5"}, "", DateField::Year1, {2024, 12, 20}, {2025, 1, 5}},
        {"an end before the start passes", {"2025", "1", "5"}, true, {"2024", "12", "20"}, "", DateField::Year1, {2025, 1, 5}, {2024, 12, 20}},
        {"year not a number", {"20x4", "", ""}, false, {}, "年を正しく指定して下さい", DateField::Year1, {}, {}},
        {"year 0", {"0", "", ""}, false, {}, "年を正しく指定して下さい", DateField::Year1, {}, {}},
        {"month not a number", {"2024", "x", ""}, false, {}, "月を正しく指定して下さい", DateField::Month1, {}, {}},
        {"month without year", {"*", "6", ""}, false, {}, "月を指定する場合は年の指定も必要です", DateField::Year1, {}, {}},
        {"day not a number", {"2024", "6", "0"}, false, {}, "日を正しく指定して下さい", DateField::Day1, {}, {}},
        {"day without year", {"", "", "5"}, false, {}, "日を指定する場合は年の指定も必要です", DateField::Year1, {}, {}},
        {"day without month", {"2024", "", "5"}, false, {}, "日を指定する場合は月の指定も必要です", DateField::Month1, {}, {}},
        {"no such day", {"2024", "2", "30"}, false, {}, "日付の値が不正です", DateField::Year1, {}, {}},
        {"no such first day before the second's fields", {"2024", "13", ""}, true, {"x", "", ""}, "日付の値が不正です", DateField::Year1, {}, {}},
        {"second month without year", {"2024", "", ""}, true, {"", "1", ""}, "月を指定する場合は年の指定も必要です", DateField::Year2, {}, {}},
        {"second day not a number", {"2024", "", ""}, true, {"2025", "1", "x"}, "日を正しく指定して下さい", DateField::Day2, {}, {}},
        {"no such second day", {"2024", "", ""}, true, {"2025", "2", "29"}, "日付の値が不正です", DateField::Year2, {}, {}},
        {"second date ignored without range", {"2024", "6", "2"}, false, {"x", "y", "z"}, "", DateField::Year1, {2024, 6, 2}, {2024, 6, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TKensakuJoken r = CheckKensakuJoken(c.first, c.range, c.second);
        EXPECT_EQ(r.Message, QString::fromUtf8(c.message));
        // Each refusal in the table shares the code -900; the message and the focus tell them
        // apart.
        EXPECT_EQ(r.Code, *c.message ? -900 : 0);
        if (*c.message) {
            EXPECT_EQ(r.Focus, c.focus);
        } else {
            // An end before the start is passed on unchanged, neither swapped nor refused. Such a
            // period simply finds no files later, as the search test below shows.
            EXPECT_EQ(r.From, c.from);
            EXPECT_EQ(r.To, c.to);
        }
    }
}

TEST(ShushiKanriRates, Texts) {
    EXPECT_EQ(RateText(1, 2), QStringLiteral("50.0%"));
    // 3890 / 2700 is 144.07 percent, so the text is rounded up to one decimal; cutting it off
    // would give 144.0%.
    EXPECT_EQ(RateText(3890, 2700), QStringLiteral("144.1%"));
    EXPECT_EQ(RateText(0, 2700), QStringLiteral("0.0%"));
    // A zero divisor gives 0.0%, so callers can pass an empty total without checking it first.
    EXPECT_EQ(RateText(5, 0), QStringLiteral("0.0%"));
}

TEST(ShushiKanriSort, KaimeColumnOrder) {
    // Columns 13 to 17 of a detail row: bet type, method, three flag strings.
    auto row = [](const char *name, int type, const char *method, const QString &m1, const QString &m2) {
        // Twelve leading cells put the type at index 12, which is column 13 counted from one. The
        // name in cell 0 serves only to recognise the row after sorting.
        QStringList r(12);
        r[0] = QString::fromLatin1(name);
        return r + QStringList{QString::number(type), QString::fromLatin1(method), m1, m2, Mask({})};
    };
    QList<QStringList> rows = {row("trifecta", 8, "1", Mask({1}), Mask({2})), row("quinella 3-7", 4, "0", Mask({3}), Mask({7})),
                               row("quinella box", 4, "2", Mask({1, 2, 3}), Mask({})), row("quinella 1-7", 4, "0", Mask({1}), Mask({7})),
                               row("quinella 1-5", 4, "0", Mask({1}), Mask({5})), row("win", 1, "0", Mask({9}), Mask({}))};
    // Type decides first, then method, then the masks with the lower horse in front. That is why
    // the win on 9 leads, and why the box starting at horse 1 still follows 3-7: its method "2"
    // comes after "0".
    SortByKaime(rows);
    QStringList order;
    for (const QStringList &r : rows)
        order.append(r.at(0));
    EXPECT_EQ(order, QStringList({"win", "quinella 1-5", "quinella 1-7", "quinella 3-7", "quinella box", "trifecta"}));
}

// A bet as the judgment leaves it: fields 15 to 23 filled.
QString Judged(TBet bet, qint64 combos, qint64 purchase, qint64 hits, qint64 payout, qint64 refunds, qint64 refundYen) {
    // Appends nine fields to the bet's own 15, making a full line of 24. A hits value of 1 with a
    // payout of 0 still ends up as a missed bet in the tests below.
    return CommaText::Join(bet.Fields() + QStringList{QString::number(combos), QString::number(purchase), "1",
                                                      QString::number(hits), QString::number(payout),
                                                      QString::number(refunds), QString::number(refundYen), "0", "0"});
}

class ShushiKanriSearch : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::ResetDialogs();
        log_ = std::make_unique<TErrorLog>();
        folder_ = home_.AppDir() + QStringLiteral("/TohyoLog");
    }
    // Day files are Shift_JIS with CR LF line ends, and kind and date decide the path. A failed
    // assertion here leaves only this helper; the calling test goes on.
    void Write(DayKind kind, const QDate &date, const QStringList &lines) {
        QByteArray bytes;
        for (const QString &l : lines)
            bytes += Sjis::Encode(l) + "\r\n";
        ASSERT_TRUE(AtomicSave::Write(DayFilePath(folder_, kind, date), bytes));
    }
    // The race dates of the work list, in order.
    QStringList Search(const QDate &from, const QDate &to, TShushiKanri &s) {
        // The judge lives only for this call. The tests go on to TorikomiWork and Shukei after it
        // is gone, so those steps must not depend on it.
        TTekichuHantei hantei(*log_, home_.AppDir() + QStringLiteral("/db"));
        s.ReadPeriod(from, to, hantei);
        QStringList dates;
        for (const QString &line : s.Work())
            dates.append(CommaText::Split(line).value(kRaceDate));
        // Dates are yyyyMMdd, so text order is date order and the result doesn't depend on the
        // order in which the files were read.
        dates.sort();
        return dates;
    }

    // Members are destroyed in reverse order, so the temporary home outlives the log and the
    // folder path that lies within it.
    TestSupport::TTempHome home_;
    std::unique_ptr<TErrorLog> log_;
    QString folder_;
};

// A bet on horses 3 and 7; fields not set here keep the defaults of TBet. Date, course and race
// together identify the race, so bets that differ only in other fields fall into the same one.
TBet On(const char *date, const char *course = "05", const char *race = "11") {
    TBet b;
    b.raceDate = QString::fromLatin1(date);
    b.course = QString::fromLatin1(course);
    b.race = QString::fromLatin1(race);
    b.m1 = Mask({3});
    b.m2 = Mask({7});
    return b;
}

TEST_F(ShushiKanriSearch, ReadsTheDayFilesOfThePeriod) {
    // The days lie on and just outside both ends of the period searched below: December 20 and
    // January 5 belong to it, December 19 and January 6 don't.
    for (const char *d : {"20231231", "20241219", "20241220", "20241231", "20250105", "20250106"})
        Write(DayKind::Jra, QDate::fromString(QString::fromLatin1(d), QStringLiteral("yyyyMMdd")), {On(d).Line()});
    Write(DayKind::Nar, QDate(2025, 1, 1), {On("20250101", "44").Line()});
    Write(DayKind::Win5, QDate(2025, 1, 1), {On("20250101").Line()}); // never read
    QDir().mkpath(folder_ + QStringLiteral("/2024/13"));                // not a month

    TShushiKanri range(folder_, *log_);
    // January 1 comes from the Nar file. Reading the Win5 file of the same day as well would list
    // that date twice.
    EXPECT_EQ(Search(QDate(2024, 12, 20), QDate(2025, 1, 5), range),
              QStringList({"20241220", "20241231", "20250101", "20250105"}));
    TShushiKanri all(folder_, *log_);
    // Six Jra days and one Nar day make 7, even though the walk also meets the folder 2024/13.
    EXPECT_EQ(Search(QDate(1986, 1, 1), QDate(2099, 12, 31), all).size(), 7);
    TShushiKanri backwards(folder_, *log_);
    EXPECT_TRUE(Search(QDate(2025, 1, 5), QDate(2024, 12, 20), backwards).isEmpty());
    // -902 reports an empty work list, so the caller can tell "nothing found" from success.
    EXPECT_EQ(backwards.TorikomiWork(), -902);

    // Field 0 of a work line is the race key; the line is padded to 24 fields.
    const QStringList f = CommaText::Split(range.Work().first());
    EXPECT_EQ(f.size(), kFieldCount);
    // The key is date, course and race joined: 20241220, 05, 11. Search sorted just its own copy
    // of the dates, so this also shows that the earliest day is read first.
    EXPECT_EQ(f.at(kTag), QStringLiteral("202412200511"));
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

TEST_F(ShushiKanriSearch, TotalsOfThreeRaces) {
    TBet a1 = On("20240602", "05", "11");
    // A unit is 100 yen per combination: the box of four horses has 6 pairs, at 300 yen each
    // 1,800.
    a1.units = 3;
    a1.method = QStringLiteral("2");
    a1.m1 = Mask({1, 2, 3, 4});
    // On() put horse 7 here. A box takes its horses from m1 alone, and the text expected below
    // names just 1,2,3,4.
    a1.m2 = Mask({});
    TBet a2 = On("20240602", "05", "11"); // a later bet of the hit race that missed
    a2.time = QStringLiteral("10:05");
    TBet b = On("20240602", "05", "12");  // wholly refunded
    b.units = 2;
    TBet c = On("20240602", "44", "01");  // missed
    c.units = 6;
    TBet open = On("20240602", "44", "02"); // a 15-field line not judged yet
    Write(DayKind::Jra, QDate(2024, 6, 2),
          {Judged(a1, 6, 1800, 1, 3690, 0, 0), Judged(a2, 1, 100, 1, 0, 0, 0), Judged(b, 1, 200, 0, 0, 1, 200)});
    Write(DayKind::Nar, QDate(2024, 6, 2), {Judged(c, 1, 600, 1, 0, 0, 0), open.Line()});

    TShushiKanri s(folder_, *log_);
    Search(QDate(2024, 6, 2), QDate(2024, 6, 2), s);
    // The work list has to be filled by Search first, and Shukei builds on what this step takes
    // in. Both are hard assertions because the rows below are read by index.
    ASSERT_EQ(s.TorikomiWork(), 0);
    ASSERT_TRUE(s.Shukei());
    ASSERT_EQ(s.Races().size(), 4);
    EXPECT_TRUE(s.Races().at(0).Tekichu);
    const TShushiTotals &t = s.Totals();
    EXPECT_EQ(t.RaceCount, 4);
    // The race with the open bet does count, along with the hit race and the missed one.
    EXPECT_EQ(t.CountedRaces, 3); // the refunded race is outside the divisor
    // Race 11 counts once as a hit, although one of its two bets missed.
    EXPECT_EQ(t.HitRaces, 1);
    EXPECT_EQ(t.KonyuKingaku, 2700 + 100); // the open bet was counted on reading
    EXPECT_EQ(t.HaraimodoshiKingaku, 3690);
    EXPECT_EQ(t.HenkanKingaku, 200);

    // Both bets of the race are combined: 6 + 1 combinations, 1,800 + 100 yen, and a balance of
    // 3,690 - 1,900 = 1,790.
    EXPECT_EQ(s.RaceRows().at(0), QStringList({"2024/06/02", "東京", "11", "2", "7", "1,900", "有", "3,690", "0", "1,790"}));
    // A refund offsets the purchase: 0 + 200 - 200 leaves a balance of 0.
    EXPECT_EQ(s.RaceRows().at(1).mid(5), QStringList({"200", "", "0", "200", "0"}));
    // Net purchase is 2,800 - 200 = 2,600 and the balance 3,690 - 2,600 = 1,090. The hit rate is 1
    // of 3 counted races. The return rate adds the refund to the payout and divides by the gross
    // purchase: 3,890 / 2,800 = 138.9%.
    EXPECT_EQ(s.GokeiRow(), QStringList({"4", "2,800", "200", "2,600", "3,690", "1,090", "33.3%", "138.9%"}));

    const QList<QStringList> detail = s.DetailRows("20240602", "05", 11);
    ASSERT_EQ(detail.size(), 2);
    EXPECT_EQ(detail.at(0).mid(2, 10), QStringList({"東京", "11", "馬連 BOX 1,2,3,4", "6", "300", "1,800", "○", "3,690", "0", "1,890"}));
    EXPECT_EQ(detail.at(1).at(8), QStringLiteral("×"));
    // An open bet leaves the mark empty, so it can't be mistaken for a miss. The race is asked for
    // as the number 2 and matches the "02" in the file.
    EXPECT_EQ(s.DetailRows("20240602", "44", 2).at(0).at(8), QString()); // not judged
}

} // namespace
