/*
 * Encrypts texts with libsodium's secretbox under a random key kept in a file of the user's
 * configuration folder. Protect makes that file when there is none; Unprotect only reads it, so a
 * lost key file is an error there. A protected text is the prefix, then the base64 of nonce,
 * authentication tag and ciphertext. Both calls start libsodium before they use it, and hold the
 * key in a Key object that wipes itself when the call ends.
 */
#include "platform/UserProtect.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

const QString kPrefix = QStringLiteral("enc1:");

// The result is false in every case, so a failed check can report and leave in one statement.
bool Fail(QString *error, const QString &text) {
    if (error)
        *error = text;
    return false;
}

// sodium_init gives 1 when the library is already set up, so only a negative result is a failure
// and each call may ask again.
bool Init(QString *error) {
    if (sodium_init() < 0)
        return Fail(error, QStringLiteral("libsodium cannot be initialised"));
    return true;
}

QString ConfigHome() {
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir;
}

// The user's key, kept in locked-down memory for the life of one call.
class Key {
public:
    Key() { sodium_memzero(bytes_, sizeof bytes_); }
    ~Key() { sodium_memzero(bytes_, sizeof bytes_); }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    unsigned char *data() { return bytes_; }

    // Reads the key file; false with *error when it is missing or not a key.
    bool Read(const QString &path, QString *error) {
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return Fail(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        // The check works on the open descriptor, not the path, so the file checked is the file
        // read even if the name is replaced meanwhile.
        if (!CheckPrivate(fd, path, error)) {
            ::close(fd);
            return false;
        }
        unsigned char extra = 0;
        const ssize_t n = ::read(fd, bytes_, sizeof bytes_);
        // One byte past the key is tried so that a longer file is refused too: with the 32-byte
        // key, a 33-byte file gives n = 32 and more = 1, a 31-byte one n = 31.
        const ssize_t more = n == static_cast<ssize_t>(sizeof bytes_) ? ::read(fd, &extra, 1) : 0;
        ::close(fd);
        if (n != static_cast<ssize_t>(sizeof bytes_) || more != 0)
            return Fail(error, QStringLiteral("%1: not a key of this program").arg(path));
        return true;
    }

    // Creates a new key file (0600, folder 0700); when another process created it in
    // the meantime, reads that one.
    bool Create(const QString &path, QString *error) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            return Fail(error, QStringLiteral("%1: cannot create the folder").arg(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        randombytes_buf(bytes_, sizeof bytes_);
        const QByteArray native = QFile::encodeName(path);
        // O_EXCL lets only one of two racing processes make the file; the other gets EEXIST, and
        // Read then puts the file's key over the random bytes drawn above.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                return Read(path, error);
            return Fail(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        const bool ok = ::write(fd, bytes_, sizeof bytes_) == static_cast<ssize_t>(sizeof bytes_) && ::fsync(fd) == 0;
        ::close(fd);
        // A partial file left here would make the next Protect take the Read path and fail on it,
        // instead of creating a key.
        if (!ok) {
            ::unlink(native.constData());
            return Fail(error, QStringLiteral("%1: the key cannot be written").arg(path));
        }
        return true;
    }

private:
    // The key must be a plain file of this user that no one else can read or change. A
    // file of this user with a wider mode is made private (0600); one of another user is
    // refused, since whoever owns it can read the secrets or swap the key.
    static bool CheckPrivate(int fd, const QString &path, QString *error) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return Fail(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        if (!S_ISREG(st.st_mode))
            return Fail(error, QStringLiteral("%1: not a plain file; the key is not used").arg(path));
        if (st.st_uid != ::geteuid())
            return Fail(error, QStringLiteral("%1: belongs to another user (uid %2); the key is not used. "
                                              "Remove the file or give it to this user with mode 0600")
                                   .arg(path)
                                   .arg(st.st_uid));
        // The mask leaves out only the owner's bits: 0644 gives 0044 and is narrowed to 0600,
        // while 0400 gives 0 and stays as it is.
        if ((st.st_mode & 07077) != 0 && ::fchmod(fd, 0600) != 0)
            return Fail(error, QStringLiteral("%1: other users may read it (mode %2) and it cannot be made "
                                              "private: %3; the key is not used")
                                   .arg(path, QString::number(st.st_mode & 07777, 8),
                                        QString::fromLocal8Bit(std::strerror(errno))));
        return true;
    }

    unsigned char bytes_[crypto_secretbox_KEYBYTES];
};

} // namespace

namespace UserProtect {

QString KeyFile() { return ConfigHome() + QStringLiteral("/Hanarei/user.key"); }

// Protect does not ask this: a text already protected is wrapped again, and one Unprotect takes
// off one layer.
bool IsProtected(const QString &stored) { return stored.startsWith(kPrefix); }

bool Protect(const QString &plain, QString *out, QString *error) {
    if (!Init(error))
        return false;
    const QString path = KeyFile();
    Key key;
    // An existing file that Read refuses ends the call and is not replaced, since a new key could
    // not open the values stored under the old one.
    if (QFile::exists(path) ? !key.Read(path, error) : !key.Create(path, error))
        return false;
    QByteArray message = plain.toUtf8();
    // Nonce (24 bytes), tag (16) and ciphertext, which is as long as the message: 5 bytes of text
    // make a box of 45, so 60 base64 characters after the prefix.
    QByteArray box(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(),
                   Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not repeat under one key, so each call draws a new one; the same text therefore
    // gives a different result each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, key.data());
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    *out = kPrefix + QString::fromLatin1(box.toBase64());
    return true;
}

bool Unprotect(const QString &stored, QString *plain, QString *error) {
    // A text without the prefix passes through unchanged, and needs neither libsodium nor the key
    // file.
    if (!IsProtected(stored)) {
        *plain = stored;
        return true;
    }
    if (!Init(error))
        return false;
    // With this option a character outside base64 gives an empty array, which the length check
    // below reports as damaged.
    const QByteArray box = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    const auto header = static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // A box of exactly the header's length is valid and opens to an empty text; a shorter one
    // would make the message size below negative.
    if (box.size() < header)
        return Fail(error, QStringLiteral("the protected value is damaged"));
    Key key;
    if (!key.Read(KeyFile(), error))
        return false;
    QByteArray message(box.size() - header, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // The tag is verified first, so a wrong key or a changed byte ends here with *plain untouched.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   key.data()) != 0)
        return Fail(error, QStringLiteral("the protected value does not open with the key %1").arg(KeyFile()));
    *plain = QString::fromUtf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return true;
}

} // namespace UserProtect
