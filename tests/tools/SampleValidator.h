/*
 * Loads two folders of fixed-position records, cross-checks them, and works out which birthdays
 * and milestones should be found in them. Load makes the checks that one line can pass or fail
 * alone and keeps the records by path. Validate then builds the masters, the races and the set of
 * withdrawn runners before the race checks, which look things up in them. The race checks also
 * gather the runners from which the win counts at the end are made. Faults go into one shared list
 * and do not stop the run, so one defect can produce several texts. Field positions count from 1.
 */
#pragma once
// Reads everything hanarei-sample wrote into the two stand-in folders and checks it the way
// the program will use it: record lengths and CR LF, CP932, folder layout, key order,
// contiguous horse numbers, codes that exist in the masters, quick data that refers to real
// runners, results only before the sample time, and the birthdays and milestone lines that
// the import and the milestone computation will find. Returns one text per fault.
#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTime>
#include <algorithm>

#include "data/UnitRecord.h"
#include "platform/Sjis.h"

namespace SampleValidator {

using JVRecord::Field;
using JVRecord::FieldInt;

// Lengths of the types whose layout allows any length, as the data services deliver them.
inline int ExpectedLength(const QByteArray &type) {
    static const QMap<QByteArray, int> kVariable = {
        {"WH", 847}, {"WE", 42}, {"AV", 78}, {"JC", 161}, {"YS", 382}, {"TK", 21657}};
    // A length fixed by the record layout comes first, then the table. An unknown type gives -1,
    // which no line can match, so it is reported as a wrong length.
    const int fixed = JVRecord::RecordLength(type);
    return fixed > 0 ? fixed : kVariable.value(type, -1);
}

// One stand-in folder: component files by path relative to the root, split into records.
struct TFolder {
    // QMap sorts by path, so later walks do not depend on the order in which the directory
    // iterator finds the files.
    QMap<QString, QList<QByteArray>> files;
    QStringList settings; // link.ini and rakuten/*.ini
};

inline TFolder Load(const QString &root, QStringList &faults) {
    TFolder folder;
    static const QRegularExpression stored(QStringLiteral("^stored/[A-Z0-9]{4}/\\d{14}_[^/]+\\.txt$"));
    static const QRegularExpression realTime(QStringLiteral("^rt/[A-Z0-9]{4}/[A-Za-z0-9]{1,32}\\.txt$"));
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        // Settings files are noted by name only; their contents are not read here.
        if (rel == QLatin1String("link.ini") || rel.startsWith(QLatin1String("rakuten/"))) {
            folder.settings << rel;
            continue;
        }
        if (!stored.match(rel).hasMatch() && !realTime.match(rel).hasMatch()) {
            faults << QStringLiteral("%1: not a component file name").arg(rel);
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // The file stays out of the map, so later checks treat it as absent.
            faults << rel + QStringLiteral(": cannot read");
            continue;
        }
        const QByteArray bytes = file.readAll();
        // An empty file fails here too, and is still entered in the map with no records.
        if (!bytes.endsWith("\r\n"))
            faults << rel + QStringLiteral(": does not end in CR LF");
        QList<QByteArray> records;
        qsizetype start = 0;
        while (start < bytes.size()) {
            qsizetype end = bytes.indexOf("\r\n", start);
            // A last record without CR LF runs to the end of the bytes, so its content is checked
            // as well.
            if (end < 0)
                end = bytes.size();
            const QByteArray line = bytes.mid(start, end - start);
            const QByteArray type = line.left(2);
            const QString where = QStringLiteral("%1 record %2 (%3)").arg(rel).arg(records.size() + 1).arg(QString::fromLatin1(type));
            // The split happens at the CR LF pair only, so a lone CR or LF stays inside the line
            // and is found here.
            if (line.contains('\n') || line.contains('\r'))
                faults << where + QStringLiteral(": bare CR or LF inside");
            // Expected lengths include the CR LF that the split took off: a WE line of 40 bytes
            // plus 2 matches the 42 in the table.
            if (line.size() + 2 != ExpectedLength(type))
                faults << where + QStringLiteral(": length %1, expected %2").arg(line.size() + 2).arg(ExpectedLength(type));
            bool ok = false;
            Sjis::Decode(line, &ok);
            if (!ok)
                faults << where + QStringLiteral(": not CP932");
            // Faulty records are kept too, with CR LF put back, so that the later checks can still
            // run on them.
            records << line + "\r\n";
            start = end + 2;
        }
        folder.files.insert(rel, records);
    }
    return folder;
}

