#pragma once
// A throw-away application folder and user configuration folder for one test: sets
// HANAREI_HOME and XDG_CONFIG_HOME, points AppPaths and the registry store there, and
// puts everything back when it goes, so no test touches the real user folders.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

class TTempHome {
public:
    TTempHome();
    ~TTempHome();
    TTempHome(const TTempHome &) = delete;
    TTempHome &operator=(const TTempHome &) = delete;

    bool IsValid() const { return dir_.isValid(); }
    QString AppDir() const { return dir_.path() + QStringLiteral("/app"); }
    QString ConfigDir() const { return dir_.path() + QStringLiteral("/config"); }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_;
    QByteArray oldConfig_;
};

} // namespace TestSupport
