#pragma once
// The instant deposit into the IPAT account: when no account is active the user is asked
// for one first; the bridge then logs in and shows the deposit page in its own window.
#include <functional>

class TConfig;
class TIpatBetPort;

namespace IpatDeposit {

constexpr int kCancelled = -900;

// What the window side does for the deposit (each may be empty).
struct THooks {
    std::function<bool()> askAccount; // the IPAT account dialog: true when it closed with OK
    std::function<void(bool)> busy;   // hourglass on (true) and off (false) around the bridge
    std::function<void()> pump;       // lets pending window messages run once
};

// Asks for an account only when no INET-ID is active. Returns the bridge's code, or
// kCancelled (the bridge not called) when the dialog was cancelled, there is no bridge, or
// the session cache of the previous account cannot be deleted.
int Run(TConfig &config, TIpatBetPort *port, const THooks &hooks);

} // namespace IpatDeposit
