// Hanarei: the main program.
#include "desk/app/FormMain.h"
#include "desk/app/UnitMainProgram.h"
#include "desk/vote/ClassTolvaPort.h"

int main(int argc, char **argv) {
    TApplication app(argc, argv);
    // JRA votes and the instant deposit go through the betting bridge, its windows owned by
    // the main window.
    TTolvaIpatPort bridge([]() -> void * { return frmMain ? static_cast<QWidget *>(frmMain) : nullptr; });
    SetIpatBetPort(&bridge);
    const int rc = RunProgram(app);
    SetIpatBetPort(nullptr);
    return rc;
}
