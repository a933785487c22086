/*
 * Turns the sample day's races, runners, people and meetings into fixed-position byte records.
 * RaceRecord starts the race records with their common head and race identifier, then each
 * function writes its own fields at absolute positions and finishes with Build. The small helpers
 * at the top fix the text form of numbers, weights, odds and ranks, so that records quoting the
 * same value agree. Nothing is stored between calls: a record depends only on its arguments, so
 * the functions can run in any order. Within a function order matters where a later Set overwrites
 * an earlier default.
 */
#include "tools/hanarei-sample/UnitSampleRecords.h"

#include "data/ClassRecordBuilder.h"
#include "tools/hanarei-sample/ClassSampleDay.h"

#include <algorithm>

namespace SampleRecords {
namespace {

QByteArray Ymd(const QDate &date) { return date.toString(QStringLiteral("yyyyMMdd")).toLatin1(); }
QByteArray Hhmm(const QTime &time) { return time.toString(QStringLiteral("HHmm")).toLatin1(); }
QByteArray MmddHhmm(const QDate &date, const QTime &time) {
    return date.toString(QStringLiteral("MMdd")).toLatin1() + Hhmm(time);
}
// Zero-padded to exactly width characters, so the following fields never shift. A value that is
// too long loses its leading digits: Digits(7, 3) is "007" and Digits(1234, 3) is "234". A minus
// sign would end up inside the padding (-4 gives "0-4"), so callers handle negative values first.
QByteArray Digits(qint64 value, int width) {
    return QByteArray::number(value).rightJustified(width, '0').right(width);
}
QByteArray Hex(int value, int width) {
    return QByteArray::number(value, 16).toUpper().rightJustified(width, '0').right(width);
}

// Weekday code of the race records: Saturday 1, Sunday 2, Monday 4 ... Friday 8.
char WeekdayCode(const QDate &date) {
    // Qt counts Monday as 1 to Sunday as 7, so Monday gives '3' + 1 = '4' and Friday '3' + 5 =
    // '8'; the weekend needs its own cases.
    const int dow = date.dayOfWeek();
    return dow == 6 ? '1' : dow == 7 ? '2' : static_cast<char>('3' + dow);
}

// The head and race identifier shared by the race records.
TRecordBuilder RaceRecord(const QByteArray &type, int length, char kind, const TSampleRace &race) {
    TRecordBuilder b(type, length);
    b.Head(kind, Ymd(race.date)).Race(Ymd(race.date), race.course, race.number);
    b.SetNumber(22, 2, race.kai).SetNumber(24, 2, race.nichi);
    return b;
}

// The weight carried before a jockey change that the runner record already shows (the
// new jockey carries one kilogram less; ban'ei weights stay).
int FormerCarried(const TSampleRace &race, const TSampleRunner &r) {
    return race.banei ? r.carried : r.carried + 10;
}

bool Heavy(const TSampleRunner &r) { return r.breed >= 'A' && r.breed <= 'I'; }

// Three decimal digits end at 999, while three hexadecimal digits reach 4095, so 1050 is written
// as "41A". Each weight of a runner has to go through here, or one record would mix both
// notations.
QByteArray Weight(const TSampleRunner &r, int value) {
    return Heavy(r) ? Hex(value, 3) : Digits(value, 3);
}

// The index must not be negative: a cast -1 becomes a huge position. Callers test an optional
// jockey for >= 0 before they ask for the person.
const TSamplePerson &Person(const TSampleDay &day, int index) {
    return day.People().at(static_cast<size_t>(index));
}

// Maps a margin in tenths to a three-character code. The limits rise and the first match wins: 5
// gives "12 ", 12 gives "114", and everything above 40 ends as "5  ".
QByteArray MarginCode(int tenths) {
    if (tenths <= 1) return "H  ";
    if (tenths <= 2) return "A  ";
    if (tenths <= 4) return "K  ";
    if (tenths <= 6) return "12 ";
    if (tenths <= 8) return "34 ";
    if (tenths <= 10) return "1  ";
    if (tenths <= 13) return "114";
    if (tenths <= 16) return "112";
    if (tenths <= 18) return "134";
    if (tenths <= 20) return "2  ";
    if (tenths <= 25) return "212";
    if (tenths <= 30) return "3  ";
    if (tenths <= 40) return "4  ";
    return "5  ";
}

// Popularity: 1 + the number of offered entries with lower odds (0 for none).
class TRanks {
public:
    // Only positive odds take part; zeros (nobody bought) and negative marks would otherwise push
    // every real entry down the ranking.
    explicit TRanks(const std::vector<int> &values) {
        for (int v : values)
            if (v > 0)
                sorted_.push_back(v);
        std::sort(sorted_.begin(), sorted_.end());
    }
    int Of(int value) const {
        if (value <= 0)
            return 0;
        // lower_bound stops at the first equal value, so equal odds share a rank and the next one
        // skips: with 20, 35, 35, 50 the ranks are 1, 2, 2 and 4.
        return 1 + static_cast<int>(std::lower_bound(sorted_.begin(), sorted_.end(), value) - sorted_.begin());
    }

private:
    std::vector<int> sorted_;
};

// Sorts the whole table for a single lookup, which suits the few payouts of HR. Odds keeps one
// TRanks for its many entries instead.
int Rank(const std::vector<int> &values, int value) { return TRanks(values).Of(value); }

// An odds entry's odds and popularity: "-" for a scratched horse, zeros when nobody bought.
QByteArray OddsText(int value, int width) {
    if (value < 0)
        return QByteArray(width, '-');
    return Digits(value, width);
}
// Tests the sign itself because Of returns 0 for negative values too, which would print zeros for
// a scratched horse instead of dashes.
QByteArray PopularityText(const TRanks &ranks, int value, int width) {
    if (value < 0)
        return QByteArray(width, '-');
    return Digits(ranks.Of(value), width);
}

// Index into a table with 18 columns per row, from zero-based horse indexes: At2(2, 5) is 41. An
// index of 18 or more would land in the next row. Tables without order are read with the smaller
// index first.
size_t At2(int i, int j) { return static_cast<size_t>(i * 18 + j); }
// The same with a third level: At3(1, 2, 3) is (18 + 2) * 18 + 3 = 363.
size_t At3(int i, int j, int k) { return static_cast<size_t>((i * 18 + j) * 18 + k); }

// Sales votes computed from race, course and bet type alone, so repeated announcements of a race
// show the same pool. The base lies between 2000000 and 91999999, and even nine times that fits
// the 11 digits. Race 1 at course 5 with group 1 has the base 3831273.
QByteArray Pool(const TSampleRace &race, int group) {
    const qint64 pool = (race.number * 7919LL + race.course * 104729LL + group * 1299709LL) % 90000000LL + 2000000LL;
    return Digits(pool * (race.IsNAR() ? 1 : 9), 11);
}

// Lists the horse numbers by their position at one corner, leaving out horses without a position.
// Pairs sort by position first and by horse number on a tie. The result is empty when nobody has a
// position, which RA uses to skip the corner.
QByteArray PassingOrder(const TSampleRace &race, int corner) {
    std::vector<std::pair<int, int>> order;
    for (const TSampleRunner &r : race.runners)
        if (r.corners.at(static_cast<size_t>(corner)) > 0)
            order.push_back({r.corners.at(static_cast<size_t>(corner)), r.number});
    std::sort(order.begin(), order.end());
    QByteArray text;
    // A dash replaces the comma before every fourth, seventh, ... horse, giving for example
    // "3,1,7-5,2".
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0)
            text += (k % 3 == 0) ? "-" : ",";
        text += QByteArray::number(order.at(k).second);
    }
    return text.left(70);
}

} // namespace

