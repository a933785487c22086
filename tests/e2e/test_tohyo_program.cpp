// A local-racing bet through the running program: it starts offscreen on a generated day with
// the clock fixed and a Rakuten account of the NV-Link stand-in; the race card of a local race
// of the afternoon gets two win marks, its bet button opens the bet navigator, stakes are
// typed and the navigator's vote button votes. The stand-in's votes.log and the program's
// nar*.log hold the same bets, the balance figures follow, and no file the program wrote
// holds the password or the PIN.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

#include "data/ClassConfig.h"
#include "desk/app/FormMain.h"
#include "desk/app/UnitMainProgram.h"
#include "desk/navi/ClassBakenNavi.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/racecard/FrameRaceCard.h"
#include "desk/vote/ClassTohyoLog.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/IniFile.h"
#include "platform/Sjis.h"
#include "platform/ui/AdvGrid.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tools/hanarei-sample/ClassSampleDay.h"
#include "tools/hanarei-sample/ClassSampleWriter.h"

namespace {

const QDate kDay(2024, 5, 3);
const char kNow[] = "2024-05-03 12:30:00";
const QString kUser = QStringLiteral("e2e-runner@example.jp");
const QString kPassword = QStringLiteral("E2e-pass word9");
const QString kPin = QStringLiteral("7-31");

// A local race of the day without results and two running horses of 16 or below.
const TSampleRace *PickRace(const TSampleDay &day, int *h1, int *h2) {
    for (const TSampleRace &race : day.Races()) {
        if (race.date != kDay || !race.IsNAR() || race.results)
            continue;
        QList<int> horses;
        for (const TSampleRunner &r : race.runners) {
            if (r.Runs() && r.number <= 16)
                horses << r.number;
        }
        if (horses.size() >= 2) {
            *h1 = horses.at(0);
            *h2 = horses.at(1);
            return &race;
        }
    }
    return nullptr;
}

QStringList CrLfLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = Sjis::Decode(f.readAll()).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

TEST(TohyoProgram, ALocalBetFromTheCardThroughTheNavigatorToTheService) {
    TestSupport::TTempHome home;
    QTemporaryDir components;
    ASSERT_TRUE(components.isValid());
    qputenv("HANAREI_NOW", kNow);
    Clock::SetNow(QDateTime::fromString(QString::fromLatin1(kNow), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString nvlink = components.filePath(QStringLiteral("nvlink"));
    qputenv("HANAREI_JVLINK_DIR", components.filePath(QStringLiteral("jvlink")).toLocal8Bit());
    qputenv("HANAREI_NVLINK_DIR", nvlink.toLocal8Bit());

    TSampleOptions options;
    options.date = kDay;
    const TSampleDay day(options);
    const TSampleWriter writer(day);
    TSampleWriter::Write(components.filePath(QStringLiteral("jvlink")), writer.JVFiles());
    TSampleWriter::Write(nvlink, writer.NVFiles());
    // The service's account, and the same account stored (protected) as the dialog does.
    const auto replace = [&](const QString &name, const QByteArray &bytes) {
        QFile f(nvlink + QStringLiteral("/rakuten/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    replace(QStringLiteral("accounts.ini"), "[" + kUser.toLatin1() + "]\r\npassword=" + kPassword.toLatin1() +
                                                "\r\npin=" + kPin.toLatin1() + "\r\n");
    replace(QStringLiteral("balance.ini"), "[" + kUser.toLatin1() + "]\r\nlimit=50000\r\ncount=100\r\n");
    ASSERT_TRUE(TConfig::WriteAccountValue(QStringLiteral("RAKUTENCODE1"),
                                           {QStringLiteral("1"), QStringLiteral("home"), kUser, kPassword, kPin}));
    TestSupport::ResetDialogs();
    TestSupport::ExpectMessages();

    int h1 = 0, h2 = 0;
    const TSampleRace *picked = PickRace(day, &h1, &h2);
    ASSERT_NE(picked, nullptr);

    bool reached = false, opened = false, given = false;
    QTimer driver;
    driver.setInterval(50);
    int waited = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!frmMain || !frmMain->timMain || !frmMain->timMain->isActive()) {
            if (++waited > 20 * 120 && frmMain)
                frmMain->close();
            return;
        }
        driver.stop();
        reached = true;
        // The race card of the race, two win marks, its bet button.
        auto *card = frmMain->findChild<TRaceCardFrame *>();
        auto *grid = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdDenmaMain"));
        if (card && grid) {
            card->ShowDenma(picked->Key() + "NK00000");
            grid->ToggleCheckBox(2, h1);
            grid->ToggleCheckBox(2, h2);
            card->btnTohyo->click();
        }
        TfrmBakenNavi *navi = TfrmBakenNavi::Instance();
        if (navi && navi->Navi().RowCount() == 2) {
            opened = true;
            navi->Navi().SetStakeText(0, QStringLiteral("300"));
            navi->Navi().SetStakeText(1, QStringLiteral("300"));
            navi->CalcGokei();
            navi->btnTohyo->click();
            given = navi->btnTohyo->isEnabled() && navi->btnClose->isEnabled() && !navi->IsBusy();
        }
        std::raise(SIGTERM);
    });
    driver.start();

    QTemporaryDir lock;
    const int code = RunProgram(*qobject_cast<QApplication *>(QCoreApplication::instance()), lock.path());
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
    const QStringList placed = CrLfLines(nvlink + QStringLiteral("/rakuten/votes.log"));
    const QString folder = TohyoLog::Folder(home.AppDir());
    const QStringList logs = QDir(folder).entryList({QStringLiteral("nar*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const QStringList logged = CrLfLines(folder + QLatin1Char('/') + logs.first());
    ASSERT_EQ(placed.size(), 2);
    ASSERT_EQ(logged.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString line = placed.at(i).section(QLatin1Char(','), 2);
        EXPECT_EQ(line.mid(1, 8), QStringLiteral("0503") + QString::asprintf("%02d%02d", picked->course, picked->number));
        EXPECT_EQ(CommaText::Split(logged.at(i)),
                  TohyoLog::ChihoFields(line, kDay, kUser, 1, Clock::Now()));
    }
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("pending-*")}, QDir::Files).isEmpty());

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
            EXPECT_FALSE(bytes.contains(kPassword.toLatin1())) << path.toStdString();
            EXPECT_FALSE(bytes.contains(kPin.toLatin1())) << path.toStdString();
        }
    }
    Clock::SetNow(QDateTime());
}

} // namespace
