#include "data/ClassRecordFile.h"

#include "data/UnitRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

TRecordFile::TRecordFile(const QByteArray &type, const QString &path)
    : type_(type), path_(path), length_(JVRecord::RecordLength(type)), file_(path) {
    if (length_ <= 0)
        throw std::invalid_argument("not a record-file type: " + type.toStdString());
    keyLength_ = static_cast<int>(JVRecord::KeyOf(type_, QByteArray(length_, ' ')).size());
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
    const qint64 size = file_.size();
    if (size == indexedSize_)
        return true;
    keys_.clear();
    indexedSize_ = -1;
    const qint64 count = size / length_;
    keys_.reserve(count * keyLength_);
    if (!file_.seek(0))
        return false;
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray rec = file_.read(length_);
        if (rec.size() != length_)
            break; // a short read ends the index, as it ends a search
        keys_ += JVRecord::KeyOf(type_, rec);
    }
    indexedSize_ = size;
    return true;
}

qint64 TRecordFile::Find(const QByteArray &key) const {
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

QByteArray TRecordFile::Get(const QByteArray &key) const {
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
    const auto it = staged_.find(key);
    if (it != staged_.end())
        return it->second;
    return Get(key);
}

void TRecordFile::Put(const QByteArray &record) {
    if (record.size() != length_)
        throw std::invalid_argument("record of " + std::to_string(record.size()) + " bytes for " +
                                    type_.toStdString() + " (" + std::to_string(length_) + ")");
    staged_[JVRecord::KeyOf(type_, record)] = record;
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
    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    // One sequential pass: stored records and staged ones in key order, a staged record
    // taking the place of the stored one with its key. Every stored record must be read
    // whole: a merge that lost some of them would replace the file with less.
    const qint64 count = in.isOpen() ? in.size() / length_ : 0;
    QByteArray keys;
    keys.reserve((count + static_cast<qint64>(staged_.size())) * keyLength_);
    auto staged = staged_.begin();
    bool ok = true;
    bool readOk = true;
    auto write = [&](const QByteArray &key, const QByteArray &rec) {
        ok = ok && out.write(rec) == length_;
        keys += key;
    };
    if (in.isOpen())
        readOk = ok = in.seek(0);
    qint64 damagedAt = -1;
    for (qint64 i = 0; ok && i < count; ++i) {
        const QByteArray rec = in.read(length_);
        if (rec.size() != length_) {
            readOk = ok = false;
            break;
        }
        // Every stored record starts with the file's type letters: a file that lost or
        // gained bytes somewhere is misaligned from there on and is not merged into.
        if (!rec.startsWith(type_)) {
            damagedAt = i;
            readOk = ok = false;
            break;
        }
        const QByteArray key = JVRecord::KeyOf(type_, rec);
        while (staged != staged_.end() && staged->first < key) {
            write(staged->first, staged->second);
            ++staged;
        }
        if (staged != staged_.end() && staged->first == key) {
            write(staged->first, staged->second);
            ++staged;
        } else {
            write(key, rec);
        }
    }
    for (; ok && staged != staged_.end(); ++staged)
        write(staged->first, staged->second);
    if (!ok) {
        out.cancelWriting();
        if (error) {
            if (damagedAt >= 0)
                *error = QStringLiteral("%1 は壊れています（%2 件目（%3 バイト目から）が %4 の記録ではありません）。"
                                        "このファイルには取り込みません")
                             .arg(path_)
                             .arg(damagedAt + 1)
                             .arg(damagedAt * length_ + 1)
                             .arg(QString::fromLatin1(type_));
            else
                *error = readOk ? QStringLiteral("write failed: ") + out.errorString()
                                : QStringLiteral("cannot read ") + path_ + QStringLiteral(": ") + in.errorString();
        }
        return false;
    }
    if (wasOpen)
        file_.close();
    else if (reader.isOpen())
        reader.close();
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        if (wasOpen)
            file_.open(QIODevice::ReadWrite);
        keys_.clear();
        indexedSize_ = -1;
        return false;
    }
    staged_.clear();
    keys_.clear();
    indexedSize_ = -1;
    if (!wasOpen)
        return true;
    if (!file_.open(QIODevice::ReadWrite)) {
        if (error)
            *error = file_.errorString();
        return false;
    }
    keys_ = keys;
    indexedSize_ = file_.size();
    return true;
}