// A local race goes straight to '7' once it has results. A JRA race is '6' on the sample day
// itself and '7' when it was run on an earlier day.
char RaceKind(const TSampleDay &day, const TSampleRace &race) {
    if (!race.results)
        return '2';
    if (race.IsNAR())
        return '7';
    return race.date < day.Options().date ? '7' : '6';
}

// The first part is known before the race; weather, going, laps and passing orders follow only
// once it has results.
QByteArray RA(const TSampleDay &day, const TSampleRace &race) {
    TRecordBuilder b = RaceRecord("RA", 0, RaceKind(day, race), race);
    b.Set(28, QByteArray(1, WeekdayCode(race.date)));
    b.SetNumber(29, 4, race.name.isEmpty() ? 0 : race.number);
    b.SetText(33, 60, race.name);
    // The three shorter names are cut to 10, 6 and 3 characters, half the width of their fields.
    b.SetText(573, 20, race.name.left(10));
    b.SetText(593, 12, race.name.left(6));
    b.SetText(605, 6, race.name.left(3));
    b.SetNumber(612, 3, race.grade == "C" ? 58 : 0);
    b.Set(615, race.grade);
    b.Set(616, " ");
    b.Set(617, race.typeCode);
    b.Set(619, race.symbol);
    b.Set(622, QByteArray(1, race.weightRule));
    // The same condition code goes into the age columns that the race type admits, and the others
    // get "000". With condition 5, type "11" fills only 623, "12" only 626, and "14" both 629 and
    // 632; any other type fills 626, 629 and 632. Position 635 has the code in each case.
    const QByteArray condition = Digits(race.condition, 3);
    const bool twoYear = race.typeCode == "11";
    const bool threeOnly = race.typeCode == "12";
    const bool fourUp = race.typeCode == "14";
    b.Set(623, twoYear ? condition : "000");
    b.Set(626, !twoYear && !fourUp ? condition : "000");
    b.Set(629, !twoYear && !threeOnly ? condition : "000");
    b.Set(632, !twoYear && !threeOnly ? condition : "000");
    b.Set(635, condition);
    b.SetText(638, 60, race.conditionName);
    b.SetNumber(698, 4, race.distance);
    b.SetNumber(702, 4, 0);
    b.SetNumber(706, 2, race.track);
    b.SetNumber(708, 2, 0);
    b.Set(710, race.track < 23 && race.track > 0 && race.number % 3 == 0 ? "A " : "  ");
    // Percent of the first prize for places one to five: a prize of 1000 gives 1000, 400, 250, 150
    // and 100. SE has the same table for the money a runner won, so both must change together.
    static const int shares[] = {100, 40, 25, 15, 10};
    for (int k = 0; k < 5; ++k)
        b.SetNumber(714 + 8 * k, 8, race.prize * shares[k] / 100);
    b.Set(874, Hhmm(race.post));
    b.Set(878, "0000");
    const int registered = static_cast<int>(race.runners.size());
    b.SetNumber(882, 2, registered);
    // Before the race nobody counts as withdrawn, so the starters equal the registered runners and
    // the finishers are zero.
    b.SetNumber(884, 2, race.results ? race.Starters() : registered);
    b.SetNumber(886, 2, race.results ? race.Starters() : 0);
    if (race.results) {
        b.SetNumber(888, 1, race.weather);
        // Ban'ei has no turf or dirt going; its track moisture takes both positions as two
        // hexadecimal digits, 28 becoming "1C".
        if (race.banei) {
            b.Set(889, Hex(race.moisture, 2));
        } else {
            b.SetNumber(889, 1, race.turfGoing);
            b.SetNumber(890, 1, race.dirtGoing);
        }
        // There is room for 25 laps of three digits, ending at position 965; further laps are
        // dropped.
        for (size_t i = 0; i < race.laps.size() && i < 25; ++i)
            b.SetNumber(891 + 3 * static_cast<int>(i), 3, race.laps.at(i));
        // Blocks are filled without gaps, independent of the corner number. If only corners 3 and
        // 4 have positions, they go into the first two blocks, marked 3 and 4. A block is 72 wide:
        // the corner, one more digit and 70 characters of order.
        int slot = 0;
        for (int c = 0; c < 4; ++c) {
            const QByteArray order = PassingOrder(race, c);
            if (order.isEmpty())
                continue;
            b.SetNumber(982 + 72 * slot, 1, c + 1);
            b.Set(983 + 72 * slot, "1");
            b.Set(984 + 72 * slot, order);
            ++slot;
        }
    } else {
        b.Set(888, "000");
    }
    b.Set(1270, "0");
    return b.Build();
}

