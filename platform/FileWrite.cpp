#include "platform/FileWrite.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool Fail(QString *reason, const QString &why) {
    if (reason)
        *reason = why;
    return false;
}

#ifdef HANAREI_TEST_SEAMS
// The test seam (test builds only; see the header): the disk's space left, the step hook
// and the kill points.

qint64 gSpaceForTests = -1;
bool gNoReplaceRefused = false;
std::function<void(int, const char *, const QString &)> gStepHook;

// The kill points, read from the environment at the first step.
struct TKillPoints {
    qint64 killAt = 0;
    qint64 killAfter = 0;
    QByteArray countFile;
    qint64 steps = 0;

    TKillPoints() {
        killAt = qEnvironmentVariableIntValue("HANAREI_KILL_AT_STEP");
        killAfter = qEnvironmentVariableIntValue("HANAREI_KILL_AFTER_STEP");
        countFile = qgetenv("HANAREI_COUNT_STEPS");
    }
};

TKillPoints &KillPoints() {
    static TKillPoints points;
    return points;
}

[[noreturn]] void KillNow() {
    ::raise(SIGKILL);
    ::_exit(137); // not reached
}

// Someone wants each step's file: the count file or the hook.
bool StepsNamed() { return !KillPoints().countFile.isEmpty() || gStepHook; }

// Counts a step about to be made and kills the process before it when asked to; answers
// the step's number for StepDone.
qint64 StepStart(const char *what, const QString &path) {
    TKillPoints &points = KillPoints();
    const qint64 n = ++points.steps;
    if (!points.countFile.isEmpty()) {
        const int fd = ::open(points.countFile.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const QByteArray line = QByteArray::number(n) + ' ' + what + ' ' + QFile::encodeName(path) + '\n';
            const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
            Q_UNUSED(written);
            ::close(fd);
        }
    }
    if (gStepHook)
        gStepHook(int(n), what, path);
    if (points.killAt == n)
        KillNow();
    return n;
}

// The name of an open file (one opened from a descriptor has none of its own in QFile).
QString NameOf(QFile &file) {
    if (!file.fileName().isEmpty())
        return file.fileName();
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(file.handle());
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    return n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString();
}

// A step on an open file: its name is looked up only when someone reads it.
qint64 StepStart(const char *what, QFile &file) { return StepStart(what, StepsNamed() ? NameOf(file) : QString()); }

void StepDone(qint64 n) {
    if (KillPoints().killAfter == n)
        KillNow();
}

// The bytes of a write the disk takes now (all of them unless a test limits the space).
qint64 SpaceFor(qint64 bytes) { return gSpaceForTests >= 0 ? qMin(bytes, gSpaceForTests) : bytes; }

void SpaceUsed(qint64 bytes) {
    if (gSpaceForTests >= 0)
        gSpaceForTests -= bytes;
}

