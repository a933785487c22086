#pragma once
// The program's port of the pages a host of the betting bridge left open: the bridge's own
// listing and settling of its in-flight records (the program links the bridge statically).
#include "desk/vote/ClassTohyoPorts.h"

class TTolvaOpenPagesPort : public TOpenPagesPort {
public:
    QList<TOpenPage> List(const QString &appDir) override;
    bool Settle(const TOpenPage &page, bool bought, QString *error) override;
};
