// The bridge's settings file "tolva.ini".
#include <QFile>
#include <gtest/gtest.h>

#include "bridge/ClassTolvaSettings.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "tests/support/TempHome.h"

namespace {

TEST(TolvaSettings, DefaultsWhenTheFileIsMissing) {
    TestSupport::TTempHome home;
    TTolvaSettings s;
    // A missing file is not an error: Load() still succeeds and the built-in values stand.
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(TTolvaSettings::DefaultFileName(), AppPaths::AppDir() + QStringLiteral("/tolva.ini"));
    EXPECT_TRUE(s.IpatHttpBaseUrl.startsWith(QStringLiteral("http://")));
    EXPECT_TRUE(s.IpatHttpsBaseUrl.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(s.DepositHttpsBaseUrl.startsWith(QStringLiteral("https://")));
    EXPECT_EQ(s.TimeoutSec, 120);
    EXPECT_TRUE(s.CaFile.isEmpty());
}

TEST(TolvaSettings, ReadsTheSiteSection) {
    TestSupport::TTempHome home;
    TIniFile ini(TTolvaSettings::DefaultFileName());
    // Section and key are in lower case here and still have to be found, so names are matched
    // without regard to case.
    ini.WriteString(QStringLiteral("site"), QStringLiteral("ipathttpbaseurl"), QStringLiteral("http://127.0.0.1:8080"));
    ini.WriteString(QStringLiteral("Site"), QStringLiteral("IpatHttpsBaseUrl"), QStringLiteral("https://127.0.0.1:8443/"));
    ini.WriteString(QStringLiteral("Site"), QStringLiteral("DepositHttpsBaseUrl"), QStringLiteral("https://127.0.0.1:8443/deposit"));
    ini.WriteString(QStringLiteral("Site"), QStringLiteral("TimeoutSec"), QStringLiteral("30"));
    ini.WriteString(QStringLiteral("Site"), QStringLiteral("CaFile"), QStringLiteral("certs/ca.pem"));
    ini.WriteString(QStringLiteral("Other"), QStringLiteral("Keep"), QStringLiteral("1"));
    ASSERT_TRUE(ini.Save());

    TTolvaSettings s;
    ASSERT_TRUE(s.Load());
    // Base addresses end in exactly one slash after loading: it is added to the first and third,
    // and the second, which already has it, stays as it is.
    EXPECT_EQ(s.IpatHttpBaseUrl, QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_EQ(s.IpatHttpsBaseUrl, QStringLiteral("https://127.0.0.1:8443/"));
    EXPECT_EQ(s.DepositHttpsBaseUrl, QStringLiteral("https://127.0.0.1:8443/deposit/"));
    EXPECT_EQ(s.TimeoutSec, 30);
    // A relative certificate path is taken from the application folder, not the current directory.
    EXPECT_EQ(s.CaFile, AppPaths::AppDir() + QStringLiteral("/certs/ca.pem"));

    // A time limit that is not a positive number of seconds falls back to 120.
    for (const char *bad : {"0", "-5", "abc", ""}) {
        SCOPED_TRACE(bad);
        ini.WriteString(QStringLiteral("Site"), QStringLiteral("TimeoutSec"), QString::fromLatin1(bad));
        ASSERT_TRUE(ini.Save());
        ASSERT_TRUE(s.Load());
        EXPECT_EQ(s.TimeoutSec, 120);
    }

    // Saving keeps the file's other sections.
    s.TimeoutSec = 45;
    ASSERT_TRUE(s.Save(TTolvaSettings::DefaultFileName()));
    // A second reader loads the file from disk, because ini still holds the values from before the
    // save.
    TIniFile again(TTolvaSettings::DefaultFileName());
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.ReadString(QStringLiteral("Other"), QStringLiteral("Keep")), QStringLiteral("1"));
    EXPECT_EQ(again.ReadString(QStringLiteral("Site"), QStringLiteral("TimeoutSec")), QStringLiteral("45"));
}

} // namespace
