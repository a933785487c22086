// Seeded random records, whole, cut short, lengthened and scrambled, through both
// services' writers: no crash, and every file stays whole and ordered.
#include "tests/data/support/TablesFixture.h"

#include "data/ClassTablesJV.h"
#include "data/ClassTablesNV.h"

#include <QRegularExpression>
#include <random>

using namespace TablesTest;

namespace {

class TablesFuzz : public Fixture {};

// The record is built well-formed first and damaged afterwards, so a broken one still looks mostly
// like real data. Each choice comes from the caller's generator, which the test seeds with a fixed
// number.
QByteArray RandomRecord(std::mt19937 &rng) {
    static const char *const kTypes[] = {"RA", "SE", "KS", "CH", "NK", "NC", "UM", "HR", "O1", "O2", "O3",
                                         "O4", "O5", "O6", "WF", "WE", "AV", "WH", "JC", "TC", "OA", "ZZ"};
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    QByteArray type = kTypes[pick(std::size(kTypes))];
    if (type == "O6" && pick(4) != 0)
        type = "O1"; // keep the run quick: trifecta records are 83 kB each
    // Types without a fixed length get a random size instead: pick(80) yields 0 to 79, so 20 to
    // 99.
    const int fixed = JVRecord::RecordLength(type);
    TRecordBuilder b(type, fixed > 0 ? 0 : 20 + pick(80));
    static const char kKinds[] = "0179AB ";
    static const char *const kDates[] = {"20240602", "20240601", "20240529", "20240527", "20240603",
                                         "00000000", "        ", "20240230", "2024ab02"};
    // The head may take any of the nine dates, of which the last four are no dates at all: zeros,
    // blanks, 30 February and letters. The race key below draws from the first four only, so it
    // stays well-formed until the damage step.
    b.Head(kKinds[pick(7)], kDates[pick(std::size(kDates))]);
    b.Race(kDates[pick(4)], 1 + pick(50), 1 + pick(12));
    b.Set(28, kDates[pick(3)]); // announcement time
    if (type == "SE")
        b.SetNumber(29, 2, 1 + pick(18));
    // Codes come from 0 to 299, so among 2500 records the same master turns up repeatedly, and
    // replacing is exercised as well as adding. About a third carry a 1 at position 17.
    if (type == "KS" || type == "CH" || type == "NK" || type == "NC" || type == "UM")
        b.SetNumber(12, 5, pick(300)).Set(17, pick(3) == 0 ? "1" : "0");
    QByteArray rec = b.Build();

    // Values 4 to 7 fall to the default, so about half of the records stay whole.
    switch (pick(8)) {
    case 0: // cut short, possibly inside the head
        rec.truncate(pick(static_cast<int>(rec.size()) + 1));
        break;
    case 1: // lengthened
        rec.insert(pick(static_cast<int>(rec.size())), QByteArray(1 + pick(30), 'x'));
        break;
    case 2: // scrambled bytes, line breaks and NULs among them
        // Counting down to 0 inclusive overwrites 1 to 20 bytes, since pick(20) yields 0 to 19;
        // the length is unchanged.
        for (int i = pick(20); i >= 0; --i) {
            static const char kBytes[] = {'\r', '\n', '\0', '/', '.', static_cast<char>(0x82), static_cast<char>(0xff), '9'};
            rec[pick(static_cast<int>(rec.size()))] = kBytes[pick(8)];
        }
        break;
    case 3: // no CR LF
        rec.chop(1 + pick(2));
        break;
    default:
        break;
    }
    return rec;
}

// Every record file holds whole records in strictly ascending key order.
void ExpectWholeOrderedRecordFiles(TRecordStore &store) {
    for (const char *type : {"RA", "SE", "KS", "CH", "NK", "NC", "UM"}) {
        SCOPED_TRACE(type);
        TRecordFile &file = *store.File(type);
        const QFileInfo info(file.Path());
        // An ASSERT in a helper leaves only the helper, so the test's later checks still run. An
        // empty file passes with remainder 0.
        ASSERT_EQ(info.size() % file.RecordLength(), 0);
        QByteArray previous;
        file.ForEach([&](const QByteArray &rec) {
            EXPECT_TRUE(rec.endsWith("\r\n"));
            const QByteArray key = JVRecord::KeyOf(type, rec);
            // The empty start value sorts before any real key, and the strict comparison rejects
            // duplicates as well as wrong order.
            EXPECT_LT(previous, key);
            previous = key;
            return true;
        });
    }
}

// Every line of a payout or odds file is a whole record without its CR LF; the files
// ordered by race key hold each race once.
void ExpectWholeDatFiles(const QString &folder, bool trifectaInArrivalOrder) {
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files)) {
        SCOPED_TRACE(info.fileName().toStdString());
        const QByteArray type = info.fileName().left(2).toLatin1();
        const QList<QByteArray> lines = Lines(info.filePath());
        QByteArray previous;
        for (const QByteArray &line : lines) {
            // A line break that slipped in from a scrambled record would split a line and fail
            // here. The check comes before the O6 exception, so trifecta lines are measured too.
            ASSERT_EQ(line.size(), JVRecord::RecordLength(type) - 2);
            if (trifectaInArrivalOrder && type == "O6")
                continue;
            const QByteArray key = line.mid(11, 16);
            EXPECT_LT(previous, key);
            previous = key;
        }
    }
}

