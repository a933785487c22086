// WIN5 betting: the WIN5 bet code and page texts, the WIN5 vote-log record, and whole
// runs against the stand-in site, whose WIN5 pages get their marker from a script a
// moment after they complete. The money rules are counted in the site's recorder: one
// send per confirmed page under automatic retries, a sent page never retried, a result
// page known only by its title reported as "sent, result unread", and a total page left
// open as long as the user reads it.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "bridge/ClassIpatSessionCache.h"
#include "bridge/ClassWin5TohyoConverter.h"
#include "bridge/FormWin5Browse.h"
#include "bridge/ClassTolvaSettings.h"
#include "bridge/UnitIPAT.h"
#include "bridge/UnitIpatFunction.h"
#include "bridge/UnitIpatWin5VoteLog.h"
#include "data/ClassErrorLog.h"
#include "desk/history/ClassTohyoRireki.h"
#include "desk/history/ClassTorikomiTohyoLog.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"
#include "platform/ui/Dialogs.h"
#include "tests/bridge/support/BridgeSite.h"
#include "tests/support/TinyDisk.h"
#include "tests/bridge/support/MemoryLog.h"
#include "tests/support/UiClick.h"

namespace {

using TestSupport::TBridgeSite;
using TestSupport::TMemoryLog;

// The index of a flag is (race - 1) * 18 + (horse - 1), both counted from 1, so horse 1 of race 2
// is flag 18 and horse 18 of race 5 is flag 89. Indexes must stay within 0 to 89, because the
// string is 90 characters long.
QString Flags(std::initializer_list<int> set) {
    QString f(90, QLatin1Char('0'));
    for (int i : set)
        f[i] = QLatin1Char('1');
    return f;
}

// A 107-character WIN5 record: positions 12-101 the flags, 102-105 the stake in units.
QString Win5Record(const QString &flags, int units) {
    // The parts add up to 1 + 10 + 90 + 4 + 2 = 107 characters. Counted from 0, the flags begin at
    // 11 and the stake at 101, the offsets the tests below use to cut and spoil records. The stake
    // is zero-padded to four digits; units above 9999 would make the record longer.
    return QStringLiteral("1") + QString(10, QLatin1Char('x')) + flags + QStringLiteral("%1").arg(units, 4, 10, QLatin1Char('0'))
           + QStringLiteral("00");
}

// Bet i names one horse in each of the five races and stakes 1 to 5 units in turn. The selection
// repeats after 18 bets and the stake after 5, so the first 90 records all differ and a swapped or
// repeated bet shows up when codes are compared.
QStringList Win5Records(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(Win5Record(Flags({i % 18, 18 + i % 18, 36, 54, 72 + i % 18}), 1 + i % 5));
    return out;
}

// The expected total in yen for Win5Records(count), at 100 yen a unit: 3 bets make 100 + 200 + 300
// = 600, and 60 bets make twelve rounds of 1500 = 18000. The stake formula must stay the same as
// in Win5Records.
int Yen(int count) {
    int t = 0;
    for (int i = 0; i < count; ++i)
        t += (1 + i % 5) * 100;
    return t;
}

// Four flags make one hex digit, the first of them counting 8. The 90 flags fill 22 digits and
// half of the 23rd, which is why all ones give 22 F, then C, and the code is padded with zeros to
// 25 digits. Flag 89 is 22 * 4 + 1, so it counts 4 in the 23rd digit.
TEST(Win5Code, FocusCodeOfTheNinetyFlags) {
    const struct {
        QString flags;
        QString code;
    } cases[] = {
        {Flags({0}), QStringLiteral("8") + QString(24, QLatin1Char('0'))},
        {Flags({}), QString(25, QLatin1Char('0'))},
        {QString(90, QLatin1Char('1')), QString(22, QLatin1Char('F')) + QStringLiteral("C00")},
        {Flags({18}), QStringLiteral("00002") + QString(20, QLatin1Char('0'))},  // race 2, horse 1
        {Flags({89}), QString(22, QLatin1Char('0')) + QStringLiteral("400")},    // race 5, horse 18
        {Flags({1, 2, 3}), QStringLiteral("7") + QString(24, QLatin1Char('0'))},
    };
    for (const auto &c : cases) {
        QString code;
        TIPAT::MakeWin5FocusCode(c.flags, code);
        EXPECT_EQ(code, c.code) << c.flags.toStdString();
    }
    // Horse 18 of race 1 (flag 17) falls into the fifth digit's first bit.
    QString code;
    // Races do not start on a digit boundary: 17 = 4 * 4 + 1 gives the fifth digit the value 4,
    // while flag 18, the first horse of race 2, adds 2 to the same digit.
    TIPAT::MakeWin5FocusCode(Flags({17}), code);
    EXPECT_EQ(code.mid(4, 1), QStringLiteral("4"));
}

// A page holds 50 bets, so 51 bets need a second page. A code is 35 characters: 1G, the two-digit
// bet number, B1, 25 selection digits and the stake as four hex digits, here 200 units as 00c8.
TEST(Win5Code, RecordsBecomeCodesAndPages) {
    TMemoryLog log;
    TWin5TohyoConverter c(log);
    QStringList bets = Win5Records(51);
    bets[0] = Win5Record(Flags({0}), 200);
    ASSERT_EQ(c.ConvertWin5TohyoParam(bets), 0);
    ASSERT_EQ(c.PageCount(), 2);
    const QString first = QStringLiteral("1G00B18") + QString(24, QLatin1Char('0')) + QStringLiteral("00c8");
    // The slot names count from 1 but the bet numbers inside the codes count from 0, so j01
    // carries 1G00 and j50 carries 1G49.
    EXPECT_TRUE(c.PageTexts().at(0).startsWith(QStringLiteral("j01=") + first + QStringLiteral("&j02=1G01B1")));
    EXPECT_TRUE(c.PageTexts().at(0).section('&', 49, 49).startsWith(QStringLiteral("j50=1G49B1")));
    EXPECT_TRUE(c.PageTexts().at(0).endsWith(QLatin1Char('&')));
    // Bet numbers start again at 00 on each page: the 51st bet is 1G00 in slot j01 of page two.
    // The slots left over are still present, with the value 0.
    EXPECT_TRUE(c.PageTexts().at(1).startsWith(QStringLiteral("j01=1G00B1")));
    EXPECT_TRUE(c.PageTexts().at(1).contains(QStringLiteral("&j02=0&")));
    EXPECT_TRUE(c.PageTexts().at(1).endsWith(QStringLiteral("&j50=0&")));
    EXPECT_TRUE(log.Contains(QStringLiteral("パラメタ変換成功")));

    // An empty list and a lone record of 106 characters both leave no valid bet (-1). A record cut
    // to 72 characters next to a full one is refused for its length (-900), and a stake that is
    // not a number ends in the exception branch (-999).
    const struct {
        QStringList bets;
        int rc;
        const char *line;
    } refused[] = {
        {{}, -1, "有効な投票が存在しない"},
        {{Win5Record(Flags({0}), 1).left(106)}, -1, "有効な投票が存在しない"},
        {{Win5Record(Flags({0}), 1), Win5Record(Flags({0}), 1).left(72)}, -900, "パラメタの長さが不正"},
        {{Win5Record(Flags({0}), 1).replace(101, 4, QStringLiteral("12a4"))}, -999, "パラメタ変換時に例外発生 …… "},
    };
    for (const auto &r : refused) {
        TMemoryLog l;
        TWin5TohyoConverter cv(l);
        // Each case gets its own log and converter, so a line written for an earlier case cannot
        // satisfy a later one.
        EXPECT_EQ(cv.ConvertWin5TohyoParam(r.bets), r.rc) << r.line;
        EXPECT_TRUE(l.Mentions(QString::fromUtf8(r.line))) << l.Lines().join(QLatin1Char('\n')).toStdString();
    }
}

// The record is made from the code alone: the bet number 07, the flags turned back from hex, and
// the stake 00c8 written as decimal 200 units. Of the INET ID the first three characters remain
// and the rest is starred.
TEST(Win5VoteLog, RecordFieldsAndTag) {
    TMemoryLog log;
    const QDate friday(2026, 12, 18);
    QString focus;
    TIPAT::MakeWin5FocusCode(Flags({0, 18, 40, 60, 89}), focus);
    const QString code = QStringLiteral("1G07B1") + focus + QStringLiteral("00c8");
    // The weekday digit picks the race date relative to the day of the bet: on Friday the 18th, 6
    // means the same day, and 7 further down means Saturday the 19th.
    const QStringList f = CommaText::Split(
        MakeWin5TohyoLogRecord(code, QStringLiteral("0042"), QStringLiteral("10:15"), QStringLiteral("AB12CD34"), friday, 6,
                               Win5VoteLogTag(true, 12, 3), log));
    EXPECT_EQ(f, (QStringList{QStringLiteral("TOLVAWIN5LOG001_000012_003"), QStringLiteral("20261218"), QStringLiteral("0042"),
                              QStringLiteral("10:15"), QStringLiteral("07"), QStringLiteral("20261218"), Flags({0, 18, 40, 60, 89}),
                              QStringLiteral("200"), QStringLiteral("AB1*****")}));
    // The two ids are added to the tag, padded to six and three digits, for an automatic run with
    // both ids set. A second id of 0 or a manual run leaves the bare tag.
    EXPECT_EQ(Win5VoteLogTag(true, 12, 0), QStringLiteral("TOLVAWIN5LOG001"));
    EXPECT_EQ(Win5VoteLogTag(false, 12, 3), QStringLiteral("TOLVAWIN5LOG001"));
    // A selection that is not hexadecimal keeps the record with empty flags.
    const QStringList bad = CommaText::Split(MakeWin5TohyoLogRecord(QStringLiteral("1G00B1") + QString(25, QLatin1Char('Z')) + QStringLiteral("0001"),
                                                                    QStringLiteral("????"), QStringLiteral("??:??"),
                                                                    QStringLiteral("AB12CD34"), friday, 7, Win5VoteLogTag(false, 0, 0), log));
    // The race date comes from the weekday digit and not from the selection, so it is still right
    // when the selection cannot be decoded.
    EXPECT_EQ(bad.value(5), QStringLiteral("20261219"));
    EXPECT_EQ(bad.value(6), QString());
    EXPECT_TRUE(log.Mentions(QStringLiteral("コード変換時に例外発生 …… ")));
}

// Whole runs against the site. The user of a manual run is a script: it sends a total
// page once it has been shown for holdMs, and closes a refused or read page.
class Win5Test : public ::testing::Test {
protected:
    // Replaces the modal loop of dialogs with one that has a scripted user inside. The timer and
    // the stopwatch are locals of the handler; the lambda may refer to them because the handler
    // returns only after exec() has ended.
    void SetUp() override {
        ASSERT_TRUE(env_.IsValid());
        Dialogs::SetModalHandler([this](QDialog *dialog) {
            // Counts each dialog handed to the handler, whatever its class, and not just WIN5
            // windows.
            ++windows_;
            auto *w = qobject_cast<TfrmWin5Browse *>(dialog);
            QTimer user;
            QElapsedTimer shown;
            if (w) {
                user.setInterval(5);
                QObject::connect(&user, &QTimer::timeout, dialog, [this, w, &shown] {
                    // Checked on each tick, so a test can still switch the user off after Engine
                    // has switched it on. A disabled window is left alone, as a person could not
                    // click in it.
                    if (!manualUser_ || !w->isEnabled())
                        return;
                    auto *grp = w->findChild<QGroupBox *>(QStringLiteral("grpTohyo"));
                    auto *send = w->findChild<QPushButton *>(QStringLiteral("btnSendTohyo"));
                    auto *close = w->findChild<QPushButton *>(QStringLiteral("btnClose"));
                    if (grp && !grp->isHidden() && send->isEnabled()) {
                        // Started once per window: the hold time runs from the first tick that
                        // finds the total page ready, and totalFields_ keeps what was shown at
                        // that moment, before the send.
                        if (!shown.isValid()) {
                            shown.start();
                            totalFields_ = ShownFields(*w);
                        }
                        if (shown.elapsed() >= holdMs_) {
                            QString why;
                            // The click goes through the place where the button is drawn. If that
                            // fails the test is marked as failed, but the button is still pressed
                            // so that the run goes on to its end instead of waiting for the time
                            // limit.
                            if (!TestSupport::ClickWhereDrawn(send, &why)) {
                                ADD_FAILURE() << why.toStdString();
                                send->click();
                            }
                        }
                    } else if (close->isEnabled() && (w->GetStatus() != 0 || w->GetGamenCode() == TfrmBrowse::kGamenResult)) {
                        // Close is pressed only once the window reports a status other than 0 or
                        // shows the result page; a page still loading is waited for.
                        close->click();
                    }
                });
                user.start();
            }
            // A window that nobody closes ends after 60 seconds with result 0, so a stuck run
            // becomes a failed check and not a hanging test. With the dialog as context, the shot
            // is dropped if the dialog is destroyed first.
            QTimer::singleShot(60000, dialog, [dialog] { dialog->done(0); });
            return dialog->exec();
        });
    }

