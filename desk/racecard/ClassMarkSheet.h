#pragma once
// The marks of the race card without widgets: the three mark columns (2, 3, 4) of the
// card's rows, the bet type (cboKakeshiki: 0 単勝 .. 6 ３連単) and method (cboHoshiki:
// 0 formation, 1 box), the mark columns each pair shows, the count of distinct combinations,
// the rate filter "成績で絞り込む" and the bet button "投票へすすむ", which copies the marks into
// TRace and has it build the combination table.
//
// Rows are the card's data rows: row r is horse number r (1..runners). Columns are the grid's
// (2 first place or the only horse, 3 second, 4 third). Formation uses one column per place,
// box column 2 alone for every place.
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "desk/racecard/ClassRaceCard.h"

class TConfig;
class TRace;

namespace MarkSheet {

constexpr int kFormation = 0;
constexpr int kBox = 1;

// Item texts of the two boxes.
QStringList KakeshikiItems();
QStringList HoshikiItems();

// The mark columns of a bet type and method: widths and headers of columns 2, 3 and 4; a pair
// that cannot be used keeps the columns as they are and gives the message to show.
struct TColumns {
    std::array<int, 3> widths{24, 0, 0};
    std::array<QString, 3> headers;
    bool usable = true;
    RaceCard::TMessage message;
};
TColumns KaimeColumns(int betIndex, int methodIndex);

// What a press of the bet button came to.
struct TBetPress {
    enum Kind {
        Nothing, // box without combinations: the button does nothing
        Refused, // the message says why; nothing was built
        Built,   // the combination table of TRace holds rows; the navigator opens on it
    } kind = Nothing;
    RaceCard::TMessage message;
    int rows = 0;
};

} // namespace MarkSheet

class TMarkSheet {
public:
    // A new card: bet type 単勝, method formation, every mark off, count empty. scratched[r]
    // for row r (index 0 unused).
    void Reset(int runners, const std::vector<bool> &scratched);

    int Runners() const { return FRunners; }
    int BetIndex() const { return FBetIndex; }
    int MethodIndex() const { return FMethodIndex; }
    // cboHoshiki is shown for the bet types on two or three horses (it keeps its index
    // while hidden).
    bool MethodVisible() const { return FBetIndex >= 2; }
    const MarkSheet::TColumns &Columns() const { return FColumns; }
    // Width of a mark column (2..4) as the current pair shows it.
    int ColumnWidth(int col) const;

    // The change handlers: every mark off, count empty, the columns of the new pair (the
    // message of an unusable pair to show). race: its marks are cleared too (may be null).
    RaceCard::TMessage SetBetIndex(int betIndex, TRace *race);
    RaceCard::TMessage SetMethodIndex(int methodIndex, TRace *race);

    // A mark cell can be changed only in columns 2..4 of a row whose runner is not scratched.
    bool CanEdit(int col, int row) const;
    bool Tick(int col, int row) const;
    // A user's click on a mark: the count follows.
    void ClickTick(int col, int row, bool ticked);
    // A mark set by the program: no count.
    void SetTick(int col, int row, bool ticked);
    void ClearTicks();

    // The number of distinct combinations of the ticked marks (0 for win and place).
    int CalcPackTensu() const;
    // edtPackTensu: the count as text, empty until counted.
    const QString &CountText() const { return FCountText; }

    // The filter: ticks every shown mark column of the rows whose jockey and trainer reach the
    // checked thresholds (rates read as the card shows them), unticks the others and scratched
    // runners, and counts again. cell gives the card's cell text. Returns the hint to show.
    QString ApplyFilter(const TConfig &config, int wording, const std::function<QString(int col, int row)> &cell);

    // The bet button: decides, copies the marks into the race and builds its combination table.
    MarkSheet::TBetPress PressBet(TRace &race);
    // The marks of the ticks into the race's runners (after clearing them).
    void CopyChecksToRace(TRace &race) const;

private:
    bool Shown(int col) const { return ColumnWidth(col) > 0; }
    RaceCard::TMessage ApplyPair(TRace *race);

    int FRunners = 0;
    int FBetIndex = 0;
    int FMethodIndex = 0;
    std::vector<bool> FScratched;
    std::vector<std::array<bool, 3>> FTicks; // [row][col - 2]
    MarkSheet::TColumns FColumns;
    QString FCountText;
};
