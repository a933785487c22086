#include <gtest/gtest.h>

#include "data/UnitGeneral.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <limits>
#include <stdexcept>

// ---- Formats -----------------------------------------------------------------------------

TEST(GeneralFormats, DateAndNumberTextsFollowTheProgramsFormats) {
    QLocale::setDefault(QLocale(QLocale::German));
    SetJapaneseFormatSettings();
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(DateToStr(QDate(2024, 5, 1)), QStringLiteral("2024/05/01"));
    EXPECT_EQ(LongDateToStr(QDate(2024, 5, 1)), QStringLiteral("2024年5月1日"));
    EXPECT_EQ(TimeToStr(QTime(9, 5, 7)), QStringLiteral("9:05:07"));
    EXPECT_EQ(ShortTimeToStr(QTime(21, 5)), QStringLiteral("21:05"));
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 5, 1), QTime(13, 4, 5))), QStringLiteral("2024/05/01 13:04:05"));
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 5, 1), QTime(0, 0))), QStringLiteral("2024/05/01"));
    EXPECT_EQ(FormatThousands(0), QStringLiteral("0"));
    EXPECT_EQ(FormatThousands(999), QStringLiteral("999"));
    EXPECT_EQ(FormatThousands(1000), QStringLiteral("1,000"));
    EXPECT_EQ(FormatThousands(-1234567), QStringLiteral("-1,234,567"));
    EXPECT_EQ(FormatThousands(std::numeric_limits<qint64>::min()), QStringLiteral("-9,223,372,036,854,775,808"));
}

