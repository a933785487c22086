#include <gtest/gtest.h>

#include "data/ClassErrorLog.h"
#include "data/ClassHaito.h"
#include "desk/history/ClassTekichuHantei.h"
#include "desk/history/ClassTohyoRireki.h"
#include "desk/history/UnitRirekiDayFile.h"
#include "platform/AtomicSave.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"
#include "tests/desk/history/support/HistoryFixture.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <memory>
#include <sys/stat.h>

using namespace HistoryFixture;
using namespace TohyoRireki;

namespace {

// The file's inode: a new one after every atomic replacement, the same while the file is
// left alone.
quint64 Inode(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

QByteArray Bytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class HanteiTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::ResetDialogs();
        log_ = std::make_unique<TErrorLog>();
    }
    QString DbDir() const { return home_.AppDir() + QStringLiteral("/db"); }
    QStringList Judge(const QString &line) {
        TTekichuHantei hantei(*log_, DbDir());
        return CommaText::Split(hantei.HanteiTekichu(line));
    }
    // Fields 15 to 21 of a judged line.
    static QStringList Outcome(const QStringList &f) { return f.mid(kCombinations, 7); }
    bool Logged(const QString &routine) const { return log_->Lines.join(QLatin1Char('\n')).contains(routine); }

    TestSupport::TTempHome home_;
    std::unique_ptr<TErrorLog> log_;
};

