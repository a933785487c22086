/*
 * Exercises TConfig, which reads settings from an ini file and account codes from the registry
 * store, and writes the settings back. The fixture gives each test a temporary home, a fixed clock
 * and an emptied store, since several defaults derive from the current time. Tests plant file
 * bytes or registry values, call Load, then look at the fields, the saved file and the collected
 * problems. Problems are kept in the config while no ErrorLog exists and go to the log once it
 * does, so the order of creating the two matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Sjis.h"
#include "platform/UserProtect.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// Defaults are computed from this moment: one month back is 20240401093015, seven days back
// 20240424093015, and the day before is 30 April, across a month boundary.
const QDateTime kNow(QDate(2024, 5, 1), QTime(9, 30, 15));

// config_ is built in SetUp and not loaded, so a test can plant its file and registry values
// first.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.IsValid());
        Clock::SetNow(kNow);
        TestSupport::ResetDialogs();
        // Account values are kept in this user-scope store; without the clear, slots set by one
        // test could turn up in the next.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Hanarei", "Hanarei").clear();
        // Comes after the clock is set, because the constructor already derives DefaultLatestDate
        // from the current time.
        config_ = std::make_unique<TConfig>();
    }
    void TearDown() override {
        // Deleting a null pointer does nothing, so tests without a log need no special case. The
        // reset to null matters: a config in a later test queues its problems only while there is
        // no log.
        delete ErrorLog;
        ErrorLog = nullptr;
        Clock::SetNow(QDateTime());
    }
    // A file that cannot be opened reads as empty bytes, so the caller's comparison is what fails.
    QByteArray ReadIni() const {
        QFile f(config_->IniFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole file. It is opened without text mode, so the CR LF pairs in the callers'
    // literals arrive as written. A failed ASSERT_TRUE leaves this helper only, not the test that
    // called it.
    void WriteIni(const QByteArray &bytes) const {
        QFile f(config_->IniFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Stores the text as given; a caller that wants it protected passes it through Protected
    // first.
    static void SetRegistry(const QString &name, const QString &value) { ASSERT_TRUE(Registry::WriteString(name, value)); }
    // Joining with CommaText keeps an item with a blank or comma in it, such as "pa ss,word", in
    // one piece. The check is an EXPECT because a fatal assertion cannot be used in a function
    // that returns a value.
    static QString Protected(const QStringList &items) {
        QString out;
        EXPECT_TRUE(UserProtect::Protect(CommaText::Join(items), &out));
        return out;
    }
    // Message and detail become one text, so a single search covers both, also when a test makes
    // sure that a secret appears in neither.
    QStringList ProblemTexts() {
        QStringList out;
        for (const TConfigProblem &p : config_->TakeProblems())
            out << p.Message + " | " + p.Detail;
        return out;
    }

    // Declared before config_, and therefore destroyed after it: the folder outlives the config
    // that points into it.
    TestSupport::TTempHome home_;
    std::unique_ptr<TConfig> config_;
};

// Shows the state before any Load: the paths and DefaultLatestDate are set, while LogOutput and
// MemoryWinCount are still false and 0. Load turns those into true and 5 when the file does not
// say otherwise.
TEST_F(ConfigTest, FoldersAndCreationState) {
    EXPECT_EQ(config_->AppDir, home_.AppDir());
    EXPECT_EQ(config_->DbDir, home_.AppDir() + "/db/");
    EXPECT_EQ(config_->TolvaSettingFile, home_.AppDir() + "/tolvasetting.ini");
    EXPECT_EQ(config_->DefaultLatestDate, "20240401093015");
    EXPECT_FALSE(config_->LogOutput);
    EXPECT_EQ(config_->MemoryWinCount, 0);
    EXPECT_TRUE(config_->PassedIpatCodes.IsEmpty());
}

TEST_F(ConfigTest, MissingFileGivesDefaultsAndTheFirstSaveWritesEveryKeyInOrder) {
    // No file exists yet. That is an ordinary first start, so neither a problem nor a message box
    // may result.
    config_->Load();
    EXPECT_TRUE(ProblemTexts().isEmpty());
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    EXPECT_TRUE(config_->LogOutput);
    EXPECT_EQ(config_->LogHozonKikan, 7);
    EXPECT_EQ(config_->SokuhoDataHozonKikan, 14);
    EXPECT_EQ(config_->SeisekiKSHonFukuritsu, "25.0");
    EXPECT_TRUE(config_->SeisekiCHRuiFukuritsuCheck);
    EXPECT_EQ(config_->NarDataUse, 1);
    EXPECT_EQ(config_->DownloadWaitLimit, 3600);
    // The time stamps start seven days back, 1 May less 7 days being 24 April, whereas LatestDate
    // below starts a month back.
    EXPECT_EQ(config_->TOKU, "20240424093015");
    EXPECT_EQ(config_->YSCHNV, "20240424093015");
    // Colours are held blue-green-red: 0x0099FF is blue 00, green 99 and red FF, an orange.
    EXPECT_EQ(config_->WakuColor7, 0x99FF);
    EXPECT_EQ(config_->FormMainWidth, 1024);
    EXPECT_EQ(config_->DenmaTimerAutoHun, 10);
    EXPECT_EQ(config_->NaviHaibunTekichuRitsuKubun, 2);
    EXPECT_EQ(config_->ColShushiKanriDetailBetShushi, 85);
    EXPECT_EQ(config_->ShushiKanriRaceHeight, 168);
    EXPECT_EQ(config_->LatestDate, "20240401093015");
    EXPECT_TRUE(config_->AutoZandakaKanri);
    // The day before the clock's date, so an update made today already counts as a new day.
    EXPECT_EQ(config_->IpatLatestKanriDate, QDate(2024, 4, 30));
    EXPECT_EQ(config_->NARLatestKanriDate, QDate(2024, 4, 30));

    ASSERT_TRUE(config_->Save());
    TIniFile ini(config_->IniFileName());
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.Sections(), (QStringList{"System", "CurrentInformation", "CustomSetting", "ColWidths", "Ipat", "NAR", "WebAddress"}));
    const QStringList system = ini.Keys("System");
    ASSERT_EQ(system.size(), 24);
    EXPECT_EQ(system.first(), "LogOutput");
    EXPECT_EQ(system.last(), "DownloadWaitLimit");
    const QStringList current = ini.Keys("CurrentInformation");
    // The sum follows the two groups in the key order: YSCHNV at index 10 closes the first 11 keys
    // and FormMainTop at index 11 opens the other 14. A key put between them moves both.
    ASSERT_EQ(current.size(), 11 + 14);
    EXPECT_EQ(current[10], "YSCHNV");
    EXPECT_EQ(current[11], "FormMainTop");
    const QStringList custom = ini.Keys("CustomSetting");
    // 44 keys in three groups; index 16 is the first of the second group and LatestDate ends the
    // third.
    ASSERT_EQ(custom.size(), 16 + 26 + 2);
    EXPECT_EQ(custom.first(), "WakuColor1");
    EXPECT_EQ(custom[16], "DenmaFukuImageVisible");
    EXPECT_EQ(custom.last(), "LatestDate");
    EXPECT_EQ(ini.Keys("ColWidths").size(), 12);
    EXPECT_EQ(ini.Keys("Ipat").size(), 8);
    EXPECT_EQ(ini.Keys("NAR").size(), 7);
    EXPECT_EQ(ini.ReadString("WebAddress", "TweetIntentUrl"), "https://twitter.com/intent/tweet");
    EXPECT_EQ(ini.ReadString("WebAddress", "JRAUrl"), "https://www.jra.go.jp/");
    EXPECT_EQ(ini.ReadString("WebAddress", "NARVANUrl"), "https://www.keiba.go.jp/members/chihou/");
    EXPECT_EQ(ini.ReadString("WebAddress", "SupportUrl"), "README.md");
    EXPECT_EQ(ini.ReadString("Ipat", "IpatLatestKanriDate"), "2024/04/30");
    EXPECT_EQ(ini.ReadString("System", "AutoDelete"), "1");
    // Compares raw bytes as well, since reading through TIniFile would not show the line ends or
    // stray bytes before the first section.
    EXPECT_TRUE(ReadIni().startsWith("[System]\r\nLogOutput=1\r\nAutoDelete=1\r\nLogHozonKikan=7\r\n"));
}

// Every key of a saved file changed away from its default: load and save give the
// changed file back byte for byte, so every key is read into its field and written
// from it.
TEST_F(ConfigTest, RoundTripOfEveryKeyAwayFromItsDefault) {
    config_->Load();
    ASSERT_TRUE(config_->Save());
    TIniFile ini(config_->IniFileName());
    ASSERT_TRUE(ini.Load());
    // Counts the keys visited, so that an empty or partly read file cannot let the comparison at
    // the end succeed by itself.
    int changed = 0;
    for (const QString &section : ini.Sections()) {
        for (const QString &key : ini.Keys(section)) {
            const QString v = ini.ReadString(section, key);
            QString next;
            bool isNumber = false;
            const qint64 n = v.toLongLong(&isNumber);
            // A 1 has to become 0: in a boolean field 2 would load as true and be saved as 1
            // again. A 0 becomes 1, and other numbers grow by one, 7 to 8 for instance. Stamps of
            // 14 digits are replaced whole, as adding one need not give a valid time. Other text,
            // "25.0" included, gets the key's name appended, so two text keys mixed up with each
            // other would show.
            if (QDate::fromString(v, "yyyy/MM/dd").isValid())
                next = "2023/12/31";
            else if (isNumber && v.size() == 14)
                next = "20231231235959"; // a time stamp
            else if (isNumber)
                next = QString::number(n == 0 ? 1 : n == 1 ? 0 : n + 1);
            else
                next = v + U("値") + key;
            ini.WriteString(section, key, next);
            ++changed;
        }
    }
    // One summand per section in file order, 126 in all. A new setting has to be counted here as
    // well as in the test of the first save.
    ASSERT_EQ(changed, 24 + 25 + 44 + 12 + 8 + 7 + 6);
    ASSERT_TRUE(ini.Save());
    const QByteArray changedFile = ReadIni();

    // A second object holds nothing from the first load, so the values it saves can only have come
    // through the changed file.
    TConfig again;
    again.Load();
    EXPECT_TRUE(again.TakeProblems().isEmpty());
    EXPECT_FALSE(again.LogOutput);
    EXPECT_EQ(again.LogHozonKikan, 8);
    EXPECT_EQ(again.RCOV, "20231231235959");
    // The default blue 0xFF0000 plus one, from the number rule in the loop.
    EXPECT_EQ(again.WakuColor4, 0xFF0001);
    EXPECT_FALSE(again.WakuFontWhite2);
    EXPECT_EQ(again.DenmaTimerAutoHun, 11);
    EXPECT_EQ(again.NaviJokenOdds2, U("値NaviJokenOdds2"));
    EXPECT_EQ(again.ColShushiKanriDetailKaime, 179);
    EXPECT_EQ(again.NARLatestKanriDate, QDate(2023, 12, 31));
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(ReadIni(), changedFile);
}

TEST_F(ConfigTest, UnknownKeysAndTheirOrderSurviveASave) {
    WriteIni("[Extra]\r\nMine=1\r\n[System]\r\nZzz=keep\r\nLogOutput=0\r\n");
    config_->Load();
    ASSERT_TRUE(config_->Save());
    TIniFile ini(config_->IniFileName());
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.Sections().first(), "Extra");
    EXPECT_EQ(ini.ReadString("Extra", "Mine"), "1");
    // Zzz keeps its place before LogOutput, and AutoDelete, which the file lacked, goes after the
    // keys already there.
    EXPECT_EQ(ini.Keys("System").mid(0, 3), (QStringList{"Zzz", "LogOutput", "AutoDelete"}));
    EXPECT_EQ(ini.ReadString("System", "LogOutput"), "0");
}

// A settings file of random bytes: the load says so, the keys take their defaults, and
// the save keeps every byte of it, adding the settings after it. A file with a few such
// lines among good keys names them and reads the keys.
TEST_F(ConfigTest, AFileThatIsNoSettingsIsLoggedAndItsBytesKept) {
    // 193 is odd, so the sequence runs through all 256 byte values before it repeats; 2000 bytes
    // contain each of them, zero included.
    QByteArray noise;
    for (int i = 0; i < 2000; ++i)
        noise += static_cast<char>((i * 193 + 71) % 256);
    // Without '[' and '=' no line can pass for a section or a key. Line ends are brought to LF and
    // then to CR LF, so that a save that works line by line can return the same bytes.
    noise.replace('[', '?').replace('=', '?').replace('\r', '\n');
    noise.replace("\n", "\r\n");
    WriteIni(noise + "\r\n");
    config_->Load();
    QStringList problems = ProblemTexts();
    // One problem stands for the whole file, not one for each line.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(U("設定ファイルを設定として読めません"))) << qPrintable(problems[0]);
    EXPECT_TRUE(problems[0].contains("Hanarei.ini"));
    EXPECT_EQ(config_->LogHozonKikan, 7);
    ASSERT_TRUE(config_->Save());
    EXPECT_TRUE(ReadIni().startsWith(noise + "\r\n[System]\r\nLogOutput=1\r\n"));

    WriteIni("[System]\r\nLogHozonKikan=9\r\n\x81\x20\x01junk\r\nUnknown=\xFF\r\n");
    config_->Load();
    problems = ProblemTexts();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(U("設定として読めない行があります"))) << qPrintable(problems[0]);
    EXPECT_TRUE(problems[0].contains(U("2 行（3, 4）"))) << qPrintable(problems[0]);
    EXPECT_EQ(config_->LogHozonKikan, 9);
    ASSERT_TRUE(config_->Save());
    // Unreadable lines stay where they were, and the keys missing from the section follow them.
    EXPECT_TRUE(ReadIni().startsWith("[System]\r\nLogHozonKikan=9\r\n\x81\x20\x01junk\r\nUnknown=\xFF\r\nLogOutput=1\r\n"));
}

struct BadValueCase {
    const char *name;
    const char *line; // in its section
    const char *section;
    // A predicate, because the fields under test have different types and one row checks
    // SokuhoKeepDays as well.
    std::function<bool(const TConfig &)> holds;
    bool complaint;
    bool box = false; // "SYSTEM-ERROR" / "設定ファイル読込エラー" shown
};

// Two reactions are told apart. Each value that cannot be taken as written leaves a problem, but
// only whole numbers outside a byte or word field, 300, -1 and 70000 here, also call for the
// message box. Text in a number field or a number beyond 32 bits is reported without a box.
TEST_F(ConfigTest, ABadValueTakesItsDefaultAndTheRestLoads) {
    TestSupport::ExpectMessages();
    // Retention days below 1 are raised to 1 and do not fall back to 7 or 14. An empty value
    // counts as missing: the default applies and nothing is reported. A leading $ marks
    // hexadecimal, so $00FF00 is 0xFF00, and a date may have single digits.
    const BadValueCase cases[] = {
        {"text for an int", "LogHozonKikan=abc", "System", [](const TConfig &c) { return c.LogHozonKikan == 7; }, true},
        {"byte beyond 255", "DenmaTimerAutoHun=300", "CustomSetting",
         [](const TConfig &c) { return c.DenmaTimerAutoHun == 10; }, true, true},
        {"negative byte", "NaviHaibunType=-1", "CustomSetting", [](const TConfig &c) { return c.NaviHaibunType == 0; }, true, true},
        {"word beyond 65535", "ColShushiKanriDetailKaime=70000", "ColWidths",
         [](const TConfig &c) { return c.ColShushiKanriDetailKaime == 178; }, true, true},
        {"int beyond 32 bits", "NarDataUse=99999999999", "System", [](const TConfig &c) { return c.NarDataUse == 1; }, true},
        {"text for a bool", "LogOutput=yes", "System", [](const TConfig &c) { return c.LogOutput; }, true},
        {"no date", "NARLatestKanriDate=2024/13/40", "NAR",
         [](const TConfig &c) { return c.NARLatestKanriDate == QDate(2024, 4, 30); }, true},
        {"zero retention", "LogHozonKikan=0", "System", [](const TConfig &c) { return c.LogHozonKikan == 1; }, true},
        {"negative retention", "SokuhoDataHozonKikan=-3", "System",
         [](const TConfig &c) { return c.SokuhoDataHozonKikan == 1 && c.SokuhoKeepDays() == 1; }, true},
        {"bool any non-zero", "AutoDelete=2", "System", [](const TConfig &c) { return c.AutoDelete; }, false},
        {"zero wins taken as it is", "MemoryWinCount=0", "System", [](const TConfig &c) { return c.MemoryWinCount == 0; },
         false},
        {"hexadecimal colour", "WakuColor1=$00FF00", "CustomSetting", [](const TConfig &c) { return c.WakuColor1 == 0xFF00; },
         false},
        {"empty number", "FormMainHeight=", "CurrentInformation",
         [](const TConfig &c) { return c.FormMainHeight == 740; }, false},
        {"single-digit date", "IpatLatestKanriDate=2024/5/1", "Ipat",
         [](const TConfig &c) { return c.IpatLatestKanriDate == QDate(2024, 5, 1); }, false},
    };
    // The leading 1 marks the slot active. Set once for all rows: the ActiveIpatSlot check in each
    // pass shows that the accounts load in spite of the bad key.
    SetRegistry("IPATCODE1", "1,main,AAAA1111,22223333,1234,5678");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Messages of the previous row would otherwise be counted again in this one.
        TestSupport::ResetDialogs();
        // The bad key stands before keys that must still load.
        WriteIni(QByteArray("[") + c.section + "]\r\n" + c.line +
                 "\r\n[CustomSetting]\r\nNaviHaibunTanka=500\r\n[NAR]\r\nNARLatestGendogaku=9000\r\n");
        TConfig config;
        config.Load();
        EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty()) << "the box waits until the log holds the complaint";
        // The first call shows the box if one is due and says whether it did. The second must
        // return false even though the problems have not been taken yet.
        EXPECT_EQ(config.ShowLoadError(), c.box);
        EXPECT_FALSE(config.ShowLoadError()) << "once";
        EXPECT_TRUE(c.holds(config));
        EXPECT_EQ(config.NaviHaibunTanka, 500);
        EXPECT_EQ(config.NARLatestGendogaku, 9000);
        EXPECT_EQ(config.ActiveIpatSlot, 1);
        const QList<TConfigProblem> problems = config.TakeProblems();
        EXPECT_EQ(problems.size(), c.complaint ? 1 : 0);
        if (c.complaint && !problems.isEmpty()) {
            // The part before '=' is the key, so for "LogHozonKikan=abc" the detail has to contain
            // "LogHozonKikan".
            EXPECT_TRUE(problems[0].Detail.contains(QString::fromLatin1(c.line).section('=', 0, 0)));
        }
        ASSERT_EQ(TestSupport::Dialogs().messages.size(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(TestSupport::Dialogs().messages[0].text, U("SYSTEM-ERROR\r\n設定ファイル読込エラー"));
            EXPECT_EQ(TestSupport::Dialogs().messages[0].icon, QMessageBox::Critical);
        }
    }
}

TEST_F(ConfigTest, AnUnreadableFileStillLoadsDefaultsAndTheAccounts) {
    TestSupport::ExpectMessages();
    // A folder can be opened neither for reading nor for writing, so this one step brings about
    // both the load error and the save error below.
    ASSERT_TRUE(QDir().mkpath(config_->IniFileName())); // a folder in its place
    // The accounts come from the registry and must load even though the settings file fails.
    SetRegistry("RAKUTENCODE1", Protected({"1", "r", "user01", "secret-pass", "4321"}));
    config_->Load();
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
    EXPECT_TRUE(config_->ShowLoadError());
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(TestSupport::Dialogs().messages[0].text, U("SYSTEM-ERROR\r\n設定ファイル読込エラー"));
    EXPECT_EQ(TestSupport::Dialogs().messages[0].icon, QMessageBox::Critical);
    // 5 is the default that Load assigns; before a Load the field is 0, so the defaults were
    // applied after the failure.
    EXPECT_EQ(config_->MemoryWinCount, 5);
    EXPECT_EQ(config_->ActiveRakutenCodes.UserId, "user01");
    EXPECT_EQ(ProblemTexts().size(), 1);

    TestSupport::ResetDialogs();
    // Save shows its box at once, unlike Load, whose box waits for ShowLoadError.
    EXPECT_FALSE(config_->Save());
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(TestSupport::Dialogs().messages[0].text, U("SYSTEM-ERROR\r\n設定ファイル書込エラー"));
}

TEST_F(ConfigTest, ComplaintsAfterTheLogExistsGoStraightToIt) {
    // Has to exist before Load, which then writes the complaint to it and leaves the queue empty.
    // TearDown deletes it.
    ErrorLog = new TErrorLog;
    ErrorLog->SaveOnFree = false;
    WriteIni("[System]\r\nMemoryWinCount=many\r\n");
    config_->Load();
    EXPECT_TRUE(config_->TakeProblems().isEmpty());
    ASSERT_EQ(ErrorLog->Lines.size(), 1);
    EXPECT_TRUE(ErrorLog->Lines[0].contains("MemoryWinCount=many"));
}

// --- account slots ------------------------------------------------------------------

struct SlotCase {
    const char *name;
    QList<QPair<QString, QString>> values; // name, stored text ("P:" = protect these items)
    // 0 means that no slot is active. Slots are numbered from 1 here, while the arrays IpatSlots
    // and RakutenSlots start at 0.
    quint8 activeIpat;
    QString activeInetId;
    QStringList ipatLabels; // slots 1 to 5
    quint8 activeRakuten;
    QString activeUserId;
};

// What follows "P:" is already comma text and is protected as it stands, quotes included, without
// the joining step of Protected.
QString Stored(const QString &spec) {
    if (!spec.startsWith("P:"))
        return spec;
    QString out;
    EXPECT_TRUE(UserProtect::Protect(spec.mid(2), &out));
    return out;
}

// An IPAT value has six items: active flag, label and four codes. A Rakuten value has five, with
// three codes. A value with fewer leaves its slot empty and inactive, even if its flag is 1, as
// IPATCODE2 with five items shows; surplus items are dropped. If two slots are marked, the higher
// number wins, so 1 and 4 give 4.
TEST_F(ConfigTest, AccountSlots) {
    const SlotCase cases[] = {
        {"no registry key", {}, 0, "", {"", "", "", "", ""}, 0, ""},
        {"plain and protected values",
         {{"IPATCODE1", "0,one,AAAA1111,11111111,1111,1111"}, {"IPATCODE3", "P:1,\"my three\",CCCC3333,33333333,3333,3333"},
          {"RAKUTENCODE2", "P:1,r2,user22,password22,2222"}},
         3, "CCCC3333", {"one", "", "my three", "", ""}, 2, "user22"},
        {"too few items skipped",
         {{"IPATCODE1", "1,one,AAAA1111,11111111,1111,1111"}, {"IPATCODE2", "1,two,BBBB2222,22222222,2222"},
          {"RAKUTENCODE1", "1,r1,user11,password11"}},
         1, "AAAA1111", {"one", "", "", "", ""}, 0, ""},
        {"two marked active: the higher one",
         {{"IPATCODE1", "1,one,AAAA1111,11111111,1111,1111"}, {"IPATCODE4", "P:1,four,DDDD4444,44444444,4444,4444"},
          {"RAKUTENCODE1", "1,r1,user11,password11,1111"}, {"RAKUTENCODE5", "1,r5,user55,password55,5555"}},
         4, "DDDD4444", {"one", "", "", "four", ""}, 5, "user55"},
        {"items beyond the six ignored", {{"IPATCODE5", "1,five,EEEE5555,55555555,5555,5555,extra"}}, 5, "EEEE5555",
         {"", "", "", "", "five"}, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Hanarei", "Hanarei").clear();
        for (const auto &[name, spec] : c.values)
            SetRegistry(name, Stored(spec));
        TConfig config;
        config.ActiveIpatSlot = 9; // cleared by the load
        config.Load();
        EXPECT_EQ(config.ActiveIpatSlot, c.activeIpat);
        EXPECT_EQ(config.ActiveIpatCodes.InetId, c.activeInetId);
        EXPECT_EQ(config.ActiveIpatCodes.IsEmpty(), c.activeIpat == 0);
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(config.IpatSlots[n].Label, c.ipatLabels[n]) << "slot " << n + 1;
        EXPECT_EQ(config.ActiveRakutenSlot, c.activeRakuten);
        EXPECT_EQ(config.ActiveRakutenCodes.UserId, c.activeUserId);
        EXPECT_TRUE(config.TakeProblems().isEmpty());
        // Every value is stored protected afterwards, with the same items.
        for (const auto &[name, spec] : c.values) {
            // This holds for the skipped values too: one with too few items fills no slot, yet is
            // replaced by its protected form with the text unchanged.
            const QString now = Registry::ReadString(name);
            EXPECT_TRUE(UserProtect::IsProtected(now)) << qPrintable(name);
            QString plain;
            ASSERT_TRUE(UserProtect::Unprotect(now, &plain));
            EXPECT_EQ(plain, spec.startsWith("P:") ? spec.mid(2) : spec);
        }
    }
}

// A slot deleted or cut short since the last reading is empty after the next one; its
// old label and codes are gone from memory.
TEST_F(ConfigTest, ReloadingEmptiesSlotsThatWereDeletedOrShortened) {
    // The same config_ is loaded twice on purpose of the check: leftovers can only show in an
    // object that has been filled before.
    SetRegistry("IPATCODE1", Protected({"1", "one", "AAAA1111", "11111111", "1111", "1111"}));
    SetRegistry("IPATCODE2", Protected({"0", "two", "BBBB2222", "22222222", "2222", "2222"}));
    SetRegistry("RAKUTENCODE3", Protected({"1", "r3", "user33", "password33", "3333"}));
    config_->Load();
    ASSERT_EQ(config_->IpatSlots[1].Label, "two");
    ASSERT_EQ(config_->RakutenSlots[2].Codes.UserId, "user33");

    // Three ways to lose a slot: the value is removed, cut to three of six items, or cut to two of
    // five. After each, label and codes must be empty.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Hanarei", "Hanarei").remove("IPATCODE1");
    SetRegistry("IPATCODE2", Protected({"0", "two", "BBBB2222"}));
    SetRegistry("RAKUTENCODE3", Protected({"1", "r3"}));
    config_->Load();
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n + 1);
        EXPECT_TRUE(config_->IpatSlots[n].Label.isEmpty());
        EXPECT_TRUE(config_->IpatSlots[n].Codes.IsEmpty());
        EXPECT_TRUE(config_->RakutenSlots[n].Label.isEmpty());
        EXPECT_TRUE(config_->RakutenSlots[n].Codes.UserId.isEmpty());
    }
    // Both active slots were among those lost, so the numbers have to return to 0 and not keep
    // pointing at an empty slot.
    EXPECT_EQ(config_->ActiveIpatSlot, 0);
    EXPECT_EQ(config_->ActiveRakutenSlot, 0);
}

TEST_F(ConfigTest, AccountValuesForTheDialogs) {
    const QStringList items{"1", "label one", "INET0001", "SUBS0001", "1234", "5678"};
    ASSERT_TRUE(TConfig::WriteAccountValue("IPATCODE1", items));
    EXPECT_TRUE(UserProtect::IsProtected(Registry::ReadString("IPATCODE1")));
    // The stored text must not show a code in the clear.
    EXPECT_FALSE(Registry::ReadString("IPATCODE1").contains("1234"));
    EXPECT_EQ(TConfig::ReadAccountValue("IPATCODE1"), items);
    EXPECT_TRUE(TConfig::ReadAccountValue("IPATCODE2").isEmpty());

    // A plain value written by hand into the store's file, unquoted.
    QFile store(home_.ConfigDir() + "/Hanarei/Hanarei.conf");
    // Appending to the file bypasses QSettings' own quoting. QSettings reads an unquoted value
    // with commas as a list of strings and not as one text, so the account value has to be put
    // together again.
    ASSERT_TRUE(store.open(QIODevice::Append));
    store.write("IPATCODE3=0,three,INET0003,SUBS0003,3333,3333\n");
    store.close();
    EXPECT_EQ(TConfig::ReadAccountValue("IPATCODE3").value(1), "three");

    // A quoted label with a blank stays one item: the codes after it keep their places,
    // also once the load has stored the value protected.
    ASSERT_TRUE(store.open(QIODevice::Append));
    store.write("IPATCODE4=1,\"my four\",INET0004,SUBS0004,4444,4545\n");
    store.close();
    const QStringList four{"1", "my four", "INET0004", "SUBS0004", "4444", "4545"};
    // Without care for the blank, "my four" would become two items and push each code one place
    // along. The same list is expected before and after the load.
    EXPECT_EQ(TConfig::ReadAccountValue("IPATCODE4"), four);
    TConfig config;
    config.Load();
    EXPECT_EQ(config.ActiveIpatSlot, 4);
    EXPECT_EQ(config.IpatSlots[3].Label, "my four");
    EXPECT_EQ(config.ActiveIpatCodes, (TIpatCodes{"INET0004", "SUBS0004", "4444", "4545"}));
    EXPECT_TRUE(UserProtect::IsProtected(Registry::ReadString("IPATCODE4")));
    EXPECT_EQ(TConfig::ReadAccountValue("IPATCODE4"), four);
}

TEST_F(ConfigTest, TheCodesOfTheActiveSlot) {
    SetRegistry("IPATCODE2", Protected({"1", "two", "INET0002", "SUBS0002", "9876", "5432"}));
    // The password contains a blank and a comma, either of which would split it if the items were
    // joined without quotes.
    SetRegistry("RAKUTENCODE1", Protected({"1", "r", "me@example.jp", "pa ss,word", "1357"}));
    config_->Load();
    EXPECT_EQ(config_->ActiveIpatCodes, (TIpatCodes{"INET0002", "SUBS0002", "9876", "5432"}));
    // The active codes equal those of the slot they come from; slot 2 is element 1.
    EXPECT_EQ(config_->IpatSlots[1].Codes, config_->ActiveIpatCodes);
    EXPECT_EQ(config_->ActiveRakutenCodes, (TRakutenCodes{"me@example.jp", "pa ss,word", "1357"}));
    EXPECT_EQ(config_->RakutenSlots[0].Label, "r");
}

TEST_F(ConfigTest, AWrongKeyFileGivesAnEmptySlotAndNoSecretInTheLog) {
    SetRegistry("IPATCODE1", Protected({"1", "one", "AAAA1111", "11111111", "9876", "5432"}));
    // Proves that the value is readable with the first key, so the failure after the change is due
    // to the key alone.
    config_->Load();
    ASSERT_EQ(config_->ActiveIpatSlot, 1);
    SetRegistry("IPATCODE2", "0,two,BBBB2222,22222222,2222,2222");
    // Another key in place of the user's.
    QFile key(UserProtect::KeyFile());
    // Replaces the key by 32 other bytes. IPATCODE1 was protected with the former one and can no
    // longer be read; IPATCODE2 is still plain text.
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write(QByteArray(32, 'x'));
    key.close();

    config_->Load();
    // Slot 1 was active in this same object, so its codes from the first load have to be cleared
    // and not left standing.
    EXPECT_EQ(config_->ActiveIpatSlot, 0);
    EXPECT_TRUE(config_->ActiveIpatCodes.IsEmpty());
    EXPECT_TRUE(config_->IpatSlots[0].Codes.IsEmpty());
    EXPECT_TRUE(config_->IpatSlots[0].Label.isEmpty());
    EXPECT_EQ(config_->IpatSlots[1].Label, "two"); // the plain one still loads
    const QStringList problems = ProblemTexts();
    ASSERT_EQ(problems.size(), 1);
    // The problem names the registry value that failed, which is enough to find it without quoting
    // its content.
    EXPECT_TRUE(problems[0].contains("IPATCODE1"));
    for (const QString &p : problems) {
        for (const char *secret : {"9876", "5432", "2222"})
            EXPECT_FALSE(p.contains(secret)) << qPrintable(p);
    }
}

// --- account changes --------------------------------------------------------------------

TEST_F(ConfigTest, IpatCodeChangeDeletesTheBridgeSessionOnce) {
    // Puts a session file in place so that each check starts with something to delete or to keep.
    auto writeCache = [&] {
        QFile f(config_->TolvaSettingFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Session]\r\n");
    };
    // PassedIpatCodes is still empty, so the first codes already count as a change.
    config_->ActiveIpatCodes = {"AAAA1111", "11111111", "1111", "2222"};
    writeCache();
    EXPECT_TRUE(config_->IsIpatCodeChanged());
    EXPECT_FALSE(QFile::exists(config_->TolvaSettingFile));
    EXPECT_EQ(config_->PassedIpatCodes, config_->ActiveIpatCodes);

    writeCache();
    // With unchanged codes the session file must survive.
    EXPECT_FALSE(config_->IsIpatCodeChanged());
    EXPECT_TRUE(QFile::exists(config_->TolvaSettingFile));

    // One differing code is enough. The call records the new codes, which is why the repeated call
    // below returns false.
    config_->ActiveIpatCodes.AnshoNo = "3333";
    EXPECT_TRUE(config_->IsIpatCodeChanged());
    EXPECT_FALSE(QFile::exists(config_->TolvaSettingFile));
    EXPECT_FALSE(config_->IsIpatCodeChanged()); // nothing to delete is no failure
}

TEST_F(ConfigTest, AnUndeletableSessionCacheIsNotReportedAsHandedOver) {
    config_->ActiveIpatCodes = {"AAAA1111", "11111111", "1111", "2222"};
    // A folder with content in place of the file cannot be removed as a file.
    ASSERT_TRUE(QDir().mkpath(config_->TolvaSettingFile + "/inside"));
    // FAIL is reached only if the call returns instead of throwing; another exception type is not
    // caught here and fails the test as well.
    try {
        config_->IsIpatCodeChanged();
        FAIL() << "no error";
    } catch (const TSessionCacheError &e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains("tolvasetting.ini"));
        // "1111" is also part of "11111111", so this one search covers two of the codes.
        EXPECT_FALSE(QString::fromStdString(e.what()).contains("1111"));
    }
    // The codes are recorded only after the deletion has worked. Otherwise the next call would see
    // no change and the old session would stay in use; here it reports the change again once the
    // obstacle is gone.
    EXPECT_TRUE(config_->PassedIpatCodes.IsEmpty());
    ASSERT_TRUE(QDir(config_->TolvaSettingFile).removeRecursively());
    EXPECT_TRUE(config_->IsIpatCodeChanged());
}

// Unlike the IPAT check, this one only compares. While no login is open the answer is false even
// for different codes; with an open login one differing code is enough.
TEST_F(ConfigTest, RakutenCodeChange) {
    struct Case { const char *name; bool open; TRakutenCodes login; bool changed; };
    const TRakutenCodes active{"user01", "password1", "1234"};
    const Case cases[] = {
        {"no login open, other codes", false, {"other", "x", "9"}, false},
        {"open, same codes", true, active, false},
        {"open, other password", true, {"user01", "password2", "1234"}, true},
        {"open, other PIN", true, {"user01", "password1", "9999"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        config_->ActiveRakutenCodes = active;
        config_->RakutenLoginOpen = c.open;
        config_->RakutenLoginCodes = c.login;
        EXPECT_EQ(config_->IsRakutenCodeChanged(), c.changed);
        EXPECT_EQ(config_->RakutenLoginCodes, c.login); // records nothing
    }
}

// --- figures, colours, stamps -----------------------------------------------------------

TEST_F(ConfigTest, UpdateNARLatestAddsUpWithinADay) {
    config_->Load();
    config_->NARLatestKaishiKingaku = 10000;
    // The first update falls on the day before, so that the next one has to begin a new day.
    Clock::SetNow(QDateTime(QDate(2024, 4, 30), QTime(15, 0)));
    config_->UpdateNARLatest(700, 4000, 3);
    EXPECT_EQ(config_->NARLatestKonyuKingaku, 700);

    Clock::SetNow(QDateTime(QDate(2024, 5, 1), QTime(10, 5)));
    // A new date starts the purchases from zero: 1000 and not 1700. The second call on the same
    // day adds up to 2000.
    config_->UpdateNARLatest(1000, 5000, 10);
    EXPECT_EQ(config_->NARLatestKonyuKingaku, 1000);
    config_->UpdateNARLatest(1000, 5000, 10);
    EXPECT_EQ(config_->NARLatestKonyuKingaku, 2000);
    // The limit is taken from the latest call, not summed like the purchases.
    EXPECT_EQ(config_->NARLatestGendogaku, 5000);
    // Payout is the limit less the starting amount plus the purchases: 5000 - 10000 + 2000 =
    // -3000. It may be negative.
    EXPECT_EQ(config_->NARLatestHaraimodoshiKingaku, 5000 - 10000 + 2000);
    EXPECT_EQ(config_->NARLatestKonyuKanouKensu, 10);
    EXPECT_EQ(config_->NARLatestUpdateTime, "05/01 10:05");
    EXPECT_EQ(config_->NARLatestKanriDate, QDate(2024, 5, 1));
    // Saved as well.
    TIniFile ini(config_->IniFileName());
    // No Save is called in this test; the update writes the file itself.
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString("NAR", "NARLatestKonyuKingaku"), "2000");
    EXPECT_EQ(ini.ReadString("NAR", "NARLatestKanriDate"), "2024/05/01");

    // An overflow changes nothing.
    config_->NARLatestKonyuKingaku = std::numeric_limits<int>::max();
    // The largest int plus 1 does not fit. The limit must still be 5000 and not 6000, so the sum
    // has to be checked before any field is assigned.
    EXPECT_THROW(config_->UpdateNARLatest(1, 6000, 1), std::overflow_error);
    EXPECT_EQ(config_->NARLatestGendogaku, 5000);
    EXPECT_EQ(config_->NARLatestKonyuKingaku, std::numeric_limits<int>::max());
}

TEST_F(ConfigTest, FrameColours) {
    config_->Load();
    // Black is 0 and white 0xFFFFFF: frames 2, 3, 4, 6 and 8 have white digits.
    const int font[8] = {0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF};
    for (int frame = 1; frame <= 8; ++frame)
        EXPECT_EQ(config_->GetWakuFontColor(frame), font[frame - 1]) << frame;
    EXPECT_EQ(config_->GetWakuColor(3), 0xFF); // red, stored blue-green-red
    EXPECT_EQ(config_->GetWakuColor(4), 0xFF0000); // blue
    // Frames count from 1 to 8; the numbers just outside throw and do not read past the colours.
    EXPECT_THROW(config_->GetWakuFontColor(0), std::out_of_range);
    EXPECT_THROW(config_->GetWakuFontColor(9), std::out_of_range);
}

// The JV and NV names are looked up separately: DIFF set through NV lands in DIFFNV and leaves
// DIFF empty. A name that a side does not know is ignored when set and read as empty, so TCOV
// given to NV must not reach the TCOV field.
TEST_F(ConfigTest, TimeStampsByName) {
    config_->SetJVLastTimestamp("RCOV", "20240501000000");
    config_->SetNVLastTimestamp("DIFF", "20240501111111");
    config_->SetNVLastTimestamp("TCOV", "x");
    config_->SetJVLastTimestamp("NONE", "x");
    EXPECT_EQ(config_->RCOV, "20240501000000");
    EXPECT_EQ(config_->DIFFNV, "20240501111111");
    EXPECT_EQ(config_->DIFF, "");
    EXPECT_EQ(config_->GetJVLastTimestamp("RCOV"), "20240501000000");
    EXPECT_EQ(config_->GetNVLastTimestamp("DIFF"), "20240501111111");
    EXPECT_EQ(config_->GetJVLastTimestamp("XXXX"), "");
    EXPECT_EQ(config_->GetNVLastTimestamp("TCOV"), "");
    EXPECT_TRUE(config_->TCOV.isEmpty());
}

} // namespace
