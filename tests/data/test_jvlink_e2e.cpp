// End to end: a generated JRA day in the file-backed JV-Link stand-in, imported by the JRA
// import window as the start-up does it, lands in the program's files exactly: the masters,
// the races and runners of the day and the days before, the payouts, the quick data of the
// day and the odds of one race.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/FormJVLink.h"
#include "data/UnitRecord.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/datalink/LinkFiles.h"
#include "tests/support/DialogRecorder.h"
#include "tools/hanarei-sample/ClassSampleDay.h"
#include "tools/hanarei-sample/ClassSampleWriter.h"

namespace {

const QDate kDay(2024, 6, 2);

using Lines = QList<QByteArray>;

Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

Lines Chopped(const Lines &records) {
    Lines lines;
    for (const QByteArray &r : records)
        lines << r.chopped(2);
    return lines;
}

Lines FileLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return Chopped(LinkFiles::SplitRecords(f.readAll()));
}

Lines StoredRecords(const TRecordFile &file) {
    Lines records;
    file.ForEach([&](const QByteArray &record) {
        records << record;
        return true;
    });
    return records;
}

class JVLinkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        AppPaths::SetAppDir(dir_.filePath("app"));
        Clock::SetNow(QDateTime(kDay, QTime(12, 0)));
        TestSupport::ResetDialogs();
        oldRoot_ = qgetenv(LinkFiles::kJVLinkDirVariable);
        qputenv(LinkFiles::kJVLinkDirVariable, QFile::encodeName(dir_.filePath("jvlink")));
        ErrorLog = new TErrorLog;
        Config = new TConfig;
    }
    void TearDown() override {
        delete Config;
        Config = nullptr;
        delete ErrorLog;
        ErrorLog = nullptr;
        qputenv(LinkFiles::kJVLinkDirVariable, oldRoot_);
        Clock::SetNow(QDateTime());
        AppPaths::SetAppDir(QString());
    }

    // The records of the generated files whose path starts with prefix and whose type is
    // one of types.
    Lines Generated(const QString &prefix, const QList<QByteArray> &types) const {
        Lines records;
        for (auto it = files_.cbegin(); it != files_.cend(); ++it) {
            if (!it.key().startsWith(prefix))
                continue;
            for (const QByteArray &r : LinkFiles::SplitRecords(it.value())) {
                if (types.contains(JVRecord::RecordType(r)))
                    records << r;
            }
        }
        return records;
    }

    QTemporaryDir dir_;
    QByteArray oldRoot_;
    QMap<QString, QByteArray> files_;
};

