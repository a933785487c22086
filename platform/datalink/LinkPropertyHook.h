#pragma once
// The data components' own settings dialog lives in the widget layer
// (platform/ui/LinkPropertyDialog); the components reach it through this hook, which the
// program installs at start (LinkPropertyDialog::Install()). Without a hook nothing is
// shown and ShowPropertyDialog answers -1.
#include <QString>
#include <QStringList>
#include <functional>

struct TLinkPropertyInfo {
    QString progId;       // "JVDTLab.JVLink" or "NVDTLablib.NVLink"
    QString where;        // the root folder (or what the fake says)
    QString version;      // ComponentVersion
    int downloadStep = 0; // files per poll, 0 = at once
    QStringList problems; // malformed lines of link.ini
};

namespace DataLink {

// Returns the dialog's result: 0 closed with OK, -2 cancelled.
using PropertyDialogHook = std::function<int(const TLinkPropertyInfo &)>;
void SetPropertyDialogHook(PropertyDialogHook hook);
// The hook's answer, or -1 when none is installed.
int ShowPropertyDialog(const TLinkPropertyInfo &info);

} // namespace DataLink
