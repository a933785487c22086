/*
 * Collects race entries in one pass over the runner file and turns an entry into display text.
 * Build drops runners that are not of today or not of the person asked for; since a race has a
 * record per runner, IsInRaceList checks the entries gathered so far wherever a race could repeat.
 * The entries keep the order in which ForEach delivers the records.
 */
#include "desk/milestones/UnitRaceList.h"

#include "data/ClassRecordFile.h"
#include "data/UnitCodeTables.h"
#include "data/UnitRecord.h"
#include "desk/milestones/ClassCongratulations.h"

namespace RaceList {

namespace {

// Runner record positions (1-based).
constexpr int kTrainerPos = 86;
constexpr int kJockeyPos = 297;
constexpr int kCodeLen = 5;

bool IsJockeyKind(const QByteArray &kind) { return kind == "KS" || kind == "NK"; }

} // namespace

QString HeaderText() { return QStringLiteral("レース一覧"); }

int ColumnWidth(int col) { return col == 0 ? 114 : 0; }

bool IsInRaceList(const std::vector<TRaceListEntry> &list, const QByteArray &raceKey) {
    for (const TRaceListEntry &e : list) {
        if (e.Date + e.Course + e.RaceNo == raceKey)
            return true;
    }
    return false;
}

std::vector<TRaceListEntry> Build(const TRecordFile &runnerFile, const TRecordFile *raceFile,
                                  const QByteArray &listKey, bool allRaces, const QByteArray &today) {
    using JVRecord::Field;
    // The key splits by position: KS01234 gives kind KS and code 01234.
    const QByteArray kind = listKey.left(2);
    const QByteArray code = listKey.mid(2, kCodeLen);
    const bool jockey = IsJockeyKind(kind);

    std::vector<TRaceListEntry> list;
    // Every path of the callback returns true, for a skipped record as for a taken one, so a
    // return here works like continue.
    runnerFile.ForEach([&](const QByteArray &rec) {
        if (JVRecord::RaceDate(rec) != today)
            return true;
        const QByteArray raceKey = JVRecord::RaceKey(rec);
        if (allRaces) {
            if (IsInRaceList(list, raceKey))
                return true;
        } else if (jockey) {
            // A jockey rides once in a race: no test for a repeated race.
            if (Field(rec, kJockeyPos, kCodeLen) != code)
                return true;
        } else {
            // A trainer can have several runners in one race.
            if (Field(rec, kTrainerPos, kCodeLen) != code || IsInRaceList(list, raceKey))
                return true;
        }
        TRaceListEntry e;
        e.Date = JVRecord::RaceDate(rec);
        e.Course = JVRecord::Course(rec);
        e.RaceNo = JVRecord::RaceNumber(rec);
        if (raceFile)
            e.StartTime = TCongratulations::FindHassoTime(*raceFile, raceKey);
        // Kind and code come from the list key, not the runner, so entries built from kAllRacesKey
        // carry KS and 00000.
        e.Kind = kind;
        e.Code = code;
        list.push_back(std::move(e));
        return true;
    });
    return list;
}

QString RowText(const TRaceListEntry &entry) {
    return GetJomeiRyaku(entry.Course) + QString::asprintf("%2d", JVRecord::ToInt(entry.RaceNo)) +
           QStringLiteral("R ") + entry.StartTime;
}

} // namespace RaceList
