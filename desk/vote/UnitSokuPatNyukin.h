#pragma once
// The main window's instant-deposit action: the program's settings and bridge port, the
// IPAT account dialog (owned by the main window) when no account is active, and the
// hourglass while the bridge works. Returns the bridge's code, -900 when the dialog was
// cancelled (the caller ignores it: the bridge reports in its own windows and run log).
int ExecSokuPatNyukin();