TEST_F(HanteiTest, JudgesHitsPayoutsAndRefunds) {
    TBet quinellaBox; // 6 combinations of 3 units
    quinellaBox.method = QStringLiteral("2");
    quinellaBox.m1 = Mask({1, 2, 3, 4});
    quinellaBox.units = 3;
    TBet wideBox;
    wideBox.race = QStringLiteral("10");
    wideBox.betType = 5;
    wideBox.method = QStringLiteral("2");
    wideBox.m1 = Mask({1, 2, 3});
    wideBox.units = 2;
    TBet exacta; // 3 -> 7, horse 7 scratched
    exacta.race = QStringLiteral("09");
    exacta.betType = 6;
    exacta.m1 = Mask({3});
    exacta.m2 = Mask({7});
    exacta.units = 4;
    TBet bigTrifecta;
    bigTrifecta.race = QStringLiteral("08");
    bigTrifecta.betType = 8;
    bigTrifecta.m1 = Mask({13});
    bigTrifecta.m2 = Mask({1});
    bigTrifecta.m3 = Mask({18});
    bigTrifecta.units = 100;
    TBet local; // a local race: the other service's payout file
    local.tag = QStringLiteral("SIRKALOG001");
    local.course = QStringLiteral("44");
    local.race = QStringLiteral("01");
    local.betType = 1;
    local.m1 = Mask({2});
    local.units = 5;
    TBet bracket; // frames 4-4 and 4-6; the same-frame pair refunded
    bracket.race = QStringLiteral("07");
    bracket.betType = 3;
    bracket.method = QStringLiteral("3");
    bracket.m1 = Mask({4});
    bracket.m3 = Mask({4, 6});

    WritePayoutFile(DbDir(), false,
                    {TPayoutRecord("20240602", 5, 7).Runners(16).Slot(3, 0, {4, 6}, 1520).Refund(3).SameFrameRefund(4).Line(),
                     TPayoutRecord("20240602", 5, 8).Runners(18).Slot(8, 0, {13, 1, 18}, 29832950).Line(),
                     TPayoutRecord("20240602", 5, 9).Runners(12).Slot(6, 0, {3, 5}, 2210).Refund(6).ScratchedHorse(7).Line(),
                     TPayoutRecord("20240602", 5, 10).Runners(12).Slot(5, 0, {1, 2}, 300).Slot(5, 2, {2, 3}, 500).Line(),
                     TPayoutRecord("20240602", 5, 11).Runners(16).Slot(4, 0, {2, 4}, 1230).Line()});
    WritePayoutFile(DbDir(), true, {TPayoutRecord("20240602", 44, 1).Runners(10).Slot(1, 0, {2}, 150).Line()});

    struct Case {
        const char *name;
        QString line;
        QStringList outcome; // fields 15..21
    } cases[] = {
        {"a hit", quinellaBox.Line(), {"6", "1800", "1", "1", "3690", "0", "0"}},
        {"a blank second slot ends the scan", wideBox.Line(), {"3", "600", "1", "1", "600", "0", "0"}},
        {"an exacta refund", exacta.Line(), {"1", "400", "1", "0", "0", "1", "400"}},
        {"the big payout", bigTrifecta.Line(), {"1", "10000", "1", "1", "2983295000", "0", "0"}},
        {"a local race", local.Line(), {"1", "500", "1", "1", "750", "0", "0"}},
        {"bracket quinella same-frame refund", bracket.Line(), {"2", "200", "1", "1", "1520", "1", "100"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList f = Judge(c.line);
        ASSERT_EQ(f.size(), kFieldCount);
        EXPECT_EQ(f.mid(0, 15), CommaText::Split(c.line)); // the bet as logged
        EXPECT_EQ(Outcome(f), c.outcome);
        EXPECT_EQ(f.mid(22), QStringList({"0", "0"}));
    }
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

TEST_F(HanteiTest, NoPayoutYetThenJudgedAtTheNextReading) {
    TBet bet;
    bet.method = QStringLiteral("2");
    bet.m1 = Mask({1, 2, 3, 4});
    bet.units = 3;
    const QStringList first = Judge(bet.Line());
    EXPECT_EQ(Outcome(first), QStringList({"6", "1800", "0", "0", "0", "0", "0"}));

    WritePayoutFile(DbDir(), false, {TPayoutRecord("20240602", 5, 11).Runners(16).Slot(4, 0, {1, 4}, 880).Line()});
    const QStringList second = Judge(CommaText::Join(first));
    EXPECT_EQ(Outcome(second), QStringList({"6", "1800", "1", "1", "2640", "0", "0"}));

    // Judged once: a later change of the payout record changes nothing.
    WritePayoutFile(DbDir(), false, {TPayoutRecord("20240602", 5, 11).Runners(16).Slot(4, 0, {2, 3}, 990).Line()});
    EXPECT_EQ(Judge(CommaText::Join(second)), second);
}

TEST_F(HanteiTest, LinesLeftAsTheyCame) {
    WritePayoutFile(DbDir(), false, {TPayoutRecord("20240602", 5, 11).Runners(16).Slot(4, 0, {1, 4}, 880).Line()});
    TBet bridge; // the bridge's record has 14 fields
    bridge.m1 = Mask({1});
    bridge.m2 = Mask({4});
    QStringList bridgeFields = bridge.Fields().mid(0, 14);
    const QStringList judged = Judge(CommaText::Join(bridgeFields));
    ASSERT_EQ(judged.size(), kFieldCount);
    EXPECT_EQ(judged.at(kSlot), QStringLiteral("0"));
    EXPECT_EQ(Outcome(judged), QStringList({"1", "100", "1", "1", "880", "0", "0"}));

    TBet noSelection;
    QStringList empty = noSelection.Fields();
    empty[kSelection] = QString();
    const QString emptyLine = CommaText::Join(empty);
    TTekichuHantei hantei(*log_, DbDir());
    EXPECT_EQ(hantei.HanteiTekichu(emptyLine), emptyLine);

    TBet bet14;
    bet14.m1 = Mask({1});
    bet14.m2 = Mask({4});

    // Lines the program never writes: every number is read with its range checked (no
    // narrowing read turns race 4294967307 into 11), a multi flag on a method without it is
    // refused, a win or place bet stands for one horse, and no bet is judged on more
    // combinations than it was charged for. Each comes back as it came, with the reason and
    // without an entry or a box: the search leaves it out and reports it once.
    WritePayoutFile(DbDir(), false, {TPayoutRecord("20240602", 5, 11).Runners(16).Slot(4, 0, {1, 4}, 880).Line(),
                                     TPayoutRecord("20240602", 5, 12).Runners(16).Slot(8, 0, {3, 5, 7}, 12345).Line()});
    TBet trifecta; // 7>5>3
    trifecta.race = QStringLiteral("12");
    trifecta.betType = 8;
    trifecta.m1 = Mask({7});
    trifecta.m2 = Mask({5});
    trifecta.m3 = Mask({3});
    trifecta.units = 10;
    TBet formation = trifecta; // 7>5>3 and 7>3>5 charged as one
    formation.method = QStringLiteral("1");
    formation.m2 = Mask({3, 5});
    formation.m3 = Mask({3, 5});
    TBet placeOnTwo; // two horses on one place bet: no bet it was charged for
    placeOnTwo.betType = 2;
    placeOnTwo.method = QStringLiteral("1");
    placeOnTwo.m1 = Mask({3, 5});
    TBet winOnTwo = placeOnTwo;
    winOnTwo.betType = 1;
    winOnTwo.method = QStringLiteral("0");
    struct Bad {
        const char *name;
        TBet bet;
        int field;
        const char *value;
    } bad[] = {
        {"a date that does not exist", bet14, kRaceDate, "20240231"},
        {"a bet type that is not a number", bet14, kBetType, "x"},
        {"stake units that are not a number", bet14, kUnits, "1O"},
        {"a negative stake", bet14, kUnits, "-5"},
        {"a race beyond 32 bits", bet14, kRaceNo, "4294967307"},
        {"a bet type beyond 32 bits", bet14, kBetType, "4294967300"},
        {"method 0 with the multi flag", trifecta, kMulti, "1"},
        {"charged for fewer combinations than it stands for", formation, kCombinations, "1"},
        {"a place formation flagging two horses", placeOnTwo, kMulti, "0"},
        {"a single win bet flagging two horses", winOnTwo, kMulti, "0"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        TestSupport::ResetDialogs();
        log_->Lines.clear();
        QStringList f = b.bet.Fields();
        while (f.size() <= b.field)
            f.append(QStringLiteral("0"));
        f[b.field] = QString::fromLatin1(b.value);
        const QString line = CommaText::Join(f);
        QString refusal;
        EXPECT_EQ(hantei.HanteiTekichu(line, &refusal), line);
        EXPECT_FALSE(refusal.isEmpty());
        EXPECT_TRUE(log_->Lines.isEmpty());
        EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    }
    // A sound line after a refused one is judged and carries no reason.
    QString refusal = QStringLiteral("stale");
    EXPECT_EQ(CommaText::Split(hantei.HanteiTekichu(bet14.Line(), &refusal)).at(kJudged), QStringLiteral("1"));
    EXPECT_TRUE(refusal.isEmpty());
}

// Hits and refunds come from the combinations the line is charged for, each at most once:
// a payout record that lists one combination in two slots pays it once, and a scratched
// horse refunds only a bet on it.
TEST_F(HanteiTest, EachChargedCombinationPaysAndRefundsAtMostOnce) {
    WritePayoutFile(DbDir(), false,
                    {TPayoutRecord("20240602", 5, 1).Runners(16).Slot(2, 0, {3}, 150).Slot(2, 1, {3}, 150).Slot(2, 2, {8}, 240).Line(),
                     TPayoutRecord("20240602", 5, 2).Runners(16).Slot(3, 0, {7, 7}, 990).Slot(3, 1, {7, 7}, 990).Line(),
                     TPayoutRecord("20240602", 5, 3).Runners(16).Slot(5, 0, {3, 5}, 300).Slot(5, 1, {3, 5}, 300).Slot(5, 2, {5, 7}, 410).Line(),
                     TPayoutRecord("20240602", 5, 4).Runners(16).Slot(2, 0, {1}, 110).Refund(2).ScratchedHorse(3).ScratchedHorse(5).Line()});
    const auto bet = [](const char *race, int type, const char *method, const QString &m1, const QString &m2 = Mask({})) {
        TBet b;
        b.race = QString::fromLatin1(race);
        b.betType = type;
        b.method = QString::fromLatin1(method);
        b.m1 = m1;
        b.m2 = m2;
        return b;
    };
    struct Case {
        const char *name;
        TBet bet;
        QStringList outcome; // fields 15..21
    } cases[] = {
        {"a place bet on a horse listed twice", bet("01", 2, "0", Mask({3})), {"1", "100", "1", "1", "150", "0", "0"}},
        {"bracket quinella 7-7 listed twice", bet("02", 3, "0", Mask({7}), Mask({7})), {"1", "100", "1", "1", "990", "0", "0"}},
        {"a wide box with one pair listed twice", bet("03", 5, "2", Mask({3, 5, 7})), {"3", "300", "1", "2", "710", "0", "0"}},
        {"a place bet on a scratched horse", bet("04", 2, "0", Mask({3})), {"1", "100", "1", "0", "0", "1", "100"}},
        {"a place bet beside the scratched horses", bet("04", 2, "0", Mask({4})), {"1", "100", "1", "0", "0", "0", "0"}},
        {"a win bet with no horse", bet("04", 1, "0", Mask({})), {"1", "100", "1", "0", "0", "0", "0"}},
    };
    TTekichuHantei hantei(*log_, DbDir());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString refusal;
        const QStringList f = CommaText::Split(hantei.HanteiTekichu(c.bet.Line(), &refusal));
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        EXPECT_EQ(Outcome(f), c.outcome);
    }
}

TEST_F(HanteiTest, AmountsBeyond64BitsAreRefusedNotWrapped) {
    WritePayoutFile(DbDir(), false, {TPayoutRecord("20240602", 5, 11).Runners(16).Slot(4, 0, {1, 4}, 999999999).Line()});
    TBet bet;
    bet.m1 = Mask({1});
    bet.m2 = Mask({4});
    QStringList f = bet.Fields();
    f[kUnits] = QStringLiteral("9223372036854775");
    const QString line = CommaText::Join(f);
    TTekichuHantei hantei(*log_, DbDir());
    QString refusal;
    EXPECT_EQ(hantei.HanteiTekichu(line, &refusal), line);
    EXPECT_EQ(refusal, QStringLiteral("購入金額が不正です"));

    // The largest stake on the largest payout is judged in full.
    f[kUnits] = QStringLiteral("99999");
    EXPECT_EQ(Outcome(CommaText::Split(hantei.HanteiTekichu(CommaText::Join(f)))),
              QStringList({"1", "9999900", "1", "1", "99998999900001", "0", "0"}));
}

TEST_F(HanteiTest, PayoutIndexAnswersAsThePayoutReaderAndReadsEachFileOnce) {
    QByteArray noCourse = TPayoutRecord("20240602", 5, 11).Runners(13).Line();
    noCourse.replace(19, 2, "-1"); // a racecourse field that is no number
    WritePayoutFile(DbDir(), false,
                    {TPayoutRecord("20240602", 5, 10).Runners(14).Line(), TPayoutRecord("20240601", 5, 11).Runners(15).Line(),
                     TPayoutRecord("20240602", 5, 11).Runners(16).Line(),
                     TPayoutRecord("20240602", 5, 11).Runners(17).Line(), // a second line of a race: the first wins
                     noCourse});
    WritePayoutFile(DbDir(), true, {TPayoutRecord("20240602", 44, 11).Runners(12).Line()});
    struct Key {
        QDate date;
        const char *course;
        int race;
    } keys[] = {{QDate(2024, 6, 2), "05", 11}, {QDate(2024, 6, 2), "5", 10}, {QDate(2024, 6, 1), "05", 11},
                {QDate(2024, 6, 2), "44", 11}, {QDate(2024, 6, 2), "05", 12}, {QDate(2024, 6, 2), "06", 11},
                {QDate(2024, 6, 2), "44", 10}, {QDate(2024, 6, 2), "x", 11},  {QDate(2024, 6, 2), "05", 300},
                {QDate(2024, 6, 2), "-1", 11}};
    THaraimodoshiIndex index(*log_, DbDir());
    for (const Key &k : keys) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(k.course)).arg(k.race).toStdString());
        QByteArray expected;
        QByteArray actual;
        const int want = k.race <= 255 ? ReadHaraimodoshi(k.date, QString::fromLatin1(k.course), static_cast<quint8>(k.race), expected, DbDir())
                                       : -902;
        if (k.race > 255)
            expected = QByteArray(719, ' ');
        EXPECT_EQ(index.Read(k.date, QString::fromLatin1(k.course), k.race, actual), want);
        EXPECT_EQ(actual, expected);
    }
    EXPECT_EQ(index.ScanCount(), 2); // one scan per service, not per race
}

