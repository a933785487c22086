#include "platform/FolderLock.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void SleepMs(int ms) {
    timespec ts{0, long(ms) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace

QString TFolderLock::FileName() { return QStringLiteral("tohyolog.lock"); }

TFolderLock::TFolderLock(const QString &folder, int timeoutMs) : folder_(folder) {
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + FileName());
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); // a read-only folder: the lock file may be there
    if (fd < 0) {
        error_ = QStringLiteral("%1: the lock file cannot be opened (%2)").arg(folder, SystemReason(errno));
        return;
    }
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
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
        SleepMs(int(qMin<qint64>(20, qMax<qint64>(1, deadline.remainingTime()))));
    }
    ::close(fd);
}

TFolderLock::~TFolderLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing the only descriptor releases the lock
}
