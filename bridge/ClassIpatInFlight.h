#pragma once
// The record of a page in flight, kept by the bridge's logging runs: just before a page's
// total is sent, what is sent (the kind, the send's page, the amount, the bet codes, the
// masked account and the vote-log records the page logs if it was bought; no account code
// and no session value) is written to "IpatLog/sending-<time>-<process>-<n>.jnl" in the
// data folder, under a name claimed without replacing any file (two hosts started at the
// same instant never share a record). It is removed once the page's outcome is known and
// its bets are in the vote log. A record found later stands for a page whose outcome was
// never settled (the host ended, or the outcome was uncertain): every later call names it
// in its run log, the program's start lists it for the user (UnitIpatOpenPages), and
// nothing is ever sent again because of it.
//
// A record is its writer's while the writer works on it (THold): from just before it is
// claimed until its page is logged, kept for the next call or left for the user, the
// sending process holds the record's lock file "<record>.lock" beside it. Nobody else
// lists, settles, notes, moves or removes a record so held, nor one whose hold it cannot
// have for any other reason; a host killed meanwhile loses its hold with its process, and
// the record is then everybody's.
//
// Shift-JIS, CR LF. First line, comma text: "TOLVASENDING003", the state ("S": sent or
// about to be, outcome not read; "R": the result page was read and listed every bet of
// the page as placed), the kind ("IPAT" or "WIN5"), the time of writing "yyyyMMddHHmmss",
// the send's page, the amount in yen, the number of codes, the masked account
// ("ABC*****") and the byte count of the page's vote-log records; then one bet code a
// line; then those records (CR LF each, receipt number "????" and time "??:??": what is
// logged if the page was bought). The state is one byte at a fixed place, written over in
// place when the result page is read: where blocks are rewritten in place that needs no
// room on the disk, so a page the site confirmed is known as bought even when nothing more
// can be written. On a copy-on-write file system (btrfs, ZFS) the byte goes to a new block
// like any write: a full disk there refuses it too, the record stays "S", and the page is
// one whose outcome is not known unless its records reach the vote log. Records of the
// second version ("TOLVASENDING002": the fields without the state) and of the first
// ("TOLVASENDING001": the first six of those, no records) still read; the first can only
// be closed.
//
// Once the result page was read, the records to log are noted before they are appended:
// a line "TOLVALOGGING002,OPEN" or "TOLVALOGGING002,DONE" (whether the page stays open for
// the user once they are logged), then the vote log's note as NotedAppend writes it (its
// block, which names the log, the place and the bytes; "nothing appended yet" while no
// append is under way). The older part "TOLVALOGGING001,<log>,<offset>,<size>,OPEN|DONE"
// followed by the bytes still reads. A record with a note, or in state "R", is settled by
// the next logging call (UnitIpatInFlightLog): from the vote log itself it tells whether
// the append happened, and writes the records once when it did not.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/NotedAppend.h"

#ifdef HANAREI_TEST_SEAMS
#include <functional>
#endif

namespace IpatInFlight {

// The folder of the records: the run logs' folder "IpatLog" of the data folder.
QString Folder();
// The name of the records' lock file in that folder.
QString LockFileName();

// The hold of a record (see above): an exclusive flock on "<record>.lock" (opened as the
// folder locks' files are, TFolderLock::OpenLockFile: readable by every account that can
// write the folder), which a rewrite of the record (a new file renamed over it) leaves in
// place. The writer takes it before it claims the record's name; a settler takes it
// without waiting before it touches a record, and passes over one it cannot have.
class THold {
public:
    THold() = default;
    ~THold() { Release(); }
    THold(const THold &) = delete;
    THold &operator=(const THold &) = delete;

    // Takes the hold of the record at path without waiting; true only when it is held. A hold
    // that cannot be had is someone else's, whatever the reason: another holds it
    // (HeldByAnother: its writer is still at work on it, or another settler is), or the lock
    // file cannot be opened or locked here (no free descriptor, another account's file this
    // one cannot read, a folder nothing can be written to, a file put under its name each
    // time it was locked; Error says which).
    bool Take(const QString &path);
    bool Held() const { return fd_ >= 0; }
    bool HeldByAnother() const { return heldByAnother_; }
    // Why the last Take did not hold the record (the lock file and the reason); empty when held.
    QString Error() const { return error_; }
    // Lets the record go; its lock file goes too when the record is gone.
    void Release();

private:
    // How often a lock file replaced under its name is opened again before the hold is given up.
    static constexpr int kAttempts = 3;

