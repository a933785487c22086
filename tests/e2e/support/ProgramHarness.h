#pragma once
// The running program in a test: a generated day in a temporary folder with the clock
// fixed, RunProgram (the whole of main) in this process, and a step of the test once the
// program's start-up has ended, plus the steps several programs' tests take alike.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "tools/hanarei-sample/ClassSampleDay.h"

class QWidget;
class TfrmBakenNavi;

namespace E2E {

// The generated day and the program's "now" on it.
extern const QDate kDay;
extern const char kNow[];
QDateTime Now();

// The day's files for both data components in a temporary folder: HANAREI_NOW and the
// clock are set to kNow, HANAREI_JVLINK_DIR and HANAREI_NVLINK_DIR point at the folder's
// "jvlink" and "nvlink", the generated day is written there and the recorded dialogs are
// reset. Made after the test's home.
class TSampleDayFiles {
public:
    TSampleDayFiles();
    ~TSampleDayFiles();
    TSampleDayFiles(const TSampleDayFiles &) = delete;
    TSampleDayFiles &operator=(const TSampleDayFiles &) = delete;

    bool IsValid() const { return components_.isValid(); }
    const TSampleDay &Day() const { return *day_; }
    QString JVLinkDir() const;
    QString NVLinkDir() const;

private:
    QTemporaryDir components_;
    std::unique_ptr<TSampleDay> day_;
};

// Runs the program in this process. Once its start-up has ended (the main window's clock
// runs) *reached is set and step runs once on the program's event loop; the step ends the
// program itself. Without that within two minutes the main window is closed. Returns the
// program's exit code.
int RunProgramAfterStartUp(const std::function<void()> &step, bool *reached);

// The first JRA race of the day without results and two running horses with win odds.
const TSampleRace *PickJraRace(const TSampleDay &day, int *h1, int *h2);

// From the main window: all of today's races listed, the row of the race clicked (its card
// opens), the card's odds button, horses h1 and h2 ticked for win bets (the default bet
// type) and the card's bet button. Nothing when one of those widgets is missing.
void BetFromRaceList(const QByteArray &raceKey, int h1, int h2);

// Types a stake into the navigator's stake cell of a row and confirms it with Return.
void TypeStake(TfrmBakenNavi *navi, int row, const QString &yen);

// The bridge's confirmation window (object name "frmBrowse") while it is shown and takes
// input; null otherwise.
QWidget *BridgeWindow();

// The lines of a CP932 file ended by CR LF; empty when it cannot be read.
QStringList CrLfLines(const QString &path);

// The Rakuten account of the NV-Link stand-in's tests.
extern const QString kRakutenUser;
extern const QString kRakutenPassword;
extern const QString kRakutenPin;

// A local race of the day already run, its winner (h1) and another running horse (h2), both
// of 16 or below.
const TSampleRace *PickNarRace(const TSampleDay &day, int *h1, int *h2);

// The stand-in service's account in the NV-Link folder, and the same account stored
// (protected) as the dialog does; message boxes are expected from then on.
void SetUpRakutenAccount(const QString &nvlink);

// From the main window: the race card of the race, win marks on h1 and h2, its bet button,
// 300 yen a row and the navigator's vote button. False when the navigator did not open with
// the two rows.
bool VoteTwoLocalWinBets(const QByteArray &raceKey, int h1, int h2);

} // namespace E2E
