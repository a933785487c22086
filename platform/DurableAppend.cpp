#include "platform/DurableAppend.h"

#include "platform/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DurableAppend {

Result Append(const QString &path, const QByteArray &bytes, QString *error) {
    const auto report = [&](Result result, const QString &reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return result;
    };
    if (bytes.isEmpty())
        return Result::Written;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return report(Result::NotWritten, QStringLiteral("cannot create the folder"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return report(Result::NotWritten, QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return report(Result::NotWritten, file.errorString());
    }
    const qint64 before = FileWrite::SizeOnDisk(file);
    if (before < 0)
        return report(Result::NotWritten, QStringLiteral("the size of the file cannot be read"));
    QString reason;
    if (FileWrite::WriteAndSync(file, bytes, &reason))
        return Result::Written;
    // Whatever part reached the file goes again, so that the file ends where it ended.
    if (::ftruncate(fd, before) == 0 && ::fsync(fd) == 0 && FileWrite::SizeOnDisk(file) == before)
        return report(Result::NotWritten, reason);
    return report(Result::Torn, reason + QStringLiteral(" (the part written could not be cut back)"));
}

} // namespace DurableAppend
