#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/IniFile.h"
#include "platform/Sjis.h"

namespace {

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(IniFile, MissingFileReadsEmptyAndFirstSaveCreatesIt) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/sub/new.ini";
    TIniFile ini(path);
    ASSERT_TRUE(ini.Load());
    EXPECT_TRUE(ini.Sections().isEmpty());
    EXPECT_EQ(ini.ReadString("A", "k", "def"), "def");
    ini.WriteString("System", "LogOutput", "1");
    ini.WriteString("Second", "X", "y");
    ini.WriteString("System", "AutoDelete", "0");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadAll(path), "[System]\r\nLogOutput=1\r\nAutoDelete=0\r\n[Second]\r\nX=y\r\n");
}

TEST(IniFile, WindowsSemanticsAndEverythingElseKept) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.ini";
    WriteAll(path, "; written by hand\n[system]\n  LogOutput =  1  \nUnknown=keep me\n\n[Other]\nK=1\nK=2\njunk line\n"
                   "[SYSTEM]\nLate=3\n");
    TIniFile ini(path);
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString("System", "logoutput"), "1");
    EXPECT_TRUE(ini.ValueExists("SYSTEM", "UNKNOWN"));
    EXPECT_EQ(ini.ReadString("other", "k"), "1"); // the first of a repeated key
    EXPECT_EQ(ini.ReadString("System", "Late"), "3");
    EXPECT_EQ(ini.Keys("System"), (QStringList{"LogOutput", "Unknown", "Late"}));

    ini.WriteString("SYSTEM", "LOGOUTPUT", "0"); // in place, the stored spelling stays
    ini.WriteString("System", "AutoDelete", " 1 ");
    ini.WriteString("New", "Line", "a\r\nb");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(QString::fromLatin1(ReadAll(path)), "; written by hand\r\n[system]\r\nLogOutput=0\r\nUnknown=keep me\r\nLate=3\r\n"
                             "AutoDelete=1\r\n\r\n[Other]\r\nK=1\r\nK=2\r\njunk line\r\n[New]\r\nLine=a  b\r\n");
}

TEST(IniFile, ShiftJisText) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/j.ini";
    const QString value = QString::fromUtf8("１０．０～");
    TIniFile ini(path);
    ini.WriteString("S", "K", value);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadAll(path), "[S]\r\nK=" + Sjis::Encode(value) + "\r\n");
    TIniFile again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.ReadString("s", "k"), Sjis::MapLookAlikes(value));
}

// Bytes that are not CP932 (a lone lead byte, a bad trail byte, UTF-8, a control byte) in
// a section name, a key, an unknown key's value, a comment and a junk line: the lines the
// program does not change come back byte for byte, the changed key alone is new.
TEST(IniFile, UntouchedLinesKeepTheirExactBytes) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/b.ini";
    const QByteArray head = "; \x81 comment \xFF\r\n[Sec\xFF]\r\n";
    const QByteArray unknown = "Unknown = \x82\x20 half \xE3\x81\x82 utf-8 \x7F\r\n";
    const QByteArray junk = QByteArray("\x00\x01\xFE junk\r\n", 10);
    const QByteArray system = "[System]\r\n  LogOutput =  1  \r\nOdd\xFF=\x81\x39\r\n";
    WriteAll(path, head + unknown + junk + system + "Changed=\xFC\xFC\r\n");

    TIniFile ini(path);
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.UnreadableLines(), (QList<int>{1, 2, 3, 4, 7, 8}));
    EXPECT_EQ(ini.Keys("System"), (QStringList{"LogOutput", QString::fromUtf8("Odd？"), "Changed"}));
    // What reads lossily and is written back unchanged keeps its bytes too.
    for (const QString &section : ini.Sections()) {
        for (const QString &key : ini.Keys(section))
            ini.WriteString(section, key, ini.ReadString(section, key));
    }
    ini.WriteString("System", "Changed", QString::fromUtf8("新"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadAll(path), head + unknown + junk + system + "Changed=" + Sjis::Encode(QString::fromUtf8("新")) + "\r\n");
}

