/*
 * Turns one bet into marked cells. TenkaiKaime empties the cube, checks the flag strings, turns
 * them into number lists and picks a family by bet type: one number, a pair or a trio. For pairs
 * and trios a local lambda generates the candidates of the method, and the callback given to it
 * decides in which order or orders they are marked. Marks and lookups share the bounds check in
 * Index. The cube holds one bet at a time, so results have to be read before the next expansion.
 */
#include "data/ClassKaimeCube.h"

#include "data/UnitKaimeText.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The chosen numbers 1..limit of a flag string.
std::vector<int> Chosen(const QString &mask, int limit) {
    std::vector<int> out;
    for (int n = 1; n <= limit; ++n) {
        // Number n sits at index n - 1. The mask must hold at least limit characters, which
        // TenkaiKaime checks before it calls this.
        if (mask.at(n - 1) == QLatin1Char('1'))
            out.push_back(n);
    }
    return out;
}

} // namespace

std::size_t TKaimeCube::Index(int a, int b, int c) {
    if (a < 0 || a >= kSize || b < 0 || b >= kSize || c < 0 || c >= kSize)
        throw std::out_of_range("combination number outside 0..18");
    // Each triple gets its own cell: (1, 2, 3) gives (1 * 19 + 2) * 19 + 3 = 402, and (18, 18, 18)
    // gives 6858, the last one.
    return static_cast<std::size_t>((a * kSize + b) * kSize + c);
}

bool TKaimeCube::IsMarked(int first, int second, int third) const { return cells_[Index(first, second, third)] != 0; }

void TKaimeCube::MarkAllOrders(int a, int b, int c) {
    Mark(a, b, c);
    Mark(a, c, b);
    Mark(b, a, c);
    Mark(b, c, a);
    Mark(c, a, b);
    Mark(c, b, a);
}

void TKaimeCube::MarkPair(int a, int b, bool ascending) {
    // With ascending set, 7-3 and 3-7 share the cell [3][7][0] and count once.
    if (ascending && a > b)
        std::swap(a, b);
    Mark(a, b, 0);
}

