#pragma once
// Record writers of JRA data: races and runners of the last four days and later, the
// jockey and trainer masters "KS" and "CH" (deleted persons left out), payouts and odds
// in db/JRA, quick data of the JRA racecourses (codes up to 10).
#include "data/ClassTables.h"

class TJVTables : public TTables {
public:
    explicit TJVTables(TRecordStore &store);

protected:
    int Dispatch(bool quick) override;
};
