#pragma once
// Today's races of one jockey or trainer, or every race of today, as the main window's
// race list shows them: read from the runner file in its order (date, course, race,
// horse), with the post time from the race file. No widgets.
#include <QByteArray>
#include <QString>
#include <vector>

class TRecordFile;

struct TRaceListEntry {
    QByteArray Date;   // "yyyymmdd"
    QByteArray Course; // racecourse code, 2 characters
    QByteArray RaceNo; // race number, 2 characters
    QString StartTime; // "hh:nn", or empty when the race is not in the race file
    QByteArray Kind;   // "KS", "NK", "CH" or "NC" (first two characters of the list key)
    QByteArray Code;   // the person code, "00000" for the list of all races

    // Date + course + race number (12 characters).
    QByteArray RaceKey() const { return Date + Course + RaceNo; }
    // The row's key for the race card: the race key + kind + code (19 characters).
    QByteArray RowKey() const { return RaceKey() + Kind + Code; }
};

namespace RaceList {

// The key of the list of all races of today.
inline const QByteArray kAllRacesKey = "KS00000";

// The header over column 0, the column widths (column 1, the row key, hidden).
QString HeaderText();
int ColumnWidth(int col);

// Races of today (date "yyyymmdd") for the list key (person kind + code, as column 1 of
// the milestone list): a jockey's races, a trainer's races (once each, however many of
// the trainer's horses run in it), or, with allRaces, every race of today. raceFile may
// be null (no post times).
std::vector<TRaceListEntry> Build(const TRecordFile &runnerFile, const TRecordFile *raceFile,
                                  const QByteArray &listKey, bool allRaces, const QByteArray &today);

// True when an entry of the list has this race key (date + course + race number).
bool IsInRaceList(const std::vector<TRaceListEntry> &list, const QByteArray &raceKey);

// "東京11R 15:40", "東京 5R 12:15"; "東京 5R " without a post time.
QString RowText(const TRaceListEntry &entry);

} // namespace RaceList
