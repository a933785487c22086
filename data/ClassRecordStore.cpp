/*
 * Holds one record file per type in a single folder and opens, closes and finds them together. The
 * constructor creates the file objects without opening them, so OpenAll must come before indexed
 * reads. The store owns them: a pointer from File ends with it.
 */
#include "data/ClassRecordStore.h"

#include "data/ClassRecordFile.h"

#include <QDir>

TRecordStore::TRecordStore(const QString &dbDir) : dbDir_(dbDir) {
    for (const char *type : {"RA", "SE", "KS", "CH", "NK", "NC", "UM"}) {
        files_.push_back(std::make_unique<TRecordFile>(QByteArray(type),
                                                       dbDir_ + QLatin1Char('/') + QLatin1String(type) +
                                                           QStringLiteral(".DAT"),
                                                       !RebuiltAtStart(type)));
    }
}

bool TRecordStore::RebuiltAtStart(const QByteArray &type) {
    return type == "RA" || type == "SE" || type == "KS" || type == "CH";
}

TRecordStore::~TRecordStore() { CloseAll(); }

bool TRecordStore::OpenAll() {
    QDir().mkpath(dbDir_);
    bool ok = true;
    // Open comes first in the expression, so one failure doesn't keep the later files closed.
    for (auto &f : files_)
        ok = f->Open() && ok;
    return ok;
}

void TRecordStore::CloseAll() {
    for (auto &f : files_)
        f->Close();
}

TRecordFile *TRecordStore::File(const QByteArray &type) const {
    for (const auto &f : files_) {
        if (f->Type() == type)
            return f.get();
    }
    return nullptr;
}
