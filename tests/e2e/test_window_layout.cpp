// Every window of the program as a person sees it: the program runs offscreen on a
// generated day with the installed Japanese font; the main window with a race card and a
// help text of three lines, the bet navigator, the betting history, the options dialog, the
// About box, both account dialogs, the progress window and the Rakuten deposit window are
// each shown at their default size and checked: every named control has an area and its
// minimum size, no two sibling buttons or named controls overlap, every button's and
// single-line label's text fits or is cut with its whole text in the tooltip (the race
// header's distance always in sight), the message area shows its whole text, each window's
// title fits, each window lies whole on the screen and shows the program's icon, the main
// window's title names the program once, the start message is shown whole, the history's
// totals row stays whole at the window's least size, and every text of the race card's
// grid fits its cell. The check of every window runs on four screens (ctest): 1280 x 900,
// the main window's default size 1024 x 740, 1024 x 768 and 1280 x 800.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <csignal>

#include "data/ui/FormProgress.h"
#include "desk/app/FormMain.h"
#include "desk/navi/FormBakenNavi.h"
#include "platform/datalink/RakutenDepositHook.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/RakutenDepositDialog.h"
#include "tests/e2e/support/ProgramHarness.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiClick.h"
#include "tools/hanarei-sample/ClassSampleDay.h"

