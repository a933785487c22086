/*
 * Loads a translator as a named direct child of app; a later call finds that child and returns
 * true without a second install.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace QtTranslations {

bool InstallJapanese(QCoreApplication &app) {
    static const char kName[] = "hanareiQtJapanese";
    if (app.findChild<QTranslator *>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
        return true;
    auto *translator = new QTranslator(&app);
    translator->setObjectName(QLatin1String(kName));
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleting it also removes it from app's children, so a later call tries the load again.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace QtTranslations
