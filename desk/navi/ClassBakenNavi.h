#pragma once
// The bet navigator without its window: the copy of the race it was opened for, one row
// per single combination (check box, combination, odds, stake, payout and the numbers the
// vote needs), the totals of the checked rows, the stake check, the extraction by the odds
// condition, the odds re-fetch and both stake distributions. The window shows the rows
// through TNaviGridModel and only shows the notices these operations return.
//
// Money: stakes, payouts and totals are qint64 yen through the checked money helper;
// odds are integer tenths (35 = 3.5), shown as "%.1f".
#include <QDate>
#include <QString>
#include <QtGlobal>
#include <vector>

class TErrorLog;
class TRace;

namespace ChushutsuJoken {
class TOddsJoken;
}

// The navigator's copy of the race it shows. The vote dispatches on the racecourse code
// and hands the race date to the voting path.
struct TBakenNaviRaceInfo {
    QDate RaceDate;
    QString JyoCode;      // racecourse code text ("05", "44")
    quint8 RaceNum = 0;
    QString OddsKind;     // data kind of the odds; "4" and "5" are final odds

    bool SameRace(const TBakenNaviRaceInfo &o) const {
        return RaceDate == o.RaceDate && JyoCode == o.JyoCode && RaceNum == o.RaceNum;
    }
    // Racecourse code above 10.
    bool IsLocal() const { return JyoCode.toInt() > 10; }
};

// One single combination of the grid.
struct TNaviRow {
    bool Checked = true;     // takes part in totals, distribution and vote
    quint8 Kakeshiki = 0;    // bet type code 1..8
    quint8 First = 0;        // numbers of the combination, 0 where unused
    quint8 Second = 0;
    quint8 Third = 0;
    bool OddsShown = false;  // the odds column holds a value
    qint32 OddsTenths = 0;   // odds × 10, meaningful when OddsShown
    qint64 Stake = 0;        // yen, a multiple of 100
    qint64 Payout = 0;       // yen
    bool Chushutsu = true;   // meets the extraction condition

    // Odds for the arithmetic: 0 when the column is empty.
    qint32 OddsForPayout() const { return OddsShown ? OddsTenths : 0; }
    // The odds column's text: "%.1f" of the odds, empty when none are shown.
    QString OddsText() const;
    // The combination text as the odds lookup gives it ("03-07", "01>02>03"), made when
    // asked for: the view asks for the rows on screen only.
    QString KumibanText() const;
};

// The totals bar: checked rows and the sum of their stakes.
struct TNaviTotals {
    qint64 Count = 0;
    qint64 Stake = 0;
};

// Where a notice wants the focus afterwards.
enum class TNaviFocus { None, Grid, HaibunTanka, HaibunTotalKingaku, Odds1 };

// A message an operation asks the window to show (a warning with an OK button unless it
// is an information), and where the focus goes then.
struct TNaviNotice {
    enum class TKind { None, Information, Warning };
    TKind Kind = TKind::None;
    QString Text;
    TNaviFocus Focus = TNaviFocus::None;

    static TNaviNotice Warning(const QString &text, TNaviFocus focus = TNaviFocus::None) {
        return {TKind::Warning, text, focus};
    }
    bool IsShown() const { return Kind != TKind::None; }
};

// The two data components' odds fetch, as the navigator needs it.
class TNaviOddsService {
public:
    virtual ~TNaviOddsService() = default;
    // The local-racing (true) or JRA (false) component is installed.
    virtual bool Installed(bool local) const = 0;
    // Fetches the quick odds of one race into the odds files: 0 or the component's code.
    virtual int RequestSokuhoOdds(bool local, const QString &course, int race, const QDate &date) = 0;
};

// The distribution kinds of the group "購入資金自動配分" (their stored values).
enum class THaibunKind { Kinto = 0, None = 1, KintoHaraimodoshi = 2 };

class TBakenNavi {
public:
    // The highest stake of one row: 99,999 units of 100 yen.
    static constexpr qint64 kMaxStake = 9999900;
    // The caption, which the trace entries carry as their routine.
    static const char *const Caption;

    // log: trace and error entries (errors of the grid routines come with a dialog).
    explicit TBakenNavi(TErrorLog &log);

