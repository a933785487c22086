#pragma once
// The vote-log collector: folds every vote log of the folder "TohyoLog" ("ipat*.log",
// "nar*.log", the bridge's "ipatWin5*.log" among them, names compared without case) into
// the history day files <folder>/<yyyy>/<mm>/skjra|sknar|skwin5<yyyymmdd>.txt and deletes
// the folded logs. Nothing else in the folder is ever read or removed (its lock file
// "tohyolog.lock" among them).
//
// The writers of the folder (the program's and the library hosts' vote logs) append under
// the folder's lock (TFolderLock); a run holds it from its recovery to its last removal, so
// it never takes a log a writer has created and not yet written. A log that an open note of
// a writer names (NotedAppend: the program's vote journals, the library's in-flight
// records) is left alone, empty or not, until the note is resolved; any other empty log is
// one no writer holds. The day files are appended under the same lock.
//
// Exactly once: a log is first renamed to "<name>.fold" (so a writer's later batch starts
// a new log), and a small journal ("torikomi.jnl") records which lines are being appended
// to which file at which size before each append. A run that failed or was killed at any
// point is completed by the next run: an append that reached the file is not repeated, a
// partial one is cut back and redone, and the claimed log is deleted only after all of
// its lines are in their files.
//
// Lines whose tag is unknown, whose race date is neither 7 nor 8 digits or not a real
// date, which are not CP932, or any of whose fields is not sound (TohyoRireki::
// CheckVoteLogFields: counts, ranges, a multi flag on a method without it) are kept aside
// in "horyu.txt" with an error entry; so are sound lines whose day file is not a regular
// file (a link, a pipe) or lies below a year or month folder that is not a folder (a file,
// a pipe, a link of any kind: a day file is never written through one), and those of an
// append whose outcome cannot be told (its day file changed since, or cannot be read).
// A "horyu.txt" that is not a regular file (a link, a pipe, a folder) is set aside as below
// before a line is kept, and a new one begun.
//
// Every file is read as a regular file only (a link is never followed, a pipe never waited
// on) and never beyond a size no real file of its kind reaches (RirekiDayFile::kFileLimit
// for logs and day files, RegularFile::kNoteFileLimit for the journal). A vote log, a
// claimed log or a journal that cannot be read so is moved once into "unreadable/" with
// one error entry that names it, and the run goes on with the rest: a claim no run can
// finish is never resumed for ever. A journal set aside leaves every claimed log without
// its record of how far it was folded: those are set aside too (never folded twice). A log
// that cannot be moved (the file system refuses, "unreadable" is not a folder) is left where
// it is, named in an error entry and in the report, and the run goes on; only a journal
// that cannot be moved stops the run, since the next claim would write over it, and a
// "horyu.txt" that cannot be (the lines it was to keep wait in their log). A log with
// a second name in "unreadable/" (a move cut short between its two names) is never folded:
// its move is finished.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class TErrorLog;
class TFolderLock;

// What a run set aside, for the history window to say.
struct TTorikomiReport {
    // Lines it kept in "horyu.txt", counted by why (TTorikomiTohyoLog::HeldWhy).
    QMap<QString, qint64> HeldLines;
    // Files of the folder it moved into "unreadable/" (their names), each with why.
    QList<QPair<QString, QString>> MovedAside;
    // Files it could not move there (their names), each with why and why the move failed:
    // left where they are, tried again by the next run.
    QList<QPair<QString, QString>> LeftInPlace;

    bool IsEmpty() const { return HeldLines.isEmpty() && MovedAside.isEmpty() && LeftInPlace.isEmpty(); }
};

// What the folder keeps out of the history now, whichever run set it aside.
struct TTorikomiKept {
    // The lines of "horyu.txt", counted by why (TTorikomiTohyoLog::HeldWhy).
    QMap<QString, qint64> HeldLines;
    // Why "horyu.txt" itself cannot be read (then no line is counted); empty when it can.
    QString HeldUnreadable;
    // The entries of "unreadable/" (the fold's and the vote journals' alike), by name.
    QStringList MovedAside;

    bool IsEmpty() const { return HeldLines.isEmpty() && HeldUnreadable.isEmpty() && MovedAside.isEmpty(); }
};

