#pragma once
// Routines over the application's windows.
#include <QString>

// True when one of the application's forms (a window or an MDI child's widget, shown or
// hidden) has exactly this object name, for example "frmProgress".
bool FormExists(const QString &name);