// Entry data comes first and is the same before and after the race. Without results the function
// returns early with zeros in the main result fields.
QByteArray SE(const TSampleDay &day, const TSampleRace &race, const TSampleRunner &r) {
    TRecordBuilder b = RaceRecord("SE", 0, RaceKind(day, race), race);
    const TSamplePerson &trainer = Person(day, r.trainer);
    const TSamplePerson &jockey = Person(day, r.jockey);
    b.SetNumber(28, 1, r.frame).SetNumber(29, 2, r.number);
    b.Set(31, r.blood);
    b.SetText(41, 36, r.horse);
    b.SetNumber(77, 2, r.markCode);
    b.SetNumber(79, 1, r.sex);
    b.Set(80, QByteArray(1, r.breed));
    b.SetNumber(81, 2, r.coat);
    b.SetNumber(83, 2, r.age);
    // Tests the character code of the fifth character; ASCII digits are odd exactly when the digit
    // is, so a code ending in 3 gives "1" and one ending in 4 gives "2". The code needs at least
    // five characters.
    b.Set(85, race.IsNAR() ? "0" : (trainer.code.at(4) % 2 ? "1" : "2"));
    b.Set(86, trainer.code);
    b.SetText(91, 8, trainer.shortName);
    b.SetNumber(99, 6, 100 + r.owner);
    b.SetText(105, 64, day.Owners().at(r.owner));
    b.SetText(169, 60, day.Silks().at(r.owner));
    b.Set(289, Weight(r, r.carried));
    // Without a former jockey the weight is zero, and the former jockey's code and name below are
    // zeros and blank.
    b.Set(292, Weight(r, r.formerJockey >= 0 ? FormerCarried(race, r) : 0));
    b.Set(295, r.blinker ? "1" : "0");
    b.Set(297, jockey.code);
    b.Set(302, r.formerJockey >= 0 ? Person(day, r.formerJockey).code : QByteArray("00000"));
    b.SetText(307, 8, jockey.shortName);
    b.SetText(315, 8, r.formerJockey >= 0 ? Person(day, r.formerJockey).shortName : QString());
    b.Set(323, "00");
    if (!race.results) {
        b.Set(332, "0").Set(333, "0000").Set(339, "0000").Set(360, "000000");
        return b.Build();
    }
    // Positions 325-331 hold the body weight, a sign and the change, and every branch fills all
    // seven. In a first race the sign and change stay blank, unlike an unchanged weight, which has
    // a blank sign and zeros.
    if (r.Runs()) {
        b.Set(325, Weight(r, r.bodyWeight));
        if (r.weightChange == TSampleRunner::kFirstRace) {
            b.Set(328, "    ");
        } else {
            b.Set(328, r.weightChange > 0 ? "+" : r.weightChange < 0 ? "-" : " ");
            // The sign has its own position, so the amount must be passed without it.
            b.Set(329, Weight(r, std::abs(r.weightChange)));
        }
    } else {
        b.Set(325, "    999");
    }
    b.SetNumber(332, 1, r.abnormality);
    b.SetNumber(333, 2, r.finish);
    b.SetNumber(335, 2, r.finish);
    b.Set(337, "00");
    b.SetNumber(339, 4, r.time);
    // The winner has nobody ahead and a horse without a finish has no margin, so both get blanks.
    b.Set(343, r.finish > 1 ? MarginCode(r.margin) : QByteArray("   "));
    for (int c = 0; c < 4; ++c)
        b.SetNumber(352 + 2 * c, 2, r.corners.at(static_cast<size_t>(c)));
    b.Set(360, OddsText(r.winOdds, 4));
    b.SetNumber(364, 2, r.popularity);
    static const int shares[] = {100, 40, 25, 15, 10};
    // The range test also protects the table index, since a finish of 0 would read before its
    // start.
    b.SetNumber(366, 8, r.finish >= 1 && r.finish <= 5 ? race.prize * shares[r.finish - 1] / 100 : 0);
    return b.Build();
}

