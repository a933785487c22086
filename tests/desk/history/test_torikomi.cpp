#include <gtest/gtest.h>

#include "data/ClassErrorLog.h"
#include "desk/history/ClassShushiKanri.h"
#include "desk/history/ClassTekichuHantei.h"
#include "desk/history/ClassTohyoRireki.h"
#include "desk/history/ClassTorikomiTohyoLog.h"
#include "desk/history/UnitRirekiDayFile.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "platform/CommaText.h"
#include "platform/DurableAppend.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/NotedAppend.h"
#include "platform/Sjis.h"
#include "tests/desk/history/support/HistoryFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tests/support/TinyDisk.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace HistoryFixture;
using namespace TohyoRireki;

namespace {

QByteArray Bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TorikomiTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::ResetDialogs();
        log_ = std::make_unique<TErrorLog>();
        folder_ = home_.AppDir() + QStringLiteral("/TohyoLog");
        QDir().mkpath(folder_);
    }
    void WriteLog(const QString &name, const QStringList &lines) {
        QFile f(folder_ + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString &l : lines)
            f.write(Sjis::Encode(l) + "\r\n");
    }
    // A fold in a second process killed before and after each of its file-changing steps,
    // where the file system takes the no-replace flag and where it refuses it (each move then
    // a second name, then the first removed): make() lays the ground anew each time; the
    // child's whole run must say said and, where the flag is refused, make links second
    // names; after each kill the next two folds here have nothing left to stop them, and
    // check() judges the folder.
    void SweepKilledFolds(const std::function<void()> &make, const char *said, int links,
                          const std::function<void()> &check) {
        const QString counts = home_.AppDir() + "/../steps.txt";
        const QString child = QStringLiteral("TorikomiHostileChild.DISABLED_FoldsUnderAMemoryCap");
        for (const bool refused : {false, true}) {
            QStringList env = {"HANAREI_TEST_TOHYOLOG=" + folder_};
            if (refused)
                env.append(QStringLiteral("HANAREI_TEST_REFUSE_NOREPLACE=1"));
            make();
            QFile::remove(counts);
            {
                TestSupport::TChildProcess clean(child, env + QStringList{"HANAREI_COUNT_STEPS=" + counts});
                ASSERT_TRUE(clean.Said(said));
                ASSERT_TRUE(clean.Finish());
            }
            QFile countFile(counts);
            ASSERT_TRUE(countFile.open(QIODevice::ReadOnly));
            const QByteArray counted = countFile.readAll();
            const int steps = static_cast<int>(counted.count('\n'));
            ASSERT_GE(steps, 6);
            if (refused) {
                EXPECT_EQ(counted.count(" link "), links) << counted.toStdString();
            }
            for (int step = 1; step <= steps; ++step) {
                for (const char *when : {"HANAREI_KILL_AT_STEP=", "HANAREI_KILL_AFTER_STEP="}) {
                    SCOPED_TRACE(QStringLiteral("%1%2%3").arg(refused ? "refused, " : "", QLatin1String(when)).arg(step).toStdString());
                    make();
                    {
                        TestSupport::TChildProcess killed(child, env + QStringList{QLatin1String(when) + QString::number(step)});
                        ASSERT_TRUE(killed.Finish());
                    }
                    FileWrite::RefuseNoReplaceForTests(refused);
                    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
                    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
                    FileWrite::RefuseNoReplaceForTests(false);
                    check();
                }
            }
        }
    }
    // Every file below the folder with its lines, one "path: line" a line, by path.
    std::string Files() const {
        QMap<QString, QStringList> out;
        QDirIterator it(folder_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QStringList lines;
            for (const QByteArray &l : RirekiDayFile::ReadLines(path))
                lines.append(Sjis::DecodeLossy(l));
            out.insert(QDir(folder_).relativeFilePath(path), lines);
        }
        return Dump(out);
    }
    static std::string Dump(const QMap<QString, QStringList> &files) {
        QString text;
        for (auto it = files.begin(); it != files.end(); ++it) {
            for (const QString &line : it.value())
                text += it.key() + QStringLiteral(": ") + line + QLatin1Char('\n');
        }
        return text.toStdString();
    }
    // Reads, judges, counts and totals the day files of 2024-06-01 as a search does.
    void SearchJune1(TShushiKanri &search) {
        TTekichuHantei hantei(*log_, home_.AppDir() + QStringLiteral("/db"));
        search.ReadPeriod(QDate(2024, 6, 1), QDate(2024, 6, 1), hantei);
        ASSERT_EQ(search.TorikomiWork(), 0);
        ASSERT_TRUE(search.Shukei());
    }
    int LoggedErrors() const { return static_cast<int>(log_->Lines.filter(QStringLiteral("投票ログ取込")).size()); }
    // An empty vote-log folder and error log, for the next case of a table.
    void FreshGround() {
        QDir(home_.AppDir()).removeRecursively();
        QDir().mkpath(folder_);
        log_->Lines.clear();
    }
    // The next fold has nothing to say: no line kept, nothing moved, no error entry.
    void ExpectTheNextFoldQuiet() {
        const int entries = LoggedErrors();
        TTorikomiReport report;
        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
        EXPECT_TRUE(report.IsEmpty());
        EXPECT_EQ(LoggedErrors(), entries);
    }

    TestSupport::TTempHome home_;
    std::unique_ptr<TErrorLog> log_;
    QString folder_;
};

TBet Bet(const char *tag, const char *date, int race = 11) {
    TBet b;
    b.tag = QString::fromLatin1(tag);
    b.raceDate = QString::fromLatin1(date);
    b.race = QString::asprintf("%.2d", race);
    b.m1 = Mask({3});
    b.m2 = Mask({7});
    return b;
}

TEST_F(TorikomiTest, FoldsEachLineIntoItsDayFile) {
    const TBet mayBet = Bet("VEDEVADE001", "20240531");
    const TBet juneBet = Bet("VEDEVADE001", "20240601");
    const TBet autoBet = Bet("VEDEVADE001_000123_001", "20240601", 12);
    const TBet oldTag = Bet("TOLVALOG001", "20240601", 1);
    const TBet narBet = Bet("SIRKALOG001", "2024602");
    // The bridge's WIN5 record: 9 fields with 90 flags.
    const QString win5 = CommaText::Join({"TOLVAWIN5LOG001", "20240601", "1234", "10:00", "01", "20240602",
                                          "1" + QString(17, '0') + "1" + QString(71, '0'), "1", "abc*****"});
    WriteLog(QStringLiteral("ipat240601100000.log"), {mayBet.Line(), juneBet.Line(), autoBet.Line(), oldTag.Line()});
    WriteLog(QStringLiteral("nar240601100000.log"), {narBet.Line()});
    WriteLog(QStringLiteral("ipatWin5240602090000.log"), {win5});
    WriteLog(QStringLiteral("NAR240601100001.LOG"), {Bet("PELMOLOG001", "20240601").Line()});

    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    QStringList narPadded = narBet.Fields();
    narPadded[kRaceDate] = QStringLiteral("20240602");
    const QMap<QString, QStringList> expected = {
        {"2024/05/skjra20240531.txt", {mayBet.Line()}},
        {"2024/06/skjra20240601.txt", {juneBet.Line(), autoBet.Line(), oldTag.Line()}},
        {"2024/06/sknar20240602.txt", {CommaText::Join(narPadded)}},
        {"2024/06/sknar20240601.txt", {Bet("PELMOLOG001", "20240601").Line()}},
        {"2024/06/skwin520240602.txt", {win5}},
    };
    EXPECT_EQ(Files(), Dump(expected)); // every log deleted, nothing else left behind
    EXPECT_EQ(LoggedErrors(), 0);
}