    // Builds an engine with short timings. The value of watchLimitMs_ is taken over here, so a
    // test must set it before the call. The call also sets manualUser_ from the mode, so a test
    // that wants a manual run without a user must clear it afterwards.
    std::unique_ptr<TIPAT> Engine(bool autoMode, int id1 = 0, int id2 = 0) {
        auto e = std::make_unique<TIPAT>();
        e->SetAutoMode(autoMode, id1, id2);
        e->SetAccessTimings(10, 5000, 0);
        e->SetBrowseTimings(0, 30);
        e->SetWin5WatchTimings(10, watchLimitMs_);
        manualUser_ = !autoMode;
        return e;
    }
    // The figures start at -1 so that a 0 the engine reports can be told from a value it did not
    // write.
    struct Figures {
        int total = -1, remainCount = -1, result3 = -1, remainAmount = -1;
    };
    // Without a retry count the plain call is used; from 0 upwards the retry call is used with
    // that count. The account is the site's own, so the login data match.
    int Bet(TIPAT &e, const QStringList &bets, Figures &f, int retry = -1) {
        const TIpatAccount a = site().Account();
        if (retry >= 0)
            return e.ExecWin5BetRetry(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars, bets, retry, f.total, f.remainCount,
                                      f.result3, f.remainAmount);
        return e.ExecWin5Bet(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars, bets, f.total, f.remainCount, f.result3,
                             f.remainAmount);
    }
    TIpatSite &site() { return env_.Site(); }
    // Counts since the last ClearRequests, so a test with several runs has to clear between them
    // to count one run alone.
    int Count(const char *path) { return static_cast<int>(site().RequestsTo(path).size()); }
    QString RunLogText(TIPAT &e) {
        QFile f(e.RunLog().FileName());
        return f.open(QIODevice::ReadOnly) ? Sjis::DecodeLossy(f.readAll()) : QString();
    }
    // Reads the raw WIN5 vote logs directly in the folder, without subfolders. Lines keep their
    // order within a file; no order is set between files. A missing folder gives an empty list,
    // the same as no bets logged.
    QStringList VoteLogLines() {
        QStringList lines;
        QDirIterator it(env_.AppDir() + QStringLiteral("/TohyoLog"), {QStringLiteral("ipatWin5*.log")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                lines += Sjis::DecodeLossy(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        }
        return lines;
    }
    // The j entries of a posted body that hold a code.
    static QStringList Codes(const TIpatRequest &r) {
        // Unused slots are posted as 0 and are skipped here, so the size of the list is the number
        // of bets on the page, in the order posted.
        QStringList codes;
        for (const auto &f : r.Fields())
            if (f.first.startsWith('j') && f.second != "0")
                codes.append(QString::fromLatin1(f.second));
        return codes;
    }

    // The PIN and total boxes of a total page as drawn: "p:" or "s:" followed by what the
    // box shows ("masked" and the count of mask characters for a masked one), and
    // "(editable)" for a box a person could type into.
    static QStringList ShownFields(QWidget &w) {
        w.repaint();
        QStringList shown;
        for (const char *name : {"p", "s"}) {
            for (QLineEdit *box : w.findChildren<QLineEdit *>(QString::fromLatin1(name))) {
                // A box counts as masked only if its echo mode hides the text and the text really
                // does not appear in what is displayed. The PIN 1357 gives "p:masked 4" and a
                // total of 300 gives "s:300".
                const bool masked = box->echoMode() == QLineEdit::Password && !box->displayText().contains(box->text());
                shown << QString::fromLatin1(name) + u':'
                             + (masked ? QStringLiteral("masked %1").arg(box->displayText().size()) : box->displayText())
                             + (box->isReadOnly() ? QString() : QStringLiteral("(editable)"));
            }
        }
        return shown;
    }

    TBridgeSite env_{3};
    QStringList totalFields_;
    int windows_ = 0;
    bool manualUser_ = false;
    // Read by the scripted user on each tick. With 0 the total page is sent on the same tick that
    // first finds it ready.
    int holdMs_ = 0;
    // Taken over by Engine when it builds an engine; a later change does not reach engines that
    // exist already.
    int watchLimitMs_ = 1500;
};

// Follows one page of three bets from the input page (310) through the posted bets (320) to the
// send (350), then checks that the same bets arrive in the run log, the vote log and the history.
// The ids 12 and 3 come back in the tag of each record.
TEST_F(Win5Test, FullRunSendsOnceLogsTheBetsAndTheCollectorFoldsThem) {
    auto e = Engine(true, 12, 3);
    Figures f;
    ASSERT_EQ(Bet(*e, Win5Records(3), f), 0) << RunLogText(*e).toStdString();
    EXPECT_EQ(f.total, Yen(3));
    EXPECT_EQ(f.result3, 0);
    EXPECT_GT(f.remainAmount, 0);
    EXPECT_GT(f.remainCount, 0);

    // Saturday 2026-12-19: weekday digit "7"; ts always "1".
    const auto input = site().RequestsTo("/pw_310_i.cgi");
    ASSERT_EQ(input.size(), 1);
    EXPECT_EQ(input.at(0).Field("ybcd"), "7");
    EXPECT_EQ(input.at(0).Field("ts"), "1");
    const auto bets = site().RequestsTo("/pw_320_i.cgi");
    ASSERT_EQ(bets.size(), 1);
    const auto sends = site().RequestsTo("/pw_350_i.cgi");
    ASSERT_EQ(sends.size(), 1);
    const TIpatRequest &s = sends.at(0);
    // The page sent must carry exactly the codes of the page the site was asked to total, or money
    // would go on bets the total did not cover.
    EXPECT_EQ(Codes(s), Codes(bets.at(0)));
    // Three bets fill j01 to j03, and the fourth slot is posted as 0.
    EXPECT_EQ(s.Field("j04"), "0");
    EXPECT_EQ(s.Field("ybcd"), "7");
    EXPECT_EQ(s.Field("ts"), "1");
    EXPECT_EQ(s.Field("inetid"), "AB12CD34");
    // This field is the subscriber number, the PIN and the P-ARS number run together: 12345678,
    // 1357 and 2468. The same three are also posted singly in i, p and r.
    EXPECT_EQ(s.Field("u"), "1234567813572468");
    EXPECT_EQ(s.Field("i"), "12345678");
    EXPECT_EQ(s.Field("p"), "1357");
    EXPECT_EQ(s.Field("r"), "2468");
    EXPECT_EQ(s.Field("s"), QByteArray::number(Yen(3)));
    EXPECT_EQ(s.Field("l"), QByteArray::number(Yen(3)));
    EXPECT_EQ(s.Field("t"), "t3");
    EXPECT_FALSE(s.Field("uh").isEmpty());
    EXPECT_FALSE(s.Field("g").isEmpty());

    const QString log = RunLogText(*e);
    for (const char *line : {"IPAT　Ｗｉｎ５メニューページのアクセスに成功", "IPAT　Ｗｉｎ５投票入力ページのアクセスに成功",
                             "IPATWIN5投票結果画面を確認", "投票ログ編集開始", "1ページ分投票成功", "全ページの投票を完了",
                             "リターンコード = 0"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    // Searches for the PIN and P-ARS number joined, as they end the posted u field.
    EXPECT_FALSE(env_.AllFiles().contains("13572468")) << "PIN and P-ARS number in a file";

    const QStringList lines = VoteLogLines();
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QStringList fl = CommaText::Split(lines.at(i));
        ASSERT_EQ(fl.size(), 9) << lines.at(i).toStdString();
        EXPECT_EQ(fl.at(0), QStringLiteral("TOLVAWIN5LOG001_000012_003"));
        EXPECT_EQ(fl.at(1), QStringLiteral("20261219"));
        EXPECT_EQ(fl.at(3), Clock::Now().toString(QStringLiteral("HH:mm"))); // the receipt time: the clock at the send
        EXPECT_EQ(fl.at(4), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(fl.at(5), QStringLiteral("20261219"));
        // The flags went out as hex and are back as 90 characters; offset 11 is where they begin
        // in the input record.
        EXPECT_EQ(fl.at(6), Win5Records(3).at(i).mid(11, 90));
        // The log keeps the stake in units, so the three bets read 1, 2 and 3 and not 100, 200 and
        // 300.
        EXPECT_EQ(fl.at(7), QString::number(1 + i));
        EXPECT_EQ(fl.at(8), QStringLiteral("AB1*****"));
    }

    // The history's collector folds them into the WIN5 day file of the race date.
    TErrorLog errors;
    const QString folder = env_.AppDir() + QStringLiteral("/TohyoLog");
    ASSERT_EQ(TTorikomiTohyoLog(folder, errors).Run(), 0);
    QFile day(TohyoRireki::DayFilePath(folder, TohyoRireki::DayKind::Win5, QDate(2026, 12, 19)));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly)) << day.fileName().toStdString();
    // The day file has to hold the same lines in the same order, and afterwards no raw log may be
    // left, or the next collection would meet the same bets again.
    EXPECT_EQ(Sjis::DecodeLossy(day.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), lines);
    EXPECT_TRUE(VoteLogLines().isEmpty());
}

TEST_F(Win5Test, CachedWin5SessionPostsTheFirstPageAtOnceAndIsDroppedOnceRefused) {
    auto first = Engine(true);
    Figures f;
    ASSERT_EQ(Bet(*first, Win5Records(1), f), 0);
    first.reset();
    // Forgets the requests of the first run, so that the first entry of the list below is the
    // first thing the second run sends.
    site().ClearRequests();

    auto e = Engine(true);
    ASSERT_EQ(Bet(*e, Win5Records(2), f), 0) << RunLogText(*e).toStdString();
    const auto all = site().Requests();
    ASSERT_GE(all.size(), 2);
    EXPECT_EQ(all.at(0).path, "/pw_320_i.cgi") << "no login, no menu: the cached session posts the bets";
    EXPECT_EQ(all.at(0).Field("ts"), "1");
    EXPECT_EQ(all.at(0).Field("ybcd"), "7");
    EXPECT_EQ(Count("/pw_350_i.cgi"), 1);
    EXPECT_EQ(f.total, Yen(2));

    // A session the site no longer takes: the first page is refused before any send, the
    // cached values are dropped and the call logs in again once and places the page.
    site().ExpireSession();
    site().ClearRequests();
    auto stale = Engine(true);
    EXPECT_EQ(Bet(*stale, Win5Records(1), f), 0) << RunLogText(*stale).toStdString();
    EXPECT_EQ(f.total, Yen(1));
    EXPECT_EQ(Count("/pw_080_i.cgi"), 1);
    // One post was refused under the old session and one was made after the new login. Since only
    // the second led to a total page, there is a single send.
    EXPECT_EQ(Count("/pw_320_i.cgi"), 2);
    EXPECT_EQ(Count("/pw_350_i.cgi"), 1);
}

TEST_F(Win5Test, CancelInTheAccessWindowEndsTheRunAtOnce) {
    site().SetPageMode(TIpatPage::Top, TPageMode::Hang);
    // Bet does not return until the run is over, so the cancel has to come from a timer inside the
    // run's own event loop. It waits for the first request to reach the hanging site and then
    // looks for the access window among the top-level windows.
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (Count("/") < 1)
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("frmIpatAccess"))
                if (auto *b = w->findChild<QPushButton *>(QStringLiteral("btnCancel")))
                    b->click();
    });
    clicker.start(50);
    env_.AnswerMessages({QMessageBox::Yes});
    Figures f;
    // Three retries are allowed, yet the top page is requested once: a cancel by the user is final
    // and is not treated as a failure to retry.
    EXPECT_EQ(Bet(*Engine(true), Win5Records(1), f, 3), -11901);
    EXPECT_EQ(Count("/"), 1);
    EXPECT_TRUE(env_.Questions().isEmpty());
}

