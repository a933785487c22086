#include "platform/FolderLock.h"

#include <QDeadlineTimer>
#include <QDir>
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

// A wait as the user reads it: whole seconds, or milliseconds when shorter or not whole.
QString WaitText(int ms) {
    return ms >= 1000 && ms % 1000 == 0 ? QStringLiteral("%1秒").arg(ms / 1000) : QStringLiteral("%1ミリ秒").arg(ms);
}

void SleepMs(int ms) {
    timespec ts{0, long(ms) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

TFolderLock::WaitHook &Hook() {
    static TFolderLock::WaitHook hook;
    return hook;
}

} // namespace

QString TFolderLock::FileName() { return QStringLiteral("tohyolog.lock"); }

int TFolderLock::OpenLockFile(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(name.constData(), O_RDONLY | kFlags); // a read-only folder: the lock file may be there
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Another account that can write the folder must be able to open it too; best effort (a
    // read-only file system keeps it as it is).
    constexpr mode_t kReadable = S_IRUSR | S_IRGRP | S_IROTH;
    if (st.st_uid == ::geteuid() && (st.st_mode & kReadable) != kReadable &&
        ::fchmod(fd, (st.st_mode & 07777) | kReadable) != 0) {
        // kept as it is: this account can still lock it
    }
    return fd;
}

void TFolderLock::SetWaitHook(WaitHook hook) { Hook() = std::move(hook); }

TFolderLock::TFolderLock(const QString &folder, int timeoutMs) : TFolderLock(folder, FileName(), timeoutMs) {}

TFolderLock::TFolderLock(const QString &folder, const QString &lockFileName, int timeoutMs) : folder_(folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    const int fd = OpenLockFile(folder + QLatin1Char('/') + lockFileName);
    if (fd < 0) {
        error_ = errno == ELOOP || errno == EINVAL
                     ? QStringLiteral("フォルダ %1 のロックファイル %2 が通常のファイルではないため、フォルダを使えません")
                           .arg(shown, lockFileName)
                     : QStringLiteral("フォルダ %1 のロックファイルを開けません（%2）").arg(shown, SystemReason(errno));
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
            error_ = QStringLiteral("フォルダ %1 をロックできません（%2）").arg(shown, SystemReason(error));
            break;
        }
        if (deadline.hasExpired()) {
            // Another writer of the folder (a betting tool using the library, the program's
            // vote or its history) is in the middle of its change: the caller keeps what it
            // had to write for a later call rather than wait here again.
            heldByAnother_ = true;
            error_ = QStringLiteral("他のプログラム（この投票ライブラリを使う投票ソフトなど）が %1 を使用中のため、"
                                    "%2待っても使えませんでした。そのプログラムの処理が終わるまでお待ち下さい")
                         .arg(shown, WaitText(qMax(0, timeoutMs)));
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
