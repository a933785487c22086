// The main window's commands offscreen: the menu and its trace lines, the options command
// with its recount, the betting history at most once, the refresh (also at 22:00), the
// exception handler, the busy state of the data components, the web addresses and the
// layout of the top panel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <memory>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/FormJVLink.h"
#include "data/FormNVLink.h"
#include "desk/app/FormMain.h"
#include "desk/app/UnitMainClock.h"
#include "desk/vote/ClassTohyoPorts.h"
#include "desk/navi/FormBakenNavi.h"
#include "platform/BusyState.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/datalink/LinkPropertyHook.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

namespace {

const char kRoutine[] = "[メインフォーム] ";

class MainCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.IsValid() && components.isValid());
        Clock::SetNow(QDateTime(QDate(2024, 5, 3), QTime(9, 5)));
        qputenv("HANAREI_JVLINK_DIR", Component("jvlink", true).toLocal8Bit());
        qputenv("HANAREI_NVLINK_DIR", Component("nvlink", withNVLink).toLocal8Bit());
        MessageBox::SetBeepHook([this] { ++beeps; });
    }
    void TearDown() override {
        window.reset();
        MessageBox::SetBeepHook(nullptr);
        DataLink::SetPropertyDialogHook(nullptr);
        TestSupport::InstallDefaultDialogHandlers();
        qunsetenv("HANAREI_JVLINK_DIR");
        qunsetenv("HANAREI_NVLINK_DIR");
        Clock::SetNow(QDateTime());
    }
    // An installed stand-in holds link.ini (and no data).
    QString Component(const char *name, bool installed) const {
        const QString root = components.filePath(QLatin1String(name));
        if (installed) {
            QDir().mkpath(root);
            QFile ini(root + QStringLiteral("/link.ini"));
            EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        }
        return root;
    }
    void Create() {
        window = std::make_unique<TfrmMain>();
        ASSERT_NE(ErrorLog, nullptr);
        ErrorLog->Lines.clear();
    }
    // The log lines that contain a text.
    int LinesWith(const QString &text) const {
        int n = 0;
        for (const QString &line : ErrorLog->Lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    int Traces(const QString &text) const { return LinesWith(QString::fromUtf8(kRoutine) + text); }
    QList<QMdiSubWindow *> HistoryWindows() const {
        QList<QMdiSubWindow *> out;
        for (QMdiSubWindow *sub : window->mdiMain->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String("frmShushiKanri"))
                out << sub;
        return out;
    }

    bool withNVLink = false;
    int beeps = 0;
    TestSupport::TTempHome home;
    QTemporaryDir components;
    std::unique_ptr<TfrmMain> window;
};

class MainCommandsBothLinksTest : public MainCommandsTest {
protected:
    void SetUp() override {
        withNVLink = true;
        MainCommandsTest::SetUp();
    }
};

TEST_F(MainCommandsTest, MenuToolBarAndTheTraceOfEachCommand) {
    Create();
    QMenuBar *bar = window->menuBar();
    QStringList titles;
    for (QAction *a : bar->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"メニュー(&M)", "リンク(&L)", "ヘルプ(&H)"}));
    auto *file = bar->findChild<QMenu *>(QStringLiteral("mnuMainFile"));
    ASSERT_NE(file, nullptr);
    QStringList items;
    for (QAction *a : file->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(items, (QStringList{"mnuJvLinkProperties", "mnuNvLinkProperties", "-", "mnuIpatNinshoCode",
                                  "mnuRakutenNinshoCode", "-", "mnuSokupatNyukin", "mnuRakutenNyukin", "-",
                                  "mnuTerminate"}));
    EXPECT_EQ(window->findChild<QToolButton *>(QStringLiteral("btnRaceSearch"))->defaultAction(),
              window->actOptionSettingShow);
    EXPECT_EQ(window->findChild<QToolButton *>(QStringLiteral("btnShushiKanri"))->defaultAction(),
              window->actShushiKanriShow);

    // Each dialog command writes its trace line first, then shows its dialog modally.
    struct Case {
        QAction *action;
        const char *trace;
        const char *dialog;
    };
    const Case cases[] = {
        {window->actIpatNinshoCodeShow, "「IPAT認証コード」起動", "frmIpatNinshoCode"},
        {window->actRakutenNinshoCodeShow, "「楽天認証コード」起動", "frmRakutenNinshoCode"},
        {window->actAboutShow, "「バージョン情報」起動", "frmAbout"},
        {window->actOptionSettingShow, "「オプション設定」起動", "frmOptionSetting"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.trace);
        TestSupport::ResetDialogs();
        c.action->trigger();
        EXPECT_EQ(Traces(QString::fromUtf8(c.trace)), 1);
        EXPECT_EQ(TestSupport::Dialogs().modals, QStringList{QString::fromUtf8(c.dialog)});
    }
    // Through the menu item as well.
    TestSupport::ResetDialogs();
    window->mnuAbout->trigger();
    EXPECT_EQ(TestSupport::Dialogs().modals, QStringList{"frmAbout"});

    // The components' own settings dialog; its answer is not used.
    int shown = 0;
    DataLink::SetPropertyDialogHook([&shown](const TLinkPropertyInfo &info) {
        ++shown;
        EXPECT_EQ(info.progId, QStringLiteral("JVDTLab.JVLink"));
        return -2;
    });
    window->mnuJvLinkProperties->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Traces(QStringLiteral("「JV-Linkプロパティ」起動")), 1);
    EXPECT_EQ(beeps, 0);
}

