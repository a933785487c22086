#include "data/ClassRecordFile.h"

#include "platform/FileWrite.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

// Stored records read per call during a merge, and records handed to one writev.
constexpr qint64 kReadChunkBytes = 1 << 20;
constexpr int kWriteBatch = 256;

QString SystemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The merged file: a temporary file beside the record file, written in large gathered
// writes, each one checked; renamed over the record file only when it holds every byte.
class TMergeTarget {
public:
    explicit TMergeTarget(const QString &path) : path_(QFile::encodeName(path)) {}
    ~TMergeTarget() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temp_.isEmpty() && !renamed_)
            ::unlink(temp_.constData());
    }
    TMergeTarget(const TMergeTarget &) = delete;
    TMergeTarget &operator=(const TMergeTarget &) = delete;

    bool Open() {
        temp_ = path_ + ".XXXXXX";
        fd_ = ::mkstemp(temp_.data());
        if (fd_ < 0) {
            temp_.clear();
            return Fail(errno, "cannot create a file beside");
        }
        // The record file's own permissions, or those of a new plain file.
        struct stat st;
        const mode_t mode = ::stat(path_.constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        ::fchmod(fd_, mode);
        return true;
    }
    // The bytes must stay valid until the next Flush (each Add may flush).
    bool Add(const char *data, qint64 size) {
        iov_.push_back({const_cast<char *>(data), static_cast<size_t>(size)});
        expected_ += size;
        return static_cast<int>(iov_.size()) < kWriteBatch || Flush();
    }
    bool Flush() {
        size_t first = 0;
        while (first < iov_.size()) {
            const int count = static_cast<int>(std::min<size_t>(iov_.size() - first, IOV_MAX));
            const ssize_t n = ::writev(fd_, iov_.data() + first, count);
            if (n < 0) {
                const int code = errno;
                if (code == EINTR)
                    continue;
                iov_.clear();
                return Fail(code, "write failed");
            }
            if (n == 0) {
                iov_.clear();
                return Fail(ENOSPC, "write failed");
            }
            // Past what was written; a part-written buffer goes on from where it stopped.
            size_t left = static_cast<size_t>(n);
            while (first < iov_.size() && left >= iov_[first].iov_len)
                left -= iov_[first++].iov_len;
            if (left > 0) {
                iov_[first].iov_base = static_cast<char *>(iov_[first].iov_base) + left;
                iov_[first].iov_len -= left;
            }
        }
        iov_.clear();
        return true;
    }
    // Every byte written and, when synced, on the disk; then the file replaces the record
    // file (and, when synced, the rename is made durable with the folder).
    bool Finish(bool synced) {
        if (!Flush())
            return false;
        struct stat st;
        if (::fstat(fd_, &st) != 0)
            return Fail(errno, "cannot check");
        if (st.st_size != expected_)
            return Fail(ENOSPC, "short file");
        if (synced && ::fdatasync(fd_) != 0)
            return Fail(errno, "cannot sync");
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            return Fail(errno, "cannot close");
        if (::rename(temp_.constData(), path_.constData()) != 0)
            return Fail(errno, "cannot rename over");
        renamed_ = true;
        if (synced)
            FileWrite::SyncFolder(QFileInfo(QFile::decodeName(path_)).absolutePath());
        return true;
    }
    const QString &Error() const { return error_; }

private:
    bool Fail(int code, const char *what) {
        error_ = QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(what), QFile::decodeName(path_), SystemError(code));
        return false;
    }

    QByteArray path_;
    QByteArray temp_;
    int fd_ = -1;
    bool renamed_ = false;
    qint64 expected_ = 0;
    std::vector<iovec> iov_;
    QString error_;
};

} // namespace

TRecordFile::TRecordFile(const QByteArray &type, const QString &path, bool synced)
    : type_(type), path_(path), length_(JVRecord::RecordLength(type)), synced_(synced), file_(path),
      keyLayout_(JVRecord::KeyLayout(type)) {
    if (length_ <= 0 || keyLayout_.count == 0 || keyLayout_.length > kMaxKey)
        throw std::invalid_argument("not a record-file type: " + type.toStdString());
    keyLength_ = keyLayout_.length;
}

void TRecordFile::RequireLength(const QByteArray &record) const {
    if (record.size() != length_)
        throw std::invalid_argument("record of " + std::to_string(record.size()) + " bytes for " +
                                    type_.toStdString() + " (" + std::to_string(length_) + ")");
}

