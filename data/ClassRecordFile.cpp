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

qint64 TRecordFile::Find(const QByteArray &key) const {
    qint64 lo = 0;
    qint64 hi = Count() - 1;
    while (lo <= hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        const QByteArray rec = At(mid);
        if (rec.isEmpty())
            return -1;
        const QByteArray stored = JVRecord::KeyOf(type_, rec);
        if (stored == key)
            return mid;
        if (stored < key)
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
    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    // One sequential pass: stored records and staged ones in key order, a staged record
    // taking the place of the stored one with its key. Every stored record must be read
    // whole: a merge that lost some of them would replace the file with less.
    const qint64 count = Count();
    QFile closed(path_);
    QFile &source = wasOpen ? file_ : closed;
    auto staged = staged_.begin();
    bool readOk = count == 0 || ((wasOpen || closed.open(QIODevice::ReadOnly)) && source.seek(0));
    bool ok = readOk;
    for (qint64 i = 0; ok && i < count; ++i) {
        const QByteArray rec = source.read(length_);
        if (rec.size() != length_) {
            readOk = ok = false;
            break;
        }
        const QByteArray key = JVRecord::KeyOf(type_, rec);
        while (staged != staged_.end() && staged->first < key) {
            ok = ok && out.write(staged->second) == length_;
            ++staged;
        }
        if (staged != staged_.end() && staged->first == key) {
            ok = ok && out.write(staged->second) == length_;
            ++staged;
        } else {
            ok = ok && out.write(rec) == length_;
        }
    }
    for (; ok && staged != staged_.end(); ++staged)
        ok = out.write(staged->second) == length_;
    closed.close();
    if (!ok) {
        out.cancelWriting();
        if (error)
            *error = readOk ? QStringLiteral("write failed: ") + out.errorString()
                            : QStringLiteral("cannot read ") + path_ + QStringLiteral(": ") + source.errorString();
        return false;
    }
    if (wasOpen)
        file_.close();
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        if (wasOpen)
            file_.open(QIODevice::ReadWrite);
        return false;
    }
    staged_.clear();
    if (wasOpen)
        return file_.open(QIODevice::ReadWrite);
    return true;
}
