#pragma once
// The program's one money helper: yen amounts and counts that can grow are qint64, and
// every sum or product of them goes through these checks, which throw
// std::overflow_error instead of wrapping. Formatting happens only at the edge.
#include <QtGlobal>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <type_traits>

// a + b; throws std::overflow_error when the result does not fit in qint64.
qint64 CheckedAdd(qint64 a, qint64 b);
// a - b; throws std::overflow_error when the result does not fit in qint64.
qint64 CheckedSub(qint64 a, qint64 b);
// a × b; throws std::overflow_error when the result does not fit in qint64.
qint64 CheckedMul(qint64 a, qint64 b);

// The sum of every value of a range (any container of integers); throws
// std::overflow_error as soon as a partial sum overflows.
template <typename Range>
qint64 CheckedSum(const Range &values) {
    qint64 total = 0;
    for (const auto &v : values) {
        using V = std::decay_t<decltype(v)>;
        static_assert(std::is_integral_v<V>, "amounts are integers");
        if constexpr (std::is_unsigned_v<V>) {
            if (v > static_cast<std::make_unsigned_t<qint64>>(std::numeric_limits<qint64>::max()))
                throw std::overflow_error("amount overflow: value beyond qint64");
        }
        total = CheckedAdd(total, static_cast<qint64>(v));
    }
    return total;
}

inline qint64 CheckedSum(std::initializer_list<qint64> values) {
    qint64 total = 0;
    for (qint64 v : values)
        total = CheckedAdd(total, v);
    return total;
}

