#include "platform/FolderLock.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void SleepMs(int ms) {
    timespec ts{0, long(ms) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

TFolderLock::WaitHook &Hook() {
    static TFolderLock::WaitHook hook;
    return hook;
}

// The lock file, opened as a regular file of the folder only (no link followed, no device
// or pipe opened); -1 with errno set.
int OpenLockFile(const QByteArray &path) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | kFlags); // a read-only folder: the lock file may be there
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

QString TFolderLock::FileName() { return QStringLiteral("tohyolog.lock"); }

void TFolderLock::SetWaitHook(WaitHook hook) { Hook() = std::move(hook); }

TFolderLock::TFolderLock(const QString &folder, int timeoutMs) : TFolderLock(folder, FileName(), timeoutMs) {}

TFolderLock::TFolderLock(const QString &folder, const QString &lockFileName, int timeoutMs) : folder_(folder) {
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + lockFileName);
    const int fd = OpenLockFile(path);
    if (fd < 0) {
        error_ = errno == ELOOP || errno == EINVAL
                     ? QStringLiteral("%1: the lock file %2 is not a regular file").arg(folder, lockFileName)
                     : QStringLiteral("%1: the lock file cannot be opened (%2)").arg(folder, SystemReason(errno));
        return;
    }
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    qint64 toldAt = 0;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            break;
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            error_ = QStringLiteral("%1: the folder cannot be locked (%2)").arg(folder, SystemReason(error));
            break;
        }
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("%1: the folder is held by another process for the whole wait of %2 ms")
                         .arg(folder)
                         .arg(timeoutMs);
            break;
        }
        const qint64 ms = waited.elapsed();
        if (Hook() && ms >= 200 && (!told || ms - toldAt >= 100)) {
            told = true;
            toldAt = ms;
            Hook()(folder, ms, false);
        }
        SleepMs(int(qMin<qint64>(20, qMax<qint64>(1, deadline.remainingTime()))));
    }
    if (told && Hook())
        Hook()(folder, waited.elapsed(), true);
    if (fd_ < 0)
        ::close(fd);
}

TFolderLock::~TFolderLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing the only descriptor releases the lock
}
