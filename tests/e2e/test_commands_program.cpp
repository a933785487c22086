// The main window's commands from end to end: the program runs (RunProgram, the whole of
// main) offscreen on a generated day with the clock fixed; once its start-up has ended the
// test opens the options dialog through its tool-bar button (a changed count, OK: the
// milestone list is counted again), opens both data components' settings dialogs through
// their menu items, opens the betting history through its command twice (one window),
// checks that the top panel lays out its message, refresh button and clock apart with the
// Japanese font, and ends the program through the exit menu item, after which the
// shut-down has run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "data/ClassConfig.h"
#include "desk/app/FormMain.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/Dialogs.h"
#include "tests/e2e/support/ProgramHarness.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tools/hanarei-sample/ClassSampleDay.h"

namespace {

TEST(CommandsProgram, OptionsHistoryLayoutAndTheExitCommand) {
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());

    // The options dialog: the count changes from its default to 3, then OK.
    Dialogs::SetModalHandler([](QDialog *d) {
        TestSupport::Dialogs().modals << d->objectName();
        if (d->objectName() != QLatin1String("frmOptionSetting"))
            return int(QDialog::Rejected);
        d->show();
        d->findChild<QLineEdit *>(QStringLiteral("edtMemoryWinCount"))->setText(QStringLiteral("3"));
        d->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        return d->result();
    });

    bool reached = false;
    int countBefore = 0, countAfter = 0, rowsBefore = 0, rowsAfter = 0, historyWindows = 0;
    bool refreshed = false, buttonEnabled = false, layoutApart = false, japaneseFont = false;
    QStringList memoTexts;
    const int code = E2E::RunProgramAfterStartUp([&] {
        auto *grid = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdMemoryList"));
        auto *memo = frmMain->findChild<QPlainTextEdit *>(QStringLiteral("memMain"));
        auto *options = frmMain->findChild<QToolButton *>(QStringLiteral("btnRaceSearch"));
        auto *history = frmMain->findChild<QToolButton *>(QStringLiteral("btnShushiKanri"));
        if (grid && memo && options && history && Config) {
            countBefore = Config->MemoryWinCount;
            rowsBefore = grid->RowCount();
            QObject::connect(memo, &QPlainTextEdit::textChanged, memo,
                             [&memoTexts, memo] { memoTexts << memo->toPlainText(); });
            options->click();
            countAfter = Config->MemoryWinCount;
            rowsAfter = grid->RowCount();
            refreshed = !Config->RecountRequired;
            buttonEnabled = frmMain->btnDispLatestInfo->isEnabled();

            // Both data components' own settings dialogs, through their menu items.
            frmMain->mnuJvLinkProperties->trigger();
            frmMain->mnuNvLinkProperties->trigger();

            history->click();
            history->click();
            for (QMdiSubWindow *sub : frmMain->mdiMain->subWindowList())
                historyWindows += sub->widget() && sub->widget()->objectName() == QLatin1String("frmShushiKanri");

            QApplication::processEvents();
            const QRect panel = frmMain->pnlTop->rect();
            const QRect m = frmMain->memMain->geometry();
            const QRect b = frmMain->btnDispLatestInfo->geometry();
            const QRect c = frmMain->lblToday->geometry();
            layoutApart = panel.contains(m) && panel.contains(b) && panel.contains(c) && !m.intersects(b) &&
                          !b.intersects(c) &&
                          c.width() >= frmMain->lblToday->fontMetrics().horizontalAdvance(frmMain->lblToday->text());
            japaneseFont = QFontInfo(frmMain->lblToday->font()).family().contains(QStringLiteral("CJK"));
        }
        frmMain->mnuTerminate->trigger();
    }, &reached);
    TestSupport::InstallDefaultDialogHandlers();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the start-up did not end";
    EXPECT_EQ(frmMain, nullptr);

    EXPECT_EQ(TestSupport::Dialogs().modals,
              (QStringList{"frmOptionSetting", "dlgLinkProperty", "dlgLinkProperty"}));
    EXPECT_NE(countBefore, 3);
    EXPECT_EQ(countAfter, 3);
    EXPECT_TRUE(refreshed);
    EXPECT_TRUE(buttonEnabled);
    EXPECT_GT(rowsBefore, 1);
    EXPECT_GT(rowsAfter, 1);
    EXPECT_TRUE(memoTexts.join('|').contains(QStringLiteral("記念勝利へのカウントダウンを変更したので再集計")))
        << memoTexts.join('|').toStdString();
    EXPECT_EQ(historyWindows, 1);
    EXPECT_TRUE(layoutApart);
    EXPECT_TRUE(japaneseFont);

    // The exit command ran the shut-down: the settings file holds the new count and the
    // log says the program ended.
    QFile ini(home.AppDir() + QStringLiteral("/Hanarei.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Sjis::DecodeLossy(ini.readAll()).contains(QStringLiteral("MemoryWinCount=3\r\n")));
    QFile log(home.AppDir() + QStringLiteral("/Log/Log20240503.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString logText = Sjis::DecodeLossy(log.readAll());
    EXPECT_TRUE(logText.contains(QStringLiteral("アプリケーション終了")));
    EXPECT_TRUE(logText.contains(QStringLiteral("[メインフォーム] 「オプション設定」起動")));
    EXPECT_EQ(logText.count(QStringLiteral("[メインフォーム] 「投票履歴」起動")), 2);

    qunsetenv("HANAREI_NOW");
    qunsetenv("HANAREI_JVLINK_DIR");
    qunsetenv("HANAREI_NVLINK_DIR");
    Clock::SetNow(QDateTime());
}

} // namespace