void TRecordFile::KeyInto(const char *record, char *out) const {
    for (int i = 0; i < keyLayout_.count; ++i) {
        std::memcpy(out, record + keyLayout_.parts[i].pos - 1, static_cast<size_t>(keyLayout_.parts[i].len));
        out += keyLayout_.parts[i].len;
    }
}

TRecordFile::TPackedKey TRecordFile::Pack(const char *key) const {
    TPackedKey packed = 0;
    for (int i = 0; i < keyLength_; ++i)
        packed = (packed << 8) | static_cast<unsigned char>(key[i]);
    return packed;
}

void TRecordFile::Unpack(TPackedKey packed, char *out) const {
    for (int i = keyLength_ - 1; i >= 0; --i) {
        out[i] = static_cast<char>(static_cast<unsigned char>(packed));
        packed >>= 8;
    }
}

TRecordFile::~TRecordFile() { Close(); }

bool TRecordFile::Open() {
    if (file_.isOpen())
        return true;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    return file_.open(QIODevice::ReadWrite);
}

void TRecordFile::Close() {
    if (file_.isOpen())
        file_.close();
    keys_.clear();
    indexedSize_ = -1;
}

qint64 TRecordFile::Count() const {
    if (!file_.isOpen())
        return QFileInfo(path_).exists() ? QFileInfo(path_).size() / length_ : 0;
    return file_.size() / length_;
}

QByteArray TRecordFile::At(qint64 index) const {
    if (index < 0 || !file_.isOpen())
        return QByteArray();
    if (!file_.seek(index * length_))
        return QByteArray();
    QByteArray rec = file_.read(length_);
    if (rec.size() != length_)
        return QByteArray();
    return rec;
}

bool TRecordFile::EnsureIndex() const {
    if (!file_.isOpen())
        return false;
    if (indexedSize_ >= 0 && !staged_.empty())
        return true; // only Commit changes the file while records are staged
    const qint64 size = file_.size();
    if (size == indexedSize_)
        return true;
    keys_.clear();
    indexedSize_ = -1;
    const qint64 count = size / length_;
    keys_.resize(count * keyLength_);
    if (!file_.seek(0))
        return false;
    QByteArray chunk;
    const qint64 perChunk = std::max<qint64>(1, kReadChunkBytes / length_);
    qint64 indexed = 0;
    while (indexed < count) {
        const qint64 want = std::min(perChunk, count - indexed);
        chunk.resize(want * length_);
        const qint64 got = file_.read(chunk.data(), want * length_);
        // A short read ends the index, as it ends a search.
        const qint64 whole = got > 0 ? got / length_ : 0;
        for (qint64 i = 0; i < whole; ++i)
            KeyInto(chunk.constData() + i * length_, keys_.data() + (indexed + i) * keyLength_);
        indexed += whole;
        if (whole < want)
            break;
    }
    keys_.resize(indexed * keyLength_);
    indexedSize_ = size;
    return true;
}

