// The main window's instant deposit through the program's bridge port (the bridge linked into
// the program) to the stand-in IPAT site: with an account, the deposit page opens in the
// bridge's window over the main window, its amount and PIN fields with the page's labels beside
// them; with no account and the account dialog cancelled, the bridge is not called.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "data/ClassConfig.h"
#include "desk/app/FormMain.h"
#include "desk/vote/ClassTolvaPort.h"
#include "platform/Clock.h"
#include "tests/bridge/support/BridgeSite.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tools/ipat-site/IpatSite.h"

namespace {

TEST(DepositProgram, TheMenusDepositOpensTheSitesDepositPageInTheBridgesWindow) {
    TestSupport::TTempHome home;
    QTemporaryDir components;
    ASSERT_TRUE(home.IsValid() && components.isValid());
    qputenv("HANAREI_NOW", "2024-05-03 09:05:00");
    Clock::SetNow(QDateTime(QDate(2024, 5, 3), QTime(9, 5)));
    const QString jv = components.filePath(QStringLiteral("jvlink"));
    QDir().mkpath(jv);
    QFile ini(jv + QStringLiteral("/link.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    qputenv("HANAREI_JVLINK_DIR", jv.toLocal8Bit());
    qputenv("HANAREI_NVLINK_DIR", components.filePath(QStringLiteral("nvlink")).toLocal8Bit());

    TIpatSite site;
    QString error;
    ASSERT_TRUE(site.Start(home.AppDir() + QStringLiteral("/site-ca.pem"), 0, 0, &error)) << error.toStdString();
    ASSERT_TRUE(TestSupport::SiteSettings(site).Save(home.AppDir() + QStringLiteral("/tolva.ini")));
    const TIpatAccount account = site.Account();

    auto window = std::make_unique<TfrmMain>();
    TTolvaIpatPort port([&window]() -> void * { return window.get(); });
    SetIpatBetPort(&port);

    // No account and the account dialog cancelled: the bridge is not called.
    Config->ActiveIpatCodes = {};
    TestSupport::ResetDialogs();
    window->mnuSokupatNyukin->trigger();
    EXPECT_EQ(TestSupport::Dialogs().modals, QStringList{QStringLiteral("frmIpatNinshoCode")});
    EXPECT_TRUE(site.Requests().isEmpty());

    // With the site's account: the deposit page in the bridge's window over the main window.
    Config->ActiveIpatCodes = {account.inetId, account.subscriberNo, account.pin, account.pars};
    QString title;
    QStringList labels;
    QWidget *owner = nullptr;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != u"frmBrowse" || !w->isVisible())
                continue;
            auto *status = w->findChild<QWidget *>(QStringLiteral("stbPanel0"));
            const QString t = status ? status->property("text").toString() : QString();
            if (t.isEmpty())
                continue;
            title = t;
            owner = w->parentWidget();
            // Each field's label, where it is drawn: on the field's row, left of it.
            if (w->layout())
                w->layout()->activate();
            for (const char *name : {"kingaku", "p"}) {
                auto *edit = w->findChild<QLineEdit *>(QLatin1String(name));
                auto *form = edit ? qobject_cast<QFormLayout *>(edit->parentWidget()->layout()) : nullptr;
                auto *label = form ? qobject_cast<QLabel *>(form->labelForField(edit)) : nullptr;
                if (!label)
                    continue;
                const QRect l = label->geometry(), e = edit->geometry();
                const bool beside = l.right() < e.left() && l.bottom() >= e.top() && l.top() <= e.bottom();
                labels << (beside ? label->text() : QStringLiteral("not beside: ") + label->text());
            }
            w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
        }
    });
    poll.start();
    {
        const TestSupport::TRealModals realModals; // the bridge's window runs its own loop
        window->mnuSokupatNyukin->trigger();
    }
    poll.stop();
    EXPECT_EQ(title, QStringLiteral("即PAT入金"));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("入金額"), QStringLiteral("暗証番号")}));
    EXPECT_EQ(owner, window.get());
    EXPECT_EQ(site.RequestsTo("/deposit/jraaccount2036/menu").size(), 1);
    // A successful deposit leaves no run log of the bridge.
    EXPECT_TRUE(QDir(home.AppDir() + QStringLiteral("/IpatLog")).entryList(QDir::Files).isEmpty());

    SetIpatBetPort(nullptr);
    window.reset();
    site.Stop();
    Clock::SetNow(QDateTime());
    qunsetenv("HANAREI_NOW");
    qunsetenv("HANAREI_JVLINK_DIR");
    qunsetenv("HANAREI_NVLINK_DIR");
}

} // namespace
