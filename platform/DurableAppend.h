#pragma once
// The one way to add lines to a file that must never lose or tear one (the vote logs, the
// history day files): the bytes are appended and synced to the disk before the call
// returns. A write that fails part-way (a full disk) is cut back to the size before it, so
// the file holds either all of the bytes or none of them; only when that cut-back fails too
// is the file left torn (Torn), and then the caller never appends the same bytes again by
// itself. A file whose last line was left without its line end (a crash mid-write, a torn
// write) gets its line ended first, so the fragment stays one bad line of its own and the
// appended lines stay whole; that ending is synced before the bytes and stays even when the
// bytes are then not written.
//
// The file's folder may be written by other processes at the same time (the vote logs are
// shared by the program and every host of the library): each call holds the folder's
// advisory lock (TFolderLock) from the open to the cut-back, so that a cut-back never
// removes lines another writer appended, and the vote-log fold never takes a file between
// its creation and its first line. Appends that must be told apart after a crash go
// through NotedAppend, which notes them first.
#include <QByteArray>
#include <QString>

#include <functional>

class TFolderLock;

namespace DurableAppend {

enum class Result {
    Written,    // every byte is on the disk
    NotWritten, // none of the bytes was added: they may be tried again. A torn last line is
                // ended (marked) first, even when the bytes are then not written, so the
                // file may have grown by that ending alone
    LockNotHad, // another process held the folder's lock for the whole wait: nothing was
                // touched; the caller keeps the bytes for a later call (never waits again
                // for them in this one)
    Torn,       // part of the bytes stay at the end of the file: never try again over it
};

// Where the bytes will stand: the file's size before the append and the file's identity.
struct TPlace {
    qint64 offset = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 born = 0;
};

// Called under the lock just before the bytes are written, with the place they go to. A
// caller that must be able to tell after a crash whether the append happened writes its
// intent there, durably, and answers true; false stops the append before anything of the
// bytes is written (NotWritten).
using BeforeWrite = std::function<bool(const TPlace &place)>;

// Appends bytes to path, creating the file and its folder when missing. An empty bytes
// writes nothing (and calls no beforeWrite). *error gets the file name and the system's
// reason of any failure; a folder lock held by another process for the whole wait of
// lockWaitMs is LockNotHad with its reason (a lock file that cannot be opened is NotWritten).
// Never call it for a file of a folder whose TFolderLock this process holds: use
// AppendLocked.
Result Append(const QString &path, const QByteArray &bytes, QString *error = nullptr,
              const BeforeWrite &beforeWrite = {}, int lockWaitMs = 30000);

// The same for a caller that already holds the lock of the file's folder or of a folder
// above it (the vote-log fold writing its aside file and the day files below the vote-log
// folder); NotWritten when held is neither.
Result AppendLocked(const TFolderLock &held, const QString &path, const QByteArray &bytes, QString *error = nullptr,
                    const BeforeWrite &beforeWrite = {});

// Whether held is a lock this process holds of path's folder or of a folder above it.
bool Covers(const TFolderLock &held, const QString &path);

} // namespace DurableAppend
