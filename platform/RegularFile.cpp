#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

Read ReadAll(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *reason) {
    const auto fail = [&](Read result, int error) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(error));
        return result;
    };
    bytes->clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return Read::Missing;
        if (error == ELOOP)
            return Read::NotRegular;
        return fail(Read::Failed, error);
    }
    struct stat st {};
    Read result = Read::Ok;
    if (::fstat(fd, &st) != 0)
        result = fail(Read::Failed, errno);
    else if (!S_ISREG(st.st_mode))
        result = Read::NotRegular;
    else if (qint64(st.st_size) > maxBytes)
        result = Read::TooLarge;
    // Read up to one byte past the limit, so a file that grew meanwhile still counts as too
    // large instead of being read without end.
    while (result == Read::Ok) {
        char buffer[16384];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = fail(Read::Failed, errno);
            break;
        }
        if (n == 0)
            break;
        if (bytes->size() + n > maxBytes) {
            result = Read::TooLarge;
            break;
        }
        bytes->append(buffer, qsizetype(n));
    }
    ::close(fd);
    if (result != Read::Ok)
        bytes->clear();
    return result;
}

QStringList Names(const QString &folder, const QString &pattern) {
    // Files without System: no pipe, socket or device; NoSymLinks: no link of any kind.
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::NoSymLinks, QDir::Name);
}

QString Why(Read result, const QString &reason) {
    switch (result) {
    case Read::Ok:
        return {};
    case Read::Missing:
        return QStringLiteral("the file is gone");
    case Read::NotRegular:
        return QStringLiteral("not a regular file (a link, a folder or a device)");
    case Read::TooLarge:
        return QStringLiteral("larger than any file of its kind can be");
    case Read::Failed:
        break;
    }
    return QStringLiteral("the file cannot be read (%1)").arg(reason);
}

} // namespace RegularFile
