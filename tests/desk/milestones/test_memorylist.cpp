/*
 * Checks the texts, messages, tweet addresses and archive files of the MemoryList functions down
 * to single blanks and bytes. The row tests fill records by hand and compare the strings of the
 * resulting row, while the fixture-based test commits masters, races and runners through TListsDay
 * and lets TCongratulations find the birthdays and milestones first. Only that test needs the
 * global Config and a pinned clock, which its fixture sets before the body and clears after it.
 * The message, tweet and archive tests pass time, address and folder as arguments, and files are
 * written only below temporary directories.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include "data/ClassConfig.h"
#include "data/UnitGeneral.h"
#include "desk/milestones/ClassCongratulations.h"
#include "desk/milestones/UnitMemoryList.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "tests/desk/support/ListsDay.h"

using TestSupport::ListsMaster;
using TestSupport::ListsRace;
using TestSupport::ListsRunner;
using TestSupport::TListsDay;

namespace {

const QDate kDay(2024, 6, 2);
const QByteArray kToday = "20240602";
const QByteArray kYesterday = "20240601";

// "山田　太郎" / "山田太郎" in CP932, as the masters store them.
const QByteArray kFullName = Sjis::Encode(QStringLiteral("山田　太郎"));
const QByteArray kShortName = Sjis::Encode(QStringLiteral("山田太郎"));

// The two counts are starting points, not the milestone itself: period "R" works from rui and
// period "H" from hon. With "R", rui 399 and achieved true, the text speaks of 400 wins reached;
// with rui 398 and achieved false it says 2 are still to go. IsReach is the opposite of
// IsAchieved, so a record is one or the other.
TReachWinRec Milestone(const QByteArray &kind, const char *period, int hon, int rui, bool achieved) {
    TReachWinRec m;
    m.PersonKind = kind;
    m.PersonCode = "01234";
    m.FullName = kFullName;
    m.ShortName = kShortName;
    m.Period = period;
    m.HonFirst = hon;
    m.RuiFirst = rui;
    m.IsAchieved = achieved;
    m.IsReach = !achieved;
    return m;
}

// Each case sets both counts but only one may show in the text: the local trainer has 96 for the
// year and 500 in all, and period "H" must give 100 with 4 to go. The race text is used for an
// achieved milestone only, so the word "unused" must not turn up in the second case.
TEST(MemoryListRows, MilestoneRowTexts) {
    struct Case {
        const char *name;
        TReachWinRec m;
        QString race; // what the winning-race search gave
        QString text; // column 0
        QString tweet; // column 3
    };
    // Wins since the starting count move the person closer to the goal: 300 + 1 + 2 = 303, so the
    // next hundred is 400 and 97 are missing. A count that ignored the two fields would say 100.
    TReachWinRec withWins = Milestone("CH", "H", 300, 812, false);
    withWins.TodayFirst = 1;
    withWins.EarlierFirst = 2;
    // BaneiToday replaces the local-racing wording with the ban'ei one for the same NK kind. With
    // an empty race text the sentence simply goes on with its particle after the name and title;
    // the row is not dropped.
    TReachWinRec banei = Milestone("NK", "R", 50, 1999, true);
    banei.BaneiToday = true;
    const Case cases[] = {
        {"JRA jockey, career hundred in Tokyo 11R", Milestone("KS", "R", 12, 399, true), QStringLiteral("東京11Ｒ"),
         QStringLiteral("山田太郎騎手　　東京11Ｒで中央競馬通算 400勝達成！"),
         QStringLiteral("山田太郎騎手　　東京11Ｒで中央競馬通算 400勝達成！")},
        {"JRA jockey two short", Milestone("KS", "R", 12, 398, false), QStringLiteral("unused"),
         QStringLiteral("山田太郎騎手　　中央競馬　通算 400勝まであと 2勝！"),
         QStringLiteral("山田太郎騎手　　中央競馬　通算 400勝まであと 2勝！")},
        {"trainer at 300 this year with wins since: the next hundred is 400", withWins, QString(),
         QStringLiteral("山田太郎調教師　中央競馬　本年 400勝まであと97勝！"),
         QStringLiteral("山田太郎調教師　中央競馬　本年 400勝まであと97勝！")},
        {"ban'ei jockey whose winning race is not found", banei, QString(),
         QStringLiteral("山田太郎騎手　　でばんえい通算2000勝達成！"),
         QStringLiteral("山田太郎騎手　　でばんえい通算2000勝達成！")},
        {"local trainer this year", Milestone("NC", "H", 96, 500, false), QString(),
         QStringLiteral("山田太郎調教師　地方競馬　本年 100勝まであと 4勝！"),
         QStringLiteral("山田太郎調教師　地方競馬　本年 100勝まであと 4勝！")},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since all cases share the same expectations.
        SCOPED_TRACE(c.name);
        const TMemoryListRow row = MemoryList::MilestoneRow(c.m, c.race);
        EXPECT_EQ(row.Text, c.text);
        // The key is the two-letter kind followed by the five-character code, for example KS01234.
        // The click handling of the list depends on both parts being there.
        EXPECT_EQ(row.Key, QString::fromLatin1(c.m.PersonKind) + QStringLiteral("01234"));
        EXPECT_EQ(row.TweetText, c.tweet);
    }
}

// The list column and the tweet take their names from different fields. The column shows ShortName
// with its padding, and the tweet shows FullName with the full-width blank removed, so both names
// are made to differ from the result in their own way.
TEST(MemoryListRows, ShortNameAsStoredAndFullNameWithoutBlanks) {
    TReachWinRec m = Milestone("KS", "R", 0, 399, true);
    // Two characters take four bytes in CP932, and four ASCII blanks fill up the rest. The blanks
    // must survive into the list text.
    m.ShortName = Sjis::Encode(QStringLiteral("武豊    ")); // blank padded to 8 bytes
    m.FullName = Sjis::Encode(QStringLiteral("武　豊"));
    const TMemoryListRow row = MemoryList::MilestoneRow(m, QStringLiteral("京都 9Ｒ"));
    EXPECT_EQ(row.Text, QStringLiteral("武豊    騎手　　京都 9Ｒで中央競馬通算 400勝達成！"));
    EXPECT_EQ(row.TweetText, QStringLiteral("武豊騎手　　京都 9Ｒで中央競馬通算 400勝達成！"));
}

// The age is counted on the day passed in: born 2 June 1980, on 2 June 2024 the person turns 44.
// The title is filled up with full-width blanks to four characters, so a trainer gets one blank
// and a jockey two.
TEST(MemoryListRows, BirthdayRowTexts) {
    TBirthDayRec b;
    b.PersonKind = "NC";
    b.PersonCode = "A0012";
    b.FullName = kFullName;
    b.ShortName = kShortName;
    b.BirthDate = QDate(1980, 6, 2);
    TMemoryListRow row = MemoryList::BirthdayRow(b, kDay);
    EXPECT_EQ(row.Text, QStringLiteral("山田太郎調教師　祝！44歳　誕生日！　"));
    EXPECT_EQ(row.Key, QStringLiteral("NCA0012"));
    EXPECT_EQ(row.TweetText, QStringLiteral("山田太郎調教師　祝！44歳　お誕生日おめでとうございます！"));

    // Changing the kind and the flag on the same record shows that RunsToday adds its remark to
    // the list text only; the tweet wording stays without it.
    b.PersonKind = "KS";
    b.RunsToday = true;
    row = MemoryList::BirthdayRow(b, kDay);
    EXPECT_EQ(row.Text, QStringLiteral("山田太郎騎手　　祝！44歳　誕生日！　本日競走あり！"));
    EXPECT_EQ(row.TweetText, QStringLiteral("山田太郎騎手　　祝！44歳　お誕生日おめでとうございます！"));
}

class MemoryListDay : public ::testing::Test {
protected:
    // Config is a global pointer to a member of this fixture, so it has to be set before the body
    // commits a day. Noon is well before the 22:00 limit that the list messages observe.
    void SetUp() override {
        Config = &config_;
        config_.MemoryWinCount = 5;
        Clock::SetNow(QDateTime(kDay, QTime(12, 0)));
    }
    // The pointer would outlive config_, which is destroyed with the fixture, so it is cleared
    // here together with the pinned time.
    void TearDown() override {
        Config = nullptr;
        Clock::SetNow(QDateTime());
    }
    TConfig config_;
};

// Birthdays first, then milestones; the winning race is searched under the jockey kind
// for a local jockey and under the trainer kind for a trainer.
TEST_F(MemoryListDay, BuildRowsOfADay) {
    // The two wins do several jobs at once. Runner 01001 winning Tokyo 3R takes trainer 01002 from
    // 99 to 100, and 05001 winning Ohi 3R goes from 399 to 400. Jockey 01001 himself only moves
    // from 150 to 151, which is why he appears for his birthday alone.
    TListsDay day;
    day.Add(ListsMaster("KS", "01001", 10, 150, "19900602")) // birthday, no milestone
        .Add(ListsMaster("CH", "01002", 10, 99))             // 100th career win in Tokyo 3R
        .Add(ListsMaster("NK", "05001", 10, 399))            // 400th career win in Ohi 3R
        .Add(ListsRace(kToday, 5, 3, "1105"))
        .Add(ListsRace(kToday, 44, 3, "1500"))
        .Add(ListsRunner(kToday, 5, 3, 1, "01001", "01002", 1))
        .Add(ListsRunner(kToday, 44, 3, 1, "05001", "A0001", 1));
    TCongratulations &c = day.Commit();
    ASSERT_EQ(c.BirthdayCount(), 1);
    const QList<TMemoryListRow> rows = MemoryList::BuildRows(c, kDay);
    // The number of milestones comes from the calculation rather than a fixed figure; what matters
    // is that each one yields a row after the single birthday row.
    ASSERT_EQ(rows.size(), 1 + c.MilestoneCount());
    EXPECT_EQ(rows[0].Text, QStringLiteral("山田太郎騎手　　祝！34歳　誕生日！　本日競走あり！"));
    QStringList texts;
    for (const TMemoryListRow &r : rows.mid(1))
        texts << r.Key + QLatin1Char(' ') + r.Text;
    // Looks the texts up anywhere after the birthday, so the order among the milestones is left
    // open.
    EXPECT_TRUE(texts.contains(QStringLiteral("NK05001 山田太郎騎手　　大井 3Ｒで地方競馬通算 400勝達成！")))
        << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("CH01002 山田太郎調教師　東京 3Ｒで中央競馬通算 100勝達成！")))
        << texts.join(u'\n').toStdString();
}

TEST(MemoryListMessage, ChoiceOfTheMessage) {
    const QString hint = QStringLiteral("関係するレースがある場合はクリックすると表示されます。\r\n"
                                        "青い鳥をクリックするとツイッターのつぶやく画面が表示されます。");
    const QString nothing = QStringLiteral("表示できる本日の記念情報がありません。");
    const QString noRaces = nothing + QStringLiteral("\r\n本日のレース情報が取得できていません。");
    const QString late = QStringLiteral("夜２２時以降は地方競馬の記念情報は表示されません。\r\nまた翌日お試しください。");
    struct Case {
        const char *name;
        bool rows, raceFileEmpty;
        QTime now;
        bool nvUsable;
        QString text;
    };
    // The cases show the order of the decisions. From 22:00 on, usable local data leads to the
    // late notice whether or not there are rows; 21:59 is still too early. Otherwise rows give the
    // hint, and without rows the race file decides whether the second line is added.
    const Case cases[] = {
        {"rows", true, false, QTime(12, 0), true, hint},
        {"no rows, races imported", false, false, QTime(12, 0), true, nothing},
        {"no rows, no races", false, true, QTime(12, 0), false, noRaces},
        {"21:59 with local data", true, false, QTime(21, 59), true, hint},
        {"22:10 with local data, rows", true, false, QTime(22, 10), true, late},
        {"22:00 with local data, no rows", false, true, QTime(22, 0), true, late},
        {"22:10 without local data", true, false, QTime(22, 10), false, hint},
        {"22:10 without local data, no rows", false, false, QTime(22, 10), false, nothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoryList::ListMessage(0, c.rows, c.raceFileEmpty, c.now, c.nvUsable), c.text);
    }
}

// The playful wordings end each sentence with their own endings.
TEST(MemoryListMessage, EveryWordingUsesItsEndings) {
    for (int wording : {1, 2}) {
        SCOPED_TRACE(wording);
        // Endings drawn one after the other, in the order of the sentences.
        SeedGobiRandom(7);
        // The draws stand in separate statements because C++ does not fix the order in which the
        // operands of + are evaluated, and each draw moves the random sequence on.
        const QString arimasen = GetGobiArimasen(wording);
        const QString imasen = GetGobiImasen(wording);
        const QString expected = QStringLiteral("表示できる本日の記念情報が") + arimasen +
                                 QStringLiteral("\r\n本日のレース情報が取得できて") + imasen;
        // Starts the sequence again so that ListMessage draws the same endings as the two calls
        // above. An additional draw or a swapped order inside it could change the text.
        SeedGobiRandom(7);
        const QString text = MemoryList::ListMessage(wording, false, true, QTime(9, 0), true);
        EXPECT_EQ(text, expected);
        EXPECT_NE(text, MemoryList::ListMessage(0, false, true, QTime(9, 0), true));

        SeedGobiRandom(8);
        const QString saremasen = GetGobiSaremasen(wording);
        const QString kudasai = GetGobiKudasai(wording);
        const QString late = QStringLiteral("夜２２時以降は地方競馬の記念情報は表示") + saremasen +
                             QStringLiteral("\r\nまた翌日お試し") + kudasai;
        SeedGobiRandom(8);
        EXPECT_EQ(MemoryList::ListMessage(wording, true, false, QTime(23, 0), true), late);
    }
}

// The tweet text reduces the double full-width blank after the title to one, turns the closing
// exclamation into congratulations and adds the hashtag.
TEST(MemoryListTweet, TextAndAddress) {
    const QString column3 = QStringLiteral("山田太郎騎手　　東京11Ｒで中央競馬通算 400勝達成！");
    EXPECT_EQ(MemoryList::TweetText(column3),
              QStringLiteral("山田太郎騎手　東京11Ｒで中央競馬通算 400勝達成おめでとうございます！ #keiba"));

    const QUrl url = MemoryList::TweetUrl(QStringLiteral("https://twitter.com/intent/tweet"), column3);
    // The encoded form is compared because a decoded one would hide mistakes: the blank must be
    // %20 and the hash sign %23, otherwise the tag would become the fragment.
    const QByteArray expected =
        "https://twitter.com/intent/tweet?text=" +
        QUrl::toPercentEncoding(QStringLiteral("山田太郎騎手　東京11Ｒで中央競馬通算 400勝達成おめでとうございます！")) +
        "%20%23keiba";
    EXPECT_EQ(url.toEncoded(), expected);
    EXPECT_TRUE(expected.startsWith("https://twitter.com/intent/tweet?text=%E5%B1%B1%E7%94%B0")); // 山田 in UTF-8
    // The hashtag is part of the text, not a fragment of the address.
    EXPECT_FALSE(url.hasFragment());
    EXPECT_EQ(url.host(), QStringLiteral("twitter.com"));
    EXPECT_EQ(url.path(), QStringLiteral("/intent/tweet"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              QStringLiteral("山田太郎騎手　東京11Ｒで中央競馬通算 400勝達成おめでとうございます！ #keiba"));

    // "&", "=" and "+" in a text cannot start another query item.
    const QUrl odd = MemoryList::TweetUrl(QStringLiteral("https://example.test/intent/tweet"), QStringLiteral("A&B=C+D"));
    // The plus sign is encoded as well, since many servers read a bare one in a query as a blank.
    EXPECT_EQ(odd.toEncoded(), QByteArray("https://example.test/intent/tweet?text=A%26B%3DC%2BD%20%23keiba"));
}

// Only a web address is opened; the text joins a query the address already has.
TEST(MemoryListTweet, AddressForms) {
    const QByteArray text = "text=A%20%23keiba";
    // The accepted forms cover trimming, an upper-case scheme, an existing query, a trailing "&"
    // or "?" that must not be doubled, and a fragment that has to stay behind the query. The
    // refused ones have another scheme, no scheme or no host.
    const struct {
        const char *address;
        QByteArray expected; // empty: refused
    } cases[] = {
        {"https://example.test/intent/tweet", "https://example.test/intent/tweet?" + text},
        {"  HTTP://example.test/intent/tweet  ", "http://example.test/intent/tweet?" + text},
        {"https://example.test/intent/tweet?via=hanarei", "https://example.test/intent/tweet?via=hanarei&" + text},
        {"https://example.test/intent/tweet?via=a&", "https://example.test/intent/tweet?via=a&" + text},
        {"https://example.test/intent/tweet?", "https://example.test/intent/tweet?" + text},
        {"https://example.test/tweet?lang=ja#top", "https://example.test/tweet?lang=ja&" + text + "#top"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"/intent/tweet", ""},
        {"https:///intent/tweet", ""},
        {"ftp://example.test/intent/tweet", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl url = MemoryList::TweetUrl(QString::fromLatin1(c.address), QStringLiteral("A"));
        // A refused address comes back as an empty QUrl, whose encoded form equals the empty
        // expectation.
        EXPECT_EQ(url.toEncoded(), c.expected);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), QStringLiteral("A #keiba"));
        }
    }
}

TEST(MemoryListArchive, NameAndLines) {
    // Just after New Year the parts of the name come from different sources: the year folder and
    // first date from the day of the list, 2024, the second date and time from the clock, 2025.
    // The 59 seconds are cut off, not rounded up.
    const QDateTime now(QDate(2025, 1, 1), QTime(0, 5, 59));
    EXPECT_EQ(MemoryList::ArchiveFileName(QStringLiteral("/app"), QStringLiteral("20241231"), now),
              QStringLiteral("/app/Data/2024/20241231_20250101_0005.txt"));

    const QList<TMemoryListRow> rows = {
        {QStringLiteral("山田太郎騎手　　祝！44歳　誕生日！　"), QStringLiteral("KS01234"),
         QStringLiteral("山田太郎騎手　　祝！44歳　お誕生日おめでとうございます！")},
        {QStringLiteral("鈴木調教師　中央競馬　本年 400勝まであと 2勝！"), QStringLiteral("CH00077"),
         QStringLiteral("鈴木調教師　中央競馬　本年 400勝まであと 2勝！")},
    };
    // Each row is one line of text, key and tweet text, separated by commas and ended by CR LF, in
    // CP932 and without a heading.
    const QByteArray bytes = MemoryList::ArchiveBytes(rows);
    EXPECT_EQ(bytes, Sjis::Encode(QStringLiteral("山田太郎騎手　　祝！44歳　誕生日！　,KS01234,"
                                                 "山田太郎騎手　　祝！44歳　お誕生日おめでとうございます！\r\n"
                                                 "鈴木調教師　中央競馬　本年 400勝まであと 2勝！,CH00077,"
                                                 "鈴木調教師　中央競馬　本年 400勝まであと 2勝！\r\n")));
    EXPECT_TRUE(bytes.contains(QByteArray("\x8e\x52\x93\x63", 4))); // 山田 in CP932

    // The directory starts empty, so saving must create Data and the year folder itself.
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(MemoryList::SaveArchive(rows, dir.path(), QStringLiteral("20240602"),
                                        QDateTime(kDay, QTime(23, 59, 1)), &error))
        << error.toStdString();
    QFile file(dir.path() + QStringLiteral("/Data/2024/20240602_20240602_2359.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // The same QFile is opened again below, and an open QFile cannot be opened a second time.
    file.close();

    // A second shut-down in the same minute replaces the file.
    ASSERT_TRUE(MemoryList::SaveArchive(rows.mid(1), dir.path(), QStringLiteral("20240602"),
                                        QDateTime(kDay, QTime(23, 59, 40))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The second list is shorter than the first, so leftover bytes of the old file would show up
    // here. That call also leaves out the error argument.
    EXPECT_EQ(file.readAll(), MemoryList::ArchiveBytes(rows.mid(1)));
}

// Nothing to save counts as success, and not even the Data folder is created.
TEST(MemoryListArchive, EmptyListWritesNothing) {
    QTemporaryDir dir;
    EXPECT_TRUE(MemoryList::SaveArchive({}, dir.path(), QStringLiteral("20240602"), QDateTime(kDay, QTime(10, 0))));
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/Data")).exists());
}

TEST(MemoryListArchive, FailureIsReportedNotThrown) {
    QTemporaryDir dir;
    // A file stands where the year folder should be.
    QDir().mkpath(dir.path() + QStringLiteral("/Data"));
    // An ordinary file with the folder's name makes creating the folder fail on any platform,
    // without relying on access rights.
    QFile blocker(dir.path() + QStringLiteral("/Data/2024"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(MemoryList::SaveArchive({{QStringLiteral("a"), QStringLiteral("KS00001"), QStringLiteral("b")}},
                                         dir.path(), QStringLiteral("20240602"), QDateTime(kDay, QTime(10, 0)), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
