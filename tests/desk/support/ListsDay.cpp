/*
 * Builds master, runner and race records field by field and feeds them to a record store that the
 * milestone object reads. Added records are only put into the file of their type, and Commit then
 * commits the six files. With refresh it also has the milestone object load the day's entries and
 * then refresh its milestones.
 */
#include "tests/desk/support/ListsDay.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "data/ClassRecordBuilder.h"
#include "data/ClassRecordFile.h"
#include "data/UnitRecord.h"

namespace TestSupport {

namespace {

// Holds the positions that differ between the master types; code, birth date and full name sit at
// the same place in all four.
struct TMasterLayout {
    const char *type;
    int shortName;
    int thisYear; // first places this year (flat)
    int career;   // first places over the career (flat)
};
const TMasterLayout kMasterLayouts[] = {
    {"KS", 140, 1060, 3164},
    {"CH", 106, 749, 2853},
    {"NK", 140, 1160, 4088},
    {"NC", 106, 729, 3657},
};

} // namespace

QByteArray ListsMaster(const QByteArray &type, const QByteArray &code, int honFirst, int ruiFirst,
                       const QByteArray &birth) {
    for (const TMasterLayout &l : kMasterLayouts) {
        if (type != l.type)
            continue;
        return TRecordBuilder(type)
            .Head('1', "20240601")
            .Set(12, code)
            .Set(17, "0")
            .Set(34, birth)
            .SetText(42, 34, QStringLiteral("山田　太郎"))
            .SetText(l.shortName, 8, QStringLiteral("山田太郎"))
            .SetNumber(l.thisYear, 6, honFirst)
            .SetNumber(l.career, 6, ruiFirst)
            .Build();
    }
    // Reached when no layout matches, so a mistyped type stops the test instead of yielding a
    // record with misplaced fields.
    throw std::invalid_argument("not a master type");
}

QByteArray ListsRunner(const QByteArray &date, int course, int race, int horse, const QByteArray &jockey,
                       const QByteArray &trainer, int finish) {
    return TRecordBuilder("SE")
        .Head('7', date)
        .Race(date, course, race)
        .SetNumber(29, 2, horse)
        .Set(86, trainer)
        .Set(297, jockey)
        .SetNumber(335, 2, finish)
        .Build();
}

QByteArray ListsRace(const QByteArray &date, int course, int race, const QByteArray &hhmm) {
    return TRecordBuilder("RA").Head('7', date).Race(date, course, race).Set(874, hhmm).Build();
}

// The default folder lies under dir_, which is declared before store_ and so exists before the
// store opens and is removed after it closes.
TListsDay::TListsDay(const QString &dbDir) : store_(dbDir.isEmpty() ? dir_.path() + QStringLiteral("/db") : dbDir) {
    EXPECT_TRUE(store_.OpenAll());
    congrats_.SetStore(&store_);
}

TListsDay &TListsDay::Add(const QByteArray &rec) {
    store_.File(JVRecord::RecordType(rec))->Put(rec);
    return *this;
}

TCongratulations &TListsDay::Commit(bool refresh) {
    for (const char *type : {"RA", "SE", "KS", "CH", "NK", "NC"})
        EXPECT_TRUE(store_.File(type)->Commit());
    // Without refresh the new records are in the files, but congrats_ is not told to read them.
    if (refresh) {
        congrats_.LoadTodayEntries();
        congrats_.RefreshMilestones();
    }
    return congrats_;
}

} // namespace TestSupport
