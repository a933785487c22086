// The local-racing import window over the scriptable component fake: what differs from the
// JRA window (the "DIFF" masters once a day, the local progress parts, the texts of the
// fault codes, the trial open by real time) and the Rakuten routines it offers.
#include <gtest/gtest.h>

#include <QFile>

#include "data/ClassConfig.h"
#include "data/FormNVLink.h"
#include "platform/datalink/NVLink.h"
#include "tests/platform/support/FakeLink.h"
#include "tests/data/support/RakutenBetLine.h"
#include "tests/data/support/RecordedProgress.h"
#include "tests/data/support/TablesFixture.h"
#include "tests/support/DialogRecorder.h"

using namespace TablesTest;

namespace {

// The from-time of the master import at 10:00 on the fixture's day.
const QString kYesterdayNow = QStringLiteral("20240601100000");
constexpr int kCourse = 44; // a local racecourse

QByteArray NK(const QByteArray &code) { return Master("NK", '1', "20240601", code); }
QByteArray NC(const QByteArray &code) { return Master("NC", '1', "20240601", code); }
QByteArray RA(int race) { return Race("RA", '2', Ymd(kToday), Ymd(kToday), kCourse, race); }
QByteArray HR(int race) { return Odds("HR", Ymd(kToday), Ymd(kToday), kCourse, race); }
QByteArray O1(int race) { return Odds("O1", Ymd(kToday), Ymd(kToday), kCourse, race); }
// A record of a type that the import has no writer for, used to break up a file of good records.
QByteArray Unknown() { return TRecordBuilder("ZZ", 100).Head('1', Ymd(kToday)).Build(); }

// Runs the import window on a scripted component. Tests queue files, real-time data and fault
// codes in fake_, call the window, then check the calls it made, its memo lines, the error log,
// the stored records and the stamps in Config. fake_ is declared before form_, so it outlives the
// window that uses its component.
class NVLinkTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Config = new TConfig;
        // A known old stamp: a test that expects the stamp to stay compares with this value, and a
        // finished import must replace it.
        Config->DIFFNV = QStringLiteral("20240520000000");
        form_ = std::make_unique<TfrmNVLink>(Store(), nullptr, fake_.CreateNVLink());
        form_->SetPollInterval(0);
        // Drops whatever creating the window called, so a test's call list starts with its own
        // calls.
        fake_.ClearCalls();
    }
    void TearDown() override {
        // The window goes first, because it was given a bare pointer to progress_ and works with
        // Config; both must still exist while it is destroyed.
        form_.reset();
        progress_.reset();
        delete Config;
        Config = nullptr;
        Fixture::TearDown();
    }

    // The opens in the order they were made, stored and real-time together, with their arguments.
    // Tests use it to check what was fetched, from which time and in which order.
    QStringList Opens() const {
        QStringList opens;
        for (const QString &call : fake_.Calls()) {
            if (call.startsWith("NVOpen(") || call.startsWith("NVRTOpen("))
                opens << call;
        }
        return opens;
    }
    bool InLog(const QString &text) const { return Logged(text); }
    bool InMemo(const QString &line) const { return form_->LogLines().contains(line); }
    // Counts log entries, not occurrences: an entry that holds the text twice counts once.
    int LogCount(const QString &text) const {
        int n = 0;
        for (const QString &line : ErrorLog->Lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    // progress_ keeps the ownership, so a test that drops it early must first call
    // SetProgress(nullptr).
    void ShowProgress() {
        progress_ = std::make_unique<TestSupport::TRecordedProgress>();
        form_->SetProgress(progress_.get());
    }
    // A day of local racing for the real-time fetches of ImportLatestData.
    void AddRaceDay(const QString &day) {
        fake_.AddRealTime("0B15", day, {RA(1), RA(2)});
        fake_.AddRealTime("0B11", day, {Quick("WH", kCourse, 1)});
        fake_.AddRealTime("0B14", day, {Quick("WE", kCourse, 0)});
    }

    TestSupport::TFakeLink fake_;
    std::unique_ptr<TfrmNVLink> form_;
    std::unique_ptr<TestSupport::TRecordedProgress> progress_;
};

// ---- Stored data -----------------------------------------------------------------------------

TEST_F(NVLinkTest, DiffImportStoresTheMastersAndMovesTheLocalGauge) {
    fake_.AddFile("DIFF", "20240601120000", "NK", {NK("00001"), NK("00002")});
    // A type that the stored import does not take. It sits between two good files to show that
    // skipping it neither stops the import nor makes it fail.
    fake_.AddFile("DIFF", "20240601130000", "WH", {TRecordBuilder("WH", 2500).Head('1', Ymd(kToday)).Build()});
    fake_.AddFile("DIFF", "20240601140000", "NC", {NC("01001")});
    ShowProgress();
    const QString jraLabel = progress_->jra.master;

    EXPECT_EQ(form_->ImportNVData("DIFF", kYesterdayNow, 3), 0);
    EXPECT_EQ(Opens(), QStringList{"NVOpen(DIFF,20240601100000,3)"});
    EXPECT_EQ(Store().NK().Count(), 2);
    EXPECT_EQ(Store().NC().Count(), 1);
    EXPECT_TRUE(InMemo("> 20240601130000_WH.txt (WH) スキップ"));
    // The stamp becomes the time of the last file, 14:00, not the from-time of the open.
    EXPECT_EQ(Config->DIFFNV, "20240601140000");
    EXPECT_EQ(Config->DIFF, "") << "the JRA stamp of the same name stays";
    // The local-racing parts of the progress window: the label and the gauge, which follows
    // every finished and skipped file in units of 1024.
    EXPECT_EQ(progress_->local.master, "ダウンロード終了");
    EXPECT_EQ(progress_->jra.master, jraLabel);
    // The skipped file counts in full: its 2500 bytes and the two-byte line end make 2502. The sum
    // is divided once at the end, so the expected gauge is the whole total rounded down, not a sum
    // of rounded files.
    const qint64 bytes = 2 * NK("00001").size() + 2502 + NC("01001").size();
    EXPECT_EQ(progress_->local.gauge, bytes / 1024);
    EXPECT_GT(progress_->local.gauge, 0);
    // Before and after the open, and again before and after the read.
    EXPECT_EQ(LogCount("ImportNVData　ExecNVReadChikuseki前"), 2);
    EXPECT_EQ(LogCount("ImportNVData　ExecNVReadChikuseki後"), 2);
}

// The window with the time-stamp step in reach.
class TStampForm : public TfrmNVLink {
public:
    using TfrmNVLink::TfrmNVLink;
    // Sets the last file's time by hand and runs the stamp step alone, which makes it possible to
    // test an open that names no last file.
    void Stamp(const QString &lastFile, const QString &from) {
        FLastFileTimestamp = lastFile;
        StoreTimestamp(QStringLiteral("DIFF"), from);
    }
};

TEST_F(NVLinkTest, AnOpenThatNamesNoLastFileStoresTheFromTime) {
    TStampForm form(Store(), nullptr, fake_.CreateNVLink());
    // Without a last file the from-time is stored, so the next import goes on from there; when a
    // last file is named, its time wins, as the second call shows.
    form.Stamp(QString(), kYesterdayNow);
    EXPECT_EQ(Config->DIFFNV, kYesterdayNow);
    form.Stamp("20240601120000", kYesterdayNow);
    EXPECT_EQ(Config->DIFFNV, "20240601120000");
}

TEST_F(NVLinkTest, AReadOfAFileStillDownloadingEndsTheImportAndKeepsTheStamp) {
    fake_.AddFile("DIFF", "20240601120000", "NK", {NK("00001"), NK("00002")});
    fake_.Answer("NVRead", -3, 2);

    // The code changes on its way up: NVRead answers -3, the import turns that into -900, and
    // ImportLatestData logs the -900 and leaves both the stamp and the import day alone. The
    // real-time fetches still run after the failed masters.
    form_->ImportLatestData();
    EXPECT_TRUE(InMemo("DBに反映されなかったデータがあります"));
    EXPECT_TRUE(InMemo("読込処理エラーコード = -3"));
    EXPECT_TRUE(InMemo("> 20240601120000_NK.txt エラー-3"));
    EXPECT_TRUE(InLog("ExecNVReadChikuseki#NVRead()でエラー発生：NVReadエラー。ファイルダウンロード中。"
                      "少し待ってから再開してください。 （-3）"));
    EXPECT_TRUE(InLog("ImportLatestDataのImportNVDataでエラー：-900"));
    EXPECT_EQ(Config->DIFFNV, "20240520000000");
    EXPECT_EQ(Config->NVMasterImportDay, "") << "the next refresh tries again";
    EXPECT_EQ(fake_.CallCount("NVClose"), 4); // the import and the three real-time opens
}

TEST_F(NVLinkTest, OpenFailures) {
    // A reported fault: traced with the texts of the open.
    fake_.Answer("NVOpen", -504, 1);
    EXPECT_EQ(form_->ImportNVData("DIFF", kYesterdayNow, 3), -905);
    EXPECT_TRUE(InLog("NVLink - NVOpen実行結果(DIFF)：サーバメンテナンス中 （-504）／FromTime：20240601100000／Option：3"));
    EXPECT_TRUE(InMemo("処理を中止します"));

    // The open raised: -999, and no second initialisation.
    fake_.ThrowAt("NVOpen", 1);
    // Restarts the count, so that the single NVInit checked below belongs to this import alone. A
    // trial open that raises initialises a second time; a stored open does not.
    fake_.ClearCalls();
    EXPECT_EQ(form_->ImportNVData("DIFF", kYesterdayNow, 3), -999);
    EXPECT_TRUE(InLog("蓄積系ダウンロード　例外発生：リターンコード：0"));
    EXPECT_TRUE(InMemo("> 蓄積系ダウンロード　例外発生：0"));
    EXPECT_EQ(fake_.CallCount("NVInit"), 1);

    // A download that never ends gives up after the limit with the download-failed code.
    fake_.AddFile("DIFF", "20240601120000", "NK", {NK("00001")}, false);
    // The downloaded count stays at 0, so the limit is what ends the wait. The memo shows -502,
    // while the caller gets -905, the same result as for a reported fault of the open.
    fake_.Answer("QueryDownloadedCount", 0);
    form_->SetPollInterval(1);
    form_->SetDownloadLimit(3);
    EXPECT_EQ(form_->ImportNVData("DIFF", kYesterdayNow, 3), -905);
    EXPECT_TRUE(InMemo("> ダウンロード・エラー：ダウンロード失敗 （-502）"));
    // None of the three failures has moved the stamp.
    EXPECT_EQ(Config->DIFFNV, "20240520000000");
}

// A master file whose jockeys are followed by trainers stores both: every record goes to
// the writer of its own type.
TEST_F(NVLinkTest, AMasterFileOfJockeysThenTrainersStoresBoth) {
    // The file is named after NK, and the last jockey comes after the trainers, so the writer has
    // to be chosen anew for each record and not once for the file.
    fake_.AddFile("DIFF", "20240601120000", "NK", {NK("00001"), NK("00002"), NC("01001"), NC("01002"), NK("00003")});

    EXPECT_EQ(form_->ImportNVData("DIFF", kYesterdayNow, 3), 0);
    EXPECT_EQ(Store().NK().Count(), 3);
    EXPECT_EQ(Store().NC().Count(), 2);
    // Looks inside a stored trainer record, since a count alone would not show that its content
    // arrived intact.
    EXPECT_EQ(Store().NC().Get("01002").mid(41, 2), "v1");
    EXPECT_EQ(Config->DIFFNV, "20240601120000");
    // The memo counts the records of the file whatever their type: 3 jockeys and 2 trainers make
    // 5.
    EXPECT_TRUE(InMemo("> 20240601120000_NK.txt 5件"));
}

TEST_F(NVLinkTest, AnUnknownRecordInTheMiddleOfAFileIsLeftOutAndTheRestIsRead) {
    // The unknown record is third of four, so HR(3) shows that reading goes on within the file,
    // and the NK file shows that it goes on to the next one.
    fake_.AddFile("DIFF", "20240601120000", "HR", {HR(1), HR(2), Unknown(), HR(3)});
    fake_.AddFile("DIFF", "20240601130000", "NK", {NK("00001")});

    // One record left out is enough for the result to be -900, although everything else was
    // stored.
    EXPECT_EQ(form_->ImportNVData("DIFF", kYesterdayNow, 3), -900);
    EXPECT_TRUE(InMemo("> 20240601120000_HR.txt 3件目 (ZZ) ファイルのレコード種別と異なるため取り込みません"));
    EXPECT_TRUE(InLog("レコードを取り込めません：20240601120000_HR.txt 3件目 レコード種別 ZZ"));
    // Local payouts have their own folder; the JRA file of the same name must not appear.
    EXPECT_EQ(Lines(Path("db/NAR/HR.DAT")).size(), 3);
    EXPECT_FALSE(QFile::exists(Path("db/JRA/HR.DAT")));
    EXPECT_EQ(Store().NK().Count(), 1);
    EXPECT_EQ(Config->DIFFNV, "20240520000000") << "the stamp stays for the next import";
}

// ---- Latest data ----------------------------------------------------------------------------

TEST_F(NVLinkTest, LatestDataTakesTheMastersOnceADay) {
    fake_.AddFile("DIFF", "20240601120000", "NK", {NK("00001")});
    AddRaceDay("20240602");
    ShowProgress();

    // The from-time is the clock less one day, so 10:00 on 2 June asks for files from 10:00 on 1
    // June. The masters come first, then race data, weights and weather.
    form_->ImportLatestData();
    EXPECT_EQ(Opens(), (QStringList{"NVOpen(DIFF,20240601100000,3)", "NVRTOpen(0B15,20240602)",
                                    "NVRTOpen(0B11,20240602)", "NVRTOpen(0B14,20240602)"}));
    EXPECT_EQ(Config->NVMasterImportDay, "20240602");
    EXPECT_EQ(Config->DIFFNV, "20240601120000");
    EXPECT_EQ(Store().RA().Count(), 2);
    EXPECT_TRUE(QFile::exists(Path("Sokuho/20240602/WH4401.dat")));
    EXPECT_EQ(progress_->local.race, "本日のレース情報を取得できました。");
    EXPECT_TRUE(InLog("地方競馬　マスタ系インポート前"));
    EXPECT_TRUE(InLog("地方競馬のレースデータインポート 終了"));

    // The same day again: no masters.
    fake_.ClearCalls();
    // NVMasterImportDay already holds today's date, which is what keeps the masters out; the
    // real-time data is fetched on every refresh.
    form_->ImportLatestData();
    EXPECT_EQ(Opens(), (QStringList{"NVRTOpen(0B15,20240602)", "NVRTOpen(0B11,20240602)", "NVRTOpen(0B14,20240602)"}));

    // A refresh on the next day, with no progress window: the masters again, from the new
    // day's yesterday, and the new stamp stored.
    form_->SetProgress(nullptr);
    // The window has let go of its pointer by now; in the other order it would be left pointing at
    // a destroyed object.
    progress_.reset();
    // At 9:30 on 3 June the from-time becomes 20240602093000. The NK file of 1 June is older than
    // that, and the NC file added next is newer.
    Clock::SetNow(QDateTime(kToday.addDays(1), QTime(9, 30)));
    fake_.AddFile("DIFF", "20240602200000", "NC", {NC("01001")});
    AddRaceDay("20240603");
    fake_.ClearCalls();
    form_->ImportLatestData();
    EXPECT_EQ(Opens().value(0), "NVOpen(DIFF,20240602093000,3)");
    EXPECT_EQ(Config->NVMasterImportDay, "20240603");
    EXPECT_EQ(Config->DIFFNV, "20240602200000");
    EXPECT_EQ(Store().NC().Count(), 1);
}

TEST_F(NVLinkTest, NoNewMasterDataCountsAsDoneForTheDay) {
    // No file newer than the from-time: the open answers -1.
    fake_.AddFile("DIFF", "20240501000000", "NK", {NK("00001")});
    // The from-time is 1 June and the file dates from 1 May. An answer of -1 counts as success, so
    // the day is marked as done, but no file was read and the stamp keeps its old value.
    form_->ImportLatestData();
    EXPECT_TRUE(InMemo("新規データはありません"));
    EXPECT_EQ(Config->NVMasterImportDay, "20240602");
    EXPECT_EQ(Config->DIFFNV, "20240520000000");
    EXPECT_EQ(Store().NK().Count(), 0);
}

TEST_F(NVLinkTest, AFailedRaceInformationFetchIsTraced) {
    // The fault is tied to 0B15. The other two opens fail as well, simply because no data was
    // added for them.
    fake_.Answer("NVRTOpen", -502, 0, "0B15");
    ShowProgress();
    form_->ImportLatestData();
    EXPECT_TRUE(InLog("地方速報レース情報(成績確定後）取得エラー"));
    EXPECT_TRUE(InLog("ImportLatestDataのRequestSokuhoInfoRaceでエラー：-900"));
    // Nothing buffered either: a day without racing.
    EXPECT_TRUE(InLog("ImportLatestDataのRequestSokuhoInfoでエラー：-900"));
    EXPECT_EQ(progress_->local.race, "本日のレース情報を取得できませんでした。");
}

// A record of a type local racing does not handle ("TC") inside a quick-data file skips the
// rest of that file; the fetch goes on, and the day's files are written from what came.
TEST_F(NVLinkTest, AnUnhandledQuickRecordSkipsTheRestOfItsFileAndTheDayIsWritten) {
    // Placed second of three, so the weights of race 1 are kept and those of race 3, behind it,
    // are lost with the rest of the file.
    const QByteArray tc = TRecordBuilder("TC", 60).Head('1', Ymd(kToday)).Race(Ymd(kToday), kCourse, 2).Build();
    fake_.AddRealTime("0B11", "20240602", {Quick("WH", kCourse, 1), tc, Quick("WH", kCourse, 3)});
    fake_.AddRealTime("0B14", "20240602", {Quick("WE", kCourse, 0), Quick("AV", kCourse, 1), Quick("JC", kCourse, 1)});

    // A skipped file does not count as an error here: the result is 0 and no fetch error is
    // logged.
    EXPECT_EQ(form_->RequestSokuhoInfo(kToday), 0);
    EXPECT_TRUE(QFile::exists(Path("Sokuho/20240602/WH4401.dat")));
    EXPECT_FALSE(QFile::exists(Path("Sokuho/20240602/WH4403.dat"))) << "the rest of the file is skipped";
    // The file names are the type, the two-digit course and the two-digit race, as in AV4401; WE
    // applies to the whole course and has no race number.
    for (const char *file : {"WE44.dat", "AV4401.dat", "JC4401.dat"})
        EXPECT_TRUE(QFile::exists(Path("Sokuho/20240602/") + file)) << file;
    EXPECT_TRUE(InMemo("> 20240602.txt (TC) スキップ"));
    EXPECT_TRUE(InLog("未対応のレコード種別のためファイルの残りをスキップ：20240602.txt 2件目 (TC)"));
    EXPECT_FALSE(InLog("速報馬体重取得エラー"));
    // The skip ends the 0B11 file alone; the 0B14 file is read to its end.
    EXPECT_EQ(fake_.CallCount("SkipFile"), 1);
}

// A record its writer refuses (a line break inside it) is left out and logged; the fetch's
// other records still make their files.
TEST_F(NVLinkTest, AMalformedQuickRecordCostsOnlyItself) {
    TestSupport::ExpectMessages(); // the writer's error entry
    QByteArray cut = Quick("AV", kCourse, 2);
    // Overwrites one byte, so the record keeps its type and length and it is the content that the
    // writer refuses.
    cut[45] = '\n';
    fake_.AddRealTime("0B11", "20240602", {Quick("WH", kCourse, 1), Quick("WH", kCourse, 2)});
    fake_.AddRealTime("0B14", "20240602", {Quick("WE", kCourse, 0), cut, Quick("AV", kCourse, 3)});

    // Unlike a bad record in a stored import, which gives -900, this one leaves the result at 0;
    // the memo and the log are where the loss shows.
    EXPECT_EQ(form_->RequestSokuhoInfo(kToday), 0);
    for (const char *file : {"WH4401.dat", "WH4402.dat", "WE44.dat", "AV4403.dat"})
        EXPECT_TRUE(QFile::exists(Path("Sokuho/20240602/") + file)) << file;
    EXPECT_FALSE(QFile::exists(Path("Sokuho/20240602/AV4402.dat")));
    EXPECT_TRUE(InMemo("> 20240602.txt 2件目 (AV) エラーのため取り込みません（コード -900）"));
    EXPECT_TRUE(InMemo("> 取り込めなかったレコード 1件"));
    EXPECT_TRUE(Logged("ClassTablesNV - ReflectSokuhoRecord"));
}

TEST_F(NVLinkTest, QuickOddsOfALocalRace) {
    TestSupport::ExpectMessages();
    // The key is the day, the course and the race in two digits: 20240602, 44 and 03.
    fake_.AddRealTime("0B30", "202406024403", {O1(3)});
    EXPECT_EQ(form_->RequestSokuhoOdds("44", 3, kToday), 0);
    EXPECT_EQ(Opens(), QStringList{"NVRTOpen(0B30,202406024403)"});
    EXPECT_EQ(Lines(Path("db/NAR/O1.DAT")).size(), 1);
    // No odds were added for race 4, so the open's "no data" answer of -1 is passed on unchanged.
    EXPECT_EQ(form_->RequestSokuhoOdds("44", 4, kToday), -1);

    // An exception during the read does not reach the caller: it becomes -900, and the log entry
    // carries the key so that the race can be identified.
    fake_.ThrowAt("NVRead", 0, "202406024405");
    fake_.AddRealTime("0B30", "202406024405", {O1(5)});
    EXPECT_EQ(form_->RequestSokuhoOdds("44", 5, kToday), -900);
    EXPECT_TRUE(InLog("FormNVLink - 地方速報オッズ取得"));
    EXPECT_TRUE(InLog("Key = 202406024405"));
}

// ---- Trial open and fault texts ----------------------------------------------------------------

TEST_F(NVLinkTest, TrialOpenIsARealTimeOpenOfTodaysRaces) {
    fake_.AddRealTime("0B15", "20240602", {RA(1)});
    // The trial opens today's race data and closes it again without reading a record. The close
    // matters, because an open that follows an unclosed one is answered with -202.
    EXPECT_EQ(form_->CheckNVOpen(), 0);
    EXPECT_EQ(fake_.Calls(), (QStringList{"NVInit(" + TfrmNVLink::SoftwareId() + ")", "NVRTOpen(0B15,20240602)",
                                          "NVClose(0B15,20240602)"}));
    EXPECT_TRUE(Config->NVLinkInstalled);
    EXPECT_TRUE(Config->NVDataUsable);

    struct Case { const char *name; int code; const char *message; };
    const Case cases[] = {
        {"not initialised", -201, "NVInitが行われていない （-201）"},
        {"no races today", -1, "該当データなし （-1）"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set back to true for every case, so that the false below is the work of this open and
        // not left over from the case before. A day without races also makes the data count as
        // unusable.
        Config->NVDataUsable = true;
        fake_.Answer("NVRTOpen", c.code, 1);
        EXPECT_EQ(form_->CheckNVOpen(), c.code);
        EXPECT_FALSE(Config->NVDataUsable);
        EXPECT_EQ(Config->NVErrorCode, c.code);
        EXPECT_EQ(Config->NVErrorMessage, QString::fromUtf8(c.message));
    }
}

TEST_F(NVLinkTest, ATrialOpenThatRaisesLeavesTheFlagsAndInitialisesAgain) {
    Config->NVDataUsable = true;
    fake_.ThrowAt("NVRTOpen");
    // The exception stays inside. It says nothing about whether the data can be used, so the flag
    // keeps its value, unlike after an error code.
    EXPECT_NO_THROW(form_->CheckNVOpen());
    EXPECT_TRUE(InLog("CheckNVOpen 例外発生"));
    EXPECT_TRUE(Config->NVDataUsable);
    // Once for the trial itself and once more after the exception.
    EXPECT_EQ(fake_.CallCount("NVInit"), 2);
}

TEST(NVLinkErrorTexts, TheLocalRowsOverTheCommonTable) {
    TestSupport::TFakeLink fake;
    // The texts depend on no stored data, so the store is never opened.
    QTemporaryDir dir;
    TRecordStore store(dir.filePath("db"));
    TfrmNVLink form(store, nullptr, fake.CreateNVLink());
    struct Case { int code; const char *text; };
    const Case cases[] = {
        {-3, "NVReadエラー。ファイルダウンロード中。少し待ってから再開してください。 （-3）"},
        {-201, "NVInitが行われていない （-201）"},
        {-202, "前回のNVOpen/NVRTOpenに対してNVCloseが呼ばれていない （-202）"},
        {-203, "NVOpenが行われていない （-203）"},
        {-304, "NARレーシングビュアー連携機能認証エラー （-304）"},
        {-401, "UmaConn内部エラー （-401）"},
        {-504, "サーバメンテナンス中 （-504）"},
        {-1, "該当データなし （-1）"},
        {-12345, "その他エラー （-12345）"},
    };
    // A code without a row of its own, such as -12345, gets the general text, still with its
    // number.
    for (const Case &c : cases)
        EXPECT_EQ(form.NVErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
    // A file still downloading is no reported fault, while an internal error is.
    EXPECT_FALSE(TfrmNVLink::IsReportedNVError(-3));
    EXPECT_TRUE(TfrmNVLink::IsReportedNVError(-401));
    EXPECT_EQ(form.Profile().Caption, "地方競馬データ インポート処理");
}

// ---- Rakuten through the import -----------------------------------------------------------------

TEST_F(NVLinkTest, RakutenRoutinesGoThroughTheImportsComponent) {
    fake_.AddAccount("user01", "pw-of-user", "1357", 1000);
    // The same three codes as the account above; the fake's login is checked against them.
    Config->ActiveRakutenCodes = {"user01", "pw-of-user", "1357"};
    Config->AutoZandakaKanri = true;
    TfrmNVLink form(Store(), nullptr, fake_.CreateNVLink());
    form.SetOwnerWindow(4711); // the main window's
    fake_.ClearCalls();

    EXPECT_EQ(form.RakutenLogin(), 0);
    // The handle given to the window has been passed on to its component.
    EXPECT_EQ(form.NVLinkModule().OwnerWindowHandle(), 4711);
    int amount = 0, count = 0, limit = 0;
    QString marks;
    EXPECT_EQ(form.RakutenTohyo(TestSupport::RakutenBetLine(3), amount, count, limit, marks), 0);
    EXPECT_EQ(amount, 300);
    EXPECT_EQ(marks, "0");
    EXPECT_EQ(Config->NARLatestKonyuKingaku, 0); // the voting path updates the figures once logged
    EXPECT_EQ(form.RakutenLogout(), 0);
    TestSupport::ExpectMessages(); // the deposit window's own message
    // Answers the deposit window with the third account code and must stay alive until
    // RakutenNyukin returns.
    const TestSupport::TDepositWindowOk window("1357");
    EXPECT_EQ(form.RakutenNyukin(), 0);
    // The vote runs in the session opened by RakutenLogin, while the deposit, called after the
    // logout, logs in and out by itself.
    EXPECT_EQ(fake_.Calls(), (QStringList{"Login(user01)", "Vote(1 lines)", "Logout()", "Login(user01)",
                                          "Deposit()", "Logout()"}));
}

} // namespace
