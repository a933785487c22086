// Hanarei: the main program.
#include "desk/app/FormMain.h"
#include "desk/app/UnitMainProgram.h"
#include "desk/vote/ClassTolvaOpenPages.h"
#include "desk/vote/ClassTolvaPort.h"

int main(int argc, char **argv) {
    TApplication app(argc, argv);
    // JRA votes and the instant deposit go through the betting bridge, its windows owned by
    // the main window.
    TTolvaIpatPort bridge([]() -> void * { return frmMain ? static_cast<QWidget *>(frmMain) : nullptr; });
    SetIpatBetPort(&bridge);
    // Pages the library's other hosts left open are settled at the start with the vote
    // journals.
    TTolvaOpenPagesPort openPages;
    SetOpenPagesPort(&openPages);
    const int rc = RunProgram(app);
    SetOpenPagesPort(nullptr);
    SetIpatBetPort(nullptr);
    return rc;
}