TEST_F(MainCommandsTest, InstantDepositWithNoAccountAndTheDialogCancelledCallsNoBridge) {
    struct TCountingPort : TIpatBetPort {
        int deposits = 0;
        TIpatBetResult IpatBet(const TIpatCodes &, const QString &, int) override { return {}; }
        int SokuPatNyukin(const TIpatCodes &) override { return ++deposits, 0; }
    } port;
    SetIpatBetPort(&port);
    Create();
    Config->ActiveIpatCodes = {};
    window->mnuSokupatNyukin->trigger();
    SetIpatBetPort(nullptr);
    EXPECT_EQ(Traces(QStringLiteral("「即PAT入金」起動")), 1);
    EXPECT_EQ(TestSupport::Dialogs().modals, QStringList{QStringLiteral("frmIpatNinshoCode")});
    EXPECT_EQ(port.deposits, 0);
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    EXPECT_FALSE(TBusyState::IsBusy());

    // With an active account the bridge is called once, with it, and nothing is asked.
    TestSupport::ResetDialogs();
    Config->ActiveIpatCodes = {QStringLiteral("AB12CD34"), QStringLiteral("12345678"), QStringLiteral("1357"),
                               QStringLiteral("2468")};
    SetIpatBetPort(&port);
    window->mnuSokupatNyukin->trigger();
    SetIpatBetPort(nullptr);
    EXPECT_EQ(port.deposits, 1);
    EXPECT_TRUE(TestSupport::Dialogs().modals.isEmpty());
}

TEST_F(MainCommandsTest, AnExceptionInACommandBeepsLogsOneLineAndTheProgramGoesOn) {
    Create();
    // NV-Link is not installed: creating its import raises.
    window->actRakutenNyukin->trigger();
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(ErrorLog->Lines.size(), 2) << ErrorLog->Lines.join('\n').toStdString();
    EXPECT_TRUE(ErrorLog->Lines.at(0).contains(QStringLiteral("「楽天入金」起動")));
    EXPECT_FALSE(ErrorLog->Lines.at(1).contains(QStringLiteral("[メインフォーム]")));
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());

    // The settings dialog of a component that fails.
    DataLink::SetPropertyDialogHook([](const TLinkPropertyInfo &) -> int { throw std::runtime_error("壊れた設定"); });
    window->actJvLinkProperties->trigger();
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(ErrorLog->Lines.last().endsWith(QStringLiteral("壊れた設定"))) << ErrorLog->Lines.last().toStdString();
    // Nothing is left busy: the commands still work.
    EXPECT_FALSE(TBusyState::IsBusy());
    EXPECT_TRUE(window->mnuJvLinkProperties->isEnabled());
    TestSupport::ResetDialogs();
    window->actAboutShow->trigger();
    EXPECT_EQ(TestSupport::Dialogs().modals, QStringList{"frmAbout"});
}

