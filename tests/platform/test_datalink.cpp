#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/datalink/JVLink.h"
#include "platform/datalink/LinkComponent.h"
#include "platform/datalink/LinkError.h"
#include "platform/datalink/LinkFiles.h"
#include "platform/datalink/LinkPropertyHook.h"
#include "platform/datalink/NVLink.h"
#include "platform/datalink/RakutenDepositHook.h"
#include "platform/ui/LinkPropertyDialog.h"
#include "platform/ui/RakutenDepositDialog.h"
#include "tests/support/DialogRecorder.h"
#include "tests/platform/support/FakeLink.h"

namespace {

// Creates the folders on the way, so a test can name a nested path directly. It returns nothing
// because a fatal googletest check needs a void function.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a log that was not written counts as one with no
// lines.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A stand-in root in a temporary folder, pointed to by both environment variables.
class StandIn {
public:
    // The link.ini file is written even when no content is given, because a root without it counts
    // as not installed. Both variables name the same root, so one folder serves either kind of
    // link. They are process-wide, so two objects alive at once would disturb each other.
    explicit StandIn(const QByteArray &linkIni = QByteArray()) {
        root_ = dir_.path();
        WriteFile(root_ + "/link.ini", linkIni);
        qputenv(LinkFiles::kJVLinkDirVariable, root_.toUtf8());
        qputenv(LinkFiles::kNVLinkDirVariable, root_.toUtf8());
    }
    // The variables are cleared before the member dir_ removes the folder, so they do not name a
    // deleted root.
    ~StandIn() {
        qunsetenv(LinkFiles::kJVLinkDirVariable);
        qunsetenv(LinkFiles::kNVLinkDirVariable);
    }
    void Put(const QString &relative, const QByteArray &bytes) { WriteFile(root_ + "/" + relative, bytes); }
    QString Path(const QString &relative) const { return root_ + "/" + relative; }

private:
    QTemporaryDir dir_;
    QString root_;
};

// One call of the protocol and what it must answer.
struct Step {
    const char *op; // init open rtopen read skip query close
    // For init, a is the session's ID. For open and rtopen, a is the kind of data and b the start
    // time or the key.
    QString a, b;
    // Used by open alone; the other steps carry 0.
    int option;
    int expect;           // result; for a record read: its length
    QByteArray recordHead; // read: the record's first bytes
};

// Sends the steps one after another to the same link, so each answer depends on the state left by
// the steps before. A failed step is reported with its number and the run goes on.
void RunSteps(TJVLink &link, const QList<Step> &steps) {
    for (int i = 0; i < steps.size(); ++i) {
        const Step &s = steps.at(i);
        SCOPED_TRACE(QStringLiteral("step %1 %2(%3,%4)").arg(i).arg(s.op, s.a, s.b).toStdString());
        const QByteArray op(s.op);
        int r = 0;
        QByteArray buff;
        if (op == "init") {
            r = link.JVInit(s.a);
        } else if (op == "open") {
            int reads = 0, downloads = 0;
            QString stamp;
            r = link.JVOpen(s.a, s.b, s.option, reads, downloads, stamp);
        } else if (op == "rtopen") {
            r = link.JVRTOpen(s.a, s.b);
        } else if (op == "read") {
            // The size offered is set anew for each read because the call overwrites it with the
            // length of the record.
            int size = 110000;
            QString name;
            r = link.JVRead(buff, size, name);
            if (r > 0) {
                EXPECT_EQ(size, r);
                EXPECT_TRUE(buff.startsWith(s.recordHead)) << buff.left(20).toStdString();
                // Records end in carriage return and line feed even when the file has a bare line
                // feed, so "CH1ccc" counts 6 + 2 = 8 bytes.
                EXPECT_TRUE(buff.endsWith("\r\n"));
            }
        } else if (op == "skip") {
            r = link.SkipFile();
        } else if (op == "query") {
            r = link.QueryDownloadedCount();
        } else if (op == "close") {
            r = link.JVClose();
        }
        EXPECT_EQ(r, s.expect);
    }
}

const QString kSid = QStringLiteral("RI130697/RO461208/Hanarei/Ver.1.0.2");

// One variable names an existing folder without link.ini and the other a folder that does not
// exist. Both must count as not installed.
TEST(DataLinkCreation, RootWithoutLinkIniIsNotInstalled) {
    QTemporaryDir dir;
    qputenv(LinkFiles::kJVLinkDirVariable, dir.path().toUtf8());
    qputenv(LinkFiles::kNVLinkDirVariable, (dir.path() + "/missing").toUtf8());
    EXPECT_THROW(DataLink::CreateComponent("JVDTLab.JVLink"), LinkError);
    EXPECT_THROW(DataLink::CreateNVLink(), LinkError);
    EXPECT_FALSE(DataLink::IsInstalled("JVDTLab.JVLink"));
    WriteFile(dir.path() + "/link.ini", ""); // an empty link.ini: installed, all defaults
    auto jv = DataLink::CreateJVLink();
    EXPECT_EQ(jv->ProgId(), "JVDTLab.JVLink");
    // The file is empty, so this is the version answered when none is set.
    EXPECT_EQ(jv->ComponentVersion(), "0420");
    EXPECT_THROW(DataLink::CreateComponent("Other.Component"), LinkError);
    qunsetenv(LinkFiles::kJVLinkDirVariable);
    qunsetenv(LinkFiles::kNVLinkDirVariable);
}

TEST(DataLinkStandIn, ContractOfOpenReadSkipAndCallOrder) {
    StandIn root("[link]\r\nversion=0450\r\n");
    root.Put("stored/RCOV/20240601100000_KS.txt", "KS1aaa\r\nKS1bbb\r\n");
    root.Put("stored/RCOV/20240601110000_CH.txt", "CH1ccc\n"); // bare LF accepted
    root.Put("stored/RCOV/20240501000000_OLD.txt", "KS1old\r\n");
    root.Put("stored/RCOV/20240601120000_EMPTY.txt", "");
    root.Put("stored/RCOV/notes.txt", "ignored\r\n");
    // Names the files already fetched. Opened from 20240515000000, the KS, CH and EMPTY files are
    // chosen; the OLD one is too early and notes.txt has no time in its name. Of the three, CH
    // alone is not listed here, so the downloaded count is 1.
    root.Put("stored/RCOV/downloaded.lst", "20240601100000_KS.txt\r\n20240601120000_EMPTY.txt\r\n");
    root.Put("rt/0B15/20240602.txt", "RA7ddd\r\nSE7eee\r\n");
    auto link = DataLink::CreateJVLink();
    EXPECT_EQ(link->ComponentVersion(), "0450");

    // The table is one session and its order matters. Calls before init answer -201, and reads
    // before an open answer -203. The start time itself is excluded: opening from 20240601120000,
    // the time of the newest file, finds nothing and gives -1. While reading, -1 marks the end of
    // one file and 0 the end of them all, and 0 may be read again. A refused open leaves no
    // session behind, so the next valid one works without a close.
    RunSteps(*link, {
        {"read", {}, {}, 0, -201, {}},
        {"open", "RCOV", "00000000000000", 2, -201, {}},
        {"close", {}, {}, 0, -201, {}},
        {"init", "", {}, 0, -101, {}},
        {"init", QString(65, 'x'), {}, 0, -102, {}},
        {"init", kSid, {}, 0, 0, {}},
        {"read", {}, {}, 0, -203, {}},
        {"skip", {}, {}, 0, -203, {}},
        {"query", {}, {}, 0, -203, {}},
        {"open", "rcov", "20240515000000", 2, -111, {}},
        {"open", "RCOV", "2024051500", 2, -112, {}},
        {"open", "RCOV", "20240515000000", 5, -115, {}},
        {"open", "RCOV", "20240601120000", 2, -1, {}}, // nothing newer
        {"open", "TOKU", "00000000000000", 1, -1, {}}, // no folder
        {"open", "RCOV", "20240515000000", 2, 0, {}},
        {"open", "RCOV", "20240515000000", 2, -202, {}},
        {"rtopen", "0B15", "20240602", 0, -202, {}},
        {"query", {}, {}, 0, 1, {}}, // the CH file, complete at once
        {"read", {}, {}, 0, 8, "KS1aaa"},
        {"read", {}, {}, 0, 8, "KS1bbb"},
        {"read", {}, {}, 0, -1, {}},
        {"read", {}, {}, 0, 8, "CH1ccc"},
        {"read", {}, {}, 0, -1, {}},
        {"read", {}, {}, 0, -1, {}}, // the empty file ends at once
        {"read", {}, {}, 0, 0, {}},
        {"read", {}, {}, 0, 0, {}},
        {"close", {}, {}, 0, 0, {}},
        {"rtopen", "0B15", "20240603", 0, -1, {}},
        {"rtopen", "0B15", "../etc", 0, -114, {}},
        {"rtopen", "0B15", "20240602", 0, 0, {}},
        {"read", {}, {}, 0, 8, "RA7ddd"},
        {"skip", {}, {}, 0, 0, {}}, // no -1 for the skipped file
        {"read", {}, {}, 0, 0, {}},
        {"close", {}, {}, 0, 0, {}},
        {"open", "RCOV", "20240515000000", 2, 0, {}},
        {"init", kSid, {}, 0, 0, {}}, // resets the open session
        {"read", {}, {}, 0, -203, {}},
    });
    // The session added the CH file to the list of fetched files, so a later open would not count
    // it as a download.
    EXPECT_TRUE(ReadFile(root.Path("stored/RCOV/downloaded.lst")).contains("20240601110000_CH.txt\r\n"));
}

TEST(DataLinkStandIn, OpenReportsCountsStampAndSizes) {
    StandIn root;
    root.Put("stored/DIFF/20240601100000_A.txt", QByteArray(1500, 'x') + "\r\n");
    root.Put("stored/DIFF/20240601090000_B.txt", "SE1\r\n");
    auto link = DataLink::CreateNVLink();
    ASSERT_EQ(link->NVInit("DI702169/VO350716/Hanarei/Ver.1.0.2"), 0);
    int reads = 0, downloads = 0;
    QString stamp;
    ASSERT_EQ(link->NVOpen("DIFF", "20240601000000", 3, reads, downloads, stamp), 0);
    EXPECT_EQ(reads, 2);
    // There is no list of fetched files here, so both files count as downloads.
    EXPECT_EQ(downloads, 2);
    // The stamp is the time of the newest file chosen, which a caller can pass as the next start
    // time.
    EXPECT_EQ(stamp, "20240601100000");
    EXPECT_EQ(link->TotalDataSize(), 2); // 1507 bytes: thousands, rounded up
    QByteArray rec;
    int size = 110000;
    QString name;
    EXPECT_EQ(link->NVRead(rec, size, name), 5);
    // Files are read in the order of the times in their names, so B of 09:00 comes before A of
    // 10:00 although it was written second.
    EXPECT_EQ(name, "20240601090000_B.txt");
    EXPECT_EQ(link->SkipFile(), 0); // the rest of B
    EXPECT_EQ(link->FileDataSize(), 5);
    EXPECT_EQ(link->NVRead(rec, size, name), 1502); // size passed in is the last length
    EXPECT_EQ(link->NVRead(rec, size, name), -1);
    // The size belongs to the file being read: 1500 bytes and the two of the line end make 1502.
    EXPECT_EQ(link->FileDataSize(), 1502);
    EXPECT_EQ(link->NVRead(rec, size, name), 0);
}

TEST(DataLinkStandIn, DownloadPacingAnswersStillDownloading) {
    // With a step of 1, each question for the downloaded count lets one more file arrive.
    StandIn root("[download]\r\nstep=1\r\n");
    root.Put("stored/DIFF/20240601100000_A.txt", "RA1\r\n");
    root.Put("stored/DIFF/20240601110000_B.txt", "SE1\r\n");
    auto link = DataLink::CreateNVLink();
    ASSERT_EQ(link->NVInit("sid"), 0);
    int reads = 0, downloads = 0;
    QString stamp;
    ASSERT_EQ(link->NVOpen("DIFF", "00000000000000", 3, reads, downloads, stamp), 0);
    ASSERT_EQ(downloads, 2);
    QByteArray rec;
    int size = 110000;
    QString name;
    // No count was asked for yet, so the first file is not there and the read answers -3. After
    // one query it can be read to its end, and the second file answers -3 again until the next
    // query.
    EXPECT_EQ(link->NVRead(rec, size, name), -3);
    EXPECT_EQ(link->QueryDownloadedCount(), 1);
    EXPECT_EQ(link->NVRead(rec, size, name), 5);
    EXPECT_EQ(link->NVRead(rec, size, name), -1);
    EXPECT_EQ(link->NVRead(rec, size, name), -3);
    EXPECT_EQ(link->QueryDownloadedCount(), 2);
    // The count stops at the two files of this open, however often it is asked.
    EXPECT_EQ(link->QueryDownloadedCount(), 2);
    EXPECT_EQ(link->NVRead(rec, size, name), 5);
}

TEST(DataLinkStandIn, FaultScriptAnswersOrThrowsAtTheNthCall) {
    // A rule names an operation, optionally a filter after a colon and a call number after "@",
    // and then the code to answer or "throw". The last rule has no valid number and must be
    // reported as a problem, not applied.
    StandIn root("[faults]\r\n"
                 "; maintenance on the second trial open\r\n"
                 "JVOpen:RCOV@2 = -504\r\n"
                 "JVRead@2 = throw\r\n"
                 "JVRTOpen:20240602 = -1\r\n"
                 "Bogus@x = 1\r\n");
    root.Put("stored/RCOV/20240601100000_KS.txt", "KS1\r\nKS2\r\n");
    root.Put("rt/0B15/20240602.txt", "RA1\r\n");
    auto link = DataLink::CreateJVLink();
    ASSERT_EQ(link->JVInit(kSid), 0);
    int reads = 0, downloads = 0;
    QString stamp;
    EXPECT_EQ(link->JVOpen("RCOV", "00000000000000", 2, reads, downloads, stamp), 0);
    EXPECT_EQ(link->JVClose(), 0);
    // The rule strikes at the second open only. The first open succeeded before it, and the third
    // one below succeeds again.
    EXPECT_EQ(link->JVOpen("RCOV", "00000000000000", 2, reads, downloads, stamp), -504);
    // The first open had set the count above zero. A refused one must clear it, so that a caller
    // does not go on with old numbers.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(link->JVOpen("RCOV", "00000000000000", 2, reads, downloads, stamp), 0); // nothing opened before
    QByteArray rec;
    int size = 110000;
    QString name;
    EXPECT_GT(link->JVRead(rec, size, name), 0);
    // The first read gave KS1 and the second throws. The third below still gets KS2.
    EXPECT_THROW(link->JVRead(rec, size, name), LinkError);
    EXPECT_GT(link->JVRead(rec, size, name), 0); // the throw consumed nothing
    EXPECT_EQ(link->JVClose(), 0);
    // Here the filter matches the key of the call, the day, and not the kind of data. The file
    // exists, so the -1 comes from the rule.
    EXPECT_EQ(link->JVRTOpen("0B15", "20240602"), -1);

    // Starts at a value the hook does not produce, so the 0 below proves that the hook ran.
    int shown = 99;
    DataLink::SetPropertyDialogHook([&](const TLinkPropertyInfo &info) {
        EXPECT_TRUE(info.problems.join("").contains("Bogus@x"));
        return shown = 0;
    });
    EXPECT_EQ(link->ShowPropertyDialog(), 0);
    EXPECT_EQ(shown, 0);
    DataLink::SetPropertyDialogHook(nullptr);
    // Without a hook there is no window to show, and the call says so with -1.
    EXPECT_EQ(link->ShowPropertyDialog(), -1);
}

TEST(DataLinkStandIn, PropertyDialogShowsRootAndVersionThroughTheSeam) {
    StandIn root("[link]\r\nversion=0300\r\n");
    // Makes the real window answer the hook. The recorder then closes it with the result set in
    // modalResult, so nobody has to press a button.
    TLinkPropertyDialog::Install();
    TestSupport::ResetDialogs();
    auto link = DataLink::CreateJVLink();
    TestSupport::Dialogs().modalResult = QDialog::Accepted;
    EXPECT_EQ(link->ShowPropertyDialog(), 0);
    TestSupport::Dialogs().modalResult = QDialog::Rejected;
    // Cancelling answers -2, which a caller can tell from -1 for no window at all.
    EXPECT_EQ(link->ShowPropertyDialog(), -2);
    EXPECT_EQ(TestSupport::Dialogs().modals, QStringList({"dlgLinkProperty", "dlgLinkProperty"}));
    // Built by hand and passed to the window directly, because a window shown through the hook is
    // gone before its labels can be read.
    TLinkPropertyInfo info{"JVDTLab.JVLink", root.Path(""), "0300", 0, {}};
    TLinkPropertyDialog dialog(info);
    EXPECT_EQ(dialog.findChild<QLabel *>("lblVersion")->text(), "0300");
    EXPECT_EQ(dialog.findChild<QLabel *>("lblRoot")->text(), root.Path(""));
    DataLink::SetPropertyDialogHook(nullptr);
}

TEST(DataLinkStandIn, SilksPictures) {
    StandIn root;
    QTemporaryDir out;
    auto link = DataLink::CreateJVLink();
    const QString path = out.filePath("FukuImage/f.bmp");
    // Colour words made of blanks name no silks. The call answers -1 and, as checked below, leaves
    // no file behind.
    EXPECT_EQ(link->SaveFukuBitmap("   ", path), -1);
    EXPECT_EQ(link->SaveFukuBitmap("\x81\x40", path), -1); // an ideographic blank
    EXPECT_FALSE(QFile::exists(path));
    const QByteArray colour = "\x8d\x95\x81\x45\x94\x92\x8e\x4f"; // CP932 colour words
    // The FukuImage folder was not made by the test, so a successful save has to create it. A
    // bitmap file starts with the letters BM.
    EXPECT_EQ(link->SaveFukuBitmap(colour + "  ", out.filePath("FukuImage/a.bmp")), 0);
    EXPECT_TRUE(ReadFile(out.filePath("FukuImage/a.bmp")).startsWith("BM"));
    // A picture stored under the name derived from the colour words is copied as it is, in place
    // of a drawn one.
    root.Put("silks/" + LinkFiles::SilksFileName(colour), "BMown");
    EXPECT_EQ(link->SaveFukuBitmap(colour, out.filePath("b.bmp")), 0);
    EXPECT_EQ(ReadFile(out.filePath("b.bmp")), "BMown");
}

// Builds one bet line of 90 characters: 11 for the leading digit, date, racecourse, race and two
// single digits, then three groups of 24 with one place per horse, then 7 for the stake. The
// groups mark horse 3 and horse 12 and leave the last empty. Another leading digit than 0 makes
// the line malformed.
QByteArray BetLine(int stake, char first = '0') {
    QByteArray line = first + QByteArray("0602") + "44" + "11" + "7" + "0";
    line += QByteArray("001") + QByteArray(21, '0'); // horse 3
    line += QByteArray(11, '0') + "1" + QByteArray(12, '0'); // horse 12
    line += QByteArray(24, '0');
    // The stake counts in units of 100 yen: 3 becomes "00003" and "00", read as 300 yen. It must
    // stay below 100,000 units, or the line grows longer than 90 characters.
    line += QByteArray::number(stake).rightJustified(5, '0') + "00";
    return line;
}

TEST(DataLinkRakuten, LoginVoteMarksLogAndDeposit) {
    TestSupport::ExpectMessages(); // the deposit window's messages
    // Answers in place of the window with the amount offered and the right PIN, so Deposit
    // succeeds without a user.
    DataLink::SetDepositDialogHook([](const TRakutenDepositRequest &request) {
        return std::optional<TRakutenDepositAnswer>({QString::number(request.proposed), QStringLiteral("4321")});
    });
    // The accounts file may hold the password as a SHA-256 value behind "sha256:". Other tests
    // here store it as plain text, so both forms are covered.
    const QByteArray hash = QCryptographicHash::hash("s3cret-pw", QCryptographicHash::Sha256).toHex();
    StandIn root;
    root.Put("rakuten/accounts.ini", "[user01]\r\npassword=sha256:" + hash + "\r\npin=4321\r\n");
    root.Put("rakuten/balance.ini", "[user01]\r\nlimit=1000\r\ncount=2\r\ndeposit=5000\r\n");
    auto link = DataLink::CreateNVLink();
    int amount = -1, count = -1, limit = -1;
    QString marks;
    const QString three = QString::fromLatin1(BetLine(3) + BetLine(0) + BetLine(8));

    // Before a login a vote answers -10100, even with the right PIN.
    EXPECT_EQ(link->Vote("4321", three, 0, amount, count, limit, marks), -10100);
    EXPECT_EQ(link->Login("user01", "wrong"), -301);
    // An unknown user gets the same code as a wrong password, so the answer does not tell which of
    // the two was wrong.
    EXPECT_EQ(link->Login("nobody", "s3cret-pw"), -301);
    EXPECT_EQ(link->Login("user01", "s3cret-pw"), 0);
    // A second login while logged in is refused with -202 and does not end the first.
    EXPECT_EQ(link->Login("user01", "s3cret-pw"), -202);
    // The login stands, but the PIN is checked for each vote on its own.
    EXPECT_EQ(link->Vote("1111", three, 0, amount, count, limit, marks), -10300);

    struct BadText { const char *why; QString text; };
    // A batch is 1 to 50 lines of 90 characters in ASCII. The last case is 89 + 1 = 90 characters
    // long, so its length is right and the one foreign character is what refuses it.
    const BadText bad[] = {
        {"empty", QString()},
        {"89 characters", QString::fromLatin1(BetLine(1).left(89))},
        {"51 lines", QString::fromLatin1(BetLine(1).repeated(51))},
        {"not ASCII", QString::fromLatin1(BetLine(1).left(89)) + QChar(0x3042)},
    };
    for (const BadText &b : bad) {
        SCOPED_TRACE(b.why);
        EXPECT_EQ(link->Vote("4321", b.text, 0, amount, count, limit, marks), -10400);
        EXPECT_EQ(amount, 0);
    }

    // 300 yen placed; a line without stake refused; 800 yen over the 700 left refused.
    EXPECT_EQ(link->Vote("4321", three, 0, amount, count, limit, marks), 0);
    // One digit per line, 0 for placed and 1 for refused. The lines are judged in turn against
    // what is left: 1000 - 300 = 700, which is too little for the 800 yen of the third.
    EXPECT_EQ(marks, "011");
    EXPECT_EQ(amount, 300);
    EXPECT_EQ(limit, 700);
    // The call used one of the two votes in the balance file, however many lines it carried.
    EXPECT_EQ(count, 1);
    const QList<QByteArray> log = ReadFile(root.Path("rakuten/votes.log")).split('\n');
    // Only the placed line is logged. Splitting behind its line end leaves one empty piece, which
    // makes two.
    ASSERT_EQ(log.size(), 2); // one line and the empty rest
    EXPECT_TRUE(log.at(0).endsWith(",user01," + BetLine(3) + "\r"));

    // Nothing placeable: -10800 with amount 0; a malformed line ("1" first) is refused too.
    EXPECT_EQ(link->Vote("4321", QString::fromLatin1(BetLine(8) + BetLine(1, '1')), 0, amount, count, limit, marks),
              -10800);
    EXPECT_EQ(amount, 0);
    EXPECT_EQ(marks, "11");

    EXPECT_EQ(link->Deposit(), 0);
    EXPECT_EQ(link->Vote("4321", QString::fromLatin1(BetLine(8)), 0, amount, count, limit, marks), 0);
    // The deposit raised the limit from 700 to 5700, and the vote took 800 of it.
    EXPECT_EQ(limit, 700 + 5000 - 800);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(link->Vote("4321", QString::fromLatin1(BetLine(1)), 0, amount, count, limit, marks), -10800); // count used up
    EXPECT_EQ(link->Logout(), 0);
    // The first logout ended the session, so there is nothing left to end; the deposit below then
    // fails for want of a login.
    EXPECT_EQ(link->Logout(), -1);
    EXPECT_EQ(link->Deposit(), -10100);

    // The stand-in wrote neither the password nor the PIN anywhere.
    for (const char *file : {"rakuten/balance.ini", "rakuten/votes.log"}) {
        // Both files are written by the calls above. Neither secret may turn up in them, not even
        // as part of a longer line.
        const QByteArray bytes = ReadFile(root.Path(file));
        EXPECT_FALSE(bytes.contains("s3cret-pw")) << file;
        EXPECT_FALSE(bytes.contains("4321")) << file;
    }    DataLink::SetDepositDialogHook(nullptr);
}

// A bet line of the race (two digits) on June 2 at racecourse 44 with the stake in units.
QByteArray RaceLine(const char *race, int stake) {
    QByteArray line = BetLine(stake);
    // The race number stands at offset 7, behind the leading digit (1), the date (4) and the
    // racecourse (2).
    line.replace(7, 2, race);
    return line;
}

// A race record of the race-information files: date, racecourse, race number, post time.
QByteArray RaceRecord(const QByteArray &ymd, const QByteArray &course, const QByteArray &race, const QByteArray &post) {
    // Starts from 1270 blanks and writes the fields at fixed offsets, so the line end brings the
    // record to 1272 bytes. The values must have exactly the lengths replaced (8, 2, 2 and 4), or
    // the later fields shift.
    QByteArray rec(1270, ' ');
    rec.replace(0, 3, "RA2");
    rec.replace(11, 8, ymd);
    rec.replace(19, 2, course);
    rec.replace(25, 2, race);
    rec.replace(873, 4, post);
    return rec + "\r\n";
}

TEST(DataLinkRakuten, SalesOfARaceStopAtItsPostTime) {
    struct Case {
        const char *what;
        QDateTime now;
        QByteArray records; // of the race-information file
        QByteArray ymd;     // that file's day
        QByteArray lines;
        int code;
        const char *marks;
        int amount;
    };
    // The time that "now" has in most cases. Post times of 1459, 1500 and 1501 lie just before, on
    // and just after it.
    const QDateTime at1500(QDate(2026, 6, 2), QTime(15, 0));
    const QByteArray day = "20260602";
    // A race is closed from its post time on, so 15:00 is refused at 15:00 and 15:01 is not. One
    // closed race refuses the whole batch: each line is marked 1 and nothing is paid. A race is
    // only judged by a record with a post time, and the last record of a race counts. Bet lines
    // carry no year, so "1231" seen on 1 January 2027 has to mean 31 December 2026.
    const Case cases[] = {
        {"every race still open", at1500, RaceRecord(day, "44", "11", "1501"), day, RaceLine("11", 3) + RaceLine("11", 2), 0, "00", 500},
        {"the post time is now", at1500, RaceRecord(day, "44", "11", "1500"), day, RaceLine("11", 3), -10810, "1", 0},
        {"one race of the batch started", at1500, RaceRecord(day, "44", "11", "1501") + RaceRecord(day, "44", "10", "1459"),
         day, RaceLine("11", 3) + RaceLine("10", 2), -10810, "11", 0},
        {"a line without a stake before a bet on a race that started", at1500, RaceRecord(day, "44", "11", "1459"), day,
         RaceLine("11", 0) + RaceLine("11", 3), -10810, "11", 0},
        {"a later record of the race moves its post time", at1500,
         RaceRecord(day, "44", "11", "1530") + RaceRecord(day, "44", "11", "1450"), day, RaceLine("11", 3), -10810, "1", 0},
        {"a race without a record is not judged", at1500, RaceRecord(day, "44", "10", "1459"), day, RaceLine("11", 3), 0, "0", 300},
        {"a record without a post time is not judged", at1500, RaceRecord(day, "44", "11", "    "), day, RaceLine("11", 3), 0, "0", 300},
        {"a race of yesterday seen just after midnight", QDateTime(QDate(2026, 6, 3), QTime(0, 10)),
         RaceRecord(day, "44", "11", "2350"), day, RaceLine("11", 3), -10810, "1", 0},
        {"a December race seen on New Year's Day", QDateTime(QDate(2027, 1, 1), QTime(0, 10)),
         RaceRecord("20261231", "44", "11", "2350"), "20261231", RaceLine("11", 3).replace(1, 4, "1231"), -10810, "1", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StandIn root;
        root.Put("rakuten/accounts.ini", "[user01]\r\npassword=pw\r\npin=4321\r\n");
        root.Put("rakuten/balance.ini", "[user01]\r\nlimit=1000\r\ncount=10\r\n");
        root.Put("rt/0B15/" + QString::fromLatin1(c.ymd) + ".txt", c.records);
        // Fixes the clock before the link is used, so the result does not depend on when the test
        // runs.
        Clock::SetNow(c.now);
        auto link = DataLink::CreateNVLink();
        ASSERT_EQ(link->Login("user01", "pw"), 0);
        int amount = -1, count = -1, limit = -1;
        QString marks;
        EXPECT_EQ(link->Vote("4321", QString::fromLatin1(c.lines), 0, amount, count, limit, marks), c.code);
        EXPECT_EQ(marks, QString::fromLatin1(c.marks));
        EXPECT_EQ(amount, c.amount);
        EXPECT_EQ(limit, 1000 - c.amount);
        // A refused batch is bought nowhere: nothing in the service's log.
        EXPECT_EQ(ReadFile(root.Path("rakuten/votes.log")).count('\n'), c.code == 0 ? c.lines.size() / 90 : 0);
    }
    // The clock is shared by the whole process; an invalid time takes the fixed one away for the
    // tests that follow.
    Clock::SetNow(QDateTime());
}

TEST(DataLinkRakuten, DepositWindowAddsTheTypedAmountOnlyWithThePin) {
    TestSupport::ExpectMessages();
    struct Case {
        const char *what;
        std::optional<TRakutenDepositAnswer> answer; // nullopt: cancelled
        bool balanceIsAFolder;                        // balance.ini cannot be written
        int code;
        // A value of -1 skips the check, for the case in which there is no balance file to read.
        qint64 limit; // afterwards
        const char *message; // part of the one message box; nullptr: none
    };
    // The amount must be a whole number from 1 to 1,000,000, so 1000000 passes and 1000001 does
    // not. Blanks around it are accepted, a comma inside is not. With the 1000 already there, 5000
    // gives 6000 and 1000000 gives 1001000.
    const Case cases[] = {
        {"OK with the offered amount", TRakutenDepositAnswer{"5000", "4321"}, false, 0, 6000, "5,000円を入金しました。購入限度額は6,000円です。"},
        {"OK with a typed amount", TRakutenDepositAnswer{" 1000000 ", "4321"}, false, 0, 1001000, "1,000,000円を入金しました"},
        {"cancel", std::nullopt, false, -10200, 1000, nullptr},
        {"a wrong PIN", TRakutenDepositAnswer{"5000", "1234"}, false, -10300, 1000, "暗証番号が正しくありません"},
        {"an empty PIN", TRakutenDepositAnswer{"5000", ""}, false, -10300, 1000, "暗証番号が正しくありません"},
        {"no amount", TRakutenDepositAnswer{"0", "4321"}, false, -10400, 1000, "入金額は1円から1,000,000円まで"},
        {"an amount over the most", TRakutenDepositAnswer{"1000001", "4321"}, false, -10400, 1000, "入金額は"},
        {"an amount that is not a number", TRakutenDepositAnswer{"5,000", "4321"}, false, -10400, 1000, "入金額は"},
        {"a negative amount", TRakutenDepositAnswer{"-5000", "4321"}, false, -10400, 1000, "入金額は"},
        {"the balance cannot be written", TRakutenDepositAnswer{"5000", "4321"}, true, -10500, -1, "入金を記録できませんでした"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StandIn root;
        root.Put("rakuten/accounts.ini", "[user01]\r\npassword=pw\r\npin=4321\r\n");
        // A folder with the name of the file makes writing fail, which works without changing any
        // access rights.
        if (c.balanceIsAFolder)
            QDir().mkpath(root.Path("rakuten/balance.ini"));
        else
            root.Put("rakuten/balance.ini", "[user01]\r\nlimit=1000\r\ndeposit=5000\r\n");
        QList<TRakutenDepositRequest> shown;
        DataLink::SetDepositDialogHook([&](const TRakutenDepositRequest &request) {
            shown.append(request);
            return c.answer;
        });
        TestSupport::ResetDialogs();
        auto link = DataLink::CreateNVLink();
        ASSERT_EQ(link->Login("user01", "pw"), 0);
        EXPECT_EQ(link->Deposit(), c.code);
        // The window must be asked exactly once, also when the answer turns out to be invalid.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.at(0).userId, "user01");
        if (c.limit >= 0) {
            int amount = 0, count = 0, limit = 0;
            QString marks;
            // A line without a stake places nothing, but the call still fills in the current
            // limit. The test uses it to read the balance through the link, and so ignores the
            // code.
            link->Vote("4321", QString::fromLatin1(BetLine(0)), 0, amount, count, limit, marks);
            EXPECT_EQ(limit, c.limit);
        }
        const auto &messages = TestSupport::Dialogs().messages;
        // A cancelled window is the user's own choice and gets no message; the other cases get
        // one.
        ASSERT_EQ(messages.size(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_TRUE(messages.at(0).text.contains(QString::fromUtf8(c.message))) << messages.at(0).text.toStdString();
            // Success informs, a wrong entry warns, and a balance that could not be written is an
            // error.
            EXPECT_EQ(messages.at(0).icon, c.code == 0 ? QMessageBox::Information : c.code == -10500 ? QMessageBox::Critical
                                                                                                    : QMessageBox::Warning);
            EXPECT_FALSE(messages.at(0).text.contains("4321"));
        }
    }

    // Without a window, and without a login, nothing moves; the user is told of the login.
    StandIn root;
    root.Put("rakuten/accounts.ini", "[user01]\r\npassword=pw\r\npin=4321\r\n");
    root.Put("rakuten/balance.ini", "[user01]\r\nlimit=1000\r\n");
    DataLink::SetDepositDialogHook(nullptr);
    TestSupport::ResetDialogs();
    auto link = DataLink::CreateNVLink();
    // The login is checked before the window is looked for, so the answer is -10100 although no
    // hook is set either.
    EXPECT_EQ(link->Deposit(), -10100);
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_TRUE(TestSupport::Dialogs().messages.at(0).text.contains("ログインしていない"));
    ASSERT_EQ(link->Login("user01", "pw"), 0);
    EXPECT_EQ(link->Deposit(), -10200);
    // Compared byte for byte: the refused calls did not even rewrite the file.
    EXPECT_EQ(ReadFile(root.Path("rakuten/balance.ini")), "[user01]\r\nlimit=1000\r\n");
}

// The stand-in's own window as the user meets it: the offered amount, the PIN typed, OK
// pressed where it is drawn; cancel leaves the balance as it was.
TEST(DataLinkRakuten, DepositWindowTypedAndConfirmedWithTheMouse) {
    TestSupport::ExpectMessages();
    StandIn root;
    root.Put("rakuten/accounts.ini", "[user01]\r\npassword=pw\r\npin=4321\r\n");
    root.Put("rakuten/balance.ini", "[user01]\r\nlimit=1000\r\ndeposit=3000\r\n");
    TRakutenDepositDialog::Install();
    auto link = DataLink::CreateNVLink();
    ASSERT_EQ(link->Login("user01", "pw"), 0);
    // Cancel comes first, while the limit is still 1000; OK then raises it for good. Each round
    // checks its own result on the same account.
    for (const QDialogButtonBox::StandardButton pressed : {QDialogButtonBox::Cancel, QDialogButtonBox::Ok}) {
        QString offered;
        ::Dialogs::SetModalHandler([&](QDialog *dialog) {
            // The handler takes the place of the modal loop, so it has to show the window itself.
            // A click at the button's centre needs a window that is laid out.
            dialog->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            auto *amount = dialog->findChild<QLineEdit *>("edtAmount");
            auto *pin = dialog->findChild<QLineEdit *>("edtPin");
            auto *buttons = dialog->findChild<QDialogButtonBox *>("btnBox");
            // Without one of the fields the handler answers as if cancelled. The checks below then
            // fail, and no null pointer is used.
            if (!amount || !pin || !buttons)
                return int(QDialog::Rejected);
            offered = amount->text();
            EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
            QTest::keyClicks(pin, "4321");
            QPushButton *button = buttons->button(pressed);
            EXPECT_GT(button->height(), 0);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            // The click on the button has closed the window by now, and its result tells Deposit
            // which button it was.
            return dialog->result();
        });
        TestSupport::ResetDialogs();
        EXPECT_EQ(link->Deposit(), pressed == QDialogButtonBox::Ok ? 0 : -10200);
        // The amount offered is the deposit value of the balance file, put into the field before
        // the user types.
        EXPECT_EQ(offered, "3000");
        int amount = 0, count = 0, limit = 0;
        QString marks;
        link->Vote("4321", QString::fromLatin1(BetLine(0)), 0, amount, count, limit, marks);
        // OK adds the 3000 offered to the 1000 there; Cancel leaves 1000.
        EXPECT_EQ(limit, pressed == QDialogButtonBox::Ok ? 4000 : 1000);
        EXPECT_EQ(TestSupport::Dialogs().messages.size(), pressed == QDialogButtonBox::Ok ? 1 : 0);
    }
    // The handler set above refers to variables of this test, so it must be replaced before a
    // later test opens a window.
    TestSupport::InstallDefaultDialogHandlers();
    DataLink::SetDepositDialogHook(nullptr);
}

TEST(DataLinkFiles, SplitRecordsAndFaultRules) {
    EXPECT_TRUE(LinkFiles::SplitRecords("").isEmpty());
    // Blank lines are dropped, a bare line feed becomes carriage return and line feed, and a last
    // line without an end receives one.
    EXPECT_EQ(LinkFiles::SplitRecords("A\r\n\r\nB\nC"), QList<QByteArray>({"A\r\n", "B\r\n", "C\r\n"}));

    struct Case { const char *key, *value; bool ok; const char *op, *filter; int nth, code; bool raise; };
    // Calls count from 1, so "@0" is refused, while an nth of 0 in a parsed rule means that no
    // call was named. A colon without a filter and a value that is neither a number nor "throw"
    // are refused as well.
    const Case cases[] = {
        {"JVOpen:RCOV@1", "-504", true, "JVOpen", "RCOV", 1, -504, false},
        {"NVRead@2", "-3", true, "NVRead", "", 2, -3, false},
        {"Vote", "throw", true, "Vote", "", 0, 0, true},
        {"JVOpen@0", "-1", false, "", "", 0, 0, false},
        {"JVOpen:", "-1", false, "", "", 0, 0, false},
        {"JVOpen", "soon", false, "", "", 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const auto rule = LinkFiles::ParseFaultRule(c.key, c.value);
        ASSERT_EQ(rule.has_value(), c.ok);
        // A refused rule holds no value, so there are no fields to compare.
        if (!rule)
            continue;
        EXPECT_EQ(rule->operation, c.op);
        EXPECT_EQ(rule->filter, c.filter);
        EXPECT_EQ(rule->nth, c.nth);
        EXPECT_EQ(rule->code, c.code);
        EXPECT_EQ(rule->raise, c.raise);
    }
}

TEST(FakeLink, ScriptsAnswersRecordsCallsAndStandsInForCreation) {
    TestSupport::TFakeLink fake;
    fake.AddFile("RCOV", "20240601100000", "KS", {"KS1a", "KS1b"}, false);
    // These answers are used up in order. The third call below finds none left and gets the count
    // of the fake itself, 1.
    fake.Answers("QueryDownloadedCount", {0, -502});
    fake.ThrowAt("JVRead", 2);
    // The first component is installed and the second is not, so creating the second must throw
    // although the factory is in place.
    fake.SetInstalled(true, false);
    fake.InstallAsFactory();
    EXPECT_THROW(DataLink::CreateNVLink(), LinkError);
    auto link = DataLink::CreateJVLink();
    ASSERT_EQ(link->JVInit("sid"), 0);
    int reads = 0, downloads = 0;
    QString stamp;
    ASSERT_EQ(link->JVOpen("RCOV", "00000000000000", 2, reads, downloads, stamp), 0);
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(link->QueryDownloadedCount(), 0);
    EXPECT_EQ(link->QueryDownloadedCount(), -502);
    EXPECT_EQ(link->QueryDownloadedCount(), 1);
    QByteArray rec;
    int size = 110000;
    QString name;
    // The fake adds the line end to the record it was given: 4 + 2 = 6 bytes.
    EXPECT_EQ(link->JVRead(rec, size, name), 6);
    EXPECT_EQ(rec, "KS1a\r\n");
    EXPECT_THROW(link->JVRead(rec, size, name), LinkError);
    // The log keeps the arguments of a call, and for the query the kind of data that was open.
    EXPECT_EQ(fake.Calls().mid(0, 3), QStringList({"JVInit(sid)", "JVOpen(RCOV,00000000000000,2)",
                                                   "QueryDownloadedCount(RCOV)"}));
    // The read that threw is counted as well as the one that answered.
    EXPECT_EQ(fake.CallCount("JVRead"), 2);

    TestSupport::TFakeLink betting;
    betting.AddAccount("u", "pw", "9999", 500);
    // Asks the second fake for its link directly, so the factory installed by the first one plays
    // no part here.
    auto nv = betting.CreateNVLink();
    // Scripts the next vote: a code, the amount placed and the marks come back as given, whatever
    // the lines say.
    betting.QueueVote({-10900, 200, 3, 300, "01"});
    int amount = 0, count = 0, limit = 0;
    QString marks;
    ASSERT_EQ(nv->Login("u", "pw"), 0);
    EXPECT_EQ(nv->Vote("9999", QString::fromLatin1(BetLine(2) + BetLine(2)), 0, amount, count, limit, marks), -10900);
    EXPECT_EQ(amount, 200);
    EXPECT_EQ(marks, "01");
    EXPECT_EQ(nv->Vote("9999", QString::fromLatin1(BetLine(2)), 0, amount, count, limit, marks), 0);
    // The scripted answer left the fake's account alone. The second vote is worked out normally:
    // 500 - 200 = 300, with its single line in the list of placed bets.
    EXPECT_EQ(betting.Balance("u").limit, 300);
    EXPECT_EQ(betting.Placed(), QList<QByteArray>({BetLine(2)}));
    EXPECT_EQ(betting.LastPin(), "9999");
    EXPECT_FALSE(betting.Calls().join(" ").contains("pw"));
}

} // namespace
