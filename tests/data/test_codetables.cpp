/*
 * Checks the lookups that turn code numbers or code texts into Japanese display names, and the
 * conversions of bet codes to and from the Rakuten numbering. Most tests walk a local table of
 * cases, with a SCOPED_TRACE for the row so that a failure inside the loop can be placed. Known
 * codes stand beside unknown, padded and empty ones, because what comes back for a code without an
 * entry differs from table to table. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "data/UnitCodeTables.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// The code is a text because rows such as " 6", "x1" and the empty one could not be written as an
// int.
struct CourseCase { QString code; const char *full; const char *shortName; };

// The number decides, so "5" and "05" find the same course and the blank in " 6" does no harm.
// Text that is no number, and numbers without a course such as 0 and 85, give two full-width
// question marks and not an empty text.
TEST(CodeTables, RacecoursesReadTheCodeAsANumber) {
    const CourseCase cases[] = {
        {"05", "東京", "東京"},   {"5", "東京", "東京"},     {"47", "笠松", "笠松"},
        {"58", "札幌", "札幌"},   {"40", "宇都宮", "宇都"},   {"49", "紀三井寺", "紀三"},
        {"83", "帯広", "帯広"},   {" 6", "中山", "中山"},     {"", "？？", "？？"},
        {"x1", "？？", "？？"},   {"85", "？？", "？？"},     {"0", "？？", "？？"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(GetJomei(c.code), U(c.full));
        EXPECT_EQ(GetJomeiRyaku(c.code), U(c.shortName));
    }
    // A record field (bytes) works as well as a text.
    EXPECT_EQ(GetJomei(QByteArray("44")), U("大井"));
    // 84 and 85 pin the upper edge: the first is accepted, the next number is not.
    EXPECT_TRUE(IsBanei("81"));
    EXPECT_TRUE(IsBanei("84"));
    EXPECT_FALSE(IsBanei("33"));
    EXPECT_FALSE(IsBanei("85"));
}

// In the rows below, kind is 1 for turf, 2 for dirt, 3 for jumps and 4 for the Ban'ei track, else
// 0. The shibaDirt figure looks at the surface alone: 51 and 59 are jumps, kind 3, yet count as
// turf, 1.
struct TrackCase { int code; const char *name; int kind; int shibaDirt; };

// A name does not imply a kind: the sand tracks 27 and 28 are named but have 0 in both figures,
// like the unnamed codes 0, 30 and 255.
TEST(CodeTables, TracksAndTheirKinds) {
    const TrackCase cases[] = {
        {10, "芝・直", 1, 1},           {22, "芝・右外２周", 1, 1},   {23, "ダート・左", 2, 2},
        {26, "ダート・右外", 2, 2},     {27, "サンド・左", 0, 0},     {28, "サンド・右", 0, 0},
        {29, "ダート・直", 2, 2},       {51, "障害（芝・襷）", 3, 1}, {59, "障害（芝・外２周）", 3, 1},
        {90, "ばんえい障害", 4, 0},     {0, "", 0, 0},               {30, "", 0, 0},
        {255, "", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetTrackName(c.code), U(c.name));
        EXPECT_EQ(GetTrackKind(c.code), c.kind);
        EXPECT_EQ(GetShibaDirtKind(c.code), c.shibaDirt);
    }
    // Turf returns the second argument and dirt the third: 17 and 54 give the former, 24 the
    // latter. Codes that are neither, 27 and 90, return 0 and not one of the arguments.
    EXPECT_EQ(SelectByShibaDirt(17, 1, 3), 1);
    EXPECT_EQ(SelectByShibaDirt(54, 2, 4), 2);
    EXPECT_EQ(SelectByShibaDirt(24, 1, 3), 3);
    EXPECT_EQ(SelectByShibaDirt(27, 1, 3), 0);
    EXPECT_EQ(SelectByShibaDirt(90, 1, 3), 0);
}

// The function pointer lets lookups of the same signature share one table and one loop.
struct IntLookupCase { const char *name; QString (*lookup)(int); int code; const char *text; };

// The result for an unknown code depends on the table: sex and bet type give an empty text,
// weather and going one full-width blank, the short condition four blanks. The short condition is
// the code times 100, padded on the left to four characters: 5 gives " 500" and 16 gives "1600",
// while 699 gives the five characters "69900". Codes 701 to 703 and 999 are names instead of
// amounts.
TEST(CodeTables, NumberCodedLookups) {
    const IntLookupCase cases[] = {
        {"sex colt", GetSeibetsuName, 1, "牡"},
        {"sex gelding half-width", GetSeibetsuName, 3, "ｾﾝ"},
        {"sex unknown", GetSeibetsuName, 4, ""},
        {"bet type 5", GetKakeshikiName, 5, "ワイド"},
        {"bet type 8", GetKakeshikiName, 8, "３連単"},
        {"bet type 9", GetKakeshikiName, 9, ""},
        {"condition short 5", GetJokenShortName, 5, " 500"},
        {"condition short 16", GetJokenShortName, 16, "1600"},
        {"condition short 100", GetJokenShortName, 100, "10000"},
        {"condition short 699", GetJokenShortName, 699, "69900"},
        {"condition short 700", GetJokenShortName, 700, "    "},
        {"condition short 0", GetJokenShortName, 0, "    "},
        {"condition short 701", GetJokenShortName, 701, "新馬"},
        {"condition short 702", GetJokenShortName, 702, "未出"},
        {"condition short 703", GetJokenShortName, 703, "未勝"},
        {"condition short 999", GetJokenShortName, 999, "OPEN"},
        {"condition 1", GetJokenName, 1, "１００万円以下"},
        {"condition 9", GetJokenName, 9, "９００万円以下"},
        {"condition 10", GetJokenName, 10, "１０００万円以下"},
        {"condition 23", GetJokenName, 23, "２３００万円以下"},
        {"condition 24", GetJokenName, 24, ""},
        {"condition 99", GetJokenName, 99, "９９００万円以下"},
        {"condition 100 trailing blanks", GetJokenName, 100, "１億円以下  "},
        {"condition 702", GetJokenName, 702, "未出走"},
        {"condition 999", GetJokenName, 999, "オープン"},
        {"condition 0", GetJokenName, 0, ""},
        {"weather 4", GetTenkoName, 4, "小雨"},
        {"weather unknown", GetTenkoName, 0, "　"},
        {"going 2", GetBabaName, 2, "稍重"},
        {"going unknown", GetBabaName, 5, "　"},
        {"abnormality 1", GetIjoKubunName, 1, "出走\r\n取消"},
        {"abnormality 3", GetIjoKubunName, 3, "競走\r\n除外"},
        {"abnormality 5", GetIjoKubunName, 5, "失格"},
        {"abnormality 6", GetIjoKubunName, 6, "落馬\r\n再騎乗"},
        {"abnormality 0", GetIjoKubunName, 0, ""},
        {"weight rule 4", GetJuryoShubetsuName, 4, "定量"},
        {"weight rule 5", GetJuryoShubetsuName, 5, ""},
    };
    // The trace shows the row's name because the same code, 5 for instance, occurs under several
    // lookups.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lookup(c.code), U(c.text));
    }
    // The age follows the sex without a blank; an age of 0 is left off, so (2, 0) gives the sex
    // alone.
    EXPECT_EQ(GetSeireiText(1, 3), U("牡3"));
    EXPECT_EQ(GetSeireiText(3, 10), U("ｾﾝ10"));
    EXPECT_EQ(GetSeireiText(2, 0), U("牝"));
}

// Counterpart of IntLookupCase for codes that need not be numbers, such as a grade letter or
// "A02".
struct TextLookupCase { const char *name; QString (*lookup)(QAnyStringView); QString code; const char *text; };

// How strictly a code is read differs per lookup. A grade is trimmed, so " A " is found, but its
// case counts and "a" is not. Race symbols must match character for character: "033" is listed,
// "33" is not. An unlisted horse mark such as 13 gives a question mark, while 0 and text that is
// no number give nothing.
TEST(CodeTables, TextCodedLookups) {
    const TextLookupCase cases[] = {
        {"coat 11", GetKeiroName, "11", "白毛"},
        {"coat 0", GetKeiroName, "0", ""},
        {"coat 12", GetKeiroName, "12", ""},
        {"grade padded", GetGradeName, " A ", "Ｇ１"},
        {"grade H", GetGradeName, "H", "Ｊ・Ｇ３"},
        {"grade E", GetGradeName, "E", ""},
        {"grade lower case", GetGradeName, "a", ""},
        {"grade blank", GetGradeName, " ", ""},
        {"mark 12", GetUmaKigoName, "12", "(父)(市)(地)"},
        {"mark 41", GetUmaKigoName, "41", "(父)(外)[地]"},
        {"mark 13 unlisted", GetUmaKigoName, "13", "？"},
        {"mark 0", GetUmaKigoName, "0", ""},
        {"mark not a number", GetUmaKigoName, "ab", ""},
        {"race kind 1", GetKyosoShubetsuName, "1", "混合２歳"},
        {"race kind 59", GetKyosoShubetsuName, "59", "アラ系一般"},
        {"race kind 10", GetKyosoShubetsuName, "10", ""},
        {"race symbol 033", GetKyosoKigoName, "033", "牡・ｾﾝ [指定]"},
        {"race symbol trailing blank", GetKyosoKigoName, "003", "[指定] "},
        {"race symbol A02", GetKyosoKigoName, "A02", "(混合) 若手騎手"},
        {"race symbol N41", GetKyosoKigoName, "N41", "(国際) 牡・牝 (指定)"},
        {"race symbol 000", GetKyosoKigoName, "000", ""},
        {"race symbol A42 unlisted", GetKyosoKigoName, "A42", ""},
        {"race symbol compared as text", GetKyosoKigoName, "33", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lookup(c.code), U(c.text));
    }
}

// Element type - 1 is the Rakuten digit of a type: 4 becomes "5" and 5 becomes "7". Converting
// back must give the starting digit, which fails as soon as two types share one.
TEST(CodeTables, BetTypeRoundTripsThroughTheRakutenNumbering) {
    const char *expected[] = {"1", "2", "3", "5", "7", "6", "8", "9"};
    for (int type = 1; type <= 8; ++type) {
        SCOPED_TRACE(type);
        const QString code = QString::number(type);
        const QString tohyo = ConvKakeshikiToTohyo(code);
        EXPECT_EQ(tohyo, QString::fromLatin1(expected[type - 1]));
        EXPECT_EQ(ConvKakeshikiFromTohyo(tohyo), code);
    }
}

// " 1" and "10" show that the code is compared whole, neither trimmed nor cut to its first
// character.
TEST(CodeTables, UnknownBetTypeCodesConvertToNothing) {
    // Never another bet type: a wrong code must not become a real bet.
    for (const char *code : {"0", "9", "", "A", "10", " 1"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ConvKakeshikiToTohyo(code), QString());
    }
    // 4 is the one digit from 1 to 9 that the forward conversion does not yield, so it has no way
    // back. 9 is absent from this list because it converts to type 8.
    for (const char *code : {"0", "4", "", "10"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ConvKakeshikiFromTohyo(code), QString());
    }
}

// Both 3 and 4 become 2, so there is no round trip to test here. 0 and 5 to 8 pass unchanged.
TEST(CodeTables, MethodCodesFromTheRakutenNumbering) {
    const struct { const char *from; const char *to; } cases[] = {
        {"1", "3"}, {"2", "4"}, {"3", "2"}, {"4", "2"}, {"9", "1"},
        {"0", "0"}, {"5", "5"}, {"6", "6"}, {"7", "7"}, {"8", "8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(ConvHoshikiFromTohyo(c.from), QString::fromLatin1(c.to));
    }
}

TEST(CodeTables, MethodMaskOrders) {
    // Three 24-character masks; the six unused characters of each are marked so that a
    // wrong cut shows.
    const QString one = QString(18, 'a') + "xxxxxx";
    const QString two = QString(18, 'b') + "yyyyyy";
    const QString three = QString(18, 'c') + "zzzzzz";
    const QString selection = one + two + three;
    const QString a(18, 'a'), b(18, 'b'), c(18, 'c');
    // Each result joins the first 18 characters of the three masks to 54. Methods 3, 4 and 5 swap
    // the second and third mask; a method outside 0 to 8 yields nothing.
    const struct { const char *method; QString mask; } cases[] = {
        {"0", a + b + c}, {"1", a + b + c}, {"2", a + b + c},
        {"3", a + c + b}, {"4", a + c + b}, {"5", a + c + b},
        {"6", a + b + c}, {"7", a + b + c}, {"8", a + b + c},
        {"9", {}},        {"A", {}},        {"", {}},  {"-1", {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.method);
        EXPECT_EQ(ConvKaimeMaskFromTohyo(k.method, selection), k.mask);
    }
    // The line's bytes work as well as its text.
    EXPECT_EQ(ConvKaimeMaskFromTohyo("4", selection.toLatin1()), a + c + b);
}

// The third mask starts at 48 and needs 18 characters, so 48 + 18 = 66 is the least length; its
// six unused ones may be missing. With 65 the result is empty and not a shortened mask.
TEST(CodeTables, ShortSelectionIsRefused) {
    const QString full = QString(72, '0');
    EXPECT_EQ(ConvKaimeMaskFromTohyo("0", full.left(66)).size(), 54);
    EXPECT_EQ(ConvKaimeMaskFromTohyo("0", full.left(65)), QString());
    EXPECT_EQ(ConvKaimeMaskFromTohyo("3", QString()), QString());
}

// Only 4 and 5 trade places. 0 and 9, which are no bet types, come back unchanged.
TEST(CodeTables, BetTypeSortKeyPutsQuinellaPlaceBeforeQuinella) {
    const int expected[] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9};
    for (int type = 0; type <= 9; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(ConvKakeshikiOrder(type), expected[type]);
    }
    EXPECT_LT(ConvKakeshikiOrder(5), ConvKakeshikiOrder(4));
}

} // namespace
