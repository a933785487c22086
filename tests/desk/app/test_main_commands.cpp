// The main window's command decisions without widgets: which commands are enabled, the
// refresh's message and the addresses of the web-address commands.
#include <gtest/gtest.h>

#include <QDir>

#include "desk/app/ClassMainCommands.h"

namespace {

using MainCommands::TCommandState;

TCommandState State(bool jvProps, bool nvProps, bool rakutenCode, bool sokupat, bool rakutenDeposit, bool options,
                    bool refresh) {
    TCommandState s;
    s.JvLinkProperties = jvProps;
    s.NvLinkProperties = nvProps;
    s.IpatNinshoCode = true;
    s.RakutenNinshoCode = rakutenCode;
    s.SokupatNyukin = sokupat;
    s.RakutenNyukin = rakutenDeposit;
    s.OptionSetting = options;
    s.Refresh = refresh;
    return s;
}

TEST(MainCommandState, FollowsTheInstalledComponentsAndTheBusyState) {
    struct Case {
        const char *name;
        bool checked, jv, nv, busy;
        TCommandState expected;
    };
    const Case cases[] = {
        {"both installed", true, true, true, false, State(true, true, true, true, true, true, true)},
        {"JV-Link only", true, true, false, false, State(true, false, false, true, false, true, true)},
        {"NV-Link only", true, false, true, false, State(false, true, true, false, true, true, true)},
        // The IPAT account stays reachable even without any component.
        {"neither", true, false, false, false, State(false, false, false, false, false, true, true)},
        // Before the environment check the components' items wait.
        {"not checked yet", false, true, true, false, State(false, false, false, false, false, true, true)},
        // An import runs: nothing that reaches a component, no options (they may refresh),
        // no second refresh; the account dialogs stay.
        {"busy", true, true, true, true, State(false, false, true, false, false, false, false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainCommands::CommandState(c.checked, c.jv, c.nv, c.busy), c.expected);
    }
}

TEST(MainCommandState, RefreshMessageInEachWording) {
    EXPECT_EQ(MainCommands::RefreshMessage(false, 0),
              QStringLiteral("最新情報の取得と集計を開始します。\r\nしばらくお待ちください。"));
    EXPECT_EQ(MainCommands::RefreshMessage(true, 0),
              QStringLiteral("記念勝利へのカウントダウンを変更したので再集計します。\r\nしばらくお待ちください。"));
    // The dog and cat wordings pick one of their endings.
    const QString dog = MainCommands::RefreshMessage(false, 1);
    EXPECT_TRUE(dog.startsWith(QStringLiteral("最新情報の取得と集計を開始するわん"))) << dog.toStdString();
    EXPECT_TRUE(dog.contains(QStringLiteral("\r\nしばらくお待ちくださいわん"))) << dog.toStdString();
    const QString cat = MainCommands::RefreshMessage(true, 2);
    EXPECT_TRUE(cat.contains(QStringLiteral("再集計するにゃ"))) << cat.toStdString();
}

TEST(MainCommandState, WebAddressesOpenOnlyWebPagesOrAFileOfTheApplicationFolder) {
    const QString app = QStringLiteral("/opt/hanarei");
    struct Case {
        const char *setting;
        QUrl expected;
    };
    const Case cases[] = {
        {"https://www.jra.go.jp/", QUrl(QStringLiteral("https://www.jra.go.jp/"))},
        {"  http://www.keiba.go.jp/members/chihou/ ", QUrl(QStringLiteral("http://www.keiba.go.jp/members/chihou/"))},
        {"README.md", QUrl::fromLocalFile(QStringLiteral("/opt/hanarei/README.md"))},
        {"", QUrl()},
        {"file:///etc/passwd", QUrl()},
        {"javascript:alert(1)", QUrl()},
        {"/etc/passwd", QUrl()},
        {"../secret.txt", QUrl()},
        {"docs\\README.md", QUrl()},
        {"https://", QUrl()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(MainCommands::WebAddress(QString::fromUtf8(c.setting), app), c.expected);
    }
}

} // namespace
