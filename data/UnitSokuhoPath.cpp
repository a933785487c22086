/*
 * Builds and parses the names of quick-data files. SokuhoFileName takes type, racecourse and race
 * from a record and hands them to SokuhoRaceFileName, which checks them again for callers that
 * pass their own values; SokuhoFileCourse goes the opposite way.
 */
#include "data/UnitSokuhoPath.h"

#include "data/UnitRecord.h"

bool IsSokuhoFileType(QStringView type) {
    return type == u"WE" || type == u"AV" || type == u"WH" || type == u"JC";
}

QString SokuhoRaceFileName(const QByteArray &type, const QByteArray &course, int race) {
    if (!IsSokuhoFileType(QString::fromLatin1(type)) || !JVRecord::IsTwoDigits(course))
        return QString();
    if (type == "WE")
        return QString::fromLatin1(type + course) + QStringLiteral(".dat");
    if (race < 1 || race > 99)
        return QString();
    return QString::fromLatin1(type + course) + QStringLiteral("%1.dat").arg(race, 2, 10, QLatin1Char('0'));
}

QString SokuhoFileName(const QByteArray &line) {
    const QByteArray type = JVRecord::RecordType(line);
    // Decided before the race bytes are looked at, since a WE name has no race part and they may
    // hold anything.
    if (type == "WE")
        return SokuhoRaceFileName(type, JVRecord::Course(line), 0);
    const QByteArray race = JVRecord::RaceNumber(line);
    if (!JVRecord::IsTwoDigits(race))
        return QString();
    return SokuhoRaceFileName(type, JVRecord::Course(line), race.toInt());
}

int SokuhoFileCourse(const QString &name) {
    if (!name.endsWith(QStringLiteral(".dat")))
        return -1;
    const QStringView stem = QStringView(name).chopped(4);
    const QStringView type = stem.left(2);
    // Without ".dat", "WE05" has 4 characters and "AV0511" has 6.
    if (!IsSokuhoFileType(type) || stem.size() != (type == u"WE" ? 4 : 6))
        return -1;
    for (qsizetype i = 2; i < stem.size(); ++i) {
        if (stem.at(i) < u'0' || stem.at(i) > u'9')
            return -1;
    }
    return stem.mid(2, 2).toInt();
}
