#pragma once
// Record writers of local-racing data: races and runners of today (kinds "A" and "B"
// kept), the local jockey and trainer masters "NK" and "NC" (deletions stored, the files
// stay from run to run), "UM" records, payouts and odds in db/NAR (trifecta odds by
// racecourse and race in the order of arrival), quick data of the local racecourses
// (codes above 10).
#include "data/ClassTables.h"

class TNVTables : public TTables {
public:
    explicit TNVTables(TRecordStore &store);

protected:
    int Dispatch(bool quick) override;
};
