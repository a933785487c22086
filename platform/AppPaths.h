#pragma once
// The application folder (the folder of the executable on the original platform):
// $HANAREI_HOME when set, else the executable's folder when writable, else
// $XDG_DATA_HOME/Hanarei. Hanarei and the betting bridge resolve it the same way.
#include <QString>

namespace AppPaths {

// The folder, absolute, without a trailing separator. Created when missing.
QString AppDir();

// A path below the application folder; relative parts use "/" ("db/RA.DAT").
QString Path(const QString &relative);

// Tests: use this folder (an empty text resolves anew).
void SetAppDir(const QString &dir);

} // namespace AppPaths