TEST(GeneralFormats, DateTextsReadBack) {
    QDate d(1999, 1, 1);
    EXPECT_TRUE(StrToDate(QStringLiteral("2024/02/29"), d));
    EXPECT_EQ(d, QDate(2024, 2, 29));
    EXPECT_TRUE(StrToDate(QStringLiteral("2024/5/1"), d));
    EXPECT_EQ(d, QDate(2024, 5, 1));
    for (const char *bad : {"2023/02/29", "2024-05-01", "", "2024/05", "2024/+5/01", "abcd/05/01"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(StrToDate(QString::fromLatin1(bad), d));
        EXPECT_EQ(d, QDate(2024, 5, 1));
    }
    QDateTime t;
    const QDateTime stamp(QDate(2024, 5, 1), QTime(7, 8, 9));
    ASSERT_TRUE(StrToDateTime(DateTimeToStr(stamp), t));
    EXPECT_EQ(t, stamp);
    ASSERT_TRUE(StrToDateTime(QStringLiteral("2024/05/01"), t));
    EXPECT_EQ(t, QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_FALSE(StrToDateTime(QStringLiteral("2024/05/01 25:00:00"), t));
}

// ---- Dates -------------------------------------------------------------------------------

TEST(GeneralDates, YmdTexts) {
    struct Case {
        const char *text;
        bool ok;
        QDate date;
    } cases[] = {
        {"20240229", true, QDate(2024, 2, 29)},
        {"20240230", false, QDate()},
        {"19000229", false, QDate()},
        {"20000229", true, QDate(2000, 2, 29)},
        {"20241301", false, QDate()},
        {"2024ab01", false, QDate()},
        {"00000101", false, QDate()},
        {"2024050", false, QDate()},
        {"2024 6 1", true, QDate(2024, 6, 1)}, // blanks before a part's digits
        {"", false, QDate()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QDate d(1999, 9, 9);
        EXPECT_EQ(YMDToDate(QString::fromLatin1(c.text), d), c.ok);
        EXPECT_EQ(d, c.date);
        QDate b(1999, 9, 9);
        EXPECT_EQ(YMDToDate(QByteArray(c.text), b), c.ok);
        EXPECT_EQ(b, c.date);
    }
    EXPECT_FALSE(IsValidYMD(1900, 2, 29));
    EXPECT_TRUE(IsValidYMD(2000, 2, 29));
    EXPECT_FALSE(IsValidYMD(2024, 4, 31));
    EXPECT_FALSE(IsValidYMD(2024, 0, 1));
    EXPECT_FALSE(IsValidYMD(2024, 1, 0));
}

TEST(GeneralDates, SearchPeriods) {
    const QDate untouched(1999, 9, 9);
    struct Case {
        int y, m, d;
        bool fromOk;
        QDate from;
        bool toOk;
        QDate to;
    } cases[] = {
        {0, 0, 0, true, QDate(1986, 1, 1), true, QDate(2099, 12, 31)},
        {1980, 5, 5, true, QDate(1986, 1, 1), true, QDate(1980, 5, 5)},
        {2024, 0, 0, true, QDate(2024, 1, 1), true, QDate(2024, 12, 31)},
        {2024, 0, 15, true, QDate(2024, 1, 1), true, QDate(2024, 12, 31)},
        {2024, 2, 0, true, QDate(2024, 2, 1), true, QDate(2024, 2, 29)},
        {2023, 2, 0, true, QDate(2023, 2, 1), true, QDate(2023, 2, 28)},
        {2024, 12, 0, true, QDate(2024, 12, 1), true, QDate(2024, 12, 31)},
        {2024, 5, 17, true, QDate(2024, 5, 17), true, QDate(2024, 5, 17)},
        {2024, 2, 30, false, untouched, false, untouched},
        {2024, 13, 0, false, untouched, false, untouched},
        {2024, 13, 5, false, untouched, false, untouched},
        {2024, -1, 0, false, untouched, false, untouched},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.y).arg(c.m).arg(c.d).toStdString());
        QDate from = untouched, to = untouched;
        EXPECT_EQ(GetKikanFromDate(c.y, c.m, c.d, from), c.fromOk);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(GetKikanToDate(c.y, c.m, c.d, to), c.toOk);
        EXPECT_EQ(to, c.to);
    }
}

TEST(GeneralDates, Ages) {
    const QDate leapBirth(2000, 2, 29);
    EXPECT_EQ(GetAge(leapBirth, QDate(2021, 2, 28)), 20);
    EXPECT_EQ(GetAge(leapBirth, QDate(2021, 3, 1)), 21);
    EXPECT_EQ(GetAge(leapBirth, QDate(2024, 2, 28)), 23);
    EXPECT_EQ(GetAge(leapBirth, QDate(2024, 2, 29)), 24);
    EXPECT_EQ(GetAge(QDate(1980, 5, 2), QDate(2024, 5, 1)), 43);
    EXPECT_EQ(GetAge(QDate(1980, 5, 1), QDate(2024, 5, 1)), 44);
}

// ---- Numbers -----------------------------------------------------------------------------

TEST(GeneralNumbers, IsNumeric) {
    for (const char *yes : {"0", "-12", "+7", " 42 ", "2147483647", "-2147483648", "0012"}) {
        SCOPED_TRACE(yes);
        EXPECT_TRUE(IsNumeric(QString::fromLatin1(yes)));
        EXPECT_TRUE(IsNumeric(QByteArray(yes)));
    }
    for (const char *no : {"", " ", "-", "1.5", "2147483648", "12a", "0x1F", "1 2", "$FF"}) {
        SCOPED_TRACE(no);
        EXPECT_FALSE(IsNumeric(QString::fromLatin1(no)));
    }
}

TEST(GeneralNumbers, Sorting) {
    int a = 0, b = 0, c = 0;
    EXPECT_TRUE(SortNum2(9, 3, a, b));
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(3, 9));
    const int orders[][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}, {5, 5, 1}};
    for (const auto &o : orders) {
        EXPECT_TRUE(SortNum3(o[0], o[1], o[2], a, b, c));
        EXPECT_LE(a, b);
        EXPECT_LE(b, c);
        EXPECT_EQ(a + b + c, o[0] + o[1] + o[2]);
        EXPECT_EQ(a * b * c, o[0] * o[1] * o[2]);
    }
}

TEST(GeneralNumbers, FloatToStrTruncCutsTheLastDigit) {
    struct Case {
        int decimals;
        double value;
        const char *text;
    } cases[] = {
        {1, 12.36, "12.3"},
        {1, 12.3, "12.3"},     // 12.3 is stored as 12.29999...: still 12.3
        {1, 12.396, "12.4"},   // "12.40" cut: the extra digit is rounded first
        {1, 12.399, "12.4"},
        {1, 99.99997, "100.0"}, // the rounding carries into the whole number
        {1, 99.99, "99.9"},
        {2, 0.29, "0.29"},
        {1, 0.0, "0.0"},
        {3, 1.0005, "1.000"},  // 1.000499999...
        {0, 12.36, "12."},     // no decimals asked: the point stays
        {0, 7.9, "7."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStrTrunc(c.decimals, c.value), QString::fromLatin1(c.text));
    }
}