// Payouts come from the same odds tables that Odds prints, so the final odds and the payouts
// agree. Combinations are written only as far as enough horses have placed.
QByteArray HR(const TSampleDay &day, const TSampleRace &race) {
    const bool final = !race.IsNAR() && race.date < day.Options().date;
    TRecordBuilder b = RaceRecord("HR", 0, final ? '2' : '1', race);
    const int registered = static_cast<int>(race.runners.size());
    b.SetNumber(28, 2, registered).SetNumber(30, 2, race.Starters());
    b.Set(32, QByteArray(71, '0')); // positions 32-102: flags, none set yet
    // Refunds: every bet type with a scratched horse; bracket quinella when a frame lost
    // all its runners (or its same-frame pair).
    std::array<int, 9> inFrame{}, runningInFrame{};
    // Counts registered and running horses per frame. Frames are numbered from 1 to 8, so index 0
    // stays unused.
    for (const TSampleRunner &r : race.runners) {
        ++inFrame.at(static_cast<size_t>(r.frame));
        if (r.Runs())
            ++runningInFrame.at(static_cast<size_t>(r.frame));
        else
            b.Set(59 + r.number - 1, "1");
    }
    // One scratched horse touches each of these bet types. Position 52, the bracket quinella, is
    // left out because it depends on the frames below.
    if (race.Starters() < registered)
        for (int pos : {50, 51, 53, 54, 56, 57, 58})
            b.Set(pos, "1");
    // Bracket quinella is offered from nine registered runners on; Odds uses the same limit.
    const bool bracketSold = registered >= 9;
    for (int f = 1; f <= 8 && bracketSold; ++f) {
        if (inFrame.at(static_cast<size_t>(f)) > 0 && runningInFrame.at(static_cast<size_t>(f)) == 0)
            b.Set(52, "1").Set(87 + f - 1, "1");
        // A same-frame pair needs two running horses. If one of two in frame 8 is scratched, only
        // 102 is set; if both are, 94 is set as well.
        if (inFrame.at(static_cast<size_t>(f)) >= 2 && runningInFrame.at(static_cast<size_t>(f)) < 2)
            b.Set(52, "1").Set(95 + f - 1, "1");
    }

    const TSampleOdds &o = race.odds;
    // Horse numbers in finishing order, with zero or less where a place is empty; each block below
    // tests for that before it uses them as an index.
    const auto placed = race.Placed();
    // Eight or more starters pay three places, fewer pay two, the same rule as the digit in the
    // place odds record.
    const int places = race.Starters() >= 8 ? 3 : 2;
    // Odds are in tenths and payouts in yen per 100 staked, so odds of 35 pay 350. A payout never
    // falls below the stake of 100.
    auto yen = [](int odds) { return Digits(std::max(100, odds * 10), 9); };
    const int w = placed[0];
    if (w > 0) {
        const int odds = o.win.at(static_cast<size_t>(w - 1));
        b.Set(103, Digits(w, 2) + yen(odds) + Digits(Rank(o.win, odds), 2));
    }
    for (int k = 0; k < places; ++k) {
        const int h = placed.at(static_cast<size_t>(k));
        if (h <= 0)
            continue;
        const int low = o.placeLow.at(static_cast<size_t>(h - 1));
        const int high = o.placeHigh.at(static_cast<size_t>(h - 1));
        // Takes the point a quarter of the way from the low to the high place odds, rounded down
        // to ten yen: 15 and 24 give 150 + 22 = 172, so 170.
        const int pay = (low * 10 + (high - low) * 10 / 4) / 10 * 10;
        b.Set(142 + 13 * k, Digits(h, 2) + Digits(std::max(100, pay), 9) + Digits(Rank(o.placeLow, low), 2));
    }
    if (placed[0] > 0 && placed[1] > 0) {
        // Bets without order need the smaller number first, exacta the finishing order. For 7
        // before 3 the quinella is read at At2(2, 6) and the exacta at At2(6, 2).
        const int a = std::min(placed[0], placed[1]), c = std::max(placed[0], placed[1]);
        if (bracketSold) {
            // Looks the frame up by horse number, which relies on the runners standing in number
            // order without gaps.
            const int fa = race.runners.at(static_cast<size_t>(a - 1)).frame;
            const int fc = race.runners.at(static_cast<size_t>(c - 1)).frame;
            const int f = std::min(fa, fc), g = std::max(fa, fc);
            const int odds = o.bracket.at(static_cast<size_t>((f - 1) * 8 + (g - 1)));
            b.Set(207, Digits(f, 1) + Digits(g, 1) + yen(odds) + Digits(Rank(o.bracket, odds), 2));
        }
        const int q = o.quinella.at(At2(a - 1, c - 1));
        b.Set(246, Digits(a, 2) + Digits(c, 2) + yen(q) + Digits(Rank(o.quinella, q), 3));
        const int e = o.exacta.at(At2(placed[0] - 1, placed[1] - 1));
        b.Set(454, Digits(placed[0], 2) + Digits(placed[1], 2) + yen(e) + Digits(Rank(o.exacta, e), 3));
    }
    if (placed[0] > 0 && placed[1] > 0 && placed[2] > 0) {
        // Wide pays the pairs first-second, first-third and second-third, in this order.
        int slot = 0;
        for (int x = 0; x < 3; ++x)
            for (int y = x + 1; y < 3; ++y) {
                const int a = std::min(placed.at(static_cast<size_t>(x)), placed.at(static_cast<size_t>(y)));
                const int c = std::max(placed.at(static_cast<size_t>(x)), placed.at(static_cast<size_t>(y)));
                const int wide = o.wideLow.at(At2(a - 1, c - 1));
                b.Set(294 + 16 * slot++, Digits(a, 2) + Digits(c, 2) + yen(wide) + Digits(Rank(o.wideLow, wide), 3));
            }
        // Sorts a copy for the trio, because the trifecta below still needs the finishing order in
        // placed.
        std::array<int, 3> s = placed;
        std::sort(s.begin(), s.end());
        const int trio = o.trio.at(At3(s[0] - 1, s[1] - 1, s[2] - 1));
        b.Set(550, Digits(s[0], 2) + Digits(s[1], 2) + Digits(s[2], 2) + yen(trio) + Digits(Rank(o.trio, trio), 3));
        const int tri = o.trifecta.at(At3(placed[0] - 1, placed[1] - 1, placed[2] - 1));
        b.Set(604, Digits(placed[0], 2) + Digits(placed[1], 2) + Digits(placed[2], 2) + yen(tri)
                       + Digits(Rank(o.trifecta, tri), 4));
    }
    return b.Build();
}

