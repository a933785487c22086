#pragma once
// The pending journal of a vote: before a batch of bets goes to a betting service, its bet
// lines are written to "TohyoLog/pending-<yyMMddHHmmss>-<n>.jnl" (a name the vote-log
// collector never folds); the journal is removed only after the bets the service accepted
// are in the vote log on the disk. A journal found later therefore stands for a batch whose
// placed bets are not all in the vote log: the lines not yet logged live here, on the disk,
// until a later write logs them or the user settles the batch. Nothing is sent again.
//
// Shift-JIS, CR LF. First line, comma text: "HANAREIPENDING002", the service ("IPAT" or
// "NAR"), the time of writing "yyyyMMddHHmmss", the race date "yyyyMMdd", the racecourse
// code, the race number, the batch number (1-based), the number of bet lines, the masked
// account (as in the vote log), its slot, the marks, and the marks the journal has once its
// noted append is in the vote log (empty: no append noted); then one bet line a line; then,
// with an append noted, its note as the vote logs' noted append stores it (the block
// "NOTEDAPPEND001,..." with the bytes exactly as appended), so that every reader of the
// folder (the history's fold included) finds it by one format. Journals an earlier version
// wrote ("HANAREIPENDING001": 8 fields, 11 with the account and marks, 15 with a note of
// the log's file name, its size, the marks once logged and the number of record lines
// appended, those lines after the bet lines) are read and resolved as well.
// The marks hold one character a bet line once the service answered: "0" placed and not
// yet in the vote log, "L" placed and in the vote log, "?" not known, "U" placed (by the
// service's answer or the user's word) and appended once, but the vote log can no longer
// tell whether the lines are there (never appended again; the user is told), "T" such a
// line the user was told about, any other not placed; no marks: nothing is known of the
// batch. Bet lines hold no account data.
//
// Exactly once: every append to a vote log of lines a journal keeps is noted in the
// journal first (on the disk whole, under the vote-log folder's lock), and whoever reads the
// journal later resolves the note from the vote log itself before anything else, through
// the one resolver the library's records use too: the lines there whole are logged ("L");
// not there (or only a torn part of them), what is missing is appended once; when it cannot
// be done now (another writer holds the folder past the wait, the file cannot be read), the
// note stays for the next write or start and nothing else is done with the journal;
// when the vote log can no longer tell (the file gone, shortened, replaced), they become
// "U", never appended again by anyone. So a crash between any two writes logs a placed bet
// once, or leaves it open for the user, never twice.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/NotedAppend.h"

class TConfig;
class TErrorLog;
class TFolderLock;
class TTohyoLogWriter;

struct TTohyoJournalEntry {
    QString Path;
    bool Ipat = false;
    QDateTime Written;
    QDate RaceDate;
    QString JyoCD;
    int RaceNum = 0;
    int Batch = 0; // 1-based
    QString Account; // masked: the first three characters of the id and "*****"
    int Slot = 0;
    QString Marks;
    QStringList Lines;
    // The append noted before it was made (none when Intent.file is empty): the vote log's
    // file name in the journal's folder, where and what was appended.
    NotedAppend::TNote Intent;
    QString IntentMarks;   // the marks once the append is whole
    bool Readable = true;  // false: the file is not a journal this program can read
    QString Unreadable;    // why not (for the report)

    bool HasIntent() const { return !Intent.file.isEmpty(); }

    // Every bet of the batch is known (placed or not), and some placed ones wait for the
    // vote log, each a bet line a vote-log record can be made of: a later write logs them
    // without asking anyone.
    bool Deferred() const;
    // Every bet of the batch is known, none waits for the vote log and none is left to tell
    // the user about: nothing is left to log or to settle.
    bool Closed() const;
    // The bet lines whose mark is one of marks that no vote-log record can be made of (a
    // line damaged on the disk): they can only be shown, never logged.
    int Malformed(const QString &marks) const;
    // Bets and yen of the lines whose mark is one of marks (every line when the journal
    // has no marks and marks holds "?").
    int Count(const QString &marks) const;
    qint64 Yen(const QString &marks) const;
};