// Logs that an open note names (a vote journal of the program, a library host's in-flight
// record) stay where they are, empty or not, until the note is resolved; the day files are
// written under the vote-log folder's own lock (no lock file below it).
TEST_F(TorikomiTest, ALogAnOpenNoteNamesIsLeftUntilTheNoteIsResolved) {
    const TBet noted = Bet("VEDEVADE001", "20240601", 1);
    const TBet hosts = Bet("VEDEVADE001", "20240601", 2);
    const TBet free = Bet("VEDEVADE001", "20240601", 3);
    WriteLog(QStringLiteral("ipat240601100000.log"), {noted.Line()}); // appended, then killed
    WriteLog(QStringLiteral("ipat240601100001.log"), {});             // noted, killed before the write
    WriteLog(QStringLiteral("ipat240601100002.log"), {hosts.Line()}); // a library host's
    WriteLog(QStringLiteral("ipat240601100003.log"), {free.Line()});
    WriteLog(QStringLiteral("ipat240601100004.log"), {}); // empty, named by no one
    const auto note = [](const char *file, qint64 offset, const QString &line) {
        NotedAppend::TNote n;
        n.file = QString::fromLatin1(file);
        n.offset = offset;
        n.bytes = Sjis::Encode(line) + "\r\n";
        return NotedAppend::Block(n);
    };
    const auto write = [](const QString &path, const QByteArray &bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QString journals[] = {folder_ + "/pending-240601100000-1.jnl", folder_ + "/pending-240601100001-1.jnl",
                                home_.AppDir() + "/IpatLog/sending-240601100002-4242-1.jnl"};
    write(journals[0], "HANAREIPENDING002,IPAT,20240601100000,20240601,05,01,1,1,abc*****,1,0,L\r\nline\r\n" +
                           note("ipat240601100000.log", 0, noted.Line()));
    write(journals[1], "HANAREIPENDING002,IPAT,20240601100001,20240601,05,01,1,1,abc*****,1,0,L\r\nline\r\n" +
                           note("ipat240601100001.log", 0, noted.Line()));
    write(journals[2], "a record of the library\r\n" + note("ipat240601100002.log", 0, hosts.Line()));

    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    for (const char *name : {"ipat240601100000.log", "ipat240601100001.log", "ipat240601100002.log"})
        EXPECT_TRUE(QFileInfo::exists(folder_ + "/" + name)) << name;
    EXPECT_FALSE(QFileInfo::exists(folder_ + "/ipat240601100003.log"));
    EXPECT_FALSE(QFileInfo::exists(folder_ + "/ipat240601100004.log"));
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt").size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder_ + "/2024/06/" + TFolderLock::FileName()));
    EXPECT_FALSE(QFileInfo::exists(folder_ + "/2024/" + TFolderLock::FileName()));

    // The notes resolved (their journal and record gone): the next fold takes the logs.
    for (const QString &path : journals)
        ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    QStringList left = QDir(folder_).entryList({"*.log"}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt").size(), 3);
    EXPECT_EQ(LoggedErrors(), 0);
}

// Notes in the older forms their owners still read and resolve (a library record's
// "TOLVALOGGING001" part, the program's journal of the first version with 15 fields) keep
// their logs from the fold as the current form does; once resolved, the logs are folded.
TEST_F(TorikomiTest, ALogANoteOfAnOlderFormNamesIsLeftToo) {
    const TBet hosts = Bet("VEDEVADE001", "20240601", 4);
    TBet mine = Bet("SIRKALOG001", "20240601", 5);
    mine.course = QStringLiteral("44");
    const QByteArray hostLine = Sjis::Encode(hosts.Line()) + "\r\n";
    const QByteArray myLine = Sjis::Encode(mine.Line()) + "\r\n";
    WriteLog(QStringLiteral("ipat240601100005.log"), {hosts.Line()});
    WriteLog(QStringLiteral("nar240601100006.log"), {mine.Line()});
    const QString record = home_.AppDir() + "/IpatLog/sending-20240601100005000-4242-1.jnl";
    const QString journal = folder_ + "/pending-240601100006-1.jnl";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).absolutePath()));
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(record, "TOLVASENDING001,IPAT,20240601100005,/bet/send,100,1\r\nA1B2C3\r\n"
                  "TOLVALOGGING001,ipat240601100005.log,0," + QByteArray::number(hostLine.size()) + ",DONE\r\n" + hostLine);
    write(journal, "HANAREIPENDING001,NAR,20240601100006,20240601,44,05,1,1,abc*****,1,0,nar240601100006.log,0,L,1\r\n" +
                       QByteArray(90, '1') + "\r\n" + myLine);
    // The program reads its older journal as one with an open note on that log.
    const TTohyoJournalEntry read = TohyoJournal::Read(journal);
    ASSERT_TRUE(read.Readable) << read.Unreadable.toStdString();
    EXPECT_EQ(read.Intent.file, "nar240601100006.log");

    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    EXPECT_TRUE(QFileInfo::exists(folder_ + "/ipat240601100005.log"));
    EXPECT_TRUE(QFileInfo::exists(folder_ + "/nar240601100006.log"));
    EXPECT_FALSE(QFileInfo::exists(folder_ + "/2024/06/skjra20240601.txt"));

    ASSERT_TRUE(QFile::remove(record));
    ASSERT_TRUE(QFile::remove(journal));
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    EXPECT_TRUE(QDir(folder_).entryList({"*.log"}, QDir::Files).isEmpty());
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt").size(), 1);
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/sknar20240601.txt").size(), 1);
}

// A noted append torn by a crash at any byte of its first line (and inside its second),
// then another host's append through the one append, then the owner's resolve (a library
// host's next call, a start), then the fold and a search: each booked bet is counted once,
// the fragment never (it goes aside, whoever ended it). The first line is a library page's
// (14 fields, no receipt yet), which a cut right before its line end would leave looking
// whole.
TEST_F(TorikomiTest, ATornAppendEndedByAnotherWriterIsCountedOnceAndItsFragmentNever) {
    QStringList page = Bet("VEDEVADE001", "20240601", 1).Fields().mid(0, 14);
    page[kReceiptNo] = QStringLiteral("????");
    page[kWriteTime] = QStringLiteral("??:??");
    const QByteArray first = Sjis::Encode(CommaText::Join(page)) + "\r\n";
    const QByteArray ours = first + Sjis::Encode(Bet("VEDEVADE001", "20240601", 2).Line()) + "\r\n";
    const QByteArray others = Sjis::Encode(Bet("VEDEVADE001", "20240601", 3).Line()) + "\r\n";
    const QByteArray earlier = Sjis::Encode(Bet("VEDEVADE001", "20240601", 4).Line()) + "\r\n";
    QList<qsizetype> cuts;
    for (qsizetype cut = 0; cut <= first.size(); ++cut)
        cuts << cut;
    cuts << first.size() + 1 << (first.size() + ours.size()) / 2 << ours.size() - 2 << ours.size() - 1;

    const QString logName = QStringLiteral("ipat240601100000.log");
    const QString record = home_.AppDir() + QStringLiteral("/IpatLog/sending-20240601100000000-1-1.jnl");
    const NotedAppend::Noter noter = [&](const NotedAppend::TNote &note) {
        QFile f(record);
        return f.open(QIODevice::WriteOnly) && f.write("a record\r\n" + NotedAppend::Block(note)) > 0;
    };
    for (const qsizetype cut : cuts) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(QDir(folder_).removeRecursively() && QDir().mkpath(folder_));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(record).absolutePath()));
        // The owner noted its lines, and a crash cut its write after cut bytes.
        const QString path = folder_ + QLatin1Char('/') + logName;
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
            f.flush();
            NotedAppend::TNote note;
            note.file = logName;
            note.offset = earlier.size();
            note.bytes = ours;
            ASSERT_TRUE(FileWrite::Identity(f.handle(), &note.device, &note.inode, &note.born));
            ASSERT_TRUE(noter(note));
            f.write(ours.left(cut));
        }
        ASSERT_EQ(NotedAppend::Append(folder_, logName, others, {}), DurableAppend::Result::Written);
        NotedAppend::TNote note;
        {
            QFile f(record);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ASSERT_TRUE(NotedAppend::FindBlock(f.readAll(), &note));
        }
        EXPECT_EQ(NotedAppend::Resolve(folder_, note, noter), NotedAppend::Outcome::Logged);
        ASSERT_TRUE(QFile::remove(record)); // logged: the owner closes its record

        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
        TShushiKanri search(folder_, *log_);
        SearchJune1(search);
        QList<int> races;
        for (const TDetailBetInfo &d : search.Details())
            races << d.RaceNo;
        std::sort(races.begin(), races.end());
        EXPECT_EQ(races, (QList<int>{1, 2, 3, 4}));
        const bool fragment = cut != 0 && cut != first.size();
        EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + QLatin1Char('/') + TTorikomiTohyoLog::AsideName()).size(),
                  fragment ? 1 : 0);
    }
}