// The records of every file whose path starts with prefix, in file-name order.
inline QList<QByteArray> Records(const TFolder &folder, const QString &prefix) {
    QList<QByteArray> all;
    for (auto it = folder.files.cbegin(); it != folder.files.cend(); ++it)
        if (it.key().startsWith(prefix))
            all += it.value();
    return all;
}

// A person with another delete flag stays in the map but is not current, so a code can be present
// in a master and still be refused for a runner.
struct TMasterEntry {
    QByteArray record;
    bool current = true; // delete flag "0"
};

// A milestone line or a birthday as "KS 01004 H 97 reach", "NC 30003 birthday runs".
inline QString Line(const QByteArray &kind, const QByteArray &code, const QString &what) {
    return QString::fromLatin1(kind + ' ' + code + ' ') + what;
}

struct TResult {
    QStringList faults;
    QSet<QString> birthdays;  // "KS 01004 birthday runs|idle"
    QSet<QString> milestones; // "KS 01004 H 97 reach|achieved"
    int todayRaces = 0;
    // Counts races with results on any loaded day, whereas todayRaces counts the sample date
    // alone, with or without results.
    int resultRaces = 0;
};

// Checks both folders of the sample of date; time is the sample time. reachWindow is the
// widest reach count of the options (9): every line within it is reported.
inline TResult Validate(const QString &jvRoot, const QString &nvRoot, const QDate &date, const QTime &time,
                        int reachWindow = 9) {
    TResult result;
    QStringList &faults = result.faults;
    const TFolder jv = Load(jvRoot, faults);
    const TFolder nv = Load(nvRoot, faults);
    // Dates are compared as eight digits in year, month, day order, so comparing bytes also
    // compares dates; the split into earlier and today's wins relies on this.
    const QByteArray today = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();

    for (const QString &need : {QStringLiteral("link.ini")}) {
        if (!jv.settings.contains(need) || !nv.settings.contains(need))
            faults << need + QStringLiteral(" missing");
    }
    for (const QString &need : {QStringLiteral("rakuten/accounts.ini"), QStringLiteral("rakuten/balance.ini")})
        if (!nv.settings.contains(need))
            faults << need + QStringLiteral(" missing");

    // Masters: one type per file, codes ascending and unique.
    QMap<QByteArray, QMap<QByteArray, TMasterEntry>> masters; // type -> code -> record
    auto loadMasters = [&](const TFolder &folder, const QString &spec, const QList<QByteArray> &types) {
        for (auto it = folder.files.cbegin(); it != folder.files.cend(); ++it) {
            if (!it.key().startsWith(QStringLiteral("stored/") + spec + QLatin1Char('/')))
                continue;
            // The last code and the names seen start afresh for each file, so order and repeated
            // names are judged within one file.
            QByteArray last;
            QSet<QByteArray> names;
            for (const QByteArray &rec : it.value()) {
                if (names.contains(Field(rec, 42, 34)))
                    faults << it.key() + QStringLiteral(": two persons named ") + Sjis::DecodeLossy(Field(rec, 42, 34));
                names.insert(Field(rec, 42, 34));
                const QByteArray type = rec.left(2);
                if (type != it.value().first().left(2))
                    faults << it.key() + QStringLiteral(": mixed record types");
                // The name and type checks above cover all records of the file, while code order
                // and the masters concern the wanted types only.
                if (!types.contains(type))
                    continue;
                const QByteArray code = Field(rec, 12, 5);
                // Equal codes fail as well, so this finds duplicates along with wrong order. The
                // empty starting value lets the first code through.
                if (code <= last)
                    faults << it.key() + QStringLiteral(": code %1 out of order").arg(QString::fromLatin1(code));
                last = code;
                masters[type].insert(code, {rec, Field(rec, 17, 1) == "0"});
            }
        }
    };
    // KS and CH hold the jockeys and trainers of the first folder, NK and NC those of the second;
    // the runner checks choose between them by racecourse.
    loadMasters(jv, QStringLiteral("RCOV"), {"KS", "CH"});
    loadMasters(nv, QStringLiteral("DIFF"), {"NK", "NC"});
    for (const QByteArray &type : {QByteArray("KS"), QByteArray("CH"), QByteArray("NK"), QByteArray("NC")})
        if (masters.value(type).isEmpty())
            faults << QStringLiteral("no %1 master").arg(QString::fromLatin1(type));
    if (Records(jv, QStringLiteral("stored/TOKU/")).isEmpty() || Records(jv, QStringLiteral("stored/YSCH/")).isEmpty())
        faults << QStringLiteral("TOKU or YSCH missing");

    // Races of the day and the days before (0B15): RA, its runners 1..N, payouts with results.
    struct TRace {
        // An entry is created only when an RA record is met, so ra is filled for each race in the
        // map, while runners and hr may stay empty.
        QByteArray ra;
        QList<QByteArray> runners;
        QByteArray hr;
    };
    QMap<QByteArray, TRace> races; // race key -> race
    QList<QByteArray> runnerOrder; // every stored runner record in key order (the SE file)
    auto loadRaces = [&](const TFolder &folder, bool nar) {
        for (auto it = folder.files.cbegin(); it != folder.files.cend(); ++it) {
            if (!it.key().startsWith(QStringLiteral("rt/0B15/")))
                continue;
            // The file's base name is the day that its records must carry.
            const QByteArray day = QFileInfo(it.key()).completeBaseName().toLatin1();
            QByteArray lastKey;
            TRace *race = nullptr;
            for (const QByteArray &rec : it.value()) {
                const QByteArray type = rec.left(2);
                const QByteArray key = JVRecord::RaceKey(rec);
                if (Field(rec, 12, 8) != day)
                    faults << it.key() + QStringLiteral(": record of another day");
                // Course numbers up to 10 belong to the first folder and higher ones to the
                // second. A course 12 record in the first folder is therefore a fault.
                if ((JVRecord::Course(rec).toInt() > 10) != nar)
                    faults << it.key() + QStringLiteral(": racecourse of the other service");
                if (type == "RA") {
                    if (key <= lastKey)
                        faults << it.key() + QStringLiteral(": race %1 out of order").arg(QString::fromLatin1(key));
                    lastKey = key;
                    // This is the one place that adds to the map, and it renews the pointer at the
                    // same time, so race does not outlive a change to the map.
                    race = &races[key];
                    race->ra = rec;
                    continue;
                }
                // An RA opens a race and the records after it must carry the same key. Without
                // this test a stray runner or payout would be attached to the race before it.
                if (race == nullptr || key != lastKey) {
                    faults << it.key() + QStringLiteral(": %1 before its race").arg(QString::fromLatin1(type));
                    continue;
                }
                if (type == "SE")
                    race->runners << rec;
                else if (type == "HR")
                    race->hr = rec;
                else
                    faults << it.key() + QStringLiteral(": unexpected type ") + QString::fromLatin1(type);
            }
        }
    };
    loadRaces(jv, false);
    loadRaces(nv, true);

    // Runners scratched or excluded by the quick data of the day (the runner record of a race
    // without results does not know it yet).
    QSet<QByteArray> withdrawn;
    // The key is the race key followed by the two-digit horse number, because the odds check looks
    // runners up by JVRecord::RunnerKey.
    for (const TFolder *folder : {&jv, &nv})
        for (const QByteArray &rec : Records(*folder, QStringLiteral("rt/0B14/")))
            if (rec.startsWith("AV"))
                withdrawn.insert(JVRecord::RaceKey(rec) + Field(rec, 36, 2));

    auto kindOf = [](const QByteArray &rec) { return JVRecord::DataKind(rec); };
    auto hasResults = [&](const QByteArray &rec) {
        // The kind is one character, and one that is not a digit converts to 0, so it counts as
        // having no results. Kinds 3 to 8 count as having them.
        const int kind = QByteArray(1, kindOf(rec)).toInt();
        return kind >= 3 && kind <= 8;
    };
    for (auto it = races.cbegin(); it != races.cend(); ++it) {
        const TRace &race = it.value();
        const QString name = QString::fromLatin1(it.key());
        const bool nar = JVRecord::Course(race.ra).toInt() > 10;
        const int registered = FieldInt(race.ra, 882, 2);
        if (registered < 8 || registered > 18)
            faults << name + QStringLiteral(": %1 runners").arg(registered);
        if (race.runners.size() != registered)
            faults << name + QStringLiteral(": %1 runner records for %2 runners").arg(race.runners.size()).arg(registered);
        int lastFrame = 0;
        QSet<int> frames;
        for (int i = 0; i < race.runners.size(); ++i) {
            const QByteArray &se = race.runners.at(i);
            // Numbers must run from 1 without gaps in record order. The odds and quick data checks
            // depend on this when they take horse h from index h - 1.
            if (FieldInt(se, 29, 2) != i + 1)
                faults << name + QStringLiteral(": horse number %1 at place %2").arg(FieldInt(se, 29, 2)).arg(i + 1);
            const int frame = FieldInt(se, 28, 1);
            // Frames may repeat but not go down, and must lie in 1 to 8. With eight runners or
            // fewer the frame equals the horse number, so horse 5 of 8 must be in frame 5; in a
            // larger field horses 1 and 2 may share frame 1.
            if (frame < lastFrame || frame < 1 || frame > 8 || (registered <= 8 && frame != i + 1))
                faults << name + QStringLiteral(": frame %1 of horse %2").arg(frame).arg(i + 1);
            lastFrame = frame;
            frames.insert(frame);
            const auto &jockeys = masters.value(nar ? "NK" : "KS");
            const auto &trainers = masters.value(nar ? "NC" : "CH");
            const QByteArray jockey = Field(se, 297, 5), trainer = Field(se, 86, 5);
            // A jockey whose master entry is no longer current is treated like an unknown one.
            if (!jockeys.contains(jockey) || !jockeys.value(jockey).current)
                faults << name + QStringLiteral(": jockey %1 not in the master").arg(QString::fromLatin1(jockey));
            if (!trainers.contains(trainer) || !trainers.value(trainer).current)
                faults << name + QStringLiteral(": trainer %1 not in the master").arg(QString::fromLatin1(trainer));
            if (kindOf(se) != kindOf(race.ra))
                faults << name + QStringLiteral(": runner and race of different data kinds");
            // Runners are taken from the grouped races, so a record rejected for lacking its race
            // does not enter the win counts later.
            runnerOrder << se;
        }
        // Given the range check above, eight different values mean that no frame is unused.
        if (registered > 8 && frames.size() != 8)
            faults << name + QStringLiteral(": frames left empty");
        const bool results = hasResults(race.ra);
        // Faults both ways: results without a payout record, and a payout record in a race whose
        // kind shows no results.
        if (results != !race.hr.isEmpty())
            faults << name + QStringLiteral(": payouts do not match the results");
        if (results) {
            int winner = 0;
            for (const QByteArray &se : race.runners)
                if (FieldInt(se, 335, 2) == 1)
                    winner = FieldInt(se, 29, 2);
            // The winner stays 0 when no runner holds first place, which is a fault by itself.
            // Otherwise the payout must carry the winner's number and an amount of at least 100.
            if (winner == 0 || FieldInt(race.hr, 103, 2) != winner || FieldInt(race.hr, 105, 9) < 100)
                faults << name + QStringLiteral(": win payout does not name the winner");
            ++result.resultRaces;
        }
        if (Field(race.ra, 12, 8) == today) {
            ++result.todayRaces;
            const QTime post = QTime::fromString(QString::fromLatin1(Field(race.ra, 874, 4)), QStringLiteral("HHmm"));
            // A race that starts exactly at the sample time must not have results yet. With a
            // sample time of 13:00, a race at 12:59 needs them and one at 13:00 must be without.
            if (results != (post < time))
                faults << name + QStringLiteral(": results %1 for post time %2").arg(results).arg(post.toString());
            // Odds of every race of the day, O1 to O6 of that race.
            const TFolder &folder = nar ? nv : jv;
            // A missing odds file gives an empty list, which fails the type check below before
            // odds.first() could be reached.
            const QList<QByteArray> odds = folder.files.value(QStringLiteral("rt/0B30/") + name + QStringLiteral(".txt"));
            QByteArray types;
            for (const QByteArray &o : odds) {
                types += o.left(2);
                if (JVRecord::RaceKey(o) != it.key())
                    faults << name + QStringLiteral(": odds of another race");
            }
            // Joining the types tests presence, order and uniqueness together: a missing, repeated
            // or swapped record changes the text.
            if (types != "O1O2O3O4O5O6")
                faults << name + QStringLiteral(": odds %1").arg(QString::fromLatin1(types));
            else
                for (int h = 1; h <= 28; ++h) {
                    // Entries are eight bytes each from position 44, so horse 1 is at 44 and horse
                    // 3 at 60.
                    const QByteArray entry = Field(odds.first(), 44 + 8 * (h - 1), 8);
                    const bool scratched = h <= registered && (FieldInt(race.runners.at(h - 1), 332, 1) != 0
                                                               || withdrawn.contains(JVRecord::RunnerKey(race.runners.at(h - 1))));
                    // A runner's entry must start with its own number and have dashes in bytes 3
                    // to 6 exactly when the horse is scratched. Entries beyond the field must be
                    // blank: with 12 runners, those from 13 to 28.
                    if (h <= registered ? (FieldInt(entry, 1, 2) != h || scratched != (entry.mid(2, 4) == "----"))
                                        : entry.trimmed().size() != 0)
                        faults << name + QStringLiteral(": win odds entry %1 '%2'").arg(h).arg(QString::fromLatin1(entry));
                }
        }
    }
    // With no race on the sample date, the checks tied to that date would have nothing to test and
    // pass silently, so an empty day is itself a fault.
    if (result.todayRaces == 0)
        faults << QStringLiteral("no races today");

    // Quick data of the day: every weight, scratch and jockey change names a real runner.
    auto runnerOf = [&](const QByteArray &rec, int numberPos) -> const QByteArray * {
        const auto it = races.constFind(JVRecord::RaceKey(rec));
        const int h = FieldInt(rec, numberPos, 2);
        // The limit is the number of records held, not the number registered, so a pointer is
        // returned only for a record that exists. It points into the map, which is not changed
        // from here on.
        if (it == races.cend() || h < 1 || h > it->runners.size())
            return nullptr;
        return &it->runners.at(h - 1);
    };
    for (const TFolder *folder : {&jv, &nv}) {
        for (const QByteArray &rec : Records(*folder, QStringLiteral("rt/0B11/") + QString::fromLatin1(today))) {
            for (int block = 0; block < 18; ++block) {
                // Blocks are 45 bytes long, so block 0 starts at 36 and block 2 at 126; those with
                // a blank number are passed over.
                const int pos = 36 + 45 * block;
                if (Field(rec, pos, 2).trimmed().isEmpty())
                    continue;
                // runnerOf needs a race key and a number in one record, so a short one is made:
                // the first 35 bytes of this record, then the block's number, which thus lands at
                // position 36.
                const QByteArray *se = runnerOf(rec.left(35) + Field(rec, pos, 2), 36);
                // The number must exist and the 36 bytes after it must equal those in the runner's
                // record, so a valid number paired with another horse's text is caught too.
                if (se == nullptr || Field(*se, 41, 36) != Field(rec, pos + 2, 36))
                    faults << QStringLiteral("WH %1 block %2 names no runner").arg(QString::fromLatin1(JVRecord::RaceKey(rec))).arg(block + 1);
            }
        }
        for (const QByteArray &rec : Records(*folder, QStringLiteral("rt/0B14/") + QString::fromLatin1(today))) {
            const QByteArray type = rec.left(2);
            // WE records are left out before the lookup, which would otherwise read their bytes as
            // a horse number.
            if (type == "WE")
                continue;
            const QByteArray *se = runnerOf(rec, 36);
            if (se == nullptr || Field(*se, 41, 36) != Field(rec, 38, 36))
                faults << QStringLiteral("%1 %2 names no runner").arg(QString::fromLatin1(type), QString::fromLatin1(JVRecord::RaceKey(rec)));
            if (type == "JC") {
                const bool nar = JVRecord::Course(rec).toInt() > 10;
                if (!masters.value(nar ? "NK" : "KS").contains(Field(rec, 77, 5)))
                    faults << QStringLiteral("JC %1: new jockey not in the master").arg(QString::fromLatin1(JVRecord::RaceKey(rec)));
            }
        }
    }

    // What the milestone computation will find after the import: the runner file holds JRA
    // runners of the last four days and local runners of today only, in key order.
    std::sort(runnerOrder.begin(), runnerOrder.end(), [](const QByteArray &a, const QByteArray &b) {
        return JVRecord::RunnerKey(a) < JVRecord::RunnerKey(b);
    });
    // Holds what one person does around the sample date: jra is the service of the first runner
    // today in key order, earlier the wins on the days before, and today the wins so far.
    struct TToday { bool jra = false; int earlier = 0; int today = 0; };
    QMap<QByteArray, TToday> jockeys, trainers;
    for (const QByteArray &se : runnerOrder) {
        const bool jra = JVRecord::Course(se).toInt() <= 10;
        if (Field(se, 12, 8) != today)
            continue;
        // The first runner in key order decides the service, so a person found again later today
        // keeps the first value. This is why the list is sorted beforehand.
        if (!jockeys.contains(Field(se, 297, 5)))
            jockeys.insert(Field(se, 297, 5), {jra, 0, 0});
        if (!trainers.contains(Field(se, 86, 5)))
            trainers.insert(Field(se, 86, 5), {jra, 0, 0});
    }
    // A second pass, because wins count only for people with a runner today, and these are not all
    // known until the first pass has ended.
    for (const QByteArray &se : runnerOrder) {
        if (!hasResults(se) || FieldInt(se, 335, 2) != 1)
            continue;
        const bool earlier = Field(se, 12, 8) < today;
        // One win is credited to both the jockey and the trainer, whose codes sit at different
        // positions of the runner record.
        for (auto *list : {&jockeys, &trainers}) {
            // find is used so that a person without a runner today is not added by the lookup.
            auto it = list->find(list == &jockeys ? Field(se, 297, 5) : Field(se, 86, 5));
            if (it != list->end())
                ++(earlier ? it->earlier : it->today);
        }
    }
    // One row per master type: the service its people must run for today, and the positions of the
    // six-byte win counts whose sum gives the year's and the career total.
    struct TScan { QByteArray type; bool jra; int shortPos; QList<int> year, career; };
    const TScan scans[] = {
        {"KS", true, 140, {1060, 1096}, {3164, 3200}},
        {"NK", false, 140, {1160}, {4088}},
        {"CH", true, 106, {749, 785}, {2853, 2889}},
        {"NC", false, 106, {729}, {3657}},
    };
    for (const TScan &scan : scans) {
        const bool jockey = scan.type == "KS" || scan.type == "NK";
        const auto &list = jockey ? jockeys : trainers;
        for (auto it = masters.value(scan.type).cbegin(); it != masters.value(scan.type).cend(); ++it) {
            const QByteArray &rec = it.value().record;
            // The JRA import leaves deleted persons out; the local masters keep them.
            if (!it.value().current)
                continue;
            const bool runs = list.contains(it.key());
            // Compares month and day without the year. It comes before the service check below, so
            // a birthday is reported for idle people too.
            if (Field(rec, 38, 4) == date.toString(QStringLiteral("MMdd")).toLatin1())
                result.birthdays.insert(Line(scan.type, it.key(), runs ? QStringLiteral("birthday runs") : QStringLiteral("birthday idle")));
            // The lists are keyed by code alone, so the same code may stand for different people
            // in the two services. Matching the service keeps one from being given the other's
            // wins.
            if (!runs || list.value(it.key()).jra != scan.jra)
                continue;
            const TToday t = list.value(it.key());
            // H marks the line made from the year's wins and R the one from the career wins, so
            // one person can yield two lines.
            for (const auto &[period, positions] : {std::pair{'H', scan.year}, std::pair{'R', scan.career}}) {
                int wins = 0;
                for (int pos : positions)
                    wins += FieldInt(rec, pos, 6);
                // Only the distance to the next hundred matters: 1297 wins in the master give 97.
                const int base = wins % 100;
                // The hundred was already passed on an earlier day, so it is no news today: 97
                // with 3 earlier wins is skipped.
                if (base + t.earlier >= 100)
                    continue;
                const int total = base + t.earlier + t.today;
                // From a base of 97 with 1 earlier win, 1 win today gives "99 reach" and 2 give
                // "100 achieved". The total is not wrapped, so 3 give "101 achieved". With the
                // default window of 9, totals from 91 to 99 count as reach and lower ones are not
                // reported.
                if (total >= 100)
                    result.milestones.insert(Line(scan.type, it.key(), QStringLiteral("%1 %2 achieved").arg(period).arg(total)));
                else if (total >= 100 - reachWindow)
                    result.milestones.insert(Line(scan.type, it.key(), QStringLiteral("%1 %2 reach").arg(period).arg(total)));
            }
        }
    }
    return result;
}

} // namespace SampleValidator