namespace {

// "grid(col,row) "text"" for every cell whose text does not fit.
QStringList CellsCut(const TAdvGrid *grid) {
    QStringList cut;
    for (int row = 0; row < grid->RowCount(); ++row)
        for (int col = 0; col < grid->ColCount(); ++col)
            if (grid->ColWidth(col) > 0 && grid->RowHeight(row) > 0 && !grid->TextFits(col, row))
                cut << QStringLiteral("%1(%2,%3) \"%4\"").arg(grid->objectName()).arg(col).arg(row).arg(grid->Cell(col, row));
    return cut;
}

TEST(WindowLayout, EveryWindowOfTheProgramShowsItsControlsWhole) {
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    ASSERT_TRUE(QFontInfo(QApplication::font()).family().contains(QLatin1String("Noto"), Qt::CaseInsensitive)
                || QFontDatabase::families().join(QLatin1Char(' ')).contains(QLatin1String("Noto Sans CJK")))
        << "the Japanese font of scripts/install-deps.sh is not installed";

    QStringList faults;
    QStringList checked;
    const auto check = [&](const QWidget *w, const QString &name) {
        checked << name;
        for (const QString &f : TestSupport::LayoutFaults(w))
            faults << name + QStringLiteral(": ") + f;
    };
    // Each window shows the program's own icon (an MDI child in its frame), never the
    // toolkit's logo.
    QStringList withoutIcon;
    const auto checkIcon = [&](const QWidget *w, const QString &name) {
        const QIcon program = QApplication::windowIcon();
        if (program.isNull() || w->windowIcon().cacheKey() != program.cacheKey())
            withoutIcon << name;
    };
    const auto frameOf = [](const QWidget *w) -> const QWidget * {
        auto *sub = qobject_cast<const QMdiSubWindow *>(w->parentWidget());
        return sub ? static_cast<const QWidget *>(sub) : w;
    };
    // The dialogs are shown as they open, checked and closed.
    Dialogs::SetModalHandler([&](QDialog *d) {
        d->show();
        QApplication::processEvents();
        check(d, d->objectName());
        checkIcon(d, d->objectName());
        return int(QDialog::Rejected);
    });
    TestSupport::ExpectMessages();

    int h1 = 0, h2 = 0;
    const TSampleRace *race = E2E::PickJraRace(sample.Day(), &h1, &h2);
    ASSERT_NE(race, nullptr);
    bool reached = false;
    QString startMessage;
    bool startMessageWhole = false;
    QString shownTitle;
    const int code = E2E::RunProgramAfterStartUp([&] {
        // The message of the start, whole.
        QApplication::processEvents();
        if (auto *memo = frmMain->findChild<QPlainTextEdit *>(QStringLiteral("memMain"))) {
            startMessage = memo->toPlainText();
            startMessageWhole = TestSupport::ShowsWholeText(memo);
        }
        checkIcon(frmMain, QStringLiteral("frmMain"));
        // A race card with its odds, and the navigator it opens.
        E2E::BetFromRaceList(race->Key(), h1, h2);
        QApplication::processEvents();
        auto *card = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdDenmaMain"));
        if (card) {
            // The place-odds help: two sentences, three lines when the window is narrow.
            emit card->cellClicked(13, 1);
            QApplication::processEvents();
        }
        check(frmMain, QStringLiteral("frmMain"));
        if (card)
            for (const QString &c : CellsCut(card))
                faults << QStringLiteral("race card: ") + c;
        // The message area shows that help whole, without scrolling.
        auto *memo = frmMain->findChild<QPlainTextEdit *>(QStringLiteral("memMain"));
        if (!memo || !memo->toPlainText().contains(QStringLiteral("最高オッズ")) || !TestSupport::ShowsWholeText(memo))
            faults << QStringLiteral("memMain: the help text of the place odds is not shown whole");
        // The conditions give way before the distance.
        if (auto *sub = frmMain->findChild<TElidedLabel *>(QStringLiteral("lblRaceHeaderSub"))) {
            const QString whole = sub->toolTip().isEmpty() ? sub->text() : sub->toolTip();
            const QString distance = QRegularExpression(QStringLiteral("[0-9]+ｍ")).match(whole).captured();
            if (distance.isEmpty() || !sub->text().contains(distance))
                faults << QStringLiteral("lblRaceHeaderSub: \"%1\" hides the distance of \"%2\"").arg(sub->text(), whole);
        } else {
            faults << QStringLiteral("lblRaceHeaderSub: no race conditions on the card");
        }
        if (TfrmBakenNavi *navi = TfrmBakenNavi::Instance()) {
            check(navi, QStringLiteral("frmBakenNavi"));
            checkIcon(frameOf(navi), QStringLiteral("frmBakenNavi"));
            if (auto *sub = qobject_cast<QMdiSubWindow *>(navi->parentWidget())) {
                // Maximised, the child's caption joins the main window's title: the
                // program's name once, as the window system shows it (it adds the display
                // name to every title when the program sets one).
                sub->showMaximized();
                QApplication::processEvents();
                shownTitle = frmMain->windowTitle();
                if (QGuiApplication::applicationDisplayName() != QCoreApplication::applicationName())
                    shownTitle += QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
                sub->showNormal();
                sub->close();
            }
        }
        QApplication::processEvents();

        frmMain->actShushiKanriShow->trigger();
        QApplication::processEvents();
        for (QMdiSubWindow *sub : frmMain->mdiMain->subWindowList()) {
            if (sub->widget() && sub->widget()->objectName() == QLatin1String("frmShushiKanri")) {
                check(sub->widget(), QStringLiteral("frmShushiKanri"));
                checkIcon(sub, QStringLiteral("frmShushiKanri"));
                // Made as small as it goes, the totals row stays whole.
                sub->resize(sub->minimumSizeHint().expandedTo(sub->minimumSize()));
                QApplication::processEvents();
                check(sub->widget(), QStringLiteral("frmShushiKanri at its least size"));
                sub->close();
            }
        }
        frmMain->actOptionSettingShow->trigger();
        frmMain->actAboutShow->trigger();
        frmMain->actIpatNinshoCodeShow->trigger();
        frmMain->actRakutenNinshoCodeShow->trigger();

        auto *progress = new TfrmProgress(nullptr);
        QApplication::processEvents();
        check(progress, QStringLiteral("frmProgress"));
        delete progress;
        {
            // As the Rakuten service's deposit opens it.
            TRakutenDepositDialog deposit(TRakutenDepositRequest{QStringLiteral("runner77@example.jp"), 10000}, frmMain);
            deposit.show();
            QApplication::processEvents();
            check(&deposit, deposit.objectName());
            checkIcon(&deposit, deposit.objectName());
        }
        std::raise(SIGTERM);
    }, &reached);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached);
    EXPECT_EQ(checked, (QStringList{QStringLiteral("frmMain"), QStringLiteral("frmBakenNavi"), QStringLiteral("frmShushiKanri"),
                                    QStringLiteral("frmShushiKanri at its least size"),
                                    QStringLiteral("frmOptionSetting"), QStringLiteral("frmAbout"),
                                    QStringLiteral("frmIpatNinshoCode"), QStringLiteral("frmRakutenNinshoCode"),
                                    QStringLiteral("frmProgress"), QStringLiteral("dlgRakutenDeposit")}));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(startMessage.isEmpty());
    EXPECT_TRUE(startMessageWhole) << startMessage.toStdString();
    EXPECT_TRUE(withoutIcon.isEmpty()) << withoutIcon.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(shownTitle, QStringLiteral("ハナレイ - [馬券ナビゲーション]"));
}