TEST_F(TorikomiTest, DoubtfulLinesAreKeptAsideWithAnEntry) {
    const TBet good = Bet("VEDEVADE001", "20240601");
    const QStringList doubtful = {Bet("UNKNOWN0001", "20240601").Line(), Bet("VEDEVADE001", "202461").Line(),
                                  Bet("SIRKALOG001", "20241301").Line(), Bet("SIRKALOG001", "2024O601").Line(),
                                  QStringLiteral("VEDEVADE001,20240601"),
                                  // A WIN5 line cut inside its account.
                                  CommaText::Join({"TOLVAWIN5LOG001", "20240601", "1234", "10:00", "01", "20240602",
                                                   "1" + QString(17, '0') + "1" + QString(71, '0'), "1", "ab"})};
    WriteLog(QStringLiteral("ipat240601100000.log"), QStringList{good.Line()} + doubtful);
    WriteLog(QStringLiteral("nar240601100000.log"), {});

    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    const QMap<QString, QStringList> expected = {
        {"2024/06/skjra20240601.txt", {good.Line()}},
        {TTorikomiTohyoLog::AsideName(), doubtful},
    };
    EXPECT_EQ(Files(), Dump(expected));
    EXPECT_EQ(LoggedErrors(), doubtful.size());
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

// Every field of a vote-log line is checked before it is folded: a bad line goes aside with
// an entry, and never empties the day or its totals.
TEST_F(TorikomiTest, EveryFieldIsCheckedAndABadLineNeverSpoilsTheDay) {
    QStringList good;
    // 4 bets, 500 yen; the account of an id of two characters, or of none, is masked whole.
    const char *accounts[] = {"abc*****", "ab*****", "*****", "abc*****"};
    for (int units : {1, 1, 1, 2}) {
        TBet b = Bet("SIRKALOG001", "20240601", good.size() + 1);
        b.units = units;
        QStringList f = b.Fields();
        f[kAccount] = QString::fromLatin1(accounts[good.size()]);
        good.append(CommaText::Join(f));
    }
    const auto with = [](int field, const char *value) {
        QStringList f = Bet("SIRKALOG001", "20240601").Fields();
        f[field] = QString::fromLatin1(value);
        return CommaText::Join(f);
    };
    TBet multiOnMethod0 = Bet("SIRKALOG001", "20240601");
    multiOnMethod0.betType = 8;
    multiOnMethod0.m3 = Mask({5});
    multiOnMethod0.multi = 1;
    TBet placeOnTwo = Bet("SIRKALOG001", "20240601");
    placeOnTwo.betType = 2;
    placeOnTwo.method = QStringLiteral("1");
    placeOnTwo.m1 = Mask({3, 5});
    placeOnTwo.m2 = Mask({});
    const QStringList bad = {
        with(kUnits, "99999999999999999999"), with(kUnits, "-5"), with(kUnits, "00000"), with(kUnits, "100000"),
        with(kRaceNo, "4294967307"), with(kRaceNo, "13"), with(kBetType, "4294967300"), with(kBetType, "9"),
        with(kMethod, "B"), with(kSelection, "1"), with(kMulti, "2"), with(kCourse, "5"), with(kSlot, "6"),
        // An account cut by a crash (a fragment an older version ended with CR LF alone).
        with(kAccount, "abc****"), with(kAccount, "ab"), with(kAccount, ""),
        multiOnMethod0.Line(), Bet("SIRKALOG001", "20240601").Line() + QStringLiteral(",extra"), placeOnTwo.Line(),
    };
    WriteLog(QStringLiteral("nar240601100000.log"), QStringList{good.at(0), good.at(1)} + bad + good.mid(2));

    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    const QMap<QString, QStringList> expected = {
        {"2024/06/sknar20240601.txt", good},
        {TTorikomiTohyoLog::AsideName(), bad},
    };
    EXPECT_EQ(Files(), Dump(expected));
    EXPECT_EQ(LoggedErrors(), bad.size());
    EXPECT_TRUE(log_->Lines.join('\n').contains(QStringLiteral("購入金額が不正です")));

    TShushiKanri search(folder_, *log_);
    SearchJune1(search);
    EXPECT_EQ(search.Details().size(), 4);
    EXPECT_EQ(search.Totals().KonyuKingaku, 500);
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

// A day file holding lines that an older version let through (a negative stake, a place
// bet on two horses, the same judged by the old code with two refunds on no charge): the
// search totals the other lines, and the window's searches report what they leave out once,
// in the error log, without a box.
TEST_F(TorikomiTest, ASearchLeavesOutABadDayFileLineNotTheDay) {
    TBet one = Bet("SIRKALOG001", "20240601", 1);
    TBet two = Bet("SIRKALOG001", "20240601", 2);
    two.units = 4;
    QStringList negative = Bet("SIRKALOG001", "20240601", 3).Fields();
    negative[kUnits] = QStringLiteral("-5");
    TBet placeOnTwo = Bet("SIRKALOG001", "20240601", 4);
    placeOnTwo.betType = 2;
    placeOnTwo.method = QStringLiteral("1");
    placeOnTwo.m1 = Mask({3, 5});
    placeOnTwo.m2 = Mask({});
    TBet placeOnTwoJudged = placeOnTwo;
    placeOnTwoJudged.race = QStringLiteral("05");
    const QString oldJudgment = placeOnTwoJudged.Line() + QStringLiteral(",0,0,1,0,0,2,200,0,0");
    const QStringList bad = {CommaText::Join(negative), placeOnTwo.Line(), oldJudgment};
    QDir().mkpath(folder_ + QStringLiteral("/2024/06"));
    WriteLog(QStringLiteral("2024/06/sknar20240601.txt"), {one.Line(), bad.at(0), bad.at(1), two.Line(), bad.at(2)});
    const QString path = DayFilePath(folder_, DayKind::Nar, QDate(2024, 6, 1));

    QSet<QString> reported; // the window's memory across its searches
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TShushiKanri search(folder_, *log_);
        search.SetReportedLines(&reported);
        SearchJune1(search);
        EXPECT_EQ(search.Details().size(), 2);
        EXPECT_EQ(search.Totals().KonyuKingaku, 500);
        EXPECT_EQ(search.Totals().HenkanKingaku, 0);
        ASSERT_EQ(search.LeftOut().size(), 3);
        QStringList leftOut;
        for (const TLeftOutLine &l : search.LeftOut())
            leftOut.append(l.Line);
        EXPECT_EQ(leftOut, bad);
        EXPECT_EQ(search.LeftOut().at(1).Reason, QStringLiteral("単勝・複勝に複数の馬番が指定されています"));
    }
    const QStringList entries = log_->Lines.filter(QStringLiteral("集計から除きました"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries.at(0).contains(QStringLiteral("3件")));
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    // The bad lines stay in the day file as they were.
    QStringList stored;
    for (const QByteArray &l : RirekiDayFile::ReadLines(path))
        stored.append(Sjis::Decode(l));
    EXPECT_EQ(stored.mid(1, 2), bad.mid(0, 2));
    EXPECT_EQ(stored.at(4), bad.at(2));
}

// Hosts copy the site code's multi bit into their vote logs. A line carrying it folds and is
// judged as the line without it wherever the flag changes nothing (a box stands for every
// order anyway, the unordered types have no order, the axis multi methods stand for every
// order), and as the multi bet it is where the flag widens a nagashi, which is counted and
// charged by what it marks. Only an exacta or trifecta single (method "0", counted as one
// combination) with the flag stays aside: it would stand for more than it was charged for.
TEST_F(TorikomiTest, LinesWithTheMultiFlagFoldAndAreJudgedUnlessItWidensASingle) {
    WritePayoutFile(home_.AppDir() + QStringLiteral("/db"), false,
                    {TPayoutRecord("20240601", 5, 1).Runners(16).Slot(6, 0, {4, 1}, 2210).Line(),
                     TPayoutRecord("20240601", 5, 2).Runners(16).Slot(8, 0, {3, 1, 4}, 45670).Line(),
                     TPayoutRecord("20240601", 5, 3).Runners(16).Slot(7, 0, {1, 2, 4}, 3330).Line(),
                     TPayoutRecord("20240601", 5, 4).Runners(16).Slot(5, 0, {1, 2}, 150).Slot(5, 1, {1, 3}, 230)
                         .Slot(5, 2, {2, 5}, 400).Line(),
                     TPayoutRecord("20240601", 5, 5).Runners(16).Slot(3, 0, {1, 3}, 560).Line(),
                     TPayoutRecord("20240601", 5, 6).Runners(16).Slot(4, 0, {1, 4}, 780).Line(),
                     TPayoutRecord("20240601", 5, 7).Runners(16).Slot(6, 0, {4, 1}, 2210).Line(),
                     TPayoutRecord("20240601", 5, 8).Runners(16).Slot(8, 0, {3, 1, 4}, 45670).Line(),
                     TPayoutRecord("20240601", 5, 9).Runners(16).Slot(8, 0, {4, 2, 1}, 98760).Line(),
                     TPayoutRecord("20240601", 5, 10).Runners(16).Slot(8, 0, {3, 1, 4}, 45670).Line()});
    const auto bet = [](int race, int type, const char *method, const QString &m1, const QString &m2,
                        const QString &m3, int multi) {
        TBet b = Bet("VEDEVADE001", "20240601", race);
        b.betType = type;
        b.method = QString::fromLatin1(method);
        b.m1 = m1;
        b.m2 = m2;
        b.m3 = m3;
        b.multi = multi;
        return b;
    };
    const QString none = Mask({});
    struct Case {
        const char *name;
        int race, type;
        const char *method;
        QString m1, m2, m3;
        QStringList withFlag;    // fields 15..21 of the line with the flag
        QStringList withoutFlag; // the same without it; empty: as with it
    } cases[] = {
        {"exacta box", 1, 6, "2", Mask({1, 2, 4}), none, none, {"6", "600", "1", "1", "2210", "0", "0"}, {}},
        {"trifecta box", 2, 8, "2", Mask({1, 3, 4}), none, none, {"6", "600", "1", "1", "45670", "0", "0"}, {}},
        {"trio box", 3, 7, "2", Mask({1, 2, 4}), none, none, {"1", "100", "1", "1", "3330", "0", "0"}, {}},
        {"wide box", 4, 5, "2", Mask({1, 2, 3}), none, none, {"3", "300", "1", "2", "380", "0", "0"}, {}},
        {"bracket-quinella box", 5, 3, "2", Mask({1, 3}), none, none, {"1", "100", "1", "1", "560", "0", "0"}, {}},
        {"quinella nagashi", 6, 4, "3", Mask({1}), none, Mask({2, 4}), {"2", "200", "1", "1", "780", "0", "0"}, {}},
        {"exacta axis multi", 7, 6, "9", Mask({1}), none, Mask({2, 4}), {"4", "400", "1", "1", "2210", "0", "0"}, {}},
        {"trifecta one-axis multi", 8, 8, "9", Mask({1}), none, Mask({2, 3, 4}), {"18", "1800", "1", "1", "45670", "0", "0"}, {}},
        {"trifecta two-axis multi", 9, 8, "A", Mask({1}), Mask({2}), Mask({3, 4}), {"12", "1200", "1", "1", "98760", "0", "0"}, {}},
        {"trifecta first-place nagashi", 10, 8, "3", Mask({1}), none, Mask({2, 3, 4}),
         {"18", "1800", "1", "1", "45670", "0", "0"}, {"6", "600", "1", "0", "0", "0", "0"}},
    };
    QStringList lines;
    for (const Case &c : cases)
        for (int multi : {1, 0})
            lines.append(bet(c.race, c.type, c.method, c.m1, c.m2, c.m3, multi).Line());
    const QStringList singles = {bet(11, 8, "0", Mask({1}), Mask({2}), Mask({3}), 1).Line(),
                                 bet(12, 6, "0", Mask({1}), Mask({2}), none, 1).Line()};
    const QStringList singlesWithout = {bet(11, 8, "0", Mask({1}), Mask({2}), Mask({3}), 0).Line(),
                                        bet(12, 6, "0", Mask({1}), Mask({2}), none, 0).Line()};
    WriteLog(QStringLiteral("ipat240601100000.log"), lines + singles + singlesWithout);

    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    EXPECT_EQ(Files(), Dump({{"2024/06/skjra20240601.txt", lines + singlesWithout}, {TTorikomiTohyoLog::AsideName(), singles}}));

    TShushiKanri search(folder_, *log_);
    SearchJune1(search);
    EXPECT_TRUE(search.LeftOut().isEmpty());
    ASSERT_EQ(search.Work().size(), lines.size() + singlesWithout.size());
    const QList<QByteArray> stored = RirekiDayFile::ReadLines(DayFilePath(folder_, DayKind::Jra, QDate(2024, 6, 1)));
    ASSERT_EQ(stored.size(), lines.size() + singlesWithout.size());
    qint64 purchase = 200; // the two singles without the flag
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Case &c = cases[i / 2];
        const bool flagged = i % 2 == 0;
        SCOPED_TRACE(QStringLiteral("%1, multi %2").arg(QLatin1String(c.name)).arg(flagged ? 1 : 0).toStdString());
        const QStringList &outcome = flagged || c.withoutFlag.isEmpty() ? c.withFlag : c.withoutFlag;
        EXPECT_EQ(CommaText::Split(Sjis::Decode(stored.at(i))).mid(kCombinations, 7), outcome);
        purchase += outcome.at(1).toLongLong();
    }
    EXPECT_EQ(search.Totals().KonyuKingaku, purchase);
}

TEST_F(TorikomiTest, NothingToDo) {
    EXPECT_EQ(TorikomiTohyoLog(folder_ + QStringLiteral("/none"), *log_), 0);
    EXPECT_FALSE(QFileInfo::exists(folder_ + QStringLiteral("/none")));

    // Only vote logs are folded: the voting path's pending journal and other files stay.
    WriteLog(QStringLiteral("ipat_pending.jnl"), {Bet("VEDEVADE001", "20240601").Line()});
    WriteLog(QStringLiteral("memo.txt"), {QStringLiteral("x")});
    WriteLog(QStringLiteral("xipat240601.log"), {Bet("VEDEVADE001", "20240601").Line()});
    const std::string before = Files();
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    EXPECT_EQ(Files(), before);
}

// The body of a second writer of the folder (another process): it creates a vote log and
// stops before its first line until the test lets it go. Does nothing in a normal run.
TEST(TorikomiWriterChild, DISABLED_WritesAVoteLogInTwoSteps) {
    const QString folder = qEnvironmentVariable("HANAREI_TEST_TOHYOLOG");
    FileWrite::SetStepHookForTests([&](int, const char *what, const QString &) {
        if (QByteArray(what) != "write")
            return;
        TestSupport::TChildProcess::Say("created");
        TestSupport::TChildProcess::WaitForFile(folder + "/../go");
    });
    const QByteArray line = Sjis::Encode(Bet("VEDEVADE001", "20240601").Line()) + "\r\n";
    const auto result = DurableAppend::Append(folder + "/ipat240601100000.log", line + line);
    TestSupport::TChildProcess::Say(result == DurableAppend::Result::Written ? "written" : "failed");
}

// A host of the library has created its vote log and not yet written it when the history
// folds the folder: the fold waits for it and folds both of its lines; none is lost.
TEST_F(TorikomiTest, AFoldWaitsForAWriterBetweenItsLogsCreationAndItsLines) {
    TestSupport::TChildProcess writer("TorikomiWriterChild.DISABLED_WritesAVoteLogInTwoSteps",
                                      {"HANAREI_TEST_TOHYOLOG=" + folder_});
    ASSERT_TRUE(writer.Said("created"));
    ASSERT_TRUE(QFileInfo::exists(folder_ + "/ipat240601100000.log"));
    int result = -1;
    std::thread fold([&] { result = TorikomiTohyoLog(folder_, *log_); });
    QThread::msleep(300); // time for a fold that does not wait to take the empty log
    TestSupport::TChildProcess::CreateFile(home_.AppDir() + "/go");
    fold.join();
    EXPECT_TRUE(writer.Said("written"));
    EXPECT_EQ(result, 0);
    const QString line = Bet("VEDEVADE001", "20240601").Line();
    EXPECT_EQ(Files(), Dump({{"2024/06/skjra20240601.txt", {line, line}}}));

    // An empty log no writer holds is removed as before.
    WriteLog(QStringLiteral("ipat240601100001.log"), {});
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    EXPECT_FALSE(QFileInfo::exists(folder_ + "/ipat240601100001.log"));
}

// Appends like the real collector until the given number of lines in total reached the
// files, then stops as a failing disk or a killed process would: with the line cut
// half-way (partial) or complete but not yet recorded as done.
class FailingCollector : public TTorikomiTohyoLog {
public:
    FailingCollector(const QString &folder, TErrorLog &log, int failAfterLines, bool partial)
        : TTorikomiTohyoLog(folder, log), left_(failAfterLines), partial_(partial) {}

protected:
    void AppendBytes(const QString &path, const QByteArray &bytes) override {
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast();
        if (left_ >= lines.size()) {
            left_ -= static_cast<int>(lines.size());
            TTorikomiTohyoLog::AppendBytes(path, bytes);
            return;
        }
        QByteArray written;
        for (int i = 0; i < left_; ++i)
            written += lines.at(i) + '\n';
        if (partial_)
            written += lines.at(left_).left(lines.at(left_).size() / 2);
        else
            written += lines.at(left_) + '\n';
        if (!written.isEmpty())
            TTorikomiTohyoLog::AppendBytes(path, written);
        left_ = -1;
        throw std::runtime_error("injected failure");
    }

private:
    int left_;
    bool partial_;
};

TEST_F(TorikomiTest, AFailureAnywhereThenARerunFoldsEachLineOnce) {
    QStringList ipat;
    for (int race = 1; race <= 5; ++race)
        ipat.append(Bet("VEDEVADE001", race == 3 ? "20240602" : "20240601", race).Line()); // three appends
    ipat.append(Bet("UNKNOWN0001", "20240601").Line());
    const QStringList nar = {Bet("SIRKALOG001", "20240601", 7).Line(), Bet("SIRKALOG001", "20240601", 8).Line()};
    const QMap<QString, QStringList> expected = {
        {"2024/06/skjra20240601.txt", {ipat.at(0), ipat.at(1), ipat.at(3), ipat.at(4)}},
        {"2024/06/skjra20240602.txt", {ipat.at(2)}},
        {"2024/06/sknar20240601.txt", nar},
        {TTorikomiTohyoLog::AsideName(), {ipat.at(5)}},
    };
    for (bool partial : {true, false}) {
        for (int k = 0; k < ipat.size() + nar.size(); ++k) {
            SCOPED_TRACE(QStringLiteral("%1 after line %2").arg(partial ? "cut" : "stopped").arg(k).toStdString());
            QDir(folder_).removeRecursively();
            QDir().mkpath(folder_);
            WriteLog(QStringLiteral("ipat240601100000.log"), ipat);
            WriteLog(QStringLiteral("nar240601100000.log"), nar);

            EXPECT_EQ(FailingCollector(folder_, *log_, k, partial).Run(), -999);
            EXPECT_TRUE(QFileInfo::exists(folder_ + QLatin1Char('/') + TTorikomiTohyoLog::JournalName()));
            EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
            EXPECT_EQ(Files(), Dump(expected));
            EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0); // a further run changes nothing
            EXPECT_EQ(Files(), Dump(expected));
        }
    }
}