    QString path_;
    int fd_ = -1;
    bool heldByAnother_ = false;
    QString error_;
};

#ifdef HANAREI_TEST_SEAMS
// The test seam (test trees only, see FileWrite's): called by Take with the lock file just
// after it is opened and before it is locked, so a test can let another holder go or put
// another file under the name there; an empty function removes it.
void SetHoldSeamForTests(std::function<void(const QString &lockFile)> seam);
#endif

// What is kept of a page before its send.
struct TPage {
    QString kind;        // "IPAT" or "WIN5"
    QString sendPath;    // the send's page below the site's address
    qint64 amount = 0;   // the total sent, in yen
    QStringList codes;   // the bet codes sent
    QString account;     // masked, "ABC*****"
    QStringList records; // the vote-log records if the page was bought (unknown receipt)
};

// The records' vote-log file name prefix of a kind: "ipat", or "ipatWin5" for "WIN5".
QString LogPrefix(const QString &kind);

// A record as read.
struct TRecord {
    int version = 3;     // 1: an older record (no account, no records); 2: no state
    bool resultRead = false; // state "R": the result page listed every bet as placed
    QString kind;
    QDateTime sent;
    QString sendPath;
    qint64 amount = 0;
    QStringList codes;
    QString account;
    QByteArray lines;    // the vote-log records if bought (empty for version 1)
    bool noted = false;  // a vote-log note follows:
    NotedAppend::TNote note;
    bool keepOpen = false; // the page stays open once the note's lines are logged
};

// Writes the record (whole and synced, under a name no other file has, in state "S") and
// gives its path; empty with *error when it could not be written (then the page must not
// be sent, nor when its hold cannot be had). hold gets the record's hold, taken before the
// name is claimed (null: let go at once, a record left as by a writer that ended).
QString Write(const QString &folder, const TPage &page, const QDateTime &now, THold *hold, QString *error = nullptr);

// Sets the record's state to "R" in place (its writer holds it): one byte over the "S",
// synced, never a new file. False with *error when it could not be (the record as it was):
// not a regular file, not a record of the current version, or the byte refused (on a
// copy-on-write file system even this byte needs a new block, which a full disk refuses).
bool MarkResultRead(const QString &path, QString *error = nullptr);

enum class Read {
    Ok,
    Missing,    // no such file (settled by another host)
    Unreadable, // not a regular file, too large, cannot be read, or not a record (or a note
                // that names no vote log of the folder): *why says which
};
Read ReadRecord(const QString &path, TRecord *record, QString *why = nullptr);

// The following change a record; the caller holds it (its writer, or a settler that took
// its hold), so nobody moves or removes it meanwhile and a record found gone is never made
// again.
//
// Rewrites the record at path (atomically) with its vote-log note set; false with *error
// when it could not be written (the record is then as it was), or when it is gone.
bool Note(const QString &path, const NotedAppend::TNote &note, bool keepOpen, QString *error = nullptr);
// Rewrites the record at path without its vote-log note and without the records it logs
// if bought (a page kept open once its records are logged: only closing it is left).
bool Unnote(const QString &path, QString *error = nullptr);
// Removes a settled record; false with *error when it stays.
bool Settle(const QString &path, QString *error = nullptr);
// Moves a record to folder/sub/ (created when missing) under its own name, never
// replacing a file there (FileWrite::MoveInto: a number is added); *moved gets the new path.
bool MoveTo(const QString &path, const QString &sub, QString *moved = nullptr, QString *error = nullptr);
// The records in folder (regular files only), oldest first, held or not. On the way it
// removes the lock files left without their record that nobody holds (a holder killed
// between the removal of its record and that of its lock file).
QStringList Leftovers(const QString &folder);
// The files named like records in folder that are not regular files (links, folders,
// devices): never read, moved aside.
QStringList Strangers(const QString &folder);
// The run-log line naming a leftover record and what it holds.
QString LeftoverLine(const QString &path);

} // namespace IpatInFlight
