// The JRA import window over the scriptable component fake: downloads and their waits,
// the read loops, the time stamps, the once-a-day fetches, the quick odds, the silks
// pictures and the texts of the fault codes.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "data/ClassConfig.h"
#include "data/FormJVLink.h"
#include "data/UnitGeneral.h"
#include "platform/Termination.h"
#include "platform/datalink/JVLink.h"
#include "tests/platform/support/FakeLink.h"
#include "tests/data/support/RecordedProgress.h"
#include "tests/data/support/TablesFixture.h"
#include "tests/support/DialogRecorder.h"

using namespace TablesTest;

namespace {

const QString kZero = QStringLiteral("00000000000000");

QByteArray KS(const QByteArray &code) { return Master("KS", '1', "20240601", code); }
QByteArray CH(const QByteArray &code) { return Master("CH", '1', "20240601", code); }
QByteArray RA(int course, int race, const QDate &day = kToday) { return Race("RA", '2', Ymd(kToday), Ymd(day), course, race); }
QByteArray SE(int course, int race, int horse) { return Race("SE", '2', Ymd(kToday), Ymd(kToday), course, race, "v1", horse); }
QByteArray O1(int course, int race, const QByteArray &date = Ymd(kToday)) { return Odds("O1", Ymd(kToday), date, course, race); }
QByteArray HR(int course, int race) { return Odds("HR", Ymd(kToday), Ymd(kToday), course, race); }
// A record of a type that no writer handles.
QByteArray Unknown() { return TRecordBuilder("ZZ", 100).Head('1', Ymd(kToday)).Build(); }

class JVLinkTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Config = new TConfig;
        Config->RCOV = QStringLiteral("20240520000000");
        form_ = std::make_unique<TfrmJVLink>(Store(), nullptr, fake_.CreateJVLink());
        form_->SetPollInterval(0);
        fake_.ClearCalls();
    }
    void TearDown() override {
        form_.reset();
        progress_.reset();
        delete Config;
        Config = nullptr;
        Fixture::TearDown();
    }

    // The opens the window made, in order.
    QStringList Opens() const {
        QStringList opens;
        for (const QString &call : fake_.Calls()) {
            if (call.startsWith("JVOpen(") || call.startsWith("JVRTOpen("))
                opens << call;
        }
        return opens;
    }
    bool InLog(const QString &text) const { return Logged(text); }
    bool InMemo(const QString &line) const { return form_->LogLines().contains(line); }
    void ShowProgress() {
        progress_ = std::make_unique<TestSupport::TRecordedProgress>();
        form_->SetProgress(progress_.get());
    }

    TestSupport::TFakeLink fake_;
    std::unique_ptr<TfrmJVLink> form_;
    std::unique_ptr<TestSupport::TRecordedProgress> progress_;
};

// ---- Stored data: open, download, read, time stamp ------------------------------------------

TEST_F(JVLinkTest, MasterImportKeepsJockeysAndTrainersAndStoresTheNewestStamp) {
    fake_.AddFile("RCOV", "20240601120000", "KS", {KS("00001"), KS("00002")});
    fake_.AddFile("RCOV", "20240601130000", "UM", {TRecordBuilder("UM").Head('1', "20240601").Build()});
    fake_.AddFile("RCOV", "20240601140000", "CH", {CH("01001")});
    ShowProgress();

    EXPECT_EQ(form_->ImportJVData("RCOV", kZero, 2), 0);

    // Nothing to download: no poll, the download bar full at once.
    EXPECT_EQ(fake_.CallCount("QueryDownloadedCount"), 0);
    EXPECT_EQ(form_->State().Download.Value, form_->State().Download.Maximum);
    EXPECT_EQ(Store().KS().Count(), 2);
    EXPECT_EQ(Store().CH().Count(), 1);
    // The horse file is skipped without a log line, but its size moves the gauge.
    EXPECT_EQ(fake_.CallCount("SkipFile"), 1);
    EXPECT_FALSE(form_->LogLines().join('\n').contains("スキップ"));
    EXPECT_TRUE(InMemo("全件DBに反映されました"));
    EXPECT_EQ(form_->State().TotalReadCount, "3");
    EXPECT_EQ(progress_->jra.master, "ダウンロード終了");
    // 13785 bytes: the maximum in thousands rounded up, the position in units of 1024.
    EXPECT_EQ(progress_->jra.gaugeMax, 14);
    EXPECT_EQ(progress_->jra.gauge, 13785 / 1024);

    EXPECT_EQ(Config->RCOV, "20240601140000");
    QFile ini(Config->IniFileName());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("RCOV=20240601140000"));
}

