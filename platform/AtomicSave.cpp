#include "platform/AtomicSave.h"

#include "platform/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace AtomicSave {

namespace {

enum class Publish { Replace, New };

bool Save(const QString &path, const QByteArray &bytes, QString *error, Publish publish, bool *exists) {
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create the folder"));

    // A hidden name that no reader of the folder lists; removed through the one write
    // routine (a counted step) when the save fails.
    QTemporaryFile temp(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open())
        return fail(temp.errorString());
    const QString tempName = temp.fileName();
    const auto failRemoving = [&](const QString &reason) {
        temp.close();
        FileWrite::Remove(tempName, nullptr);
        return fail(reason);
    };
    QString reason;
    if (!FileWrite::WriteAndSync(temp, bytes, &reason))
        return failRemoving(reason);
    if (FileWrite::SizeOnDisk(temp) != bytes.size())
        return failRemoving(QStringLiteral("the file on the disk is not the size written"));
    // The new file keeps the old one's permissions; a new one gets the usual ones.
    const QFile::Permissions permissions =
        target.exists() ? QFile::permissions(path)
                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    temp.setPermissions(permissions);
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return failRemoving(temp.errorString());
    if (publish == Publish::New) {
        if (!FileWrite::LinkNew(tempName, path, &reason, exists))
            return failRemoving(reason);
        FileWrite::Remove(tempName, nullptr); // the file stays whole under its new name
    } else if (!FileWrite::Rename(tempName, path, &reason)) {
        return failRemoving(reason);
    }
    FileWrite::SyncFolder(folder);
    return true;
}

} // namespace

bool Write(const QString &path, const QByteArray &bytes, QString *error) {
    return Save(path, bytes, error, Publish::Replace, nullptr);
}

bool WriteNew(const QString &path, const QByteArray &bytes, QString *error, bool *exists) {
    if (exists)
        *exists = false;
    return Save(path, bytes, error, Publish::New, exists);
}

} // namespace AtomicSave
