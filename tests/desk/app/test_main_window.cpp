// The main window offscreen: its controls, what the start-up leaves on it, the stored
// bounds, the child windows at shut-down, the clock, and a second start bringing it forward.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ui/FormProgress.h"
#include "data/UnitGeneral.h"
#include "desk/common/UnitForms.h"
#include "desk/app/FormMain.h"
#include "desk/app/UnitMainClock.h"
#include "desk/app/UnitMainProgram.h"
#include "platform/BusyState.h"
#include "platform/Clock.h"
#include "platform/FolderLock.h"
#include "platform/Sjis.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/SingleInstance.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

namespace {

TEST(MainClock, LabelTextAndTheLateNightRule) {
    struct Case {
        QDateTime now;
        const char *label;
        bool late;
    };
    // Month, day and year stand without leading zeros, hour and minute with two digits, and
    // seconds are cut off: 21:59:59 reads 21時59分. The late hours begin at 22:00 sharp and end at
    // midnight, so 00:00 no longer counts.
    const Case cases[] = {
        {QDateTime(QDate(2024, 5, 3), QTime(9, 5)), "2024年 5月 3日 （金）　09時05分", false},
        {QDateTime(QDate(2024, 12, 29), QTime(21, 59, 59)), "2024年 12月 29日 （日）　21時59分", false},
        {QDateTime(QDate(2025, 1, 4), QTime(22, 0)), "2025年 1月 4日 （土）　22時00分", true},
        {QDateTime(QDate(2025, 1, 6), QTime(23, 59)), "2025年 1月 6日 （月）　23時59分", true},
        {QDateTime(QDate(2025, 1, 7), QTime(0, 0)), "2025年 1月 7日 （火）　00時00分", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TodayLabelText(c.now), QString::fromUtf8(c.label));
        EXPECT_EQ(IsLateNight(c.now), c.late);
    }
}

// Builds the real main window on a temporary home folder and a fixed clock. Two environment
// variables point the component check at folders of the test, so the result does not depend on
// what the machine has installed.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.IsValid() && components.isValid());
        Clock::SetNow(QDateTime(QDate(2024, 5, 3), QTime(9, 5)));
        // JV-Link's stand-in is installed, NV-Link's is not.
        const QString jv = components.filePath(QStringLiteral("jvlink"));
        // The folder with an empty link.ini is enough for the component to count as installed. The
        // nvlink folder named below is not created.
        QDir().mkpath(jv);
        QFile ini(jv + QStringLiteral("/link.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.close();
        qputenv("HANAREI_JVLINK_DIR", jv.toLocal8Bit());
        qputenv("HANAREI_NVLINK_DIR", components.filePath(QStringLiteral("nvlink")).toLocal8Bit());
    }
    // The window goes first, because its destruction runs the shut-down, which still needs the
    // home folder and the fixed clock. The variables are removed afterwards so that later tests do
    // not see them.
    void TearDown() override {
        window.reset();
        qunsetenv("HANAREI_JVLINK_DIR");
        qunsetenv("HANAREI_NVLINK_DIR");
        Clock::SetNow(QDateTime());
    }
    void WriteIni(const QString &text) const {
        QFile f(home.AppDir() + QStringLiteral("/Hanarei.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Sjis::Encode(text));
    }
    QString Ini() const {
        QFile f(home.AppDir() + QStringLiteral("/Hanarei.ini"));
        return f.open(QIODevice::ReadOnly) ? Sjis::DecodeLossy(f.readAll()) : QString();
    }
    // The constructor runs the whole start-up, so the settings file and the clock have to be
    // prepared before this call. Destroying the window runs the shut-down.
    void Create() { window = std::make_unique<TfrmMain>(); }
    // Searches the children at any depth by name and type. A control of the right name but another
    // type gives null, so the checks cover both.
    template <typename T> T *Find(const char *name) const {
        return window->findChild<T *>(QLatin1String(name));
    }

    TestSupport::TTempHome home;
    QTemporaryDir components;
    // Declared after the two folders, so it is destroyed before them if it still holds a window.
    std::unique_ptr<TfrmMain> window;
};

TEST_F(MainWindowTest, StartupLeavesTheDeskReady) {
    Create();
    EXPECT_EQ(frmMain, window.get());
    EXPECT_EQ(window->objectName(), QStringLiteral("frmMain"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ハナレイ"));

    // Every control the other parts of the desk address by name.
    for (const char *name : {"toolbarMain", "pnlTop", "pnlMain", "pnlMainMemory", "pnlMainRaceList",
                             "pnlMainRaceListTop", "pnlDenmaTop", "pnlMainRight", "pnlDenmaMiddle", "pnlBottom"})
        EXPECT_NE(Find<QWidget>(name), nullptr) << name;
    for (const char *name : {"grdMemoryList", "grdRaceList", "grdDenmaMain"})
        EXPECT_NE(Find<TAdvGrid>(name), nullptr) << name;
    for (const char *name : {"btnRaceSearch", "btnShushiKanri", "btnShushiKanriWin5"})
        EXPECT_NE(Find<QToolButton>(name), nullptr) << name;
    // The button's name does not tell what it does: its action is the one that ends the program.
    EXPECT_EQ(Find<QToolButton>("btnShushiKanriWin5")->defaultAction(), window->actTerminate);
    ASSERT_NE(Find<QPlainTextEdit>("memMain"), nullptr);
    EXPECT_TRUE(Find<QPlainTextEdit>("memMain")->isReadOnly());
    EXPECT_EQ(Find<QPushButton>("btnDispLatestInfo")->text(), QStringLiteral("記念と成績を更新する"));
    EXPECT_EQ(Find<QCheckBox>("chkAllRaceList")->text(), QStringLiteral("記念に関係なく本日のレースを全て表示する。"));
    EXPECT_NE(Find<QStatusBar>("stbMain"), nullptr);
    EXPECT_EQ(window->menuBar()->objectName(), QStringLiteral("mnuMain"));
    EXPECT_EQ(window->mnuTerminate->text(), QStringLiteral("ソフトを終了する(&X)"));

    // The start-up's end: the clock runs, the race list and card wait for a click, the
    // progress window is gone, the menu follows the installed components.
    EXPECT_EQ(Find<QLabel>("lblToday")->text(), QStringLiteral("2024年 5月 3日 （金）　09時05分"));
    ASSERT_NE(Find<QTimer>("timMain"), nullptr);
    EXPECT_TRUE(Find<QTimer>("timMain")->isActive());
    // In milliseconds, so the label is written every five seconds and follows a change of minute
    // with at most about that delay.
    EXPECT_EQ(Find<QTimer>("timMain")->interval(), 5000);
    // The window has not been shown in this test, so isVisible would be false for every control.
    // isHidden gives the panel's own state.
    EXPECT_TRUE(window->pnlMainRaceList->isHidden());
    EXPECT_TRUE(window->pnlMainRight->isHidden());
    EXPECT_EQ(frmProgress, nullptr);
    EXPECT_FALSE(FormExists(QStringLiteral("frmProgress")));
    ASSERT_NE(Config, nullptr);
    EXPECT_TRUE(Config->JVLinkInstalled);
    EXPECT_FALSE(Config->NVLinkInstalled);
    // With JV-Link installed and NV-Link not, the checks cover both directions: the items for
    // NV-Link and Rakuten are off while the others stay usable.
    EXPECT_TRUE(window->mnuJvLinkProperties->isEnabled());
    EXPECT_TRUE(window->mnuSokupatNyukin->isEnabled());
    EXPECT_FALSE(window->mnuNvLinkProperties->isEnabled());
    EXPECT_FALSE(window->mnuRakutenNyukin->isEnabled());
    EXPECT_FALSE(window->mnuRakutenNinshoCode->isEnabled());
    EXPECT_TRUE(window->mnuIpatNinshoCode->isEnabled());

    // A tick writes the clock anew.
    Clock::SetNow(QDateTime(QDate(2024, 5, 3), QTime(9, 10)));
    // Calls the slot directly and does not wait for the timer. The slot is found by its name at
    // run time, so renaming it still compiles and shows up as a label that no longer changes.
    QMetaObject::invokeMethod(window.get(), "timMainTimer");
    EXPECT_EQ(Find<QLabel>("lblToday")->text(), QStringLiteral("2024年 5月 3日 （金）　09時10分"));

    // The clock is fixed (as $HANAREI_NOW fixes it for a run): the window says so under
    // it; once the clock runs again the words go at the next tick.
    ASSERT_NE(Find<QLabel>("lblClockFixed"), nullptr);
    EXPECT_FALSE(Find<QLabel>("lblClockFixed")->isHidden());
    EXPECT_EQ(Find<QLabel>("lblClockFixed")->text(), QStringLiteral("時計固定（HANAREI_NOW）"));
    // An invalid QDateTime releases the clock, so the next tick writes the real time and the label
    // differs from the fixed one.
    Clock::SetNow(QDateTime());
    QMetaObject::invokeMethod(window.get(), "timMainTimer");
    EXPECT_TRUE(Find<QLabel>("lblClockFixed")->isHidden());
    EXPECT_NE(Find<QLabel>("lblToday")->text(), QStringLiteral("2024年 5月 3日 （金）　09時10分"));

    // Runs the shut-down here and not in TearDown, so that the globals can be checked afterwards.
    window.reset();
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(Config, nullptr);
    EXPECT_EQ(ErrorLog, nullptr);
}

// A wait for another writer of the vote logs is said in the status bar while it lasts (the
// window painted, the program busy meanwhile), and the words go when it ends.
TEST_F(MainWindowTest, AWaitForAnotherWriterIsSaidInTheWindow) {
    Create();
    const QString folder = home.AppDir() + QStringLiteral("/TohyoLog");
    ASSERT_TRUE(QDir().mkpath(folder));
    const TFolderLock other(folder); // flock conflicts between two opens, even in one process
    ASSERT_TRUE(other.Locked());
    QLabel *message = Find<QLabel>("lblStatusMessage");
    ASSERT_NE(message, nullptr);
    QString shown;
    bool busy = false;
    // Fires in the middle of the 1000 ms wait below, which is possible because the wait handles
    // events. The text and the busy state are copied at that moment, since both are gone once the
    // wait is over. The window as context cancels the timer if the window is destroyed first.
    QTimer::singleShot(500, window.get(), [&] {
        shown = message->text();
        busy = TBusyState::IsBusy();
    });
    // Blocks until the time is up, as the other lock is held to the end of the test, and then
    // gives up without the lock.
    const TFolderLock waiter(folder, 1000);
    EXPECT_FALSE(waiter.Locked());
    EXPECT_TRUE(shown.contains(QStringLiteral("他のプログラムが"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("TohyoLog を使用中のため、終わるのを待っています"))) << shown.toStdString();
    EXPECT_TRUE(busy);
    EXPECT_TRUE(message->text().isEmpty());
    EXPECT_FALSE(TBusyState::IsBusy());
}

TEST_F(MainWindowTest, ShowingAppliesTheStoredBoundsAndTheShutdownStoresThem) {
    WriteIni(QStringLiteral("[CurrentInformation]\r\nFormMainTop=30\r\nFormMainLeft=40\r\nFormMainHeight=500\r\n"
                            "FormMainWidth=800\r\nFormMainMaximize=0\r\n"));
    Create();
    window->show();
    // Left comes first in a QPoint: FormMainLeft=40 and FormMainTop=30 give (40, 30). The size
    // likewise turns Height=500 and Width=800 into 800 by 500.
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    EXPECT_EQ(window->size(), QSize(800, 500));
    // Only the position changes, so the file must show Left=50 and Top=60 with the old size.
    window->move(50, 60);
    window.reset();
    EXPECT_TRUE(Ini().contains(QStringLiteral("FormMainTop=60\r\nFormMainLeft=50\r\nFormMainHeight=500\r\n"
                                              "FormMainWidth=800\r\nFormMainMaximize=0\r\n")))
        << Ini().toStdString();
}

TEST_F(MainWindowTest, ShutdownClosesTheChildWindows) {
    Create();
    // Counts its close events through a pointer, because the child itself is destroyed with the
    // window before the count is read.
    struct TChild : QWidget {
        int *closes;
        explicit TChild(int *c) : closes(c) {}
        void closeEvent(QCloseEvent *e) override {
            ++*closes;
            e->accept();
        }
    };
    int closes = 0;
    // The MDI area wraps the child in a sub-window and takes ownership, so nothing is deleted
    // here. Closing the sub-window passes a close event on to the child.
    window->mdiMain->addSubWindow(new TChild(&closes))->show();
    window->mdiMain->addSubWindow(new TChild(&closes))->show();
    window.reset();
    // Exactly two means one close event for each child; a child destroyed without being closed
    // would not be counted.
    EXPECT_EQ(closes, 2);
}

TEST_F(MainWindowTest, ExitCommandClosesTheWindow) {
    Create();
    window->show();
    // Closing hides the window but does not destroy it, so the spy and the checks below still have
    // a valid object. The shut-down follows in TearDown.
    QSignalSpy closed(window.get(), &TfrmMain::closed);
    window->mnuTerminate->trigger();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ASecondStartBringsTheShownWindowForward) {
    // A runtime folder of its own keeps this test apart from the lock of a program running on the
    // same machine.
    QTemporaryDir runtime;
    TSingleInstance first(QStringLiteral("Hanarei"), runtime.path());
    ASSERT_EQ(first.Acquire(), TSingleInstance::Result::Primary);
    // Connected before the window exists, so the window to raise has to be looked up when the
    // request arrives.
    ConnectRaise(first);
    Create();
    window->show(); // the first showing applies the stored state
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());

    TSingleInstance second(QStringLiteral("Hanarei"), runtime.path());
    EXPECT_EQ(second.Acquire(), TSingleInstance::Result::AnotherRunning);
    // The second start's request reaches the first instance through the event loop, so the test
    // lets events run for up to three seconds and goes on as soon as the window is restored.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isMinimized(); }, 3000));
    EXPECT_TRUE(window->isVisible());
}

TEST(MainProgram, RefusesToRunWithoutTheSingleInstanceLock) {
    TestSupport::ExpectMessages();
    // Clears what earlier tests recorded, so the count below covers this run alone.
    TestSupport::ResetDialogs();
    // No folder can be created under /proc, so the lock cannot be taken. The program then shows
    // one critical message and returns 1, with neither a window nor settings left behind.
    EXPECT_EQ(RunProgram(*qApp, QStringLiteral("/proc/hanarei-no-such")), 1);
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(TestSupport::Dialogs().messages.first().icon, QMessageBox::Critical);
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(Config, nullptr);
}

} // namespace
