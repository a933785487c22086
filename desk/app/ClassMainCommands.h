#pragma once
// What the main window's commands decide without widgets: which menu items and buttons are
// enabled, the message of the refresh, and the address a web-address command opens.
#include <QString>
#include <QUrl>

namespace MainCommands {

// The enabled state of the commands that depend on the installed data components or on
// the program's busy state.
struct TCommandState {
    bool JvLinkProperties = false;
    bool NvLinkProperties = false;
    bool IpatNinshoCode = true;
    bool RakutenNinshoCode = false;
    bool SokupatNyukin = false;
    bool RakutenNyukin = false;
    bool OptionSetting = true; // may run the refresh
    bool Refresh = true;       // the refresh button

    bool operator==(const TCommandState &) const = default;
};

// checked: the environment check has run (until then the data components' items stay
// disabled). jv, nv: JVLinkInstalled, NVLinkInstalled. busy: a data component works or the
// window refreshes; every command that reaches a data component waits. voting: a vote runs
// (it keeps the account it started with, so the account dialogs wait too).
TCommandState CommandState(bool checked, bool jv, bool nv, bool busy, bool voting = false);

// The message area's text when the refresh starts: the recount text when the milestone
// count was changed, else the start text; in the chosen wording.
QString RefreshMessage(bool recount, int wording);

// The status bar's text while the program waits for another program that holds a shared
// folder (the vote logs): which folder and for how long.
QString LockWaitMessage(const QString &folder, qint64 waitedMs);

// The address a web-address setting opens: an http or https address as it stands; a plain
// file name (no scheme, no folder) is that file in appDir. Anything else (another scheme,
// a path) opens nothing and gives an empty address.
QUrl WebAddress(const QString &setting, const QString &appDir);

} // namespace MainCommands
