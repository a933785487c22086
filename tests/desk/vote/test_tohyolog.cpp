// The vote logs: the lines of placed bets only, the record's fields, files of the same second
// appended (never rewritten), the masked account, and a write failure kept and shown.
#include "tests/desk/vote/support/VoteFixture.h"

#include <QDir>
#include <QFile>

#include "data/ClassErrorLog.h"
#include "desk/history/ClassTorikomiTohyoLog.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"

namespace TestSupport {
namespace {

using TohyoLogTest = TVoteTest;

TEST_F(TohyoLogTest, OnlyTheZeroMarkedBetsOfABatchAreWritten) {
    // Four bets, the second refused: three lines, for the first, third and fourth bet.
    const QStringList lines = {JraLine(1, 1), JraLine(2, 2), JraLine(3, 3), JraLine(4, 4)};
    ipat_.Answers = {{0, 800, 10, 0, 5000, "0100"}};
    TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &ipat_);
    const TTohyoSummary s = kaime.IpatTohyo(lines, QDate(2024, 6, 2));
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::Complete) << s.Text().toStdString();
    EXPECT_EQ(s.PlacedCount, 3);
    EXPECT_EQ(s.PlacedYen, 800);

    ASSERT_EQ(Files("ipat*.log"), QStringList({"ipat240602143005.log"}));
    const QStringList written = FileLines(TohyoDir() + "/ipat240602143005.log");
    ASSERT_EQ(written.size(), 3);
    auto selection = [](int horse) { return QString(horse - 1, '0') + "1" + QString(54 - horse, '0'); };
    EXPECT_EQ(written.at(0), "VEDEVADE001,20240602,0000,14:30,00,20240602,05,11,1,0," + selection(1) +
                                 ",0,00001,AB1*****,2");
    EXPECT_EQ(CommaText::Split(written.at(1)).at(10), selection(3));
    EXPECT_EQ(CommaText::Split(written.at(2)).at(12), "00004");
    EXPECT_TRUE(Files("pending-*").isEmpty());
}

TEST_F(TohyoLogTest, ASecondBatchOfTheSameSecondAppendsToTheFile) {
    // An earlier line of the same second stays; both batches follow it.
    ASSERT_TRUE(QDir().mkpath(TohyoDir()));
    QFile earlier(TohyoDir() + "/nar240602143005.log");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("SIRKALOG001,earlier\r\n");
    earlier.close();

    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
    const TTohyoSummary s = kaime.RakutenTohyo(Lines([](int u) { return NarLine(u); }, 60, 2, 3000), QDate(2024, 6, 2));
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::Complete) << s.Text().toStdString();
    EXPECT_EQ(s.PlacedCount, 60);
    EXPECT_EQ(s.PlacedYen, 12000);
    ASSERT_EQ(Files("nar*.log"), QStringList({"nar240602143005.log"}));
    const QStringList written = FileLines(TohyoDir() + "/nar240602143005.log");
    ASSERT_EQ(written.size(), 61);
    EXPECT_EQ(written.first(), "SIRKALOG001,earlier");
    EXPECT_EQ(fake_.Placed().size(), 60);
}

