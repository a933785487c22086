#pragma once
// Small routines that many parts of the program share: the program's date and number
// formats, search periods and ages, rounding of stakes to 100 yen, combination counts and
// texts, race-time and weight-change texts, the silks picture's file name, file and folder
// helpers, the open-window test, and the sentence endings of the three wordings.
// Free routines without state (the wording's random source aside), on the UI thread.
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QtGlobal>

#include "platform/Wait.h" // WaitMSec: the message-pumping wait

// ---- Formats -----------------------------------------------------------------------------

// The program's own format settings, independent of the system's locale.
struct TFormatSettings {
    QString CurrencyString = QStringLiteral("\\"); // the yen sign of the Japanese code page
    int CurrencyFormat = 0;                        // symbol before the number
    int NegCurrFormat = 2;                         // symbol, minus, number
    QChar ThousandSeparator = u',';
    QChar DecimalSeparator = u'.';
    int CurrencyDecimals = 0;
    QChar DateSeparator = u'/';
    QString ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    QString LongDateFormat = QStringLiteral("yyyy'年'M'月'd'日'");
    QChar TimeSeparator = u':';
    QString TimeAMString = QStringLiteral("午前");
    QString TimePMString = QStringLiteral("午後");
    QString ShortTimeFormat = QStringLiteral("h:mm");
    QString LongTimeFormat = QStringLiteral("h:mm:ss");
};

// Called once at the very start of the main window's creation: fixes the formats above
// and makes the C locale the default, so the system's locale never changes them.
void SetJapaneseFormatSettings();
// The program's format settings.
const TFormatSettings &FormatSettings();

// Date and time texts under the program's formats (C locale).
QString DateToStr(const QDate &date);          // "2024/05/01"
QString LongDateToStr(const QDate &date);      // "2024年5月1日"
QString TimeToStr(const QTime &time);          // long time "9:05:07"
QString ShortTimeToStr(const QTime &time);     // "9:05"
// Short date, a blank and the long time; the time is left out at exactly midnight.
QString DateTimeToStr(const QDateTime &dateTime);
// Reads a short date text ("2024/05/01", also "2024/5/1"); false (date unchanged) when
// it is not a valid date.
bool StrToDate(const QString &text, QDate &date);
// Reads what DateTimeToStr writes (a date alone counts as midnight); false (value
// unchanged) when unreadable.
bool StrToDateTime(const QString &text, QDateTime &dateTime);
// A whole number with thousands separators ("%.0n"): 1234567 gives "1,234,567".
QString FormatThousands(qint64 value);

// ---- Dates -------------------------------------------------------------------------------

// "yyyymmdd" to a date; a part that is not a number reads as 0. False, and a null date,
// when IsValidYMD refuses the parts.
bool YMDToDate(const QString &ymd, QDate &date);
bool YMDToDate(QByteArrayView ymd, QDate &date);
inline bool YMDToDate(const QByteArray &ymd, QDate &date) { return YMDToDate(QByteArrayView(ymd), date); }
// "yyyymmdd" of exactly eight ASCII digits to its date, read digit by digit (no text made);
// a null date for anything else or a day IsValidYMD refuses.
QDate EightDigitDate(QByteArrayView ymd);
QDate EightDigitDate(QStringView ymd);
// False when any part is 0, the month exceeds 12 or the day the month's length.
bool IsValidYMD(int year, int month, int day);
// First day of a search period; 0 stands for the whole year, month or period, and a year
// of 0 or before 1986 gives 1986/01/01. An impossible date returns false, date unchanged.
bool GetKikanFromDate(int year, int month, int day, QDate &date);
// Last day of a search period; a year of 0 gives 2099/12/31, a month of 0 the year's last
// day, a day of 0 the month's last day. An impossible date returns false, date unchanged.
bool GetKikanToDate(int year, int month, int day, QDate &date);
// Whole years from birth to the reference date; a 29 February birthday counts as 1 March
// in years that are not leap years.
int GetAge(const QDate &birth, const QDate &reference);

// ---- Numbers -----------------------------------------------------------------------------

