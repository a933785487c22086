#include "platform/AtomicSave.h"

#include "platform/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace AtomicSave {

bool Write(const QString &path, const QByteArray &bytes, QString *error) {
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create the folder"));

    // A hidden name that no reader of the folder lists.
    QTemporaryFile temp(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(true);
    if (!temp.open())
        return fail(temp.errorString());
    QString reason;
    if (!FileWrite::WriteAndSync(temp, bytes, &reason))
        return fail(reason);
    if (FileWrite::SizeOnDisk(temp) != bytes.size())
        return fail(QStringLiteral("the file on the disk is not the size written"));
    // The new file keeps the old one's permissions; a new one gets the usual ones.
    const QFile::Permissions permissions =
        target.exists() ? QFile::permissions(path)
                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    temp.setPermissions(permissions);
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return fail(temp.errorString());
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    temp.setAutoRemove(false);
    FileWrite::SyncFolder(folder);
    return true;
}

} // namespace AtomicSave