TEST_F(TorikomiTest, JournalStatesLeftByAKilledRun) {
    // Each case: what a run killed at some point left behind, and what the next run makes
    // of it. "first" was being folded; "second" is a new batch written under the same name.
    const TBet first = Bet("VEDEVADE001", "20240601", 1);
    const TBet second = Bet("VEDEVADE001", "20240601", 2);
    const QString day = QStringLiteral("2024/06/skjra20240601.txt");
    struct Case {
        const char *name;
        const char *journal;
        bool claimedLeft;   // ipat….log.fold still there
        bool originalLeft;  // ipat….log (not yet renamed, or a new batch)
        bool firstInDay;    // first already appended
        QStringList dayAfter;
        int entries;
    } cases[] = {
        {"killed after claiming", "CLAIM,ipat240601100000.log.fold,0,0,,0", true, true, false,
         {first.Line(), second.Line()}, 0},
        {"killed before the rename", "CLAIM,ipat240601100000.log.fold,0,0,,0", false, true, false, {first.Line()}, 0},
        {"killed after the last append", "DONE,ipat240601100000.log.fold,0,0,,0", true, true, true,
         {first.Line(), second.Line()}, 0},
        {"claimed log gone", "FOLD,ipat240601100000.log.fold,0,1,2024/06/skjra20240601.txt,0", false, false, false, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        log_->Lines.clear();
        // "killed before the rename": the original still holds the first batch.
        if (c.claimedLeft)
            WriteLog(QStringLiteral("ipat240601100000.log.fold"), {first.Line()});
        if (c.originalLeft)
            WriteLog(QStringLiteral("ipat240601100000.log"), {c.claimedLeft ? second.Line() : first.Line()});
        if (c.firstInDay) {
            QDir().mkpath(folder_ + QStringLiteral("/2024/06"));
            WriteLog(day, {first.Line()});
        }
        QFile journal(folder_ + QLatin1Char('/') + TTorikomiTohyoLog::JournalName());
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(c.journal) + "\r\n");
        journal.close();

        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
        QMap<QString, QStringList> expected;
        if (!c.dayAfter.isEmpty())
            expected.insert(day, c.dayAfter);
        EXPECT_EQ(Files(), Dump(expected));
        EXPECT_EQ(LoggedErrors(), c.entries);
    }
}

// A journal that cannot be read as one of ours (it would send the run outside the folder,
// or says nothing) is acted on in no way: it is set aside once with one entry that names it,
// with the claimed log it may have been folding (how far that went is not known, so it is
// never folded again), and the run folds the other logs.
TEST_F(TorikomiTest, AnUnreadableJournalIsSetAsideAndTheFoldGoesOn) {
    const QString bet = Bet("VEDEVADE001", "20240601").Line();
    for (const char *journal : {"FOLD,../ipat.log.fold,0,1,x,0", "FOLD,ipat.log.fold,0,1,../../x,0", "SOMETHING"}) {
        SCOPED_TRACE(journal);
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        log_->Lines.clear();
        WriteLog(QStringLiteral("ipat240601100000.log"), {bet});
        WriteLog(QStringLiteral("ipat240601090000.log.fold"), {Bet("VEDEVADE001", "20240601", 1).Line()});
        QFile f(folder_ + QLatin1Char('/') + TTorikomiTohyoLog::JournalName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(journal);
        f.close();

        TTorikomiReport report;
        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
        EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt"), QList<QByteArray>{Sjis::Encode(bet)});
        EXPECT_EQ(QDir(folder_ + "/unreadable").entryList(QDir::Files),
                  QStringList({"ipat240601090000.log.fold", "torikomi.jnl"}));
        QFile aside(folder_ + "/unreadable/torikomi.jnl");
        EXPECT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), QByteArray(journal));
        ASSERT_EQ(report.MovedAside.size(), 2);
        EXPECT_EQ(report.MovedAside.at(0).first, QStringLiteral("torikomi.jnl"));
        EXPECT_EQ(LoggedErrors(), 2);
        EXPECT_TRUE(log_->Lines.join('\n').contains(QStringLiteral("torikomi.jnl")));

        // Set aside once: the next run has nothing to say.
        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
        EXPECT_TRUE(report.IsEmpty());
        EXPECT_EQ(LoggedErrors(), 2);
    }
}