// One master file may hold jockeys, then trainers: each record goes to the writer of its own
// type, and the records after the switch are stored too.
TEST_F(JVLinkTest, AMasterFileOfJockeysThenTrainersStoresBoth) {
    fake_.AddFile("RCOV", "20240601120000", "KS", {KS("00001"), KS("00002"), CH("01001"), CH("01002")});
    fake_.AddFile("RCOV", "20240601130000", "CH", {CH("01003"), KS("00003")});

    EXPECT_EQ(form_->ImportJVData("RCOV", kZero, 2), 0);
    EXPECT_EQ(Store().KS().Count(), 3);
    EXPECT_EQ(Store().CH().Count(), 3);
    EXPECT_FALSE(Store().CH().Get("01002").isEmpty());
    EXPECT_FALSE(Store().KS().Get("00003").isEmpty());
    EXPECT_TRUE(InMemo("> 20240601120000_KS.txt 4件"));
    EXPECT_EQ(Config->RCOV, "20240601130000");
}

TEST_F(JVLinkTest, NoNewDataCountsAsSuccessAndKeepsTheStamp) {
    fake_.AddFile("RCOV", "20240501000000", "KS", {KS("00001")});
    EXPECT_EQ(form_->ImportJVData("RCOV", "20240520000000", 2), 0);
    EXPECT_TRUE(InMemo("新規データはありません"));
    EXPECT_EQ(Config->RCOV, "20240520000000");
    EXPECT_EQ(Store().KS().Count(), 0);
    EXPECT_EQ(fake_.CallCount("JVClose"), 1);
}

TEST_F(JVLinkTest, AReadErrorKeepsTheStamp) {
    fake_.AddFile("RCOV", "20240601120000", "KS", {KS("00001"), KS("00002")});
    fake_.Answer("JVRead", -403, 2);

    EXPECT_EQ(form_->ImportJVData("RCOV", kZero, 2), -900);
    EXPECT_TRUE(InMemo("DBに反映されなかったデータがあります"));
    EXPECT_TRUE(InMemo("読込処理エラーコード = -403"));
    EXPECT_TRUE(InLog("JVRead()でエラー発生  ダウンロードしたファイルが異常（データ内容） （-403）"));
    EXPECT_EQ(Config->RCOV, "20240520000000");
    EXPECT_EQ(fake_.CallCount("JVClose"), 1);
}

// The poll answers of a download of two files, one case per row.
TEST_F(JVLinkTest, DownloadPolls) {
    struct Case {
        const char *name;
        QList<int> polls;
        int result;
        int queries;
        const char *memo; // a line the memo must hold, or null
    };
    const Case cases[] = {
        {"progress then done", {0, 1, 2}, 0, 3, nullptr},
        {"done at once", {2}, 0, 1, nullptr},
        {"reported fault", {1, -502}, -905, 2, "> ダウンロード・エラー：ダウンロード失敗 （-502）"},
        {"other negative", {0, -7}, -900, 2, nullptr},
        {"overshoot", {0, 3}, -900, 2, nullptr},
    };
    int stamp = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh specification per case, so the scripted answers meet only its polls.
        const QString spec = QStringLiteral("TS%1").arg(stamp);
        fake_.AddFile(spec, "202406011200" + QString::number(stamp), "A", {O1(5, 1)}, false);
        fake_.AddFile(spec, "202406011300" + QString::number(stamp), "B", {O1(5, 2)}, false);
        ++stamp;
        fake_.Answers("QueryDownloadedCount", c.polls, spec);
        fake_.ClearCalls();

        EXPECT_EQ(form_->OpenAndDownload(spec, kZero, 1), c.result);
        EXPECT_EQ(form_->DownloadCount(), 2);
        EXPECT_EQ(fake_.CallCount("QueryDownloadedCount"), c.queries);
        if (c.result == 0) {
            EXPECT_EQ(form_->State().Download.Value, 2);
        }
        if (c.memo) {
            EXPECT_TRUE(InMemo(QString::fromUtf8(c.memo)));
        }
        EXPECT_TRUE(InMemo("> ダウンロード終了"));
        form_->CloseJV();
    }
}

