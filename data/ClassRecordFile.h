#pragma once
// One record file "<type>.DAT": fixed-length records one after another, ascending by key
// compared byte by byte, each key once. Count = size div length (a trailing partial
// record is ignored). Lookups binary-search an in-memory index of the keys (built by one
// sequential read on first use, rebuilt when the file's size changed under it, kept by
// Commit), then read the record at its offset (no shared stream position, no event
// processing). Writers stage records in memory and Commit() merges them with the file in
// one sequential pass into a temporary file that is renamed into place, so a failed merge
// leaves the previous file intact and an import costs O(N + M).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <map>

class TRecordFile {
public:
    // type "RA", "SE", "KS", "CH", "NK", "NC" or "UM"; the key and length follow from it.
    TRecordFile(const QByteArray &type, const QString &path);
    ~TRecordFile();
    TRecordFile(const TRecordFile &) = delete;
    TRecordFile &operator=(const TRecordFile &) = delete;

    const QByteArray &Type() const { return type_; }
    const QString &Path() const { return path_; }
    int RecordLength() const { return length_; }

    // Opens for reading and writing, creating the file when missing.
    bool Open();
    void Close();
    bool IsOpen() const { return file_.isOpen(); }

    // Stored records (staged ones not counted).
    qint64 Count() const;
    // The record at index, or empty when it cannot be read whole.
    QByteArray At(qint64 index) const;
    // Binary search of the stored records' keys: index or -1.
    qint64 Find(const QByteArray &key) const;
    // The stored record of key, or empty.
    QByteArray Get(const QByteArray &key) const;
    // Every stored record in order until fn returns false.
    void ForEach(const std::function<bool(const QByteArray &record)> &fn) const;

    // Writer side. Lookup sees staged records first, then the stored ones.
    QByteArray Lookup(const QByteArray &key) const;
    // Stages a record of the file's length: it replaces the record of its key at Commit.
    // Throws std::invalid_argument on a record of another length.
    void Put(const QByteArray &record);
    qsizetype StagedCount() const { return static_cast<qsizetype>(staged_.size()); }
    // Merges the staged records into the file; false (file unchanged) on failure. A stored
    // record that does not start with the file's type letters marks the file as damaged:
    // it is never merged into, and *error names the file and the first bad record.
    bool Commit(QString *error = nullptr);
    void Discard() { staged_.clear(); }

private:
    QByteArray type_;
    QString path_;
    int length_;
    mutable QFile file_;
    std::map<QByteArray, QByteArray> staged_;

    // The key index: the keys of the stored records, keyLength_ bytes each, in file order.
    bool EnsureIndex() const;
    int keyLength_;
    mutable QByteArray keys_;
    mutable qint64 indexedSize_ = -1; // file size the index was built for; -1 none
};