// Entries are packed one after another for the horses in the field, while the sales pools stay at
// the position behind a full table, whatever the field size.
QByteArray Odds(const TSampleDay &day, const TSampleRace &race, int group, const QTime &announced) {
    const QByteArray type = "O" + QByteArray::number(group);
    TRecordBuilder b = RaceRecord(type, 0, race.results ? '4' : '1', race);
    Q_UNUSED(day);
    const int n = static_cast<int>(race.runners.size());
    const TSampleOdds &o = race.odds;
    b.Set(28, MmddHhmm(race.date, announced));
    b.SetNumber(36, 2, n).SetNumber(38, 2, race.Starters());
    auto pair = [](int i, int j) { return Digits(i + 1, 2) + Digits(j + 1, 2); };
    // Ranks are taken over this table. For wide it is the lower odds, and group 1 builds further
    // rankings for place and bracket itself.
    const std::vector<int> &offered = group == 1 ? o.win : group == 2 ? o.quinella : group == 3 ? o.wideLow
                                 : group == 4 ? o.exacta : group == 5 ? o.trio : o.trifecta;
    const TRanks ranks(offered);
    int slot = 0;
    switch (group) {
    case 1: {
        b.Set(40, "77").Set(42, n >= 9 ? "7" : "0").SetNumber(43, 1, race.Starters() >= 8 ? 3 : 2);
        const TRanks placeRanks(o.placeLow), bracketRanks(o.bracket);
        // Win has 28 entries of 8 from 44 to 267 and place 28 of 12 from 268 to 603, so a larger
        // field would overwrite the next table.
        for (int i = 0; i < n; ++i) {
            const int win = o.win.at(static_cast<size_t>(i));
            b.Set(44 + 8 * i, Digits(i + 1, 2) + OddsText(win, 4) + PopularityText(ranks, win, 2));
            const int low = o.placeLow.at(static_cast<size_t>(i));
            const int high = o.placeHigh.at(static_cast<size_t>(i));
            b.Set(268 + 12 * i, Digits(i + 1, 2) + OddsText(low, 4) + OddsText(high, 4)
                                    + PopularityText(placeRanks, low, 2));
        }
        // Starts at g = f to include same-frame pairs. The 36 possible pairs of 9 characters fill
        // 604 to 927 exactly, up to the first pool.
        for (int f = 1; f <= 8 && n >= 9; ++f)
            for (int g = f; g <= 8; ++g) {
                const int v = o.bracket.at(static_cast<size_t>((f - 1) * 8 + (g - 1)));
                if (v == -1)
                    continue; // no such pair in this field
                b.Set(604 + 9 * slot++, Digits(f, 1) + Digits(g, 1) + OddsText(v, 5) + PopularityText(bracketRanks, v, 2));
            }
        b.Set(928, Pool(race, 1)).Set(939, Pool(race, 2)).Set(950, Pool(race, 3));
        break;
    }
    case 2: case 3: case 4: {
        b.Set(40, "7");
        // An entry is two horse numbers (4), then odds and popularity: 6 + 3 for quinella and
        // exacta, 5 + 5 + 3 for wide.
        const int width = group == 3 ? 17 : 13;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Only exacta lists both orders of a pair; the others keep the one with the
                // smaller number first.
                if (i == j || (group != 4 && j < i))
                    continue;
                // A scratched horse turns the whole entry into dashes, whatever the odds table
                // holds for it.
                const bool scratched = !race.runners.at(static_cast<size_t>(i)).Runs()
                                       || !race.runners.at(static_cast<size_t>(j)).Runs();
                QByteArray entry = pair(i, j);
                if (group == 2) {
                    const int v = scratched ? -1 : o.quinella.at(At2(i, j));
                    entry += OddsText(v, 6) + PopularityText(ranks, v, 3);
                } else if (group == 3) {
                    const int low = scratched ? -1 : o.wideLow.at(At2(i, j));
                    const int high = scratched ? -1 : o.wideHigh.at(At2(i, j));
                    entry += OddsText(low, 5) + OddsText(high, 5) + PopularityText(ranks, low, 3);
                } else {
                    const int v = scratched ? -1 : o.exacta.at(At2(i, j));
                    entry += OddsText(v, 6) + PopularityText(ranks, v, 3);
                }
                b.Set(41 + width * slot++, entry);
            }
        // With 18 horses there are 18 * 17 = 306 ordered pairs and half as many without order. The
        // pool number goes on from the three of group 1, so quinella is 4.
        b.Set(41 + width * (group == 4 ? 306 : 153), Pool(race, group + 2));
        break;
    }
    // Groups 5 and 6. A trio entry is 6 + 6 + 3 = 15 characters and a trifecta entry 6 + 7 + 4 =
    // 17.
    default: {
        b.Set(40, "7");
        const bool trio = group == 5;
        const int width = trio ? 15 : 17;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    // Trio keeps only i < j < k, so each set of three horses appears once;
                    // trifecta keeps every order of three different horses.
                    if (i == j || j == k || i == k || (trio && (j < i || k < j)))
                        continue;
                    const bool scratched = !race.runners.at(static_cast<size_t>(i)).Runs()
                                           || !race.runners.at(static_cast<size_t>(j)).Runs()
                                           || !race.runners.at(static_cast<size_t>(k)).Runs();
                    const std::vector<int> &table = trio ? o.trio : o.trifecta;
                    const int v = scratched ? -1 : table.at(At3(i, j, k));
                    b.Set(41 + width * slot++, pair(i, j) + Digits(k + 1, 2) + OddsText(v, trio ? 6 : 7)
                                                   + PopularityText(ranks, v, trio ? 3 : 4));
                }
        // A full field of 18 gives 18 * 17 * 16 = 4896 ordered triples, and a sixth of that, 816,
        // without order.
        b.Set(41 + width * (trio ? 816 : 4896), Pool(race, group + 2));
        break;
    }
    }
    return b.Build();
}