TEST_F(MainCommandsTest, OptionsWithOkAndAChangedCountReappliesTheMenuAndRecounts) {
    Create();
    QStringList memo;
    QObject::connect(window->memMain, &QPlainTextEdit::textChanged, window.get(),
                     [this, &memo] { memo << window->memMain->toPlainText(); });
    // A flag that changed since the menu was set: the broadcast applies it.
    Config->NVLinkInstalled = true;
    ASSERT_FALSE(window->mnuNvLinkProperties->isEnabled());
    const int count = Config->MemoryWinCount;
    Dialogs::SetModalHandler([count](QDialog *d) {
        d->show(); // opening fills the controls and clears the recount request
        d->findChild<QLineEdit *>(QStringLiteral("edtMemoryWinCount"))->setText(QString::number(count == 3 ? 4 : 3));
        d->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        return d->result();
    });
    window->actOptionSettingShow->trigger();
    EXPECT_NE(Config->MemoryWinCount, count);
    EXPECT_TRUE(window->mnuNvLinkProperties->isEnabled());
    EXPECT_TRUE(window->mnuRakutenNyukin->isEnabled());
    // The refresh ran with the recount text and cleared the request.
    EXPECT_FALSE(Config->RecountRequired);
    EXPECT_EQ(LinesWith(QStringLiteral("中央競馬インポート前")), 1);
    EXPECT_TRUE(memo.contains(QStringLiteral("記念勝利へのカウントダウンを変更したので再集計します。\nしばらくお待ちください。")) ||
                memo.contains(QStringLiteral("記念勝利へのカウントダウンを変更したので再集計します。\r\nしばらくお待ちください。")))
        << memo.join('|').toStdString();
    EXPECT_TRUE(window->btnDispLatestInfo->isEnabled());
    EXPECT_TRUE(window->pnlMainMemory->isVisibleTo(window.get()));
}

TEST_F(MainCommandsTest, OptionsWithCancelNeitherReappliesNorRecounts) {
    Create();
    Config->NVLinkInstalled = true;
    Config->RecountRequired = true; // cleared when the dialog opens
    Dialogs::SetModalHandler([](QDialog *d) {
        d->show();
        d->findChild<QLineEdit *>(QStringLiteral("edtMemoryWinCount"))->setText(QStringLiteral("2"));
        return int(QDialog::Rejected);
    });
    const int count = Config->MemoryWinCount;
    window->actOptionSettingShow->trigger();
    EXPECT_EQ(Config->MemoryWinCount, count);
    EXPECT_FALSE(window->mnuNvLinkProperties->isEnabled());
    EXPECT_EQ(LinesWith(QStringLiteral("中央競馬インポート前")), 0);
}

TEST_F(MainCommandsTest, TheBettingHistoryOpensOnce) {
    Create();
    window->show();
    window->actShushiKanriShow->trigger();
    ASSERT_EQ(HistoryWindows().size(), 1);
    QMdiSubWindow *first = HistoryWindows().first();
    EXPECT_TRUE(first->isVisible());
    window->mnuAbout->trigger(); // something else in between
    window->actShushiKanriShow->trigger();
    ASSERT_EQ(HistoryWindows().size(), 1);
    EXPECT_EQ(HistoryWindows().first(), first);
    EXPECT_EQ(window->mdiMain->activeSubWindow(), first);
    EXPECT_EQ(Traces(QStringLiteral("「投票履歴」起動")), 2);

    // Closed, it can be opened again; maximised when the setting says so.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(HistoryWindows().size(), 0);
    Config->ChildFormMaximize = true;
    window->actShushiKanriShow->trigger();
    ASSERT_EQ(HistoryWindows().size(), 1);
    EXPECT_TRUE(HistoryWindows().first()->isMaximized());
}

