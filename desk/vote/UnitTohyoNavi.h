#pragma once
// The bet navigator's vote button "投　票": the handler that TfrmBakenNavi calls. It reads
// the navigator's checked rows and race copy, holds the window busy while the vote runs (it
// cannot be closed or refilled, the grid, the vote and the close button are disabled), runs
// the vote button's checks and the vote of the race's service, and shows the end-of-vote
// message. The vote sender belongs to the navigator window and goes with it.
#include <QList>

class TBakenNavi;
class TfrmBakenNavi;
struct TTohyoRace;
struct TTohyoRow;
struct TBakenNaviRaceInfo;

namespace TohyoNavi {

// The navigator's rows and race copy as the vote button reads them.
QList<TTohyoRow> Rows(const TBakenNavi &navi);
TTohyoRace Race(const TBakenNaviRaceInfo &info);

// The handler.
void Click(TfrmBakenNavi &navi);
// Makes Click the navigator's vote handler (at program start).
void Install();

} // namespace TohyoNavi