TEST_F(Win5Test, ManualRunEndsAtARefusedPage) {
    site().SetPageMode(TIpatPage::Win5Total, TPageMode::LimitExceeded);
    auto e = Engine(false);
    Figures f;
    // Sixty bets make pages of 50 and 10. The refusal of the first ends the run, so nothing is
    // sent and the total is 0, a written value and not the initial -1.
    EXPECT_EQ(Bet(*e, Win5Records(60), f), -3100803);
    EXPECT_EQ(Count("/pw_320_i.cgi"), 1) << "the second page is not sent";
    EXPECT_EQ(Count("/pw_350_i.cgi"), 0);
    EXPECT_EQ(f.total, 0);
    EXPECT_EQ(windows_, 1);
}

// A WIN5 run keeps its session when the site answered its page within it (a refused page:
// the next call posts its bets at once), never after a page it could not recognise (the
// next call goes through the WIN5 menu again). The session kept with no nm and zj, which
// the WIN5 pages never post, serves the next call as well.
TEST_F(Win5Test, ARefusedRunKeepsTheSessionAndAWatchedOutPageDoesNot) {
    watchLimitMs_ = 600;
    struct Case {
        const char *name;
        TPageMode mode;
        int code;
        bool kept;
    } cases[] = {
        {"purchase limit", TPageMode::LimitExceeded, -3100803, true},
        {"no page of the site within the watch", TPageMode::MarkerNever, -3100003, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without its cache file each case starts with a fresh login, so the session the next call
        // finds can only come from the run of this case.
        QFile::remove(TIpatSessionCache::DefaultFileName());
        site().ResetPageModes();
        site().SetPageMode(TIpatPage::Win5Total, c.mode);
        Figures f;
        auto first = Engine(true);
        ASSERT_EQ(Bet(*first, Win5Records(1), f), c.code) << RunLogText(*first).toStdString();
        first.reset();

        // The site answers normally again, so the way the next call begins depends only on whether
        // the session was kept.
        site().ResetPageModes();
        site().ClearRequests();
        auto next = Engine(true);
        ASSERT_EQ(Bet(*next, Win5Records(1), f), 0) << RunLogText(*next).toStdString();
        const auto all = site().Requests();
        ASSERT_FALSE(all.isEmpty());
        if (c.kept)
            EXPECT_EQ(all.at(0).path, "/pw_320_i.cgi");
        else
            EXPECT_EQ(Count("/pw_300_i.cgi"), 1) << "the WIN5 menu is passed again";
        EXPECT_EQ(Count("/pw_350_i.cgi"), 1);
    }

    // The kept group without nm and zj.
    TestSupport::TMemoryLog log;
    {
        // The last run above succeeded and left a valid WIN5 group in the file. It is loaded,
        // stripped of the two values and saved again for the same account, since a group is valid
        // only for the account it was saved with.
        TIpatSessionCache cache(log);
        cache.Load();
        cache.win5.nm.clear();
        cache.win5.zj.clear();
        const TIpatAccount a = site().Account();
        ASSERT_TRUE(cache.Save(TIpatSessionCache::Win5, a.inetId, a.subscriberNo, Clock::Now()));
    }
    site().ClearRequests();
    Figures f;
    auto e = Engine(true);
    EXPECT_EQ(Bet(*e, Win5Records(2), f), 0) << RunLogText(*e).toStdString();
    ASSERT_FALSE(site().Requests().isEmpty());
    EXPECT_EQ(site().Requests().at(0).path, "/pw_320_i.cgi");
    EXPECT_EQ(f.total, Yen(2));
}

TEST_F(Win5Test, AutomaticRetryOnceOfAPageRefusedTwiceEndsWithItsCode) {
    site().SetPageModeSequence(TIpatPage::Win5Total, {TPageMode::LimitExceeded, TPageMode::LimitExceeded});
    auto e = Engine(true);
    Figures f;
    // One retry means two attempts: both are refused, so there are two posts, no send, and the
    // code of the refusal as the result.
    EXPECT_EQ(Bet(*e, Win5Records(2), f, 1), -3100803);
    EXPECT_EQ(Count("/pw_320_i.cgi"), 2);
    EXPECT_EQ(Count("/pw_350_i.cgi"), 0);
    EXPECT_TRUE(RunLogText(*e).contains(QStringLiteral("リトライ投票  1回中 1回目 1/1")));
}

TEST_F(Win5Test, PageWithoutMarkerAndAnotherTitleClosesAfterTheWatchWithMinus3) {
    watchLimitMs_ = 600;
    site().SetPageMode(TIpatPage::Win5Total, TPageMode::MarkerNever);
    auto e = Engine(false);
    // Has to follow Engine, which turns the user on for a manual run. With nobody clicking, only
    // the watch can close the window.
    manualUser_ = false; // nobody touches the window
    Figures f;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Bet(*e, Win5Records(1), f), -3100003);
    EXPECT_GE(clock.elapsed(), watchLimitMs_);
    EXPECT_EQ(Count("/pw_350_i.cgi"), 0);
    EXPECT_TRUE(RunLogText(*e).contains(QStringLiteral("HTML表示監視タイマーによる強制終了")));

    // The window's own watch: 100 ms polls for at most 5 seconds.
    TMemoryLog log;
    TTolvaSettings settings;
    // A window created without the engine shows the normal watch times, which Engine shortens for
    // the other tests.
    TfrmWin5Browse w(settings, log);
    EXPECT_EQ(w.WatchPollMs(), 100);
    EXPECT_EQ(w.WatchLimitMs(), 5000);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("IPATWIN5投票"));
    w.SetAutoMode(true, 0, 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("IPATWIN5投票（自動運転）"));
}