// Eighteen blocks of 45 characters (number, name, seven for the weights) end at position 845,
// right before the CR LF of the 847 bytes; further runners are left out.
QByteArray WH(const TSampleDay &, const TSampleRace &race, const QTime &announced) {
    TRecordBuilder b = RaceRecord("WH", kLengthWH, '1', race);
    b.Set(28, MmddHhmm(race.date, announced));
    int block = 0;
    for (const TSampleRunner &r : race.runners) {
        if (block >= 18)
            break;
        QByteArray weights;
        if (!r.Runs())
            weights = "999 999";
        else if (r.weightChange == TSampleRunner::kFirstRace)
            weights = Weight(r, r.bodyWeight) + "    ";
        else
            weights = Weight(r, r.bodyWeight) + (r.weightChange > 0 ? "+" : r.weightChange < 0 ? "-" : " ")
                      + Weight(r, std::abs(r.weightChange));
        b.SetNumber(36 + 45 * block, 2, r.number);
        b.SetText(38 + 45 * block, 36, r.horse);
        b.Set(74 + 45 * block, weights);
        ++block;
    }
    return b.Build();
}

QByteArray WE(const TSampleDay &day, const TSampleMeeting &meeting, const TSampleWeatherNote &note) {
    const QDate &date = day.Options().date;
    TRecordBuilder b("WE", kLengthWE);
    b.Head('1', Ymd(date)).Set(12, Ymd(date)).SetNumber(20, 2, meeting.course);
    b.SetNumber(22, 2, meeting.kai).SetNumber(24, 2, meeting.nichi);
    b.Set(26, MmddHhmm(date, note.at));
    b.Set(34, QByteArray(1, note.change)).SetNumber(35, 1, note.weather);
    // As in RA, ban'ei moisture takes the two going positions as hexadecimal digits.
    if (meeting.banei)
        b.Set(36, Hex(note.moisture, 2));
    else
        b.SetNumber(36, 1, note.turfGoing).SetNumber(37, 1, note.dirtGoing);
    b.Set(38, "000");
    return b.Build();
}

