#pragma once
// The one routine that puts bytes into an open file, for the atomic save and the durable
// append: every byte written, then synced to the disk, or false with the system's reason.
// A write the disk refuses part-way (a full disk) stops there; the caller decides what to
// do with the bytes already written.
#include <QtGlobal>

class QByteArray;
class QFile;
class QString;

namespace FileWrite {

// Writes bytes at the file's current end (the file is open for writing; nothing is kept in
// a buffer of ours) and syncs the file to the disk. False with *reason on any failure.
bool WriteAndSync(QFile &file, const QByteArray &bytes, QString *reason);

// Syncs a folder, so that a file just renamed or created in it keeps its entry after a
// power cut. Best effort: a folder that cannot be opened is left as it is.
void SyncFolder(const QString &folder);

// The file's size on the disk as the system reports it; -1 when it cannot tell.
qint64 SizeOnDisk(QFile &file);

// Tests: from now on the disk takes only bytes more bytes through WriteAndSync (a write
// beyond them stops part-way with "No space left on device"); -1 lifts the limit.
void SetSpaceForTests(qint64 bytes);

} // namespace FileWrite