// True when the whole text reads as a 32-bit decimal integer (blanks around it allowed).
bool IsNumeric(const QString &text);
bool IsNumeric(const QByteArray &text);
// Puts two or three numbers in ascending order; always true.
bool SortNum2(int a, int b, int &lower, int &higher);
bool SortNum3(int a, int b, int c, int &first, int &second, int &third);
// The value formatted with one decimal more than asked ("%.(decimals+1)f") and the last
// character cut off: (1, 12.36) gives "12.3", (1, 12.396) "12.4", (0, 12.36) "12.".
QString FloatToStrTrunc(int decimals, double value);
// The amount in whole hundreds of yen: mode 0 rounds up, 1 down, any other to the nearest
// (halves away from zero). Throws std::overflow_error when the result does not fit.
qint64 Round100Yen(qint64 amount, int mode);
// 100 ÷ x, 0 for 0.
double OddsToTekichuRitsu(double x);
// Expected value in per cent of odds (decimal, not tenths) at a hit rate in per cent;
// 0 when the hit rate is 0. For display only.
double CalcKitaichi(double odds, double tekichuRitsu);

// ---- Combinations ------------------------------------------------------------------------

// Number of combinations of a bet type (1 win, 2 place, 3 frame pair, 4 pair, 5 wide,
// 6 exacta, 7 trio, 8 trifecta) among n runners; 0 for other types and for too few (or a
// negative number of) runners. Throws std::overflow_error for absurdly large n.
qint64 GetKumiawaseCount(int betType, int runners);
// "05", "01-02", "01>02", "01-02-03", "01>02>03" by bet type; empty for other types.
QString GetKumibanText(int betType, int first, int second, int third);

// ---- Race texts --------------------------------------------------------------------------

// 345 gives "34:5", 1345 gives "1:34:5"; other lengths (and negatives) an empty text.
QString GetTimeText(int time);
// Body-weight change from the sign and difference fields: "999" gives "---", three blanks
// "初", an empty difference an empty text, else the trimmed sign and the difference as a
// decimal number ("+", "004" give "+4"). A difference that is not a number gives an empty
// text.
QString GetZogenText(const QByteArray &sign, const QByteArray &difference);
// The same with the difference read as hexadecimal ("00A" gives 10).
QString GetZogenTextHex(const QByteArray &sign, const QByteArray &difference);
// The silks picture's file name: "f", every byte of the JTrim-med colour text as two
// upper-case hexadecimal digits, ".bmp". The pictures lie in "FukuImage" in AppDir.
QString GetFukuFileName(const QByteArray &colourText);

// ---- Files and folders -------------------------------------------------------------------

// Deletes every file directly in the folder that is neither hidden nor read-only (a file
// without its owner's write permission); sub-folders and files that cannot be deleted stay.
// A folder that is a symbolic link is not followed: nothing is deleted.
void DeleteAllFiles(const QString &folder);
void DeleteFileIfExists(const QString &path);
// Creates the file's folder (with parents) and the file, empty, when missing; an existing
// file is left untouched. Throws std::runtime_error on an I/O error. Returns true.
bool CreateFileIfNotExists(const QString &path);
// Empties and removes every folder directly in the folder whose name is a valid date
// "yyyymmdd"; other entries, and symbolic links of any name, are left alone, and so is
// everything when the folder itself is a symbolic link.
void DeleteDateFolders(const QString &folder);

// ---- Sentence endings of the three wordings ----------------------------------------------
// The wording is the setting ExplainTypeItemIndex: 0 plain, 1 dog-like, 2 cat-like, any
// other value plain. The playful wordings pick one of their three variants at random.

QString GetGobiDesu(int wording);
QString GetGobiSaremasu(int wording);
QString GetGobiSaremasen(int wording);
QString GetGobiArimasen(int wording);
QString GetGobiImasen(int wording);
QString GetGobiImasu(int wording);
QString GetGobiShimasu(int wording);
QString GetGobiKudasai(int wording);

// Tests: make the variant choice repeatable.
void SeedGobiRandom(quint32 seed);
