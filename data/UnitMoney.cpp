/*
 * Does qint64 arithmetic through the compiler's overflow-checking builtins, so that a result that
 * does not fit ends in an exception naming both operands and the operator.
 */
#include "data/UnitMoney.h"

#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Overflow(const char *op, qint64 a, qint64 b) {
    throw std::overflow_error(std::string("amount overflow: ") + std::to_string(a) + " " + op + " " +
                              std::to_string(b));
}

} // namespace

qint64 CheckedAdd(qint64 a, qint64 b) {
    qint64 r = 0;
    // True means the exact result did not fit; the wrapped r is then never returned, because
    // Overflow always throws.
    if (__builtin_add_overflow(a, b, &r))
        Overflow("+", a, b);
    return r;
}

qint64 CheckedSub(qint64 a, qint64 b) {
    qint64 r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        Overflow("-", a, b);
    return r;
}

qint64 CheckedMul(qint64 a, qint64 b) {
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        Overflow("*", a, b);
    return r;
}

