#pragma once
// One record file "<type>.DAT": fixed-length records one after another, ascending by key
// compared byte by byte, each key once. Count = size div length (a trailing partial
// record is ignored). Lookups binary-search an in-memory index of the keys (built by one
// sequential read on first use, rebuilt when the file's size changed under it, kept by
// Commit), then read the record at its offset (no shared stream position, no event
// processing). Writers stage records in memory and Commit() merges them with the file in
// one sequential pass into a temporary file that is renamed into place, so a failed merge
// or a kill leaves the previous file intact and an import costs O(N + M).
//
// Durability: a synced file (the default) is flushed to the disk (fdatasync) before the
// rename and its folder after it, so the merge survives a power cut; that is for the files
// that outlive the run (NK, NC, UM). RA, SE, KS and CH are deleted and rebuilt at every
// start, so their merge needs only the atomic rename (TRecordStore decides which is which).
// Either way every write is checked and the temporary file's size compared with what was
// merged before it replaces the file.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/UnitRecord.h"

class TRecordFile {
public:
    // type "RA", "SE", "KS", "CH", "NK", "NC" or "UM"; the key and length follow from it.
    // synced: a commit makes the merged file durable before it replaces the old one.
    TRecordFile(const QByteArray &type, const QString &path, bool synced = true);
    ~TRecordFile();
    TRecordFile(const TRecordFile &) = delete;
    TRecordFile &operator=(const TRecordFile &) = delete;

    const QByteArray &Type() const { return type_; }
    const QString &Path() const { return path_; }
    int RecordLength() const { return length_; }
    bool Synced() const { return synced_; }

    // Opens for reading and writing, creating the file when missing.
    bool Open();
    void Close();
    bool IsOpen() const { return file_.isOpen(); }

    // Stored records (staged ones not counted).
    qint64 Count() const;
    // The record at index, or empty when it cannot be read whole.
    QByteArray At(qint64 index) const;
    // Binary search of the stored records' keys: index or -1.
    qint64 Find(QByteArrayView key) const;
    // The stored record of key, or empty.
    QByteArray Get(QByteArrayView key) const;
    // Every stored record in order until fn returns false.
    void ForEach(const std::function<bool(const QByteArray &record)> &fn) const;

    // Writer side. Lookup sees staged records first, then the stored ones.
    QByteArray Lookup(const QByteArray &key) const;
    // Stages a record of the file's length: it replaces the record of its key at Commit.
    // Throws std::invalid_argument on a record of another length.
    void Put(const QByteArray &record);
    // Stages a record in place of the staged or stored record of its key when
    // replaces(existing) says so; existing is that record, or empty when there is none.
    // One key and one search of the staged records per call. Throws as Put.
    template <class Replaces>
    void Stage(const QByteArray &record, Replaces &&replaces) {
        RequireLength(record);
        char key[kMaxKey];
        KeyInto(record.constData(), key);
        const TPackedKey packed = Pack(key);
        const auto it = stagedAt_.find(packed);
        if (it != stagedAt_.end()) {
            QByteArray &staged = staged_[it->second].record;
            if (replaces(std::as_const(staged)))
                staged = record;
            return;
        }
        if (replaces(Get(QByteArrayView(key, keyLength_))))
            AddStaged(packed, record);
    }
    qsizetype StagedCount() const { return static_cast<qsizetype>(staged_.size()); }
    // Merges the staged records into the file; false (file unchanged) on failure. A stored
    // record that does not start with the file's type letters marks the file as damaged:
    // it is never merged into, and *error names the file and the first bad record.
    bool Commit(QString *error = nullptr);
    void Discard() { ClearStaged(); }

private:
    // Keys are at most 16 bytes: the staged records are kept by their key packed into one
    // number with the byte order kept, so staging compares numbers and allocates no key.
    static constexpr int kMaxKey = 16;
    using TPackedKey = unsigned __int128;
    TPackedKey Pack(const char *key) const;
    void Unpack(TPackedKey packed, char *out) const; // keyLength_ bytes
    struct TKeyHash {
        std::size_t operator()(TPackedKey key) const {
            const auto low = static_cast<quint64>(key);
            const auto high = static_cast<quint64>(key >> 64);
            return std::hash<quint64>()(low ^ (high * 0x9E3779B97F4A7C15ull));
        }
    };
    struct TStaged {
        TPackedKey key;
        QByteArray record;
    };
    void AddStaged(TPackedKey key, const QByteArray &record) {
        staged_.push_back(TStaged{key, record});
        try {
            stagedAt_.emplace(key, staged_.size() - 1);
        } catch (...) {
            staged_.pop_back(); // a record is staged with its place or not at all
            throw;
        }
    }
    void ClearStaged() {
        staged_.clear();
        stagedAt_.clear();
    }

    void RequireLength(const QByteArray &record) const;
    // The key of a whole record of this file's type, into out (keyLength_ bytes).
    void KeyInto(const char *record, char *out) const;

    QByteArray type_;
    QString path_;
    int length_;
    bool synced_;
    mutable QFile file_;
    // The staged records in staging order, and where each key's record is; Commit puts
    // them in key order.
    std::vector<TStaged> staged_;
    std::unordered_map<TPackedKey, std::size_t, TKeyHash> stagedAt_;
    JVRecord::TKeyLayout keyLayout_;

    // The key index: the keys of the stored records, keyLength_ bytes each, in file order.
    // While records are staged only Commit changes the file, and it keeps the index, so the
    // file's size is asked once per batch, not per record.
    bool EnsureIndex() const;
    int keyLength_;
    mutable QByteArray keys_;
    mutable qint64 indexedSize_ = -1; // file size the index was built for; -1 none
};
