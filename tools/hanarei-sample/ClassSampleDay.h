#pragma once
// A generated racing day of both data services: people (JRA and local jockeys and
// trainers), meetings, races and runners with results before the given time, odds, weights,
// weather, scratches and jockey changes. Deterministic: the same options give the same day.
// TSampleWriter turns it into the files of the two data-component stand-ins.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <random>
#include <vector>

struct TSampleOptions {
    QDate date;                 // the racing day ("today" of the sample)
    QTime time = QTime(12, 0);  // races posted before it carry results and payouts; a
                                // card ending less than two hours after the start of its
                                // hour is moved later by whole hours
    int jraMeetings = 3;        // 1..10 (JRA racecourse codes 01-10)
    int narMeetings = 3;        // 1..14; the last one is the ban'ei course
};

// Kinds of a person's master record.
enum class TSamplePersonKind { JRAJockey, JRATrainer, NARJockey, NARTrainer };

struct TSamplePerson {
    TSamplePersonKind kind = TSamplePersonKind::JRAJockey;
    QByteArray code;             // 5 digits
    QString fullName;            // surname, full-width blank, given name
    QString shortName;           // at most 4 double-byte characters
    QDate birth;
    QDate licensed;
    bool deleted = false;        // delete flag "1" in the master
    int meeting = -1;            // index of the meeting the person works at (-1: none today)
    // Finish counts 1st, 2nd, 3rd, 4th, 5th, lower; [0] flat (local racing: all), [1] jump.
    std::array<std::array<int, 6>, 2> thisYear{};
    std::array<std::array<int, 6>, 2> career{};

    QByteArray MasterType() const;
    bool IsJockey() const;
    bool IsJRA() const;
};

struct TSampleRunner {
    int frame = 0;
    int number = 0;
    QString horse;
    QByteArray blood;           // 10 digits
    int markCode = 0;
    int sex = 1;                // 1 colt, 2 filly, 3 gelding
    char breed = '1';           // "A".."I": heavy breed (hexadecimal weights)
    int coat = 1;
    int age = 3;
    int trainer = -1;           // index into TSampleDay::People()
    int jockey = -1;            // the jockey named in the runner record
    int owner = 0;
    int carried = 0;            // tenths of a kilogram (heavy breeds: whole kilograms)
    bool blinker = false;
    int bodyWeight = 0;         // kg
    int weightChange = 0;       // kg; kFirstRace: first start
    int abnormality = 0;        // 1 scratched, 2 excluded (0 runs)
    bool scratchAnnounced = false; // the scratch is known from the quick data only
    int changedJockey = -1;     // the jockey after a change (the runner record keeps the first)
    int changedCarried = 0;
    int formerJockey = -1;      // results: the jockey named before a change
    double strength = 1.0;      // the horse's chance (results)
    double market = 1.0;        // the public's view of it (odds)
    // Results
    int finish = 0;
    int time = 0;               // minutes, seconds, tenths as "msss"
    int margin = 0;             // tenths of a length behind the one before
    std::array<int, 4> corners{};
    int winOdds = 0;            // tenths
    int popularity = 0;

    static constexpr int kFirstRace = -1000;
    bool Runs() const { return abnormality == 0; }
};

struct TSampleOdds {
    // All values are odds in tenths; 0 = no votes; -1 = not sold (a scratched horse).
    std::vector<int> win, placeLow, placeHigh;           // by horse - 1
    std::vector<int> bracket;                            // 8 x 8, smaller frame first
    std::vector<int> quinella, wideLow, wideHigh, exacta; // 18 x 18
    std::vector<int> trio, trifecta;                      // 18 x 18 x 18
};

