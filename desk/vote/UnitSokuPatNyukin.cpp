/*
 * Starts the instant deposit by wrapping the account dialog, the wait cursor and the event loop as
 * the hooks that IpatDeposit::Run calls, and hands back its code.
 */
#include "desk/vote/UnitSokuPatNyukin.h"

#include "data/ClassConfig.h"
#include "desk/accounts/FormIpatNinshoCode.h"
#include "desk/app/FormMain.h"
#include "desk/vote/ClassTohyoPorts.h"
#include "desk/vote/UnitIpatDeposit.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>

int ExecSokuPatNyukin() {
    if (!Config)
        return IpatDeposit::kCancelled;
    IpatDeposit::THooks hooks;
    hooks.askAccount = [] {
        TfrmIpatNinshoCode dialog(frmMain);
        return Dialogs::ExecModal(&dialog) == QDialog::Accepted;
    };
    hooks.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // Clicks and key presses stay queued meanwhile, so none can start another action from inside
    // the running deposit.
    hooks.pump = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    return IpatDeposit::Run(*Config, IpatBetPort(), hooks);
}
