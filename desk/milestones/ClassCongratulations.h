#pragma once
// The milestone object: who runs today and with what results so far, today's birthdays of
// jockeys and trainers (JRA and local racing), and who completes a full hundred of wins
// today or stands a few wins short of it, this year or over the career. Reads the runner
// file and the four master files of the record store; no widgets, so it runs headless.
//
// The main window calls LoadTodayEntries and then RefreshMilestones after every import and
// draws its list from Birthdays() and Milestones(). The race card asks GetPersonRecord for
// result lines and rates, the milestone list FindMilestoneRace for the winning race of an
// achieved milestone, and the race list FindHassoTime for post times.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <vector>

class TRecordFile;
class TRecordStore;

// Finishes 1st, 2nd, 3rd and lower in runner records of today (or later) and of earlier days.
struct TDayResults {
    int TodayFirst = 0;
    int TodaySecond = 0;
    int TodayThird = 0;
    int TodayOther = 0;
    int EarlierFirst = 0;
    int EarlierSecond = 0;
    int EarlierThird = 0;
    int EarlierOther = 0;

    // Counts one confirmed finish (1 or more).
    void AddFinish(bool earlier, int finish);
};

// The person as a master record gives it.
struct TPersonHead {
    QByteArray PersonKind; // "KS", "CH", "NK" or "NC"
    QByteArray PersonCode;
    QByteArray DeleteFlag; // always "0" in a list
    QByteArray FullName;   // CP932, trimmed at both ends
    QByteArray ShortName;  // 8 bytes as stored
};

// One person with a runner today.
struct TTodayEntryRec : TDayResults {
    QByteArray PersonCode; // 5 characters, as in the runner record
    QByteArray ShortName;  // 8 bytes as stored
    bool BaneiToday = false; // the first runner of the day is at course "83"
    bool IsJRA = false;      // that course is 10 or less
};

// One birthday of today.
struct TBirthDayRec : TPersonHead {
    QDate BirthDate;
    bool RunsToday = false;
};

// One milestone slot (two per person running today, "H" then "R"), and an entry of the
// selected milestones.
struct TReachWinRec : TPersonHead, TDayResults {
    QByteArray Period; // "H" this year's wins, "R" career wins
    int HonFirst = 0;
    int HonSecond = 0;
    int HonThird = 0;
    int HonOther = 0;
    int RuiFirst = 0;
    int RuiSecond = 0;
    int RuiThird = 0;
    int RuiOther = 0;
    bool IsReach = false;
    bool IsAchieved = false;
    bool BaneiToday = false;
};

// A person's results as the race card shows them. Lines are "%5d-%5d-%5d-%5d" (first,
// second, third, lower places); rates are per cent of the period's runs, 0 without runs.
struct TPersonRecord {
    double WinRateThisYear = 0;
    double WinRateCareer = 0;
    double PlaceRateThisYear = 0;
    double PlaceRateCareer = 0;
    QByteArray FullName;
    QString LineThisYear;
    QString LineCareer;
};

class TCongratulations {
public:
    // store: the record files the main window holds open; may be set later.
    explicit TCongratulations(TRecordStore *store = nullptr);
    ~TCongratulations();
    TCongratulations(const TCongratulations &) = delete;
    TCongratulations &operator=(const TCongratulations &) = delete;

    void SetStore(TRecordStore *store);

    // Who runs today and their results so far (runner file).
    void LoadTodayEntries();
    // Birthdays, milestone slots and the selection (master files).
    void RefreshMilestones();

    const std::vector<TBirthDayRec> &Birthdays() const { return FBirthdays; }
    int BirthdayCount() const { return FBirthdayCount; }
    const std::vector<TReachWinRec> &Milestones() const { return FMilestones; }
    int MilestoneCount() const { return FMilestoneCount; }
    const std::vector<TReachWinRec> &Slots() const { return FSlots; }
    int SlotCount() const { return FSlotCount; }
    const std::vector<TTodayEntryRec> &TodayJockeys() const { return FTodayJockeys; }
    const std::vector<TTodayEntryRec> &TodayTrainers() const { return FTodayTrainers; }
    bool LateNight() const { return FLateNight; }

    // Result lines and rates of a person running today: kind "KS" or "NK" looks among the
    // jockeys, any other kind among the trainers. Cleared values when the person has no slot.
    TPersonRecord GetPersonRecord(const QByteArray &kind, const QByteArray &code) const;

    // The race of the win that took a person to the full hundred: wins is the person's
    // first places in the milestone's period. Kind "KS" searches the jockey code of the
    // runner records, any other kind the trainer code. Gives the course's short name, the
    // race number "%2d" and "Ｒ", or empty text.
    QString FindMilestoneRace(const QByteArray &kind, const QByteArray &code, int wins);

    // Post time "hh:nn" of a race (key: date "yyyymmdd" + course + race number) from the
    // race file, or empty text.
    QString FindHassoTime(const QByteArray &raceKey) const;
    static QString FindHassoTime(const TRecordFile &raceFile, const QByteArray &raceKey);

    bool HasBirthdayEntry(const QByteArray &code, const QByteArray &birthDate) const;
    bool IsJockeyToday(const QByteArray &code) const { return IndexOfJockeyToday(code) >= 0; }
    bool IsTrainerToday(const QByteArray &code) const { return IndexOfTrainerToday(code) >= 0; }
    int IndexOfJockeyToday(const QByteArray &code) const;
    int IndexOfTrainerToday(const QByteArray &code) const;
    bool IsJockeyTodayAt(const QByteArray &code, bool isJRA) const;
    bool IsTrainerTodayAt(const QByteArray &code, bool isJRA) const;

private:
    struct TMasterScan;
    // One win: sort key (date, post time, course, race) and where it was won.
    struct TWin {
        QByteArray Date;
        QByteArray Time; // "hh:nn", empty when the race is not in the race file
        QByteArray Course;
        QByteArray Race;
    };

    void BuildTodayLists(const QByteArray &today);
    void CountTodayResults(const QByteArray &today);
    void ScanMaster(const TMasterScan &scan, const QByteArray &todayMMDD);
    void SelectMilestones();
    void BuildWinIndex();
    TRecordFile *File(const char *type) const;

    TRecordStore *FStore = nullptr;

    std::vector<TTodayEntryRec> FTodayJockeys;
    std::vector<TTodayEntryRec> FTodayTrainers;
    std::vector<TBirthDayRec> FBirthdays;
    int FBirthdayCount = 0;
    // Grows as needed; cleared, not freed, by every refresh.
    std::vector<TReachWinRec> FSlots;
    int FSlotCount = 0;
    std::vector<TReachWinRec> FMilestones;
    int FMilestoneCount = 0;
    bool FLateNight = false;

    // Lookups by code: the index of the first entry with that code.
    QHash<QByteArray, int> FJockeyIndex;
    QHash<QByteArray, int> FTrainerIndex;
    QHash<QByteArray, int> FBirthdayIndex; // code + "yyyymmdd"

    // Wins of every jockey and trainer in the runner file, built on first use after a
    // refresh, sorted by date and post time.
    bool FWinIndexBuilt = false;
    QHash<QByteArray, std::vector<TWin>> FJockeyWins;
    QHash<QByteArray, std::vector<TWin>> FTrainerWins;
};

extern TCongratulations *Congratulations;
