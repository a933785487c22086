#pragma once
// Names in the quick-data folder "<AppDir>/Sokuho/<yyyymmdd>/": one file per racecourse for
// weather and going ("WE05.dat"), one per race and type for scratches, body weights and
// jockey changes ("AV0511.dat", "WH0511.dat", "JC0511.dat"). Names are built from record
// bytes, so only the four types and two ASCII digits for racecourse and race are accepted:
// no record can name a path outside the day's folder.
#include <QByteArray>
#include <QString>
#include <QStringView>

// True for "WE", "AV", "WH" and "JC".
bool IsSokuhoFileType(QStringView type);

// The file of a quick-data line or record (type at 1-2, racecourse at 20-21, race at
// 26-27): "WE<course>.dat" for weather and going, else "<type><course><race>.dat"; empty
// when the type is not a quick-data type or racecourse or race is not two ASCII digits.
QString SokuhoFileName(const QByteArray &line);

// The file a reader opens for a race: "<type><course><race as two digits>.dat" ("WE": the
// racecourse only); empty for a racecourse that is not two ASCII digits, a race outside
// 1 to 99 or another type.
QString SokuhoRaceFileName(const QByteArray &type, const QByteArray &course, int race);

// The racecourse of a file name that SokuhoFileName makes, or -1 for any other name.
int SokuhoFileCourse(const QString &name);