QMdiSubWindow *HistoryFrame() {
    for (QMdiSubWindow *sub : frmMain->mdiMain->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == QLatin1String("frmShushiKanri"))
            return sub;
    return nullptr;
}

// The betting history opened, resized, closed with its own button and opened again keeps
// its size and its race panel's height; closing leaves no frame behind, maximised or not.
TEST(WindowLayout, HistoryWindowKeepsItsSizeAndSplitterAndLeavesNoFrame) {
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    QSize opened, reopened, resized;
    QList<int> splitBefore, splitAfter;
    int framesAfterClose = -1, framesAfterMaxClose = -1;
    bool startsMaximised = false;
    QString why;
    bool reached = false;
    const auto closeWithButton = [&why](QMdiSubWindow *sub) {
        auto *button = sub->widget()->findChild<QPushButton *>(QStringLiteral("btnClose"));
        if (!TestSupport::ClickWhereDrawn(button, &why))
            sub->close();
        QApplication::processEvents();
    };
    const int code = E2E::RunProgramAfterStartUp([&] {
        frmMain->actShushiKanriShow->trigger();
        QApplication::processEvents();
        if (QMdiSubWindow *sub = HistoryFrame()) {
            opened = sub->widget()->size();
            sub->resize(sub->size() + QSize(-40, 60));
            QApplication::processEvents();
            resized = sub->widget()->size();
            auto *splitter = sub->widget()->findChild<QSplitter *>(QStringLiteral("splitter"));
            splitter->setSizes({200, splitter->height() - 200 - splitter->handleWidth()});
            splitBefore = splitter->sizes();
            closeWithButton(sub);
        }
        framesAfterClose = int(frmMain->mdiMain->subWindowList().size());
        frmMain->actShushiKanriShow->trigger();
        QApplication::processEvents();
        if (QMdiSubWindow *sub = HistoryFrame()) {
            reopened = sub->widget()->size();
            splitAfter = sub->widget()->findChild<QSplitter *>(QStringLiteral("splitter"))->sizes();
            sub->showMaximized();
            QApplication::processEvents();
            closeWithButton(sub);
        }
        framesAfterMaxClose = int(frmMain->mdiMain->subWindowList().size());
        frmMain->actShushiKanriShow->trigger();
        QApplication::processEvents();
        if (QMdiSubWindow *sub = HistoryFrame()) {
            startsMaximised = sub->isMaximized(); // as it was closed
            sub->close();
        }
        std::raise(SIGTERM);
    }, &reached);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached);
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    EXPECT_EQ(opened, QSize(971, 579)); // the designed size, not the layout's least
    EXPECT_EQ(reopened, resized);
    EXPECT_EQ(splitAfter.value(0), 200);
    EXPECT_EQ(splitBefore.value(0), 200);
    EXPECT_EQ(framesAfterClose, 0);
    EXPECT_EQ(framesAfterMaxClose, 0);
    EXPECT_TRUE(startsMaximised);
}

} // namespace
