#include "platform/FileWrite.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 gSpaceForTests = -1;

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

namespace FileWrite {

void SetSpaceForTests(qint64 bytes) { gSpaceForTests = bytes < 0 ? -1 : bytes; }

bool WriteAndSync(QFile &file, const QByteArray &bytes, QString *reason) {
    const auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const int fd = file.handle();
    if (fd < 0)
        return fail(QStringLiteral("the file is not open"));
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        qint64 chunk = left;
        if (gSpaceForTests >= 0)
            chunk = qMin(chunk, gSpaceForTests);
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
        if (gSpaceForTests >= 0)
            gSpaceForTests -= n;
        data += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        return fail(SystemReason(errno));
    return true;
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