TEST_F(TohyoLogTest, RakutenAndIpatBetsOfOneCombinationShareTheirFields) {
    struct Case {
        const char *name;
        int kakeshiki, a, b, c;
    };
    const Case cases[] = {
        {"win", 1, 5, 0, 0},        {"place", 2, 16, 0, 0},    {"bracket quinella", 3, 1, 8, 0},
        {"quinella", 4, 3, 12, 0},  {"quinella place", 5, 2, 9, 0}, {"exacta", 6, 9, 2, 0},
        {"trio", 7, 1, 2, 3},       {"trifecta", 8, 16, 1, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString jra = *TohyoRecord({QDate(2024, 6, 2), "44", 11, c.kakeshiki, c.a, c.b, c.c, 3});
        const QString nar = *RakutenTohyoRecord({QDate(2024, 6, 2), "44", 11, c.kakeshiki, c.a, c.b, c.c, 3});
        const QStringList chuo = TohyoLog::ChuoFields(jra, QDate(2024, 6, 2), "ab", 1, kVoteNow);
        const QStringList chiho = TohyoLog::ChihoFields(nar, QDate(2024, 6, 2), "ab", 1, kVoteNow);
        ASSERT_EQ(chuo.size(), 15);
        ASSERT_EQ(chiho.size(), 15);
        for (int f = 1; f < 15; ++f)
            EXPECT_EQ(chuo.at(f), chiho.at(f)) << "field " << f;
        EXPECT_EQ(chuo.at(0), "VEDEVADE001");
        EXPECT_EQ(chiho.at(0), "SIRKALOG001");
    }
    // A two-character id is masked after its two characters.
    EXPECT_EQ(TohyoLog::MaskedId("ab"), "ab*****");
    EXPECT_EQ(TohyoLog::MaskedId(kRakutenUser), "run*****");
}

TEST_F(TohyoLogTest, AWriteThatAddedNothingIsTriedOnceMoreATornOneNever) {
    // The first attempt adds nothing (its note is refused), the second writes: the lines
    // reach the file once, each attempt noted first.
    int notes = 0;
    TTohyoLogWriter writer(TohyoDir());
    EXPECT_TRUE(writer.Write(false, {"a,1", "a,2"}, kVoteNow, nullptr, [&](const NotedAppend::TNote &note) {
        EXPECT_EQ(note.file, "nar240602143005.log");
        EXPECT_EQ(note.bytes, QByteArray("a,1\r\na,2\r\n"));
        return ++notes > 1;
    }));
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(FileLines(TohyoDir() + "/nar240602143005.log"), QStringList({"a,1", "a,2"}));

    // Both attempts add nothing: false, and nothing is there.
    notes = 0;
    QString error;
    EXPECT_FALSE(writer.Write(false, {"c,1"}, kVoteNow, &error, [&](const NotedAppend::TNote &) { return ++notes < 0; }));
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(FileLines(TohyoDir() + "/nar240602143005.log"), QStringList({"a,1", "a,2"}));

    // A write whose part could not be cut back is never tried again over the torn end.
    int calls = 0;
    TTohyoLogWriter torn(TohyoDir(), [&](const QString &, const QString &, const QByteArray &, QString *error,
                                         const NotedAppend::Noter &, const TFolderLock *) {
        ++calls;
        *error = "torn";
        return DurableAppend::Result::Torn;
    });
    EXPECT_FALSE(torn.Write(false, {"b,1"}, kVoteNow, &error));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error, "torn");
}

