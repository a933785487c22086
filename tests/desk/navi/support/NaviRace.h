#pragma once
// Races for the navigator tests: a race record, win and trifecta odds lines in the
// temporary data folder, and a race model loaded from them with its marks set, so that
// the combination table and the odds come from the same code as in the program.
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

#include "desk/navi/ClassBakenNavi.h"
#include "tests/data/support/RaceFixture.h"

class TRace;

namespace TestSupport {

class NaviRaceEnvironment : public RaceEnvironment {
protected:
    // A race record of runners runners.
    void PutRace(int course, int race, int runners);
    // The O1 line of a race (JRA folder for course <= 10, else the local one) with win
    // odds in tenths for horses 1..n (0 writes zeros: no odds), of data kind kind.
    void PutWinOdds(int course, int race, const QList<int> &winTenths, char kind = '1');
    // The O1 line (no win odds) and an O6 line with every trifecta of runners horses at
    // odds 10.0 + the entry's index / 10.
    void PutTrifectaOdds(int course, int race, int runners);

    // A race model of the key with its details; with odds when loadOdds is set.
    std::unique_ptr<TRace> LoadRace(int course, int race, bool loadOdds = true);
    // Marks the horses for first place and builds the win table.
    static void MarkWin(TRace &race, const QList<int> &horses);
    // Marks every runner in every place and builds the trifecta table.
    static void MarkTrifectaBox(TRace &race);
};

// A data component that answers the odds fetch as told (and can write new odds first).
class FakeOddsService : public TNaviOddsService {
public:
    bool Installed(bool local) const override { return local ? nvInstalled : jvInstalled; }
    // Records "<local> <course> <race> <yyyyMMdd>".
    int RequestSokuhoOdds(bool local, const QString &course, int race, const QDate &date) override;

    bool jvInstalled = true;
    bool nvInstalled = true;
    int result = 0;
    std::function<void()> onRequest;
    QStringList calls;
};

} // namespace TestSupport
