/*
 * Redirects process-wide state (two environment variables, the QSettings path and the AppPaths
 * folder) into a temporary folder for the life of an object, then puts it back.
 */
#include "tests/support/TempHome.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "platform/AppPaths.h"

namespace TestSupport {

namespace {
QString DefaultConfigHome() {
    const QByteArray env = qgetenv("XDG_CONFIG_HOME");
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : QString::fromLocal8Bit(env);
}
} // namespace

// The old values are read in the initialiser list, before the body overwrites the variables.
TTempHome::TTempHome() : oldHome_(qgetenv("HANAREI_HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
    QDir().mkpath(AppDir());
    QDir().mkpath(ConfigDir());
    qputenv("HANAREI_HOME", AppDir().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", ConfigDir().toLocal8Bit());
    AppPaths::SetAppDir(AppDir());
    // QSettings keeps the folder it found first; point it here explicitly.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigDir());
}

TTempHome::~TTempHome() {
    auto restore = [](const char *name, const QByteArray &value) {
        // qgetenv gives an empty array for an unset variable, so such a variable is unset again,
        // not set to nothing.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("HANAREI_HOME", oldHome_);
    restore("XDG_CONFIG_HOME", oldConfig_);
    // Must follow the restoring of XDG_CONFIG_HOME, which DefaultConfigHome reads.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, DefaultConfigHome());
    AppPaths::SetAppDir(QString());
}

} // namespace TestSupport
