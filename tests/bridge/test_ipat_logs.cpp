// The bridge's run log and vote-log records.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "bridge/ClassIpatInFlight.h"
#include "bridge/ClassIpatRunLog.h"
#include "bridge/UnitIpatInFlightLog.h"
#include "bridge/UnitIpatVoteLog.h"
#include "platform/AppPaths.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/FileWrite.h"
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

TEST(IpatVoteLog, SameSecondIsAppended) {
    TestSupport::TTempHome home;
    const QString folder = home.AppDir() + QStringLiteral("/TohyoLog");
    const QDateTime at(QDate(2026, 12, 19), QTime(10, 15, 30));
    QString name;
    ASSERT_TRUE(WriteVoteLog(folder, {QStringLiteral("a,1")}, at, &name, nullptr));
    ASSERT_TRUE(WriteVoteLog(folder, {QStringLiteral("b,2"), QStringLiteral("c,3")}, at, nullptr, nullptr));
    EXPECT_EQ(name, folder + QStringLiteral("/ipat261219101530.log"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a,1\r\nb,2\r\nc,3\r\n"));
}

// A page's records reach the log all together or not at all: a disk that fills part-way
// leaves the file as it was and the call says so; the next call writes them whole.
TEST(IpatVoteLog, AFullDiskLeavesNoPartOfAPage) {
    TestSupport::TTempHome home;
    const QString folder = home.AppDir() + QStringLiteral("/TohyoLog/new"); // created by the write
    const QDateTime at(QDate(2026, 12, 19), QTime(10, 15, 30));
    QString name;
    ASSERT_TRUE(WriteVoteLog(folder, {QStringLiteral("a,1")}, at, &name, nullptr));
    QString error;
    FileWrite::SetSpaceForTests(4);
    EXPECT_FALSE(WriteVoteLog(folder, {QStringLiteral("b,2"), QStringLiteral("c,3")}, at, nullptr, &error));
    FileWrite::SetSpaceForTests(-1);
    EXPECT_TRUE(error.contains(QStringLiteral("ipat261219101530.log"))) << error.toStdString();
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a,1\r\n"));
    f.close();
    ASSERT_TRUE(WriteVoteLog(folder, {QStringLiteral("b,2"), QStringLiteral("c,3")}, at, nullptr, nullptr));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a,1\r\nb,2\r\nc,3\r\n"));
}

// A page's in-flight record with its vote-log records noted (as a logging page leaves it
// when it was killed or refused), for the settling of the next logging call.
struct TNotedPage {
    QString record;
    QString voteLog;
    QByteArray bytes = "VEDEVADE001,20261219,0001,10:00,00,x\r\nVEDEVADE001,20261219,0001,10:00,01,y\r\n";
};

TNotedPage NotedPage(const QByteArray &voteLogBefore, qint64 offset, bool keepOpen = false) {
    TNotedPage page;
    page.voteLog = AppPaths::Path(QStringLiteral("TohyoLog/ipat261219100000.log"));
    if (voteLogBefore != "<missing>")
        AtomicSave::Write(page.voteLog, voteLogBefore);
    page.record = IpatInFlight::Write(IpatInFlight::Folder(), QStringLiteral("IPAT"), QStringLiteral("pw_070_i.cgi"), 300,
                                      {QStringLiteral("code1"), QStringLiteral("code2")}, Clock::Now());
    IpatInFlight::Note(page.record, {QStringLiteral("ipat261219100000.log"), offset, page.bytes, keepOpen});
    return page;
}

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The next logging call reads from the vote log itself whether a noted append happened:
// found whole, the record goes; not there, the records are written once and the record
// goes (or, for a page that stays open for another bet of it, loses its records); when it
// cannot tell, the record stays, named, and nothing is written.
TEST(IpatInFlightLog, TheNextCallSettlesANotedPageFromTheVoteLogItself) {
    const QByteArray other = "VEDEVADE001,20261219,0002,10:01,00,z\r\n";
    const QByteArray mine = TNotedPage().bytes;
    struct Case {
        const char *name;
        QByteArray before; // the vote log as the next call finds it
        qint64 offset;     // noted in the record
        QByteArray after;  // the vote log after the settling
        bool recordStays;
        bool keepOpen = false;
    } cases[] = {
        {"appended before the kill", other + mine, other.size(), other + mine, false},
        {"killed before the append", other, other.size(), other + mine, false},
        {"cut back, another host appended", other + other, other.size(), other + other + mine, false},
        {"refused, no append under way", "<missing>", -1, mine, false},
        {"refused, another host appended", other, -1, other + mine, false},
        {"folded away since", "<missing>", 0, "<missing>", true},
        {"torn by a crash", other + mine.left(20), other.size(), other + mine.left(20), true},
        {"appended, the page stays open", other + mine, other.size(), other + mine, true, true},
        {"not appended, the page stays open", other, other.size(), other + mine, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TTempHome home;
        const TNotedPage page = NotedPage(c.before, c.offset, c.keepOpen);
        ASSERT_FALSE(page.record.isEmpty());
        TestSupport::TMemoryLog log;
        IpatInFlight::SettleLeftovers(log);
        EXPECT_EQ(ReadAll(page.voteLog), c.after);
        EXPECT_EQ(QFile::exists(page.record), c.recordStays);
        IpatInFlight::TNoted noted;
        if (c.keepOpen) {
            EXPECT_FALSE(IpatInFlight::ReadNoted(page.record, &noted)); // open, as before its send
        } else if (c.recordStays) {
            EXPECT_TRUE(log.Mentions(QFileInfo(page.record).fileName())) << log.Lines().join('\n').toStdString();
            EXPECT_TRUE(IpatInFlight::ReadNoted(page.record, &noted)); // kept as it was
            EXPECT_EQ(noted.bytes, mine);
        }
        // A second call changes nothing more.
        IpatInFlight::SettleLeftovers(log);
        EXPECT_EQ(ReadAll(page.voteLog), c.after);
    }
}

// A record without noted records (sent, outcome unknown) is left to the user, and one
// whose vote log still refuses keeps its records with no append under way.
TEST(IpatInFlightLog, RecordsWithoutNotesOrStillRefusedStay) {
    TestSupport::TTempHome home;
    const QString unknown = IpatInFlight::Write(IpatInFlight::Folder(), QStringLiteral("IPAT"), QStringLiteral("pw_070_i.cgi"),
                                                100, {QStringLiteral("code1")}, Clock::Now());
    const TNotedPage page = NotedPage("<missing>", -1);
    // The vote log's name is taken by a folder: every append fails.
    ASSERT_TRUE(QDir().mkpath(page.voteLog));
    TestSupport::TMemoryLog log;
    IpatInFlight::SettleLeftovers(log);
    EXPECT_TRUE(QFile::exists(unknown));
    IpatInFlight::TNoted noted;
    EXPECT_FALSE(IpatInFlight::ReadNoted(unknown, &noted));
    ASSERT_TRUE(IpatInFlight::ReadNoted(page.record, &noted));
    EXPECT_EQ(noted.offset, -1);
    EXPECT_EQ(noted.bytes, page.bytes);
    EXPECT_TRUE(log.Mentions(QStringLiteral("投票ログに出力できません"))) << log.Lines().join('\n').toStdString();
}

} // namespace
