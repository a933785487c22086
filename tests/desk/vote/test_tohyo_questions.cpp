// What the start-up question says and what its answers do: the race of every tag form the
// program and the library write, the bets listed as the history shows them, a page the site
// confirmed told as bought and logged without a question, a page with no lines to log said
// so, a send claimed only where it is known, and many open batches settled by one answer.
#include "tests/desk/vote/support/VoteFixture.h"

#include <QDir>
#include <QScopeGuard>

#include "data/ClassErrorLog.h"
#include "data/UnitGeneral.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/UnitTohyoSettle.h"
#include "platform/CommaText.h"
#include "tests/support/DialogRecorder.h"

namespace TestSupport {
namespace {

using TohyoQuestionsTest = TVoteTest;

const QDate kRaceDate(2024, 6, 2);

// 18 flags with horse n set.
QString Flags(int n) { return QString(n - 1, '0') + '1' + QString(18 - n, '0'); }

// A record of the library's JRA log (14 fields): a win on horse, 300 yen.
QString JraRecord(const QString &tag, int horse) {
    return CommaText::Join({tag, "20240602", "????", "??:??", "01", "20240602", "05", "11", "1", "0",
                            Flags(horse) + QString(36, '0'), "0", "00003", "abc*****"});
}

// A record of the library's WIN5 log (9 fields): horses 1 to 5 in the five legs, 300 yen.
QString Win5Record(const QString &tag) {
    return CommaText::Join({tag, "20240602", "????", "??:??", "01", "20240602",
                            Flags(1) + Flags(2) + Flags(3) + Flags(4) + Flags(5), "3", "abc*****"});
}

TOpenPage Page(const QString &name, const QStringList &records) {
    TOpenPage page;
    page.Path = "/data/IpatLog/" + name;
    page.Kind = records.value(0).startsWith("TOLVAWIN5LOG") ? "WIN5" : "IPAT";
    page.Sent = kVoteNow;
    page.Yen = 300 * records.size();
    page.Account = "abc*****";
    page.Records = records;
    return page;
}

// The library's pages show their race and bets for every tag form the library writes: the
// plain tags and those of automatic mode.
TEST(TohyoQuestions, EveryTagFormShowsItsRaceAndBets) {
    struct Case {
        const char *tag;
        const char *race;
        const char *bet;
    };
    const Case cases[] = {
        {"VEDEVADE001", "レース：2024/06/02 東京 11R\r\n", "　単勝  7 300円\r\n"},
        {"VEDEVADE001_000001_001", "レース：2024/06/02 東京 11R\r\n", "　単勝  7 300円\r\n"},
        {"TOLVAWIN5LOG001", "レース：2024/06/02 WIN5\r\n", "　WIN5 1-2-3-4-5 300円\r\n"},
        {"TOLVAWIN5LOG001_000001_001", "レース：2024/06/02 WIN5\r\n", "　WIN5 1-2-3-4-5 300円\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        const QString tag = QString::fromLatin1(c.tag);
        const QString record = tag.startsWith("TOLVAWIN5LOG") ? Win5Record(tag) : JraRecord(tag, 7);
        const QString text = TohyoSettle::PageQuestionText(Page("sending-1.jnl", {record}));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.race))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.bet))) << text.toStdString();
        EXPECT_FALSE(text.contains("（記録なし）")) << text.toStdString();
    }
}

