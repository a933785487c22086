#pragma once
// The one noted append of the vote logs, for the program and every host of the library:
// an append of lines that a betting service booked, made so that after a crash at any
// point (or a lock held too long by another writer) whoever reads the note later can tell
// from the vote log itself whether the lines are there, and so logs them exactly once.
//
// The note is kept in its owner's own record (the program's vote journal, the library's
// in-flight record): before the first byte is written, under the vote-log folder's lock,
// the owner writes the note whole to its record (atomically) through the Noter it gives.
// The note names the log by its file name in the folder, the log's identity (device and
// inode) and size at the moment of the append, and the bytes; it is the block that Block()
// makes, stored in the owner's record as it is, so that any reader (the history's fold
// included) finds every open note by one format.
//
// What a note tells later (Check): the bytes stand whole at the offset of the same file
// (logged); the file ends there, or holds other writers' lines there (not logged: appending
// now logs them once); a part of them stands there, torn by a crash (the whole lines of it
// are logged, the rest is not); or the file can no longer tell (gone, shorter, replaced by
// another file of the same name): then the lines must never be appended by themselves
// again, and the user is told they were booked and may not be in the history. A note that
// cannot be read now (the lock held by another writer past the wait, the file unreadable,
// the folder not there right now) stays as it is, for the next write or start.
//
// Two notes never claim the same bytes: an open note of another writer claims the log's
// end when the end lies inside its range and what stands from its offset up to the end is a
// beginning of its own bytes (its writer noted it, then was killed before its write or right
// after one of its lines, or its write added nothing). An append whose place it claims puts
// a blank line (CR LF, which every reader passes over) there first, so that lines of ours
// equal to that writer's next ones (the library's open pages carry "????" for the receipt)
// never continue what its note reads as its own. A fragment a crash left at the end of the
// log is ended by the next append with the torn-line mark (DurableAppend::kTornMark): no
// reader takes it for a bet, and the check knows it for ours.
//
// A note with no offset (-1) says "nothing appended yet": its lines are to be appended by
// the next call that resolves it. Writing such a note needs no lock (the record is written
// atomically, and no append is under way).
#include "platform/DurableAppend.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace NotedAppend {

struct TNote {
    QString file;        // the log's file name in the vote-log folder (no folder part)
    qint64 offset = -1;  // the log's size just before the append; -1: nothing appended yet
    quint64 device = 0;  // the log's identity at the append (device, inode and birth time in
    quint64 inode = 0;   // ns, see FileWrite::Identity; all 0: not known, an older note)
    qint64 born = 0;
    QByteArray bytes;    // the lines exactly as appended (Shift-JIS, CR LF)

    bool Started() const { return offset >= 0; }
    bool HasIdentity() const { return device != 0 || inode != 0 || born != 0; }
};

// The note as its owner stores it: one line "NOTEDAPPEND001,<file>,<offset>,<device>,
// <inode>,<birth time>,<byte count>" CR LF, then the bytes.
QByteArray Block(const TNote &note);
// Reads a block that begins at position at of data; false when none begins there or it is
// not whole. *end gets the position after it.
bool ReadBlock(const QByteArray &data, qsizetype at, TNote *note, qsizetype *end = nullptr);
// The first block of data that begins at the start of a line; false when there is none.
// *at gets its position.
bool FindBlock(const QByteArray &data, TNote *note, qsizetype *at = nullptr);
// Whether name can be a note's file: a vote log of the folder by the vote-log name pattern.
bool NamesALog(const TNote &note);

// How long the vote-log folder's lock is waited for unless a caller says otherwise.
constexpr int kLockWaitMs = TFolderLock::kWaitMs;

// Writes the note whole into the owner's record (atomically, synced); false stops the
// append before anything is written.
using Noter = std::function<bool(const TNote &note)>;

