#pragma once
// The program's port of the pages a host of the betting bridge left open: the bridge's own
// listing and settling of its in-flight records (the program links the bridge statically).
#include "desk/vote/ClassTohyoPorts.h"

class TTolvaOpenPagesPort : public TOpenPagesPort {
public:
    std::unique_ptr<TFolderLock> LockRecords(const QString &appDir, int waitMs) override;
    QList<TOpenPage> Finish(const QString &appDir, const TFolderLock &records, const TFolderLock &votes) override;
    QList<TOpenPage> List(const QString &appDir, const TFolderLock &records, const TFolderLock &votes) override;
    bool Settle(const TOpenPage &page, bool bought, const TFolderLock &records, const TFolderLock &votes,
                QString *error) override;
};