// What the question says of a page, and what its answers do: a send is claimed only for a
// page the site answered; a page the site confirmed is told as bought and logged once
// whatever the user would answer; a page with no lines to log promises no logging.
TEST_F(TohyoQuestionsTest, APageSaysOnlyWhatIsKnownAndPromisesOnlyWhatItsAnswersDo) {
    ExpectMessages();
    const QStringList two = {JraRecord("VEDEVADE001", 7), JraRecord("VEDEVADE001", 9)};
    struct Case {
        const char *name;
        bool confirmed;
        bool lines;
        bool asked;          // a question (else the user is only told)
        QStringList has;     // parts of the text
        QStringList hasNot;
    };
    const Case cases[] = {
        {"not known", false, true, true,
         {"送信する直前か送信した後の買い目：2点（合計600円）", "記録を書いた日時（送信の直前）：2024/06/02 14:30:05",
          "送信されたかどうか、購入されたかどうかは分かりません", "「はい」：購入されていた（買い目を投票ログに一度だけ記録"},
         {"送信した買い目：", "送信日時："}},
        {"not known, no lines", false, false, true,
         {"投票ログに記録する買い目がありません", "「はい」「いいえ」：どちらも何も記録せず、記録を閉じます", "送信する直前か送信した後"},
         {"一度だけ記録", "送信した買い目：", "購入されていた（"}},
        {"confirmed", true, true, false,
         {"IPATが購入を確認した投票", "送信した買い目：2点（合計600円）", "送信日時：2024/06/02 14:30:05",
          "この買い目を投票ログに一度だけ記録し"},
         {"分かりません", "「はい」", "「いいえ」", "送信する直前"}},
        {"confirmed, no lines", true, false, false,
         {"IPATが購入を確認した投票", "投票ログに記録する買い目がありません", "IPATの投票内容照会"},
         {"一度だけ記録", "「はい」", "分かりません"}},
    };
    TFakeOpenPages port;
    SetOpenPagesPort(&port);
    const auto unset = qScopeGuard([] { SetOpenPagesPort(nullptr); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOpenPage page = Page("sending-240602143005-77-1.jnl", c.lines ? two : QStringList());
        page.Yen = 600;
        page.Confirmed = c.confirmed;
        const QString text = TohyoSettle::PageQuestionText(page);
        for (const QString &part : c.has)
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        for (const QString &part : c.hasNot)
            EXPECT_FALSE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();

        // "No" would drop a bought page: a confirmed one is not asked, and goes as bought;
        // one with lines is logged first, and the user told so.
        port.pages = {page};
        port.settled.clear();
        ResetDialogs();
        Dialogs().answer = QMessageBox::No;
        const bool loggedFirst = c.confirmed && c.lines;
        EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), loggedFirst ? 0 : 1);
        ASSERT_EQ(Dialogs().messages.size(), 1);
        EXPECT_EQ(Dialogs().messages.first().icon, c.asked ? QMessageBox::Question : QMessageBox::Information);
        TOpenPage told = page;
        told.Logged = loggedFirst;
        EXPECT_EQ(Dialogs().messages.first().text, TohyoSettle::PageQuestionText(told));
        if (loggedFirst) {
            const QString said = Dialogs().messages.first().text;
            for (const char *part : {"投票ログに一度だけ記録しました", "送信した買い目：2点（合計600円）", "IpatLog/settled"})
                EXPECT_TRUE(said.contains(QString::fromUtf8(part))) << part << "\n" << said.toStdString();
            EXPECT_FALSE(said.contains("「はい」")) << said.toStdString();
        }
        ASSERT_EQ(port.settled.size(), 1);
        EXPECT_EQ(port.settled.first().second, c.confirmed);
    }
}

// A confirmed page the bridge cannot log now (its folders held by another writer) stays
// for the next start, and the user is told so after being told it was bought.
TEST_F(TohyoQuestionsTest, AConfirmedPageThatCannotBeLoggedNowIsKeptForTheNextStart) {
    ExpectMessages();
    class TRefusing : public TFakeOpenPages {
    public:
        QList<TOpenPage> Finish(const QString &, const TFolderLock &, const TFolderLock &) override { return {}; }
        bool Settle(const TOpenPage &, bool, const TFolderLock &, const TFolderLock &, QString *error) override {
            *error = QStringLiteral("IpatLog: held by another program");
            return false;
        }
    } port;
    TOpenPage page = Page("sending-1.jnl", {JraRecord("VEDEVADE001", 7)});
    page.Confirmed = true;
    port.pages = {page};
    SetOpenPagesPort(&port);
    const auto unset = qScopeGuard([] { SetOpenPagesPort(nullptr); });
    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0);
    ASSERT_EQ(Dialogs().messages.size(), 2);
    EXPECT_EQ(Dialogs().messages.at(0).icon, QMessageBox::Information);
    EXPECT_EQ(Dialogs().messages.at(1).icon, QMessageBox::Warning);
    EXPECT_TRUE(Dialogs().messages.at(1).text.contains("次回の起動時にもう一度処理します"))
        << Dialogs().messages.at(1).text.toStdString();
    EXPECT_EQ(port.pages.size(), 1);
}

