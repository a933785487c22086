#pragma once
// The vote log of a page whose bets were placed, written exactly once through the page's
// in-flight record (ClassIpatInFlight) with the one noted append (NotedAppend): the
// records are noted in the in-flight record before anything else ("nothing appended
// yet", a write that needs no lock), then, under the locks, noted again with the place
// they go to and appended; so a call killed at any point, a folder that refuses them or a
// lock held by another writer past its limit leaves them noted in the record, and whichever
// writer comes next (the next logging call, the program's start) reads from the vote log
// itself whether the append happened and writes them once when it did not (FinishBooked).
//
// The in-flight records' folder is locked (its own lock file, IpatInFlight::LockFileName)
// while a page is logged and while leftovers are settled, so two hosts never settle one
// record twice; the vote-log folder's own lock is taken inside (by the noted append),
// never the other way round. A record is touched only by its writer, who holds it, or by
// a settler that took its hold (IpatInFlight::THold): a record another program is still
// sending is passed over. Every lock wait counts against the call's one limit
// (IpatLockWait).
#include "platform/NotedAppend.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class TFolderLock;
class TIpatLog;

namespace IpatInFlight {

enum class LogResult {
    Logged, // the records are in the vote log; the in-flight record is removed (or, for a
            // page kept open, rewritten as it was before the send)
    Kept,   // not written now: the in-flight record keeps them noted for the next logging
            // call (or another host logged them meanwhile, once)
    Unsure, // the vote log may hold a part of them, or can no longer tell: the record is
            // kept and its records are never appended again by themselves
    Lost,   // the records could not even be noted in the in-flight record (it cannot be
            // written): the page is open for the user as sent before, outcome unknown
};

// Appends bytes (the page's vote-log records) to the vote log voteLog (a vote-log file
// name of the vote-log folder), noting them in the in-flight record at recordPath first.
// The caller is the record's writer and holds it.
// keepOpen: the page stays open for the user once they are logged (a bet of it could not
// be made into a record). *error says why when not Logged.
LogResult LogPage(const QString &recordPath, const QString &voteLog, const QByteArray &bytes, bool keepOpen,
                  QString *error);

// Settles the records left in the in-flight folder that hold a vote-log note, or whose
// page the site confirmed whole (state "R", its lines logged as a note of nothing appended
// yet would log them), and that no writer holds (a logging call runs this before its own
// send): notes found whole in their vote log close their record; notes of lines not there
// are appended once and close it; the others stay, named in log. A record that cannot be read (not a regular file, too large, not a record, a
// note naming a file that is no vote log) is moved to "IpatLog/unreadable/" once, with one
// run-log line naming it.
void SettleLeftovers(TIpatLog &log);

struct TRecord;

// Resolves the vote-log note of the in-flight record at recordPath as read into record (the
// caller holds the in-flight folder's lock and the record) through the one resolver
// (NotedAppend::Resolve), the record only mapping its form onto it: a started note is
// checked in the vote log itself (found whole: Logged; cannot be read now: Waiting, the
// note as it is; can no longer tell: Unknowable); lines not there are appended, noted in
// the record first with their place. An append that added nothing leaves the note "nothing
// appended yet", one torn part-way its note with the place (both Waiting). The record
// itself is left in place. votes: the vote-log folder's lock the caller holds (null: taken
// here within the call's limit).
NotedAppend::Outcome ResolveNote(const QString &recordPath, const TRecord &record, const QString &voteLogFolder,
                                 QString *error, const TFolderLock *votes = nullptr);

// The lines a record holds that are known bought and so are logged without a question,
// with their note in record->note: a noted record's (answered bought, or kept by a call),
// or those of a page the site confirmed whole (state "R") that could not be noted, as a
// note of nothing appended yet would have them. False when it holds none.
bool BookedLines(TRecord *record);

// Every record of the in-flight folder whose lines are known bought (BookedLines) and that
// no live writer holds, resolved once (ResolveNote) under the records' lock the caller
// holds: whichever writer comes next (a logging call, the program's start) finishes them.
// A record whose lines are logged is removed, or (settled true, the program's start) moved
// to "settled/"; a page kept open for the user loses its note instead. told gets each
// record tried, with the outcome and why.
using Told = std::function<void(const QString &path, const TRecord &record, NotedAppend::Outcome outcome,
                                const QString &error)>;
void FinishBooked(const QString &folder, const QString &voteLogFolder, const TFolderLock *votes, bool settled,
                  const Told &told);

// Takes the vote-log folder's lock (the folder made when missing, as an append makes it),
// waiting at most what is left of the call's limit: the one wait for that folder of a
// settling or logging step, whose noted append then runs under it. Not Locked() (its
// Error() says why) when it could not be had.
std::unique_ptr<TFolderLock> LockVoteLogs(const QString &voteLogFolder);
// The vote-log folder's lock for one step: held, the caller's, when it holds it, else one
// taken here into own (LockVoteLogs).
const TFolderLock *VoteLogsLock(const QString &voteLogFolder, const TFolderLock *held, std::unique_ptr<TFolderLock> &own);

// Moves the unreadable records of the in-flight folder aside (the caller holds the
// folder's lock; a record held by its writer stays); each moved one is named once in log. The paths they were moved to.
QStringList SetAsideUnreadable(TIpatLog &log);

} // namespace IpatInFlight
