#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

// A name pattern: a fixed beginning, one '*' for any run of characters, a fixed end; its
// letters match in either case, and a hidden name never matches.
class TPattern {
public:
    explicit TPattern(const QString &pattern) {
        const qsizetype star = pattern.indexOf(QLatin1Char('*'));
        star_ = star >= 0;
        head_ = QFile::encodeName(star_ ? pattern.left(star) : pattern);
        tail_ = star_ ? QFile::encodeName(pattern.mid(star + 1)) : QByteArray();
    }
    bool Match(QByteArrayView name) const {
        return !name.startsWith('.') &&
               (star_ ? name.size() >= head_.size() + tail_.size() : name.size() == head_.size()) &&
               qstrnicmp(name.data(), head_.constData(), head_.size()) == 0 &&
               qstrnicmp(name.data() + name.size() - tail_.size(), tail_.constData(), tail_.size()) == 0;
    }

private:
    bool star_ = false;
    QByteArray head_;
    QByteArray tail_;
};

} // namespace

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
    // The size the file has now and one byte more in one read: a regular file reads short
    // only at its end, so a file that stays as it is takes one read. One that grew meanwhile
    // is read on, up to one byte past the limit, so that it still counts as too large
    // instead of being read without end.
    qint64 got = 0;
    qint64 want = result == Read::Ok ? qint64(st.st_size) + 1 : 0;
    while (result == Read::Ok) {
        bytes->resize(want);
        const ssize_t n = ::read(fd, bytes->data() + got, size_t(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = fail(Read::Failed, errno);
            break;
        }
        got += n;
        if (got > maxBytes) {
            result = Read::TooLarge;
            break;
        }
        if (n == 0 || got < want)
            break;
        want = qMin(maxBytes + 1, want * 2);
    }
    bytes->resize(got);
    ::close(fd);
    if (result != Read::Ok)
        bytes->clear();
    return result;
}

QStringList Names(const QString &folder, const QString &pattern, bool *listed) {
    // The directory's entries as the system lists them, each name matched before anything
    // else is asked of it: a folder of thousands of vote logs costs a read of its entries,
    // not a look at each file.
    const TPattern match(pattern);
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (listed)
        *listed = dir != nullptr;
    if (!dir)
        return {};
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!match.Match(name))
            continue;
        // A regular file only (no link of any kind, no pipe, socket or device); the kind the
        // listing tells, or, where the file system does not tell it, the file's own.
        bool regular = entry->d_type == DT_REG;
        struct stat st {};
        if (entry->d_type == DT_UNKNOWN)
            regular = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        if (regular)
            names.append(QFile::decodeName(name.toByteArray()));
    }
    ::closedir(dir);
    names.sort();
    return names;
}

bool Matches(QByteArrayView name, const QString &pattern) { return TPattern(pattern).Match(name); }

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