TEST(GeneralNumbers, Round100Yen) {
    struct Case {
        qint64 amount;
        int mode;
        qint64 yen;
    } cases[] = {
        {250, 0, 300}, {250, 1, 200}, {250, 2, 300}, {249, 2, 200},
        {200, 0, 200}, {200, 1, 200}, {201, 0, 300}, {299, 1, 200},
        {1, 2, 0},     {49, 2, 0},    {50, 2, 100},  {0, 0, 0},
        {-250, 2, -300}, {-249, 2, -200}, {-250, 0, -200}, {-250, 1, -300}, {-50, 7, -100},
        {9223372036854775799LL, 1, 9223372036854775700LL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 mode %2").arg(c.amount).arg(c.mode).toStdString());
        EXPECT_EQ(Round100Yen(c.amount, c.mode), c.yen);
    }
    EXPECT_THROW(Round100Yen(std::numeric_limits<qint64>::max(), 0), std::overflow_error);
    EXPECT_THROW(Round100Yen(std::numeric_limits<qint64>::min(), 1), std::overflow_error);
}

TEST(GeneralNumbers, ExpectedValue) {
    EXPECT_DOUBLE_EQ(OddsToTekichuRitsu(0), 0.0);
    EXPECT_DOUBLE_EQ(OddsToTekichuRitsu(4), 25.0);
    EXPECT_DOUBLE_EQ(CalcKitaichi(3.5, 0), 0.0);
    EXPECT_DOUBLE_EQ(CalcKitaichi(3.5, 40), 140.0);
    EXPECT_DOUBLE_EQ(CalcKitaichi(12.0, 12.5), 150.0);
}

// ---- Combinations ------------------------------------------------------------------------

TEST(GeneralCombinations, CountsOverBetTypesAndRunners) {
    // Rows: runners 0..18 and -3; columns: bet types 1..8.
    struct Row {
        int n;
        qint64 counts[8];
    } rows[] = {
        {-3, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, {1, 1, 0, 0, 0, 0, 0, 0}},
        {2, {2, 2, 1, 1, 1, 2, 0, 0}},
        {3, {3, 3, 3, 3, 3, 6, 1, 6}},
        {8, {8, 8, 28, 28, 28, 56, 56, 336}},
        {9, {9, 9, 29, 36, 36, 72, 84, 504}},
        {15, {15, 15, 35, 105, 105, 210, 455, 2730}},
        {16, {16, 16, 36, 120, 120, 240, 560, 3360}},
        {18, {18, 18, 36, 153, 153, 306, 816, 4896}},
    };
    for (const Row &r : rows) {
        for (int type = 1; type <= 8; ++type) {
            SCOPED_TRACE(QStringLiteral("type %1, %2 runners").arg(type).arg(r.n).toStdString());
            EXPECT_EQ(GetKumiawaseCount(type, r.n), r.counts[type - 1]);
        }
    }
    EXPECT_EQ(GetKumiawaseCount(0, 18), 0);
    EXPECT_EQ(GetKumiawaseCount(9, 18), 0);
    EXPECT_EQ(GetKumiawaseCount(8, 100000), 999970000200000LL);
    EXPECT_THROW(GetKumiawaseCount(8, std::numeric_limits<int>::max()), std::overflow_error);
}

TEST(GeneralCombinations, Texts) {
    EXPECT_EQ(GetKumibanText(1, 5, 0, 0), QStringLiteral("05"));
    EXPECT_EQ(GetKumibanText(2, 12, 0, 0), QStringLiteral("12"));
    EXPECT_EQ(GetKumibanText(3, 1, 2, 0), QStringLiteral("01-02"));
    EXPECT_EQ(GetKumibanText(5, 3, 18, 0), QStringLiteral("03-18"));
    EXPECT_EQ(GetKumibanText(6, 1, 2, 0), QStringLiteral("01>02"));
    EXPECT_EQ(GetKumibanText(7, 1, 2, 3), QStringLiteral("01-02-03"));
    EXPECT_EQ(GetKumibanText(8, 1, 2, 3), QStringLiteral("01>02>03"));
    EXPECT_EQ(GetKumibanText(9, 1, 2, 3), QString());
}

// ---- Race texts --------------------------------------------------------------------------

TEST(GeneralRaceTexts, TimeText) {
    EXPECT_EQ(GetTimeText(345), QStringLiteral("34:5"));
    EXPECT_EQ(GetTimeText(1345), QStringLiteral("1:34:5"));
    for (int t : {0, 95, 12345, -12, -345})
        EXPECT_EQ(GetTimeText(t), QString()) << t;
}

TEST(GeneralRaceTexts, WeightChange) {
    struct Case {
        const char *sign;
        const char *diff;
        const char *dec;
        const char *hex;
    } cases[] = {
        {"+", "004", "+4", "+4"},
        {"-", "012", "-12", "-18"},
        {" ", "000", "0", "0"},
        {"+", "00A", "", "+10"},
        {" ", "999", "---", "---"},
        {" ", "   ", "初", "初"},
        {" ", "", "", ""},
        {"+", "1x3", "", ""},  // malformed: empty, never an exception
        {"+", "-04", "", ""},
        {"+", "  ", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sign) + "|" + c.diff);
        EXPECT_EQ(GetZogenText(c.sign, c.diff), QString::fromUtf8(c.dec));
        EXPECT_EQ(GetZogenTextHex(c.sign, c.diff), QString::fromUtf8(c.hex));
    }
}