class TTorikomiTohyoLog {
public:
    TTorikomiTohyoLog(const QString &folder, TErrorLog &errorLog);
    virtual ~TTorikomiTohyoLog();
    TTorikomiTohyoLog(const TTorikomiTohyoLog &) = delete;
    TTorikomiTohyoLog &operator=(const TTorikomiTohyoLog &) = delete;

    // 0 when done (also when the folder is missing or holds no vote log); -999 when a
    // failure stopped the run (error entry, no dialog): what was not folded waits for
    // the next run.
    int Run();
    // Why the last run stopped (empty when it did not).
    QString Failure() const { return failure_; }
    // What the last run set aside (also when it stopped later).
    const TTorikomiReport &Report() const { return report_; }
    // Whether it stopped because another program held the folder for the whole wait (the
    // user waits for it rather than looks at the disk).
    bool LockNotHad() const { return lockNotHad_; }

    // The day file (absolute path) that an unfinished fold of folder was appending to:
    // its end may hold a part of a line until the next run completes the fold, so it must
    // be neither judged nor rewritten meanwhile. Empty when no fold is unfinished.
    static QString UnfinishedDayFile(const QString &folder);

    // What folder keeps aside now: "horyu.txt" read as a regular file of at most
    // RirekiDayFile::kFileLimit bytes, its lines counted by why, and the names in
    // "unreadable/".
    static TTorikomiKept Kept(const QString &folder);
    // Why a line of "horyu.txt" (its bytes without CR LF) was kept aside, in the words the
    // window lists ("... を保留しました" left out): the same for a line whatever run kept it.
    static QString HeldWhy(const QByteArray &raw);

    static QString JournalName() { return QStringLiteral("torikomi.jnl"); }
    static QString AsideName() { return QStringLiteral("horyu.txt"); }
    static QString ClaimSuffix() { return QStringLiteral(".fold"); }
    static QString UnreadableName() { return QStringLiteral("unreadable"); }

protected:
    // Appends bytes to a file (created when missing) through the one durable append: on
    // the disk whole, or cut back; throws std::runtime_error on failure. Tests replace it to
    // fail half-way.
    virtual void AppendBytes(const QString &path, const QByteArray &bytes);

private:
    struct Line;
    struct Chunk;
    struct Journal;

    // Which file a line goes to, and the line as it will be written.
    static Line ClassifyLine(const QByteArray &raw);
    void Recover();
    void Claim(const QString &logPath);
    void FoldClaimed(const QString &claimedName, const Journal *pending);
    void AppendChunk(const QString &claimedName, const Chunk &chunk);
    // Gives up a claimed log that cannot be read: an append the journal notes is cut back,
    // the log set aside and the journal removed.
    void AbandonClaim(const QString &claimedName, const Journal *pending, const QString &why);
    // Moves the file name of the folder into "unreadable/" (never over a file there), with
    // one error entry; false (with an entry that names it, and in the report) when it cannot
    // be moved: the file is left where it is.
    bool SetAside(const QString &name, const QString &why);
    // Sets aside a log that has a second name in "unreadable/" (a move cut short); false
    // when it has none.
    bool FinishCutMove(const QString &name);
    // Why a file with a second name in "unreadable/" is set aside.
    static QString CutMoveWhy();
    void WriteJournal(const Journal &j);
    // False when there is no journal; else true with *j, or with *unreadable saying why it
    // cannot be read.
    bool ReadJournal(Journal *j, QString *unreadable) const;
    void RemoveFile(const QString &path);
    void RenameFile(const QString &fromName, const QString &toName);
    QString Path(const QString &relative) const;

    QString folder_;
    TErrorLog &errorLog_;
    QString failure_;
    TTorikomiReport report_;
    bool lockNotHad_ = false;
    QSet<QString> leftInPlace_; // what the run could not set aside (not tried twice in a run)
    std::unique_ptr<TFolderLock> lock_; // the folder's lock, held while Run runs
};

// Folds the vote logs of folder (see TTorikomiTohyoLog); 0 or -999 with the reason in
// *failure (and *lockNotHad true when another program held the folder past the wait), and
// what the run set aside in *report.
int TorikomiTohyoLog(const QString &folder, TErrorLog &errorLog, QString *failure = nullptr,
                     TTorikomiReport *report = nullptr, bool *lockNotHad = nullptr);