TEST_F(TohyoLogTest, PlacedLinesThatCannotBeLoggedWaitOnTheDiskForTheNextWrite) {
    // A vote whose log cannot be written: the bets stand, the vote stops, the journal stays
    // with the placed lines marked, and the end message says so.
    ASSERT_TRUE(QDir().mkpath(TohyoDir() + "/nar240602143005.log")); // a folder in the file's place
    {
        TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
        const TTohyoSummary s =
            kaime.RakutenTohyo(Lines([](int u) { return NarLine(u); }, 70, 1, 3000), QDate(2024, 6, 2));
        EXPECT_EQ(s.Result, TTohyoSummary::Stop::LogFailed);
        EXPECT_EQ(s.PlacedCount, 50);
        EXPECT_EQ(fake_.Placed().size(), 50); // the second batch was not sent
        EXPECT_TRUE(s.Text().contains("投票ログに書けない")) << s.Text().toStdString();
        EXPECT_TRUE(s.Text().contains("投票の控えに残し")) << s.Text().toStdString();
        EXPECT_TRUE(LogText().contains("馬券ナビゲーション - 地方投票ログ出力"));
    } // the navigator and its sender are gone: nothing is kept in memory
    ASSERT_EQ(Files("pending-*.jnl").size(), 1);
    const TTohyoJournalEntry left = TohyoJournal::FindAll(TohyoDir()).first();
    EXPECT_TRUE(left.Deferred());
    EXPECT_EQ(left.Count("0"), 50);
    EXPECT_EQ(left.Account, "run*****");

    // The next vote of another sender logs them first, once, then its own bet, and the
    // journal goes.
    ASSERT_TRUE(QDir(TohyoDir() + "/nar240602143005.log").removeRecursively());
    Clock::SetNow(kVoteNow.addSecs(1));
    TTohyoKaime next(*Config, *ErrorLog, rakuten_.get(), nullptr);
    const QStringList own = Lines([](int u) { return NarLine(u); }, 1, 2, 3000);
    EXPECT_EQ(next.RakutenTohyo(own, QDate(2024, 6, 2)).Result, TTohyoSummary::Stop::Complete);
    const QStringList written = FileLines(TohyoDir() + "/nar240602143006.log");
    ASSERT_EQ(written.size(), 51);
    EXPECT_EQ(CommaText::Split(written.first()).at(13), "run*****");
    EXPECT_EQ(CommaText::Split(written.first()), TohyoLog::ChihoFields(NarLine(1), QDate(2024, 6, 2), kRakutenUser,
                                                                        Config->ActiveRakutenSlot, kVoteNow.addSecs(1)));
    EXPECT_EQ(written.count(written.first()), 50);
    EXPECT_EQ(CommaText::Split(written.last()), TohyoLog::ChihoFields(NarLine(2), QDate(2024, 6, 2), kRakutenUser,
                                                                       Config->ActiveRakutenSlot, kVoteNow.addSecs(1)));
    EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
    EXPECT_EQ(next.RakutenTohyo(own, QDate(2024, 6, 2)).Result, TTohyoSummary::Stop::Complete);
    const QStringList again = FileLines(TohyoDir() + "/nar240602143006.log");
    EXPECT_EQ(again.size(), 52);
    EXPECT_EQ(again.count(written.first()), 50); // not twice
}

TEST_F(TohyoLogTest, TheHistoryFoldsBothLogsAndLeavesThePendingJournal) {
    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), &ipat_);
    kaime.IpatTohyo(Lines([](int u) { return JraLine(u); }, 2, 3, 2700), QDate(2024, 6, 2));
    kaime.RakutenTohyo(Lines([](int u) { return NarLine(u); }, 3, 2, 3000), QDate(2024, 6, 2));
    TTohyoJournalEntry entry;
    entry.Written = kVoteNow;
    entry.RaceDate = QDate(2024, 6, 2);
    entry.Batch = 1;
    entry.Lines = {NarLine(1)};
    const QString journal = TohyoJournal::Write(TohyoDir(), entry);
    ASSERT_FALSE(journal.isEmpty());

    EXPECT_EQ(TTorikomiTohyoLog(TohyoDir(), *ErrorLog).Run(), 0);
    const QStringList jra = FileLines(TohyoDir() + "/2024/06/skjra20240602.txt");
    const QStringList nar = FileLines(TohyoDir() + "/2024/06/sknar20240602.txt");
    ASSERT_EQ(jra.size(), 2);
    ASSERT_EQ(nar.size(), 3);
    EXPECT_TRUE(jra.first().startsWith("VEDEVADE001,20240602,0000,14:30,00,20240602,05,11,1,0,")) << jra.first().toStdString();
    EXPECT_EQ(CommaText::Split(nar.first()).mid(5, 10),
              TohyoLog::ChihoFields(NarLine(2), QDate(2024, 6, 2), kRakutenUser, 1, kVoteNow).mid(5, 10));
    EXPECT_TRUE(Files("ipat*").isEmpty());
    EXPECT_TRUE(Files("nar*").isEmpty());
    EXPECT_TRUE(QFile::exists(journal));
}

} // namespace
} // namespace TestSupport