TEST_F(Win5Test, ResultKnownOnlyByItsTitleIsSentWithTheResultUnread) {
    site().SetPageMode(TIpatPage::Win5Result, TPageMode::MarkerNever);
    auto e = Engine(true);
    Figures f;
    // Two retries are allowed on purpose: the page was sent before the result could not be read,
    // so the run must end without using them. Another send could place the same bets twice.
    const int rc = Bet(*e, Win5Records(3), f, 2);
    EXPECT_EQ(rc, -3300898);
    EXPECT_EQ(f.total, 0) << "the amount is unknown, not confirmed";
    EXPECT_EQ(Count("/pw_350_i.cgi"), 1) << "a sent page is never retried";
    EXPECT_TRUE(VoteLogLines().isEmpty());
    EXPECT_TRUE(GetErrorCaption(rc).contains(QStringLiteral("ＩＰＡＴ照会メニュー")));
    const QString log = RunLogText(*e);
    EXPECT_TRUE(log.contains(QStringLiteral("IPATWIN5投票結果画面を読み取れませんでした"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("「IPAT　Ｗｉｎ５投票結果」 https://127.0.0.1:")));
    EXPECT_TRUE(log.contains(QStringLiteral("/pw_350_i.cgi")));
    EXPECT_FALSE(log.contains(QStringLiteral("リトライ投票")));
}

TEST_F(Win5Test, LineDroppedAfterTheSiteBookedIsOneSendAndAnUnknownOutcome) {
    site().SetPageMode(TIpatPage::Win5Result, TPageMode::BookThenDrop);
    auto e = Engine(true);
    Figures f;
    EXPECT_EQ(Bet(*e, Win5Records(3), f, 2), -3200898);
    EXPECT_EQ(Count("/pw_350_i.cgi"), 1);
    // The amount reported is 0 although the site booked 600 yen: without an answer the engine
    // cannot confirm it, and the code tells the caller that the outcome is open.
    EXPECT_EQ(f.total, 0);
    EXPECT_EQ(site().Balance().dayPurchase, Yen(3)) << "the site booked the page once";
    EXPECT_TRUE(VoteLogLines().isEmpty());
    // The page's in-flight record is kept for the next call.
    const QStringList left =
        QDir(env_.AppDir() + QStringLiteral("/IpatLog")).entryList({QStringLiteral("sending-*.jnl")}, QDir::Files);
    ASSERT_EQ(left.size(), 1);
    QFile record(env_.AppDir() + QStringLiteral("/IpatLog/") + left.at(0));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_TRUE(record.readLine().startsWith("TOLVASENDING003,S,WIN5,"));
}

// A WIN5 page placed on a read-only vote-log folder: its own code, the amount counted,
// and the records written once by the next call when the folder takes them again.
TEST_F(Win5Test, APlacedPageThatCannotBeLoggedSaysSoAndIsLoggedOnceByTheNextCall) {
    TestSupport::TTinyDisk disk(env_.AppDir() + QStringLiteral("/TohyoLog"), 64 * 1024);
    TINY_DISK_OR_SKIP(disk);
    // The folder turns read-only before the bet, so the page is placed at the site and only the
    // writing of its records fails.
    ASSERT_TRUE(disk.SetReadOnly(true));
    Figures f;
    EXPECT_EQ(Bet(*Engine(true), Win5Records(3), f), -3300897);
    // Unlike a result that could not be read, the placement is known here, so the 600 yen are
    // counted even though the log is missing.
    EXPECT_EQ(f.total, Yen(3));
    EXPECT_EQ(Count("/pw_350_i.cgi"), 1);
    EXPECT_TRUE(VoteLogLines().isEmpty());
    ASSERT_TRUE(disk.SetReadOnly(false));
    // The first call adds its own bet and the three held back, which makes 4 lines; the second
    // adds just its own, which makes 5. A second writing of the old records would show here as 8,
    // and the in-flight records must be gone after each call.
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Bet(*Engine(true), Win5Records(1), f), 0);
        EXPECT_EQ(VoteLogLines().size(), 3 + call);
        EXPECT_TRUE(QDir(env_.AppDir() + QStringLiteral("/IpatLog")).entryList({QStringLiteral("sending-*.jnl")}).isEmpty());
    }
}

