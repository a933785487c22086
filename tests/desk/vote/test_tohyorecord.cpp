// The two bet lines: the worked examples byte for byte, the horse-number flag strings, and
// every input that would not give exactly 72 or 90 characters refused.
#include <gtest/gtest.h>

#include "desk/vote/UnitTohyoRecord.h"

namespace {

const QDate kJune2(2024, 6, 2);

QString Zeros(int n) { return QString(n, QLatin1Char('0')); }

TEST(TohyoRecord, JraWinBetByteForByte) {
    const std::optional<QString> line = TohyoRecord({kJune2, "05", 11, 1, 7, 0, 0, 3});
    ASSERT_TRUE(line);
    // The parts add up to 72: a head of eleven characters (1 + 4 + 2 + 2 + 1 + 1), three horse
    // fields of 18, five digits of stake and two closing zeros. Horse 7 puts its 1 after six
    // zeros, and the two unused horses leave 36 zeros.
    const QString expected = QStringLiteral("0") + "0602" + "05" + "11" + "0" + "1" + Zeros(6) + "1" + Zeros(11) +
                             Zeros(36) + "00003" + "0" + "0";
    EXPECT_EQ(expected.size(), 72);
    EXPECT_EQ(*line, expected);
}

TEST(TohyoRecord, LocalQuinellaPlaceByteForByte) {
    // Bet type 5 (quinella place) is 7 in the vote numbering; method and type swap places.
    const std::optional<QString> line = RakutenTohyoRecord({kJune2, "44", 11, 5, 3, 12, 0, 3});
    ASSERT_TRUE(line);
    // The horse fields are 24 wide here, so 11 + 72 + 5 + 2 gives 90. Horse 3 sets offset 2 of the
    // first field and horse 12 offset 11 of the second; the third stays zero.
    const QString expected = QStringLiteral("0") + "0602" + "44" + "11" + "7" + "0" + Zeros(2) + "1" + Zeros(21) +
                             Zeros(11) + "1" + Zeros(12) + Zeros(24) + "00003" + "0" + "0";
    EXPECT_EQ(expected.size(), 90);
    EXPECT_EQ(*line, expected);
    // The stake is read back out of the finished line: the digits 00003 give 3.
    EXPECT_EQ(TohyoRecordUnits(*line), 3);
}

TEST(TohyoRecord, FlagStrings) {
    struct Case {
        int number;
        QString jra; // 18 characters
        QString nar; // 24 characters
    };
    const Case cases[] = {
        {0, Zeros(18), Zeros(24)},
        {1, "1" + Zeros(17), "1" + Zeros(23)},
        {16, Zeros(15) + "1" + Zeros(2), Zeros(15) + "1" + Zeros(8)},
        {17, Zeros(16) + "1" + Zeros(1), Zeros(24)},
        {18, Zeros(17) + "1", Zeros(24)},
        {19, Zeros(18), Zeros(24)},
        {-1, Zeros(18), Zeros(24)},
    };
    // Number n sets offset n - 1, so 16 follows fifteen zeros in both strings. Numbers that have
    // no flag still give zeros at full width, which keeps the fields after them in place.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(GetUmabanFlagJRA(c.number), c.jra);
        EXPECT_EQ(GetUmabanFlagNAR(c.number), c.nar);
    }
    // A local bet on horse 17 carries only "0" in its flag field (the vote button refuses it).
    const std::optional<QString> line = RakutenTohyoRecord({kJune2, "44", 1, 1, 17, 0, 0, 1});
    ASSERT_TRUE(line);
    // The first horse field starts at offset 11, right after the head.
    EXPECT_EQ(line->mid(11, 24), Zeros(24));
}

TEST(TohyoRecord, RefusesWhatWouldNotGiveItsExactLength) {
    struct Case {
        const char *name;
        TTohyoBet bet;
    };
    const TTohyoBet good{kJune2, "05", 11, 1, 7, 0, 0, 3};
    // Changes one field in a copy of a bet that is otherwise accepted, so a refusal can only come
    // from that field.
    auto with = [&](auto change) {
        TTohyoBet b = good;
        change(b);
        return b;
    };
    const Case cases[] = {
        {"100,000 units", with([](TTohyoBet &b) { b.Units = 100000; })},
        {"no unit", with([](TTohyoBet &b) { b.Units = 0; })},
        {"negative stake", with([](TTohyoBet &b) { b.Units = -5; })},
        {"no date", with([](TTohyoBet &b) { b.RaceDate = QDate(); })},
        {"one-digit course", with([](TTohyoBet &b) { b.JyoCD = "5"; })},
        {"three-digit course", with([](TTohyoBet &b) { b.JyoCD = "105"; })},
        {"letters for course", with([](TTohyoBet &b) { b.JyoCD = "A5"; })},
        {"race 0", with([](TTohyoBet &b) { b.RaceNum = 0; })},
        {"race 100", with([](TTohyoBet &b) { b.RaceNum = 100; })},
        {"bet type 0", with([](TTohyoBet &b) { b.Kakeshiki = 0; })},
        {"bet type 9", with([](TTohyoBet &b) { b.Kakeshiki = 9; })},
    };
    // Both builders must refuse. A stake of 100000, for example, has six digits and would stretch
    // the five-digit field, giving 73 and 91 characters.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(TohyoRecord(c.bet));
        EXPECT_FALSE(RakutenTohyoRecord(c.bet));
    }
    // The largest stake still fits, in both lines.
    const std::optional<QString> jra = TohyoRecord(with([](TTohyoBet &b) { b.Units = 99999; }));
    const std::optional<QString> nar = RakutenTohyoRecord(with([](TTohyoBet &b) { b.Units = 99999; }));
    ASSERT_TRUE(jra && nar);
    EXPECT_EQ(jra->size(), 72);
    EXPECT_EQ(nar->size(), 90);
    EXPECT_EQ(TohyoRecordUnits(*jra), 99999);
    EXPECT_EQ(TohyoRecordUnits(*nar), 99999);
    // One character short of 72 gives -1, which cannot be mistaken for a stake because units below
    // 1 are refused.
    EXPECT_EQ(TohyoRecordUnits(jra->left(71)), -1);
}

} // namespace