TEST_F(MainCommandsTest, TheRefreshLeavesTheListShownAndUntickesTheAllRacesBox) {
    Create();
    window->show();
    window->chkAllRaceList->setChecked(true);
    window->pnlMainRaceList->show();
    window->pnlMainRight->show();
    bool busyDuring = false;
    bool buttonDuring = true;
    QObject::connect(window->memMain, &QPlainTextEdit::textChanged, window.get(), [&] {
        busyDuring = busyDuring || TBusyState::IsBusy();
        buttonDuring = buttonDuring && window->btnDispLatestInfo->isEnabled();
    });
    window->btnDispLatestInfo->click();
    EXPECT_FALSE(window->chkAllRaceList->isChecked());
    EXPECT_TRUE(window->pnlMainRaceList->isHidden());
    EXPECT_TRUE(window->pnlMainRight->isHidden());
    EXPECT_TRUE(window->pnlMainMemory->isVisible());
    EXPECT_TRUE(window->btnDispLatestInfo->isEnabled());
    EXPECT_TRUE(busyDuring);
    EXPECT_FALSE(buttonDuring);
    EXPECT_FALSE(TBusyState::IsBusy());
    EXPECT_EQ(LinesWith(QStringLiteral("中央競馬インポート前")), 1);
}

TEST_F(MainCommandsTest, AFailingRefreshStillEnablesTheButtonAndShowsTheList) {
    Create();
    window->show();
    Config->JVDataUsable = true;
    // The import of JRA data raises in the middle of the refresh.
    delete frmJVLink;
    ASSERT_EQ(frmJVLink, nullptr);
    qputenv("HANAREI_JVLINK_DIR", components.filePath(QStringLiteral("gone")).toLocal8Bit());
    window->btnDispLatestInfo->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(window->btnDispLatestInfo->isEnabled());
    EXPECT_TRUE(window->pnlMainMemory->isVisible());
    EXPECT_FALSE(TBusyState::IsBusy());
    EXPECT_TRUE(window->mnuJvLinkProperties->isEnabled());
}

TEST_F(MainCommandsBothLinksTest, ARefreshFrom2200ImportsOnlyJraData) {
    Create();
    ASSERT_TRUE(Config->NVLinkInstalled);
    ASSERT_NE(frmNVLink, nullptr);
    ASSERT_NE(frmJVLink, nullptr);
    // Both services count as usable (the stand-ins hold no data, so each import ends early).
    struct Case {
        QTime now;
        bool local;
    };
    // 22:00 first: the local-racing import that did not run then still has all to do at 21:59.
    for (const Case &c : {Case{QTime(22, 0), false}, Case{QTime(21, 59), true}}) {
        SCOPED_TRACE(c.now.toString().toStdString());
        Config->JVDataUsable = true;
        Config->NVDataUsable = true;
        Clock::SetNow(QDateTime(QDate(2024, 5, 3), c.now));
        const int jra = LinesWith(QStringLiteral("中央競馬インポート前"));
        const qsizetype local = frmNVLink->LogLines().size();
        window->btnDispLatestInfo->click();
        EXPECT_EQ(LinesWith(QStringLiteral("中央競馬インポート前")), jra + 1);
        EXPECT_EQ(frmNVLink->LogLines().size() > local, c.local);
        EXPECT_EQ(window->memMain->toPlainText().contains(QStringLiteral("夜２２時以降は地方競馬の記念情報は表示")),
                  !c.local);
    }
}

TEST_F(MainCommandsBothLinksTest, WhileBusyEveryCommandThatReachesADataComponentWaits) {
    Create();
    const auto dataCommands = [this] {
        return QList<bool>{window->mnuJvLinkProperties->isEnabled(), window->mnuNvLinkProperties->isEnabled(),
                           window->mnuSokupatNyukin->isEnabled(),    window->mnuRakutenNyukin->isEnabled(),
                           window->actOptionSettingShow->isEnabled(), window->btnDispLatestInfo->isEnabled()};
    };
    const QList<bool> allOn(6, true);
    ASSERT_EQ(dataCommands(), allOn);
    {
        // An import (here its settings dialog) holds the program's busy state.
        QList<bool> during;
        int nested = 0;
        DataLink::SetPropertyDialogHook([&](const TLinkPropertyInfo &) {
            during = dataCommands();
            ++nested;
            window->actNvLinkProperties->trigger(); // refused while busy
            window->btnDispLatestInfo->click();
            return 0;
        });
        window->actJvLinkProperties->trigger();
        EXPECT_EQ(nested, 1);
        EXPECT_EQ(during, QList<bool>(6, false));
        EXPECT_EQ(LinesWith(QStringLiteral("中央競馬インポート前")), 0);
    }
    EXPECT_EQ(dataCommands(), allOn);
    // The account dialogs stay reachable.
    {
        TBusyGuard busy;
        EXPECT_TRUE(window->mnuIpatNinshoCode->isEnabled());
        EXPECT_TRUE(window->mnuRakutenNinshoCode->isEnabled());
        EXPECT_EQ(dataCommands(), QList<bool>(6, false));
    }
    EXPECT_EQ(dataCommands(), allOn);
}

