/*
 * Loads and saves the bridge's site settings through an ini file. Load starts from the
 * constructor's defaults and replaces only what the file gives in usable form, so a failed read
 * leaves the defaults in place. Save writes the current fields back, and the addresses get their
 * closing slash on the way in, not on the way out.
 */
#include "bridge/ClassTolvaSettings.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <QDir>

namespace {

const QString kSection = QStringLiteral("Site");

QString WithSlash(const QString &url) {
    const QString u = url.trimmed();
    if (u.isEmpty() || u.endsWith(QLatin1Char('/')))
        return u;
    return u + QLatin1Char('/');
}

} // namespace

TTolvaSettings::TTolvaSettings()
    : IpatHttpBaseUrl(QStringLiteral("http://www.ipat.jra.go.jp/")),
      IpatHttpsBaseUrl(QStringLiteral("https://www.ipat.jra.go.jp/")),
      DepositHttpsBaseUrl(QStringLiteral("https://www.ipat.jra.go.jp/")) {}

QString TTolvaSettings::DefaultFileName() { return AppPaths::Path(QStringLiteral("tolva.ini")); }

bool TTolvaSettings::Load(const QString &fileName, QString *error) {
    *this = TTolvaSettings();
    TIniFile ini(fileName);
    if (!ini.Load(error))
        return false;
    auto text = [&ini](const char *key, const QString &def) {
        const QString v = ini.ReadString(kSection, QLatin1String(key), def);
        // A key that is present but empty counts as missing, so an address cannot be blanked by
        // leaving its value out.
        return v.isEmpty() ? def : v;
    };
    IpatHttpBaseUrl = WithSlash(text("IpatHttpBaseUrl", IpatHttpBaseUrl));
    IpatHttpsBaseUrl = WithSlash(text("IpatHttpsBaseUrl", IpatHttpsBaseUrl));
    DepositHttpsBaseUrl = WithSlash(text("DepositHttpsBaseUrl", DepositHttpsBaseUrl));
    bool ok = false;
    const int sec = ini.ReadString(kSection, QStringLiteral("TimeoutSec")).toInt(&ok);
    // Accepts 1 to 86400 seconds: "0", "90000" or text that is no number gives 120.
    TimeoutSec = ok && sec > 0 && sec <= 24 * 3600 ? sec : kDefaultTimeoutSec;
    const QString ca = ini.ReadString(kSection, QStringLiteral("CaFile"));
    // An absolute name passes through unchanged; a relative one becomes absolute here, and a later
    // Save writes it in that form.
    CaFile = ca.isEmpty() ? QString() : QDir(AppPaths::AppDir()).absoluteFilePath(ca);
    return true;
}

bool TTolvaSettings::Save(const QString &fileName, QString *error) const {
    TIniFile ini(fileName);
    // The file is read first so that its other keys survive the write.
    if (!ini.Load(error))
        return false;
    ini.WriteString(kSection, QStringLiteral("IpatHttpBaseUrl"), IpatHttpBaseUrl);
    ini.WriteString(kSection, QStringLiteral("IpatHttpsBaseUrl"), IpatHttpsBaseUrl);
    ini.WriteString(kSection, QStringLiteral("DepositHttpsBaseUrl"), DepositHttpsBaseUrl);
    ini.WriteString(kSection, QStringLiteral("TimeoutSec"), QString::number(TimeoutSec));
    ini.WriteString(kSection, QStringLiteral("CaFile"), CaFile);
    return ini.Save(error);
}