// A fold killed before and after each of its file-changing steps while it sets aside a
// claimed 8 GB log and a pipe beside a log of two bets, where the file system takes the
// no-replace flag and where it refuses it (each move then a second name, then the first
// removed); the next folds finish the work: each bet in its day file once, each hostile file
// in unreadable/ once under its own name (a move a kill cut between its two names is
// finished, never folded), nothing left to resume.
TEST_F(TorikomiTest, KilledAtEveryStepWhileSettingAsideThenTheNextFoldFinishesOnce) {
    const QStringList bets = {Bet("VEDEVADE001", "20240601", 1).Line(), Bet("VEDEVADE001", "20240601", 2).Line()};
    const auto make = [&] {
        QDir(home_.AppDir()).removeRecursively();
        QDir().mkpath(folder_);
        WriteLog(QStringLiteral("ipat240601090000.log.fold"), {bets.at(0)});
        QFile fold(folder_ + "/ipat240601090000.log.fold");
        ASSERT_TRUE(fold.resize(qint64(8) << 30));
        WriteLog(TTorikomiTohyoLog::JournalName(), {"CLAIM,ipat240601090000.log.fold,0,0,,0"});
        WriteLog(QStringLiteral("ipat240601100000.log"), bets);
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder_ + "/nar240601100002.log").constData(), 0600), 0);
        TestSupport::TChildProcess::CreateFile(home_.AppDir() + "/go");
    };
    SweepKilledFolds(make, "folded 0, set aside 2, told 2", 2, [&] {
        QStringList day;
        for (const QByteArray &l : RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt"))
            day.append(Sjis::Decode(l));
        EXPECT_EQ(day, bets);
        EXPECT_EQ(QDir(folder_).entryList({"*.log", "*.fold", "torikomi.jnl"}, QDir::Files | QDir::System),
                  QStringList());
        EXPECT_EQ(QDir(folder_ + "/unreadable").entryList(QDir::Files | QDir::System, QDir::Name),
                  QStringList({"ipat240601090000.log.fold", "nar240601100002.log"}));
        for (const QString &name : QDir(folder_ + "/unreadable").entryList(QDir::Files | QDir::System)) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(folder_ + "/unreadable/" + name).constData(), &st), 0);
            EXPECT_EQ(st.st_nlink, 1u) << name.toStdString();
        }
    });
}

// A claimed log that can no longer be read half-way through its fold (replaced by a pipe):
// the append the journal notes is undone, the log is set aside once with what of it is
// already in the history, and the claim is not resumed by later runs.
TEST_F(TorikomiTest, AClaimedLogThatCannotBeReadMidFoldIsSetAsideAndItsAppendUndone) {
    const QByteArray first = Sjis::Encode(Bet("VEDEVADE001", "20240601", 1).Line()) + "\r\n";
    const QByteArray second = Sjis::Encode(Bet("VEDEVADE001", "20240601", 2).Line()) + "\r\n";
    const QString day = folder_ + QStringLiteral("/2024/06/skjra20240601.txt");
    QDir().mkpath(folder_ + QStringLiteral("/2024/06"));
    {
        QFile f(day);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(first + second.left(10)); // line 1 folded, line 2 cut by a kill
    }
    {
        QFile f(folder_ + QLatin1Char('/') + TTorikomiTohyoLog::JournalName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("FOLD,ipat240601100000.log.fold,1,2,2024/06/skjra20240601.txt," + QByteArray::number(first.size()) + "\r\n");
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder_ + "/ipat240601100000.log.fold").constData(), 0600), 0);

    TTorikomiReport report;
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
    QFile f(day);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
    ASSERT_EQ(report.MovedAside.size(), 1);
    EXPECT_EQ(report.MovedAside.at(0).first, QStringLiteral("ipat240601100000.log.fold"));
    EXPECT_TRUE(report.MovedAside.at(0).second.contains(QStringLiteral("1～1行目は投票履歴に取込済み")));
    EXPECT_TRUE(QFileInfo::exists(folder_ + "/unreadable/ipat240601100000.log.fold"));
    EXPECT_FALSE(QFileInfo::exists(folder_ + QLatin1Char('/') + TTorikomiTohyoLog::JournalName()));
    EXPECT_EQ(TTorikomiTohyoLog::UnfinishedDayFile(folder_), QString());
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
    EXPECT_TRUE(report.IsEmpty());
    EXPECT_EQ(LoggedErrors(), 1);
}

// Files the fold cannot move into unreadable/ (it is a regular file, on any file system): a
// link and a pipe named as logs, a claimed log that can no longer be read, and a journal
// that cannot be read. Each log is left where it is and named (an error entry, the report),
// and the fold goes on with the rest: the sound log is folded, the claimed log's noted
// append undone and the claim never resumed. A journal left in place stops the claims (a
// claim would write over it). Once unreadable/ can be made, the next fold moves each once.
TEST_F(TorikomiTest, AFileTheFoldCannotSetAsideIsLeftNamedAndTheFoldGoesOn) {
    const QByteArray first = Sjis::Encode(Bet("VEDEVADE001", "20240601", 1).Line()) + "\r\n";
    const QString sound = Bet("VEDEVADE001", "20240601", 3).Line();
    const QString day = folder_ + QStringLiteral("/2024/06/skjra20240601.txt");
    const QString journal = folder_ + QLatin1Char('/') + TTorikomiTohyoLog::JournalName();
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const struct {
        const char *name;
        bool journalStuck; // the journal cannot be read and stays: nothing is claimed
        QStringList left;  // what the first fold leaves in place, by name
    } cases[] = {
        {"hostile logs", false, {"ipat240601100001.log", "nar240601100002.log"}},
        {"a claimed log no longer readable", false, {"ipat240601090000.log.fold"}},
        {"a journal that cannot be read", true, {"torikomi.jnl"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        log_->Lines.clear();
        write(folder_ + "/unreadable", "a file where the folder goes\r\n");
        WriteLog(QStringLiteral("ipat240601100000.log"), {sound});
        if (QByteArray(c.name) == "hostile logs") {
            ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(folder_ + "/ipat240601100001.log").constData()), 0);
            ASSERT_EQ(::mkfifo(QFile::encodeName(folder_ + "/nar240601100002.log").constData(), 0600), 0);
        } else if (!c.journalStuck) {
            // Line 1 folded, line 2 cut by a kill, and the claimed log now a pipe.
            write(day, first + "half a line");
            write(journal, "FOLD,ipat240601090000.log.fold,1,2,2024/06/skjra20240601.txt," +
                               QByteArray::number(first.size()) + "\r\n");
            ASSERT_EQ(::mkfifo(QFile::encodeName(folder_ + "/ipat240601090000.log.fold").constData(), 0600), 0);
        } else {
            write(journal, "SOMETHING");
        }

        TTorikomiReport report;
        QString failure;
        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, &failure, &report), c.journalStuck ? -999 : 0);
        QStringList left;
        for (const auto &file : report.LeftInPlace) {
            left.append(file.first);
            EXPECT_TRUE(file.second.contains(QStringLiteral("a file of that name stands in the folder's place")))
                << file.second.toStdString();
        }
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(report.MovedAside.isEmpty());
        for (const QString &name : c.left) {
            EXPECT_TRUE(QFileInfo(folder_ + "/" + name).isSymLink() || QFileInfo::exists(folder_ + "/" + name)) << name.toStdString();
            // One entry names it (and the run's own when it stopped for it).
            EXPECT_EQ(log_->Lines.filter(name).size(), c.journalStuck ? 2 : 1) << name.toStdString();
        }
        if (c.journalStuck) {
            EXPECT_TRUE(failure.contains(QStringLiteral("torikomi.jnl"))) << failure.toStdString();
            EXPECT_TRUE(QFileInfo::exists(folder_ + "/ipat240601100000.log")); // waits, untouched
            EXPECT_FALSE(QFileInfo::exists(day));
        } else {
            QByteArray folded = c.left.contains("ipat240601090000.log.fold") ? first : QByteArray();
            folded += Sjis::Encode(sound) + "\r\n";
            EXPECT_EQ(Bytes(day), folded); // the noted append undone, the sound log folded once
            EXPECT_FALSE(QFileInfo::exists(folder_ + "/ipat240601100000.log"));
            EXPECT_FALSE(QFileInfo::exists(journal));
        }

        // Still no folder: the next fold leaves them again and folds nothing twice.
        const QByteArray before = Bytes(day);
        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), c.journalStuck ? -999 : 0);
        EXPECT_EQ(report.LeftInPlace.size(), c.left.size());
        EXPECT_EQ(Bytes(day), before);

        // The folder can be made: each is moved once, and what waited is folded.
        ASSERT_TRUE(QFile::remove(folder_ + "/unreadable"));
        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
        EXPECT_TRUE(report.LeftInPlace.isEmpty());
        QStringList moved;
        for (const auto &file : report.MovedAside)
            moved.append(file.first);
        EXPECT_EQ(moved, c.left);
        EXPECT_EQ(QDir(folder_ + "/unreadable").entryList(QDir::Files | QDir::System, QDir::Name), c.left);
        EXPECT_TRUE(Bytes(day).endsWith(Sjis::Encode(sound) + "\r\n"));
        EXPECT_EQ(Bytes(day).count(Sjis::Encode(sound)), 1);
        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
        EXPECT_TRUE(report.IsEmpty());
    }
}

