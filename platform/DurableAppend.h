#pragma once
// The one way to add lines to a file that must never lose or tear one (the vote logs, the
// history day files): the bytes are appended and synced to the disk before the call
// returns. A write that fails part-way (a full disk) is cut back to the size before it, so
// the file holds either all of the bytes or none of them; only when that cut-back fails too
// is the file left torn, and then nothing may be appended after it until a person looks.
//
// The file's folder may be written by other processes at the same time (the vote logs are
// shared by the program and every host of the library): each call holds the folder's
// advisory lock (TFolderLock) from the open to the cut-back, so that a cut-back never
// removes lines another writer appended, and the vote-log fold never takes a file between
// its creation and its first line.
#include <QByteArray>
#include <QString>

#include <functional>

class TFolderLock;

namespace DurableAppend {

enum class Result {
    Written,    // every byte is on the disk
    NotWritten, // nothing was added (the file is as it was): the bytes may be tried again
    Torn,       // part of the bytes stay at the end of the file: never try again over it
};

// Called under the lock with the file's size before the append, the offset at which the
// bytes will stand. A caller that must be able to tell after a crash whether the append
// happened writes its intent there, durably (this file, this offset, these bytes), and
// answers true; false stops the append before anything is written (NotWritten).
using BeforeWrite = std::function<bool(qint64 offset)>;

// Appends bytes to path, creating the file and its folder when missing. An empty bytes
// writes nothing (and calls no beforeWrite). *error gets the file name and the system's
// reason of any failure; a folder lock that cannot be had is NotWritten with its reason.
// Never call it for a file of a folder whose TFolderLock this process holds: use
// AppendLocked.
Result Append(const QString &path, const QByteArray &bytes, QString *error = nullptr,
              const BeforeWrite &beforeWrite = {});

// The same for a caller that already holds the lock of the file's folder (the vote-log
// fold writing its aside file); NotWritten when held is not the lock of that folder.
Result AppendLocked(const TFolderLock &held, const QString &path, const QByteArray &bytes, QString *error = nullptr,
                    const BeforeWrite &beforeWrite = {});

// What a noted append (path, offset, bytes: the intent a BeforeWrite recorded) left in the
// file, read under the folder's lock, so no append or cut-back is half-way meanwhile:
enum class Found {
    // The file holds exactly these bytes at offset: the append happened.
    Whole,
    // The append did not happen, or was cut back: the file ends at offset, or holds other
    // bytes there (another writer's lines appended later) that share no whole line with
    // these. Appending the bytes now logs them once.
    Absent,
    // Cannot tell, so never append again on this answer: the file or its folder is gone
    // (it may have been written and then folded away), it is shorter than offset (it was
    // replaced), what stands at offset is a part of these bytes (a write torn by a crash)
    // or begins with a whole line of them, it cannot be read, or the lock cannot be had.
    Unknown,
};
Found Check(const QString &path, qint64 offset, const QByteArray &bytes, QString *error = nullptr);

} // namespace DurableAppend
