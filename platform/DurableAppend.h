#pragma once
// The one way to add lines to a file that must never lose or tear one (the vote logs, the
// history day files): the bytes are appended and synced to the disk before the call
// returns. A write that fails part-way (a full disk) is cut back to the size before it, so
// the file holds either all of the bytes or none of them; only when that cut-back fails too
// is the file left torn (Torn), and then the caller never appends the same bytes again by
// itself. A file whose last line was left without its line end (a crash mid-write, a torn
// write) gets that line ended first with the torn-line mark (see kTornMark), so the fragment
// stays one line of its own that no reader takes for a bet, and the appended lines stay
// whole; that ending is synced before the bytes and stays even when the bytes are then not
// written.
//
// The file's folder may be written by other processes at the same time (the vote logs are
// shared by the program and every host of the library): each call holds the folder's
// advisory lock (TFolderLock) from the open to the cut-back, so that a cut-back never
// removes lines another writer appended, and the vote-log fold never takes a file between
// its creation and its first line. Appends that must be told apart after a crash go
// through NotedAppend, which notes them first.
#include "platform/FolderLock.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace DurableAppend {

enum class Result {
    Written,    // every byte is on the disk
    NotWritten, // none of the bytes was added: they may be tried again. What the append put
                // before them stays: the end of a torn last line, blank lines (see TNoted)
    LockNotHad, // another process held the folder's lock for the whole wait: nothing was
                // touched; the caller keeps the bytes for a later call (never waits again
                // for them in this one)
    Torn,       // part of the bytes stay at the end of the file: never try again over it
};

// The mark that ends a last line a crash left without its line end: the next append writes
// kTornMark, CR, LF after the fragment. 0xFF is no byte of Shift-JIS text, so no line that a
// writer wrote whole carries it; a line that does is a fragment to every reader, and one
// that knows no mark refuses it all the same as a line that is not Shift-JIS. A fragment
// ended by an older version (CR LF alone) still shows where the crash cut between its CR
// and its LF: a CR inside the line.
constexpr char kTornMark = '\xFF';
// The bytes that end a torn last line.
QByteArray TornLineEnd();
// Whether line (as read, without its LF and the one CR before it) is a fragment that a
// crash left and a later append ended: it carries the mark, or a CR of its own.
bool IsTornLine(const QByteArray &line);

// Where the bytes will stand: the file's size before the append and the file's identity,
// and the file itself, open while the call lasts, through which what stands before offset
// may be read (pread; never written, never closed).
struct TPlace {
    qint64 offset = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 born = 0;
    int fd = -1;
};

// What beforeWrite answers: true, the intent is noted and the bytes go; false, the append
// stops before any of them (NotWritten); PlaceTaken(), another append's note claims this
// very place (its writer noted it, then wrote nothing there): the append puts a blank line
// (CR LF) there first and asks again at the place after it, so that no two notes ever name
// the same bytes.
struct TNoted {
    TNoted(bool noted) : noted(noted) {} // a plain true or false answers as it reads
    static TNoted PlaceTaken() {
        TNoted taken(false);
        taken.taken = true;
        return taken;
    }
    bool noted = false;
    bool taken = false;
};

// Called under the lock just before the bytes are written, with the place they go to. A
// caller that must be able to tell after a crash whether the append happened writes its
// intent there, durably, and answers true (see TNoted).
using BeforeWrite = std::function<TNoted(const TPlace &place)>;

// Appends bytes to path, creating the file and its folder when missing. An empty bytes
// writes nothing (and calls no beforeWrite). *error gets the file name and the system's
// reason of any failure; a folder lock held by another process for the whole wait of
// lockWaitMs is LockNotHad with its reason (a lock file that cannot be opened is NotWritten).
// Never call it for a file of a folder whose TFolderLock this process holds: use
// AppendLocked.
Result Append(const QString &path, const QByteArray &bytes, QString *error = nullptr,
              const BeforeWrite &beforeWrite = {}, int lockWaitMs = TFolderLock::kWaitMs);

// The same for a caller that already holds the lock of the file's folder or of a folder
// above it (the vote-log fold writing its aside file and the day files below the vote-log
// folder); NotWritten when held is neither.
Result AppendLocked(const TFolderLock &held, const QString &path, const QByteArray &bytes, QString *error = nullptr,
                    const BeforeWrite &beforeWrite = {});

// Whether held is a lock this process holds of path's folder or of a folder above it.
bool Covers(const TFolderLock &held, const QString &path);

} // namespace DurableAppend
