#pragma once
// The logic of the betting history window: the period check, reading the day files of a
// period (judging them on the way), the work list of bets, the totals per race and over
// all, the texts of the three grids and the combination sort of the detail grid.
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "desk/history/ClassTorikomiTohyoLog.h"

class TErrorLog;
class TTekichuHantei;

namespace ShushiKanri {

// The date fields of the search panel: first date, then second date.
enum class DateField { Year1, Month1, Day1, Year2, Month2, Day2 };

struct TDateTexts {
    QString Year, Month, Day;
};

// The outcome of the period check: Code 0 with the period, or -900 with the warning to
// show and the field to focus.
struct TKensakuJoken {
    int Code = 0;
    QString Message;
    DateField Focus = DateField::Year1;
    QDate From;
    QDate To;
};

// Checks the search fields: each field read as a number (0 when empty or not a number),
// an empty field or "*" meaning not given. The period runs from the first day of the first
// date to the last day of the second date (range) or of the first date (no range); an
// empty part widens it to the whole month, year or all years.
TKensakuJoken CheckKensakuJoken(const TDateTexts &first, bool range, const TDateTexts &second);

} // namespace ShushiKanri

// One race of the search.
struct TRaceBetInfo {
    QString RaceDate; // yyyymmdd
    QString CourseCode;
    int RaceNo = 0;
    bool Tekichu = false; // a bet of the race paid out
    qint64 BetCount = 0;
    qint64 Tensu = 0;
    qint64 KonyuKingaku = 0;
    qint64 HenkanKingaku = 0;
    qint64 HaraimodoshiKingaku = 0;
};

// One bet of the search.
struct TDetailBetInfo {
    QString RaceDate;
    QString CourseCode;
    int RaceNo = 0;
    QString UkeNo;
    QString Time;
    int Kakeshiki = 0;
    QString Hoshiki;
    QStringList Kaime; // three flag strings
    int Multi = 0;
    qint64 Tanka = 0; // yen per combination
    qint64 Tensu = 0;
    bool Hantei = false;
    qint64 KonyuKingaku = 0;
    qint64 HaraimodoshiKingaku = 0;
    qint64 HenkanKingaku = 0;
};

// The totals of a search.
struct TShushiTotals {
    qint64 RaceCount = 0;
    qint64 CountedRaces = 0; // races whose purchase differs from their refund
    qint64 HitRaces = 0;
    qint64 KonyuKingaku = 0;
    qint64 HaraimodoshiKingaku = 0;
    qint64 HenkanKingaku = 0;
};

// A line of a day file that the totals leave out, and why.
struct TLeftOutLine {
    QString Path;
    QString Reason;
    QString Line;
};

// A day file that a search could not read as it stands (not a regular file, larger than
// any day file, refused by the system), and why.
struct TUnreadableDayFile {
    QString Path;
    QString Why;
};

// One search of the betting history over the day files below tohyoLogDir
// (<yyyy>/<mm>/skjra|sknar<yyyymmdd>.txt). Errors become error entries with a dialog.
class TShushiKanri {
public:
    TShushiKanri(const QString &tohyoLogDir, TErrorLog &errorLog);

    // The lines reported as left out by earlier searches of the same window (path and
    // line): each is reported once, however often the window searches. Without it every
    // search reports what it leaves out.
    void SetReportedLines(QSet<QString> *reported) { reported_ = reported; }
    // The lines of the day files read that cannot be totalled as they stand (fields that
    // are not sound, more combinations than charged, not CP932): kept out of the work list
    // and reported once in an error entry without a dialog, one entry per day file.
    const QList<TLeftOutLine> &LeftOut() const { return leftOut_; }
    // The day files that could not be read as they stand: neither judged nor totalled, and
    // reported once in an error entry without a dialog.
    const QList<TUnreadableDayFile> &UnreadableFiles() const { return unreadable_; }

    // A day file that an unfinished fold appends to (TTorikomiTohyoLog::UnfinishedDayFile):
    // the search neither judges nor reads it until the fold is complete.
    void SetUnfinishedDayFile(const QString &path) { unfinished_ = path; }
    bool SkippedUnfinished() const { return skippedUnfinished_; }

    // Reads the day files of both services for every day of the period (year folders
    // that exist, real months), judging each with hantei and saving it when it changed.
    void ReadPeriod(const QDate &from, const QDate &to, TTekichuHantei &hantei);
    // One day file (kind 0 JRA, 1 local racing) into the work list.
    void ReadTohyoRireki(const QString &dateText, int kind, TTekichuHantei &hantei);
    // The day files of a month folder whose date lies between the two texts, both included.
    void ReadTsukiData(int year, int month, int kind, const QString &fromText, const QString &toText,
                       TTekichuHantei &hantei);

    // The work list sorted into bets: 0, -902 when empty, -999 on failure.
    int TorikomiWork();
    // Races and totals from the bets; false on failure (error entry).
    bool Shukei();

    const QStringList &Work() const { return work_; }
    const QList<TDetailBetInfo> &Details() const { return details_; }
    const QList<TRaceBetInfo> &Races() const { return races_; }
    const TShushiTotals &Totals() const { return totals_; }

    // Grid texts: columns 1 to 10 of a race row, 1 to 17 of a detail row, and the eight
    // cells of the totals row.
    QList<QStringList> RaceRows() const;
    QList<QStringList> DetailRows(const QString &raceDate, const QString &courseCode, int raceNo) const;
    QStringList GokeiRow() const;

private:
    QString tohyoLogDir_;
    TErrorLog &errorLog_;
    QString unfinished_;
    bool skippedUnfinished_ = false;
    QSet<QString> *reported_ = nullptr;
    QList<TLeftOutLine> leftOut_;
    QList<TUnreadableDayFile> unreadable_;
    QStringList work_;
    QList<TDetailBetInfo> details_;
    QList<TRaceBetInfo> races_;
    TShushiTotals totals_;
};

namespace ShushiKanri {

// What the window says above its grids after a fold and a search: that the fold of the
// vote logs stopped and why (foldFailure; lockNotHad: another program held the vote logs for
// the whole wait, so the user waits for it rather than looks at the disk), that a day file
// an unfinished fold appends to is not read (its name), and how many lines the totals leave
// out. Empty when all is well.
QString NoticeText(const QString &foldFailure, const QString &unfinishedDayFile, qsizetype leftOut,
                   bool lockNotHad = false);

// What the window says at every search of what is kept out of the totals, and where: the
// lines "horyu.txt" of tohyoLogDir holds (how many in all, by why, and how many of them the
// last fold kept), the files in "unreadable/" (how many, and those the last fold moved there
// with why), the files the last fold could not move (left in place, with why), and the day
// files the search could not read. Empty when there is none.
QString AsideNoticeText(const TTorikomiKept &kept, const TTorikomiReport &lastFold, const QString &tohyoLogDir,
                        const QList<TUnreadableDayFile> &unreadable);

// "12.3%" of part / whole x 100; "0.0%" when part or whole is 0.
QString RateText(qint64 part, qint64 whole);

// The detail rows (columns 1 to 17 as DetailRows gives them) in the order of a click on
// the combination column: bet type and method ascending, then the three flag strings
// descending (a flag string choosing lower numbers first).
void SortByKaime(QList<QStringList> &rows);

} // namespace ShushiKanri
