#pragma once
// The equal-payout distribution of the bet navigator: stakes for the selected rows such
// that every row pays back about the same amount for a given total. One object serves one
// distribution: SetCount, SetKaime for every row, KintoHaraimodoshiHaibun, GetKingaku.
//
// Stakes are whole multiples of 100 yen, at least 100 on every selected row. The shares
// are worked out in floating point; the stakes, the remainder and the payout comparison
// of the last step are whole numbers (odds in tenths), so the result does not depend on
// how a decimal odds value happens to round in binary.
#include <QtGlobal>
#include <vector>

class TErrorLog;

struct THaibunInfo {
    bool Selected = false;
    qint32 OddsTenths = 0; // odds × 10; set only when above 0
    double Share = 0.0;    // work value of the distribution
    qint64 Stake = 0;      // yen
};

class THaibun {
public:
    // log: where a refusal or a failure is written (an error entry with dialog).
    explicit THaibun(TErrorLog &log);

    // n entries, every field 0 / false.
    void SetCount(int n);
    int Count() const { return static_cast<int>(entries_.size()); }
    // Entry index (0-based): selected and odds stored; odds of 0 or less leave the entry
    // unselected instead (the odds are not stored). Throws std::out_of_range for a bad index.
    void SetKaime(int index, bool selected, qint32 oddsTenths);
    // Distributes total yen over the selected entries: 0; -900 (error entry) when no entry
    // is selected or the total is below 100 per selected entry; -999 (error entry) when
    // the arithmetic failed. A total that is not a multiple of 100 ends one step (100 yen)
    // above the total. On a failure the stakes are left as they were.
    int KintoHaraimodoshiHaibun(qint64 total);
    // Stake of an entry in yen. Throws std::out_of_range for a bad index.
    qint64 GetKingaku(int index) const;

    const THaibunInfo &Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }

private:
    int Distribute(qint64 total);

    TErrorLog &log_;
    std::vector<THaibunInfo> entries_;
};