TEST(IniFile, RandomBytesAreReportedAndKept) {
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>((i * 7919 + i / 13) % 256);
    noise.replace('[', '!'); // a repeated section would join the first of its name
    TIniFile ini("unused");
    ini.SetBytes(noise);
    EXPECT_FALSE(ini.UnreadableLines().isEmpty());
    QByteArray expected = noise;
    expected.replace("\r\n", "\n").replace('\r', '\n');
    QByteArray saved = ini.Bytes();
    saved.replace("\r\n", "\n");
    // Every byte kept; only line ends become CR LF (and the last line gets one).
    EXPECT_TRUE(saved == expected || saved == expected + "\n");

    TIniFile settings("unused");
    settings.SetBytes("[A]\r\nx=1\r\n");
    EXPECT_TRUE(settings.UnreadableLines().isEmpty());
    EXPECT_FALSE(settings.HasNoSettings());
    settings.SetBytes("\xFF\xFE\r\n\r\n; only a comment\r\n");
    EXPECT_TRUE(settings.HasNoSettings());
    EXPECT_EQ(settings.UnreadableLines(), QList<int>{1});
}

// A key is found the same way whether its line is ASCII (read from its bytes) or not
// (read as CP932 text), and a repeated key is told apart across the two.
TEST(IniFile, KeysOfAsciiAndOtherLinesMeet) {
    TIniFile ini("unused");
    ini.SetText(QString::fromUtf8("[A]\r\nＫｅｙ=1\r\nkey=2\r\nKEY=3\r\nｋｅｙ=4\r\nname=日本\r\nNAME=x\r\n"
                                  "kelvin=K\r\n  Spaced  =  a b  \r\nempty=\r\nblank=   \r\n"));
    const struct {
        const char *key;
        const char *value;
    } cases[] = {
        {"Key", "2"},           {"ｋｅｙ", "1"},  {"ＫＥＹ", "1"},    {"Name", "日本"}, {"\u212Aelvin", "K"},
        {"spaced", "a b"},      {"EMPTY", ""},     {"Blank", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.ReadString("a", QString::fromUtf8(c.key), "none"), QString::fromUtf8(c.value)) << c.key;
    EXPECT_EQ(ini.ReadString("A", "Spaced ", "none"), "none");
    EXPECT_EQ(ini.Keys("A"), QStringList({QString::fromUtf8("Ｋｅｙ"), "key", "name", "kelvin", "Spaced", "empty",
                                          "blank"}));

    // Set anew, then found again after another key's removal rebuilt the index.
    ini.WriteString("A", "KEY", "20");
    ini.WriteString("A", "NAME", QString::fromUtf8("日本"));
    ini.DeleteKey("A", "kelvin");
    EXPECT_EQ(ini.ReadString("A", "key"), "20");
    EXPECT_EQ(ini.ReadString("A", "Spaced"), "a b");
    EXPECT_EQ(ini.Text(), QString::fromUtf8("[A]\r\nＫｅｙ=1\r\nkey=20\r\nKEY=3\r\nｋｅｙ=4\r\nname=日本\r\nNAME=x\r\n"
                                            "  Spaced  =  a b  \r\nempty=\r\nblank=   \r\n"));

    // A key longer than most is folded and hashed all the same.
    const QString longKey = QString("Long").repeated(30);
    ini.SetText("[A]\r\n" + longKey + "=yes\r\n" + longKey.toLower() + "=no\r\n[B]\r\n" + longKey + "x=2\r\n");
    EXPECT_EQ(ini.ReadString("a", longKey.toUpper()), "yes");
    EXPECT_EQ(ini.ReadString("B", longKey.toLower() + "X"), "2");
    EXPECT_EQ(ini.Keys("A"), QStringList{longKey});
}

// The index of a section's keys grows and is rebuilt as keys come and go.
TEST(IniFile, ManyKeysInOneSectionAllFound) {
    QString text = "[Many]\r\n";
    for (int k = 0; k < 1000; ++k)
        text += QStringLiteral("Key%1=%1\r\n").arg(k);
    TIniFile ini("unused");
    ini.SetText(text);
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ(ini.ReadString("MANY", QStringLiteral("kEY%1").arg(k)), QString::number(k)) << k;
    EXPECT_FALSE(ini.ValueExists("many", "Key1000"));
    for (int k = 0; k < 1000; k += 2)
        ini.DeleteKey("Many", QStringLiteral("key%1").arg(k));
    for (int k = 1000; k < 1300; ++k)
        ini.WriteString("Many", QStringLiteral("KEY%1").arg(k), QString::number(k));
    for (int k = 0; k < 1300; ++k)
        ASSERT_EQ(ini.ValueExists("Many", QStringLiteral("Key%1").arg(k)), k % 2 == 1 || k >= 1000) << k;
    EXPECT_EQ(ini.Keys("Many").size(), 800);
}

// The bytes given are the caller's: changing or freeing them afterwards changes nothing.
TEST(IniFile, GivenBytesStayTheCallers) {
    const QByteArray text = "[A]\r\nk=1\r\n";
    char buffer[16] = {};
    memcpy(buffer, text.constData(), text.size());
    TIniFile ini("unused");
    ini.SetBytes(QByteArray::fromRawData(buffer, text.size()));
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ini.ReadString("A", "k"), "1");
    EXPECT_EQ(ini.Bytes(), text);

    QByteArray owned = text;
    ini.SetBytes(owned);
    owned.replace('1', '2');
    owned.clear();
    EXPECT_EQ(ini.ReadString("A", "k"), "1");
    EXPECT_EQ(ini.Bytes(), text);
}