TEST_F(JVLinkTest, ADownloadThatNeverEndsFailsAfterTheLimit) {
    fake_.AddFile("RCOV", "20240601120000", "KS", {KS("00001")}, false);
    fake_.Answer("QueryDownloadedCount", 0); // every poll: nothing yet

    // A poll interval of 0 must not make the wait endless: the limit is time.
    form_->SetPollInterval(0);
    form_->SetDownloadLimit(20);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(form_->ImportJVData("RCOV", kZero, 2), -905);
    EXPECT_GE(clock.elapsed(), 20);
    EXPECT_GT(fake_.CallCount("QueryDownloadedCount"), 1);
    EXPECT_TRUE(InMemo("> ダウンロード・エラー：ダウンロード失敗 （-502）"));
    EXPECT_TRUE(InMemo("処理を中止します"));
    EXPECT_EQ(Config->RCOV, "20240520000000");

    // The limit of the settings, in seconds.
    fake_.AddFile("TCOV", "20240601120000", "KS", {KS("00001")}, false);
    fake_.Answer("QueryDownloadedCount", 0, 0, "TCOV");
    form_->SetPollInterval(250);
    form_->SetDownloadLimit(-1);
    Config->DownloadWaitLimit = 1;
    fake_.ClearCalls();
    clock.restart();
    EXPECT_EQ(form_->OpenAndDownload("TCOV", kZero, 1), -905);
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_GE(fake_.CallCount("QueryDownloadedCount"), 4); // about one poll every 250 ms
    form_->CloseJV();
}

TEST_F(JVLinkTest, ATerminationRequestEndsTheDownloadWaitAndKeepsTheStamp) {
    fake_.AddFile("RCOV", "20240601120000", "KS", {KS("00001")}, false);
    fake_.Answer("QueryDownloadedCount", 0);
    form_->SetPollInterval(0);
    form_->SetDownloadLimit(3600 * 1000);
    QTimer::singleShot(10, [] { Termination::Request(); });
    EXPECT_EQ(form_->ImportJVData("RCOV", kZero, 2), -900);
    EXPECT_TRUE(InMemo("> ダウンロード中止"));
    EXPECT_EQ(Config->RCOV, "20240520000000");
    EXPECT_EQ(fake_.CallCount("JVRead"), 0);
    EXPECT_EQ(fake_.CallCount("JVClose"), 1) << "the session is closed";
    EXPECT_EQ(Config->JVMasterImportDay, "");
}

TEST_F(JVLinkTest, ATerminationRequestEndsTheReadAtTheNextRecord) {
    fake_.AddFile("RCOV", "20240601120000", "KS", {KS("00001"), KS("00002"), KS("00003")});
    Termination::Request();
    EXPECT_EQ(form_->ImportJVData("RCOV", kZero, 2), -900);
    EXPECT_EQ(fake_.CallCount("JVRead"), 0);
    EXPECT_TRUE(InMemo("> 読込処理中止"));
    EXPECT_EQ(Config->RCOV, "20240520000000");
    EXPECT_TRUE(InLog("終了要求により読込処理を中止しました"));
}

TEST_F(JVLinkTest, AnOpenThatRaisesEndsTheImportAndInitialisesAgain) {
    fake_.ThrowAt("JVOpen", 1);
    EXPECT_EQ(form_->ImportJVData("RCOV", kZero, 2), -999);
    EXPECT_TRUE(InLog("蓄積系ダウンロード 例外発生"));
    EXPECT_TRUE(InMemo("処理を中止します"));
    EXPECT_EQ(fake_.CallCount("JVInit"), 2);
}

// ---- Stored-data read loop -------------------------------------------------------------------

TEST_F(JVLinkTest, AFileOfAnUnhandledFirstTypeIsSkippedAndItsSizeCounts) {
    const QByteArray wh = TRecordBuilder("WH", 2500).Head('1', Ymd(kToday)).Build();
    fake_.AddFile("RACE", "20240601120000", "WH", {wh});
    fake_.AddFile("RACE", "20240601130000", "RA", {RA(5, 1), RA(5, 2)});
    fake_.Answer("JVRead", -403, 3); // after the skip: first record of RA, then a fault

    ASSERT_EQ(form_->OpenAndDownload("RACE", kZero, 1), 0);
    EXPECT_EQ(form_->ExecJVReadChikuseki(), -403);
    form_->CloseJV();
    EXPECT_TRUE(InMemo("> 20240601120000_WH.txt (WH) スキップ"));
    EXPECT_EQ(form_->State().Read.Value, 2); // 2502 bytes / 1000
    EXPECT_TRUE(InMemo("> 20240601130000_RA.txt エラー-403"));
}

