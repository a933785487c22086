/*
 * Finds jockeys and trainers whose birthday is today, and those entered today who reach or come
 * close to another hundred wins. LoadTodayEntries builds the lists of today's people from the
 * runner records and counts their finishes. RefreshMilestones then scans the master files, joins
 * those counts to the stored totals and picks the milestones. The load has to come first, since
 * the scan looks people up in its lists. The lists are reached through indexes from person code to
 * position, so a list and its index must change together.
 */
#include "desk/milestones/ClassCongratulations.h"

#include "data/ClassConfig.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/UnitGeneral.h"
#include "data/UnitRecord.h"
#include "data/jString.h"
#include "platform/Clock.h"

#include <QLocale>

TCongratulations *Congratulations = nullptr;

using JVRecord::Field;
using JVRecord::FieldInt;

namespace {

// Runner record fields.
constexpr int kSEDataKind = 3;
constexpr int kSECourse = 20;
constexpr int kSETrainerCode = 86;
constexpr int kSETrainerName = 91;
constexpr int kSEJockeyCode = 297;
constexpr int kSEJockeyName = 307;
constexpr int kSEFinish = 335;

constexpr int kDefaultWinCount = 5;
// HHmm read as a number: 21:59 gives 2159 and is still below it, 22:00 is not.
constexpr int kLateNightHHNN = 2200;

bool IsJRACourse(const QByteArray &course) { return JVRecord::ToInt(course) <= 10; }

} // namespace

// One master file as a scanner reads it. Counts are 6-digit fields in the order 1st, 2nd,
// 3rd, 4th, 5th, lower; the JRA masters add a jump-race group 36 bytes after the flat one.
struct TCongratulations::TMasterScan {
    const char *Type;
    bool Jockeys;
    // Also decides whether ReadCounts adds the jump-race group.
    bool IsJRA;
    int ShortNamePos;
    int ThisYearPos;
    int CareerPos;
};

namespace {

struct TCounts {
    int First = 0, Second = 0, Third = 0, Other = 0;
};

TCounts ReadCounts(const QByteArray &rec, int pos, bool withJump) {
    auto at = [&](int p) { return FieldInt(rec, p, 6); };
    TCounts c;
    c.First = at(pos);
    c.Second = at(pos + 6);
    c.Third = at(pos + 12);
    c.Other = at(pos + 18) + at(pos + 24) + at(pos + 30);
    if (withJump) {
        // Six 6-digit counts fill 36 bytes, so a flat group at 1060 runs through 1095 and its jump
        // group starts at 1096.
        const int jump = pos + 36;
        c.First += at(jump);
        c.Second += at(jump + 6);
        c.Third += at(jump + 12);
        c.Other += at(jump + 18) + at(jump + 24) + at(jump + 30);
    }
    return c;
}

} // namespace

// The references pick one set of four counters, so the finish is sorted in one place. Anything
// outside 1 to 3 lands in other, zero included; CountTodayResults drops zero and below before
// calling.
void TDayResults::AddFinish(bool earlier, int finish) {
    int &first = earlier ? EarlierFirst : TodayFirst;
    int &second = earlier ? EarlierSecond : TodaySecond;
    int &third = earlier ? EarlierThird : TodayThird;
    int &other = earlier ? EarlierOther : TodayOther;
    if (finish == 1)
        ++first;
    else if (finish == 2)
        ++second;
    else if (finish == 3)
        ++third;
    else
        ++other;
}

TCongratulations::TCongratulations(TRecordStore *store) : FStore(store) {}

TCongratulations::~TCongratulations() = default;

// The store is borrowed and not freed here. Today's lists, slots and birthdays still come from the
// previous store until LoadTodayEntries and RefreshMilestones run again.
void TCongratulations::SetStore(TRecordStore *store) {
    FStore = store;
    FWinIndexBuilt = false;
}

// Gives null alike for no store, no such file and a file that is not open, so callers need one
// test before reading.
TRecordFile *TCongratulations::File(const char *type) const {
    if (!FStore)
        return nullptr;
    TRecordFile *file = FStore->File(type);
    return file && file->IsOpen() ? file : nullptr;
}

void TCongratulations::LoadTodayEntries() {
    // One reading of the clock for the whole computation.
    const QByteArray today = QLocale::c().toString(Clock::Today(), QStringLiteral("yyyyMMdd")).toLatin1();
    // Rebuilding before counting gives the counters fresh entries. Both steps return early on the
    // same condition, so lists that were kept are not counted a second time.
    BuildTodayLists(today);
    CountTodayResults(today);
    FWinIndexBuilt = false;
}

