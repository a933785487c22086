// A local-racing bet through the running program: it starts offscreen on a generated day with
// the clock fixed and a Rakuten account of the NV-Link stand-in; the race card of a local race
// of the morning, already run, gets win marks on its winner and one loser, its bet button
// opens the bet navigator, stakes are typed and the navigator's vote button votes with the
// clock set back to five minutes before the race's post time (then forward again). The
// stand-in's votes.log and the program's nar*.log hold the same bets, and the balance figures
// follow. The same bets sent after the post time are refused by the stand-in: the end-of-vote
// message says so and nothing is logged. Then the betting history opens through the main window's command and searches
// today: it lists the two bets under their race, judged against the day's payout record (the
// winner's bet paid, the other lost), with exact per-race and grand totals; the vote log is
// folded into the day file. No file the program wrote holds the password or the PIN.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <csignal>

#include "data/ClassConfig.h"
#include "desk/app/FormMain.h"
#include "desk/navi/ClassBakenNavi.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/racecard/FrameRaceCard.h"
#include "desk/vote/ClassTohyoLog.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/IniFile.h"
#include "platform/Sjis.h"
#include "platform/ui/AdvGrid.h"
#include "tests/e2e/support/ProgramHarness.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tools/hanarei-sample/ClassSampleDay.h"
#include "tools/hanarei-sample/UnitSampleRecords.h"

namespace {

using E2E::kDay;
// The win payout per 100 yen of a horse in the day's payout record (0 when it did not win).
qint64 WinPayout(const QByteArray &hr, int horse) {
    qint64 yen = 0;
    for (int slot = 0; slot < 3; ++slot) {
        const QByteArray text = hr.mid(102 + 13 * slot, 11);
        if (text.left(2).trimmed().toInt() == horse)
            yen += text.mid(2, 9).toLongLong();
    }
    return yen;
}

QString Yen(qint64 yen) { return QLocale(QLocale::English).toString(yen); }

// Lists compared as text, so that a failure reads.
std::string Text(const QStringList &cells) { return cells.join(QLatin1Char('|')).toStdString(); }

QStringList Row(const TAdvGrid *grid, int row, int from, int to) {
    QStringList cells;
    for (int c = from; c <= to; ++c)
        cells << grid->Cell(c, row);
    return cells;
}


TEST(TohyoProgram, ABetOnALocalRaceThatHasStartedIsRefusedByTheService) {
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    E2E::SetUpRakutenAccount(sample.NVLinkDir());
    int h1 = 0, h2 = 0;
    const TSampleRace *picked = E2E::PickNarRace(sample.Day(), &h1, &h2);
    ASSERT_NE(picked, nullptr);
    ASSERT_LT(QDateTime(kDay, picked->post), E2E::Now());

    bool reached = false, opened = false;
    const int code = E2E::RunProgramAfterStartUp([&] {
        opened = E2E::VoteTwoLocalWinBets(picked->Key(), h1, h2);
        std::raise(SIGTERM);
    }, &reached);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the start-up did not end";
    ASSERT_TRUE(opened);

    // The end-of-vote message tells the refusal; the service bought nothing and the program
    // logged nothing.
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    const auto &summary = TestSupport::Dialogs().messages.first();
    EXPECT_EQ(summary.icon, QMessageBox::Warning);
    for (const QString &part : {QStringLiteral("購入した買い目：0点（合計0円）"), QStringLiteral("発売が締め切られたレース"),
                                QStringLiteral("コード -10810")})
        EXPECT_TRUE(summary.text.contains(part)) << summary.text.toStdString();
    EXPECT_TRUE(E2E::CrLfLines(sample.NVLinkDir() + QStringLiteral("/rakuten/votes.log")).isEmpty());
    const QString folder = TohyoLog::Folder(home.AppDir());
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("nar*"), QStringLiteral("pending-*")}, QDir::Files).isEmpty());
    Clock::SetNow(QDateTime());
}