// A record that does not belong in the middle of a file is left out with a log line naming
// the file and its type; the file's other records are read, and the read as a whole failed,
// so the time stamp stays for the next import.
TEST_F(JVLinkTest, ABadRecordInTheMiddleOfAFileIsLeftOutAndTheRestIsRead) {
    TestSupport::ExpectMessages(); // the short record's error entry
    struct Case {
        const char *name;
        QString spec;
        int option;
        QList<QByteArray> first;  // the first file's records
        int leftOut;              // its record that is left out (1-based)
        QByteArray type;          // and that record's type
    };
    QByteArray shortKS = KS("00004");
    shortKS = shortKS.left(300) + "\r\n";
    const Case cases[] = {
        {"unknown type among payouts", "RACE", 1, {HR(5, 1), HR(5, 2), Unknown(), HR(5, 3)}, 3, "ZZ"},
        {"unknown type among jockeys", "RCOV", 2, {KS("00001"), KS("00002"), Unknown(), KS("00003")}, 3, "ZZ"},
        {"wrong length among jockeys", "RCOV", 2, {KS("00001"), KS("00002"), shortKS, KS("00003")}, 3, "KS"},
    };
    int stamp = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = "202406011200" + QString::number(stamp) + "_" + QString::fromLatin1(c.first.at(0).left(2)) + ".txt";
        fake_.AddFile(c.spec, "202406011200" + QString::number(stamp), c.first.at(0).left(2), c.first);
        fake_.AddFile(c.spec, "202406011300" + QString::number(stamp), "CH", {CH("01001")});
        ++stamp;
        const QString before = Config->GetJVLastTimestamp(c.spec);

        EXPECT_EQ(form_->ImportJVData(c.spec, before.isEmpty() ? kZero : before, c.option), -900);
        const QString refused = "> " + file + " " + QString::number(c.leftOut) + "件目 (" + QString::fromLatin1(c.type) + ")";
        EXPECT_TRUE(form_->LogLines().filter(refused).size() == 1) << form_->LogLines().join('\n').toStdString();
        EXPECT_TRUE(InLog("レコードを取り込めません：" + file + " " + QString::number(c.leftOut) +
                          "件目 レコード種別 " + QString::fromLatin1(c.type)));
        EXPECT_TRUE(InMemo("DBに反映されなかったデータがあります"));
        EXPECT_EQ(Config->GetJVLastTimestamp(c.spec), before) << "the stamp stays";
        EXPECT_EQ(Store().CH().Count(), 1) << "the next file is read";
    }
    EXPECT_EQ(Lines(Path("db/JRA/HR.DAT")).size(), 3);
    EXPECT_EQ(Store().KS().Count(), 3);
}

TEST_F(JVLinkTest, OddsLinesReachTheDiskEveryFiveHundredRecords) {
    TestSupport::ExpectMessages();
    QList<QByteArray> records;
    for (int i = 0; i < 501; ++i)
        records << O1(1 + i % 10, 1 + (i / 10) % 12, Ymd(kToday.addDays(-(i / 120))));
    fake_.AddFile("RACE", "20240601120000", "O1", records);
    fake_.ThrowAt("JVRead", 502); // the component fails before the file ends

    EXPECT_EQ(form_->ImportJVData("RACE", kZero, 1), -900);
    EXPECT_EQ(Lines(Path("db/JRA/O1.DAT")).size(), 500);
    EXPECT_TRUE(Logged("FormJVLink - ImportJVData"));
    EXPECT_EQ(fake_.CallCount("JVClose"), 1);
}

// ---- Quick data --------------------------------------------------------------------------------

