#pragma once
// The one routine that changes a file on the money path (the atomic save, the durable
// append, the journals that note what a vote placed): every byte written, then synced to
// the disk, or false with the system's reason. A write the disk refuses part-way (a full
// disk) stops there; the caller decides what to do with the bytes already written.
//
// Each change is one step (a write and its sync, a cut-back, a rename, a remove, a second
// name, the creation of a file by the durable append or of a folder by a move); in test
// builds the steps are counted per process, so that a test can kill the process before or
// after any one of them (see the test seam at the end).
#include <QtGlobal>

#ifdef HANAREI_TEST_SEAMS
#include <functional>
#endif

class QByteArray;
class QFile;
class QString;

namespace FileWrite {

// Writes bytes at the file's current end (the file is open for writing; nothing is kept in
// a buffer of ours) and syncs the file to the disk. False with *reason on any failure.
bool WriteAndSync(QFile &file, const QByteArray &bytes, QString *reason);

// Cuts the open file back to size bytes and syncs it; false with *reason on failure.
bool CutBack(QFile &file, qint64 size, QString *reason);

// Renames from to to (replacing to, atomically, as rename(2) does); false with *reason.
bool Rename(const QString &from, const QString &to, QString *reason);

// Moves the entry from (a symbolic link moves as itself, never followed) into the folder
// into (made when missing) under a name no entry there has: from's own file name, or when
// that is taken "<base>-2.<suffix>", "<base>-3.<suffix>" and so on (at most 1000 names), never
// replacing what stands there: renameat2 with RENAME_NOREPLACE (one "rename" step a try), or
// where the file system refuses that flag (NFS, CIFS, some FUSE file systems, older kernels)
// a second name made with link(2) (a "link" step), the folder synced, then the first name
// removed (a "remove" step). Both folders are synced after. A move cut short between the two
// names leaves two names of one file: a name of into that is already from's own file counts
// as the move made, and the next move of from only removes the first name. A folder cannot
// have a second name: where the flag is refused an empty folder is made under the free name
// (a "create" step) and the folder renamed onto it (a "rename" step); a move cut between the
// two leaves that empty folder, and the next move takes the next name. The path it was
// moved to, or empty with *reason (from then stands where it stood).
QString MoveInto(const QString &from, const QString &into, QString *reason);

// The name in the folder folder (one level, no link followed) of the very file that path
// names, when that file has another name there (a move into folder cut short between its
// two names); empty otherwise.
QString SecondNameIn(const QString &path, const QString &folder);

// Gives the file from the second name to, never replacing a file already there (link(2)):
// false with *reason; *exists is true when to was taken already.
bool LinkNew(const QString &from, const QString &to, QString *reason, bool *exists = nullptr);

// Removes path; a file already gone counts as removed. False with *reason on failure.
bool Remove(const QString &path, QString *reason);

// Opens path for appending (O_APPEND, close-on-exec, never through a symbolic link),
// creating it when missing (that creation is a step, and the folder is synced after it so
// the new name survives a power cut); the descriptor, or -1 with *reason. A name that is
// not a regular file (a link, a pipe, a device) is refused.
// The identity of an open file: device, inode and birth time in nanoseconds (0 where the
// file system keeps none), so that a file created later in the place of a removed one
// (which may get the same inode) is told apart; false when the system cannot tell.
bool Identity(int fd, quint64 *device, quint64 *inode, qint64 *born);

int OpenForAppend(const QString &path, QString *reason);

// Syncs a folder, so that a file just renamed or created in it keeps its entry after a
// power cut. Best effort: a folder that cannot be opened is left as it is.
void SyncFolder(const QString &folder);

// The file's size on the disk as the system reports it; -1 when it cannot tell.
qint64 SizeOnDisk(QFile &file);

#ifdef HANAREI_TEST_SEAMS
// The test seam, compiled into test trees only: the build option HANAREI_TEST_SEAMS (which
// `make test` turns on) defines it for platform_core and the tests, so that the program and
// libtolva.so of a test tree can be killed at any step by the sweeps; any other build has no
// seam (its program and library ignore the variables below), and no product code sees these
// functions in any build.
//
// The disk's space: from now on the disk takes only bytes more bytes through WriteAndSync
// (a write beyond them stops part-way with "No space left on device"); -1 lifts the limit.
void SetSpaceForTests(qint64 bytes);

// From now on renameat2 refuses RENAME_NOREPLACE (EINVAL) as NFS, CIFS and some FUSE file
// systems do, so that MoveInto takes its other way; false gives the flag back.
void RefuseNoReplaceForTests(bool refuse);

// The kill points: the steps above are numbered from 1 in each process.
//   HANAREI_KILL_AT_STEP=N     the process kills itself (SIGKILL) just before step N;
//   HANAREI_KILL_AFTER_STEP=N  just after step N completed (or failed);
//   HANAREI_COUNT_STEPS=<file> one line "<n> <what> <path>" per step is appended to that
//                              file (keep it outside the data folder), so a sweep knows
//                              how many steps a run has.
// The variables are read once, at the first step. In-process tests set a hook instead,
// called just before each step with its number, its name ("write", "cutback", "rename",
// "remove", "create", "link") and its file; an empty function removes it.
void SetStepHookForTests(std::function<void(int step, const char *what, const QString &path)> hook);
#endif

} // namespace FileWrite