struct TSampleRace {
    QDate date;
    int meeting = 0;
    int course = 0;
    int kai = 1;
    int nichi = 1;
    int number = 1;
    QTime post;
    QString name;                // empty for ordinary races
    QString conditionName;
    QByteArray grade = " ";
    QByteArray typeCode = "13";  // race kind
    QByteArray symbol = "000";
    char weightRule = '2';
    int condition = 5;           // condition code of the youngest age group
    int distance = 1600;
    int track = 17;
    int prize = 0;               // first prize in hundreds of yen
    bool jump = false;
    bool banei = false;
    bool results = false;        // posted before the time of the sample
    int weather = 1;             // at post time
    int turfGoing = 1;
    int dirtGoing = 1;
    int moisture = 0;            // ban'ei: tenths of a per cent
    std::vector<TSampleRunner> runners;
    TSampleOdds odds;
    std::vector<int> laps;       // tenths of a second per 200 m

    bool IsNAR() const { return course > 10; }
    QByteArray Key() const;      // yyyymmdd + course + race number
    int Starters() const;
    // Horse numbers 1..3 by finish (0 when the place is empty).
    std::array<int, 3> Placed() const;
};

struct TSampleWeatherNote {
    QTime at;
    char change = '1';           // 1 first announcement, 2 weather, 3 going
    int weather = 1;
    int turfGoing = 1;
    int dirtGoing = 1;
    int moisture = 0;            // ban'ei
};

struct TSampleMeeting {
    int course = 0;
    int kai = 1;
    int nichi = 1;
    bool nar = false;
    bool banei = false;
    std::vector<TSampleWeatherNote> weather; // of the sample day, in time order
};

// One promised line of the milestone list or one birthday, for the report and the tests.
struct TSamplePromise {
    int person = -1;
    bool birthday = false;
    bool runsToday = false;
    char period = ' ';           // 'H' this year, 'R' career; ' ' for a birthday
    int total = 0;               // master count mod 100 + earlier wins + today's wins
    int earlier = 0;
    int today = 0;
    bool achieved = false;       // total reaches the hundred with today's wins
};

class TSampleDay {
public:
    explicit TSampleDay(const TSampleOptions &options);

    const TSampleOptions &Options() const { return options_; }
    const std::vector<TSamplePerson> &People() const { return people_; }
    const std::vector<TSampleMeeting> &Meetings() const { return meetings_; }
    // Races of every day generated (the sample day and the JRA days before), by date,
    // course and race number.
    const std::vector<TSampleRace> &Races() const { return races_; }
    const QStringList &Owners() const { return owners_; }
    const QStringList &Silks() const { return silks_; }
    const std::vector<TSamplePromise> &Promises() const { return promises_; }
    // The post time of the sample day's last race of one service (JRA: nar false).
    QTime LastPost(bool nar) const;
    // The JRA days before the sample day that have races (the others have no data).
    QList<QDate> JRADaysBefore() const;

    // Milestone counts as the program computes them: first places in runner records with
    // results, before the sample day (JRA only) and on it.
    int EarlierWins(int person) const;
    int TodayWins(int person) const;

private:
    quint32 Next();
    int Uniform(int lo, int hi); // lo..hi inclusive
    double Real();               // [0, 1)
    bool Chance(int percent);
    template <typename T> const T &Pick(const std::vector<T> &items) {
        return items.at(static_cast<size_t>(Uniform(0, static_cast<int>(items.size()) - 1)));
    }

    void MakeMeetings();
    void MakePeople();
    TSamplePerson MakePerson(TSamplePersonKind kind, int serial, int meeting);
    void MakeDay(const QDate &date, int meetingCount, bool jra);
    void MakeRace(TSampleRace &race);
    void MakeRunners(TSampleRace &race);
    void MakeResults(TSampleRace &race);
    void MakeOdds(TSampleRace &race);
    void MakeChanges();
    void MakeWeather();
    void CountWins();
    void MakeMilestones();
    void SetCounts(TSamplePerson &p, int period, int base);
    QString HorseName();
    QDate BirthdayIn(int year) const;

    TSampleOptions options_;
    std::mt19937 rng_;
    std::vector<TSamplePerson> people_;
    std::vector<TSampleMeeting> meetings_;
    std::vector<TSampleRace> races_;
    QStringList owners_;
    QStringList silks_;
    std::vector<TSamplePromise> promises_;
    std::vector<int> earlierWins_, todayWins_;
    QSet<QString> horseNames_;
    int bloodSerial_ = 0;
};
