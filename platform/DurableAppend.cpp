#include "platform/DurableAppend.h"

#include "platform/FileWrite.h"
#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace DurableAppend {

namespace {

QString FolderOf(const QString &path) { return QDir::cleanPath(QFileInfo(path).absolutePath()); }

void Report(const QString &path, const QString &reason, QString *error) {
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, reason);
}

// The last byte of the open file of size bytes; 0 when it cannot be read.
char LastByte(int fd, qint64 size) {
    char last = 0;
    return ::pread(fd, &last, 1, off_t(size - 1)) == 1 ? last : 0;
}

// The append itself; the caller holds the lock of the file's folder.
Result AppendHeld(const QString &path, const QByteArray &bytes, QString *error, const BeforeWrite &beforeWrite) {
    const auto report = [&](Result result, const QString &reason) {
        Report(path, reason, error);
        return result;
    };
    QString reason;
    const int fd = FileWrite::OpenForAppend(path, &reason);
    if (fd < 0)
        return report(Result::NotWritten, reason);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return report(Result::NotWritten, file.errorString());
    }
    qint64 before = FileWrite::SizeOnDisk(file);
    if (before < 0)
        return report(Result::NotWritten, QStringLiteral("the size of the file cannot be read"));
    // Writes bytes at the end before ours, or takes them back; false: nothing of them stays.
    const auto put = [&](const QByteArray &lead) {
        if (FileWrite::WriteAndSync(file, lead, &reason)) {
            before += lead.size();
            return true;
        }
        if (!FileWrite::CutBack(file, before, nullptr))
            reason += QStringLiteral(" (the line end written before the bytes could not be cut back)");
        return false;
    };
    // A last line left without its end (a crash mid-write) is ended first, marked as the
    // fragment it is: appended to it, our first line would be lost with it.
    if (before > 0 && LastByte(fd, before) != '\n' && !put(TornLineEnd()))
        return report(Result::NotWritten, reason);
    TPlace place;
    place.fd = fd;
    if (!FileWrite::Identity(fd, &place.device, &place.inode, &place.born))
        return report(Result::NotWritten, QStringLiteral("the identity of the file cannot be read"));
    // Each blank line moves past one place another note claims; no folder holds this many.
    constexpr int kMostBlankLines = 1000;
    for (int blank = 0; beforeWrite; ++blank) {
        place.offset = before;
        const TNoted noted = beforeWrite(place);
        if (noted.noted)
            break;
        if (!noted.taken)
            return report(Result::NotWritten, QStringLiteral("the intent of the append could not be noted"));
        if (blank == kMostBlankLines)
            return report(Result::NotWritten, QStringLiteral("every place at the end is claimed by another note"));
        if (!put(QByteArrayLiteral("\r\n")))
            return report(Result::NotWritten, reason);
    }
    if (FileWrite::WriteAndSync(file, bytes, &reason))
        return Result::Written;
    // Whatever part reached the file goes again, so that the file ends where it ended. The
    // lock is held: no other writer's line stands after ours.
    if (FileWrite::CutBack(file, before, nullptr))
        return report(Result::NotWritten, reason);
    return report(Result::Torn, reason + QStringLiteral(" (the part written could not be cut back)"));
}

} // namespace

QByteArray TornLineEnd() { return QByteArray(1, kTornMark) + "\r\n"; }

bool IsTornLine(const QByteArray &line) { return line.contains(kTornMark) || line.contains('\r'); }

bool Covers(const TFolderLock &held, const QString &path) {
    if (!held.Locked())
        return false;
    const QString lockFolder = QDir::cleanPath(QFileInfo(held.Folder()).absoluteFilePath());
    const QString folder = FolderOf(path);
    return folder == lockFolder || folder.startsWith(lockFolder + QLatin1Char('/'));
}

Result Append(const QString &path, const QByteArray &bytes, QString *error, const BeforeWrite &beforeWrite,
              int lockWaitMs) {
    if (bytes.isEmpty())
        return Result::Written;
    const QString folder = FolderOf(path);
    if (!QDir().mkpath(folder)) {
        Report(path, QStringLiteral("cannot create the folder"), error);
        return Result::NotWritten;
    }
    const TFolderLock lock(folder, lockWaitMs);
    if (!lock.Locked()) {
        Report(path, lock.Error(), error);
        return lock.HeldByAnother() ? Result::LockNotHad : Result::NotWritten;
    }
    return AppendHeld(path, bytes, error, beforeWrite);
}

Result AppendLocked(const TFolderLock &held, const QString &path, const QByteArray &bytes, QString *error,
                    const BeforeWrite &beforeWrite) {
    if (bytes.isEmpty())
        return Result::Written;
    if (!Covers(held, path)) {
        Report(path, QStringLiteral("the lock of its folder is not held"), error);
        return Result::NotWritten;
    }
    if (!QDir().mkpath(FolderOf(path))) {
        Report(path, QStringLiteral("cannot create the folder"), error);
        return Result::NotWritten;
    }
    return AppendHeld(path, bytes, error, beforeWrite);
}

} // namespace DurableAppend