// The bets the user is asked to look up are listed as the history shows them: all of a few,
// the first five of more and how many more.
TEST_F(TohyoQuestionsTest, TheQuestionListsTheBetsToLookUp) {
    for (const int n : {3, 8}) {
        SCOPED_TRACE(n);
        QStringList records, lines;
        for (int horse = 1; horse <= n; ++horse) {
            records << JraRecord("VEDEVADE001", horse);
            lines << JraLine(2, horse);
        }
        TTohyoJournalEntry entry;
        entry.Ipat = true;
        entry.Written = kVoteNow;
        entry.RaceDate = kRaceDate;
        entry.Batch = 1;
        entry.Lines = lines;
        const QString page = TohyoSettle::PageQuestionText(Page("sending-1.jnl", records));
        const QString journal = TohyoSettle::QuestionText(entry);
        for (int horse = 1; horse <= n; ++horse) {
            const bool listed = horse <= TohyoLog::kListedBets;
            EXPECT_EQ(page.contains(QStringLiteral("　単勝  %1 300円\r\n").arg(horse)), listed) << page.toStdString();
            EXPECT_EQ(journal.contains(QStringLiteral("　単勝  %1 200円\r\n").arg(horse)), listed) << journal.toStdString();
        }
        const QString more = n > TohyoLog::kListedBets ? QStringLiteral("　ほか 3 点\r\n") : QString();
        EXPECT_EQ(page.contains("ほか"), !more.isEmpty()) << page.toStdString();
        EXPECT_EQ(journal.contains("ほか"), !more.isEmpty()) << journal.toStdString();
        if (!more.isEmpty()) {
            EXPECT_TRUE(page.contains(more)) << page.toStdString();
            EXPECT_TRUE(journal.contains(more)) << journal.toStdString();
        }
        // The list stands right under the count it details.
        EXPECT_TRUE(journal.contains(QStringLiteral("送信する直前か送信した後の買い目：%1点（合計%2円）\r\n　単勝  1 200円\r\n")
                                         .arg(n)
                                         .arg(FormatThousands(n * 200))))
            << journal.toStdString();
    }
}

// Many open batches at one start: the first question offers its answer for the rest; one
// answer so given settles them all, and "later" given so leaves them all for the next start,
// which asks about each again.
TEST_F(TohyoQuestionsTest, OneAnswerForTheRestSettlesEveryOpenBatch) {
    ExpectMessages();
    TFakeOpenPages port;
    SetOpenPagesPort(&port);
    const auto unset = qScopeGuard([] { SetOpenPagesPort(nullptr); });
    const auto lay = [&] {
        QDir(TohyoDir()).removeRecursively();
        for (int batch = 1; batch <= 2; ++batch) {
            TTohyoJournalEntry entry;
            entry.Ipat = true;
            entry.Written = kVoteNow;
            entry.RaceDate = kRaceDate;
            entry.Batch = batch;
            entry.Account = "abc*****";
            entry.Slot = 1;
            entry.Lines = {JraLine(1, batch), JraLine(1, batch + 2)};
            ASSERT_FALSE(TohyoJournal::Write(TohyoDir(), entry).isEmpty());
        }
        port.pages.clear();
        for (int n = 1; n <= 3; ++n)
            port.pages << Page(QStringLiteral("sending-240602143005-77-%1.jnl").arg(n), {JraRecord("VEDEVADE001", n)});
        port.settled.clear();
        ResetDialogs();
    };

    // "Later" for the rest: one box, nothing settled, all kept.
    lay();
    Dialogs().answer = QMessageBox::Cancel;
    Dialogs().checkBoxAnswer = true;
    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0);
    ASSERT_EQ(Dialogs().messages.size(), 1);
    EXPECT_EQ(Dialogs().messages.first().checkBox, "残りの4件の確認にも同じ答えを使う");
    EXPECT_EQ(Files("pending-*.jnl").size(), 2);
    EXPECT_TRUE(port.settled.isEmpty());
    EXPECT_EQ(port.pages.size(), 3);

    // The next start asks about each again; the last question offers nothing for the rest.
    ResetDialogs();
    Dialogs().answer = QMessageBox::Cancel;
    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 0);
    ASSERT_EQ(Dialogs().messages.size(), 5);
    EXPECT_EQ(Dialogs().messages.at(3).checkBox, "残りの1件の確認にも同じ答えを使う");
    EXPECT_TRUE(Dialogs().messages.at(4).checkBox.isEmpty());
    EXPECT_EQ(Files("pending-*.jnl").size(), 2);

    // "Yes" for the rest: one box; both journals log their bets, every page goes as bought.
    lay();
    Dialogs().answer = QMessageBox::Yes;
    Dialogs().checkBoxAnswer = true;
    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 5);
    EXPECT_EQ(Dialogs().messages.size(), 1);
    EXPECT_TRUE(Files("pending-*.jnl").isEmpty());
    ASSERT_EQ(Files("ipat*.log").size(), 1);
    EXPECT_EQ(FileLines(TohyoDir() + "/" + Files("ipat*.log").first()).size(), 4);
    ASSERT_EQ(port.settled.size(), 3);
    for (const auto &settled : port.settled)
        EXPECT_TRUE(settled.second);

    // "No" answered once without the box ticked: the next question is asked.
    lay();
    Dialogs().answer = QMessageBox::No;
    EXPECT_EQ(TohyoSettle::SettleAtStart(*Config, *ErrorLog), 5);
    EXPECT_EQ(Dialogs().messages.size(), 5);
    EXPECT_TRUE(Files("ipat*.log").isEmpty());
}

} // namespace
} // namespace TestSupport