TEST(TohyoProgram, ALocalBetFromTheCardThroughTheNavigatorToTheService) {
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    const TSampleDay &day = sample.Day();
    const QString nvlink = sample.NVLinkDir();
    E2E::SetUpRakutenAccount(nvlink);

    int h1 = 0, h2 = 0;
    const TSampleRace *picked = E2E::PickNarRace(day, &h1, &h2);
    ASSERT_NE(picked, nullptr);
    const QString folder = TohyoLog::Folder(home.AppDir());
    // The vote is sent before the race's post time; the race has been run since.
    const QDateTime votedAt = QDateTime(kDay, picked->post).addSecs(-300);

    bool reached = false, opened = false, given = false;
    QStringList logs, logged;   // the vote logs as the vote left them
    QList<QStringList> races, details, gokei;
    const int code = E2E::RunProgramAfterStartUp([&] {
        Clock::SetNow(votedAt);
        opened = E2E::VoteTwoLocalWinBets(picked->Key(), h1, h2);
        Clock::SetNow(E2E::Now());
        if (TfrmBakenNavi *navi = opened ? TfrmBakenNavi::Instance() : nullptr)
            given = navi->btnTohyo->isEnabled() && navi->btnClose->isEnabled() && !navi->IsBusy();
        logs = QDir(folder).entryList({QStringLiteral("nar*.log")}, QDir::Files);
        if (logs.size() == 1)
            logged = E2E::CrLfLines(folder + QLatin1Char('/') + logs.first());

        // The betting history of today.
        auto *history = frmMain->findChild<QToolButton *>(QStringLiteral("btnShushiKanri"));
        if (history)
            history->click();
        for (QMdiSubWindow *sub : frmMain->mdiMain->subWindowList()) {
            QWidget *window = sub->widget();
            if (!window || window->objectName() != QLatin1String("frmShushiKanri"))
                continue;
            window->findChild<QPushButton *>(QStringLiteral("btnKensaku"))->click();
            const auto *grdRace = window->findChild<TAdvGrid *>(QStringLiteral("grdRace"));
            const auto *grdDetail = window->findChild<TAdvGrid *>(QStringLiteral("grdDetail"));
            const auto *grdGokei = window->findChild<TAdvGrid *>(QStringLiteral("grdGokei"));
            for (int r = 1; r < grdRace->RowCount(); ++r)
                races << Row(grdRace, r, 1, 10);
            for (int r = 1; r < grdDetail->RowCount(); ++r)
                details << Row(grdDetail, r, 1, 17);
            gokei << Row(grdGokei, 0, 0, 7) << Row(grdGokei, 1, 0, 7);
        }
        std::raise(SIGTERM);
    }, &reached);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the start-up did not end";
    ASSERT_TRUE(opened);
    EXPECT_TRUE(given); // the controls are given back after the vote

    // One message: the end of the vote.
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    const auto &summary = TestSupport::Dialogs().messages.first();
    EXPECT_EQ(summary.icon, QMessageBox::Information) << summary.text.toStdString();
    EXPECT_TRUE(summary.text.contains(QStringLiteral("2点（合計600円）"))) << summary.text.toStdString();

    // The service placed what the program logged.
    const QStringList placed = E2E::CrLfLines(nvlink + QStringLiteral("/rakuten/votes.log"));
    ASSERT_EQ(logs.size(), 1);
    ASSERT_EQ(placed.size(), 2);
    ASSERT_EQ(logged.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString line = placed.at(i).section(QLatin1Char(','), 2);
        EXPECT_EQ(line.mid(1, 8), QStringLiteral("0503") + QString::asprintf("%02d%02d", picked->course, picked->number));
        EXPECT_EQ(CommaText::Split(logged.at(i)),
                  TohyoLog::ChihoFields(line, kDay, E2E::kRakutenUser, 1, votedAt));
    }
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("pending-*")}, QDir::Files).isEmpty());

    // The history folded the vote log into the local-racing day file and judged both lines
    // there: their first fields as logged, then counts, amounts and the judged flag.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("nar*")}, QDir::Files).isEmpty());
    const QStringList dayLines = E2E::CrLfLines(folder + QStringLiteral("/2024/05/sknar20240503.txt"));
    ASSERT_EQ(dayLines.size(), 2);
    const QByteArray hr = SampleRecords::HR(day, *picked);
    const qint64 payout = WinPayout(hr, h1) * 3 + WinPayout(hr, h2) * 3; // 300 yen a bet
    ASSERT_GT(WinPayout(hr, h1), 0);
    for (int i = 0; i < 2; ++i) {
        const QStringList fields = CommaText::Split(dayLines.at(i));
        const QStringList loggedFields = CommaText::Split(logged.at(i));
        ASSERT_EQ(fields.size(), 24);
        EXPECT_EQ(fields.mid(0, loggedFields.size()), loggedFields);
        EXPECT_EQ(Text(fields.mid(15, 3)), "1|300|1");
    }

    // One race row: two bets of one combination each, 600 yen, a hit and the day's payout.
    ASSERT_EQ(races.size(), 1);
    const QStringList &race = races.first();
    EXPECT_EQ(race.at(0), QStringLiteral("2024/05/03"));
    EXPECT_FALSE(race.at(1).isEmpty());
    EXPECT_EQ(Text(race.mid(2)), Text({QString::number(picked->number), "2", "2", "600", "有", Yen(payout), "0",
                                       Yen(payout - 600)}));
    // Its two bets: the winner's paid, the other lost.
    ASSERT_EQ(details.size(), 2);
    QList<int> horses;
    for (const QStringList &bet : details) {
        const int horse = static_cast<int>(bet.at(14).indexOf(QLatin1Char('1'))) + 1;
        horses << horse;
        const qint64 paid = WinPayout(hr, horse) * 3;
        EXPECT_EQ(bet.at(2), race.at(1));
        EXPECT_EQ(bet.at(3), QString::number(picked->number));
        EXPECT_TRUE(bet.at(4).startsWith(QStringLiteral("単勝"))) << bet.at(4).toStdString();
        EXPECT_TRUE(bet.at(4).endsWith(QString::number(horse))) << bet.at(4).toStdString();
        EXPECT_EQ(Text(bet.mid(5, 7)), Text({"1", "300", "300", paid > 0 ? "○" : "×", Yen(paid), "0", Yen(paid - 300)}));
        EXPECT_EQ(bet.at(12), "1");
    }
    std::sort(horses.begin(), horses.end());
    EXPECT_EQ(horses, (QList<int>{std::min(h1, h2), std::max(h1, h2)}));
    // The grand totals.
    ASSERT_EQ(gokei.size(), 2);
    EXPECT_EQ(Text(gokei.at(0)),
              Text({"レース数", "購入金額", "返還金額", "正味購入金額", "払戻金額", "収支", "レース的中率", "回収率"}));
    EXPECT_EQ(Text(gokei.at(1)), Text({"1", "600", "0", "600", Yen(payout), Yen(payout - 600), "100.0%",
                                       QString::asprintf("%.1f%%", double(payout) * 100.0 / 600.0)}));

    // The balance figures of the vote, saved at shut-down.
    TIniFile ini(home.AppDir() + QStringLiteral("/Hanarei.ini"));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString(QStringLiteral("NAR"), QStringLiteral("NARLatestKonyuKingaku"), QString()), "600");
    EXPECT_EQ(ini.ReadString(QStringLiteral("NAR"), QStringLiteral("NARLatestGendogaku"), QString()), "49400");

    // Neither the password nor the PIN in any file of the program or the user's folder.
    for (const QString &top : {home.AppDir(), home.ConfigDir()}) {
        QDirIterator it(top, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = f.readAll();
            EXPECT_FALSE(bytes.contains(E2E::kRakutenPassword.toLatin1())) << path.toStdString();
            EXPECT_FALSE(bytes.contains(E2E::kRakutenPin.toLatin1())) << path.toStdString();
        }
    }
    Clock::SetNow(QDateTime());
}

} // namespace