TEST(GeneralRaceTexts, SilksFileName) {
    EXPECT_EQ(GetFukuFileName(QByteArray()), QStringLiteral("f.bmp"));
    EXPECT_EQ(GetFukuFileName(QByteArray("\x81\x40 ", 3)), QStringLiteral("f.bmp"));
    // 赤 = 90 D4, 白 = 94 92, padded with full-width and ASCII blanks.
    EXPECT_EQ(GetFukuFileName(QByteArray("\x81\x40\x90\xD4\x81\x40\x94\x92\x81\x40  ", 12)),
              QStringLiteral("f90D4814094" "92.bmp"));
}

// ---- Files and folders -------------------------------------------------------------------

namespace {

void Touch(const QString &path, QFileDevice::Permissions perms = {}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    if (perms)
        f.setPermissions(perms);
}

QSet<QString> Entries(const QString &folder) {
    const QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

TEST(GeneralFiles, DeleteAllFilesKeepsHiddenReadOnlyAndFolders) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString d = tmp.path();
    Touch(d + "/a.txt");
    Touch(d + "/RA.DAT");
    Touch(d + "/.hidden");
    Touch(d + "/readonly.txt", QFileDevice::ReadOwner);
    ASSERT_TRUE(QDir(d).mkdir("sub"));
    Touch(d + "/sub/inner.txt");
    DeleteAllFiles(d);
    EXPECT_EQ(Entries(d), (QSet<QString>{".hidden", "readonly.txt", "sub"}));
    EXPECT_TRUE(QFile::exists(d + "/sub/inner.txt"));
    QFile::setPermissions(d + "/readonly.txt", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(GeneralFiles, CreateAndDeleteSingleFiles) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = tmp.path() + "/db/JRA/O1.txt";
    EXPECT_TRUE(CreateFileIfNotExists(path));
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(path).size(), 0);
    Touch(path);
    EXPECT_TRUE(CreateFileIfNotExists(path)); // an existing file is left as it is
    EXPECT_EQ(QFileInfo(path).size(), 1);
    DeleteFileIfExists(path);
    EXPECT_FALSE(QFile::exists(path));
    DeleteFileIfExists(path); // no file: nothing happens
    // A plain file where the folder should be: an I/O error raises.
    Touch(tmp.path() + "/blocker");
    EXPECT_THROW(CreateFileIfNotExists(tmp.path() + "/blocker/RA.DAT"), std::runtime_error);
}

TEST(GeneralFiles, DeleteDateFoldersPurgesOnlyDatedFolders) {
    QTemporaryDir tmp, outside;
    ASSERT_TRUE(tmp.isValid() && outside.isValid());
    const QString d = tmp.path();
    for (const char *name : {"20240501", "20231231", "backup01", "20240230", "2024050", "202405011", "abcdefgh", "+2024050"}) {
        ASSERT_TRUE(QDir(d).mkdir(name));
        Touch(d + "/" + name + "/RA.txt");
    }
    Touch(d + "/20240502"); // a file with a date name is no folder
    // A link named after a date must not lead the purge into another folder.
    Touch(outside.path() + "/precious.txt");
    ASSERT_TRUE(QFile::link(outside.path(), d + "/20240503"));

    DeleteDateFolders(d);

    EXPECT_EQ(Entries(d), (QSet<QString>{"backup01", "20240230", "2024050", "202405011", "abcdefgh", "+2024050",
                                         "20240502", "20240503"}));
    EXPECT_TRUE(QFile::exists(d + "/backup01/RA.txt"));
    EXPECT_TRUE(QFile::exists(outside.path() + "/precious.txt"));
}

TEST(GeneralFiles, DeleteDateFoldersLeavesAFolderThatCannotBeEmptied) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dated = tmp.path() + "/20240501";
    ASSERT_TRUE(QDir().mkpath(dated + "/nested"));
    Touch(dated + "/RA.txt");
    DeleteDateFolders(tmp.path());
    EXPECT_TRUE(QFileInfo(dated + "/nested").isDir());
    EXPECT_FALSE(QFile::exists(dated + "/RA.txt"));
}