TEST_F(JVLinkTest, LatestDataOnceADayAndTheDaysBefore) {
    fake_.AddFile("RCOV", "20240601120000", "KS", {KS("00001")});
    fake_.AddRealTime("0B15", "20240530", {RA(5, 1, kToday.addDays(-3))});
    fake_.AddRealTime("0B15", "20240602", {RA(5, 1), SE(5, 1, 1), SE(5, 1, 2)});
    fake_.AddRealTime("0B11", "20240602", {Quick("WH", 5, 1)});
    fake_.AddRealTime("0B14", "20240602", {Quick("WE", 5, 0), Quick("AV", 5, 1)});
    ShowProgress();

    form_->ImportLatestData();
    EXPECT_EQ(Opens(), (QStringList{"JVOpen(RCOV,00000000000000,2)", "JVRTOpen(0B15,20240530)",
                                    "JVRTOpen(0B15,20240531)", "JVRTOpen(0B15,20240601)", "JVRTOpen(0B15,20240602)",
                                    "JVRTOpen(0B11,20240602)", "JVRTOpen(0B14,20240602)"}));
    EXPECT_EQ(Config->JVMasterImportDay, "20240602");
    EXPECT_EQ(Config->RaceInfoFetchDay3, "20240602");
    EXPECT_EQ(Config->RaceInfoFetchDay1, "20240602");
    EXPECT_EQ(Store().KS().Count(), 1);
    EXPECT_EQ(Store().RA().Count(), 2);
    EXPECT_EQ(Store().SE().Count(), 2);
    EXPECT_TRUE(QFile::exists(Path("Sokuho/20240602/WH0501.dat")));
    EXPECT_TRUE(QFile::exists(Path("Sokuho/20240602/AV0501.dat")));
    EXPECT_EQ(progress_->jra.race, "本日のレース情報を取得できました。");

    // The second call of the day: neither the masters nor the days before again.
    fake_.ClearCalls();
    form_->ImportLatestData();
    EXPECT_EQ(Opens(), (QStringList{"JVRTOpen(0B15,20240602)", "JVRTOpen(0B11,20240602)",
                                    "JVRTOpen(0B14,20240602)"}));
}

TEST_F(JVLinkTest, AFailedFetchTwoDaysBeforeStopsTheRaceInformation) {
    fake_.Answer("JVRTOpen", -502, 0, "20240531");
    ShowProgress();

    form_->ImportLatestData();
    EXPECT_EQ(Opens(), (QStringList{"JVOpen(RCOV,00000000000000,2)", "JVRTOpen(0B15,20240530)",
                                    "JVRTOpen(0B15,20240531)", "JVRTOpen(0B11,20240602)",
                                    "JVRTOpen(0B14,20240602)"}));
    EXPECT_EQ(Config->RaceInfoFetchDay3, "20240602");
    EXPECT_EQ(Config->RaceInfoFetchDay2, "");
    EXPECT_EQ(Config->RaceInfoFetchDay1, "");
    EXPECT_TRUE(InLog("中央速報レース情報（２日前の０Ｂ１５）取得エラー"));
    EXPECT_TRUE(InLog("ImportLatestDataのRequestSokuhoInfoRaceでエラー：-900"));
    // A day without racing: nothing was buffered.
    EXPECT_TRUE(InLog("ImportLatestDataのRequestSokuhoInfoでエラー：-900"));
    EXPECT_EQ(progress_->jra.race, "本日のレース情報を取得できませんでした。");
    // The master import found no new data, which counts as done for the day.
    EXPECT_EQ(Config->JVMasterImportDay, "20240602");
}

TEST_F(JVLinkTest, QuickDataSkipsAFileOfAnUnhandledTypeAndLeavesOutAStrayRecord) {
    // A file that starts with a type no writer handles is skipped as a whole.
    fake_.AddRealTime("0B15", "20240601", {Unknown(), RA(5, 3)});
    EXPECT_EQ(form_->RequestSokuhoSpec("0B15", kToday.addDays(-1)), 0);
    EXPECT_EQ(Store().RA().Count(), 0);
    EXPECT_TRUE(InMemo("> 20240601.txt (ZZ) スキップ"));
    EXPECT_TRUE(InLog("未対応のデータ種別のためファイルをスキップ：20240601.txt (ZZ)"));

    // One in the middle is left out, and the records after it still come.
    fake_.AddRealTime("0B15", "20240602", {RA(5, 1), Unknown(), RA(5, 2)});
    EXPECT_EQ(form_->RequestSokuhoSpec("0B15", kToday), 0);
    EXPECT_EQ(Store().RA().Count(), 2);
    EXPECT_TRUE(InMemo("> 20240602.txt 2件目 (ZZ) 未対応のレコード種別のため取り込みません"));
    EXPECT_TRUE(InLog("レコードを取り込めません：20240602.txt 2件目 レコード種別 ZZ"));

    // A stray record among the body weights costs neither the fetch nor the day's files.
    fake_.AddRealTime("0B11", "20240602", {Quick("WH", 5, 1), Unknown(), Quick("WH", 5, 2)});
    fake_.AddRealTime("0B14", "20240602", {Quick("WE", 5, 0)});
    EXPECT_EQ(form_->RequestSokuhoInfo(kToday), 0);
    for (const char *file : {"WH0501.dat", "WH0502.dat", "WE05.dat"})
        EXPECT_TRUE(QFile::exists(Path("Sokuho/20240602/") + file)) << file;
}

