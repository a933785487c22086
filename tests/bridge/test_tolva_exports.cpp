// libtolva.so through its exports only, as another program uses it: the record-count and
// list checks, the out values left or cleared, the name and caption copies, a confirmed page
// sent once, an overlapping call refused, a call from another thread, an unknown window and
// a data folder that cannot be written each refused with -999, and exactly the published
// names visible.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/UnitIpatFunction.h"
#include "bridge/tolva.h"
#include "tests/bridge/support/BridgeSite.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiClick.h"

namespace {

using TestSupport::BetRecords;
using TestSupport::TBridgeSite;

// Differs from 0, so an out value the call never wrote can be told from one it cleared.
constexpr int32_t kUntouched = 77;

// The four out values a bet export writes through pointers. Refusals come in two kinds: IPATBet
// with a bad record count (-4) leaves the values as the caller had them, while a refused list
// (-2004, -2900, -900) sets them to zero. Each new Outs starts at the marker so that either result
// is visible.
struct Outs {
    int32_t total = kUntouched, remainCount = kUntouched, result3 = kUntouched, remainAmount = kUntouched;
    bool Untouched() const {
        return total == kUntouched && remainCount == kUntouched && result3 == kUntouched && remainAmount == kUntouched;
    }
    bool Zero() const { return total == 0 && remainCount == 0 && result3 == 0 && remainAmount == 0; }
};

// Takes ownership of a string the library allocated: it is copied, then released with free(), so
// the caller must not use the pointer again. Null becomes "<null>", which keeps "no string" apart
// from an empty one.
QString Caption(char16_t *wide) {
    const QString text = wide ? QString::fromUtf16(wide) : QStringLiteral("<null>");
    std::free(wide);
    return text;
}

class ExportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The library keeps its own clock: the same fixed time as the site's fixture.
        qputenv("HANAREI_NOW", "2026-12-19 10:00:00");
    }
    // A fatal failure here makes gtest skip the test body, so no export is called without a
    // working site.
    void SetUp() override { ASSERT_TRUE(env_.IsValid()); }

    // Passes the records to IPATBet as one unseparated UTF-16 string. The account's byte arrays
    // are named locals because the export receives bare pointers into them, which must stay valid
    // until it returns.
    int32_t IpatBet(const QString &bets, int32_t mode, Outs &o, char16_t **marks, void *wnd = nullptr) {
        const TIpatAccount a = env_.Site().Account();
        const QByteArray id = a.inetId.toLatin1(), no = a.subscriberNo.toLatin1(), pin = a.pin.toLatin1(),
                         pars = a.pars.toLatin1();
        return ::IPATBet(wnd, id.constData(), no.constData(), pin.constData(), pars.constData(),
                         reinterpret_cast<const char16_t *>(bets.utf16()), mode, &o.total, &o.remainCount, &o.result3,
                         &o.remainAmount, marks);
    }
    // The same account and out values, but the bets go as one comma-separated byte string and no
    // marks come back. toLatin1 turns a character outside Latin-1 into '?', so tests of such
    // characters go through IpatBet instead.
    int32_t ExecBetStr(const QString &bets, int32_t mode, Outs &o) {
        const TIpatAccount a = env_.Site().Account();
        const QByteArray id = a.inetId.toLatin1(), no = a.subscriberNo.toLatin1(), pin = a.pin.toLatin1(),
                         pars = a.pars.toLatin1(), text = bets.toLatin1();
        return ::IPATDLLExecBetStr(nullptr, id.constData(), no.constData(), pin.constData(), pars.constData(),
                                   text.constData(), mode, &o.total, &o.remainCount, &o.result3, &o.remainAmount);
    }
    int Sends() { return int(env_.Site().RequestsTo("/pw_070_i.cgi").size()); }
    // Joins the text of the logs directly inside the folder; a missing folder gives an empty
    // string. The iterator promises no file order, so callers should count or search and not
    // compare the whole text.
    QString VoteLogs() {
        QString all;
        QDirIterator it(env_.AppDir() + "/TohyoLog", {"ipat*.log"}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromLatin1(f.readAll());
        }
        return all;
    }

    TBridgeSite env_;
};