void TCongratulations::BuildTodayLists(const QByteArray &today) {
    const TRecordFile *se = File("SE");
    if (!se || se->Count() == 0)
        return; // nothing imported: the lists stay as they are
    FTodayJockeys.clear();
    FTodayTrainers.clear();
    FJockeyIndex.clear();
    FTrainerIndex.clear();
    se->ForEach([&](const QByteArray &rec) {
        if (JVRecord::RaceDate(rec) != today)
            return true;
        const QByteArray course = Field(rec, kSECourse, 2);
        // One entry serves both people of the record: code and name are overwritten for the
        // trainer, while the course flags hold for both.
        TTodayEntryRec entry;
        entry.BaneiToday = course == "83";
        entry.IsJRA = IsJRACourse(course);
        const QByteArray jockey = Field(rec, kSEJockeyCode, 5);
        // A person's first record of the day decides the course flags; a later one at another
        // course adds no entry and changes nothing.
        if (!FJockeyIndex.contains(jockey)) {
            entry.PersonCode = jockey;
            entry.ShortName = Field(rec, kSEJockeyName, 8);
            // The size is taken before the push, so it is the position the entry is about to get.
            FJockeyIndex.insert(jockey, static_cast<int>(FTodayJockeys.size()));
            FTodayJockeys.push_back(entry);
        }
        const QByteArray trainer = Field(rec, kSETrainerCode, 5);
        if (!FTrainerIndex.contains(trainer)) {
            entry.PersonCode = trainer;
            entry.ShortName = Field(rec, kSETrainerName, 8);
            FTrainerIndex.insert(trainer, static_cast<int>(FTodayTrainers.size()));
            FTodayTrainers.push_back(entry);
        }
        return true;
    });
}

void TCongratulations::CountTodayResults(const QByteArray &today) {
    const TRecordFile *se = File("SE");
    if (!se || se->Count() == 0)
        return;
    se->ForEach([&](const QByteArray &rec) {
        const QByteArray date = JVRecord::RaceDate(rec);
        // Local racing counts only today's races; JRA records of any date go on.
        if (!IsJRACourse(Field(rec, kSECourse, 2)) && date != today)
            return true;
        const int kind = FieldInt(rec, kSEDataKind, 1);
        if (kind < 3 || kind > 8)
            return true; // no confirmed result in this data kind
        const int finish = FieldInt(rec, kSEFinish, 2);
        if (finish <= 0)
            return true;
        // Both are yyyyMMdd digits, so byte order is date order. Local records get here only with
        // today's date, so their finishes go to the today counters.
        const bool earlier = today > date;
        const int j = IndexOfJockeyToday(Field(rec, kSEJockeyCode, 5));
        if (j >= 0)
            FTodayJockeys[static_cast<size_t>(j)].AddFinish(earlier, finish);
        const int t = IndexOfTrainerToday(Field(rec, kSETrainerCode, 5));
        if (t >= 0)
            FTodayTrainers[static_cast<size_t>(t)].AddFinish(earlier, finish);
        return true;
    });
}

// Rebuilds slots, birthdays and milestones from nothing, using the today lists as LoadTodayEntries
// left them.
void TCongratulations::RefreshMilestones() {
    // One reading of the clock: a scan that runs across midnight stays on one day.
    const QDateTime now = Clock::Now();
    const QLocale c = QLocale::c();
    FLateNight = c.toString(now.time(), QStringLiteral("HHmm")).toInt() >= kLateNightHHNN;
    const QByteArray todayMMDD = c.toString(now.date(), QStringLiteral("MMdd")).toLatin1();

    FWinIndexBuilt = false; // the winning races are indexed anew on first use
    FSlots.clear(); // keeps its capacity for the next refresh
    FSlotCount = 0;
    FBirthdays.clear();
    FBirthdayIndex.clear();
    FBirthdayCount = 0;

    static const TMasterScan kScans[] = {
        {"KS", true, true, 140, 1060, 3164},
        {"NK", true, false, 140, 1160, 4088},
        {"CH", false, true, 106, 749, 2853},
        {"NC", false, false, 106, 729, 3657},
    };
    // The scan order carries through to slots, milestones and birthdays. SelectMilestones has to
    // wait for the last scan, as it reads the slots of all four.
    for (const TMasterScan &scan : kScans)
        ScanMaster(scan, todayMMDD);
    SelectMilestones();
}

