#pragma once
// The program's betting bridge: TIpatBetPort over the bridge's exports, which the program
// links statically, so that the bridge runs on the program's own platform layers (a
// termination request reaches its windows and waits). ExecIpatBet is the one call of IPATBet
// (the main window owns the bridge's windows).
#include <QString>
#include <functional>

#include "desk/vote/ClassTohyoPorts.h"

struct TIpatCodes;

// One call of the bridge's IPATBet: the figures start at 0 and Marks empty; after the call
// pending window messages run once. Returns the bridge's code. owner: the window that owns
// the bridge's windows (null: none).
int ExecIpatBet(void *owner, const TIpatCodes &codes, const QString &bets, int mode, TIpatBetResult &result);

class TTolvaIpatPort : public TIpatBetPort {
public:
    // owner: gives the main window at the time of each call (may give null).
    explicit TTolvaIpatPort(std::function<void *()> owner) : owner_(std::move(owner)) {}
    TIpatBetResult IpatBet(const TIpatCodes &codes, const QString &bets, int mode) override;
    int SokuPatNyukin(const TIpatCodes &codes) override;
    QString ErrorCaption(int code) override;

private:
    std::function<void *()> owner_;
};
