#pragma once
// The texts of the milestone list: one row per birthday and per milestone of today, the
// hint in the message area, the congratulation post for the tweet-intent page and the
// archive written at shut-down. No widgets: the main window's list frame shows what these
// routines build.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class QDateTime;
class QTime;
class QUrl;
class TCongratulations;
struct TBirthDayRec;
struct TReachWinRec;

// One row of the list: column 0 (row text), column 1 (key, kind + code) and column 3
// (the text of the post). Column 2 holds only the bird picture.
struct TMemoryListRow {
    QString Text;
    QString Key;
    QString TweetText;
    bool operator==(const TMemoryListRow &) const = default;
};

namespace MemoryList {

// Column headers and widths of the four columns (1 and 3 hidden).
QString HeaderText(int col);
int ColumnWidth(int col);
// The column of the bird picture.
constexpr int kTweetCol = 2;

// "騎手　" for jockeys ("KS", "NK"), "調教師" for trainers.
QString PersonLabel(const QByteArray &kind);

// The row of a birthday; the age is counted on the given day.
TMemoryListRow BirthdayRow(const TBirthDayRec &b, const QDate &today);
// The row of a milestone; raceText is the winning race of an achieved milestone (short
// course name, race number and "Ｒ"; empty when it cannot be found) and is not used for
// a reach.
TMemoryListRow MilestoneRow(const TReachWinRec &m, const QString &raceText);
// The kind under which FindMilestoneRace looks for the winning race: "KS" for jockeys,
// "CH" for trainers.
QByteArray MilestoneSearchKind(const QByteArray &personKind);
// The next full hundred above a number of wins.
int NextHundred(int wins);

// Every row of today: the birthdays first, then the milestones, in the object's order.
QList<TMemoryListRow> BuildRows(TCongratulations &congrats, const QDate &today);

// The text of the message area after the list was filled ("\r\n" for a line break).
// wording: ExplainTypeItemIndex. From 22:00 on, while local-racing data are usable, the
// notice that local milestones are left out replaces everything else.
QString ListMessage(int wording, bool hasRows, bool raceFileEmpty, const QTime &now, bool nvDataUsable);
// The hint shown while the list has rows (also by the race list when it stays empty).
QString ClickHint(int wording);

// The post: the text of column 3 with doubled full-width blanks made single and "達成！"
// made "達成おめでとうございます！", then " #keiba".
QString TweetText(const QString &tweetColumn);
// The tweet-intent address: intentAddress + "?text=" + the post, percent-encoded as UTF-8
// (the "#" of the hashtag too, so it stays part of the text); "&text=" when the address
// already has a query. An empty (invalid) address unless intentAddress is an http or https
// address with a host.
QUrl TweetUrl(const QString &intentAddress, const QString &tweetColumn);

// The archive: appDir/Data/<yyyy>/<startDate>_<yyyyMMdd>_<HHmm>.txt, the year taken from
// the start date, the rest from now.
QString ArchiveFileName(const QString &appDir, const QString &startDate, const QDateTime &now);
// One line per row, "column 0,column 1,column 3", in CP932 with CR LF.
QByteArray ArchiveBytes(const QList<TMemoryListRow> &rows);
// Writes the archive of the rows (nothing for no rows; true). False with the reason in
// *error when the file cannot be written; an older file of the same name then stays.
bool SaveArchive(const QList<TMemoryListRow> &rows, const QString &appDir, const QString &startDate,
                 const QDateTime &now, QString *error = nullptr);

} // namespace MemoryList
