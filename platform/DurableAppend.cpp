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

QString Report(const QString &path, const QString &reason, QString *error) {
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, reason);
    return reason;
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
    const qint64 before = FileWrite::SizeOnDisk(file);
    if (before < 0)
        return report(Result::NotWritten, QStringLiteral("the size of the file cannot be read"));
    if (beforeWrite && !beforeWrite(before))
        return report(Result::NotWritten, QStringLiteral("the intent of the append could not be noted"));
    if (FileWrite::WriteAndSync(file, bytes, &reason))
        return Result::Written;
    // Whatever part reached the file goes again, so that the file ends where it ended. The
    // lock is held: no other writer's line stands after ours.
    if (FileWrite::CutBack(file, before, nullptr))
        return report(Result::NotWritten, reason);
    return report(Result::Torn, reason + QStringLiteral(" (the part written could not be cut back)"));
}

} // namespace

Result Append(const QString &path, const QByteArray &bytes, QString *error, const BeforeWrite &beforeWrite) {
    if (bytes.isEmpty())
        return Result::Written;
    const QString folder = FolderOf(path);
    if (!QDir().mkpath(folder)) {
        Report(path, QStringLiteral("cannot create the folder"), error);
        return Result::NotWritten;
    }
    const TFolderLock lock(folder);
    if (!lock.Locked()) {
        Report(path, lock.Error(), error);
        return Result::NotWritten;
    }
    return AppendHeld(path, bytes, error, beforeWrite);
}

Result AppendLocked(const TFolderLock &held, const QString &path, const QByteArray &bytes, QString *error,
                    const BeforeWrite &beforeWrite) {
    if (bytes.isEmpty())
        return Result::Written;
    if (!held.Locked() || QDir::cleanPath(QFileInfo(held.Folder()).absoluteFilePath()) != FolderOf(path)) {
        Report(path, QStringLiteral("the lock of its folder is not held"), error);
        return Result::NotWritten;
    }
    return AppendHeld(path, bytes, error, beforeWrite);
}

Found Check(const QString &path, qint64 offset, const QByteArray &bytes, QString *error) {
    const auto unknown = [&](const QString &reason) {
        Report(path, reason, error);
        return Found::Unknown;
    };
    const QString folder = FolderOf(path);
    if (!QFileInfo(folder).isDir())
        return unknown(QStringLiteral("the folder is gone"));
    const TFolderLock lock(folder);
    if (!lock.Locked())
        return unknown(lock.Error());
    QFile file(path);
    if (!file.exists())
        return unknown(QStringLiteral("the file is gone"));
    if (!file.open(QIODevice::ReadOnly))
        return unknown(file.errorString());
    const qint64 size = file.size();
    if (offset < 0 || size < offset)
        return unknown(QStringLiteral("the file is shorter than the noted size before the append"));
    if (!file.seek(offset))
        return unknown(file.errorString());
    const QByteArray there = file.read(bytes.size());
    if (there.size() < qMin<qint64>(bytes.size(), size - offset))
        return unknown(file.errorString());
    if (there == bytes)
        return Found::Whole;
    if (there.isEmpty())
        return Found::Absent;
    // How far the two agree: a part of ours up to the end of the file is a torn write; a
    // whole line of ours at offset may be ours (torn, then another writer's lines after it).
    qsizetype same = 0;
    while (same < there.size() && there.at(same) == bytes.at(same))
        ++same;
    if (same == there.size() && size == offset + there.size())
        return unknown(QStringLiteral("a part of the lines stands at the end of the file"));
    if (bytes.left(same).contains('\n'))
        return unknown(QStringLiteral("a line of them stands at the noted place, followed by others"));
    return Found::Absent;
}

} // namespace DurableAppend
