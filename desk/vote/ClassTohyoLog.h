#pragma once
// The vote logs of the program: one comma-text line per placed bet (TohyoLogRecord, 15
// fields) in "TohyoLog/ipat<yyMMddHHmmss>.log" (IPAT, tag "VEDEVADE001") or
// "TohyoLog/nar<yyMMddHHmmss>.log" (Rakuten, tag "SIRKALOG001") below the program's
// folder; Shift-JIS, CR LF, no header. Lines are appended and flushed to the disk, never
// loaded and rewritten, so a line once written cannot be lost by a later write. Two batches
// written within the same second share one file.
//
// No password, PIN or whole account id is ever written: the account field holds the first
// three characters of the id followed by "*****".
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/DurableAppend.h"
#include "platform/NotedAppend.h"

namespace TohyoLog {

// The vote-log folder of the data folder appDir (VoteLogNames::Folder).
QString Folder(const QString &appDir);
// The vote log of the service for the second of now (VoteLogNames::FileName).
QString FileName(bool ipat, const QDateTime &now);
// The first three characters of the id followed by "*****".
QString MaskedId(const QString &id);

// The 15 fields of a placed IPAT bet (a 72-character TohyoRecord); empty for a line of
// another length.
QStringList ChuoFields(const QString &line, const QDate &raceDate, const QString &accountId, int slot,
                       const QDateTime &now);
// The 15 fields of a placed Rakuten bet (a 90-character RakutenTohyoRecord): bet type,
// method and selection converted back to the program's codes and 18-character flags; empty
// for a line of another length.
QStringList ChihoFields(const QString &line, const QDate &raceDate, const QString &accountId, int slot,
                        const QDateTime &now);

// A placed bet line for the screen: race ("yyyy/MM/dd", racecourse, race number), the bet
// as the history shows it and its stake in yen.
QString BetText(bool ipat, const QString &line, const QDate &raceDate);
// The same without the race ("単勝  7 300円"); the line itself when it is no bet line.
QString LineBetText(bool ipat, const QString &line);
// The bet of a vote-log record (its comma text) as the history shows it, and its stake in
// yen ("単勝  7 300円"): a JRA or local record of every writer's tag form (the program's,
// the library's, automatic-mode "_<id1>_<id2>" suffixes), a WIN5 record as its five legs;
// empty for a line that is neither.
QString RecordBetText(const QString &record);
// Bets listed for a question, one a line (CR LF ended), indented: the first few, then
// "ほか N 点" for the rest.
constexpr int kListedBets = 5;
QString BetListText(const QStringList &bets);
// The race of a vote-log record for the screen ("2024/06/02 東京 11R", a WIN5 record
// "2024/06/02 WIN5"); empty for a line that is no record of a race.
QString RecordRaceText(const QString &record);

// The records (comma texts) of the bet lines whose mark is one of placedMarks: line i
// of lines has mark i of marks (a line without a mark is skipped). Lines of the wrong
// length give no record.
QStringList Records(bool ipat, const QStringList &lines, const QString &marks, const QString &placedMarks,
                    const QDate &raceDate, const QString &accountId, int slot, const QDateTime &now);

} // namespace TohyoLog

class TTohyoLogWriter {
public:
    // The append of bytes to the vote log file of folder (see NotedAppend::Append).
    // held: the folder's lock the caller holds (see NotedAppend::Append), or null.
    using AppendFunction = std::function<DurableAppend::Result(const QString &folder, const QString &file,
                                                               const QByteArray &bytes, QString *error,
                                                               const NotedAppend::Noter &noter,
                                                               const TFolderLock *held)>;
    // Called under the folder's lock with the note of the append before the bytes go to the
    // file (see NotedAppend::Noter): false writes nothing.
    using BeforeWrite = NotedAppend::Noter;

    // folder: the TohyoLog folder. append: the file write (tests); NotedAppend::Append
    // when empty.
    explicit TTohyoLogWriter(QString folder, AppendFunction append = {});

    // Appends the records (comma texts) to the log of the service for the second of now,
    // all of them or none (a write that added nothing is tried once more, a folder another
    // program held for the whole wait is not waited for again, one that could not be cut
    // back never again over the torn end). False with the reason in *error; the
    // caller keeps the records on the disk (the vote's journal) for a later write.
    // beforeWrite (when given) notes each attempt first. held: the folder's lock the caller
    // already holds (nothing is waited for then). Never throws.
    bool Write(bool ipat, const QStringList &records, const QDateTime &now, QString *error = nullptr,
               const BeforeWrite &beforeWrite = {}, const TFolderLock *held = nullptr);

private:
    QString folder_;
    AppendFunction append_;
};
