// Votes through the NV-Link stand-in's Rakuten service (its files below the program folder)
// and an IPAT bridge script, from the vote button's rows to the logs: the service's
// votes.log and the program's nar*.log hold the same bets, the balance figures follow, a
// vote the component fails leaves a journal, and no file the program wrote holds an account
// code (user id, password, PIN, INET-ID, subscriber number, P-ARS number).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRakuten.h"
#include "desk/accounts/UnitNinshoCode.h"
#include "desk/vote/ClassTohyoButton.h"
#include "desk/vote/ClassTohyoButtonDialogs.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "desk/vote/ClassTohyoLog.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"
#include "platform/datalink/LinkComponent.h"
#include "platform/datalink/NVLink.h"
#include "tests/desk/vote/support/VoteFixture.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

namespace {

const QString kUser = "runner77@example.jp";
// The blank, comma and double quote are characters that a separated or quoted setting has to
// protect. The password is compared again after the settings are stored and reloaded, so a round
// trip that loses one of them fails there.
const QString kPassword = "Pa ss,\"w0rd";
// A PIN of plain digits could turn up by chance inside a stake, a time or a bet line; with the
// hyphen, a hit in the search at the end of the test is unlikely to be one.
const QString kPin = "8-42";
const TIpatCodes kIpat{"AB12CD34", "98765432", "5-91", "3-68"};

// Every line is expected to end in CR LF, so the split leaves one empty piece at the end:
// "a\r\nb\r\n" gives three pieces and two lines. A file without the final line break would lose
// its last line. A file that cannot be opened gives an empty list, which the size assertions of
// the caller then catch.
QStringList Lines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = Sjis::Decode(f.readAll()).split("\r\n");
    lines.removeLast();
    return lines;
}