namespace TohyoJournal {

// Writes the journal of one batch into folder (created when missing) and gives its path;
// empty with *error when it is not on the disk whole (then nothing may be sent). The
// entry's Written is the time of writing; its Path is not used.
QString Write(const QString &folder, const TTohyoJournalEntry &entry, QString *error = nullptr);
// Writes the entry over its own file (Path) at once; false with *error, the old file then
// as it was.
bool Rewrite(const TTohyoJournalEntry &entry, QString *error = nullptr);
// Removes a journal; false with *error when it stays.
bool Remove(const QString &path, QString *error = nullptr);

// The journals in folder (regular files "pending-*.jnl" only, read up to a size no journal
// reaches), oldest first, as they are on the disk.
QList<TTohyoJournalEntry> FindAll(const QString &folder);
// Resolves the noted append of a journal through the one resolver (NotedAppend::Resolve),
// the journal only mapping its form onto it: its lines are known placed, so they are logged
// once (found whole; appended when absent; after what a torn append left whole, the rest),
// and the entry takes the noted marks; the vote log can no longer tell, each line the
// append would have logged becomes "U". The entry is written back without the note; false
// with *error when that failed (the entry is resolved all the same, the note stays on the
// disk and resolves again later). When it cannot be done now (the lock not had, the log
// unreadable or refusing) the note stays (each new note written into the journal first):
// false with *error, the entry keeps its note. True at once for a journal without a note.
// held: the vote-log folder's lock the caller holds (null: waited for here).
bool Resolve(TTohyoJournalEntry &entry, QString *error = nullptr, const TFolderLock *held = nullptr);

// Appends records (the lines of the entry going to the vote log) through writer, the
// journal noting first, in its own file, where they go and what they are together with its
// marks and done (its marks once they are there). True when they are in the vote log: the
// entry's marks are then done (its file may still hold the note, which resolves so).
// *noted tells whether the journal with its marks reached the disk. An entry that still
// holds an unresolved note is refused (its note is never written over).
// held: the vote-log folder's lock the caller holds (null: waited for here).
bool Log(TTohyoJournalEntry &entry, const QString &done, const QStringList &records, TTohyoLogWriter &writer,
         const QDateTime &now, QString *error = nullptr, bool *noted = nullptr, const TFolderLock *held = nullptr);

// Moves a journal to "settled/" in its folder (kept for the user's own records); false with
// *error (the folder and why) when it stays where it is.
bool Close(const TTohyoJournalEntry &entry, QString *error = nullptr);
// Reads one journal (a regular file only, up to a size no journal reaches).
TTohyoJournalEntry Read(const QString &path);
// Moves a journal that cannot be read to "unreadable/" in its folder, once, so that it is
// told about once and never read again; the entry's Path becomes its new place. False with
// *error when it stays.
bool SetAside(TTohyoJournalEntry &entry, QString *error = nullptr);

// Resolves the journals of folder (Resolve), appends the placed bets that deferred ones
// keep (see Deferred) to the vote log through writer (Log) and removes each journal so
// logged, waiting once for the vote logs' lock for them all (when one needs it): not had,
// every journal stays as it is for the next write or start, with *error. The number of
// bets logged; a journal whose write fails stays, with *error.
int WriteDeferred(const QString &folder, TTohyoLogWriter &writer, const QDateTime &now, QString *error = nullptr);

// How the user settled a pending batch after checking the service's own history.
enum class Settlement {
    Placed,    // the service placed it: its bets not yet logged go to the vote log once
    NotPlaced, // the service did not: only bets the service confirmed go to the vote log
};
enum class Settled {
    Done,     // logged and moved to "settled/"
    KeptOpen, // nothing changed (the vote log refused): the journal is asked about again
    KeptClosed, // logged, but "settled/" refused the journal: it stays where it is, every
                // line closed, and is not asked about again (*error says why it stays)
};
// Settles a pending journal: the bets that the settlement counts as placed and are not yet
// logged are appended to the vote log (noted in the journal first, see Log), then the
// journal is moved to "settled/" in its folder. held: the vote-log folder's lock the caller
// holds (null: waited for here). *logged: how many bets this settling logged.
Settled Settle(const TTohyoJournalEntry &entry, Settlement settlement, TTohyoLogWriter &writer, const QDateTime &now,
               QString *error = nullptr, const TFolderLock *held = nullptr, int *logged = nullptr);

// The report of one journal: service, race, bets, amount, time, account, what is known of
// the send, what to check and where.
QString ReportText(const TTohyoJournalEntry &entry);

// At the start of the program, one pass over the journals of the vote-log folder: each
// noted append is resolved, each deferred journal logged, each closed one moved to
// "settled/", each unreadable one set aside (SetAside); every journal left open (those
// whose note cannot be resolved now among them, with their note) and every journal set
// aside is written to the error log (no dialog) with its report and given back. held: the
// vote-log folder's lock the start holds; null: waited for here once for every journal
// (not had, every journal is given back as it is, with one line in the error log).
QList<TTohyoJournalEntry> PendingAtStart(const TConfig &config, TErrorLog &log, const TFolderLock *held = nullptr);

// Whether any of the journals has something for the vote logs (a note to resolve, placed
// bets to log): only then is the vote logs' lock needed.
bool NeedVoteLogs(const QList<TTohyoJournalEntry> &journals);

} // namespace TohyoJournal
