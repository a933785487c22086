#pragma once
// The bet navigator's vote button "投　票", apart from its widgets: checks what the user is
// about to buy, turns every checked row into one bet line and hands the lines to the voting
// path of the race's service (racecourse code up to 10: IPAT, 2,700 TohyoRecord lines at
// most; above 10: Rakuten, 3,000 RakutenTohyoRecord lines at most). What needs the screen
// (warnings, focus, the account dialogs, the busy state, the end-of-vote message) goes
// through TTohyoButtonUi, which the navigator implements.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TConfig;
class TErrorLog;
class TTohyoKaime;
struct TTohyoSummary;

// One row of the navigator's grid as the vote reads it.
struct TTohyoRow {
    bool Checked = false;
    qint64 Stake = 0;  // yen
    int Kakeshiki = 0; // bet type 1..8 (column 11)
    int Umaban1 = 0;   // columns 8, 9, 10; 0 where unused
    int Umaban2 = 0;
    int Umaban3 = 0;
};

// The navigator's copy of the race.
struct TTohyoRace {
    QDate RaceDate;
    QString JyoCD;
    int RaceNum = 0;
};

class TTohyoButtonUi {
public:
    virtual ~TTohyoButtonUi() = default;
    // A warning with an OK button.
    virtual void Warning(const QString &text) = 0;
    virtual void FocusGrid() = 0;
    // Selects the stake cell of rows[index].
    virtual void SelectStake(int index) = 0;
    // The account dialogs, shown modally; true when they closed with OK.
    virtual bool ShowIpatAccountDialog() = 0;
    virtual bool ShowRakutenAccountDialog() = 0;
    // While true: the grid, the vote button and the close button are disabled and the
    // cursor is the hourglass.
    virtual void SetVoting(bool voting) = 0;
    // The end-of-vote message.
    virtual void ShowSummary(const TTohyoSummary &summary) = 0;
};

namespace TohyoButton {

constexpr int kIpatMax = 2700;
constexpr int kRakutenMax = 3000;
// The most a bet can stake, in units of 100 yen: the IPAT site's bet code carries four
// hexadecimal digits (6,553,500 yen), a local bet line five decimal digits (9,999,900 yen).
constexpr qint64 kIpatMaxUnits = 65535;
constexpr qint64 kRakutenMaxUnits = 99999;

// A refusal of the checks, or none.
struct TRefusal {
    QString Message;
    bool FocusGrid = false;
    int StakeRow = -1; // index of the row whose stake cell is selected
};

// Checks 1 to 5 of the button, in order: a race before today, a stake total of 0, no
// checked row, an incomplete race key, a checked row with a stake of 0.
std::optional<TRefusal> Check(const QList<TTohyoRow> &rows, const TTohyoRace &race, const QDate &today);

// True for a local race (racecourse code as a number above 10).
bool IsLocal(const TTohyoRace &race);

// The record array of the service: exactly 2,700 (JRA) or 3,000 (local) entries, filled
// from index 0 with the lines of the checked rows of one unit or more in row order (stake
// floor(yen / 100)), the rest empty. A row that cannot make a line (a local bet on a horse
// above 16, a stake above the service's most, ...) refuses the whole array with a message
// that names the row; *stakeRow is the row's index when its stake is the cause, else -1.
std::optional<QStringList> BuildRecords(const QList<TTohyoRow> &rows, const TTohyoRace &race, bool local,
                                        QString *message = nullptr, int *stakeRow = nullptr);

// The whole click: checks, account check, lines, vote, end-of-vote message. Nothing is
// sent while another vote runs.
void Click(const QList<TTohyoRow> &rows, const TTohyoRace &race, TTohyoKaime &sender, TTohyoButtonUi &ui,
           TConfig &config, TErrorLog &log);

} // namespace TohyoButton