TEST(TohyoStandIn, ALocalVoteReachesTheServiceAndTheLogAndNoFileHoldsACode) {
    TestSupport::ExpectMessages();
    TestSupport::TTempHome home;
    ASSERT_TRUE(home.IsValid());
    // A value inherited from the shell must not reach the link created below: the test writes the
    // service's files under the program folder and reads votes.log from there.
    qunsetenv("HANAREI_NVLINK_DIR");
    // The fixed time is on the race's own day, because a past race is refused. It also lets the
    // expected log fields be built later with the same Clock::Now(), and it gives the error log
    // the dated name looked for at the end.
    Clock::SetNow(QDateTime(QDate(2024, 6, 2), QTime(14, 30, 5)));
    TestSupport::ResetDialogs();
    const QString root = home.AppDir() + "/components/nvlink";
    // An ASSERT inside this lambda leaves only the lambda, so after a failed open the test is
    // marked as failed but runs on.
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(root + "/" + name).absolutePath());
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The fault is tied to the second Vote call. The first click must therefore make exactly one
    // such call; another vote placed before the second click would move the failure.
    put("link.ini", "[faults]\r\nVote@2 = throw\r\n");
    put("rakuten/accounts.ini",
        "[" + kUser.toLatin1() + "]\r\npassword=" + kPassword.toLatin1() + "\r\npin=" + kPin.toLatin1() + "\r\n");
    put("rakuten/balance.ini", "[" + kUser.toLatin1() + "]\r\nlimit=100000\r\ncount=100\r\n");

    // The accounts as the dialogs store them.
    Config = new TConfig;
    Config->Load();
    TRakutenRows rakutenRows;
    rakutenRows[0] = {true, "home", kUser, kPassword, kPin};
    ASSERT_TRUE(NinshoCode::StoreRakutenRows(rakutenRows, *Config));
    TIpatRows ipatRows;
    ipatRows[1] = {true, "pat", kIpat.InetId, kIpat.KanyushaNo, kIpat.AnshoNo, kIpat.ParsNo};
    ASSERT_TRUE(NinshoCode::StoreIpatRows(ipatRows, *Config));
    // Loading into a new object shows that the codes come back from storage and not from memory;
    // the votes below use the active codes read here.
    delete Config;
    Config = new TConfig;
    Config->Load();
    ASSERT_EQ(Config->ActiveRakutenCodes.Password, kPassword);
    Config->AutoZandakaKanri = true;
    ErrorLog = new TErrorLog;

    {
        // The gateway is built on the link, the port on the gateway and kaime on the port, so
        // leaving the block destroys the users before what they use. The block has to end before
        // ErrorLog and Config are deleted, since kaime was given both.
        auto link = DataLink::CreateNVLink();
        TRakutenGateway gateway(*link);
        TRakutenGatewayPort port(gateway);
        TestSupport::TFakeIpatPort ipat;
        TTohyoKaime kaime(*Config, *ErrorLog, &port, &ipat);
        QWidget navigator;
        // The buttons are stack objects with navigator as parent and are declared after it, so
        // they are destroyed first. In the other order the parent's destructor would try to delete
        // them.
        QPushButton vote(&navigator), close(&navigator);
        TTohyoButtonDialogs ui(&navigator);
        ui.SetVoteControls({&vote, &close});
        bool heldDuringVote = false;
        ipat.Before = [&] { heldDuringVote = !vote.isEnabled() && !close.isEnabled(); };

        // A local bet: three rows checked, one not.
        const TTohyoRace local{QDate(2024, 6, 2), "44", 11};
        const QList<TTohyoRow> rows = {{true, 300, 5, 3, 12, 0}, {false, 500, 1, 4, 0, 0},
                                       {true, 1200, 1, 16, 0, 0}, {true, 100, 8, 1, 2, 3}};
        TohyoButton::Click(rows, local, kaime, ui, *Config, *ErrorLog);
        ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
        EXPECT_EQ(TestSupport::Dialogs().messages.first().icon, QMessageBox::Information);
        EXPECT_TRUE(TestSupport::Dialogs().messages.first().text.contains("3点（合計1,600円）"))
            << TestSupport::Dialogs().messages.first().text.toStdString();

        // The service's record and the program's vote log hold the same bets.
        const QStringList placed = Lines(root + "/rakuten/votes.log");
        const QStringList logFiles = QDir(TohyoLog::Folder(Config->AppDir)).entryList({"nar*.log"}, QDir::Files);
        ASSERT_EQ(logFiles.size(), 1);
        const QStringList logged = Lines(TohyoLog::Folder(Config->AppDir) + "/" + logFiles.first());
        ASSERT_EQ(placed.size(), 3);
        ASSERT_EQ(logged.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString line = placed.at(i).section(',', 2);
            const QStringList expected =
                TohyoLog::ChihoFields(line, local.RaceDate, Config->ActiveRakutenCodes.UserId, 1, Clock::Now());
            EXPECT_EQ(CommaText::Split(logged.at(i)), expected);
        }
        // The checked stakes are 300 + 1,200 + 100 = 1,600 yen in three bets, so the limit falls
        // from 100,000 to 98,400 and the count from 100 to 97. The unchecked 500 yen row must not
        // appear in any figure.
        EXPECT_EQ(Config->NARLatestKonyuKingaku, 1600);
        EXPECT_EQ(Config->NARLatestGendogaku, 100000 - 1600);
        EXPECT_EQ(Config->NARLatestKonyuKanouKensu, 97);
        EXPECT_TRUE(Config->RakutenLoginOpen);

        // The component fails the next vote: uncertain, journalled, the user warned.
        TestSupport::ResetDialogs();
        TohyoButton::Click(rows, local, kaime, ui, *Config, *ErrorLog);
        ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
        EXPECT_EQ(TestSupport::Dialogs().messages.first().icon, QMessageBox::Warning);
        // One journal, not two: the first vote's is gone because its bets were logged, while this
        // one stays because the outcome is unknown.
        EXPECT_EQ(TohyoJournal::FindAll(TohyoLog::Folder(Config->AppDir)).size(), 1);
        EXPECT_TRUE(vote.isEnabled() && close.isEnabled());

        // A JRA bet through the bridge script: the four codes go to the bridge only.
        TohyoButton::Click({{true, 700, 1, 7, 0, 0}}, {QDate(2024, 6, 2), "05", 11}, kaime, ui, *Config, *ErrorLog);
        // The count covers the two local votes as well, so neither of them reached the bridge.
        ASSERT_EQ(ipat.CodesSent.size(), 1);
        EXPECT_EQ(ipat.CodesSent.first(), kIpat);
        EXPECT_TRUE(heldDuringVote);
        gateway.Logout();
    }
    // Both are saved before the scan, so that it reads the settings and the error log as the votes
    // left them.
    ASSERT_TRUE(ErrorLog->Save());
    ASSERT_TRUE(Config->Save());
    delete ErrorLog;
    ErrorLog = nullptr;
    delete Config;
    Config = nullptr;

    // Every file the program wrote: vote logs, journal, error log, settings, registry.
    const QStringList secrets = {kUser,         kPassword,      kPin,        kIpat.InetId,
                                 kIpat.KanyushaNo, kIpat.AnshoNo, kIpat.ParsNo};
    QStringList checked;
    for (const QString &top : {home.AppDir(), home.ConfigDir()}) {
        QDirIterator it(top, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The accounts.ini written above holds the user id, password and PIN in plain text, so
            // scanning this folder would always fail.
            if (path.startsWith(root + "/"))
                continue; // the service's own files
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = f.readAll();
            for (const QString &secret : secrets) {
                EXPECT_FALSE(bytes.contains(secret.toLatin1())) << path.toStdString() << " holds " << secret.toStdString();
                EXPECT_FALSE(bytes.contains(Sjis::EncodeLossy(secret)));
            }
            checked << QFileInfo(path).fileName();
        }
    }
    // A scan that met no files would pass the loop above without checking anything; these names
    // prove that both vote logs and the journal were among the files read.
    bool journal = false, narLog = false, ipatLog = false;
    for (const QString &name : checked) {
        journal |= name.startsWith("pending-");
        narLog |= name.startsWith("nar");
        ipatLog |= name.startsWith("ipat");
    }
    EXPECT_TRUE(journal && narLog && ipatLog) << checked.join(",").toStdString();
    for (const char *name : {"Hanarei.ini", "Log20240602.txt"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " " << checked.join(",").toStdString();
    Clock::SetNow(QDateTime());
}

} // namespace