// The race date is read digit by digit; its answers are the platform date parser's on
// exactly eight ASCII digits, and a null date for anything else.
TEST(RaceDateOf, AnswersAsTheDateParserOnEightDigits) {
    const auto parser = [](const QString &t) {
        if (t.size() != 8)
            return QDate();
        for (QChar c : t)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QDate();
        return QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    };
    const struct {
        const char16_t *text;
        QDate date;
    } cases[] = {
        {u"20240602", QDate(2024, 6, 2)},  {u"20240229", QDate(2024, 2, 29)}, {u"20000229", QDate(2000, 2, 29)},
        {u"99991231", QDate(9999, 12, 31)}, {u"00010101", QDate(1, 1, 1)},    {u"20230229", {}},
        {u"19000229", {}},                  {u"20240231", {}},                {u"20241301", {}},
        {u"20240001", {}},                  {u"20240100", {}},                {u"00000101", {}},
        {u"2024062", {}},                   {u"202406021", {}},               {u"", {}},
        {u"2024-6-2", {}},                  {u" 2024060", {}},                {u"2024060a", {}},
        {u"+2024060", {}},                  {u"-2024060", {}},                {u"２０２４０６０２", {}},
        {u"202406\u06602", {}}, // an Arabic-Indic digit
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(RaceDateOf(text), c.date);
        EXPECT_EQ(RaceDateOf(text), parser(text));
    }
    // Every month and day field of a few years, leap and common.
    for (const int year : {1, 4, 100, 1900, 1999, 2000, 2023, 2024, 2100, 9999}) {
        for (int month = 0; month <= 99; ++month) {
            for (int day = 0; day <= 99; ++day) {
                const QString text = QString::asprintf("%04d%02d%02d", year, month, day);
                ASSERT_EQ(RaceDateOf(text), parser(text)) << text.toStdString();
            }
        }
    }
}