QByteArray AV(const TSampleDay &, const TSampleRace &race, const TSampleRunner &r, const QTime &announced) {
    // The reason for the withdrawal becomes the data kind, so the abnormality must be a single
    // digit.
    TRecordBuilder b = RaceRecord("AV", kLengthAV, static_cast<char>('0' + r.abnormality), race);
    b.Set(28, MmddHhmm(race.date, announced));
    b.SetNumber(36, 2, r.number).SetText(38, 36, r.horse).Set(74, "001");
    return b.Build();
}

QByteArray JC(const TSampleDay &day, const TSampleRace &race, const TSampleRunner &r, const QTime &announced) {
    TRecordBuilder b = RaceRecord("JC", kLengthJC, '1', race);
    // With a changed jockey set, the runner record still shows the old state, so its jockey and
    // weight are the ones before the change. Otherwise the runner record already shows the new
    // jockey, and the former one must exist: carrying 550 now, the weight before is 560.
    const int now = r.changedJockey >= 0 ? r.changedJockey : r.jockey;
    const int before = r.changedJockey >= 0 ? r.jockey : r.formerJockey;
    const int beforeCarried = r.changedJockey >= 0 ? r.carried : FormerCarried(race, r);
    b.Set(28, MmddHhmm(race.date, announced));
    b.SetNumber(36, 2, r.number).SetText(38, 36, r.horse);
    b.Set(74, Weight(r, r.changedCarried));
    b.Set(77, Person(day, now).code).SetText(82, 34, Person(day, now).fullName).Set(116, "0");
    b.Set(117, Weight(r, beforeCarried));
    b.Set(120, Person(day, before).code).SetText(125, 34, Person(day, before).fullName).Set(159, "0");
    return b.Build();
}

