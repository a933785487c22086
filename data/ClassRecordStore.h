#pragma once
// The six record files that the main window keeps open from start-up to shut-down
// ("RA", "SE", "KS", "CH" and the local-racing masters "NK", "NC"), plus the optional
// "UM" file. Owned by the main window and handed to the writers, the race model, the
// race list and the milestone object.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class TRecordFile;

class TRecordStore {
public:
    // dbDir: the data folder ("<AppDir>/db").
    explicit TRecordStore(const QString &dbDir);
    ~TRecordStore();
    TRecordStore(const TRecordStore &) = delete;
    TRecordStore &operator=(const TRecordStore &) = delete;

    const QString &DbDir() const { return dbDir_; }

    // Creates missing files and opens all; false when one cannot be opened.
    bool OpenAll();
    void CloseAll();

    // RA, SE, KS and CH: deleted by the start-up and imported again in every run, so their
    // merges are atomic (renamed into place) but not synced to the disk. NK, NC and UM
    // outlive the run: each merge is on the disk before it replaces the file.
    static bool RebuiltAtStart(const QByteArray &type);

    // The file of a type, or nullptr for a type that has none.
    TRecordFile *File(const QByteArray &type) const;
    TRecordFile &RA() const { return *File("RA"); }
    TRecordFile &SE() const { return *File("SE"); }
    TRecordFile &KS() const { return *File("KS"); }
    TRecordFile &CH() const { return *File("CH"); }
    TRecordFile &NK() const { return *File("NK"); }
    TRecordFile &NC() const { return *File("NC"); }
    TRecordFile &UM() const { return *File("UM"); }

private:
    QString dbDir_;
    std::vector<std::unique_ptr<TRecordFile>> files_;
};