TEST_F(JVLinkTest, QuickOddsOfOneRace) {
    fake_.AddRealTime("0B30", "202406020503", {O1(5, 3)});
    EXPECT_EQ(form_->RequestSokuhoOdds("05", 3, kToday), 0);
    EXPECT_EQ(Opens(), QStringList{"JVRTOpen(0B30,202406020503)"});
    EXPECT_EQ(Lines(Path("db/JRA/O1.DAT")).size(), 1);

    // Odds not offered yet: -1, shown by the race card as its text.
    EXPECT_EQ(form_->RequestSokuhoOdds("05", 4, kToday), -1);
    EXPECT_EQ(form_->JVErrorText(-1), "該当データなし （-1）");
    EXPECT_EQ(fake_.CallCount("JVClose"), 2);
}

TEST_F(JVLinkTest, SilksPictures) {
    const QByteArray colour = "ABC";
    const QString path = Path("FukuImage/") + GetFukuFileName(colour);
    // The folder does not exist yet.
    EXPECT_EQ(form_->GetFukuImage(colour), 0);
    EXPECT_TRUE(QFile::exists(path));

    // No picture: the stale one goes; the empty colour's picture stays.
    QFile empty(Path("FukuImage/f.bmp"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    fake_.Answer("SaveFukuBitmap", -1);
    EXPECT_EQ(form_->GetFukuImage(colour), -1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(form_->GetFukuImage(""), -1);
    EXPECT_TRUE(QFile::exists(Path("FukuImage/f.bmp")));
}

// ---- Trial open ------------------------------------------------------------------------------

TEST_F(JVLinkTest, TrialOpen) {
    fake_.AddFile("RCOV", "20240601120000", "KS", {KS("00001")});
    EXPECT_EQ(form_->CheckJVOpen(), 0);
    EXPECT_TRUE(Config->JVLinkInstalled);
    EXPECT_TRUE(Config->JVDataUsable);
    EXPECT_FALSE(Config->JVMaintenance);

    fake_.Answer("JVOpen", -504, 1); // the next open
    EXPECT_EQ(form_->CheckJVOpen(), -504);
    EXPECT_FALSE(Config->JVDataUsable);
    EXPECT_TRUE(Config->JVMaintenance);
    EXPECT_EQ(Config->JVErrorCode, -504);
    EXPECT_EQ(Config->JVErrorMessage, "サーバメンテナンス中 （-504）");

    // An exception leaves the flags as they were.
    fake_.ThrowAt("JVOpen", 1);
    Config->JVDataUsable = true;
    form_->CheckJVOpen();
    EXPECT_TRUE(Config->JVDataUsable);
    EXPECT_TRUE(InLog("CheckJVOpen 例外発生"));
    EXPECT_EQ(fake_.CallCount("JVClose"), 2);
}

// ---- Fault codes -----------------------------------------------------------------------------

TEST(JVLinkErrorTexts, TextsAndReportedCodes) {
    TestSupport::TFakeLink fake;
    Config = nullptr;
    TRecordStore store(QDir::tempPath() + "/jvlink-texts-unused");
    TfrmJVLink form(store, nullptr, fake.CreateJVLink());
    const struct {
        int code;
        const char *text;
    } texts[] = {
        {0, "正常 （0）"},
        {-1, "該当データなし （-1）"},
        {-201, "JVInitが行われていない （-201）"},
        {-202, "前回のJVOpen/JVRTOpenに対してJVCloseが呼ばれていない （-202）"},
        {-304, "JRAレーシングビュアー連携機能認証エラー （-304）"},
        {-401, "JV-Link内部エラー （-401）"},
        {-413, "サーバエラー（HTTPステータス200,403,404以外） （-413）"},
        {-504, "サーバメンテナンス中 （-504）"},
        {-999, "Hanarei固有のエラー （-999）"},
        {-3, "その他エラー （-3）"},
        {7, "その他エラー （7）"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(form.JVErrorText(t.code), QString::fromUtf8(t.text)) << t.code;

    const QList<int> reported = {-101, -102, -103, -201, -202, -203, -211, -301, -302, -303, -401,
                                 -402, -403, -411, -412, -413, -421, -431, -501, -502, -503, -504};
    for (int code = -1000; code <= 1; ++code)
        EXPECT_EQ(TfrmJVLink::IsReportedJVError(code), reported.contains(code)) << code;
}

} // namespace