TEST_F(ExportsTest, IpatBetTakesWholeRecordsUpToFifty) {
    // One record is 72 characters, so this is 50 x 72 = 3,600 characters.
    const QString fifty = BetRecords(50).join(QString());
    struct Case {
        const char *name;
        QString bets;
        int32_t code; // 0: placed in automatic mode
        int marks;
    };
    // The count is the length divided by 72, rounded down, and 1 to 50 is accepted: 3,671 gives 50
    // with 71 characters left over, 3,672 gives 51, and 71 gives 0.
    const Case cases[] = {
        {"3,600 characters: 50 records", fifty, 0, 50},
        {"3,671 characters: the partial record is dropped", fifty + fifty.left(71), 0, 50},
        {"3,672 characters: 51 records", fifty + fifty.left(72), -4, -1},
        {"71 characters: no record", fifty.left(71), -4, -1},
        {"empty", QString(), -4, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env_.Site().ClearRequests();
        Outs o;
        // A non-null value that is not a string: finding nullptr afterwards proves the call wrote
        // it. It must never reach Caption(), which would free a stack address.
        char16_t *marks = reinterpret_cast<char16_t *>(&o); // whatever the caller held
        const int32_t code = IpatBet(c.bets, 1, o, &marks);
        EXPECT_EQ(code, c.code);
        // Even on this refusal marks is cleared, although the four numbers are left alone.
        if (c.code == -4) {
            EXPECT_TRUE(o.Untouched());
            EXPECT_EQ(marks, nullptr);
            EXPECT_EQ(Sends(), 0);
            EXPECT_TRUE(env_.Site().Requests().isEmpty());
            continue;
        }
        const QString text = Caption(marks);
        // One '0' for each bet taken, so the length of the text shows how many records were read.
        EXPECT_EQ(text, QString(c.marks, '0'));
        EXPECT_EQ(Sends(), 1);
        EXPECT_GT(o.total, 0);
        EXPECT_EQ(o.result3, 0);
        // IPATBet writes no vote log.
        EXPECT_TRUE(VoteLogs().isEmpty());
    }
}

TEST_F(ExportsTest, ExecBetStrChecksItsListBeforeAnything) {
    const QString record = BetRecords(1).at(0);
    // One more than the 2,700 items a list may hold.
    const QStringList many(2701, record);
    struct Case {
        const char *name;
        QString bets;
        int32_t code;
    };
    // In the last case the first item is good, so one short item later in the list refuses the
    // whole list.
    const Case cases[] = {
        {"no item", QString(), -2004},
        {"2,701 items", many.join(','), -2004},
        {"an item of 71 characters", record + "," + record.left(71), -2004},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outs o;
        // Mode 0 is the one where a user confirms the page. The list check comes first, so no
        // window opens and the test does not wait for a click.
        EXPECT_EQ(ExecBetStr(c.bets, 0, o), c.code);
        EXPECT_TRUE(o.Zero());
    }
    EXPECT_TRUE(env_.Site().Requests().isEmpty());

    // 2,700 items pass the check: the engine runs (and stops at the account check here).
    Outs o;
    const QByteArray list = QStringList(2700, record).join(',').toLatin1();
    // The blank account ends the run with some other negative code, which is enough to show that
    // the list itself was accepted.
    const int32_t code =
        ::IPATDLLExecBetStr(nullptr, "", "", "", "", list.constData(), 0, &o.total, &o.remainCount, &o.result3, &o.remainAmount);
    EXPECT_NE(code, -2004);
    EXPECT_LT(code, 0);
    EXPECT_TRUE(o.Zero());
}

// Lists that could not be sent as given are refused before any page: an empty element
// followed by a bet (the bets after it would stay unsent), a run that could cost more than
// the 32-bit Total holds, and a record whose copied positions are not ASCII.
TEST_F(ExportsTest, RunsThatCannotBeSentAsGivenAreRefusedBeforeAnyPage) {
    const TIpatAccount a = env_.Site().Account();
    const QByteArray id = a.inetId.toLatin1(), no = a.subscriberNo.toLatin1(), pin = a.pin.toLatin1(),
                     pars = a.pars.toLatin1();
    const QString good = BetRecords(1).at(0);
    // The stake is given in units of 100 yen, and 65,535 is the largest used here.
    const QString big = TestSupport::BetRecord(5, 11, 65535); // 6,553,500 yen
    // A bet costs what the site charges: a trifecta box of 18 horses is 4,896 tickets
    // (32,085,936,000 yen at the largest stake), and so is a trifecta formation of
    // 18 x 18 x 18 (at 4,000 units it fits Total).
    QString box = big, formation = TestSupport::BetRecord(5, 11, 4000);
    // Offset 9 selects the method, '2' for the box and '1' for the formation; offset 10 is '8' in
    // both for the trifecta. The ticket count is 18 x 17 x 16 = 4,896 either way.
    box[9] = QLatin1Char('2');
    formation[9] = QLatin1Char('1');
    box[10] = formation[10] = QLatin1Char('8');
    // Offsets 11 to 64 are three groups of 18 horse flags. The box sets only the first group (11
    // to 28), the formation all three. At 4,000 units the formation costs 4,896 x 400,000 =
    // 1,958,400,000 yen, below the 32-bit limit of 2,147,483,647.
    for (int i = 11; i < 65; ++i) {
        box[i] = QLatin1Char(i < 29 ? '1' : '0');
        formation[i] = QLatin1Char('1');
    }
    const auto list = [](const QStringList &bets) {
        QList<QByteArray> bytes;
        for (const QString &b : bets)
            bytes.append(b.toLatin1());
        return bytes;
    };
    // Builds the pointer array for IPATDLLExecBet. The pointers refer into bytes, which has to
    // outlive the call. nullAt1 replaces the second element, so it needs a list of at least two.
    const auto execBet = [&](const QList<QByteArray> &bytes, bool nullAt1, Outs &o) {
        std::vector<const char *> v;
        for (const QByteArray &b : bytes)
            v.push_back(b.constData());
        if (nullAt1)
            v[1] = nullptr;
        // The argument after the array is the index of the last element, not the number of
        // elements: 51 bets pass 50.
        return ::IPATDLLExecBet(nullptr, id.constData(), no.constData(), pin.constData(), pars.constData(), v.data(),
                                int32_t(v.size()) - 1, &o.total, &o.remainCount, &o.result3, &o.remainAmount);
    };
    struct Case {
        const char *name;
        QStringList bets;
        bool nullAt1;
        int32_t code;
    };
    // 328 stakes make 2,149,548,000 yen, just over the 32-bit limit. 2,700 make 17,694,450,000,
    // which cut to 32 bits would be 514,580,816, a believable amount; the sum therefore has to be
    // checked in a wider type. The box alone goes over with a single record.
    const Case cases[] = {
        {"50 bets, an empty element, 10 bets", QStringList(50, good) + QStringList{QString()} + QStringList(10, good),
         false, -2900},
        {"a null element, then a bet past the first page", QStringList(51, good), true, -2900},
        {"328 stakes of 6,553,500 yen", QStringList(328, big), false, -900},
        {"2,700 stakes of 6,553,500 yen", QStringList(2700, big), false, -900},
        {"a trifecta box of 18 horses at 6,553,500 yen", QStringList{box}, false, -900},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outs o;
        EXPECT_EQ(execBet(list(c.bets), c.nullAt1, o), c.code);
        EXPECT_TRUE(o.Zero());
    }
    Outs o;
    // The comma-separated form is held to the same cost limit, here in automatic mode.
    EXPECT_EQ(ExecBetStr(QStringList(328, big).join(','), 1, o), -900);
    EXPECT_TRUE(o.Zero());
    // The box in the program's own export.
    char16_t *marks = nullptr;
    EXPECT_EQ(IpatBet(box, 1, o, &marks), -900);
    EXPECT_EQ(marks, nullptr);
    EXPECT_TRUE(o.Zero());
    // A character that is two bytes for the site, in a position copied into the code.
    for (int position : {10, 11, 71}) {
        SCOPED_TRACE(position);
        QString record = good;
        record[position - 1] = QChar(u'あ');
        EXPECT_EQ(IpatBet(record, 1, o, &marks), -2900);
        // Unlike the -4 and -900 refusals of IPATBet, this one returns an allocated empty string,
        // so it has to be freed.
        EXPECT_EQ(Caption(marks), QString()); // nothing was sent
        marks = nullptr;
        // '-' is ASCII and still refused, so a single-byte character is not enough in these
        // positions.
        record[position - 1] = QLatin1Char('-');
        EXPECT_EQ(IpatBet(record, 1, o, &marks), -2900);
        // Called only to free the string.
        Caption(marks);
        marks = nullptr;
    }
    EXPECT_TRUE(env_.Site().Requests().isEmpty());

    // At the limit, and with empty elements after the last bet, the run goes on (and stops
    // at the account check here).
    for (const QStringList &bets : {QStringList(327, big), QStringList{good, QString()}, QStringList{good, QString(), QString()},
                                    QStringList{formation}}) {
        std::vector<const char *> v;
        const QList<QByteArray> bytes = list(bets);
        for (const QByteArray &b : bytes)
            v.push_back(b.constData());
        const int32_t code = ::IPATDLLExecBet(nullptr, "", "", "", "", v.data(), int32_t(v.size()) - 1, &o.total,
                                              &o.remainCount, &o.result3, &o.remainAmount);
        EXPECT_NE(code, -900);
        EXPECT_NE(code, -2004);
        EXPECT_LT(code, 0);
    }
}

TEST_F(ExportsTest, ExecBetStrInAutomaticModeTagsTheVoteLogPlainly) {
    Outs o;
    // Fatal on failure, since the log checks below mean nothing unless the bets were placed.
    ASSERT_EQ(ExecBetStr(BetRecords(2).join(','), 1, o), 0);
    EXPECT_EQ(Sends(), 1);
    const QString logs = VoteLogs();
    // One tagged entry for each of the two bets. The comma right after the tag matters: a tag with
    // a suffix would not be counted.
    EXPECT_EQ(logs.count("VEDEVADE001,"), 2) << logs.toStdString();
    EXPECT_FALSE(logs.contains("VEDEVADE001_"));
}

TEST_F(ExportsTest, NameAndCaptionCopies) {
    char buffer[100];
    std::memset(buffer, 'x', sizeof buffer);
    // The return value is the full length of the name, 15, whatever the buffer size, so a caller
    // can ask for it with a null buffer first.
    EXPECT_EQ(IPATDLLGetName(buffer, 100), 15);
    // The literal is split before "DLL" because D is a hexadecimal digit and would otherwise be
    // read as part of the \x67 escape. The sixteenth byte checks the terminator.
    EXPECT_EQ(QByteArray(buffer, 16), QByteArray("IPAT\x93\x8a\x95\x5b\x98\x41\x8c\x67" "DLL", 15) + '\0');
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(IPATDLLGetName(buffer, 5), 15);
    // The size includes the terminator: 5 leaves room for four characters and the zero, and the
    // sixth byte keeps its 'x'.
    EXPECT_EQ(QByteArray(buffer, 6), QByteArray("IPAT\0x", 6));
    std::memset(buffer, 'x', sizeof buffer);
    // With size 0 not even a terminator may be written.
    EXPECT_EQ(IPATDLLGetName(buffer, 0), 15);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(IPATDLLGetName(nullptr, 100), 15);

    char16_t *caption = nullptr;
    IPATDLLGetErrorCaption(&caption, 0);
    ASSERT_NE(caption, nullptr);
    // Code 0 gives an allocated empty string, not null.
    EXPECT_EQ(Caption(caption), QString());
    // The export must return the same text as the program's own GetErrorCaption, even for the
    // lowest 32-bit value. Caption() frees each string, so the pointer is reset before the next
    // call.
    for (int32_t code : {-3100901, -1004, INT32_MIN}) {
        caption = nullptr;
        IPATDLLGetErrorCaption(&caption, code);
        EXPECT_EQ(Caption(caption), GetErrorCaption(code));
    }
    IPATDLLGetErrorCaption(nullptr, -4); // nowhere to write: nothing happens
}

TEST_F(ExportsTest, TestBoxShowsTheCallersWindow) {
    // The library's boxes are its own: read and closed here as a user would.
    QStringList seen;
    // IPATDLLTest does not return until its box is closed, so the answer has to come from a timer
    // that fires in the box's own event loop. It must be started before the first call.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen << box->text();
            box->accept();
        }
    });
    answer.start();
    QWidget caller;
    caller.setGeometry(40, 30, 640, 480);
    caller.show();
    EXPECT_EQ(IPATDLLTest(nullptr), 0);
    EXPECT_EQ(IPATDLLTest(&caller), 0);
    answer.stop();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.at(0), QStringLiteral("引数に渡されたハンドルがZEROです"));
    // The expected numbers include the window frame, and the handle is shown as the decimal value
    // of the QWidget pointer.
    const QRect r = caller.frameGeometry();
    EXPECT_EQ(seen.at(1), QStringLiteral("呼び出し側EXEのフォーム情報\r\n\r\nハンドル = %1\r\n\r\nTOP = %2\r\nLEFT = %3\r\n"
                                         "WIDTH = %4\r\nHEIGHT = %5")
                              .arg(reinterpret_cast<quintptr>(&caller))
                              .arg(r.top())
                              .arg(r.left())
                              .arg(r.width())
                              .arg(r.height()));
}