// A day file that is not a file (a link, here to a file outside the folder) takes no line:
// the lines for it are kept in horyu.txt with an entry, the link and what it points to are
// left as they were, and the fold goes on with the other days; also when the day file is
// replaced by a link while an append to it is noted in the journal. The lines horyu.txt
// holds are counted by why from the file alone, as the runs that kept them counted them.
TEST_F(TorikomiTest, ADayFileThatIsALinkKeepsItsLinesAsideAndTheFoldGoesOn) {
    const QString linked = folder_ + QStringLiteral("/2024/06/skjra20240601.txt");
    const QString outside = home_.AppDir() + QStringLiteral("/elsewhere.txt");
    const TBet june1 = Bet("VEDEVADE001", "20240601", 1);
    const TBet june2 = Bet("VEDEVADE001", "20240602", 2);
    const QString unknown = Bet("UNKNOWN0001", "20240601").Line();
    const QString badDate = Bet("SIRKALOG001", "20241301").Line();
    const auto link = [&] {
        QDir().mkpath(QFileInfo(linked).absolutePath());
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a day file\r\n");
        f.close();
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(linked).constData()), 0);
    };
    const auto expectLinkUntouched = [&] {
        EXPECT_TRUE(QFileInfo(linked).isSymLink());
        EXPECT_EQ(Bytes(outside), QByteArray("not a day file\r\n"));
    };
    QMap<QString, qint64> held; // what the runs' reports counted, summed

    // No fold under way: the link is there before the run.
    link();
    WriteLog(QStringLiteral("ipat240601100000.log"), {june1.Line(), june2.Line(), unknown, june1.Line()});
    TTorikomiReport report;
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
    for (auto it = report.HeldLines.begin(); it != report.HeldLines.end(); ++it)
        held[it.key()] += it.value();
    EXPECT_EQ(report.HeldLines.value(QStringLiteral("投票履歴ファイルに追記できなかった投票ログ行")), 2);
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240602.txt"), QList<QByteArray>{Sjis::Encode(june2.Line())});
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/horyu.txt"),
              QList<QByteArray>({Sjis::Encode(june1.Line()), Sjis::Encode(unknown), Sjis::Encode(june1.Line())}));
    expectLinkUntouched();
    EXPECT_EQ(log_->Lines.filter(QStringLiteral("投票履歴ファイルに追記できない投票ログ行を保留しました")).size(), 2);
    EXPECT_TRUE(QDir(folder_).entryList({"*.log", "*.fold", "torikomi.jnl"}, QDir::Files | QDir::System).isEmpty());

    // A fold killed mid-append to the day file, which is then made a link: the noted lines
    // cannot be told folded or not, and are kept; the rest of the log goes on.
    ASSERT_TRUE(QFile::remove(linked));
    WriteLog(QStringLiteral("2024/06/skjra20240601.txt"), {june1.Line()});
    const qint64 size = QFileInfo(linked).size();
    WriteLog(QStringLiteral("ipat240601110000.log.fold"), {june1.Line(), badDate, june2.Line()});
    WriteLog(TTorikomiTohyoLog::JournalName(),
             {QStringLiteral("FOLD,ipat240601110000.log.fold,0,1,2024/06/skjra20240601.txt,%1").arg(size)});
    ASSERT_TRUE(QFile::remove(linked));
    link();
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
    for (auto it = report.HeldLines.begin(); it != report.HeldLines.end(); ++it)
        held[it.key()] += it.value();
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240602.txt").size(), 2);
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/horyu.txt").size(), 5);
    expectLinkUntouched();
    EXPECT_EQ(TTorikomiTohyoLog::UnfinishedDayFile(folder_), QString());
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
    EXPECT_TRUE(report.IsEmpty());

    // Counted from the file, whichever run kept them.
    const TTorikomiKept kept = TTorikomiTohyoLog::Kept(folder_);
    EXPECT_EQ(kept.HeldLines, held);
    EXPECT_EQ(kept.HeldLines.value(QStringLiteral("投票履歴ファイルに追記できなかった投票ログ行")), 3);
    EXPECT_EQ(kept.HeldLines.value(QStringLiteral("不明なタグの投票ログ行")), 1);
    EXPECT_EQ(kept.HeldLines.value(QStringLiteral("レース日付が不正な投票ログ行")), 1);
    EXPECT_TRUE(kept.HeldUnreadable.isEmpty());
}

// A "horyu.txt" that is not a regular file (a link to a file outside, a pipe, a folder) can
// keep no line: before the first line is kept it is moved as itself into unreadable/ with one
// entry that names it (a link never followed, a pipe never opened), a new horyu.txt takes the
// lines, and the other days are folded; the next fold has nothing to say. A regular
// horyu.txt beside them is appended to as ever. The window's notice counts the new file's
// lines and names the one moved.
TEST_F(TorikomiTest, AnAsideFileThatIsNoFileIsSetAsideAndANewOneTakesTheLines) {
    const QString june1 = Bet("VEDEVADE001", "20240601", 1).Line();
    const QString june2 = Bet("VEDEVADE001", "20240602", 2).Line();
    const QString unknown = Bet("UNKNOWN0001", "20240601").Line();
    const QString earlier = Bet("UNKNOWN0002", "20240531").Line();
    const QString aside = folder_ + QLatin1Char('/') + TTorikomiTohyoLog::AsideName();
    const QString outside = home_.AppDir() + QStringLiteral("/elsewhere.txt");
    const struct {
        const char *name;
        std::function<void()> make;
        std::function<bool(const QString &)> movedIs; // what unreadable/horyu.txt must be; null: nothing moved
    } cases[] = {
        {"a link to a file outside",
         [&] {
             WriteLog(QStringLiteral("../elsewhere.txt"), {earlier});
             ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(aside).constData()), 0);
         },
         [](const QString &p) { return QFileInfo(p).isSymLink(); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(aside).constData(), 0600), 0); },
         [](const QString &p) {
             struct stat st {};
             return ::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"a folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(aside));
             WriteLog(QStringLiteral("horyu.txt/kept.txt"), {earlier});
         },
         [](const QString &p) { return !QFileInfo(p).isSymLink() && QFileInfo(p).isDir() && QFileInfo::exists(p + "/kept.txt"); }},
        {"a regular file", [&] { WriteLog(TTorikomiTohyoLog::AsideName(), {earlier}); }, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshGround();
        c.make();
        WriteLog(QStringLiteral("ipat240601100000.log"), {june1, unknown, june2});

        TTorikomiReport report;
        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
        EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt"), QList<QByteArray>{Sjis::Encode(june1)});
        EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240602.txt"), QList<QByteArray>{Sjis::Encode(june2)});
        QList<QByteArray> held = {Sjis::Encode(unknown)};
        if (!c.movedIs)
            held.prepend(Sjis::Encode(earlier));
        EXPECT_TRUE(QFileInfo(aside).isFile() && !QFileInfo(aside).isSymLink());
        EXPECT_EQ(RirekiDayFile::ReadLines(aside), held);
        EXPECT_TRUE(QDir(folder_).entryList({"*.log", "*.fold", "torikomi.jnl"}, QDir::Files | QDir::System).isEmpty());
        EXPECT_EQ(report.HeldLines, (QMap<QString, qint64>{{QStringLiteral("不明なタグの投票ログ行"), 1}}));
        const QStringList told = log_->Lines.filter(QStringLiteral("読めないファイルを取込から外しました"));
        if (c.movedIs) {
            EXPECT_TRUE(c.movedIs(folder_ + "/unreadable/horyu.txt"));
            ASSERT_EQ(report.MovedAside.size(), 1);
            EXPECT_EQ(report.MovedAside.at(0).first, TTorikomiTohyoLog::AsideName());
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told.at(0).contains(TTorikomiTohyoLog::AsideName()));
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder_ + "/unreadable"));
            EXPECT_TRUE(report.MovedAside.isEmpty());
            EXPECT_TRUE(told.isEmpty());
        }
        if (QFileInfo(outside).isFile()) {
            EXPECT_EQ(RirekiDayFile::ReadLines(outside), QList<QByteArray>{Sjis::Encode(earlier)});
        }

        // What the window says: the lines the new file holds, and the old one where it went.
        const TTorikomiKept kept = TTorikomiTohyoLog::Kept(folder_);
        EXPECT_TRUE(kept.HeldUnreadable.isEmpty());
        EXPECT_EQ(kept.HeldLines.value(QStringLiteral("不明なタグの投票ログ行")), held.size());
        EXPECT_EQ(kept.MovedAside, c.movedIs ? QStringList{"horyu.txt"} : QStringList());
        const QString notice = ShushiKanri::AsideNoticeText(kept, report, folder_, {});
        EXPECT_TRUE(notice.contains(QStringLiteral("投票ログの%1行は").arg(held.size()))) << notice.toStdString();
        EXPECT_EQ(notice.contains(QStringLiteral("horyu.txt：通常のファイルではありません")), bool(c.movedIs))
            << notice.toStdString();

        // Once: the next fold has nothing to say.
        ExpectTheNextFoldQuiet();
    }
}

// A "horyu.txt" that is not a file and cannot be moved (unreadable/ is a file): the run stops
// before a line is kept, naming it, and every line waits in its claimed log; the next runs
// fold nothing twice, and once the folder can be made the fold ends as it would have.
TEST_F(TorikomiTest, AnAsideFileThatCannotBeSetAsideStopsTheRunAndLosesNothing) {
    const QString june1 = Bet("VEDEVADE001", "20240601", 1).Line();
    const QString june2 = Bet("VEDEVADE001", "20240602", 2).Line();
    const QString unknown = Bet("UNKNOWN0001", "20240601").Line();
    const QString outside = home_.AppDir() + QStringLiteral("/elsewhere.txt");
    WriteLog(QStringLiteral("../elsewhere.txt"), {june2});
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(folder_ + "/horyu.txt").constData()), 0);
    WriteLog(QStringLiteral("unreadable"), {"a file where the folder goes"});
    WriteLog(QStringLiteral("ipat240601100000.log"), {june1, unknown, june2});

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TTorikomiReport report;
        QString failure;
        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, &failure, &report), -999);
        EXPECT_TRUE(failure.contains(QStringLiteral("horyu.txt"))) << failure.toStdString();
        ASSERT_EQ(report.LeftInPlace.size(), 1);
        EXPECT_EQ(report.LeftInPlace.at(0).first, QStringLiteral("horyu.txt"));
        EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/ipat240601100000.log.fold"),
                  QList<QByteArray>({Sjis::Encode(june1), Sjis::Encode(unknown), Sjis::Encode(june2)}));
        EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt"), QList<QByteArray>{Sjis::Encode(june1)});
        EXPECT_FALSE(QFileInfo::exists(folder_ + "/2024/06/skjra20240602.txt"));
        EXPECT_TRUE(QFileInfo(folder_ + "/horyu.txt").isSymLink());
        EXPECT_EQ(RirekiDayFile::ReadLines(outside), QList<QByteArray>{Sjis::Encode(june2)});
    }
    EXPECT_EQ(log_->Lines.filter(QStringLiteral("読めないファイルを取込から外せません")).size(), 2);

    ASSERT_TRUE(QFile::remove(folder_ + "/unreadable"));
    TTorikomiReport report;
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt"), QList<QByteArray>{Sjis::Encode(june1)});
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240602.txt"), QList<QByteArray>{Sjis::Encode(june2)});
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/horyu.txt"), QList<QByteArray>{Sjis::Encode(unknown)});
    EXPECT_TRUE(QDir(folder_).entryList({"*.log", "*.fold", "torikomi.jnl"}, QDir::Files | QDir::System).isEmpty());
    ASSERT_EQ(report.MovedAside.size(), 1);
    EXPECT_EQ(report.MovedAside.at(0).first, QStringLiteral("horyu.txt"));
    EXPECT_TRUE(QFileInfo(folder_ + "/unreadable/horyu.txt").isSymLink());
    EXPECT_EQ(RirekiDayFile::ReadLines(outside), QList<QByteArray>{Sjis::Encode(june2)});
}

