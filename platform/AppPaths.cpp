/*
 * Resolves the application folder on first use and caches it in gDir under gMutex, so a later
 * change of the environment goes unseen until SetAppDir empties the cache.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

namespace {
std::mutex gMutex;
QString gDir;

QString Resolve() {
    const QByteArray home = qgetenv("HANAREI_HOME");
    if (!home.isEmpty())
        return QDir(QString::fromLocal8Bit(home)).absolutePath();
    // Without an application object this step is skipped, and AppDir then keeps the data folder
    // even if the object is created later.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable())
            return exeDir;
    }
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(data).absoluteFilePath(QStringLiteral("Hanarei"));
}
} // namespace

namespace AppPaths {

QString AppDir() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gDir.isEmpty()) {
        gDir = QDir::cleanPath(Resolve());
        QDir().mkpath(gDir);
    }
    return gDir;
}

QString Path(const QString &relative) { return AppDir() + QLatin1Char('/') + relative; }

void SetAppDir(const QString &dir) {
    std::lock_guard<std::mutex> lock(gMutex);
    // An empty text must stay empty here: QDir would turn it into the current folder.
    gDir = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
    if (!gDir.isEmpty())
        QDir().mkpath(gDir);
}

} // namespace AppPaths
