/*
 * Pins the limits of the checked qint64 arithmetic: results that fit must be exact, and results
 * past either end must throw std::overflow_error.
 */
#include <gtest/gtest.h>

#include "data/UnitMoney.h"

#include <limits>
#include <stdexcept>
#include <vector>

namespace {
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
} // namespace

TEST(Money, ArithmeticInRangeIsExact) {
    EXPECT_EQ(CheckedAdd(kMax - 1, 1), kMax);
    EXPECT_EQ(CheckedSub(kMin + 1, 1), kMin);
    // 3037000499 is the largest integer whose square fits in qint64; the square of 3037000500 is
    // already above kMax.
    EXPECT_EQ(CheckedMul(-3037000499LL, 3037000499LL), -9223372030926249001LL);
    EXPECT_EQ(CheckedSum(std::vector<int>{100, -300, 5000}), 4800);
    EXPECT_EQ(CheckedSum({kMax, -1, 1}), kMax);
}

TEST(Money, OverflowThrows) {
    EXPECT_THROW(CheckedAdd(kMax, 1), std::overflow_error);
    EXPECT_THROW(CheckedAdd(kMin, -1), std::overflow_error);
    EXPECT_THROW(CheckedSub(kMin, 1), std::overflow_error);
    EXPECT_THROW(CheckedSub(0, kMin), std::overflow_error);
    EXPECT_THROW(CheckedMul(kMin, -1), std::overflow_error);
    EXPECT_THROW(CheckedMul(3037000500LL, 3037000500LL), std::overflow_error);
    // The full total would be kMax, but the running sum passes it at the second element, so order
    // matters.
    EXPECT_THROW(CheckedSum(std::vector<qint64>{kMax, 1, -1}), std::overflow_error);
    EXPECT_THROW(CheckedSum(std::vector<quint64>{quint64(kMax) + 1}), std::overflow_error);
}