qint64 TRecordFile::Find(QByteArrayView key) const {
    if (key.size() != keyLength_ || !EnsureIndex())
        return -1;
    const char *keys = keys_.constData();
    qint64 lo = 0;
    qint64 hi = keys_.size() / keyLength_ - 1;
    while (lo <= hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        const int c = QByteArrayView(keys + mid * keyLength_, keyLength_).compare(key);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

QByteArray TRecordFile::Get(QByteArrayView key) const {
    const qint64 index = Find(key);
    return index < 0 ? QByteArray() : At(index);
}

void TRecordFile::ForEach(const std::function<bool(const QByteArray &)> &fn) const {
    if (!file_.isOpen() || !file_.seek(0))
        return;
    const qint64 count = Count();
    for (qint64 i = 0; i < count; ++i) {
        // Sequential reads through the file's own buffer; re-seek in case fn read elsewhere.
        if (file_.pos() != i * length_ && !file_.seek(i * length_))
            return;
        const QByteArray rec = file_.read(length_);
        if (rec.size() != length_)
            return;
        if (!fn(rec))
            return;
    }
}

QByteArray TRecordFile::Lookup(const QByteArray &key) const {
    if (key.size() == keyLength_) {
        const auto it = stagedAt_.find(Pack(key.constData()));
        if (it != stagedAt_.end())
            return staged_[it->second].record;
    }
    return Get(key);
}

void TRecordFile::Put(const QByteArray &record) {
    RequireLength(record);
    char key[kMaxKey];
    KeyInto(record.constData(), key);
    const TPackedKey packed = Pack(key);
    const auto it = stagedAt_.find(packed);
    if (it != stagedAt_.end())
        staged_[it->second].record = record;
    else
        AddStaged(packed, record);
}

bool TRecordFile::Commit(QString *error) {
    if (staged_.empty())
        return true;
    const bool wasOpen = file_.isOpen();
    // The stored records: through the open stream, or a reader of their own when the file
    // is not open (a missing file has none).
    QFile reader(path_);
    QFile &in = wasOpen ? file_ : reader;
    if (!wasOpen && reader.exists() && !reader.open(QIODevice::ReadOnly)) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    if (!wasOpen)
        QDir().mkpath(QFileInfo(path_).absolutePath());
    TMergeTarget out(path_);
    if (!out.Open()) {
        if (error)
            *error = out.Error();
        return false;
    }
    // One sequential pass: stored records and staged ones in key order, a staged record
    // taking the place of the stored one with its key. Every stored record must be read
    // whole: a merge that lost some of them would replace the file with less.
    const qint64 count = in.isOpen() ? in.size() / length_ : 0;
    QByteArray keys(static_cast<qsizetype>((count + static_cast<qint64>(staged_.size())) * keyLength_),
                    Qt::Uninitialized);
    char *nextKey = keys.data();
    // The staged records in key order (each key is staged once).
    std::vector<std::pair<TPackedKey, std::size_t>> order;
    order.reserve(staged_.size());
    for (std::size_t i = 0; i < staged_.size(); ++i)
        order.emplace_back(staged_[i].key, i);
    std::sort(order.begin(), order.end());
    auto staged = order.cbegin();
    bool ok = true;
    bool readOk = true;
    const auto write = [&](const char *key, const char *rec) {
        std::memcpy(nextKey, key, static_cast<size_t>(keyLength_));
        nextKey += keyLength_;
        ok = ok && out.Add(rec, length_);
    };
    char stagedKey[kMaxKey];
    const auto writeStaged = [&] {
        // The key from its packed number: the record's bytes are read only by the write.
        Unpack(staged->first, stagedKey);
        write(stagedKey, staged_[staged->second].record.constData());
        ++staged;
    };
    if (in.isOpen() && count > 0)
        readOk = ok = in.seek(0);
    qint64 damagedAt = -1;
    QByteArray chunk;
    const qint64 perChunk = std::max<qint64>(1, kReadChunkBytes / length_);
    char key[kMaxKey];
    for (qint64 done = 0; ok && done < count;) {
        // The records of the last chunk are written before its buffer is read into again.
        if (!(ok = out.Flush()))
            break;
        const qint64 want = std::min(perChunk, count - done);
        chunk.resize(want * length_);
        if (in.read(chunk.data(), want * length_) != want * length_) {
            readOk = ok = false;
            break;
        }
        for (qint64 i = 0; ok && i < want; ++i, ++done) {
            const char *rec = chunk.constData() + i * length_;
            // Every stored record starts with the file's type letters: a file that lost or
            // gained bytes somewhere is misaligned from there on and is not merged into.
            if (std::memcmp(rec, type_.constData(), 2) != 0) {
                damagedAt = done;
                readOk = ok = false;
                break;
            }
            KeyInto(rec, key);
            const TPackedKey storedKey = Pack(key);
            while (staged != order.cend() && staged->first < storedKey)
                writeStaged();
            if (staged != order.cend() && staged->first == storedKey)
                writeStaged();
            else
                write(key, rec);
        }
    }
    while (ok && staged != order.cend())
        writeStaged();
    if (ok) {
        if (wasOpen)
            file_.close();
        else if (reader.isOpen())
            reader.close();
        ok = out.Finish(synced_);
        if (!ok && wasOpen)
            file_.open(QIODevice::ReadWrite);
        if (!ok) {
            if (error)
                *error = out.Error();
            keys_.clear();
            indexedSize_ = -1;
            return false;
        }
    } else {
        if (error) {
            if (damagedAt >= 0)
                *error = QStringLiteral("%1 は壊れています（%2 件目（%3 バイト目から）が %4 の記録ではありません）。"
                                        "このファイルには取り込みません")
                             .arg(path_)
                             .arg(damagedAt + 1)
                             .arg(damagedAt * length_ + 1)
                             .arg(QString::fromLatin1(type_));
            else
                *error = readOk ? out.Error()
                                : QStringLiteral("cannot read ") + path_ + QStringLiteral(": ") + in.errorString();
        }
        return false;
    }
    ClearStaged();
    keys_.clear();
    indexedSize_ = -1;
    if (!wasOpen)
        return true;
    if (!file_.open(QIODevice::ReadWrite)) {
        if (error)
            *error = file_.errorString();
        return false;
    }
    keys.resize(nextKey - keys.constData());
    keys_ = keys;
    indexedSize_ = file_.size();
    return true;
}
