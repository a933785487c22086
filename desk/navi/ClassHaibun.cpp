#include "desk/navi/ClassHaibun.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <stdexcept>
#include <utility>

#include "data/ClassErrorLog.h"
#include "data/UnitMoney.h"

namespace {

const char kRoutine[] = "資金配分クラス - 均等払戻配分";
constexpr qint64 kStep = 100;

// The payout of a stake at odds given in tenths, rounded down to the yen.
qint64 PayoutOf(qint64 stake, qint32 oddsTenths) { return CheckedMul(stake, oddsTenths) / 10; }

} // namespace

THaibun::THaibun(TErrorLog &log) : log_(log) {}

void THaibun::SetCount(int n) {
    entries_.assign(static_cast<size_t>(std::max(n, 0)), THaibunInfo());
}

void THaibun::SetKaime(int index, bool selected, qint32 oddsTenths) {
    THaibunInfo &e = entries_.at(static_cast<size_t>(index));
    if (oddsTenths > 0) {
        e.Selected = selected;
        e.OddsTenths = oddsTenths;
    } else {
        e.Selected = false;
    }
}

qint64 THaibun::GetKingaku(int index) const { return entries_.at(static_cast<size_t>(index)).Stake; }

int THaibun::KintoHaraimodoshiHaibun(qint64 total) {
    try {
        return Distribute(total);
    } catch (const std::exception &e) {
        log_.WriteError(-999, QString::fromUtf8(kRoutine), QStringLiteral("資金配分例外エラー"),
                        QString::fromUtf8(e.what()));
        return -999;
    }
}

int THaibun::Distribute(qint64 total) {
    qint64 n = 0;
    for (const THaibunInfo &e : entries_)
        n += e.Selected ? 1 : 0;
    if (n == 0) {
        log_.WriteError(-900, QString::fromUtf8(kRoutine), QStringLiteral("配分すべき買い目がありません"), QString());
        return -900;
    }
    const qint64 minimum = CheckedMul(n, kStep);
    if (minimum > total) {
        log_.WriteError(-900, QString::fromUtf8(kRoutine), QStringLiteral("配分資金不足です"), QString());
        return -900;
    }

    // Work on a copy: a failure half-way leaves the stakes of the last distribution.
    std::vector<THaibunInfo> work = entries_;
    if (minimum == total) {
        for (THaibunInfo &e : work) {
            e.Stake = e.Selected ? kStep : 0;
            e.Share = 0.0;
        }
        entries_ = std::move(work);
        return 0;
    }

    // p(i) = 1 / odds(i) = 10 / tenths.
    auto p = [](const THaibunInfo &e) { return 10.0 / e.OddsTenths; };
    double s = 0.0;
    for (const THaibunInfo &e : work) {
        if (e.Selected)
            s += p(e);
    }
    // First shares: what is left of a row's share once its minimum stake is paid. A row
    // whose odds are too high for the total keeps the minimum only.
    double s2 = 0.0;
    const double minimumShare = static_cast<double>(kStep) / static_cast<double>(total);
    for (THaibunInfo &e : work) {
        if (e.Selected) {
            e.Stake = kStep;
            e.Share = p(e) / s - minimumShare;
            if (e.Share > 0)
                s2 += p(e);
        } else {
            e.Stake = 0;
            e.Share = 0.0;
        }
    }

    // The rest spread over the rows with a share, in whole steps.
    const qint64 rest = total - minimum;
    for (THaibunInfo &e : work) {
        if (e.Share > 0) {
            e.Share = p(e) / s2;
            const double steps = std::floor(static_cast<double>(rest) * e.Share / static_cast<double>(kStep));
            e.Stake = CheckedAdd(CheckedMul(static_cast<qint64>(steps), kStep), kStep);
        }
    }
    qint64 used = 0;
    for (const THaibunInfo &e : work)
        used = CheckedAdd(used, e.Stake);
    // The floors can only lose; a first pass above the total rounded up to a step would
    // be an arithmetic fault, never a distribution to hand on.
    const qint64 ceiling = CheckedMul((total + kStep - 1) / kStep, kStep);
    if (used > ceiling)
        throw std::logic_error("first pass above the total");

    // What the floors left goes 100 yen at a time to the row that would pay back least
    // after it; the first row in row order wins a tie.
    using Candidate = std::pair<qint64, size_t>; // payout after one more step, row
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> queue;
    for (size_t i = 0; i < work.size(); ++i) {
        if (work[i].Share > 0)
            queue.emplace(PayoutOf(CheckedAdd(work[i].Stake, kStep), work[i].OddsTenths), i);
    }
    qint64 remainder = total - used;
    while (remainder > 0) {
        if (queue.empty())
            throw std::logic_error("no row to take the remainder");
        const size_t i = queue.top().second;
        queue.pop();
        work[i].Stake = CheckedAdd(work[i].Stake, kStep);
        remainder -= kStep;
        queue.emplace(PayoutOf(CheckedAdd(work[i].Stake, kStep), work[i].OddsTenths), i);
    }
    entries_ = std::move(work);
    return 0;
}
