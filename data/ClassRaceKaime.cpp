/*
 * Expands the marks of a race card into single bets. Make empties the table, walks the marked
 * runners in ascending order for the chosen bet type and passes each combination to Append, which
 * fills the next row and raises count_. Element 0 of the array stays unused. A refused build
 * throws with count_ at 0, so Count() does not report a partial table.
 */
#include "data/ClassRaceKaime.h"

#include <QString>
#include <algorithm>
#include <string>

namespace {

constexpr int kTrioMaxHorse = 18;

} // namespace

const TKaimeRow &TRaceKaime::Row(int i) const {
    if (i < 1 || i > kMaxRows + 1)
        throw std::out_of_range("combination row " + std::to_string(i));
    return rows_[i];
}

void TRaceKaime::Clear(int n) {
    if (n < 0 || n > kMaxRows)
        throw std::out_of_range("combination rows to clear: " + std::to_string(n));
    // One row more than n is emptied: Clear(24) resets rows 1..25, and Clear(4896) stops exactly
    // at the end of the 4898 elements.
    std::fill(rows_.begin() + 1, rows_.begin() + n + 2, TKaimeRow());
    count_ = 0;
}

void TRaceKaime::Append(quint8 code, int a, int b, int c) {
    if (count_ >= kMaxRows) {
        // Trifecta marks can get here: 24 fully marked runners would give 24*23*22 = 12144 rows.
        count_ = 0;
        throw TKaimeError(QStringLiteral("買い目が%1点を超えるため、組み合わせを作れません")
                              .arg(kMaxRows)
                              .toStdString());
    }
    TKaimeRow &row = rows_[++count_];
    row.Kakeshiki = code;
    row.First = static_cast<quint8>(a);
    row.Second = static_cast<quint8>(b);
    row.Third = static_cast<quint8>(c);
}

int TRaceKaime::Make(int betIndex, int /*methodIndex*/, int runnerCount,
                     const std::array<TRunnerMarks, 25> &marks) {
    const int n = std::clamp(runnerCount, 0, 24);
    auto marked = [&](int h, int k) { return marks[h][k] == 1; };
    // Every first-place runner i, second-place runner j != i, in ascending order.
    auto forEachPair = [&](auto &&fn) {
        for (int i = 1; i <= n; ++i) {
            if (!marked(i, 0))
                continue;
            for (int j = 1; j <= n; ++j) {
                if (j != i && marked(j, 1))
                    fn(i, j);
            }
        }
    };
    // ... and every third-place runner k other than both.
    auto forEachTriple = [&](auto &&fn) {
        forEachPair([&](int i, int j) {
            for (int k = 1; k <= n; ++k) {
                if (k != i && k != j && marked(k, 2))
                    fn(i, j, k);
            }
        });
    };

    switch (betIndex) {
    case 0:
    case 1: {
        Clear(24);
        const quint8 code = betIndex == 0 ? 1 : 2;
        for (int h = 1; h <= n; ++h) {
            if (marked(h, 0))
                Append(code, h, 0, 0);
        }
        break;
    }
    case 2:
    case 3: {
        Clear(153);
        const quint8 code = betIndex == 2 ? 4 : 5;
        // With horses 3 and 5 each marked for both places, i=3, j=5 appends 3-5 and the later i=5,
        // j=3 is skipped. With only 5 marked first and 3 second there is no earlier twin, so the
        // pair is appended as 3-5.
        forEachPair([&](int i, int j) {
            // The pair was appended already as (j, i).
            if (j < i && marked(j, 0) && marked(i, 1))
                return;
            Append(code, std::min(i, j), std::max(i, j), 0);
        });
        break;
    }
    case 4:
        Clear(306);
        forEachPair([&](int i, int j) { Append(6, i, j, 0); });
        break;
    case 5: {
        Clear(816);
        // Must come before the triples: trioSeen_ is indexed in base 19, which has room for
        // numbers up to 18 only.
        for (int h = kTrioMaxHorse + 1; h <= n; ++h) {
            if (marked(h, 0) || marked(h, 1) || marked(h, 2))
                throw TKaimeError(
                    QStringLiteral("３連複の買い目は馬番%1までの馬で作れます。馬番%2の印を外してください")
                        .arg(kTrioMaxHorse)
                        .arg(h)
                        .toStdString());
        }
        trioSeen_.fill(false);
        forEachTriple([&](int i, int j, int k) {
            int s[3] = {i, j, k};
            std::sort(s, s + 3);
            // Sorted numbers give one index for all six orders of a trio: 2, 5, 11 becomes
            // (2*19+5)*19+11 = 828.
            bool &seen = trioSeen_[(s[0] * 19 + s[1]) * 19 + s[2]];
            if (!seen) {
                seen = true;
                Append(7, s[0], s[1], s[2]);
            }
        });
        break;
    }
    case 6:
        Clear(kMaxRows);
        forEachTriple([&](int i, int j, int k) { Append(8, i, j, k); });
        break;
    default:
        count_ = 0;
        break;
    }
    return count_;
}