TEST_F(ExportsTest, AConfirmedPageIsSentOnceAndAnOverlappingCallIsRefused) {
    QWidget owner;
    owner.setObjectName("hostWindow");
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    int32_t overlapCode = 0, overlapName = 0;
    char16_t *overlapCaption = nullptr;
    Outs overlapOuts;
    char16_t *overlapMarks = reinterpret_cast<char16_t *>(&overlapOuts);
    bool clicked = false;
    QWidget *parentSeen = nullptr;
    // IPATBet blocks in mode 0 until its window closes, so everything the user does is driven from
    // this timer while the call is still running.
    QTimer poll;
    poll.setInterval(5);
    bool closed = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "frmBrowse" || !w->isVisible())
                continue;
            auto *grp = w->findChild<QGroupBox *>("grpTohyo");
            auto *close = w->findChild<QPushButton *>("btnClose");
            // Runs only on a tick after the send click, once the window and its close button are
            // enabled again. Without this step the outer IpatBet would never return.
            if (clicked && !closed && close && close->isEnabled() && w->isEnabled()) {
                closed = true; // the result page: the user closes the window
                close->click();
                continue;
            }
            if (clicked || !grp || grp->isHidden() || !w->isEnabled())
                continue;
            // Set before the calls below, so that a tick arriving while they process events cannot
            // send a second time.
            clicked = true;
            parentSeen = w->parentWidget();
            // The host's handler calls again while the library's window is open.
            overlapCode = IpatBet(BetRecords(2).join(QString()), 1, overlapOuts, &overlapMarks);
            overlapName = IPATDLLGetName(nullptr, 0);
            // Being non-null, it shows that the refused caption call writes nullptr rather than
            // leaving the old pointer, which the host might free again.
            overlapCaption = reinterpret_cast<char16_t *>(&overlapOuts); // a pointer the host freed
            IPATDLLGetErrorCaption(&overlapCaption, -4);
            QString why;
            EXPECT_TRUE(TestSupport::ClickWhereDrawn(w->findChild<QPushButton *>("btnSendTohyo"), &why)) << why.toStdString();
            w->findChild<QPushButton *>("btnSendTohyo")->click(); // a second click sends nothing
        }
    });
    poll.start();
    Outs o;
    char16_t *marks = nullptr;
    // Returns only after the poll has closed the window, so the checks that follow see the
    // finished state.
    EXPECT_EQ(IpatBet(BetRecords(3).join(QString()), 0, o, &marks, &owner), 0);
    poll.stop();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(closed);
    EXPECT_EQ(parentSeen, &owner);
    EXPECT_EQ(Caption(marks), "000");
    EXPECT_EQ(Sends(), 1);
    EXPECT_EQ(overlapCode, -902);
    // The refusal covers every export tried here, even the name query, which needs neither site
    // nor window.
    EXPECT_EQ(overlapName, -902);
    EXPECT_EQ(overlapCaption, nullptr);
    EXPECT_TRUE(overlapOuts.Untouched());
    // The refused IPATBet leaves marks as it was, unlike the caption export.
    EXPECT_EQ(overlapMarks, reinterpret_cast<char16_t *>(&overlapOuts));
    // Once the call is over the next one runs.
    EXPECT_EQ(IPATDLLGetName(nullptr, 0), 15);
}