TEST_F(HanteiTest, DayFileIsJudgedAndReplacedAsAWhole) {
    WritePayoutFile(DbDir(), false, {TPayoutRecord("20240602", 5, 11).Runners(16).Slot(4, 0, {1, 4}, 880).Line()});
    TBet hit;
    hit.m1 = Mask({1});
    hit.m2 = Mask({4});
    TBet waiting = hit;
    waiting.race = QStringLiteral("12");
    const QString path = DayFilePath(home_.AppDir() + QStringLiteral("/TohyoLog"), DayKind::Jra, QDate(2024, 6, 2));
    const QByteArray notCp932 = "VEDEVADE001,\x82";
    ASSERT_TRUE(AtomicSave::Write(path, Sjis::Encode(hit.Line()) + "\r\n" + notCp932 + "\r\n" +
                                            Sjis::Encode(waiting.Line()) + "\r\n"));

    TTekichuHantei hantei(*log_, DbDir());
    const QStringList lines = RirekiDayFile::JudgeDayFile(path, hantei);
    ASSERT_EQ(lines.size(), 3);
    const QList<QByteArray> stored = RirekiDayFile::ReadLines(path);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.at(1), notCp932); // kept byte for byte
    const TTohyoRirekiRecord judged = TTohyoRirekiRecord::FromLine(Sjis::Decode(stored.at(0)));
    EXPECT_TRUE(judged.Judged());
    EXPECT_EQ(judged.Number(kPayoutYen), 880);
    EXPECT_EQ(judged.RaceDate(), QDate(2024, 6, 2));
    EXPECT_EQ(judged.Mask(1), Mask({4}));
    EXPECT_EQ(judged.ToLine(), lines.at(0));
    const TTohyoRirekiRecord open = TTohyoRirekiRecord::FromLine(Sjis::Decode(stored.at(2)));
    EXPECT_FALSE(open.Judged());
    EXPECT_EQ(open.Number(kCombinations), 1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("\r\n"));
}