// renameat2 with RENAME_NOREPLACE, or the refusal of the flag a test asked for.
int RenameNoReplace(const char *from, const char *to) {
    if (gNoReplaceRefused) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
#else
// The program and the library: the steps are neither counted nor named, nothing is read
// from the environment for them, and the disk's own space is the only limit.
qint64 StepStart(const char *, const QString &) { return 0; }
qint64 StepStart(const char *, QFile &) { return 0; }
void StepDone(qint64) {}
qint64 SpaceFor(qint64 bytes) { return bytes; }
void SpaceUsed(qint64) {}
int RenameNoReplace(const char *from, const char *to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
#endif

// Whether the two names are of one file (neither followed when a link).
bool SameFile(const QByteArray &a, const QByteArray &b) {
    struct stat sa {};
    struct stat sb {};
    return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The file system does not know the no-replace flag (or the call itself).
bool FlagRefused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

} // namespace

namespace FileWrite {

#ifdef HANAREI_TEST_SEAMS
void SetSpaceForTests(qint64 bytes) { gSpaceForTests = bytes < 0 ? -1 : bytes; }

void RefuseNoReplaceForTests(bool refuse) { gNoReplaceRefused = refuse; }

void SetStepHookForTests(std::function<void(int step, const char *what, const QString &path)> hook) {
    gStepHook = std::move(hook);
}
#endif

int OpenForAppend(const QString &path, QString *reason) {
    const QByteArray name = QFile::encodeName(path);
    constexpr int kFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK; // read: the last byte
    int fd = ::open(name.constData(), kFlags);
    if (fd < 0 && errno == ENOENT) {
        const qint64 step = StepStart("create", path);
        fd = ::open(name.constData(), kFlags | O_CREAT, 0644);
        const int error = errno;
        StepDone(step);
        if (fd >= 0) {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            SyncFolder(slash > 0 ? path.left(slash) : QStringLiteral("."));
        }
        errno = error;
    }
    if (fd < 0) {
        Fail(reason, errno == ELOOP ? QStringLiteral("the name is a symbolic link, not a file") : SystemReason(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(reason, QStringLiteral("the name is not a regular file"));
        return -1;
    }
    return fd;
}

bool Identity(int fd, quint64 *device, quint64 *inode, qint64 *born) {
    struct statx sx {};
    if (fd < 0 || ::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0)
        return false;
    *device = (quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    *inode = quint64(sx.stx_ino);
    *born = (sx.stx_mask & STATX_BTIME) ? qint64(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec : 0;
    return true;
}

bool WriteAndSync(QFile &file, const QByteArray &bytes, QString *reason) {
    const int fd = file.handle();
    if (fd < 0)
        return Fail(reason, QStringLiteral("the file is not open"));
    const qint64 step = StepStart("write", file);
    const auto fail = [&](const QString &why) {
        StepDone(step);
        return Fail(reason, why);
    };
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 chunk = SpaceFor(left);
        if (chunk == 0)
            return fail(SystemReason(ENOSPC));
        const ssize_t n = ::write(fd, data, size_t(chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(SystemReason(errno));
        }
        if (n == 0)
            return fail(SystemReason(ENOSPC));
        SpaceUsed(n);
        data += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        return fail(SystemReason(errno));
    StepDone(step);
    return true;
}

bool CutBack(QFile &file, qint64 size, QString *reason) {
    const int fd = file.handle();
    if (fd < 0)
        return Fail(reason, QStringLiteral("the file is not open"));
    const qint64 step = StepStart("cutback", file);
    bool ok = ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    StepDone(step);
    if (!ok)
        return Fail(reason, SystemReason(error));
    if (SizeOnDisk(file) != size)
        return Fail(reason, QStringLiteral("the file on the disk is not the size cut back to"));
    return true;
}

bool Rename(const QString &from, const QString &to, QString *reason) {
    const qint64 step = StepStart("rename", from);
    const bool ok = std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    const int error = errno;
    StepDone(step);
    return ok || Fail(reason, SystemReason(error));
}

QString MoveInto(const QString &from, const QString &into, QString *reason) {
    if (!QDir().mkpath(into)) {
        Fail(reason, QFileInfo(into).exists() ? QStringLiteral("%1: a file of that name stands in the folder's place").arg(into)
                                              : QStringLiteral("%1: the folder cannot be created").arg(into));
        return {};
    }
    const QFileInfo info(from);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QByteArray source = QFile::encodeName(from);
    const auto moved = [&](const QString &to) {
        SyncFolder(into);
        SyncFolder(info.absolutePath());
        return to;
    };
    const auto failed = [&](const QString &to, int error) {
        Fail(reason, QStringLiteral("%1 -> %2: %3").arg(from, to, SystemReason(error)));
        return QString();
    };
    const bool folder = info.isDir() && !info.isSymLink();
    bool linking = false; // the file system refuses the no-replace flag: two names, then one
    for (int n = 1; n <= 1000; ++n) {
        const QString to = into + QLatin1Char('/') +
                           (n == 1 ? info.fileName() : info.completeBaseName() + QLatin1Char('-') + QString::number(n) + suffix);
        const QByteArray target = QFile::encodeName(to);
        int error = 0;
        if (!linking) {
            const qint64 step = StepStart("rename", from);
            const bool ok = RenameNoReplace(source.constData(), target.constData()) == 0;
            error = errno;
            StepDone(step);
            if (ok)
                return moved(to);
            linking = FlagRefused(error);
        }
        if (linking && folder) {
            // A folder has no second name: an empty folder of this move's own is made under the
            // free name (mkdir never replaces), and the folder renamed onto it (rename(2)
            // replaces an empty folder only, and this one is ours).
            qint64 step = StepStart("create", to);
            bool ok = ::mkdir(target.constData(), 0700) == 0;
            error = errno;
            StepDone(step);
            if (!ok && error == EEXIST)
                continue;
            if (!ok)
                return failed(to, error);
            SyncFolder(into);
            step = StepStart("rename", from);
            ok = ::rename(source.constData(), target.constData()) == 0;
            error = errno;
            StepDone(step);
            if (ok)
                return moved(to);
            ::rmdir(target.constData()); // left when another has put something in it meanwhile
            if (error == ENOTEMPTY || error == EEXIST)
                continue;
            return failed(to, error);
        }
        if (linking) {
            // link(2) on Linux gives a symbolic link itself its second name, never followed.
            QString why;
            bool exists = false;
            if (LinkNew(from, to, &why, &exists)) {
                // The second name on the disk before the first goes: a power cut leaves two
                // names of the file, never none.
                SyncFolder(into);
                if (!Remove(from, &why)) {
                    Remove(to, nullptr); // the file stays where it stood, under its one name
                    Fail(reason, QStringLiteral("%1: %2").arg(from, why));
                    return {};
                }
                return moved(to);
            }
            if (!exists) {
                Fail(reason, QStringLiteral("%1 -> %2: %3").arg(from, to, why));
                return {};
            }
            error = EEXIST;
        }
        if (error != EEXIST)
            return failed(to, error);
        if (SameFile(source, target)) {
            // An earlier move got as far as the second name: only the first is left to remove.
            QString why;
            if (!Remove(from, &why)) {
                Fail(reason, QStringLiteral("%1: %2").arg(from, why));
                return {};
            }
            return moved(to);
        }
    }
    Fail(reason, QStringLiteral("%1: no free name in %2").arg(from, into));
    return {};
}

QString SecondNameIn(const QString &path, const QString &folder) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || st.st_nlink < 2 || S_ISDIR(st.st_mode))
        return {};
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString other = folder + QLatin1Char('/') + entry;
        if (SameFile(name, QFile::encodeName(other)))
            return other;
    }
    return {};
}

bool LinkNew(const QString &from, const QString &to, QString *reason, bool *exists) {
    const qint64 step = StepStart("link", to);
    const bool ok = ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    const int error = errno;
    StepDone(step);
    if (exists)
        *exists = !ok && error == EEXIST;
    return ok || Fail(reason, SystemReason(error));
}

bool Remove(const QString &path, QString *reason) {
    const qint64 step = StepStart("remove", path);
    const bool ok = ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
    const int error = errno;
    StepDone(step);
    return ok || Fail(reason, SystemReason(error));
}

void SyncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

qint64 SizeOnDisk(QFile &file) {
    struct stat st {};
    if (file.handle() < 0 || ::fstat(file.handle(), &st) != 0)
        return -1;
    return qint64(st.st_size);
}

} // namespace FileWrite