// A vote on either path: the navigator turns busy, the vote's own busy guard comes and goes
// inside, and the navigator goes idle last. Every command comes back then, without a refresh,
// and the account dialogs wait while the vote runs.
TEST_F(MainCommandsBothLinksTest, AfterAVoteTheCommandsComeBackWhenTheNavigatorGoesIdle) {
    Create();
    TfrmBakenNavi *navi = TfrmBakenNavi::ShowForMain();
    ASSERT_NE(navi, nullptr);
    const auto commands = [this] {
        return QList<bool>{window->mnuJvLinkProperties->isEnabled(), window->mnuNvLinkProperties->isEnabled(),
                           window->mnuSokupatNyukin->isEnabled(),    window->mnuRakutenNyukin->isEnabled(),
                           window->actOptionSettingShow->isEnabled(), window->btnDispLatestInfo->isEnabled(),
                           window->mnuIpatNinshoCode->isEnabled(),    window->mnuRakutenNinshoCode->isEnabled()};
    };
    const QList<bool> allOn(8, true);
    ASSERT_EQ(commands(), allOn);
    for (const char *path : {"IPAT", "Rakuten"}) {
        SCOPED_TRACE(path);
        navi->SetBusy(true);
        {
            TBusyGuard vote; // the vote's own guard ends while the navigator is still busy
            EXPECT_EQ(commands(), QList<bool>(8, false));
        }
        EXPECT_EQ(commands(), QList<bool>(8, false));
        navi->SetBusy(false);
        EXPECT_EQ(commands(), allOn);
        EXPECT_FALSE(TBusyState::IsBusy());
    }
}

TEST_F(MainCommandsTest, AnImportHoldsTheBusyState) {
    Create();
    ASSERT_NE(frmJVLink, nullptr);
    QList<bool> changes;
    QObject::connect(&TBusyState::Instance(), &TBusyState::busyChanged, window.get(),
                     [&changes](bool busy) { changes << busy; });
    frmJVLink->RequestSokuhoOdds(QStringLiteral("05"), 1, QDate(2024, 5, 3));
    EXPECT_EQ(changes, (QList<bool>{true, false}));
    EXPECT_TRUE(window->mnuJvLinkProperties->isEnabled());
}