// A judging run writes a day file only when the file does not already hold what it would
// write: judged again with nothing new, no file is written and the lines stay as they were;
// a payout that arrives rewrites the day file it judges and no other; a file of the right
// lines with LF ends is written once with CR LF.
TEST_F(HanteiTest, DayFileIsWrittenOnlyWhenItsBytesWouldChange) {
    const auto payouts = [&](bool secondDay) {
        QList<QByteArray> lines = {TPayoutRecord("20240602", 5, 11).Runners(16).Slot(4, 0, {1, 4}, 880).Line()};
        if (secondDay)
            lines.append(TPayoutRecord("20240603", 5, 12).Runners(16).Slot(4, 0, {2, 7}, 1230).Line());
        WritePayoutFile(DbDir(), false, lines);
    };
    payouts(false);
    TBet hit;
    hit.m1 = Mask({1});
    hit.m2 = Mask({4});
    TBet miss = hit;
    miss.m2 = Mask({5});
    TBet waiting;
    waiting.raceDate = QStringLiteral("20240603");
    waiting.race = QStringLiteral("12");
    waiting.method = QStringLiteral("2");
    waiting.m1 = Mask({2, 7, 9});
    waiting.units = 2;
    const QString folder = home_.AppDir() + QStringLiteral("/TohyoLog");
    const QString first = DayFilePath(folder, DayKind::Jra, QDate(2024, 6, 2));
    const QString second = DayFilePath(folder, DayKind::Jra, QDate(2024, 6, 3));
    ASSERT_TRUE(AtomicSave::Write(first, Sjis::Encode(hit.Line()) + "\r\n" + Sjis::Encode(miss.Line()) + "\r\n"));
    ASSERT_TRUE(AtomicSave::Write(second, Sjis::Encode(waiting.Line()) + "\r\n"));
    const auto judge = [&](const QString &path) {
        TTekichuHantei hantei(*log_, DbDir());
        return RirekiDayFile::JudgeDayFile(path, hantei);
    };

    quint64 inodes[2] = {Inode(first), Inode(second)};
    const QStringList judgedFirst = judge(first);
    const QStringList countedSecond = judge(second);
    EXPECT_NE(Inode(first), inodes[0]);
    EXPECT_NE(Inode(second), inodes[1]);
    EXPECT_EQ(Outcome(CommaText::Split(judgedFirst.at(0))), QStringList({"1", "100", "1", "1", "880", "0", "0"}));
    EXPECT_EQ(Outcome(CommaText::Split(countedSecond.at(0))), QStringList({"3", "600", "0", "0", "0", "0", "0"}));
    const QByteArray bytesFirst = Bytes(first);
    const QByteArray bytesSecond = Bytes(second);

    // Again with nothing new: nothing is written, the figures are the same.
    inodes[0] = Inode(first);
    inodes[1] = Inode(second);
    EXPECT_EQ(judge(first), judgedFirst);
    EXPECT_EQ(judge(second), countedSecond);
    EXPECT_EQ(Inode(first), inodes[0]);
    EXPECT_EQ(Inode(second), inodes[1]);
    EXPECT_EQ(Bytes(first), bytesFirst);
    EXPECT_EQ(Bytes(second), bytesSecond);

    // The second day's payout arrives: only its file is written.
    payouts(true);
    EXPECT_EQ(judge(first), judgedFirst);
    const QStringList judgedSecond = judge(second);
    EXPECT_EQ(Inode(first), inodes[0]);
    EXPECT_NE(Inode(second), inodes[1]);
    EXPECT_EQ(Outcome(CommaText::Split(judgedSecond.at(0))), QStringList({"3", "600", "1", "1", "2460", "0", "0"}));
    EXPECT_EQ(RirekiDayFile::ReadLines(second), QList<QByteArray>{Sjis::Encode(judgedSecond.at(0))});

    // The same lines with LF ends are written once, as a save writes them.
    QByteArray lf = bytesFirst;
    lf.replace("\r\n", "\n");
    ASSERT_TRUE(AtomicSave::Write(first, lf));
    EXPECT_EQ(judge(first), judgedFirst);
    EXPECT_EQ(Bytes(first), bytesFirst);
    inodes[0] = Inode(first);
    EXPECT_EQ(judge(first), judgedFirst);
    EXPECT_EQ(Inode(first), inodes[0]);
}

} // namespace
