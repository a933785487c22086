/*
 * Collects stateless helpers for date and number texts, calendar checks, rounding, bet
 * combinations and race texts, along with routines that create and delete files. The text
 * functions share one constant set of formats, so what is written can be read back by the parsing
 * functions. Date input in its several forms ends in IsValidYMD before a QDate is built from it.
 * The only state that changes between calls is the random generator behind the sentence endings,
 * which all of them share.
 */
#include "data/UnitGeneral.h"

#include "data/UnitMoney.h"
#include "data/jString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

// ---- Formats -----------------------------------------------------------------------------

namespace {
const TFormatSettings kFormats;
} // namespace

// Sets the C locale as the default for QLocale objects created later. The functions below name
// QLocale::c() themselves and do not depend on this call.
void SetJapaneseFormatSettings() {
    QLocale::setDefault(QLocale::c());
}

const TFormatSettings &FormatSettings() {
    return kFormats;
}

// Uses the C locale explicitly, so the user's system settings do not alter the text. An invalid
// date gives an empty text.
QString DateToStr(const QDate &date) {
    return QLocale::c().toString(date, kFormats.ShortDateFormat);
}

QString LongDateToStr(const QDate &date) {
    return QLocale::c().toString(date, kFormats.LongDateFormat);
}

QString TimeToStr(const QTime &time) {
    return QLocale::c().toString(time, kFormats.LongTimeFormat);
}

QString ShortTimeToStr(const QTime &time) {
    return QLocale::c().toString(time, kFormats.ShortTimeFormat);
}

// Exactly midnight is shown as the date alone; StrToDateTime reads a missing time as midnight, so
// the value survives the round trip.
QString DateTimeToStr(const QDateTime &dateTime) {
    const QString date = DateToStr(dateTime.date());
    if (dateTime.time() == QTime(0, 0))
        return date;
    return date + u' ' + TimeToStr(dateTime.time());
}

// Expects year, month and day in this order. The date of the caller is written only on success,
// unlike YMDToDate, which clears it on failure.
bool StrToDate(const QString &text, QDate &date) {
    const QStringList parts = text.trimmed().split(kFormats.DateSeparator);
    if (parts.size() != 3)
        return false;
    int v[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toInt(&ok);
        // toInt would also accept a sign or a leading blank, so the first character is required to
        // be a digit.
        if (!ok || parts.at(i).isEmpty() || !parts.at(i).at(0).isDigit())
            return false;
    }
    if (!IsValidYMD(v[0], v[1], v[2]))
        return false;
    date = QDate(v[0], v[1], v[2]);
    return true;
}

// Splits at the first blank: the left part must be a date, the rest a time in the long or else the
// short format. The caller's value stays untouched on failure.
bool StrToDateTime(const QString &text, QDateTime &dateTime) {
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    QDate date;
    if (!StrToDate(blank < 0 ? t : t.left(blank), date))
        return false;
    QTime time(0, 0);
    if (blank >= 0) {
        const QString timeText = t.mid(blank + 1).trimmed();
        time = QTime::fromString(timeText, kFormats.LongTimeFormat);
        if (!time.isValid())
            time = QTime::fromString(timeText, kFormats.ShortTimeFormat);
        if (!time.isValid())
            return false;
    }
    dateTime = QDateTime(date, time);
    return true;
}

QString FormatThousands(qint64 value) {
    // Grouped by hand: QLocale::c() does not group.
    const bool negative = value < 0;
    // The magnitude as unsigned, safe for the smallest qint64 too.
    quint64 magnitude = negative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    QString digits = QString::number(magnitude);
    // Goes from right to left so that the positions still to come are not shifted by an insertion:
    // 1234567 is split at 4, then at 1.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, kFormats.ThousandSeparator);
    return negative ? u'-' + digits : digits;
}

// ---- Dates -------------------------------------------------------------------------------

