/*
 * Finds texts by walking small constant tables from the front and converts bet codes through
 * tables of the same kind. Codes that are numbers pass through CodeToInt and then Lookup or
 * FindCourse, while grades, race symbols and bet codes are compared as text. A code without an
 * entry leads to the fallback chosen by the function, not to an error. Nothing here is changed at
 * run time, so the functions can be called in any order.
 */
#include "data/UnitCodeTables.h"

#include <QByteArray>
#include <iterator>

#include "data/UnitRecord.h"

namespace {

// The texts are UTF-8 literals that last for the whole run; Lookup decodes them into a new QString
// at each call.
struct IntText {
    int code;
    const char *text;
};

// The code side is compared as Latin-1, so it must stay plain ASCII. In the bet-code tables the
// text side holds a code too.
struct CodeText {
    const char *code;
    const char *text;
};

struct Course {
    int code;
    const char *full;
    const char *shortName;
};

// A text code read as a whole number; a text that is not one reads as 0.
int CodeToInt(QAnyStringView code) {
    // A real 0 and an unreadable text cannot be told apart afterwards. None of the tables searched
    // with this result lists 0, so both end in the fallback of the caller.
    return JVRecord::ToInt(code.toString().toLatin1(), 0);
}

// The table is passed by reference so that its length is deduced, and entries can be added without
// touching a count. The first match wins, so a second entry with the same code would never be
// reached.
template <std::size_t N>
const char *Find(const IntText (&table)[N], int code) {
    for (const IntText &entry : table)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

// The fallback is used only when the code has no entry; it is UTF-8 like the table texts.
template <std::size_t N>
QString Lookup(const IntText (&table)[N], int code, const char *otherwise = "") {
    const char *text = Find(table, code);
    return QString::fromUtf8(text ? text : otherwise);
}

// Codes 1 to 10 are JRA; everything above 10 is local racing. Several local courses have a
// second code (58-61, 81-84) with the same names.
const Course kCourses[] = {
    {1, "札幌", "札幌"},     {58, "札幌", "札幌"},   {2, "函館", "函館"},     {59, "函館", "函館"},
    {3, "福島", "福島"},     {4, "新潟", "新潟"},     {60, "新潟", "新潟"},   {5, "東京", "東京"},
    {6, "中山", "中山"},     {7, "中京", "中京"},     {61, "中京", "中京"},   {8, "京都", "京都"},
    {9, "阪神", "阪神"},     {10, "小倉", "小倉"},   {30, "門別", "門別"},   {31, "北見", "北見"},
    {81, "北見", "北見"},   {32, "岩見沢", "岩見"}, {82, "岩見沢", "岩見"}, {33, "帯広", "帯広"},
    {83, "帯広", "帯広"},   {34, "旭川", "旭川"},   {84, "旭川", "旭川"},   {35, "盛岡", "盛岡"},
    {36, "水沢", "水沢"},   {37, "上山", "上山"},   {38, "三条", "三条"},   {39, "足利", "足利"},
    {40, "宇都宮", "宇都"}, {41, "高崎", "高崎"},   {42, "浦和", "浦和"},   {43, "船橋", "船橋"},
    {44, "大井", "大井"},   {45, "川崎", "川崎"},   {46, "金沢", "金沢"},   {47, "笠松", "笠松"},
    {48, "名古屋", "名古"}, {49, "紀三井寺", "紀三"}, {50, "園田", "園田"}, {51, "姫路", "姫路"},
    {52, "益田", "益田"},   {53, "福山", "福山"},   {54, "高知", "高知"},   {55, "佐賀", "佐賀"},
    {56, "荒尾", "荒尾"},   {57, "中津", "中津"},
};

// The result points into the constant table and stays valid; it is null for an unlisted code. "01"
// and "1" find the same entry because the code is compared as a number.
const Course *FindCourse(QAnyStringView code) {
    const int value = CodeToInt(code);
    for (const Course &course : kCourses)
        if (course.code == value)
            return &course;
    return nullptr;
}

// The numbers have gaps, 30 to 50 and 60 to 89 among them, for which GetTrackName gives an empty
// text. GetTrackKind works from its own ranges, so a new code has to be entered in both places.
const IntText kTracks[] = {
    {10, "芝・直"},         {11, "芝・左"},         {12, "芝・左外"},       {13, "芝・左内→外"},
    {14, "芝・左外→内"},   {15, "芝・左内２周"},   {16, "芝・左外２周"},   {17, "芝・右"},
    {18, "芝・右外"},       {19, "芝・右内→外"},   {20, "芝・右外→内"},   {21, "芝・右内２周"},
    {22, "芝・右外２周"},   {23, "ダート・左"},     {24, "ダート・右"},     {25, "ダート・左内"},
    {26, "ダート・右外"},   {27, "サンド・左"},     {28, "サンド・右"},     {29, "ダート・直"},
    {51, "障害（芝・襷）"}, {52, "障害（芝→ダート）"}, {53, "障害（芝・左）"}, {54, "障害（芝）"},
    {55, "障害（芝・外）"}, {56, "障害（芝・外→内）"}, {57, "障害（芝・内→外）"},
    {58, "障害（芝・内２周）"}, {59, "障害（芝・外２周）"}, {90, "ばんえい障害"},
};

const IntText kSex[] = {{1, "牡"}, {2, "牝"}, {3, "ｾﾝ"}};

const IntText kKakeshiki[] = {
    {1, "単勝"}, {2, "複勝"}, {3, "枠連"}, {4, "馬連"},
    {5, "ワイド"}, {6, "馬単"}, {7, "３連複"}, {8, "３連単"},
};

// Holds just the conditions that GetJokenName cannot compute. The two blanks that end the text of
// 100 are part of it and reach the caller.
const IntText kJokenSpecial[] = {
    {99, "９９００万円以下"}, {100, "１億円以下  "}, {701, "新馬"}, {702, "未出走"}, {703, "未勝利"},
    {999, "オープン"},
};

const IntText kTenko[] = {{1, "晴"}, {2, "曇"}, {3, "雨"}, {4, "小雨"}, {5, "雪"}, {6, "小雪"}};

const IntText kBaba[] = {{1, "良"}, {2, "稍重"}, {3, "重"}, {4, "不良"}};

// Codes 2 and 3 share one text, so the code cannot be recovered from the text.
const IntText kIjoKubun[] = {
    {1, "出走\r\n取消"}, {2, "競走\r\n除外"}, {3, "競走\r\n除外"}, {4, "競走\r\n中止"},
    {5, "失格"},         {6, "落馬\r\n再騎乗"}, {7, "降着"},
};

const IntText kKeiro[] = {
    {1, "栗毛"},   {2, "栃栗毛"}, {3, "鹿毛"},   {4, "黒鹿毛"}, {5, "青鹿毛"}, {6, "青毛"},
    {7, "芦毛"},   {8, "栗粕毛"}, {9, "鹿粕毛"}, {10, "青粕毛"}, {11, "白毛"},
};

// "E" is a listed grade with an empty text, so callers see the same result as for an unknown
// grade.
const CodeText kGrade[] = {
    {"A", "Ｇ１"}, {"B", "Ｇ２"}, {"C", "Ｇ３"}, {"D", "重賞"},
    {"E", ""},     {"F", "Ｊ・Ｇ１"}, {"G", "Ｊ・Ｇ２"}, {"H", "Ｊ・Ｇ３"},
};

const IntText kJuryo[] = {{1, "ハンデ"}, {2, "別定"}, {3, "馬齢"}, {4, "定量"}};

const IntText kUmaKigo[] = {
    {1, "(抽)"},           {2, "[抽]"},           {3, "(父)"},           {4, "(市)"},
    {5, "(地)"},           {6, "(外)"},           {7, "(父)(抽)"},       {8, "(父)(市)"},
    {9, "(父)(地)"},       {10, "(市)(地)"},      {11, "(外)(地)"},      {12, "(父)(市)(地)"},
    {15, "(招)"},          {16, "(招)(外)"},      {17, "(招)(父)"},      {18, "(招)(市)"},
    {19, "(招)(父)(市)"},  {20, "(父)(外)"},      {21, "[地]"},          {22, "(外)[地]"},
    {23, "(父)[地]"},      {24, "(市)[地]"},      {25, "(父)(市)[地]"},  {26, "[外]"},
    {27, "(父)[外]"},      {31, "(持)"},          {40, "(父)(外)(地)"},  {41, "(父)(外)[地]"},
};

const IntText kKyosoShubetsu[] = {
    {1, "混合２歳"},       {2, "混合３歳"},       {3, "混合４歳"},       {4, "混合３歳上"},
    {5, "混合４歳上"},     {6, "混合５歳上"},     {7, "混合２・３歳"},   {8, "混合３・４歳"},
    {9, "混合一般"},       {11, "サラ系２歳"},    {12, "サラ系３歳"},    {13, "サラ系３歳上"},
    {14, "サラ系４歳上"},  {18, "障害３歳上"},    {19, "障害４歳上"},    {21, "アラ系２歳"},
    {22, "アラ系３歳"},    {23, "アラ系３歳上"},  {24, "アラ系４歳上"},  {43, "サラ系４歳"},
    {46, "サラ系５歳上"},  {47, "サラ２・３歳"},  {48, "サラ３・４歳"},  {49, "サラ系一般"},
    {53, "アラ４歳"},      {56, "アラ系５歳上"},  {57, "アラ２・３歳"},  {58, "アラ３・４歳"},
    {59, "アラ系一般"},
};

// The first character names the race's category, the second a sex limit, the third a
// designation. "000" is the plain race without any symbol.
const CodeText kKyosoKigo[] = {
    {"000", ""}, {"001", "(指定)"}, {"002", "若手騎手"}, {"003", "[指定] "},
    {"004", "(特指) "}, {"020", "牝"}, {"021", "牝 (指定)"}, {"023", "牝 [指定]"},
    {"024", "牝 (特指)"}, {"030", "牡・ｾﾝ"}, {"031", "牡・ｾﾝ (指定)"}, {"033", "牡・ｾﾝ [指定]"},
    {"034", "牡・ｾﾝ (特指)"}, {"040", "牡・牝"}, {"041", "牡・牝 (指定)"}, {"043", "牡・牝 [指定]"},
    {"044", "牡・牝 (特指)"}, {"A00", "(混合)"}, {"A01", "(混合)(指定)"}, {"A02", "(混合) 若手騎手"},
    {"A03", "(混合)[指定]"}, {"A04", "(混合)(特指)"}, {"A10", "(混合) 牡"}, {"A11", "(混合) 牡 (指定)"},
    {"A13", "(混合) 牡 [指定]"}, {"A14", "(混合) 牡 (特指)"}, {"A20", "(混合) 牝"}, {"A21", "(混合) 牝 (指定)"},
    {"A23", "(混合) 牝 [指定]"}, {"A24", "(混合) 牝 (特指)"}, {"A30", "(混合) 牡・ｾﾝ"}, {"A31", "(混合) 牡・ｾﾝ (指定)"},
    {"A33", "(混合) 牡・ｾﾝ [指定]"}, {"A34", "(混合) 牡・ｾﾝ (特指)"}, {"A40", "(混合) 牡・牝"}, {"A41", "(混合) 牡・牝 (指定)"},
    {"B00", "(父)"}, {"B01", "(父)(指定)"}, {"B03", "(父)[指定]"}, {"B04", "(父)(特指)"},
    {"C00", "(市)"}, {"C01", "(市)(指定)"}, {"C03", "(市)[指定]"}, {"C04", "(市)(特指)"},
    {"D00", "(抽)"}, {"D01", "(抽)(指定)"}, {"D03", "(抽)[指定]"}, {"E00", "[抽]"},
    {"E01", "[抽](指定)"}, {"E03", "[抽][指定]"}, {"F00", "(市)(抽)"}, {"F01", "(市)(抽)(指定)"},
    {"F03", "(市)(抽)[指定]"}, {"F04", "(市)(抽)(特指)"}, {"G00", "(抽) 関西配布馬"}, {"G01", "(抽) 関西配布馬 (指定)"},
    {"G03", "(抽) 関西配布馬 [指定]"}, {"H00", "(抽) 関東配布馬"}, {"H01", "(抽) 関東配布馬 (指定)"}, {"I00", "[抽] 関西配布馬"},
    {"I01", "[抽] 関西配布馬 (指定)"}, {"I03", "[抽] 関西配布馬 [指定]"}, {"J00", "[抽] 関東配布馬"}, {"J01", "[抽] 関東配布馬 (指定)"},
    {"K00", "(市)(抽) 関西配布馬"}, {"K01", "(市)(抽) 関西配布馬 (指定)"}, {"K03", "(市)(抽) 関西配布馬 [指定]"}, {"L00", "(市)(抽) 関東配布馬"},
    {"L01", "(市)(抽) 関東配布馬 (指定)"}, {"L03", "(市)(抽) 関東配布馬 [指定]"}, {"M00", "九州産馬"}, {"M01", "九州産馬 (指定)"},
    {"M03", "九州産馬 [指定]"}, {"M04", "九州産馬 (特指)"}, {"N00", "(国際)"}, {"N01", "(国際)(指定)"},
    {"N03", "(国際)[指定]"}, {"N04", "(国際)(特指)"}, {"N20", "(国際) 牝"}, {"N21", "(国際) 牝 (指定)"},
    {"N23", "(国際) 牝 [指定]"}, {"N24", "(国際) 牝 (特指)"}, {"N30", "(国際) 牡・ｾﾝ"}, {"N31", "(国際) 牡・ｾﾝ (指定)"},
    {"N40", "(国際) 牡・牝"}, {"N41", "(国際) 牡・牝 (指定)"},
};

// Program bet type -> bet-type code of the Rakuten bet line.
const CodeText kKakeshikiTohyo[] = {
    {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "5"}, {"5", "7"}, {"6", "6"}, {"7", "8"}, {"8", "9"},
};

// "3" and "4" both become "2", so this table cannot be read backwards as the bet-type table is.
const CodeText kHoshikiFromTohyo[] = {{"1", "3"}, {"2", "4"}, {"3", "2"}, {"4", "2"}, {"9", "1"}};

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

// Full-width digits of a non-negative number.
QString FullWidthDigits(int value) {
    // Each digit is moved by the distance between the ASCII and full-width zero: 500 becomes
    // "５００". A minus sign would be moved as well and turn into some other character, hence the
    // limit to non-negative numbers.
    QString text = QString::number(value);
    for (QChar &c : text)
        c = QChar(c.unicode() - u'0' + u'０');
    return text;
}

} // namespace

QString GetJomei(QAnyStringView code) {
    const Course *course = FindCourse(code);
    return Utf8(course ? course->full : "？？");
}

// Names longer than two characters have a cut form in the table: 48 gives "名古" here and "名古屋" in
// GetJomei.
QString GetJomeiRyaku(QAnyStringView code) {
    const Course *course = FindCourse(code);
    return Utf8(course ? course->shortName : "？？");
}

// Only the second codes count. 33 and 83 both carry the name "帯広", but 33 gives false and 83 gives
// true.
bool IsBanei(QAnyStringView code) {
    const int value = CodeToInt(code);
    return value >= 81 && value <= 84;
}

QString GetTrackName(int code) {
    return Lookup(kTracks, code);
}

// The dirt range stops at 26 and takes in 29 separately, because 27 and 28 between them are sand
// and fall through to 0.
int GetTrackKind(int code) {
    if (code >= 10 && code <= 22)
        return 1;
    if ((code >= 23 && code <= 26) || code == 29)
        return 2;
    if (code >= 51 && code <= 59)
        return 3;
    if (code == 90)
        return 4;
    return 0;
}

// Differs from GetTrackKind for jump and ban'ei tracks: 54 is kind 3 there but 1 here, and 90 is
// kind 4 there but 0 here.
int GetShibaDirtKind(int code) {
    if ((code >= 10 && code <= 22) || (code >= 51 && code <= 59))
        return 1;
    if ((code >= 23 && code <= 26) || code == 29)
        return 2;
    return 0;
}

// A result of 0 may be the chosen value itself or mean that the track is neither turf nor dirt, as
// with sand and ban'ei; callers cannot tell which.
int SelectByShibaDirt(int trackCode, int turfValue, int dirtValue) {
    switch (GetShibaDirtKind(trackCode)) {
    case 1:
        return turfValue;
    case 2:
        return dirtValue;
    default:
        return 0;
    }
}

QString GetSeibetsuName(int code) {
    return Lookup(kSex, code);
}

// The two parts are independent: an unknown sex code with age 3 still gives "3".
QString GetSeireiText(int sexCode, int age) {
    QString text = GetSeibetsuName(sexCode);
    if (age != 0)
        text += QString::number(age);
    return text;
}

QString GetKakeshikiName(int code) {
    return Lookup(kKakeshiki, code);
}

// Code 5 gives " 500", padded to four places. From code 100 on the number has five digits and the
// text grows wider than the four blanks of the fallback.
QString GetJokenShortName(int code) {
    if (code >= 1 && code <= 699)
        return QString::asprintf("%4d", code * 100);
    switch (code) {
    case 701:
        return Utf8("新馬");
    case 702:
        return Utf8("未出");
    case 703:
        return Utf8("未勝");
    case 999:
        return QStringLiteral("OPEN");
    default:
        return QStringLiteral("    ");
    }
}

// Covers fewer codes than the short form: 5 gives "５００万円以下", while 50 gives an empty text here and
// "5000" there.
QString GetJokenName(int code) {
    // 1 to 23: the code times 100 in full-width digits, then "万円以下".
    if (code >= 1 && code <= 23)
        return FullWidthDigits(code * 100) + Utf8("万円以下");
    return Lookup(kJokenSpecial, code);
}

QString GetTenkoName(int code) {
    return Lookup(kTenko, code, "　");
}

QString GetBabaName(int code) {
    return Lookup(kBaba, code, "　");
}

QString GetIjoKubunName(int code) {
    return Lookup(kIjoKubun, code);
}

QString GetKeiroName(QAnyStringView code) {
    return Lookup(kKeiro, CodeToInt(code));
}

// Trimming lets a padded field match its one-letter code; a field of blanks becomes empty and
// matches nothing. Case matters, so "a" is not "A".
QString GetGradeName(QAnyStringView code) {
    const QString trimmed = code.toString().trimmed();
    for (const CodeText &entry : kGrade)
        if (trimmed == QLatin1StringView(entry.code))
            return Utf8(entry.text);
    return {};
}

QString GetJuryoShubetsuName(int code) {
    return Lookup(kJuryo, code);
}

// 0 has to be caught before the lookup, otherwise a horse without a mark, or a blank field, would
// show the "？" meant for unlisted codes such as 13.
QString GetUmaKigoName(QAnyStringView code) {
    const int value = CodeToInt(code);
    if (value == 0)
        return {};
    return Lookup(kUmaKigo, value, "？");
}

QString GetKyosoShubetsuName(QAnyStringView code) {
    return Lookup(kKyosoShubetsu, CodeToInt(code));
}

// All characters must match exactly, with no trimming and no change of case, so "A01 " finds
// nothing. "000" is listed with an empty text and looks the same to callers as an unknown symbol.
QString GetKyosoKigoName(QAnyStringView code) {
    for (const CodeText &entry : kKyosoKigo)
        if (QAnyStringView::equal(code, QLatin1StringView(entry.code)))
            return Utf8(entry.text);
    return {};
}

// For example "4" becomes "5" and "5" becomes "7"; the numberings agree only for 1, 2, 3 and 6.
QString ConvKakeshikiToTohyo(QAnyStringView kakeshiki) {
    for (const CodeText &entry : kKakeshikiTohyo)
        if (QAnyStringView::equal(kakeshiki, QLatin1StringView(entry.code)))
            return QString::fromLatin1(entry.text);
    return {};
}

// Reads the same table from right to left, which works because no Rakuten code appears twice in
// it. "4" is not among them and gives an empty text.
QString ConvKakeshikiFromTohyo(QAnyStringView tohyo) {
    for (const CodeText &entry : kKakeshikiTohyo)
        if (QAnyStringView::equal(tohyo, QLatin1StringView(entry.text)))
            return QString::fromLatin1(entry.code);
    return {};
}

// Unlike the two bet-type conversions, an unlisted code comes back as it was, so a caller cannot
// use an empty result to detect it.
QString ConvHoshikiFromTohyo(QAnyStringView tohyo) {
    for (const CodeText &entry : kHoshikiFromTohyo)
        if (QAnyStringView::equal(tohyo, QLatin1StringView(entry.code)))
            return QString::fromLatin1(entry.text);
    return tohyo.toString();
}

QString ConvKaimeMaskFromTohyo(QAnyStringView hoshiki, QAnyStringView selection) {
    constexpr int kMaskLength = 24; // one mask of the Rakuten line
    constexpr int kUsed = 18;       // the part of a mask the program keeps
    const QString text = selection.toString();
    // The third mask needs only its first 18 characters, so 2 x 24 + 18 = 66 is enough and its
    // unused tail may be absent.
    if (text.size() < 2 * kMaskLength + kUsed)
        return {};
    bool ok = false;
    const int method = hoshiki.toString().toInt(&ok);
    if (!ok)
        return {};
    // The masks start at 0, 24 and 48; the last six characters of each are dropped.
    const QString one = text.mid(0, kUsed);
    const QString two = text.mid(kMaskLength, kUsed);
    const QString three = text.mid(2 * kMaskLength, kUsed);
    if ((method >= 0 && method <= 2) || (method >= 6 && method <= 8))
        return one + two + three;
    // These methods have the second and third masks exchanged; the result keeps its length of 54.
    if (method >= 3 && method <= 5)
        return one + three + two;
    return {};
}

// The exchange is its own inverse, so applying it to a sort key gives the bet type back.
int ConvKakeshikiOrder(int kakeshiki) {
    if (kakeshiki == 4)
        return 5;
    if (kakeshiki == 5)
        return 4;
    return kakeshiki;
}
