#include "desk/history/ClassTohyoRireki.h"

#include "platform/CommaText.h"

namespace TohyoRireki {

QString DayFilePrefix(DayKind kind) {
    switch (kind) {
    case DayKind::Jra:
        return QStringLiteral("skjra");
    case DayKind::Nar:
        return QStringLiteral("sknar");
    case DayKind::Win5:
        return QStringLiteral("skwin5");
    }
    return QString();
}

QString DayFileRelativePath(DayKind kind, const QDate &raceDate) {
    const QString ymd = raceDate.toString(QStringLiteral("yyyyMMdd"));
    return ymd.left(4) + QLatin1Char('/') + ymd.mid(4, 2) + QLatin1Char('/') + DayFilePrefix(kind) + ymd +
           QStringLiteral(".txt");
}

QString DayFilePath(const QString &folder, DayKind kind, const QDate &raceDate) {
    return folder + QLatin1Char('/') + DayFileRelativePath(kind, raceDate);
}

} // namespace TohyoRireki

TTohyoRirekiRecord TTohyoRirekiRecord::FromLine(const QString &line) {
    TTohyoRirekiRecord r;
    r.Fields = CommaText::Split(line);
    while (r.Fields.size() < TohyoRireki::kFieldCount)
        r.Fields.append(QStringLiteral("0"));
    return r;
}

QString TTohyoRirekiRecord::ToLine() const { return CommaText::Join(Fields); }

qint64 TTohyoRirekiRecord::Number(TohyoRireki::Field f) const {
    bool ok = false;
    const qint64 v = Fields.at(f).toLongLong(&ok);
    return ok ? v : 0;
}

QDate TTohyoRirekiRecord::RaceDate() const {
    const QString &t = Fields.at(TohyoRireki::kRaceDate);
    if (t.size() != 8)
        return QDate();
    return QDate::fromString(t, QStringLiteral("yyyyMMdd"));
}

QString TTohyoRirekiRecord::Mask(int index) const {
    return Fields.at(TohyoRireki::kSelection).mid(index * 18, 18);
}
