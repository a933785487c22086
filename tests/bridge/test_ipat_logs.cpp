// The bridge's run log and vote-log records.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

#include "bridge/ClassIpatInFlight.h"
#include "bridge/ClassIpatRunLog.h"
#include "bridge/UnitIpatInFlightLog.h"
#include "bridge/UnitIpatVoteLog.h"
#include "platform/NotedAppend.h"
#include "platform/VoteLogNames.h"
#include "platform/AppPaths.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/DurableAppend.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/Sjis.h"
#include "tests/bridge/support/MemoryLog.h"
#include "tests/support/TempHome.h"

namespace {

TEST(IpatRunLog, SharedBySameSecondOwnerOnlyAndStamped) {
    TestSupport::TTempHome home;
    const QDateTime at(QDate(2026, 12, 18), QTime(9, 30, 5));
    Clock::SetNow(at);
    TIpatRunLog first(at);
    first.WriteLog(QStringLiteral("認証コードOK"));
    first.WriteLog(QStringLiteral("IPAT連携エラー詳細\r\n理由：パラメタが不正です"), false);
    TIpatRunLog second(at);
    second.WriteLog(QStringLiteral("／以上"));
    Clock::SetNow(QDateTime());

    EXPECT_EQ(first.FileName(), home.AppDir() + QStringLiteral("/IpatLog/Ipat20261218_093005.txt"));
    EXPECT_EQ(second.FileName(), first.FileName());
    QFile f(first.FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(Sjis::Decode(f.readAll()), QStringLiteral("2026/12/18 09:30:05 認証コードOK\r\n"
                                                        "IPAT連携エラー詳細\r\n理由：パラメタが不正です\r\n"
                                                        "2026/12/18 09:30:05 ／以上\r\n"));
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(first.WriteFailed());
}

TEST(IpatRunLog, WriteFailureIsRememberedNotThrown) {
    TestSupport::TTempHome home;
    TIpatRunLog log(QDateTime(QDate(2026, 12, 18), QTime(9, 0)));
    QDir().mkpath(log.FileName()); // a folder where the file should be
    EXPECT_NO_THROW(log.WriteLog(QStringLiteral("x")));
    EXPECT_TRUE(log.WriteFailed());
}

TEST(IpatVoteLog, RecordsFromBetCodes) {
    TestSupport::TMemoryLog log;
    const QDate friday(2026, 12, 18);
    const QString flags14 = QStringLiteral("8") + QString(12, QLatin1Char('0')) + QStringLiteral("1");
    struct Case {
        const char *name;
        QString code;
        bool autoMode;
        int id1, id2;
        QString record;
    } cases[] = {
        {"course A, weekday 7 on a Friday gives tomorrow, stake c8 gives 200",
         QStringLiteral("1003AC760") + flags14 + QStringLiteral("00c8"), false, 0, 0,
         QStringLiteral("VEDEVADE001,20261218,1234,10:15,03,20261219,10,12,0,6,1") + QString(53, QLatin1Char('0')) + QStringLiteral(",1,200,AB1*****")},
        {"course 5, weekday 6 is today, automatic ids",
         QStringLiteral("1049516A8") + QString(14, QLatin1Char('0')) + QStringLiteral("0001"), true, 12, 3,
         QStringLiteral("VEDEVADE001_000012_003,20261218,1234,10:15,49,20261218,05,01,8,A,") + QString(54, QLatin1Char('0')) + QStringLiteral(",0,1,AB1*****")},
        {"automatic with the second id 0 keeps the plain tag",
         QStringLiteral("1049516A8") + QString(14, QLatin1Char('0')) + QStringLiteral("0001"), true, 12, 0,
         QStringLiteral("VEDEVADE001,20261218,1234,10:15,49,20261218,05,01,8,A,") + QString(54, QLatin1Char('0')) + QStringLiteral(",0,1,AB1*****")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.code.size(), 27);
        EXPECT_EQ(MakeTohyoLogRecord(c.code, QStringLiteral("1234"), QStringLiteral("10:15"), QStringLiteral("AB12CD34"), friday,
                                     VoteLogTag(c.autoMode, c.id1, c.id2), log),
                  c.record);
    }
    // A selection that is not hexadecimal leaves the flag fields empty and is logged.
    const QString bad = QStringLiteral("100351760") + QStringLiteral("G") + QString(13, QLatin1Char('0')) + QStringLiteral("0001");
    EXPECT_EQ(MakeTohyoLogRecord(bad, QStringLiteral("????"), QStringLiteral("??:??"), QStringLiteral("AB12CD34"), friday,
                                 VoteLogTag(false, 0, 0), log),
              QStringLiteral("VEDEVADE001,20261218,????,??:??,03,20261219,05,01,0,6,,,1,AB1*****"));
    EXPECT_TRUE(log.Mentions(QStringLiteral("コード変換時に例外発生 …… ")));
    EXPECT_THROW(MakeTohyoLogRecord(bad.left(26), QString(), QString(), QString(), friday, QString(), log), std::invalid_argument);
    EXPECT_EQ(GetKaisaiDate(6, friday), friday);
    EXPECT_EQ(GetKaisaiDate(5, friday), friday.addDays(6));
}

// A page's in-flight record as written before its send; hold (optional) keeps its writer's
// hold, else it is as a writer that ended left it.
QString PageRecord(const QString &kind = QStringLiteral("IPAT"), IpatInFlight::THold *hold = nullptr) {
    IpatInFlight::TPage page;
    page.kind = kind;
    page.sendPath = QStringLiteral("pw_070_i.cgi");
    page.amount = 300;
    page.codes = {QStringLiteral("code1"), QStringLiteral("code2")};
    page.account = QStringLiteral("AB1*****");
    page.records = {QStringLiteral("VEDEVADE001,20261219,????,??:??,00,x"), QStringLiteral("VEDEVADE001,20261219,????,??:??,01,y")};
    return IpatInFlight::Write(IpatInFlight::Folder(), page, Clock::Now(), hold);
}

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString VoteLog(const QString &name) { return VoteLogNames::Folder(AppPaths::AppDir()) + QLatin1Char('/') + name; }

// Two writers that write their page's record at the same instant on the same clock (the
// second arrives while the first is writing) each get a record of their own: neither
// replaces nor shares the other's.
TEST(IpatInFlightLog, TwoWritersAtTheSameInstantNeverShareARecord) {
    TestSupport::TTempHome home;
    Clock::SetNow(QDateTime(QDate(2026, 12, 19), QTime(10, 0)));
    QString second;
    bool inside = false;
    FileWrite::SetStepHookForTests([&](int, const char *what, const QString &path) {
        if (inside || QByteArray(what) != "write" || !path.contains(QStringLiteral("sending-")) || !second.isEmpty())
            return;
        inside = true;
        second = PageRecord(QStringLiteral("WIN5"));
        inside = false;
    });
    const QString first = PageRecord(QStringLiteral("IPAT"));
    FileWrite::SetStepHookForTests({});
    Clock::SetNow(QDateTime());
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    IpatInFlight::TRecord one, two;
    ASSERT_EQ(IpatInFlight::ReadRecord(first, &one), IpatInFlight::Read::Ok);
    ASSERT_EQ(IpatInFlight::ReadRecord(second, &two), IpatInFlight::Read::Ok);
    EXPECT_EQ(one.kind, QStringLiteral("IPAT"));
    EXPECT_EQ(two.kind, QStringLiteral("WIN5"));
    EXPECT_EQ(IpatInFlight::Leftovers(IpatInFlight::Folder()).size(), 2);
}

// Two pages of the same second go to one vote log, the second continuing after the first,
// each through its own record, which goes once its records are logged.
TEST(IpatVoteLog, SameSecondIsAppended) {
    TestSupport::TTempHome home;
    const QString name = QStringLiteral("ipat261219101530.log");
    const QString first = PageRecord(), second = PageRecord();
    ASSERT_NE(first, second);
    QString error;
    EXPECT_EQ(IpatInFlight::LogPage(first, name, "a,1\r\n", false, &error), IpatInFlight::LogResult::Logged) << error.toStdString();
    EXPECT_EQ(IpatInFlight::LogPage(second, name, "b,2\r\nc,3\r\n", false, &error), IpatInFlight::LogResult::Logged);
    EXPECT_EQ(ReadAll(VoteLog(name)), QByteArray("a,1\r\nb,2\r\nc,3\r\n"));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    // A name that is no vote log of the folder is never written.
    const QString third = PageRecord();
    EXPECT_EQ(IpatInFlight::LogPage(third, QStringLiteral("torikomi.jnl"), "d,4\r\n", false, &error), IpatInFlight::LogResult::Lost);
    EXPECT_FALSE(QFile::exists(VoteLog(QStringLiteral("torikomi.jnl"))));
}

// A page waits for the records' lock held by another host, whose logging call meanwhile
// settles what is left in the folder: the page's record is its writer's, so the other
// host passes over it, and the page logs its records itself, once.
TEST(IpatVoteLog, AnotherHostsSettlingPassesOverAPageItsWriterHolds) {
    TestSupport::TTempHome home;
    const QString name = QStringLiteral("ipat261219101530.log");
    IpatInFlight::THold hold;
    const QString record = PageRecord(QStringLiteral("IPAT"), &hold);
    ASSERT_TRUE(hold.Held());
    auto other = std::make_unique<TFolderLock>(IpatInFlight::Folder(), IpatInFlight::LockFileName(), 1000);
    ASSERT_TRUE(other->Locked());
    TestSupport::TMemoryLog log;
    QByteArray seenByOther;
    TFolderLock::SetWaitHook([&](const QString &, qint64, bool done) {
        if (done || !other)
            return;
        other.reset();
        IpatInFlight::SettleLeftovers(log); // the other host's next call
        seenByOther = ReadAll(VoteLog(name));
    });
    QString error;
    EXPECT_EQ(IpatInFlight::LogPage(record, name, "a,1\r\n", false, &error), IpatInFlight::LogResult::Logged)
        << error.toStdString();
    TFolderLock::SetWaitHook({});
    EXPECT_FALSE(other);
    EXPECT_EQ(seenByOther, QByteArray("<missing>")) << "the other host logged nothing of a held page";
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(ReadAll(VoteLog(name)), QByteArray("a,1\r\n"));
    EXPECT_FALSE(QFile::exists(record));
    hold.Release();
    EXPECT_FALSE(QFile::exists(record + QStringLiteral(".lock"))) << "the lock file goes with its record";
}

// The hold: a record its writer holds is passed over by every other settling (noted or
// confirmed, readable or not) and named in no run log; once its writer ends (its hold
// let go, as the system lets it go when the process is killed) the next call settles it
// once. The hold stands across the record's rewrites.
TEST(IpatInFlightLog, ARecordHeldByItsWriterIsPassedOverUntilTheWriterEnds) {
    TestSupport::TTempHome home;
    IpatInFlight::THold noted, confirmed;
    const QString notedRecord = PageRecord(QStringLiteral("IPAT"), &noted);
    const QString confirmedRecord = PageRecord(QStringLiteral("IPAT"), &confirmed);
    NotedAppend::TNote note;
    note.file = QStringLiteral("ipat261219100000.log");
    note.bytes = "VEDEVADE001,20261219,0001,10:00,00,x\r\n";
    ASSERT_TRUE(IpatInFlight::Note(notedRecord, note, false));
    ASSERT_TRUE(IpatInFlight::MarkResultRead(confirmedRecord));
    // Another holder of the same record is refused, whatever the rewrites.
    IpatInFlight::THold second;
    EXPECT_FALSE(second.Take(notedRecord));
    EXPECT_FALSE(second.Take(confirmedRecord));

    TestSupport::TMemoryLog log;
    IpatInFlight::SettleLeftovers(log);
    EXPECT_TRUE(QFile::exists(notedRecord));
    EXPECT_TRUE(QFile::exists(confirmedRecord));
    EXPECT_EQ(ReadAll(VoteLog(note.file)), QByteArray("<missing>"));
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Lines().join('\n').toStdString();

    noted.Release();
    confirmed.Release();
    EXPECT_TRUE(second.Take(notedRecord));
    second.Release();
    IpatInFlight::SettleLeftovers(log);
    IpatInFlight::SettleLeftovers(log);
    EXPECT_FALSE(QFile::exists(notedRecord));
    EXPECT_FALSE(QFile::exists(confirmedRecord));
    const QDir votes(VoteLogNames::Folder(AppPaths::AppDir()));
    QByteArray all;
    for (const QString &name : votes.entryList({QStringLiteral("ipat*.log")}, QDir::Files))
        all += ReadAll(votes.filePath(name));
    // The noted line once, and the confirmed page's two records once.
    EXPECT_EQ(all.count("\r\n"), 3) << all.toStdString();
    EXPECT_EQ(all.count(note.bytes), 1);
    EXPECT_EQ(all.count("VEDEVADE001,20261219,????,??:??,00,x\r\n"), 1);
    EXPECT_TRUE(QDir(IpatInFlight::Folder()).entryList({QStringLiteral("*.lock")}, QDir::Files).filter("sending-").isEmpty());
}

// A record's state is written in place: "S" before the send, "R" once the result page
// listed every bet, one byte over the other, the rest of the record unchanged; a record
// of another version, or one that is gone, is never written (nor made again).
TEST(IpatInFlightLog, TheResultReadIsMarkedInPlace) {
    TestSupport::TTempHome home;
    IpatInFlight::THold hold;
    const QString record = PageRecord(QStringLiteral("IPAT"), &hold);
    const QByteArray before = ReadAll(record);
    ASSERT_TRUE(before.startsWith("TOLVASENDING003,S,IPAT,")) << before.toStdString();
    IpatInFlight::TRecord r;
    ASSERT_EQ(IpatInFlight::ReadRecord(record, &r), IpatInFlight::Read::Ok);
    EXPECT_FALSE(r.resultRead);
    QString error;
    ASSERT_TRUE(IpatInFlight::MarkResultRead(record, &error)) << error.toStdString();
    QByteArray expected = before;
    expected[16] = 'R';
    EXPECT_EQ(ReadAll(record), expected);
    ASSERT_EQ(IpatInFlight::ReadRecord(record, &r), IpatInFlight::Read::Ok);
    EXPECT_TRUE(r.resultRead);
    EXPECT_EQ(r.codes.size(), 2);
    EXPECT_TRUE(IpatInFlight::MarkResultRead(record)); // once is enough
    EXPECT_EQ(ReadAll(record), expected);

    const QString older = IpatInFlight::Folder() + QStringLiteral("/sending-20261219090000000-1-1.jnl");
    const QByteArray olderBytes = "TOLVASENDING002,IPAT,20261219090000,pw_070_i.cgi,100,1,AB1*****,0\r\ncode\r\n";
    ASSERT_TRUE(AtomicSave::Write(older, olderBytes));
    EXPECT_FALSE(IpatInFlight::MarkResultRead(older));
    EXPECT_EQ(ReadAll(older), olderBytes);
    ASSERT_EQ(IpatInFlight::ReadRecord(older, &r), IpatInFlight::Read::Ok);
    EXPECT_EQ(r.version, 2);
    EXPECT_FALSE(r.resultRead);
    EXPECT_EQ(r.account, QStringLiteral("AB1*****"));

    ASSERT_TRUE(QFile::remove(record));
    EXPECT_FALSE(IpatInFlight::MarkResultRead(record));
    EXPECT_FALSE(QFile::exists(record));
}

// A page's records reach the log all together or not at all: a disk that fills part-way
// leaves the file as it was and the call says so, the records noted in the page's record;
// the next call writes them whole, once.
TEST(IpatVoteLog, AFullDiskLeavesNoPartOfAPage) {
    TestSupport::TTempHome home;
    const QString name = QStringLiteral("ipat261219101530.log");
    ASSERT_EQ(IpatInFlight::LogPage(PageRecord(), name, "a,1\r\n", false, nullptr), IpatInFlight::LogResult::Logged);
    const QString record = PageRecord();
    // The disk fills just as the vote log's bytes are written.
    FileWrite::SetStepHookForTests([&](int, const char *what, const QString &path) {
        if (QByteArray(what) == "write" && path.endsWith(name))
            FileWrite::SetSpaceForTests(4);
    });
    QString error;
    EXPECT_EQ(IpatInFlight::LogPage(record, name, "b,2\r\nc,3\r\n", false, &error), IpatInFlight::LogResult::Kept);
    FileWrite::SetStepHookForTests({});
    FileWrite::SetSpaceForTests(-1);
    EXPECT_TRUE(error.contains(name)) << error.toStdString();
    EXPECT_EQ(ReadAll(VoteLog(name)), QByteArray("a,1\r\n"));
    IpatInFlight::TRecord kept;
    ASSERT_EQ(IpatInFlight::ReadRecord(record, &kept), IpatInFlight::Read::Ok);
    ASSERT_TRUE(kept.noted);
    EXPECT_EQ(kept.note.bytes, QByteArray("b,2\r\nc,3\r\n"));
    // The history's fold finds the open note and leaves its vote log alone.
    EXPECT_EQ(NotedAppend::NamedLogs(VoteLogNames::NoteFiles(AppPaths::AppDir())), QSet<QString>{name});
    TestSupport::TMemoryLog log;
    for (int call = 1; call <= 2; ++call) {
        IpatInFlight::SettleLeftovers(log);
        EXPECT_EQ(ReadAll(VoteLog(name)), QByteArray("a,1\r\nb,2\r\nc,3\r\n")) << call;
    }
    EXPECT_FALSE(QFile::exists(record));
}

// A page's in-flight record with its vote-log records noted (as a logging page leaves it
// when it was killed or refused), for the settling of the next logging call.
struct TNotedPage {
    QString record;
    QString voteLog;
    QByteArray bytes = "VEDEVADE001,20261219,0001,10:00,00,x\r\nVEDEVADE001,20261219,0001,10:00,01,y\r\n";
};

// before: the vote log as the page noted it ("<missing>": none); offset -1 notes nothing
// appended yet, else the place with the file's identity as it was.
TNotedPage NotedPage(const QByteArray &voteLogBefore, qint64 offset, bool keepOpen = false,
                     const QByteArray &bytes = TNotedPage().bytes) {
    TNotedPage page;
    page.bytes = bytes;
    page.voteLog = VoteLog(QStringLiteral("ipat261219100000.log"));
    NotedAppend::TNote note;
    note.file = QStringLiteral("ipat261219100000.log");
    note.offset = offset;
    note.bytes = page.bytes;
    if (voteLogBefore != "<missing>") {
        QDir().mkpath(QFileInfo(page.voteLog).absolutePath());
        QFile f(page.voteLog);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(voteLogBefore);
            f.flush();
            FileWrite::Identity(f.handle(), &note.device, &note.inode, &note.born);
        }
    }
    page.record = PageRecord();
    IpatInFlight::Note(page.record, note, keepOpen);
    return page;
}

// The next logging call reads from the vote log itself whether a noted append happened:
// found whole, the record goes; not there, the records are written once and the record
// goes (or, for a page that stays open for another bet of it, loses its records); torn by a
// crash, the fragment is marked as no bet and the records are written once after it; when it
// cannot tell (the log gone, replaced under its name), the record stays, named, and nothing
// is written, then or ever.
TEST(IpatInFlightLog, TheNextCallSettlesANotedPageFromTheVoteLogItself) {
    const QByteArray other = "VEDEVADE001,20261219,0002,10:01,00,z\r\n";
    const QByteArray mine = TNotedPage().bytes;
    enum class Then { Nothing, Remove, Replace };
    struct Case {
        const char *name;
        QByteArray before; // the vote log as the page found it
        QByteArray now;    // what stands there when the next call comes
        qint64 offset;     // noted in the record
        QByteArray after;  // the vote log after the settling
        bool recordStays;
        bool keepOpen = false;
        Then then = Then::Nothing;
    } cases[] = {
        {"appended before the kill", other, other + mine, other.size(), other + mine, false},
        {"killed before the append", other, other, other.size(), other + mine, false},
        {"cut back, another host appended", other, other + other, other.size(), other + other + mine, false},
        {"refused, no append under way", "<missing>", "<missing>", -1, mine, false},
        {"refused, another host appended", "<missing>", other, -1, other + mine, false},
        {"folded away since", "", "", 0, "<missing>", true, false, Then::Remove},
        {"folded away, the name written again since", other, other, other.size(), other, true, false, Then::Replace},
        {"torn by a crash", other, other + mine.left(20), other.size(),
         other + mine.left(20) + DurableAppend::TornLineEnd() + mine, false},
        {"appended, the page stays open", other, other + mine, other.size(), other + mine, true, true},
        {"not appended, the page stays open", other, other, other.size(), other + mine, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TTempHome home;
        const TNotedPage page = NotedPage(c.before, c.offset, c.keepOpen);
        ASSERT_FALSE(page.record.isEmpty());
        if (c.then == Then::Remove || c.then == Then::Replace)
            QFile::remove(page.voteLog);
        if (c.now != "<missing>") {
            QDir().mkpath(QFileInfo(page.voteLog).absolutePath());
            QFile f(page.voteLog);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.now);
        }
        if (c.then == Then::Remove)
            QFile::remove(page.voteLog);
        TestSupport::TMemoryLog log;
        IpatInFlight::SettleLeftovers(log);
        EXPECT_EQ(ReadAll(page.voteLog), c.after);
        EXPECT_EQ(QFile::exists(page.record), c.recordStays);
        IpatInFlight::TRecord kept;
        if (c.keepOpen) {
            ASSERT_EQ(IpatInFlight::ReadRecord(page.record, &kept), IpatInFlight::Read::Ok);
            EXPECT_FALSE(kept.noted); // open for the user to close
            EXPECT_TRUE(kept.lines.isEmpty()) << "its logged records are no longer what it logs if bought";
        } else if (c.recordStays) {
            EXPECT_TRUE(log.Mentions(QFileInfo(page.record).fileName())) << log.Lines().join('\n').toStdString();
            EXPECT_TRUE(log.Mentions(QStringLiteral("ＩＰＡＴ照会メニュー"))) << log.Lines().join('\n').toStdString();
            ASSERT_EQ(IpatInFlight::ReadRecord(page.record, &kept), IpatInFlight::Read::Ok);
            EXPECT_TRUE(kept.noted); // kept as it was
            EXPECT_EQ(kept.note.bytes, mine);
        }
        // A second call changes nothing more.
        IpatInFlight::SettleLeftovers(log);
        EXPECT_EQ(ReadAll(page.voteLog), c.after);
    }
}

// A page of three records torn by a crash right after one of them (or before its first),
// its record left noted; another page then logs, through the library's own call, the very
// record that comes next (open pages carry "????" for the receipt). The next call settles
// the torn page: every record of both pages stands in the vote log once, the same bet twice.
TEST(IpatInFlightLog, APageTornAtARecordsEndAndAnotherPagesSameRecordAreBothLogged) {
    const QList<QByteArray> three = {"VEDEVADE001,20261219,????,??:??,00,x\r\n", "VEDEVADE001,20261219,????,??:??,01,y\r\n",
                                     "VEDEVADE001,20261219,????,??:??,02,z\r\n"};
    const QByteArray before = "VEDEVADE001,20261219,0002,10:01,00,w\r\n";
    qsizetype cut = 0;
    for (qsizetype torn = 0; torn < three.size(); ++torn) {
        SCOPED_TRACE(torn);
        TestSupport::TTempHome home;
        const TNotedPage page = NotedPage(before, before.size(), false, three.at(0) + three.at(1) + three.at(2));
        ASSERT_FALSE(page.record.isEmpty());
        QFile crashed(page.voteLog);
        ASSERT_TRUE(crashed.open(QIODevice::Append));
        ASSERT_EQ(crashed.write(page.bytes.left(cut)), cut);
        crashed.close();
        QString error;
        ASSERT_EQ(IpatInFlight::LogPage(PageRecord(), QFileInfo(page.voteLog).fileName(), three.at(torn), false, &error),
                  IpatInFlight::LogResult::Logged)
            << error.toStdString();
        TestSupport::TMemoryLog log;
        IpatInFlight::SettleLeftovers(log);
        EXPECT_FALSE(QFile::exists(page.record));
        const QByteArray all = ReadAll(page.voteLog);
        for (qsizetype k = 0; k < three.size(); ++k)
            EXPECT_EQ(all.count(three.at(k)), k == torn ? 2 : 1) << all.toStdString();
        EXPECT_EQ(all.count("VEDEVADE001,"), 5) << all.toStdString();
        IpatInFlight::SettleLeftovers(log);
        EXPECT_EQ(ReadAll(page.voteLog), all);
        cut += three.at(torn).size();
    }
}

// Records of the first version, with their older vote-log part, still settle.
TEST(IpatInFlightLog, AnOlderRecordStillSettles) {
    TestSupport::TTempHome home;
    const QByteArray mine = TNotedPage().bytes;
    const QString record = IpatInFlight::Folder() + QStringLiteral("/sending-20261219100000000-1.jnl");
    const QByteArray head = "TOLVASENDING001,IPAT,20261219100000,pw_070_i.cgi,300,2\r\ncode1\r\ncode2\r\n";
    ASSERT_TRUE(AtomicSave::Write(record, head + "TOLVALOGGING001,ipat261219100000.log,-1," + QByteArray::number(mine.size()) +
                                              ",DONE\r\n" + mine));
    TestSupport::TMemoryLog log;
    IpatInFlight::SettleLeftovers(log);
    EXPECT_EQ(ReadAll(VoteLog(QStringLiteral("ipat261219100000.log"))), mine);
    EXPECT_FALSE(QFile::exists(record));
}

// A record without noted records (sent, outcome unknown) is left to the user, and one
// whose vote log still refuses keeps its records with no append under way.
TEST(IpatInFlightLog, RecordsWithoutNotesOrStillRefusedStay) {
    TestSupport::TTempHome home;
    const QString unknown = PageRecord();
    const TNotedPage page = NotedPage("<missing>", -1);
    // The vote log's name is taken by a folder: every append fails.
    ASSERT_TRUE(QDir().mkpath(page.voteLog));
    TestSupport::TMemoryLog log;
    IpatInFlight::SettleLeftovers(log);
    EXPECT_TRUE(QFile::exists(unknown));
    IpatInFlight::TRecord kept;
    ASSERT_EQ(IpatInFlight::ReadRecord(unknown, &kept), IpatInFlight::Read::Ok);
    EXPECT_FALSE(kept.noted);
    ASSERT_EQ(IpatInFlight::ReadRecord(page.record, &kept), IpatInFlight::Read::Ok);
    ASSERT_TRUE(kept.noted);
    EXPECT_EQ(kept.note.offset, -1);
    EXPECT_EQ(kept.note.bytes, page.bytes);
    EXPECT_TRUE(log.Mentions(QStringLiteral("投票ログに出力できません"))) << log.Lines().join('\n').toStdString();
}

} // namespace