// A fold killed before and after each of its file-changing steps while it sets aside a
// horyu.txt that is a link and keeps a line in a new one, where the file system takes the
// no-replace flag and where it refuses it: the next folds finish the work, each line in its
// file once, the link in unreadable/ once, and the file it points to untouched.
TEST_F(TorikomiTest, KilledAtEveryStepWhileSettingAsideTheAsideFileThenTheNextFoldFinishesOnce) {
    const QString june1 = Bet("VEDEVADE001", "20240601", 1).Line();
    const QString june2 = Bet("VEDEVADE001", "20240602", 2).Line();
    const QString unknown = Bet("UNKNOWN0001", "20240601").Line();
    const QString outside = home_.AppDir() + QStringLiteral("/elsewhere.txt");
    const auto make = [&] {
        QDir(home_.AppDir()).removeRecursively();
        QDir().mkpath(folder_);
        WriteLog(QStringLiteral("../elsewhere.txt"), {june2});
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(folder_ + "/horyu.txt").constData()), 0);
        WriteLog(QStringLiteral("ipat240601100000.log"), {june1, unknown, june2});
        TestSupport::TChildProcess::CreateFile(home_.AppDir() + "/go");
    };
    const auto lines = [](const QString &path) {
        QStringList out;
        for (const QByteArray &l : RirekiDayFile::ReadLines(path))
            out.append(Sjis::Decode(l));
        return out;
    };
    SweepKilledFolds(make, "folded 0, set aside 1, told 1", 1, [&] {
        EXPECT_EQ(lines(folder_ + "/2024/06/skjra20240601.txt"), QStringList{june1});
        EXPECT_EQ(lines(folder_ + "/2024/06/skjra20240602.txt"), QStringList{june2});
        EXPECT_TRUE(QFileInfo(folder_ + "/horyu.txt").isFile() && !QFileInfo(folder_ + "/horyu.txt").isSymLink());
        EXPECT_EQ(lines(folder_ + "/horyu.txt"), QStringList{unknown});
        EXPECT_EQ(QDir(folder_).entryList({"*.log", "*.fold", "torikomi.jnl"}, QDir::Files | QDir::System),
                  QStringList());
        EXPECT_EQ(QDir(folder_ + "/unreadable").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"horyu.txt"});
        EXPECT_TRUE(QFileInfo(folder_ + "/unreadable/horyu.txt").isSymLink());
        EXPECT_EQ(lines(outside), QStringList{june2});
    });
}

// A year or month folder of a day file that is not a folder (a file, a link to a folder
// outside) takes no line below it: the day's lines are kept in horyu.txt with an entry, the
// blocker and what it points to are left as they were, and the fold goes on with the other
// days; so too when an append noted in the journal is resumed, or undone for a claimed log
// that can no longer be read. Each next fold has nothing to say.
TEST_F(TorikomiTest, ADayFileBelowAYearOrMonthThatIsNoFolderKeepsItsLinesAside) {
    const QString june1 = Bet("VEDEVADE001", "20240601", 1).Line();
    const QString june1b = Bet("VEDEVADE001", "20240601", 2).Line();
    const QString may31 = Bet("VEDEVADE001", "20240531", 3).Line();
    const QString later = Bet("VEDEVADE001", "20250601", 4).Line();
    const QString unknown = Bet("UNKNOWN0001", "20240601").Line();
    const QString outside = home_.AppDir() + QStringLiteral("/elsewhere");
    const QString planted = outside + QStringLiteral("/skjra20240601.txt");
    const QByteArray plantedBytes = Sjis::Encode(june1).left(10); // what a cut append through the link would look like
    const QString journal = folder_ + QLatin1Char('/') + TTorikomiTohyoLog::JournalName();
    const QString notAppended = QStringLiteral("投票履歴ファイルに追記できなかった投票ログ行");
    const auto plain = [&](const char *relative) {
        QDir().mkpath(QFileInfo(folder_ + "/" + relative).absolutePath());
        WriteLog(QString::fromLatin1(relative), {"not a folder"});
    };
    const struct {
        const char *name;
        std::function<void()> make;
        const char *blocker;
        bool yearBlocked;
    } cases[] = {
        {"a year folder that is a file", [&] { plain("2024"); }, "2024", true},
        {"a month folder that is a file", [&] { plain("2024/06"); }, "2024/06", false},
        {"a month folder that is a link to a folder outside",
         [&] {
             QDir().mkpath(folder_ + "/2024");
             ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(folder_ + "/2024/06").constData()), 0);
         },
         "2024/06", false},
    };
    enum Phase { Fresh, Resumed, Abandoned };
    for (const auto &c : cases) {
        for (const Phase phase : {Fresh, Resumed, Abandoned}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(c.name)).arg(phase).toStdString());
            QDir(home_.AppDir()).removeRecursively();
            QDir().mkpath(folder_);
            QDir().mkpath(outside);
            {
                QFile f(planted);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(plantedBytes);
            }
            log_->Lines.clear();
            c.make();
            const QFileInfo blocker(folder_ + "/" + c.blocker);
            const QByteArray blockerBytes = blocker.isSymLink() ? QByteArray() : Bytes(blocker.filePath());

            QList<QByteArray> held;
            QMap<QString, QStringList> folded = {{"2025/06/skjra20250601.txt", {later}}};
            if (phase == Fresh) {
                WriteLog(QStringLiteral("ipat240601100000.log"), {june1, may31, later, unknown});
                held = {Sjis::Encode(june1), Sjis::Encode(unknown)};
                if (c.yearBlocked)
                    held.insert(1, Sjis::Encode(may31));
                else
                    folded.insert("2024/05/skjra20240531.txt", {may31});
            } else if (phase == Resumed) {
                // Killed mid-append of line 1 to the day file: whether it reached it cannot be told.
                WriteLog(QStringLiteral("ipat240601090000.log.fold"), {june1, later, june1b});
                WriteLog(TTorikomiTohyoLog::JournalName(),
                         {QStringLiteral("FOLD,ipat240601090000.log.fold,0,1,2024/06/skjra20240601.txt,0")});
                held = {Sjis::Encode(june1), Sjis::Encode(june1b)};
            } else {
                // Line 1 folded, line 2 noted, and the claimed log now a pipe: the noted append
                // is undone only where it could have gone, never through the link.
                ASSERT_EQ(::mkfifo(QFile::encodeName(folder_ + "/ipat240601090000.log.fold").constData(), 0600), 0);
                WriteLog(TTorikomiTohyoLog::JournalName(),
                         {QStringLiteral("FOLD,ipat240601090000.log.fold,1,2,2024/06/skjra20240601.txt,0")});
                WriteLog(QStringLiteral("ipat240601100000.log"), {later});
            }

            TTorikomiReport report;
            QString failure;
            EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, &failure, &report), 0) << failure.toStdString();
            // The blocker and what it leads to as they were.
            EXPECT_EQ(QFileInfo(blocker.filePath()).isSymLink(), blocker.isSymLink());
            if (!blocker.isSymLink()) {
                EXPECT_EQ(Bytes(blocker.filePath()), blockerBytes);
            }
            EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{"skjra20240601.txt"});
            EXPECT_EQ(Bytes(planted), plantedBytes);
            for (auto it = folded.begin(); it != folded.end(); ++it) {
                QStringList lines;
                for (const QByteArray &l : RirekiDayFile::ReadLines(folder_ + "/" + it.key()))
                    lines.append(Sjis::Decode(l));
                EXPECT_EQ(lines, it.value()) << it.key().toStdString();
            }
            EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/horyu.txt"), held);
            EXPECT_TRUE(QDir(folder_).entryList({"*.log", "*.fold", "torikomi.jnl"}, QDir::Files | QDir::System).isEmpty());
            EXPECT_FALSE(QFileInfo::exists(journal));
            EXPECT_EQ(TTorikomiTohyoLog::UnfinishedDayFile(folder_), QString());
            const QStringList kept = log_->Lines.filter(QStringLiteral("投票履歴ファイルに追記できない投票ログ行を保留しました"));
            const QStringList resumed = log_->Lines.filter(QStringLiteral("追記の途中で止まった行を保留しました"));
            if (phase == Fresh) {
                EXPECT_EQ(kept.size(), c.yearBlocked ? 2 : 1);
                EXPECT_EQ(report.HeldLines.value(notAppended), c.yearBlocked ? 2 : 1);
            } else if (phase == Resumed) {
                EXPECT_EQ(resumed.size(), 1);
                EXPECT_EQ(kept.size(), 1);
                EXPECT_EQ(report.HeldLines.value(notAppended), 2);
            } else {
                ASSERT_EQ(report.MovedAside.size(), 1);
                EXPECT_EQ(report.MovedAside.at(0).first, QStringLiteral("ipat240601090000.log.fold"));
            }
            for (const QString &entry : kept + resumed)
                EXPECT_TRUE(entry.contains(QStringLiteral("%1 がフォルダではありません").arg(QLatin1String(c.blocker))))
                    << entry.toStdString();
            // Counted by why from the file alone, as the run counted them.
            EXPECT_EQ(TTorikomiTohyoLog::Kept(folder_).HeldLines, report.HeldLines);

            ExpectTheNextFoldQuiet();
        }
    }
}

// A log with a second name in unreadable/ is one whose move there a kill cut between its two
// names: its move is finished and it is never folded. A log with a second name elsewhere (a
// hard link the user keeps) is folded as any other.
TEST_F(TorikomiTest, ALogHalfMovedAsideIsNeverFolded) {
    const QString aside = Bet("VEDEVADE001", "20240601", 1).Line();
    const QString kept = Bet("VEDEVADE001", "20240601", 2).Line();
    WriteLog(QStringLiteral("ipat240601100000.log"), {aside});
    WriteLog(QStringLiteral("ipat240601100001.log"), {kept});
    QDir().mkpath(folder_ + "/unreadable");
    QDir().mkpath(home_.AppDir() + "/backup");
    ASSERT_EQ(::link(QFile::encodeName(folder_ + "/ipat240601100000.log").constData(),
                     QFile::encodeName(folder_ + "/unreadable/ipat240601100000.log").constData()),
              0);
    ASSERT_EQ(::link(QFile::encodeName(folder_ + "/ipat240601100001.log").constData(),
                     QFile::encodeName(home_.AppDir() + "/backup/ipat240601100001.log").constData()),
              0);

    TTorikomiReport report;
    EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt"), QList<QByteArray>{Sjis::Encode(kept)});
    EXPECT_EQ(QDir(folder_ + "/unreadable").entryList(QDir::Files), QStringList{"ipat240601100000.log"});
    EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/unreadable/ipat240601100000.log"), QList<QByteArray>{Sjis::Encode(aside)});
    EXPECT_TRUE(QDir(folder_).entryList({"*.log"}, QDir::Files).isEmpty());
    ASSERT_EQ(report.MovedAside.size(), 1);
    EXPECT_EQ(report.MovedAside.at(0).first, QStringLiteral("ipat240601100000.log"));
    EXPECT_EQ(RirekiDayFile::ReadLines(home_.AppDir() + "/backup/ipat240601100001.log"), QList<QByteArray>{Sjis::Encode(kept)});
}

