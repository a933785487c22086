// Person records for the race card, the winning race of a milestone and post times.
#include "desk/milestones/ClassCongratulations.h"

#include "data/ClassRecordFile.h"
#include "data/UnitCodeTables.h"
#include "data/UnitRecord.h"

#include <algorithm>
#include <tuple>

using JVRecord::Field;
using JVRecord::FieldInt;

namespace {

// Each number is padded with spaces to at least five characters, so lines of different people
// align in a fixed-width font: 12, 8, 10 and 70 give "   12-    8-   10-   70".
QString ResultLine(int first, int second, int third, int other) {
    return QString::asprintf("%5d-%5d-%5d-%5d", first, second, third, other);
}

// The zero check covers a person without runs in the period. The cast comes before the division,
// so 3 of 8 gives 37.5 and not 0.
double Rate(qint64 count, qint64 total) { return total == 0 ? 0.0 : static_cast<double>(count) / total * 100.0; }

bool IsJockeyKind(const QByteArray &kind) { return kind == "KS" || kind == "NK"; }

} // namespace

// Scans the slots that RefreshMilestones filled and stops at the first match. The loop is bounded
// by FSlotCount, not by the vector's size, because the vector may be longer than the part in use.
// Without a match the default values of TPersonRecord are returned.
TPersonRecord TCongratulations::GetPersonRecord(const QByteArray &kind, const QByteArray &code) const {
    TPersonRecord out;
    const bool jockeys = IsJockeyKind(kind);
    for (int i = 0; i < FSlotCount; ++i) {
        const TReachWinRec &s = FSlots[static_cast<size_t>(i)];
        // Compares the group, not the exact kind, so a person stored as "NK" is also found when
        // asked for as "KS".
        if (IsJockeyKind(s.PersonKind) != jockeys || s.PersonCode != code)
            continue;
        // Both slots of a person hold the same counts, so the first one serves.
        const qint64 honTotal = qint64(s.HonFirst) + s.HonSecond + s.HonThird + s.HonOther;
        // Lower places belong in the total, since the rates are per run: 12-8-10-70 makes 100
        // runs, a win rate of 12 and a place rate of 30. The sums are 64-bit so that adding the
        // counts cannot overflow an int.
        const qint64 ruiTotal = qint64(s.RuiFirst) + s.RuiSecond + s.RuiThird + s.RuiOther;
        out.FullName = s.FullName;
        out.LineThisYear = ResultLine(s.HonFirst, s.HonSecond, s.HonThird, s.HonOther);
        out.LineCareer = ResultLine(s.RuiFirst, s.RuiSecond, s.RuiThird, s.RuiOther);
        out.WinRateThisYear = Rate(s.HonFirst, honTotal);
        out.WinRateCareer = Rate(s.RuiFirst, ruiTotal);
        out.PlaceRateThisYear = Rate(qint64(s.HonFirst) + s.HonSecond + s.HonThird, honTotal);
        out.PlaceRateCareer = Rate(qint64(s.RuiFirst) + s.RuiSecond + s.RuiThird, ruiTotal);
        break;
    }
    return out;
}

// Makes one pass over the runner file, files every win under both its jockey and its trainer, then
// sorts each person's wins. FindMilestoneRace counts along these lists, so their order decides
// which race it names.
void TCongratulations::BuildWinIndex() {
    FJockeyWins.clear();
    FTrainerWins.clear();
    // Set before the file check, so without a runner file the empty index counts as built and
    // FindMilestoneRace does not try again on each call.
    FWinIndexBuilt = true;
    const TRecordFile *se = File("SE");
    if (!se)
        return;
    const TRecordFile *ra = File("RA");
    QHash<QByteArray, QByteArray> times; // race key -> post time, one lookup per race
    se->ForEach([&](const QByteArray &rec) {
        if (FieldInt(rec, 335, 2) != 1)
            return true;
        TWin win;
        win.Date = JVRecord::RaceDate(rec);
        win.Course = JVRecord::Course(rec);
        win.Race = JVRecord::RaceNumber(rec);
        const QByteArray raceKey = win.Date + win.Course + win.Race;
        auto t = times.constFind(raceKey);
        // A race missing from the race file is remembered too, with an empty time, so it is also
        // looked up only once.
        if (t == times.cend())
            t = times.insert(raceKey, ra ? FindHassoTime(*ra, raceKey).toLatin1() : QByteArray());
        win.Time = *t;
        FJockeyWins[Field(rec, 297, 5)].push_back(win);
        FTrainerWins[Field(rec, 86, 5)].push_back(win);
        return true;
    });
    // By date, then post time; a win whose race has no post time goes after the timed
    // wins of its day, by course and race.
    auto order = [](const TWin &a, const TWin &b) {
        // The fields are compared as text, which gives the right order as long as dates, times and
        // numbers have a fixed width with leading zeros.
        return std::make_tuple(a.Date, a.Time.isEmpty(), a.Time, a.Course, a.Race) <
               std::make_tuple(b.Date, b.Time.isEmpty(), b.Time, b.Course, b.Race);
    };
    for (auto &wins : FJockeyWins)
        std::stable_sort(wins.begin(), wins.end(), order);
    for (auto &wins : FTrainerWins)
        std::stable_sort(wins.begin(), wins.end(), order);
}

QString TCongratulations::FindMilestoneRace(const QByteArray &kind, const QByteArray &code, int wins) {
    if (!FWinIndexBuilt)
        BuildWinIndex();
    const auto &index = kind == "KS" ? FJockeyWins : FTrainerWins;
    const auto it = index.constFind(code);
    if (it == index.cend())
        return QString();
    // Starts at the wins beyond the last full hundred and counts the indexed wins upward, oldest
    // first. With wins 1198, r starts at 98, the first win makes 99 and the second makes 100, so
    // the second win's race is returned. If the list ends before 100, the text stays empty.
    int r = wins % 100;
    for (const TWin &win : *it) {
        if (++r == 100) {
            return GetJomeiRyaku(QString::fromLatin1(win.Course)) +
                   QString::asprintf("%2d", JVRecord::ToInt(win.Race)) + QStringLiteral("Ｒ");
        }
    }
    return QString();
}

QString TCongratulations::FindHassoTime(const QByteArray &raceKey) const {
    const TRecordFile *ra = File("RA");
    return ra ? FindHassoTime(*ra, raceKey) : QString();
}

QString TCongratulations::FindHassoTime(const TRecordFile &raceFile, const QByteArray &raceKey) {
    // A binary search at explicit offsets; no window messages are processed meanwhile.
    const QByteArray rec = raceFile.Get(raceKey);
    if (rec.isEmpty())
        return QString();
    // A record that was found gives a text with a colon, so an empty result means that the race
    // has no record.
    return QString::fromLatin1(Field(rec, 874, 2) + ':' + Field(rec, 876, 2));
}