namespace {

// A decimal part of a date text; anything that is not a number reads as 0.
int DatePart(const QString &text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

// The month indexes the array and must be 1 to 12; callers check it first. 1900 is no leap year,
// 2000 is one.
int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

// The month is checked before DaysInMonth is called, because that function indexes an array with
// it.
bool IsValidYMD(int year, int month, int day) {
    if (year <= 0 || month <= 0 || day <= 0 || month > 12)
        return false;
    return day <= DaysInMonth(year, month);
}

// Missing parts read as 0 and make the date invalid, so "202402" fails for its day. Characters
// after the eighth are ignored.
bool YMDToDate(const QString &ymd, QDate &date) {
    const int year = DatePart(ymd.mid(0, 4));
    const int month = DatePart(ymd.mid(4, 2));
    const int day = DatePart(ymd.mid(6, 2));
    if (!IsValidYMD(year, month, day)) {
        date = QDate();
        return false;
    }
    date = QDate(year, month, day);
    return true;
}

namespace {

// Going through unsigned char keeps a byte above 127 from being widened as a negative number. The
// two overloads let DigitsDate serve byte and text views alike.
char16_t Unit(char c) { return char16_t(static_cast<unsigned char>(c)); }
char16_t Unit(QChar c) { return c.unicode(); }

// Stricter than YMDToDate: anything but exactly eight ASCII digits gives a null date, blanks
// inside included.
template <typename View>
QDate DigitsDate(View ymd) {
    if (ymd.size() != 8)
        return QDate();
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        const char16_t c = Unit(ymd[i]);
        if (c < u'0' || c > u'9')
            return QDate();
        digits[i] = c - u'0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    return IsValidYMD(year, month, day) ? QDate(year, month, day) : QDate();
}

bool AllDigits(QByteArrayView ymd) {
    return std::all_of(ymd.begin(), ymd.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

QDate EightDigitDate(QByteArrayView ymd) { return DigitsDate(ymd); }

QDate EightDigitDate(QStringView ymd) { return DigitsDate(ymd); }

// The longer way is still needed for blank-padded parts: "2024 1 5" is not all digits, but the
// text version reads it as 5 January 2024.
bool YMDToDate(QByteArrayView ymd, QDate &date) {
    // Eight digits, as the records' dates are: the parts are read without making a text.
    if (ymd.size() == 8 && AllDigits(ymd)) {
        date = EightDigitDate(ymd);
        return date.isValid();
    }
    return YMDToDate(QString::fromLatin1(ymd), date);
}

// Gives the first day of a period whose missing parts are 0. A year before 1986, 0 included,
// replaces all three parts with 1 January 1986, and a month of 0 overrides the day: (2020, 0, 15)
// gives 1 January 2020.
bool GetKikanFromDate(int year, int month, int day, QDate &date) {
    int y = year, m = month, d = day;
    if (y < 1986) {
        y = 1986; m = 1; d = 1;
    } else if (m == 0) {
        m = 1; d = 1;
    } else if (d == 0) {
        d = 1;
    }
    if (!IsValidYMD(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

// Gives the last day of such a period: year 0 means 31 December 2099, and (2024, 2, 0) gives 29
// February 2024.
bool GetKikanToDate(int year, int month, int day, QDate &date) {
    int y = year, m = month, d = day;
    if (y == 0) {
        y = 2099; m = 12; d = 31;
    } else if (m == 0) {
        m = 12; d = 31;
    } else if (d == 0 && m >= 1 && m <= 12) {
        // The month range in the condition protects the array access in DaysInMonth; a month of 13
        // goes on to IsValidYMD and is refused.
        d = DaysInMonth(y, m);
    }
    if (!IsValidYMD(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

int GetAge(const QDate &birth, const QDate &reference) {
    int age = reference.year() - birth.year();
    int month = birth.month();
    int day = birth.day();
    // In a year without 29 February the birthday is taken as 1 March. Born on 29 February 2020,
    // the age on 28 February 2023 is 2. Without the move the birthday would be an invalid date,
    // which compares as earlier than the reference and would count the year too soon.
    if (month == 2 && day == 29 && !QDate::isLeapYear(reference.year())) {
        month = 3;
        day = 1;
    }
    if (QDate(reference.year(), month, day) > reference)
        --age;
    return age;
}

// ---- Numbers -----------------------------------------------------------------------------

bool IsNumeric(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // A sign is allowed only in front and only with something after it, so "+" alone is not a
        // number.
        const bool sign = i == 0 && (c == u'+' || c == u'-') && t.size() > 1;
        if (!sign && (c < u'0' || c > u'9'))
            return false;
    }
    // The digits alone do not settle it: the value must also fit an int, so "2147483648" is
    // refused.
    bool ok = false;
    t.toInt(&ok);
    return ok;
}

bool IsNumeric(const QByteArray &text) {
    return IsNumeric(QString::fromLatin1(text));
}

// The inputs are copies, so the caller may pass the same variables as outputs. The result is
// always true.
bool SortNum2(int a, int b, int &lower, int &higher) {
    lower = qMin(a, b);
    higher = qMax(a, b);
    return true;
}

bool SortNum3(int a, int b, int c, int &first, int &second, int &third) {
    // The third comparison is needed: (3, 2, 1) becomes (2, 3, 1), then (2, 1, 3), and only then
    // (1, 2, 3).
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    first = a;
    second = b;
    third = c;
    return true;
}

// Not a plain cut, since the extra digit is rounded and may carry: (0, 9.96) is formatted as
// "10.0" and gives "10.". Infinity and not-a-number have no digit to cut and are returned as they
// print.
QString FloatToStrTrunc(int decimals, double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    if (decimals < 0)
        decimals = 0;
    // One digit more than asked (rounded there by the format), then that digit cut off:
    // (1, 12.396) reads "12.40" and shows "12.4"; with no decimals the point stays ("12.").
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", qMin(decimals, 300) + 1, value);
    QString text = QString::fromLatin1(buf);
    text.chop(1);
    return text;
}

// Mode 0 rounds up, mode 1 down, any other mode to the nearest hundred with halves away from zero.
// Division cuts toward zero, so each mode corrects only the side it needs: -150 has units -1 and
// rest -50, giving -100 in mode 0 and -200 in the others.
qint64 Round100Yen(qint64 amount, int mode) {
    qint64 units = amount / 100;
    const qint64 rest = amount % 100; // sign of the amount
    if (mode == 0) {
        if (rest > 0)
            ++units;
    } else if (mode == 1) {
        if (rest < 0)
            --units;
    } else {
        if (rest >= 50)
            ++units;
        else if (rest <= -50)
            --units;
    }
    return CheckedMul(units, 100);
}

// Turns odds into a percentage and back with the same formula: 4 gives 25 and 25 gives 4. Zero is
// answered with 0 to avoid the division.
double OddsToTekichuRitsu(double x) {
    return x == 0 ? 0.0 : 100.0 / x;
}

// The rate is in percent and is first turned into its fair odds: odds 5 at 25 percent are 5 / 4 x
// 100 = 125, where 100 is break-even. A rate of 0 must leave early because the divisor would be 0.
double CalcKitaichi(double odds, double tekichuRitsu) {
    if (tekichuRitsu == 0)
        return 0.0;
    return odds / OddsToTekichuRitsu(tekichuRitsu) * 100.0;
}

// ---- Combinations ------------------------------------------------------------------------

qint64 GetKumiawaseCount(int betType, int runners) {
    // Widened first, so that the products below are formed in 64 bits.
    const qint64 n = runners;
    switch (betType) {
    case 1:
    case 2:
        return n < 0 ? 0 : n;
    case 3:
        if (n < 2)
            return 0;
        // With up to eight runners each has a bracket of its own, so only pairs of different
        // brackets count: 8 runners give 28.
        if (n <= 8)
            return n * (n - 1) / 2;
        // From nine runners on, every bracket with two runners adds a pair with itself: 28 + (n -
        // 8) = n + 20, so 9 give 29. With 16 all eight have theirs and the count stays at 36.
        if (n <= 15)
            return n + 20;
        return 36;
    case 4:
    case 5:
        return n < 2 ? 0 : CheckedMul(n, n - 1) / 2;
    case 6:
        return n < 2 ? 0 : CheckedMul(n, n - 1);
    case 7:
        // Of three consecutive numbers the product is divisible by 6, so nothing is lost: 18
        // runners give 4896 / 6 = 816.
        return n < 3 ? 0 : CheckedMul(CheckedMul(n, n - 1), n - 2) / 6;
    case 8:
        return n < 3 ? 0 : CheckedMul(CheckedMul(n, n - 1), n - 2);
    default:
        return 0;
    }
}

namespace {
QString Two(int n) {
    return QString::asprintf("%.2d", n);
}
} // namespace

// Unordered types are joined with '-', ordered ones with '>': type 6 with 3 and 11 gives "03>11".
// The numbers are not sorted here, and those the type does not need are ignored.
QString GetKumibanText(int betType, int first, int second, int third) {
    switch (betType) {
    case 1:
    case 2:
        return Two(first);
    case 3:
    case 4:
    case 5:
        return Two(first) + u'-' + Two(second);
    case 6:
        return Two(first) + u'>' + Two(second);
    case 7:
        return Two(first) + u'-' + Two(second) + u'-' + Two(third);
    case 8:
        return Two(first) + u'>' + Two(second) + u'>' + Two(third);
    default:
        return QString();
    }
}

// ---- Race texts --------------------------------------------------------------------------

QString GetTimeText(int time) {
    // Works on the number of digits: 585 gives "58:5" and 1345 gives "1:34:5". Any other length,
    // such as that of 0, gives an empty text.
    if (time < 0)
        return QString();
    const QString s = QString::number(time);
    if (s.size() == 3)
        return s.left(2) + u':' + s.mid(2, 1);
    if (s.size() == 4)
        return s.left(1) + u':' + s.mid(1, 2) + u':' + s.mid(3, 1);
    return QString();
}

namespace {

QString ZogenText(const QByteArray &sign, const QByteArray &difference, int base) {
    // The special texts are compared before trimming, since three blanks would otherwise look like
    // an empty field. "999" is a marker in base 16 too and is never converted.
    if (difference == "999")
        return QStringLiteral("---");
    if (difference == "   ")
        return QStringLiteral("初");
    if (difference.isEmpty())
        return QString();
    const QByteArray digits = difference.trimmed();
    // Seven digits fit an int in either base; the largest hexadecimal value is 268435455.
    if (digits.isEmpty() || digits.size() > 7)
        return QString();
    for (char c : digits) {
        // Checked character by character because toInt would also accept a sign or, in base 16, a
        // "0x" prefix.
        const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                   : (c >= '0' && c <= '9');
        if (!ok)
            return QString();
    }
    bool ok = false;
    const int value = digits.toInt(&ok, base);
    if (!ok)
        return QString();
    // Going through the number drops leading zeros: "+" with "004" gives "+4".
    return QString::fromLatin1(sign.trimmed()) + QString::number(value);
}

} // namespace

QString GetZogenText(const QByteArray &sign, const QByteArray &difference) {
    return ZogenText(sign, difference, 10);
}

// The input is hexadecimal but the text shown is decimal: "+" with "00A" gives "+10".
QString GetZogenTextHex(const QByteArray &sign, const QByteArray &difference) {
    return ZogenText(sign, difference, 16);
}

// Hex digits make a usable file name from whatever bytes the colour text holds: the bytes "AB"
// give "f4142.bmp".
QString GetFukuFileName(const QByteArray &colourText) {
    return u'f' + QString::fromLatin1(JTrim(colourText).toHex().toUpper()) + QStringLiteral(".bmp");
}

// ---- Files and folders -------------------------------------------------------------------

void DeleteAllFiles(const QString &folder) {
    // cleanPath removes a trailing slash, with which the test would look at the folder behind the
    // link instead of the link.
    if (QFileInfo(QDir::cleanPath(folder)).isSymLink())
        return; // never empty a folder somewhere else
    const QDir dir(folder);
    // Without QDir::Hidden and QDir::System: hidden files, devices, sockets and dangling
    // links are not listed.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : files) {
        // The permissions of a link are those of its target, so links skip this test; removing one
        // deletes the link and leaves the target alone.
        if (!info.isSymLink() && !(info.permissions() & QFileDevice::WriteOwner))
            continue; // read-only
        QFile::remove(info.absoluteFilePath());
    }
}

void DeleteFileIfExists(const QString &path) {
    // exists() follows links and is false for a dangling one, so the link test is needed to remove
    // that as well.
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

// Leaves an existing file and its content as they are. Failure is reported by an exception, so the
// result is never false.
bool CreateFileIfNotExists(const QString &path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create folder " + folder.toStdString());
    if (info.exists())
        return true;
    QFile file(path);
    // NewOnly makes the open fail if the file has appeared since the check; WriteOnly alone would
    // empty it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(path))
            return true; // created meanwhile
        throw std::runtime_error("cannot create file " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    file.close();
    return true;
}

// Removes the direct subfolders whose names are real dates: "20240131" goes, "20240230" stays.
void DeleteDateFolders(const QString &folder) {
    if (QFileInfo(QDir::cleanPath(folder)).isSymLink())
        return;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : entries) {
        if (info.isSymLink())
            continue; // never follow a link out of the folder
        const QString name = info.fileName();
        if (name.size() != 8)
            continue;
        // The digit test is needed besides YMDToDate, which would also accept a name such as "2024
        // 1 5".
        bool digits = true;
        for (QChar c : name)
            digits = digits && c >= u'0' && c <= u'9';
        QDate date;
        if (!digits || !YMDToDate(name, date))
            continue;
        DeleteAllFiles(info.absoluteFilePath());
        // rmdir removes only an empty folder, so one that still holds a subfolder, a hidden or a
        // read-only file remains.
        dir.rmdir(name);
    }
}

// ---- Sentence endings --------------------------------------------------------------------

namespace {

// Created and seeded at the first call, then shared by all endings.
QRandomGenerator &GobiRandom() {
    static QRandomGenerator generator(QRandomGenerator::global()->generate());
    return generator;
}

// The arrays hold three variants each, matching the bounded(3) in Gobi, which yields 0 to 2;
// change both together.
struct TGobi {
    const char16_t *plain;
    const char16_t *dog[3];
    const char16_t *cat[3];
};

// Wording 1 picks a dog ending, 2 a cat ending, any other value the plain one. The plain case
// draws no random number and so does not advance the sequence.
QString Gobi(const TGobi &g, int wording) {
    if (wording == 1)
        return QString::fromUtf16(g.dog[GobiRandom().bounded(3)]);
    if (wording == 2)
        return QString::fromUtf16(g.cat[GobiRandom().bounded(3)]);
    return QString::fromUtf16(g.plain);
}

const TGobi kDesu{u"です。", {u"だわん。", u"だわん！", u"だわん♪"}, {u"にゃ。", u"にゃ！", u"にゃん♪"}};
const TGobi kSaremasu{u"されます。",
                      {u"されるわん。", u"されるわん！", u"されるわん♪"},
                      {u"されるにゃ。", u"されるにゃ！", u"されるにゃん♪"}};
const TGobi kSaremasen{u"されません。",
                       {u"されないわん。", u"されないわん！", u"されないわん♪"},
                       {u"されないにゃ。", u"されないにゃ！", u"されないにゃん♪"}};
const TGobi kArimasen{u"ありません。",
                      {u"ないわん。", u"ないわん！", u"ないわん♪"},
                      {u"ないにゃ。", u"ないにゃ！", u"ないにゃん♪"}};
const TGobi kImasen{u"いません。",
                    {u"いないわん。", u"いないわん！", u"いないわん♪"},
                    {u"いないにゃ。", u"いないにゃ！", u"いないにゃん♪"}};
const TGobi kImasu{u"います。",
                   {u"いるわん。", u"いるわん！", u"いるわん♪"},
                   {u"いるにゃ。", u"いるにゃ！", u"いるにゃん♪"}};
const TGobi kShimasu{u"します。",
                     {u"するわん。", u"するわん！", u"するわん♪"},
                     {u"するにゃ。", u"するにゃ！", u"するにゃん♪"}};
const TGobi kKudasai{u"ください。",
                     {u"くださいわん。", u"くださいわん！", u"くださいわん♪"},
                     {u"くださいにゃ。", u"くださいにゃ！", u"くださいにゃん♪"}};

} // namespace

QString GetGobiDesu(int wording) { return Gobi(kDesu, wording); }
QString GetGobiSaremasu(int wording) { return Gobi(kSaremasu, wording); }
QString GetGobiSaremasen(int wording) { return Gobi(kSaremasen, wording); }
QString GetGobiArimasen(int wording) { return Gobi(kArimasen, wording); }
QString GetGobiImasen(int wording) { return Gobi(kImasen, wording); }
QString GetGobiImasu(int wording) { return Gobi(kImasu, wording); }
QString GetGobiShimasu(int wording) { return Gobi(kShimasu, wording); }
QString GetGobiKudasai(int wording) { return Gobi(kKudasai, wording); }

// The same seed followed by the same calls gives the same endings again.
void SeedGobiRandom(quint32 seed) {
    GobiRandom().seed(seed);
}