TEST_F(ExportsTest, WrongThreadUnknownWindowAndAnUnwritableFolderGiveMinus999) {
    const QString bets = BetRecords(1).join(QString());
    Outs o;
    int32_t fromThread = 0;
    // The main thread waits in join() and runs no events meanwhile. The call therefore has to be
    // refused on the spot; passing the work to the main thread and waiting for it would hang.
    std::thread([&] {
        Outs t;
        fromThread = IpatBet(bets, 1, t, nullptr);
    }).join();
    EXPECT_EQ(fromThread, -999);

    // A valid address that belongs to no widget: the library has to recognise its windows without
    // using the pointer as one.
    int notAWindow = 0;
    EXPECT_EQ(IpatBet(bets, 1, o, nullptr, &notAWindow), -999);
    EXPECT_EQ(IPATDLLTest(&notAWindow), -999);

    // The data folder below a plain file can never be made.
    const QString file = env_.AppDir() + "/plain-file";
    {
        // The inner block closes the file before its path is used as a folder.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The variable belongs to the whole process, so it is put back before the results are checked.
    const QByteArray oldHome = qgetenv("HANAREI_HOME");
    // A path below a regular file cannot be created even by root, so the test does not depend on
    // the rights of the user running it.
    qputenv("HANAREI_HOME", (file + "/home").toLocal8Bit());
    const QByteArray record = bets.toLatin1();
    const char *list[] = {record.constData()};
    const TIpatAccount a = env_.Site().Account();
    const QByteArray id = a.inetId.toLatin1(), no = a.subscriberNo.toLatin1(), pin = a.pin.toLatin1(),
                     pars = a.pars.toLatin1();
    const char *c[] = {id.constData(), no.constData(), pin.constData(), pars.constData()};
    // The six betting exports run while the folder is bad, and their codes are only collected
    // here. The lists hold one record, so the last index is 0.
    const int32_t codes[] = {
        IpatBet(bets, 1, o, nullptr),
        ExecBetStr(bets, 1, o),
        IPATDLLExecBet(nullptr, c[0], c[1], c[2], c[3], list, 0, &o.total, &o.remainCount, &o.result3, &o.remainAmount),
        IPATDLLExecBetRetry(nullptr, c[0], c[1], c[2], c[3], list, 0, 2, &o.total, &o.remainCount, &o.result3,
                            &o.remainAmount),
        IPATDLLExecBetAuto(nullptr, c[0], c[1], c[2], c[3], list, 0, 1, 2, &o.total, &o.remainCount, &o.result3,
                           &o.remainAmount),
        IPATDLLExecBetAutoRetry(nullptr, c[0], c[1], c[2], c[3], list, 0, 1, 2, 3, &o.total, &o.remainCount, &o.result3,
                                &o.remainAmount),
    };
    qputenv("HANAREI_HOME", oldHome);
    for (int32_t code : codes)
        EXPECT_EQ(code, -999);
    EXPECT_TRUE(env_.Site().Requests().isEmpty());
}

// The names a library file defines for other modules, read from its dynamic symbol table.
std::set<std::string> DefinedDynamicNames(const QString &path) {
    std::set<std::string> names;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return names;
    const QByteArray elf = f.readAll();
    const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(elf.constData());
    // The size test comes first, so the header fields are not read from a file too short to hold
    // them.
    if (elf.size() < qsizetype(sizeof(Elf64_Ehdr)) || std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0
        || eh->e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    const auto *sh = reinterpret_cast<const Elf64_Shdr *>(elf.constData() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_DYNSYM)
            continue;
        // For a symbol table, sh_link is the index of the section holding its names; st_name is an
        // offset into that section.
        const char *strings = elf.constData() + sh[sh[i].sh_link].sh_offset;
        const auto *sym = reinterpret_cast<const Elf64_Sym *>(elf.constData() + sh[i].sh_offset);
        for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
            const int bind = ELF64_ST_BIND(sym[k].st_info);
            // Undefined entries are names the library imports, and local ones cannot be seen by
            // other modules. A zero st_name means the symbol has no name.
            if (sym[k].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK) && sym[k].st_name)
                names.insert(strings + sym[k].st_name);
        }
    }
    return names;
}