TEST_F(TablesFuzz, RandomAndBrokenRecordsLeaveEveryFileWhole) {
    std::mt19937 rng(20240602);
    ErrorLog->SetShowDialog(false);
    TJVTables jv(Store());
    TNVTables nv(Store());
    TTables *services[] = {&jv, &nv};
    int stored = 0;
    for (int i = 0; i < 2500; ++i) {
        TTables &t = *services[rng() % 2];
        const QByteArray rec = RandomRecord(rng);
        const bool quick = rng() % 3 == 0;
        const int r = quick ? t.ReflectSokuhoRecord(rec) : t.ReflectRecord(rec);
        ASSERT_TRUE(r == 0 || r == -900 || r == -903) << r;
        stored += r == 0;
        // The type is read from the record after the damage, so the close and open calls below
        // also get unknown or cut types; their results are therefore not checked.
        const QByteArray type = JVRecord::RecordType(rec);
        switch (rng() % 40) {
        case 0:
            t.FlushDat();
            break;
        case 1:
            t.ClearSokuho();
            break;
        case 2:
            t.MakeSokuhoFolder(kToday);
            break;
        case 3: {
            const int w = t.WriteSokuhoFiles(kToday);
            ASSERT_TRUE(w == 0 || w == -902) << w;
            break;
        }
        case 4:
        case 5:
            t.CloseTable(type);
            t.OpenTable(type);
            break;
        default:
            break;
        }
    }
    ASSERT_TRUE(jv.Commit());
    ASSERT_TRUE(nv.Commit());
    // Guards against a run that passes because nearly everything was refused: more than 600 of the
    // 2500 records must be accepted.
    EXPECT_GT(stored, 600);
    ExpectWholeOrderedRecordFiles(Store());
    ExpectWholeDatFiles(Path("db/JRA"), false);
    ExpectWholeDatFiles(Path("db/NAR"), true);
    EXPECT_GT(Store().SE().Count() + Store().KS().Count() + Store().NK().Count(), 0);
    // Quick-data files only ever carry names made of a known type and digits.
    const QRegularExpression name(QStringLiteral("^(WE\\d{2}|(AV|WH|JC)\\d{4})\\.dat$"));
    for (const QString &f : QDir(Path("Sokuho/20240602")).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(name.match(f).hasMatch()) << f.toStdString();
    EXPECT_EQ(QDir(Path("Sokuho")).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"20240602"});
}

} // namespace