TEST_F(MainCommandsTest, WebAddressesOpenTheirSettings) {
    Create();
    window->actWebJRA->trigger();
    window->actWebNARVAN->trigger();
    EXPECT_EQ(TestSupport::Dialogs().urls, (QList<QUrl>{QUrl(QStringLiteral("https://www.jra.go.jp/")),
                                                       QUrl(QStringLiteral("https://www.keiba.go.jp/members/chihou/"))}));
    EXPECT_EQ(window->actWebJRA->toolTip(), QStringLiteral("URL のブラウズ"));

    // The support entry opens the program's README when it is there.
    TestSupport::ResetDialogs();
    window->actWebSupport->trigger();
    EXPECT_TRUE(TestSupport::Dialogs().urls.isEmpty());
    EXPECT_EQ(LinesWith(QStringLiteral("SupportUrl=README.md")), 1);
    QFile readme(Config->AppDir + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.close();
    window->actWebSupport->trigger();
    EXPECT_EQ(TestSupport::Dialogs().urls, QList<QUrl>{QUrl::fromLocalFile(readme.fileName())});

    // Another scheme is never handed to the opener.
    TestSupport::ResetDialogs();
    Config->JRAUrl = QStringLiteral("file:///etc/passwd");
    window->actWebJRA->trigger();
    EXPECT_TRUE(TestSupport::Dialogs().urls.isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(MainCommandsTest, WithoutABrowserTheMessageAreaShowsTheAddress) {
    QDir().mkpath(home.AppDir());
    QFile ini(home.AppDir() + QStringLiteral("/Hanarei.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[CurrentInformation]\r\nFormMainMaximize=0\r\n"); // the size of its first start
    ini.close();
    Create();
    QList<QUrl> tried;
    ::Dialogs::SetUrlHandler([&tried](const QUrl &url) {
        tried << url; // no browser takes it
        return false;
    });
    QFile readme(Config->AppDir + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.close();
    struct Case {
        QAction *action;
        QString address; // as the message area shows it
    };
    const Case cases[] = {
        {window->actWebJRA, QStringLiteral("https://www.jra.go.jp/")},
        {window->actWebSupport, readme.fileName()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        window->memMain->clear();
        c.action->trigger();
        const QString text = window->memMain->toPlainText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("ブラウザで開けませんでした："))) << text.toStdString();
        // The address stands alone on its line, to be selected and copied.
        EXPECT_EQ(text.section(QLatin1Char('\n'), -1), c.address);
    }
    EXPECT_EQ(tried.size(), 2);
    EXPECT_TRUE(window->memMain->isReadOnly());
    // At the window's size of its first start the notice takes one line of the message
    // area, so the address begins on its second line, in sight.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents(); // the desk follows the window's area
    const QString notice = window->memMain->toPlainText().section(QLatin1Char('\n'), 0, 0);
    EXPECT_LT(QFontMetrics(window->memMain->font()).horizontalAdvance(notice), window->memMain->viewport()->width());
    QTextCursor address(window->memMain->document()->findBlockByNumber(1));
    EXPECT_LT(window->memMain->cursorRect(address).top(), window->memMain->viewport()->height());
    TestSupport::InstallDefaultDialogHandlers();
}

TEST_F(MainCommandsTest, TheTopPanelKeepsMessageButtonAndClockApart) {
    // The widest clock text, on the window's first showing (1024 wide), as designed, and on
    // a small screen.
    Clock::SetNow(QDateTime(QDate(2024, 12, 29), QTime(23, 59)));
    QDir().mkpath(home.AppDir());
    QFile ini(home.AppDir() + QStringLiteral("/Hanarei.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[CurrentInformation]\r\nFormMainMaximize=0\r\n");
    ini.close();
    Create();
    window->ShowTodayLabel();
    window->show();
    for (const QSize size : {QSize(1024, 740), QSize(1192, 680), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QCoreApplication::processEvents();
        QWidget *panel = window->pnlTop;
        const QRect inside = panel->rect();
        const QRect memo = window->memMain->geometry();
        const QRect button = window->btnDispLatestInfo->geometry();
        const QRect clock = window->lblToday->geometry();
        // The words under a fixed clock (the clock is fixed here).
        ASSERT_TRUE(window->lblClockFixed->isVisible());
        const QRect fixed = window->lblClockFixed->geometry();
        EXPECT_FALSE(fixed.intersects(clock));
        EXPECT_FALSE(fixed.intersects(button));
        EXPECT_FALSE(fixed.intersects(memo));
        EXPECT_GE(fixed.width(), window->lblClockFixed->fontMetrics().horizontalAdvance(window->lblClockFixed->text()));
        EXPECT_GE(fixed.height(), window->lblClockFixed->fontMetrics().height());
        for (const QRect &r : {memo, button, clock, fixed})
            EXPECT_TRUE(inside.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                                            << " in " << inside.width() << "x" << inside.height();
        EXPECT_FALSE(memo.intersects(button));
        EXPECT_FALSE(button.intersects(clock));
        EXPECT_FALSE(memo.intersects(clock));
        // Nothing is cut: the button's caption and the clock text fit.
        EXPECT_GE(button.width(), window->btnDispLatestInfo->sizeHint().width());
        EXPECT_GE(clock.width(), window->lblToday->fontMetrics().horizontalAdvance(window->lblToday->text()));
        EXPECT_GE(clock.height(), window->lblToday->fontMetrics().height());
    }
    // Measured with a font that has the Japanese glyphs.
    EXPECT_TRUE(QFontInfo(window->lblToday->font()).family().contains(QStringLiteral("CJK")))
        << QFontInfo(window->lblToday->font()).family().toStdString();
    EXPECT_TRUE(QFontMetrics(window->lblToday->font()).inFont(QChar(u'年')));
}

} // namespace