// The names the version script lets through.
std::set<std::string> ScriptNames() {
    std::set<std::string> names;
    QFile f(QStringLiteral(TOLVA_MAP_FILE));
    if (!f.open(QIODevice::ReadOnly))
        return names;
    for (QByteArray line : f.readAll().split('\n')) {
        line = line.trimmed();
        if (line.startsWith("IPAT") && line.endsWith(';'))
            names.insert(line.chopped(1).toStdString());
    }
    return names;
}

TEST(ExportsLibrary, ShowsExactlyThePublishedNames) {
    const std::set<std::string> published = {
        "IPATDLLTest", "IPATDLLGetName", "IPATDLLExecBet", "IPATDLLExecBetRetry", "IPATDLLExecBetAuto",
        "IPATDLLExecBetAutoRetry", "IPATBet", "IPATDLLExecWin5Bet", "IPATDLLExecWin5BetRetry", "IPATDLLExecWin5BetAuto",
        "IPATDLLExecWin5BetAutoRetry", "IPATDLLExecBetStr", "IPATDLLBrowseShokai", "IPATDLLGetZandaka",
        "IPATDLLSokuPatNyukin", "IPATDLLGetErrorCaption"};
    // The script may list fewer names than the published set but none outside it. The nine names
    // in the second loop must be there; the other seven may be absent.
    const std::set<std::string> script = ScriptNames();
    for (const std::string &name : script)
        EXPECT_TRUE(published.count(name)) << name;
    for (const char *name : {"IPATDLLTest", "IPATDLLGetName", "IPATDLLExecBet", "IPATDLLExecBetRetry",
                             "IPATDLLExecBetAuto", "IPATDLLExecBetAutoRetry", "IPATBet", "IPATDLLExecBetStr",
                             "IPATDLLGetErrorCaption"})
        EXPECT_TRUE(script.count(name)) << name;

    // Nothing else is visible: no name of the engine, the platform layers, Qt or curl.
    const std::set<std::string> defined = DefinedDynamicNames(QStringLiteral(TOLVA_LIBRARY_FILE));
    // Compared both ways: an extra visible symbol fails, and so does a name in the script that the
    // library does not define.
    EXPECT_EQ(defined, script);

    // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here and not at a
    // later call. RTLD_LOCAL keeps the library's names out of lookups by other modules.
    void *handle = dlopen(TOLVA_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const std::string &name : script)
        EXPECT_NE(dlsym(handle, name.c_str()), nullptr) << name;
    EXPECT_EQ(dlsym(handle, "_ZN4TIPATC1Ev"), nullptr); // the engine's constructor stays inside
    // Calls through the address found in the loaded library, as a program that binds at run time
    // would.
    auto getName = reinterpret_cast<int32_t (*)(char *, int32_t)>(dlsym(handle, "IPATDLLGetName"));
    ASSERT_NE(getName, nullptr);
    EXPECT_EQ(getName(nullptr, 0), 15);
    dlclose(handle);
}

} // namespace