TEST(IniFile, FailuresAreReported) {
    QTemporaryDir dir;
    // A folder where the file should be: neither readable nor writable as a file.
    const QString path = dir.path() + "/d.ini";
    ASSERT_TRUE(QDir().mkpath(path));
    TIniFile ini(path);
    QString error;
    EXPECT_FALSE(ini.Load(&error));
    EXPECT_TRUE(error.contains("d.ini"));
    error.clear();
    ini.WriteString("S", "K", "V");
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(IniFile, DeleteKeyAndEraseSection) {
    TIniFile ini("unused");
    ini.SetText("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    ini.DeleteKey("a", "X");
    ini.EraseSection("b");
    EXPECT_EQ(ini.Text(), "[A]\r\ny=2\r\n");
    EXPECT_FALSE(ini.SectionExists("B"));
}

// Lookups go through an index: it must follow every edit that moves sections or lines.
TEST(IniFile, LookupsFollowEveryEdit) {
    TIniFile ini("unused");
    ini.SetText("[A]\r\nx=1\r\ny=2\r\nz=3\r\n\r\n[B]\r\nw=4\r\n[a]\r\nv=5\r\nx=9\r\n[C]\r\nq=1\r\n");
    // The repeated section joins the first: its new key is found there, its repeated key is not.
    EXPECT_EQ(ini.ReadString("A", "V"), "5");
    EXPECT_EQ(ini.ReadString("a", "x"), "1");
    ini.DeleteKey("A", "x");
    EXPECT_FALSE(ini.ValueExists("A", "x"));
    EXPECT_EQ(ini.ReadString("A", "y"), "2");
    EXPECT_EQ(ini.ReadString("A", "Z"), "3");
    EXPECT_EQ(ini.ReadString("A", "v"), "5");
    ini.WriteString("A", "n", "6");
    ini.WriteString("a", "Y", "7");
    EXPECT_EQ(ini.ReadString("A", "N"), "6");
    ini.EraseSection("B");
    EXPECT_FALSE(ini.SectionExists("b"));
    EXPECT_EQ(ini.ReadString("c", "Q"), "1");
    ini.WriteString("C", "q", "2");
    ini.WriteString("D", "k", "8");
    ini.WriteString("d", "K", "9");
    EXPECT_EQ(ini.Keys("A"), QStringList({"y", "z", "v", "n"}));
    EXPECT_EQ(ini.Sections(), QStringList({"A", "C", "D"}));
    EXPECT_EQ(ini.Text(), "[A]\r\ny=7\r\nz=3\r\nv=5\r\n\r\nx=9\r\nn=6\r\n[C]\r\nq=2\r\n[D]\r\nk=9\r\n");

    // One name asked again and again while its section comes, moves, goes and comes back.
    EXPECT_EQ(ini.ReadString("E", "k", "none"), "none");
    ini.WriteString("E", "k", "1");
    EXPECT_EQ(ini.ReadString("E", "k", "none"), "1");
    EXPECT_EQ(ini.ReadString("e", "K", "none"), "1");
    ini.EraseSection("A");
    EXPECT_EQ(ini.ReadString("E", "k", "none"), "1");
    EXPECT_EQ(ini.ReadString("C", "q"), "2");
    ini.EraseSection("E");
    EXPECT_EQ(ini.ReadString("E", "k", "none"), "none");
    ini.SetText("[E]\r\nk=2\r\n");
    EXPECT_EQ(ini.ReadString("E", "k", "none"), "2");
    EXPECT_EQ(ini.ReadString("C", "q", "none"), "none");
}

} // namespace
