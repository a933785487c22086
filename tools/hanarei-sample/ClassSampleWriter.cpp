/*
 * Turns one generated racing day into two in-memory sets of files, a map from relative path to
 * content for each data service, and saves such a set under a root folder. JVFiles and NVFiles
 * each add their own stored masters and settings, then share AddDayFiles for the quick data, which
 * sorts the races by service. The record texts come from SampleRecords; the code here decides
 * which records go into which file and what announcement time they bear. Building a set touches no
 * disk, so Write is a separate step that takes the finished map.
 */
#include "tools/hanarei-sample/ClassSampleWriter.h"

#include "platform/AtomicSave.h"
#include "tools/hanarei-sample/ClassSampleDay.h"
#include "tools/hanarei-sample/UnitSampleRecords.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace {

QString Ymd(const QDate &date) { return date.toString(QStringLiteral("yyyyMMdd")); }
// hhmmss must be six digits, so that 5 May 2024 with "180000" gives the 14-digit stamp
// 20240505180000.
QString Stamp(const QDate &date, const char *hhmmss) { return Ymd(date) + QLatin1String(hhmmss); }

// The "sha256:" prefix is part of the stored value, followed by 64 lower-case hexadecimal digits.
QByteArray Sha256(const char *text) {
    return "sha256:" + QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256).toHex();
}

const QByteArray kLinkIni = "; Sample data-component stand-in\r\n"
                            "[link]\r\nversion=0420\r\n\r\n"
                            "[download]\r\nstep=1\r\n\r\n"
                            "[faults]\r\n";

} // namespace

// Demo accounts of the Rakuten stand-in: the second one has no purchase limit left.
const TSampleWriter::Account TSampleWriter::kAccounts[2] = {
    {"rakuten01", "sample-pass1", "1234", 30000},
    {"rakuten02", "sample-pass2", "5678", 0},
};

TSampleWriter::TSampleWriter(const TSampleDay &day) : day_(day) {}

// Caps an announcement time at one minute before the sample's clock, so that no record claims to
// come from the future. At 12:00, 08:00 stays 08:00 but 12:29 becomes 11:59. In the first minute
// of the day the cap is 00:00, because QTime::addSecs would wrap round to 23:59.
QTime TSampleWriter::Before(const QTime &time) const {
    const QTime t = day_.Options().time;
    const QTime minuteBefore = t < QTime(0, 1) ? QTime(0, 0) : t.addSecs(-60);
    return std::min(time, minuteBefore);
}

// Adds the quick data of one service to files; nar selects local racing, otherwise JRA.
void TSampleWriter::AddDayFiles(QMap<QString, QByteArray> &files, bool nar) const {
    const TSampleOptions &options = day_.Options();
    QMap<QDate, QByteArray> raceInfo;   // 0B15 by day
    QByteArray weights, events;         // 0B11 and 0B14 of the sample day
    for (const TSampleRace &race : day_.Races()) {
        if (race.IsNAR() != nar)
            continue;
        // The first race of a date creates its entry. Within a day each race stays together: the
        // race record, its runners, then the payouts if it has results.
        QByteArray &info = raceInfo[race.date];
        info += SampleRecords::RA(day_, race);
        for (const TSampleRunner &r : race.runners)
            info += SampleRecords::SE(day_, race, r);
        if (race.results)
            info += SampleRecords::HR(day_, race);
        // Races of earlier days contribute to the 0B15 files only; everything below belongs to the
        // sample day.
        if (race.date != options.date)
            continue;

        // Weights come out an hour before the post. At 12:00 a 12:59 race has them, a 13:00 race
        // does not, as the comparison is strict.
        const QTime weighed = race.post.addSecs(-3600);
        if (weighed < options.time)
            weights += SampleRecords::WH(day_, race, weighed);
        for (const TSampleRunner &r : race.runners) {
            if (r.abnormality != 0)
                events += SampleRecords::AV(day_, race, r, Before(QTime(8, 0)));
            // A change shows in one of two fields: changedJockey while the runner record still
            // names the first jockey, formerJockey once the results name the new one. Either needs
            // a change record.
            if (r.changedJockey >= 0 || r.formerJockey >= 0)
                events += SampleRecords::JC(day_, race, r, Before(QTime(9, 30)));
        }
        QByteArray odds;
        // Odds of a finished race carry its post time. For an open one they are a minute before
        // the post, capped by the clock: with a 12:30 post at 12:00, 11:59.
        const QTime announced = race.results ? race.post : Before(race.post.addSecs(-60));
        for (int group = 1; group <= 6; ++group)
            odds += SampleRecords::Odds(day_, race, group, announced);
        files.insert(QStringLiteral("rt/0B30/") + QString::fromLatin1(race.Key()) + QStringLiteral(".txt"), odds);
    }
    for (const TSampleMeeting &meeting : day_.Meetings()) {
        if (meeting.nar != nar)
            continue;
        // Later notes are left out, since they are not yet announced at the sample's time.
        for (const TSampleWeatherNote &note : meeting.weather)
            if (note.at < options.time)
                events += SampleRecords::WE(day_, meeting, note);
    }
    for (auto it = raceInfo.cbegin(); it != raceInfo.cend(); ++it)
        files.insert(QStringLiteral("rt/0B15/") + Ymd(it.key()) + QStringLiteral(".txt"), it.value());
    // A day without data has no file: the component answers "no data".
    if (!weights.isEmpty())
        files.insert(QStringLiteral("rt/0B11/") + Ymd(options.date) + QStringLiteral(".txt"), weights);
    if (!events.isEmpty())
        files.insert(QStringLiteral("rt/0B14/") + Ymd(options.date) + QStringLiteral(".txt"), events);
}