// The child of the next test: one fold under a memory cap far below what reading /dev/zero
// or an 8 GB log would take. It says what the fold answered and set aside, then waits
// while the test checks that the folder's lock is free.
TEST(TorikomiHostileChild, DISABLED_FoldsUnderAMemoryCap) {
    const QString folder = qEnvironmentVariable("HANAREI_TEST_TOHYOLOG");
    if (folder.isEmpty())
        GTEST_SKIP();
    // The cap: what the process maps now (the sanitizers' shadow included) and 256 MB more.
    QFile status("/proc/self/status");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    rlim_t mapped = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            mapped = rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) * 1024;
    }
    ASSERT_GT(mapped, 0u);
    const rlimit cap{mapped + 256u * 1024 * 1024, mapped + 256u * 1024 * 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &cap), 0);
    // What the window asks before any fold: no day file is unfinished by a journal it cannot read.
    EXPECT_EQ(TTorikomiTohyoLog::UnfinishedDayFile(folder), QString());
    FileWrite::RefuseNoReplaceForTests(qEnvironmentVariableIsSet("HANAREI_TEST_REFUSE_NOREPLACE"));
    TErrorLog log;
    TTorikomiTohyoLog fold(folder, log);
    const int result = fold.Run();
    const QByteArray said = QStringLiteral("folded %1, set aside %2, told %3")
                                .arg(result)
                                .arg(fold.Report().MovedAside.size())
                                .arg(log.Lines.filter(QStringLiteral("読めないファイルを取込から外しました")).size())
                                .toLatin1();
    TestSupport::TChildProcess::Say(said.constData());
    TestSupport::TChildProcess::WaitForFile(folder + "/../go");
}

// The fold's journal, and vote logs beside a legitimate one, as a hostile world may leave
// them: a link to /dev/zero, a pipe no one writes, a sparse 8 GB file, and an 8 GB log a
// killed run had claimed. The fold returns at once within a memory cap, lets go of the
// folder's lock, sets each aside once with one entry, and folds the legitimate log once;
// the next fold finds nothing more to do.
TEST_F(TorikomiTest, HostileFilesAreSetAsideOnceAndTheFoldGoesOn) {
    const QString bet = Bet("VEDEVADE001", "20240601").Line();
    const auto sparse = [](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Sjis::Encode(Bet("VEDEVADE001", "20240601", 2).Line()) + "\r\n");
        ASSERT_TRUE(f.resize(qint64(8) << 30));
    };
    const QString journal = folder_ + QLatin1Char('/') + TTorikomiTohyoLog::JournalName();
    const struct {
        const char *name;
        std::function<void()> make;
        QString asideJournal; // what unreadable/ holds besides the three logs
    } cases[] = {
        {"journal a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(journal).constData()), 0); },
         "torikomi.jnl"},
        {"journal a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0); }, "torikomi.jnl"},
        {"journal a sparse 8 GB file", [&] { sparse(journal); }, "torikomi.jnl"},
        {"an 8 GB log claimed by a killed run",
         [&] {
             sparse(folder_ + "/ipat240601090000.log.fold");
             QFile f(journal);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("CLAIM,ipat240601090000.log.fold,0,0,,0\r\n");
         },
         "ipat240601090000.log.fold"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshGround();
        c.make();
        WriteLog(QStringLiteral("ipat240601100000.log"), {bet});
        ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(folder_ + "/ipat240601100001.log").constData()), 0);
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder_ + "/nar240601100002.log").constData(), 0600), 0);
        sparse(folder_ + "/ipat240601100003.log");

        TestSupport::TChildProcess child("TorikomiHostileChild.DISABLED_FoldsUnderAMemoryCap",
                                         {"HANAREI_TEST_TOHYOLOG=" + folder_});
        EXPECT_TRUE(child.Said("folded 0, set aside 4, told 4"));
        {
            TFolderLock lock(folder_, 100); // the child still runs: its lock was let go
            EXPECT_TRUE(lock.Locked()) << lock.Error().toStdString();
        }
        TestSupport::TChildProcess::CreateFile(home_.AppDir() + "/go");
        EXPECT_TRUE(child.Finish());
        EXPECT_EQ(child.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.Process().exitCode(), 0);

        const QStringList aside = QDir(folder_ + "/unreadable").entryList(QDir::Files | QDir::System);
        QStringList expected = {c.asideJournal, "ipat240601100001.log", "ipat240601100003.log", "nar240601100002.log"};
        expected.sort();
        EXPECT_EQ(aside.join(' ').toStdString(), expected.join(' ').toStdString());
        EXPECT_TRUE(QFileInfo(folder_ + "/unreadable/ipat240601100001.log").isSymLink()); // the link itself moved
        EXPECT_EQ(QDir(folder_).entryList({"*.log", "*.fold", "torikomi.jnl"}, QDir::Files | QDir::System), QStringList());
        EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt"), QList<QByteArray>{Sjis::Encode(bet)});

        // Once: the next fold sets nothing aside and says nothing.
        TTorikomiReport report;
        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, nullptr, &report), 0);
        EXPECT_TRUE(report.IsEmpty());
        EXPECT_EQ(LoggedErrors(), 0);
        EXPECT_EQ(QDir(folder_ + "/unreadable").entryList(QDir::Files | QDir::System), aside);
        EXPECT_EQ(RirekiDayFile::ReadLines(folder_ + "/2024/06/skjra20240601.txt").size(), 1);
    }
}

} // namespace

namespace {


// A fold stopped half-way through line 1 of 2, then a search, then a fold: the day file
// that the unfinished fold names is neither judged nor rewritten, and the next fold puts
// both bets into it whole (none into horyu.txt). Stopped by a kill (the half line stays on
// the disk) and by a full disk (the durable append cuts it back).
TEST_F(TorikomiTest, AFoldStoppedHalfWayThenASearchThenAFold) {
    const QStringList bets = {Bet("SIRKALOG001", "20240601", 1).Line(), Bet("SIRKALOG001", "20240601", 2).Line()};
    const QString dayFile = folder_ + QStringLiteral("/2024/06/sknar20240601.txt");
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "disk full");
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        WriteLog(QStringLiteral("nar240601100000.log"), bets);
        if (killed) {
            EXPECT_EQ(FailingCollector(folder_, *log_, 0, true).Run(), -999);
        } else {
            // Room for the collector's two journal writes and half of line 1.
            const QString claimed = QStringLiteral("nar240601100000.log.fold");
            const qint64 journals =
                CommaText::Join({"CLAIM", claimed, "0", "0", "", "0"}).size() + 2 +
                CommaText::Join({"FOLD", claimed, "0", "2", "2024/06/sknar20240601.txt", "0"}).size() + 2;
            FileWrite::SetSpaceForTests(journals + bets.first().size() / 2);
            QString failure;
            EXPECT_EQ(TorikomiTohyoLog(folder_, *log_, &failure), -999);
            FileWrite::SetSpaceForTests(-1);
            EXPECT_TRUE(failure.contains(QStringLiteral("sknar20240601.txt"))) << failure.toStdString();
            EXPECT_EQ(Bytes(dayFile), QByteArray()); // cut back: no part of a line
        }
        const QByteArray before = Bytes(dayFile);
        EXPECT_EQ(QDir::cleanPath(TTorikomiTohyoLog::UnfinishedDayFile(folder_)), QDir::cleanPath(dayFile));

        TShushiKanri search(folder_, *log_);
        search.SetUnfinishedDayFile(TTorikomiTohyoLog::UnfinishedDayFile(folder_));
        TTekichuHantei hantei(*log_, home_.AppDir() + QStringLiteral("/db"));
        search.ReadPeriod(QDate(2024, 6, 1), QDate(2024, 6, 1), hantei);
        EXPECT_TRUE(search.Work().isEmpty());
        EXPECT_EQ(Bytes(dayFile), before);

        EXPECT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
        EXPECT_EQ(TTorikomiTohyoLog::UnfinishedDayFile(folder_), QString());
        const QMap<QString, QStringList> expected = {{"2024/06/sknar20240601.txt", bets}};
        EXPECT_EQ(Files(), Dump(expected));
    }
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

// The disk fills between the fold and the judgment: the day file is never replaced by a
// shorter one; the search says it could not be written.
TEST_F(TorikomiTest, AFullDiskBeforeTheJudgmentLeavesTheDayFileWhole) {
    TestSupport::TTinyDisk disk(folder_, 64 * 1024);
    TINY_DISK_OR_SKIP(disk);
    QStringList bets;
    for (int race = 1; race <= 5; ++race)
        bets.append(Bet("SIRKALOG001", "20240601", race).Line());
    WriteLog(QStringLiteral("nar240601100000.log"), bets);
    ASSERT_EQ(TorikomiTohyoLog(folder_, *log_), 0);
    const QString dayFile = folder_ + QStringLiteral("/2024/06/sknar20240601.txt");
    const QByteArray folded = Bytes(dayFile);
    ASSERT_EQ(folded.count('\n'), 5);

    disk.FillUp();
    TestSupport::ExpectMessages(); // the day file's read-and-judge reports its failure
    TShushiKanri search(folder_, *log_);
    TTekichuHantei hantei(*log_, home_.AppDir() + QStringLiteral("/db"));
    search.ReadPeriod(QDate(2024, 6, 1), QDate(2024, 6, 1), hantei);
    EXPECT_EQ(Bytes(dayFile), folded);
    EXPECT_TRUE(log_->Lines.join('\n').contains(QStringLiteral("sknar20240601.txt")));

    disk.Free(); // room again: the next search judges and saves the day file
    TShushiKanri again(folder_, *log_);
    again.ReadPeriod(QDate(2024, 6, 1), QDate(2024, 6, 1), hantei);
    EXPECT_EQ(again.Work().size(), 5);
    EXPECT_EQ(RirekiDayFile::ReadLines(dayFile).size(), 5);
}

} // namespace