TEST_F(JVLinkEndToEnd, AGeneratedDayLandsInTheFilesExactly) {
    TSampleOptions options;
    options.date = kDay;
    const TSampleDay day(options);
    files_ = TSampleWriter(day).JVFiles();
    TSampleWriter::Write(dir_.filePath("jvlink"), files_);

    TRecordStore store(AppPaths::Path("db"));
    ASSERT_TRUE(store.OpenAll());
    QString oddsKey;
    for (auto it = files_.cbegin(); it != files_.cend() && oddsKey.isEmpty(); ++it) {
        if (it.key().startsWith("rt/0B30/"))
            oddsKey = it.key().mid(8, 12);
    }
    ASSERT_EQ(oddsKey.size(), 12);
    {
        TfrmJVLink form(store);
        form.SetPollInterval(0); // the stand-in downloads one file per poll
        ASSERT_EQ(form.CheckJVOpen(), 0);
        form.ImportLatestData();
        ASSERT_EQ(form.RequestSokuhoOdds(oddsKey.mid(8, 2), oddsKey.mid(10, 2).toInt(), kDay), 0);
    }
    EXPECT_EQ(Config->JVMasterImportDay, "20240602");
    EXPECT_EQ(Config->RCOV, "20240601180000");
    EXPECT_EQ(Config->RaceInfoFetchDay3, "20240602");

    // Masters: every jockey and trainer but the deleted ones.
    for (const QByteArray &type : {QByteArray("KS"), QByteArray("CH")}) {
        SCOPED_TRACE(type.constData());
        Lines expected;
        for (const QByteArray &r : Generated("stored/RCOV/", {type})) {
            if (JVRecord::Field(r, 17, 1) != "1")
                expected << r;
        }
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(Sorted(StoredRecords(*store.File(type))), Sorted(expected));
    }

    // Races, runners and payouts of the day and the three days before.
    Lines raceInfo;
    for (int k = 3; k >= 0; --k)
        raceInfo += Generated("rt/0B15/" + kDay.addDays(-k).toString("yyyyMMdd"), {"RA", "SE", "HR"});
    for (const QByteArray &type : {QByteArray("RA"), QByteArray("SE")}) {
        SCOPED_TRACE(type.constData());
        Lines expected;
        for (const QByteArray &r : raceInfo) {
            if (JVRecord::RecordType(r) == type)
                expected << r;
        }
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(Sorted(StoredRecords(*store.File(type))), Sorted(expected));
    }
    Lines payouts;
    for (const QByteArray &r : raceInfo) {
        if (JVRecord::RecordType(r) == "HR")
            payouts << r.chopped(2);
    }
    ASSERT_FALSE(payouts.isEmpty());
    EXPECT_EQ(Sorted(FileLines(AppPaths::Path("db/JRA/HR.DAT"))), Sorted(payouts));

    // Quick data of the day: weights, weather and going, scratches, jockey changes.
    const Lines quick = Chopped(Generated("rt/0B1", {"WH", "WE", "AV", "JC"}));
    ASSERT_FALSE(quick.isEmpty());
    Lines written;
    const QString folder = AppPaths::Path("Sokuho/20240602");
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        written += FileLines(folder + "/" + name);
    EXPECT_EQ(Sorted(written), Sorted(quick));

    // The odds of one race, every kind.
    for (int group = 1; group <= 6; ++group) {
        const QByteArray type = "O" + QByteArray::number(group);
        SCOPED_TRACE(type.constData());
        EXPECT_EQ(FileLines(AppPaths::Path("db/JRA/" + type + ".DAT")),
                  Chopped(Generated("rt/0B30/" + oddsKey, {type})));
    }
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

// The masters in one file, jockeys then trainers: every jockey and every trainer is stored
// and the import counts as complete.
TEST_F(JVLinkEndToEnd, OneMasterFileOfJockeysThenTrainersLandsWhole) {
    TSampleOptions options;
    options.date = kDay;
    const TSampleDay day(options);
    files_ = TSampleWriter(day).JVFiles();
    QString ks, ch;
    for (auto it = files_.cbegin(); it != files_.cend(); ++it) {
        if (it.key().startsWith("stored/RCOV/") && it.key().endsWith("_KS.txt"))
            ks = it.key();
        if (it.key().startsWith("stored/RCOV/") && it.key().endsWith("_CH.txt"))
            ch = it.key();
    }
    ASSERT_FALSE(ks.isEmpty());
    ASSERT_FALSE(ch.isEmpty());
    QMap<QString, QByteArray> written = files_;
    written[ks] += written.take(ch);
    TSampleWriter::Write(dir_.filePath("jvlink"), written);

    TRecordStore store(AppPaths::Path("db"));
    ASSERT_TRUE(store.OpenAll());
    {
        TfrmJVLink form(store);
        form.SetPollInterval(0);
        ASSERT_EQ(form.CheckJVOpen(), 0);
        form.ImportLatestData();
    }
    for (const QByteArray &type : {QByteArray("KS"), QByteArray("CH")}) {
        SCOPED_TRACE(type.constData());
        Lines expected;
        for (const QByteArray &r : Generated("stored/RCOV/", {type})) {
            if (JVRecord::Field(r, 17, 1) != "1")
                expected << r;
        }
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(Sorted(StoredRecords(*store.File(type))), Sorted(expected));
    }
    EXPECT_EQ(Config->JVMasterImportDay, "20240602");
    EXPECT_EQ(Config->RCOV, "20240601180000");
}

// One bad record costs that record only: a jockey of the wrong length, a record of an unknown
// type among the trainers and a runner of the wrong length in the day's race data are each
// left out with a log line naming the file and the type; every other record lands, and the
// masters' import counts as failed, so its time stamp stays for the next start.
TEST_F(JVLinkEndToEnd, ABadRecordCostsThatRecordOnly) {
    TestSupport::ExpectMessages(); // the error entries of the two short records
    TSampleOptions options;
    options.date = kDay;
    const TSampleDay day(options);
    files_ = TSampleWriter(day).JVFiles();
    const auto damage = [&](const QString &prefix, const QString &suffix, const std::function<void(Lines &)> &change) {
        for (auto it = files_.begin(); it != files_.end(); ++it) {
            if (!it.key().startsWith(prefix) || !it.key().endsWith(suffix))
                continue;
            Lines records = LinkFiles::SplitRecords(it.value());
            change(records);
            it.value() = records.join();
            return it.key().section('/', -1);
        }
        ADD_FAILURE() << "no file " << prefix.toStdString() << "*" << suffix.toStdString();
        return QString();
    };
    QByteArray shortJockey;
    const QString ksFile = damage("stored/RCOV/", "_KS.txt", [&](Lines &r) {
        ASSERT_GT(r.size(), 12);
        shortJockey = r[10];
        r[10] = r[10].left(200) + "\r\n";
    });
    const QString chFile = damage("stored/RCOV/", "_CH.txt", [&](Lines &r) {
        ASSERT_GT(r.size(), 4);
        r.insert(3, TRecordBuilder("ZZ", 100).Head('1', "20240601").Build());
    });
    QByteArray shortRunner;
    const QString raceFile = damage("rt/0B15/20240602", ".txt", [&](Lines &r) {
        for (QByteArray &record : r) {
            if (JVRecord::RecordType(record) == "SE" && shortRunner.isEmpty() && &record != &r.first()) {
                shortRunner = record;
                record = record.left(300) + "\r\n";
            }
        }
        ASSERT_FALSE(shortRunner.isEmpty());
    });
    TSampleWriter::Write(dir_.filePath("jvlink"), files_);

    TRecordStore store(AppPaths::Path("db"));
    ASSERT_TRUE(store.OpenAll());
    {
        TfrmJVLink form(store);
        form.SetPollInterval(0);
        ASSERT_EQ(form.CheckJVOpen(), 0);
        form.ImportLatestData();
    }
    const Lines generatedKS = Generated("stored/RCOV/", {"KS"});
    Lines expectedKS;
    for (const QByteArray &r : generatedKS) {
        if (r.size() == shortJockey.size() && JVRecord::Field(r, 17, 1) != "1" && r != shortJockey.left(200) + "\r\n")
            expectedKS << r;
    }
    EXPECT_EQ(Sorted(StoredRecords(store.KS())), Sorted(expectedKS)) << "every jockey but the short one";
    Lines expectedCH;
    for (const QByteArray &r : Generated("stored/RCOV/", {"CH"})) {
        if (JVRecord::Field(r, 17, 1) != "1")
            expectedCH << r;
    }
    EXPECT_EQ(Sorted(StoredRecords(store.CH())), Sorted(expectedCH)) << "every trainer";
    Lines expectedSE;
    for (int k = 3; k >= 0; --k) {
        for (const QByteArray &r : Generated("rt/0B15/" + kDay.addDays(-k).toString("yyyyMMdd"), {"SE"})) {
            if (r.size() == shortRunner.size())
                expectedSE << r;
        }
    }
    EXPECT_EQ(Sorted(StoredRecords(store.SE())), Sorted(expectedSE)) << "every runner but the short one";

    const QString log = ErrorLog->Lines.join('\n');
    EXPECT_TRUE(log.contains("レコードを取り込めません：" + ksFile + " 11件目 レコード種別 KS")) << log.toStdString();
    EXPECT_TRUE(log.contains("レコードを取り込めません：" + chFile + " 4件目 レコード種別 ZZ"));
    EXPECT_TRUE(log.contains("レコードを取り込めません：" + raceFile));
    EXPECT_NE(Config->RCOV, "20240601180000") << "the masters' stamp stays";
    EXPECT_NE(Config->JVMasterImportDay, "20240602");
}

} // namespace