// The record type follows from the person's kind and decides where the name and the finish counts
// go.
QByteArray Master(const TSampleDay &day, const TSamplePerson &p) {
    const QByteArray type = p.MasterType();
    TRecordBuilder b(type);
    b.Head('1', Ymd(day.Options().date.addDays(-1)));
    b.Set(12, p.code).Set(17, p.deleted ? "1" : "0");
    b.Set(18, Ymd(p.licensed));
    b.Set(26, p.deleted ? Ymd(day.Options().date.addDays(-40)) : QByteArray("00000000"));
    b.Set(34, Ymd(p.birth));
    b.SetText(42, 34, p.fullName);
    const bool jockey = p.IsJockey();
    b.SetText(jockey ? 140 : 106, 8, p.shortName);
    // Finish counts: this year and career, flat then jump (local masters: one group).
    struct Layout { int yearFlat, yearJump, careerFlat, careerJump; };
    Layout l{};
    if (type == "KS") l = {1060, 1096, 3164, 3200};
    else if (type == "CH") l = {749, 785, 2853, 2889};
    else if (type == "NK") l = {1160, 0, 4088, 0};
    else l = {729, 0, 3657, 0};
    // A group is six counts of six digits, 36 characters, so the jump counts directly follow the
    // flat ones (1060 and 1096).
    for (int k = 0; k < 6; ++k) {
        const size_t s = static_cast<size_t>(k);
        if (l.yearJump == 0) {
            // With a single group the jump results are added to the flat ones, so that no start is
            // lost.
            b.SetNumber(l.yearFlat + 6 * k, 6, p.thisYear[0][s] + p.thisYear[1][s]);
            b.SetNumber(l.careerFlat + 6 * k, 6, p.career[0][s] + p.career[1][s]);
        } else {
            b.SetNumber(l.yearFlat + 6 * k, 6, p.thisYear[0][s]);
            b.SetNumber(l.yearJump + 6 * k, 6, p.thisYear[1][s]);
            b.SetNumber(l.careerFlat + 6 * k, 6, p.career[0][s]);
            b.SetNumber(l.careerJump + 6 * k, 6, p.career[1][s]);
        }
    }
    return b.Build();
}

QByteArray UM(const TSampleDay &day, const TSampleRace &race, const TSampleRunner &r) {
    TRecordBuilder b("UM");
    b.Head('1', Ymd(day.Options().date.addDays(-1)));
    b.Set(12, r.blood).Set(22, "0");
    // Dates are derived from the age: a horse aged 4 in a 2024 race gets 20220601 here and the
    // birth date 20200401.
    b.Set(23, Ymd(QDate(race.date.year() - r.age + 2, 6, 1))).Set(31, "00000000");
    b.Set(39, Ymd(QDate(race.date.year() - r.age, 4, 1)));
    b.SetText(47, 36, r.horse);
    return b.Build();
}

// The weekday and the record's racing date come from the date argument, so the meeting can be
// listed on another day than the sample day; only the creation date depends on the day.
QByteArray YS(const TSampleDay &day, const TSampleMeeting &meeting, const QDate &date) {
    TRecordBuilder b("YS", kLengthYS);
    b.Head('1', Ymd(day.Options().date.addDays(-1))).Set(12, Ymd(date)).SetNumber(20, 2, meeting.course);
    b.SetNumber(22, 2, meeting.kai).SetNumber(24, 2, meeting.nichi).Set(26, QByteArray(1, WeekdayCode(date)));
    return b.Build();
}

QByteArray TK(const TSampleDay &day, const TSampleRace &race) {
    TRecordBuilder b = RaceRecord("TK", kLengthTK, '1', race);
    // RaceRecord has already written a head with the race date; this second one replaces it with a
    // creation date two days before the sample day and must come after it.
    b.Head('1', Ymd(day.Options().date.addDays(-2)));
    b.Set(28, QByteArray(1, WeekdayCode(race.date))).SetNumber(29, 4, race.number);
    b.SetText(33, 60, race.name);
    return b.Build();
}

} // namespace SampleRecords