// ---- Windows -----------------------------------------------------------------------------

TEST(GeneralWindows, WaitMSecKeepsEventsFlowing) {
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    WaitMSec(40);
    EXPECT_TRUE(fired);
}

// ---- Sentence endings --------------------------------------------------------------------

TEST(GeneralWording, PlainAndOutOfRangeWordingsArePlain) {
    struct Case {
        QString (*routine)(int);
        const char *plain;
    } cases[] = {
        {GetGobiDesu, "です。"},         {GetGobiSaremasu, "されます。"}, {GetGobiSaremasen, "されません。"},
        {GetGobiArimasen, "ありません。"}, {GetGobiImasen, "いません。"},  {GetGobiImasu, "います。"},
        {GetGobiShimasu, "します。"},     {GetGobiKudasai, "ください。"},
    };
    for (const Case &c : cases) {
        for (int wording : {0, -1, 3, 5}) {
            SCOPED_TRACE(std::string(c.plain) + " wording " + std::to_string(wording));
            EXPECT_EQ(c.routine(wording), QString::fromUtf8(c.plain));
        }
    }
}

TEST(GeneralWording, PlayfulWordingsPickEachVariantAndRepeatUnderASeed) {
    const QSet<QString> dog{QStringLiteral("くださいわん。"), QStringLiteral("くださいわん！"), QStringLiteral("くださいわん♪")};
    const QSet<QString> cat{QStringLiteral("にゃ。"), QStringLiteral("にゃ！"), QStringLiteral("にゃん♪")};
    SeedGobiRandom(7);
    QStringList first;
    QSet<QString> seenDog, seenCat;
    for (int i = 0; i < 60; ++i) {
        const QString d = GetGobiKudasai(1);
        const QString c = GetGobiDesu(2);
        first << d << c;
        seenDog.insert(d);
        seenCat.insert(c);
    }
    EXPECT_EQ(seenDog, dog);
    EXPECT_EQ(seenCat, cat);
    SeedGobiRandom(7);
    QStringList second;
    for (int i = 0; i < 60; ++i)
        second << GetGobiKudasai(1) << GetGobiDesu(2);
    EXPECT_EQ(first, second);
    // Spot checks of the other stems.
    EXPECT_TRUE(GetGobiSaremasen(2).startsWith(QStringLiteral("されないにゃ")));
    EXPECT_TRUE(GetGobiArimasen(1).startsWith(QStringLiteral("ないわん")));
    EXPECT_TRUE(GetGobiImasu(2).startsWith(QStringLiteral("いるにゃ")));
    EXPECT_TRUE(GetGobiShimasu(1).startsWith(QStringLiteral("するわん")));
}