// Appends bytes to the vote log folder/file under the folder's lock (or under held, a lock
// this process holds of that folder or of a folder above it): the file is opened (created
// when missing, and the folder synced), a last line left without its line end by a crash
// is ended with the torn-line mark (so the fragment stays one line of its own that is never
// a bet), a blank line goes first for every open note of another writer that claims the
// end (see above; the open notes as OpenNotes::Started gives them for the folder's parent,
// asked once in each hold of the lock), the note is written
// (noter, with offset and identity), then the bytes are written and synced. A write that
// added nothing is tried once more (noted again), within what is left of the one wait for
// the lock. Written: every byte is there. NotWritten: none of the bytes was added (the note
// on the disk, if any, then checks as not logged). LockNotHad: another process held the
// folder for the whole wait; nothing was touched or noted, and it is not tried again: the
// caller keeps its note for a later call. Torn: a part could not be cut back; never append
// over it by itself. An empty bytes writes nothing. file must be a vote-log name
// (VoteLogNames::IsLogName) or another plain name of the folder (the fold's aside file);
// anything with a folder part is refused. lockWaitMs: how long the folder's lock is waited
// for (not used with held). replaces: the open note of the caller's own that this append
// takes the place of (Resolve), which is not another writer's claim.
DurableAppend::Result Append(const QString &folder, const QString &file, const QByteArray &bytes, const Noter &noter,
                             QString *error = nullptr, const TFolderLock *held = nullptr, int lockWaitMs = kLockWaitMs,
                             const TNote *replaces = nullptr);

enum class Found {
    Whole,      // the lines are in the log: logged
    Absent,     // not there: appending them now logs them once
    Part,       // a part of them is there, torn by a crash: its first *whole bytes (whole
                // lines, maybe none) are logged; a fragment of the next line may follow,
                // ended by the torn-line mark or not yet, then maybe other writers' lines.
                // Appending the bytes after the whole lines logs them once
    NotNow,     // cannot be told now (the lock not had within the wait, the file unreadable,
                // the folder not there or not a folder right now): keep the note as it is
                // and ask again at the next write or start
    Unknowable, // the log can no longer tell (see above): never append them by themselves
};
// Reads what a started note left in folder/note.file, under the folder's lock (or held).
// whole: with Part, gets how many bytes of the note stand whole in the log.
Found Check(const QString &folder, const TNote &note, QString *error = nullptr, const TFolderLock *held = nullptr,
            int lockWaitMs = kLockWaitMs, qsizetype *whole = nullptr);

enum class Outcome {
    Logged,     // the lines are in the log (found whole, or appended now)
    Waiting,    // not in the log, not appended now: the note stays for the next writer (after
                // an append that added nothing, noted again through noter as "nothing
                // appended yet"; after an append torn now, its cut-back failed, as noted
                // with the place: the next resolve reads the torn part as ours and appends
                // only what it lacks)
    Unknowable, // Found::Unknowable: tell the user; never append them again
};
// The one resolver of a note, for the program's journals and the library's records alike:
// each owner maps its own form onto the outcome (and writes the new note through noter).
// A started note is checked and, when absent, appended again (noting through noter first),
// when a part of it is there, the lines after its whole ones are appended (the new note
// holds only those); one not started is appended. NotNow gives Waiting with the note left
// untouched.
Outcome Resolve(const QString &folder, const TNote &note, const Noter &noter, QString *error = nullptr,
                const TFolderLock *held = nullptr, int lockWaitMs = kLockWaitMs);

// The log names that the notes in these files name (files read as regular files only, up
// to RegularFile::kNoteFileLimit; unreadable ones are passed over): a log so named must be
// left where it is by anyone who moves or removes logs (the fold) until its note is
// resolved. Notes in the older forms that their owners still read and resolve (the
// library's record part "TOLVALOGGING001", the program's journal "HANAREIPENDING001" of 15
// fields) name their logs too.
QSet<QString> NamedLogs(const QStringList &noteFiles);

} // namespace NotedAppend
