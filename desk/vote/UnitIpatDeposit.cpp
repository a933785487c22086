#include "desk/vote/UnitIpatDeposit.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "desk/vote/ClassTohyoPorts.h"
#include "platform/BusyState.h"

namespace IpatDeposit {

namespace {

class TBusy {
public:
    explicit TBusy(const std::function<void(bool)> &busy) : busy_(busy) {
        if (busy_)
            busy_(true);
    }
    ~TBusy() {
        if (busy_)
            busy_(false);
    }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    const std::function<void(bool)> &busy_;
};

} // namespace

int Run(TConfig &config, TIpatBetPort *port, const THooks &hooks) {
    if (config.ActiveIpatCodes.InetId.isEmpty()) {
        if (!hooks.askAccount || !hooks.askAccount())
            return kCancelled;
        // On with whatever codes the dialog left active.
    }
    if (!port)
        return kCancelled;
    // The bridge's windows pump messages: no command reaches a data component meanwhile.
    const TBusyGuard programBusy;
    const TBusy busy(hooks.busy);
    const auto pump = hooks.pump;
    if (pump)
        pump();
    try {
        config.IsIpatCodeChanged();
    } catch (const TSessionCacheError &e) {
        // The bridge could log in with the other account's session: it is not called.
        if (ErrorLog)
            ErrorLog->WriteError(kCancelled, QStringLiteral("メインフォーム - 即PAT入金"), QString::fromStdString(e.what()),
                                 QString());
        return kCancelled;
    }
    const int code = port->SokuPatNyukin(config.ActiveIpatCodes);
    if (pump)
        pump();
    return code;
}

} // namespace IpatDeposit