TEST_F(Win5Test, PlacedBetWhoseRecordCannotBeBuiltIsUncertainAndNamed) {
    site().SetPageMode(TIpatPage::Win5Result, TPageMode::StakeNotHex);
    auto e = Engine(true);
    Figures f;
    // One of the three bets comes back with a stake that is not hex. The other two are logged, but
    // the total of the page can no longer be confirmed, so it is reported as 0 with the code for
    // an unread result.
    EXPECT_EQ(Bet(*e, Win5Records(3), f), -3300898);
    EXPECT_EQ(f.total, 0);
    EXPECT_EQ(Count("/pw_350_i.cgi"), 1);
    EXPECT_EQ(VoteLogLines().size(), 2) << "the bets that can be logged are";
    const QStringList sent = Codes(site().RequestsTo("/pw_350_i.cgi").at(0));
    ASSERT_EQ(sent.size(), 3);
    // The first 31 characters of a code are the prefix of 6 and the 25 selection digits. The third
    // bet was sent with 3 units, 0003, and comes back as 00G3; the run log has to name it in that
    // form so that the user can find it.
    EXPECT_TRUE(RunLogText(*e).contains(sent.at(2).left(31) + QStringLiteral("00G3")));
}

TEST_F(Win5Test, OneSendPerConfirmedPageUnderAutomaticRetries) {
    // Page 1: refused, then no marker (both before the send), then placed; page 2 placed.
    site().SetPageModeSequence(TIpatPage::Win5Total, {TPageMode::LimitExceeded, TPageMode::MarkerNever});
    watchLimitMs_ = 600;
    auto e = Engine(true);
    Figures f;
    // Post 1 is refused, post 2 shows no marker, post 3 is totalled and sent, and post 4 is page
    // two with its own send. That makes four posts and two sends, and the sends belong to posts 3
    // and 4.
    ASSERT_EQ(Bet(*e, Win5Records(60), f, 3), 0) << RunLogText(*e).toStdString();
    EXPECT_EQ(f.total, Yen(60));
    const auto posts = site().RequestsTo("/pw_320_i.cgi");
    const auto sends = site().RequestsTo("/pw_350_i.cgi");
    ASSERT_EQ(posts.size(), 4);
    ASSERT_EQ(sends.size(), 2);
    EXPECT_EQ(Codes(sends.at(0)), Codes(posts.at(2)));
    EXPECT_EQ(Codes(sends.at(1)), Codes(posts.at(3)));
    EXPECT_EQ(Codes(sends.at(0)).size(), 50);
    EXPECT_EQ(Codes(sends.at(1)).size(), 10);

    // A page refused after its send ends the run; its send is not repeated.
    site().ResetPageModes();
    site().ClearRequests();
    site().SetPageMode(TIpatPage::Win5Result, TPageMode::NotAccepted);
    auto again = Engine(true);
    // The refusal comes after the send, so the three retries stay unused and the second page of
    // ten bets is not posted either.
    EXPECT_EQ(Bet(*again, Win5Records(60), f, 3), -3200899);
    EXPECT_EQ(Count("/pw_320_i.cgi"), 1);
    EXPECT_EQ(Count("/pw_350_i.cgi"), 1);
}

TEST_F(Win5Test, TotalPageStaysOpenWhileTheUserReadsIt) {
    watchLimitMs_ = 500;
    // The watch may only limit the time until a page is recognised. If it kept running on a
    // recognised total page, the window would close after 500 ms, before this user presses send.
    holdMs_ = 1500; // the user reads the total page three times the watch's limit
    auto e = Engine(false);
    Figures f;
    ASSERT_EQ(Bet(*e, Win5Records(2), f), 0) << RunLogText(*e).toStdString();
    EXPECT_EQ(f.total, Yen(2));
    EXPECT_EQ(Count("/pw_350_i.cgi"), 1);
    EXPECT_FALSE(RunLogText(*e).contains(QStringLiteral("HTML表示監視タイマーによる強制終了")));
    // What the user read: the PIN filled in and masked, the total the page sends.
    EXPECT_EQ(totalFields_, QStringList({QStringLiteral("p:masked %1").arg(site().Account().pin.size()),
                                         QStringLiteral("s:") + QString::number(Yen(2))}));
}

} // namespace