void TCongratulations::ScanMaster(const TMasterScan &scan, const QByteArray &todayMMDD) {
    const TRecordFile *file = File(scan.Type);
    if (!file)
        return;
    const QByteArray kind(scan.Type);
    // From 22:00 the two local masters give no slots, though their birthdays are still collected.
    const bool slotsAllowed = scan.IsJRA || !FLateNight;
    file->ForEach([&](const QByteArray &rec) {
        const QByteArray code = JVRecord::PersonKey(rec);
        const int index = scan.Jockeys ? IndexOfJockeyToday(code) : IndexOfTrainerToday(code);
        const QByteArray deleteFlag = Field(rec, 17, 1);
        const bool current = JVRecord::ToInt(deleteFlag, 1) == 0;
        if (!current)
            return true;
        TPersonHead person;
        person.PersonKind = kind;
        person.PersonCode = code;
        person.DeleteFlag = deleteFlag;
        person.FullName = JTrim(Field(rec, 42, 34));
        person.ShortName = Field(rec, scan.ShortNamePos, 8);

        const QByteArray birthMMDD = Field(rec, 38, 4);
        // This comes before the test for being entered today, so birthdays include people with no
        // entry; RunsToday tells them apart.
        if (birthMMDD == todayMMDD) {
            const QByteArray birthText = Field(rec, 34, 4) + birthMMDD;
            if (!HasBirthdayEntry(code, birthText)) {
                TBirthDayRec b;
                static_cast<TPersonHead &>(b) = person;
                YMDToDate(birthText, b.BirthDate);
                b.RunsToday = index >= 0;
                // The key has to match the form HasBirthdayEntry looks up: the code followed by
                // eight digits of birth date.
                FBirthdayIndex.insert(code + QLocale::c().toString(b.BirthDate, QStringLiteral("yyyyMMdd")).toLatin1(),
                                      static_cast<int>(FBirthdays.size()));
                FBirthdays.push_back(b);
                FBirthdayCount = static_cast<int>(FBirthdays.size());
            }
        }

        if (!slotsAllowed || index < 0)
            return true;
        // Only the master on the same side (JRA or local) as the person's entry goes on, so a code
        // found in both cannot make a second pair of slots or bring in the other side's totals.
        const bool sideMatches = scan.Jockeys ? IsJockeyTodayAt(code, scan.IsJRA) : IsTrainerTodayAt(code, scan.IsJRA);
        if (!sideMatches)
            return true;
        const TTodayEntryRec &today =
            (scan.Jockeys ? FTodayJockeys : FTodayTrainers)[static_cast<size_t>(index)];
        const TCounts hon = ReadCounts(rec, scan.ThisYearPos, scan.IsJRA);
        const TCounts rui = ReadCounts(rec, scan.CareerPos, scan.IsJRA);
        TReachWinRec slot;
        static_cast<TPersonHead &>(slot) = person;
        // Assigning through the base copies only the finish counters; code and names stay those of
        // the master.
        static_cast<TDayResults &>(slot) = today;
        slot.HonFirst = hon.First;
        slot.HonSecond = hon.Second;
        slot.HonThird = hon.Third;
        slot.HonOther = hon.Other;
        slot.RuiFirst = rui.First;
        slot.RuiSecond = rui.Second;
        slot.RuiThird = rui.Third;
        slot.RuiOther = rui.Other;
        slot.BaneiToday = today.BaneiToday;
        // The two slots differ only in Period, which makes SelectMilestones use the this-year wins
        // for H and the career wins for R.
        slot.Period = "H";
        FSlots.push_back(slot);
        slot.Period = "R";
        FSlots.push_back(slot);
        FSlotCount = static_cast<int>(FSlots.size());
        return true;
    });
}

// A slot gives at most one milestone, but a person can appear twice, once for each period.
void TCongratulations::SelectMilestones() {
    // A count outside what the options dialog accepts (1 to 9) falls back to the default.
    int n = Config ? Config->MemoryWinCount : kDefaultWinCount;
    if (n < 1 || n > 9)
        n = kDefaultWinCount;
    FMilestones.clear();
    FMilestoneCount = 0;
    for (int i = 0; i < FSlotCount; ++i) {
        const TReachWinRec &slot = FSlots[static_cast<size_t>(i)];
        // Only the place within the current hundred matters. With n = 5, 296 stored wins give base
        // 96; one earlier win makes before 97, and two today make 99, which is at least 95 and so
        // a reach. A third win today makes 100 and is achieved. Base 98 with two earlier wins is
        // already at 100 and is skipped.
        const int base = (slot.Period == "H" ? slot.HonFirst : slot.RuiFirst) % 100;
        const int before = base + slot.EarlierFirst;
        const int withToday = before + slot.TodayFirst;
        if (before >= 100)
            continue; // the hundred was passed before today
        if (withToday >= 100) {
            FMilestones.push_back(slot);
            FMilestones.back().IsAchieved = true;
        } else if (withToday >= 100 - n) {
            FMilestones.push_back(slot);
            FMilestones.back().IsReach = true;
        }
    }
    FMilestoneCount = static_cast<int>(FMilestones.size());
}

bool TCongratulations::HasBirthdayEntry(const QByteArray &code, const QByteArray &birthDate) const {
    return FBirthdayIndex.contains(code + birthDate);
}

int TCongratulations::IndexOfJockeyToday(const QByteArray &code) const { return FJockeyIndex.value(code, -1); }

int TCongratulations::IndexOfTrainerToday(const QByteArray &code) const { return FTrainerIndex.value(code, -1); }

// Also false for a person not entered today; the index is tested first so that -1 is not used on
// the list.
bool TCongratulations::IsJockeyTodayAt(const QByteArray &code, bool isJRA) const {
    const int i = IndexOfJockeyToday(code);
    return i >= 0 && FTodayJockeys[static_cast<size_t>(i)].IsJRA == isJRA;
}

bool TCongratulations::IsTrainerTodayAt(const QByteArray &code, bool isJRA) const {
    const int i = IndexOfTrainerToday(code);
    return i >= 0 && FTodayTrainers[static_cast<size_t>(i)].IsJRA == isJRA;
}
