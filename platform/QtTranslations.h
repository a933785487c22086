#pragma once
// Qt's own texts (the standard buttons "Yes", "No", "Cancel" and the like) in Japanese,
// as every other text of the program: the translations Qt ships (qtbase_ja) are installed
// into the application once.
class QCoreApplication;

namespace QtTranslations {

// Loads qtbase_ja from Qt's translations folder into app (once per application object);
// false when the file is not installed (Qt's texts then stay English).
bool InstallJapanese(QCoreApplication &app);

} // namespace QtTranslations
