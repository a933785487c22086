#pragma once
// One race: its key, the race details the race card shows, up to 24 runners, weather and
// going from the quick data, the odds of every bet type and the combination table the
// bet navigator works on. The main window owns one for the race card on show; the bet
// navigator reads that same object.
//
// The race and runner records are read through the record store the main window holds
// (explicit offsets, no event processing, so nothing can move under a lookup). The
// odds and payout text files lie in "<DbDir>/JRA" and "<DbDir>/NAR", the quick data in
// "<AppDir>/Sokuho/<yyyymmdd>".
#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>

#include "data/ClassRaceKaime.h"
#include "data/ClassRaceOdds.h"

class TRecordStore;

// Which service's odds folder a reader uses.
enum class TOddsService { JRA, NAR };

// The race details of the race's "RA" record. Code texts stay record bytes.
struct TRaceInfo {
    char DataKubun = ' ';         // data kind, position 3
    quint8 TorokuTosu = 0;        // registered runners
    QByteArray HassoJikoku;       // post time "hhmm"
    quint8 TrackCode = 0;
    qint32 Kyori = 0;             // distance in metres (200: ban'ei)
    QByteArray GradeCode;         // 1 character
    QByteArray KyosoKigoCode;     // race symbol, 3 characters
    qint32 JokenCode = 0;         // condition of the youngest age group
    QByteArray JokenName;         // condition name, 60 bytes as stored
    QByteArray KyosoShubetsuCode; // race type, 2 characters
    QByteArray Hondai;            // race name, 60 bytes as stored
    qint32 Kaiji = 0;             // running number of a graded race
    QString TenkoName;            // weather text
    QString BabaName;             // going text ("2.5" moisture on a ban'ei course)
    QByteArray JuryoShubetsuCode; // weight rule, 1 character
};

// One runner, indexed by horse number.
struct TMemberInfo {
    quint8 IjoKubun = 0;          // 0 runs; 1 scratched, 2 or 3 excluded
    quint8 Wakuban = 0;           // frame 1..8
    TRunnerMarks Marks{};         // marked for first, second, third place (0 or 1)
    QByteArray Bamei;             // horse name, trimmed (CP932)
    QString KeiroName;            // coat colour, short form ("栗")
    QString SeibetsuName;         // sex
    quint16 Barei = 0;            // age
    quint8 KakuteiJuni = 0;       // confirmed finishing position, 0 before results
    qint32 Time = 0;              // race time digits, only with results
    quint8 Ninki = 0;             // win popularity, only with results
    qint32 KishuCode = 0;         // jockey code
    double Futan = 0.0;           // carried weight, kg
    qint32 ChokyoshiCode = 0;     // trainer code
    QByteArray Fukushoku;         // silks description, trimmed (CP932)
};

class TRace {
public:
    static constexpr int kMaxRunners = 24;

    // store: the record files the race and runner records are read from (null for a
    // race model that is never loaded). Masks floating-point exceptions for the process.
    explicit TRace(TRecordStore *store = nullptr);
    TRace(const TRace &) = delete;
    TRace &operator=(const TRace &) = delete;

    // Key, race details, runners, runners per frame, odds and found flags emptied: a
    // cleared race holds nothing of the last one. The combination table is kept.
    void Clear();
    // Clear, then the key. course: two-digit racecourse code text ("05", "44").
    void SetRace(const QDate &date, const QString &course, quint8 raceNo);

    // Race details of the key from "RA": 0, -902 not found (trace entry), -999 error.
    int LoadRaceInfoFromText();
    // Runners 1..runner count from "SE" (one search, then the following records): 0,
    // -902 when a horse number is missing (the runners before it stay), -900 error.
    int LoadSEFromText();
    // Recounts the runners per frame (scratched runners count too). Throws
    // std::out_of_range for a frame above 8.
    void CalcHeikinTekichuRitsu();
    // Weather and going from "WE<course>.dat": 0, -999 error (error entry).
    int LoadSokuhoRaceData();
    // Scratches ("AV") and jockey changes ("JC"): 0. A malformed line throws
    // std::invalid_argument / std::out_of_range to the caller.
    int LoadSokuhoUmaData();
    // The marks of runners 1..runner count set to 0.
    void ClearMarks();

    // Odds. LoadJRAOdds: O1..O6 of the JRA folder; LoadNAROdds: O1 of the local folder.
    // 0; -900 a reader failed; -902 no O1 line for the race (no other file is read).
    int LoadJRAOdds();
    int LoadNAROdds();
    int ReadO1Odds(int selector, TOddsService service);
    int ReadO2Odds(TOddsService service);
    int ReadO3Odds(TOddsService service);
    int ReadO4Odds(TOddsService service);
    int ReadO5Odds(TOddsService service);
    int ReadO6Odds(TOddsService service);
    void ParseOddsField(int type, QByteArrayView text) { odds_.ParseOddsField(type, text); }
    bool HasOdds() const { return odds_.Found(1); }
    // Odds of a combination (cell / 10; 0 never loaded, 999.9.. no odds) and its text
    // ("03-07"). Code 0 gives 0.0. False (error entry) for numbers outside the table.
    bool GetOdds(int code, int a, int b, int c, double &odds, QString &text) const;
    const TRaceOdds &Odds() const { return odds_; }
    // Data kind of the O1 line; "4" and "5" are final odds.
    QString OddsKind() const { return QString::fromLatin1(odds_.Kind()); }

    // Combination table (bet index 0 win .. 6 trifecta). Throws TKaimeError when the
    // marks cannot be built (a trio mark above horse 18, more than 4,896 rows).
    int MakeKaimeList(int betIndex, int methodIndex);
    void ClearKaimeList(int n) { kaime_.Clear(n); }
    int KaimeCount() const { return kaime_.Count(); }
    const TKaimeRow &Kaime(int row) const { return kaime_.Row(row); }

    // Key.
    const QDate &RaceDate() const { return date_; }
    const QString &CourseCode() const { return course_; }
    quint8 RaceNo() const { return raceNo_; }
    bool IsLocal() const; // racecourse code above 10

    const TRaceInfo &Info() const { return info_; }
    int RunnerCount() const { return info_.TorokuTosu; }
    // Runner of horse number 1..24; throws std::out_of_range otherwise.
    TMemberInfo &Member(int horse);
    const TMemberInfo &Member(int horse) const;
    // Runners in frame 1..8; throws std::out_of_range otherwise.
    quint8 WakuCount(int frame) const;

private:
    QString ErrorDetail() const;
    QString OddsPath(TOddsService service, int file) const;
    QString SokuhoPath(const QString &fileName) const;
    bool ResultsExist() const;
    int ReadOddsFile(int file, TOddsService service);

    TRecordStore *store_;
    QDate date_;
    QString course_;
    quint8 raceNo_ = 0;
    TRaceInfo info_;
    std::array<TMemberInfo, kMaxRunners + 1> members_;
    std::array<quint8, 9> wakuCount_{};
    TRaceOdds odds_;
    TRaceKaime kaime_;
};