    // ---- Filling --------------------------------------------------------------------
    // Copies the race key and odds kind and fills the rows from the race's combination
    // table; then the totals, and the distribution-done flag is cleared when there are
    // rows. Failures become an error entry (-999) and leave the rows as they were.
    void ExecNavi(const TRace &race);
    // The rows from the combination table. A row's stake (and its odds when the race has
    // none) carries over from the last fill only when a distribution was done and the
    // race and the combination are the same; every other row starts empty and checked.
    void ShowKaimeGrid(const TRace &race);

    // ---- Totals and edits -----------------------------------------------------------
    // Recounts the checked rows and their stake sum (every row).
    const TNaviTotals &CalcGokei();
    const TNaviTotals &Totals() const { return totals_; }
    // Payout of stake yen at odds in tenths: odds × 10 × stake div 10, in 64 bits.
    static qint64 CalcHaraimodoshi(qint64 stake, qint32 oddsTenths);

    enum class TStakeResult { Accepted, NotHundred, TooLarge };
    // A stake typed into row i (0-based): empty counts as 0; otherwise a whole number of
    // yen divisible by 100 and at most kMaxStake. Accepted: stake and payout set, totals
    // recounted, distribution-done flag cleared. Refused: nothing changes.
    TStakeResult SetStakeText(int row, const QString &text);
    // The message of a refused stake.
    static QString StakeMessage(TStakeResult result);
    // The check box of row i; the totals are recounted.
    void SetChecked(int row, bool checked);

    // ---- Extraction -----------------------------------------------------------------
    // Range check of the condition, then every row's extraction flag from the condition
    // on its odds, the check boxes from the flags and the totals. Warns when no checked
    // row is left. The frame shows its own range message (Check() != 0 gives no change).
    TNaviNotice Extract(const ChushutsuJoken::TOddsJoken &joken);
    // Every row's check box from its extraction flag.
    void CheckTorikeshiUma();
    bool IsChushutsuRow(int row) const;

    // ---- Odds -----------------------------------------------------------------------
    // Every row's odds from the race, the payouts from them, the totals.
    void HaneiOdds(const TRace &race);
    // The odds re-fetch for the copied race through the data component: final odds only
    // inform; otherwise the request, the load into mainRace (when it still holds the
    // copied race; else into a race model of its own) and HaneiOdds. *applied tells
    // whether the rows got new odds (the window then redoes a distribution that was done).
    TNaviNotice RefetchOdds(TRace &mainRace, TNaviOddsService &service, bool *applied);

    // ---- Distribution ---------------------------------------------------------------
    struct THaibunRequest {
        THaibunKind Kind = THaibunKind::Kinto;
        QString Tanka;        // unit edit
        QString TotalKingaku; // total edit
        int Kubun = 2;        // rounding of the equal stake (NaviHaibunTekichuRitsuKubun)
    };
    // The button "自動配分": checks, then the equal stake or the equal payout over the
    // checked rows, the totals and the distribution-done flag. A refusal changes nothing.
    TNaviNotice Haibun(const THaibunRequest &request);

    // ---- State ----------------------------------------------------------------------
    const TBakenNaviRaceInfo &RaceInfo() const { return raceInfo_; }
    // The race held odds at the last fill or re-fetch.
    bool HasOdds() const { return hasOdds_; }
    bool HaibunDone() const { return haibunDone_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<TNaviRow> &Rows() const { return rows_; }
    // Row i (0-based); throws std::out_of_range otherwise.
    const TNaviRow &Row(int i) const { return rows_.at(static_cast<size_t>(i)); }

private:
    TNaviNotice DistributeKinto(qint64 unit, int kubun);
    TNaviNotice DistributeKintoHaraimodoshi(qint64 total);
    // The row's odds from the race: false when the race has no odds for its numbers.
    static bool LookUpOdds(TNaviRow &row, const TRace &race);
    void GridError(const QString &routine, const std::exception &e);

    TErrorLog &log_;
    TBakenNaviRaceInfo raceInfo_;
    TBakenNaviRaceInfo rowsRace_; // the race the rows were filled for
    std::vector<TNaviRow> rows_;
    TNaviTotals totals_;
    bool hasOdds_ = false;
    bool haibunDone_ = false;
};
