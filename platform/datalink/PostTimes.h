#pragma once
// The post times of a data-component stand-in's races, read from the race records ("RA")
// of its race-information files (<root>/rt/0B15/<yyyymmdd>.txt, layout: LinkFiles.h). The
// betting stand-ins stop selling a race at its post time, as the services they stand for do.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

class TPostTimes {
public:
    // root: the stand-in's folder; empty: no race is known.
    explicit TPostTimes(const QString &root = QString());

    // The post time of the race (date, two-digit racecourse code, race number) from the last
    // race record of that key; nullopt when the stand-in has no such record or its post time
    // is not a time.
    std::optional<QDateTime> Of(const QDate &date, const QString &course, int race) const;

    // True when the race is known and its post time is not later than now: sales have
    // closed. A race the stand-in does not know is not judged (false).
    bool Closed(const QDate &date, const QString &course, int race, const QDateTime &now) const;

private:
    QString root_;
};