void TKaimeCube::TenkaiKaime(int betType, const QString &method, const QStringList &masks, int multi) {
    // Runs before the checks, so a call that throws leaves no marks of the previous bet behind. It
    // also resets single_, which is why that flag is set afterwards.
    Clear();
    single_ = method == QLatin1String("0");
    if (masks.size() < 3)
        throw std::invalid_argument("three flag strings are needed");
    for (int i = 0; i < 3; ++i) {
        if (masks.at(i).size() < 18)
            throw std::invalid_argument("a flag string is shorter than 18 characters");
    }
    // Counts over positions 1..18; numbers run 1..18, frames 1..8.
    const int limit = betType == 3 ? 8 : 18;
    const std::vector<int> m1 = Chosen(masks.at(0), limit);
    const std::vector<int> m2 = Chosen(masks.at(1), limit);
    const std::vector<int> m3 = Chosen(masks.at(2), limit);
    // Counts look at all 18 positions even for bet type 3, whose lists stop at 8. A lone flag at
    // position 12 then gives a count of 1 with an empty list, so front() needs the extra empty()
    // test there.
    const auto count = [&](int i) { return static_cast<int>(Chosen(masks.at(i), 18).size()); };
    const int c1 = count(0);
    const int c2 = count(1);
    const int c3 = count(2);
    const int m = HoshikiCodeToInt(method);
    const bool isMulti = multi == 1;

    const auto sortedTrio = [&](int a, int b, int c) {
        int t[3] = {a, b, c};
        std::sort(t, t + 3);
        Mark(t[0], t[1], t[2]);
    };

    switch (betType) {
    case 1:
    case 2:
        // The method plays no part for these two types; anything but exactly one flag marks
        // nothing.
        if (c1 == 1 && !m1.empty())
            Mark(m1.front(), 0, 0);
        break;
    case 3:
    case 4:
    case 5:
    case 6: {
        // The pairs a method stands for, each handed to mark as (first choice, second).
        const bool exacta = betType == 6;
        const bool known = (m >= 0 && m <= 3) || (exacta && (m == 4 || m == 9));
        if (!known)
            break;
        const auto each = [&](auto &&mark) {
            if (m == 0) {
                if (c1 == 1 && c2 == 1 && !m1.empty() && !m2.empty())
                    mark(m1.front(), m2.front());
            } else if (m == 1) {
                if (c1 >= 1 && c2 >= 1) {
                    for (int a : m1) {
                        for (int b : m2)
                            mark(a, b);
                        if (betType == 3) // bracket quinella formation: M3 too
                            for (int b : m3)
                                mark(a, b);
                    }
                }
            } else if (m == 2) {
                if (c1 >= 2) {
                    // a < b yields each pair once and no number with itself: 1, 2, 3 give 1-2, 1-3
                    // and 2-3.
                    for (int a : m1)
                        for (int b : m1)
                            if (a < b)
                                mark(a, b);
                }
            } else if ((exacta ? c1 == 1 : c1 >= 1) && c3 >= 1) { // nagashi: axis with partners
                for (int a : m1)
                    for (int b : m3)
                        mark(a, b);
            }
        };
        if (betType == 3) {
            // Same-frame pairs are allowed; methods 0 and 1 keep the logged order.
            each([&](int a, int b) { MarkPair(a, b, m == 2 || m == 3); });
        } else if (!exacta) {
            // Overlapping lists do no harm: 1, 2 against 1, 2 gives 1-2 and 2-1, which end in one
            // cell, while 1-1 and 2-2 are dropped.
            each([&](int a, int b) {
                if (a != b)
                    MarkPair(a, b, true);
            });
        } else {
            each([&](int a, int b) {
                if (a == b)
                    return;
                // Axis 5 with partner 7: method 3 marks 5-7, method 4 marks 7-5, and multi makes
                // either mark both. Methods 2 and 9 mark both without multi.
                const bool first = m == 4 ? isMulti : true;
                const bool reversed = m == 2 || m == 9 || m == 4 || isMulti;
                if (first)
                    Mark(a, b, 0);
                if (reversed)
                    Mark(b, a, 0);
            });
        }
        break;
    }
    case 7:
    case 8: {
        // The trios a method stands for, each handed to mark in the method's own order
        // (axis first, ...); trio types sort them, trifecta types place them.
        const auto each = [&](auto &&mark) {
            switch (m) {
            case 0:
            case 1:
                // Method 0 wants exactly one number per place, method 1 at least one.
                if ((m == 0 && c1 == 1 && c2 == 1 && c3 == 1) || (m == 1 && c1 >= 1 && c2 >= 1 && c3 >= 1)) {
                    for (int a : m1)
                        for (int b : m2)
                            for (int c : m3)
                                if (a != b && a != c && b != c)
                                    mark(a, b, c);
                }
                break;
            case 2:
                if (c1 >= 3) {
                    for (int a : m1)
                        for (int b : m1)
                            for (int c : m1)
                                if (a < b && b < c)
                                    mark(a, b, c);
                }
                break;
            case 3: // axis and a pair of partners
            case 4:
            case 5:
            case 9:
                // b < c takes each pair of partners once; a partner equal to the axis is skipped.
                // Axis 1 with partners 2, 3, 4 gives three trios.
                if (c1 == 1 && c3 >= 2) {
                    const int a = m1.front();
                    for (int b : m3)
                        for (int c : m3)
                            if (b < c && b != a && c != a)
                                mark(a, b, c);
                }
                break;
            case 6: // two axes and a partner
            case 7:
            case 8:
            case 10:
                if (c1 == 1 && c2 == 1 && c3 >= 1) {
                    const int a = m1.front();
                    const int b = m2.front();
                    for (int c : m3)
                        if (a != b && c != a && c != b)
                            mark(a, b, c);
                }
                break;
            default:
                break;
            }
        };
        if (betType == 7) {
            // The other methods mark nothing for type 7. Sorting lets a trio reached in several
            // orders fall into one cell.
            if (m == 0 || m == 1 || m == 2 || m == 3 || m == 6)
                each(sortedTrio);
            break;
        }
        each([&](int a, int b, int c) {
            // Six cells per trio, so four numbers under method 2 give 4 trios and 24 cells.
            if (m == 2 || m == 9 || m == 10 || isMulti) {
                MarkAllOrders(a, b, c);
                return;
            }
            switch (m) {
            case 0:
            case 1:
            case 6:
                Mark(a, b, c); // axes first and second
                break;
            case 3:
                Mark(a, b, c);
                Mark(a, c, b);
                break;
            // The axis stays second and the partners swap around it; method 5 keeps it third.
            case 4:
                Mark(b, a, c);
                Mark(c, a, b);
                break;
            case 5:
                Mark(b, c, a);
                Mark(c, b, a);
                break;
            // The axes take first and third place here, second and third in method 8.
            case 7:
                Mark(a, c, b);
                break;
            case 8:
                Mark(c, a, b);
                break;
            default:
                break;
            }
        });
        break;
    }
    default:
        break;
    }
}
