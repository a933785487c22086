#pragma once
// The advisory lock of a shared folder (the vote logs' TohyoLog/): the program and every
// host of the library write there, and the history's fold renames and removes files there,
// so each of them holds this lock across its change and they never interleave.
//
// The lock is flock(LOCK_EX) on the file "tohyolog.lock" inside the folder (created when
// missing, never removed, never folded: the fold takes only "*.log" files); a folder of
// another kind names its own lock file. The file is opened only as a regular file of the
// folder: a symbolic link or anything else planted under its name is refused, never
// followed or created elsewhere. The system releases the lock when the process ends,
// however it ends, so a crash never leaves it held.
//
// A wait longer than a moment is told to the process's wait hook (the program shows what
// it waits for and keeps its window responsive); without a hook the wait is silent.
//
// flock conflicts between two opens of the file even inside one process: never take a
// second TFolderLock on a folder this process already holds (it would wait for itself
// until the timeout). A caller that holds the lock and must append there calls the
// routine that takes the lock it already has (DurableAppend::AppendLocked).
#include <QString>

#include <functional>

class TFolderLock {
public:
    // How long a folder's lock is waited for unless a caller says otherwise: the one limit
    // of the vote-log folder and the library's record folder.
    static constexpr int kWaitMs = 30000;

    // Waits up to timeoutMs for the lock (polling, with short sleeps, calling the wait hook
    // while it waits). The folder must exist.
    explicit TFolderLock(const QString &folder, int timeoutMs = kWaitMs);
    // The same with the lock file's own name (a folder other than the vote logs').
    TFolderLock(const QString &folder, const QString &lockFileName, int timeoutMs);
    ~TFolderLock();
    TFolderLock(const TFolderLock &) = delete;
    TFolderLock &operator=(const TFolderLock &) = delete;

    bool Locked() const { return fd_ >= 0; }
    // Whether the lock is not held because another process held it for the whole wait (not
    // because of the folder or its lock file): the caller keeps what it had to write for a
    // later try, and tells the user that another program is using the folder.
    bool HeldByAnother() const { return heldByAnother_; }
    // Why the lock is not held, in the user's words (Japanese; it may stand inside a longer
    // message): the folder and the reason (another program uses the folder for the whole
    // wait, the lock file cannot be opened). Empty when Locked().
    QString Error() const { return error_; }
    QString Folder() const { return folder_; }

    // The name of the vote-log folder's lock file.
    static QString FileName();

    // The one way a lock file is opened, for a folder's lock and for any other advisory lock
    // kept in a file (the hold of a bridge's record): as a regular file only, never through a
    // symbolic link; created when missing, or opened read-only where it cannot be written (a
    // read-only folder, another account's lock file: flock takes either). A lock file of
    // this account is kept readable by all (it is empty), whatever the umask, so that every
    // account that can write the folder can lock it too. The descriptor (close-on-exec), or -1
    // with errno set (EINVAL: not a regular file).
    static int OpenLockFile(const QString &path);

    // Called about every 100 ms while a lock is waited for past its first 200 ms, with the
    // folder and the time waited, and once more with done true when the wait ends (had or
    // not). The program sets one for its whole run (it says in its window what it waits
    // for and processes events meanwhile); empty removes it.
    using WaitHook = std::function<void(const QString &folder, qint64 waitedMs, bool done)>;
    static void SetWaitHook(WaitHook hook);

private:
    QString folder_;
    QString error_;
    bool heldByAnother_ = false;
    int fd_ = -1;
};
