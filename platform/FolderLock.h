#pragma once
// The advisory lock of a shared folder (the vote logs' TohyoLog/): the program and every
// host of the library write there, and the history's fold renames and removes files there,
// so each of them holds this lock across its change and they never interleave.
//
// The lock is flock(LOCK_EX) on the file "tohyolog.lock" inside the folder (created when
// missing, never removed, never folded: the fold takes only "*.log" files). The system
// releases it when the process ends, however it ends, so a crash never leaves it held.
//
// flock conflicts between two opens of the file even inside one process: never take a
// second TFolderLock on a folder this process already holds (it would wait for itself
// until the timeout). A caller that holds the lock and must append there calls the
// routine that takes the lock it already has (DurableAppend::AppendLocked).
#include <QString>

class TFolderLock {
public:
    // Waits up to timeoutMs for the lock (polling, with short sleeps; no event is processed
    // meanwhile). The folder must exist.
    explicit TFolderLock(const QString &folder, int timeoutMs = 30000);
    ~TFolderLock();
    TFolderLock(const TFolderLock &) = delete;
    TFolderLock &operator=(const TFolderLock &) = delete;

    bool Locked() const { return fd_ >= 0; }
    // Why the lock is not held: the folder and the reason (held by another process for the
    // whole wait, the lock file cannot be opened). Empty when Locked().
    QString Error() const { return error_; }
    QString Folder() const { return folder_; }

    // The name of the lock file inside the folder.
    static QString FileName();

private:
    QString folder_;
    QString error_;
    int fd_ = -1;
};