QMap<QString, QByteArray> TSampleWriter::JVFiles() const {
    QMap<QString, QByteArray> files;
    const QDate date = day_.Options().date;
    files.insert(QStringLiteral("link.ini"), kLinkIni);

    // Stored "RCOV": the jockey and trainer masters, and horse masters that the import
    // passes over.
    QByteArray ks, ch, um;
    for (const TSamplePerson &p : day_.People()) {
        if (p.kind == TSamplePersonKind::JRAJockey)
            ks += SampleRecords::Master(day_, p);
        else if (p.kind == TSamplePersonKind::JRATrainer)
            ch += SampleRecords::Master(day_, p);
    }
    // Paired with the blood number so that sorting orders the records by it; the record text only
    // breaks ties.
    std::vector<std::pair<QByteArray, QByteArray>> horses;
    for (const TSampleRace &race : day_.Races())
        if (!race.IsNAR() && race.date == date)
            for (const TSampleRunner &r : race.runners)
                horses.push_back({r.blood, SampleRecords::UM(day_, race, r)});
    std::sort(horses.begin(), horses.end());
    for (const auto &h : horses)
        um += h.second;
    // Stamped the evening before the sample day. These stored files are inserted even when their
    // content is empty, unlike the weights and events of the quick data.
    const QString rcov = QStringLiteral("stored/RCOV/") + Stamp(date.addDays(-1), "180000");
    files.insert(rcov + QStringLiteral("_CH.txt"), ch);
    files.insert(rcov + QStringLiteral("_KS.txt"), ks);
    files.insert(rcov + QStringLiteral("_UM.txt"), um);

    // The pre-download program's specifications: special registrations and the schedule.
    QByteArray tk, ys;
    // Ordinary races have an empty name and get no special registration.
    for (const TSampleRace &race : day_.Races())
        if (!race.IsNAR() && race.date == date && !race.name.isEmpty())
            tk += SampleRecords::TK(day_, race);
    for (const TSampleMeeting &meeting : day_.Meetings())
        if (!meeting.nar)
            ys += SampleRecords::YS(day_, meeting, date);
    files.insert(QStringLiteral("stored/TOKU/") + Stamp(date.addDays(-2), "170000") + QStringLiteral("_TK.txt"), tk);
    files.insert(QStringLiteral("stored/YSCH/") + Stamp(date.addDays(-1), "090000") + QStringLiteral("_YS.txt"), ys);

    AddDayFiles(files, false);
    return files;
}

QMap<QString, QByteArray> TSampleWriter::NVFiles() const {
    QMap<QString, QByteArray> files;
    const QDate date = day_.Options().date;
    files.insert(QStringLiteral("link.ini"), kLinkIni);

    // Stored "DIFF": the local-racing masters, stamped early on the day so that an import
    // from the day before finds them.
    QByteArray nk, nc;
    for (const TSamplePerson &p : day_.People()) {
        if (p.kind == TSamplePersonKind::NARJockey)
            nk += SampleRecords::Master(day_, p);
        else if (p.kind == TSamplePersonKind::NARTrainer)
            nc += SampleRecords::Master(day_, p);
    }
    const QString diff = QStringLiteral("stored/DIFF/") + Stamp(date, "050000");
    files.insert(diff + QStringLiteral("_NC.txt"), nc);
    files.insert(diff + QStringLiteral("_NK.txt"), nk);

    AddDayFiles(files, true);

    QByteArray accounts = "; Rakuten accounts of the stand-in (password and PIN stored as SHA-256)\r\n";
    QByteArray balance;
    // The account id is the section name in both files and links an account's hashed credentials
    // to its balance.
    for (const Account &a : kAccounts) {
        accounts += "[" + QByteArray(a.id) + "]\r\npassword=" + Sha256(a.password) + "\r\npin=" + Sha256(a.pin) + "\r\n\r\n";
        balance += "[" + QByteArray(a.id) + "]\r\nlimit=" + QByteArray::number(a.limit)
                   + "\r\ncount=1000\r\ndeposit=10000\r\n\r\n";
    }
    files.insert(QStringLiteral("rakuten/accounts.ini"), accounts);
    files.insert(QStringLiteral("rakuten/balance.ini"), balance);
    return files;
}

// Saves the set in key order and throws std::runtime_error at the first failure; files saved
// before it remain. Files of an earlier run whose paths are not in the set are not removed.
void TSampleWriter::Write(const QString &root, const QMap<QString, QByteArray> &files) {
    if (!QDir().mkpath(root + QStringLiteral("/silks")))
        throw std::runtime_error("cannot create " + root.toStdString());
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        // An existing .ini file is kept, so settings or balances changed since the first run
        // survive, while data files are replaced. It also means that new values in kLinkIni or
        // kAccounts reach a folder only after its .ini files are deleted.
        const bool setting = it.key().endsWith(QStringLiteral(".ini"));
        if (setting && QFileInfo::exists(path))
            continue;
        QString error;
        if (!AtomicSave::Write(path, it.value(), &error))
            throw std::runtime_error(error.toStdString());
    }
}
