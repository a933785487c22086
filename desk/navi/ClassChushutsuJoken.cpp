/*
 * Turns typed condition texts into fixed-point integers and tests odds against them, so
 * comparisons are exact to four decimals. ParseFixed is the base: FixedOrZero, the edit checks and
 * the TOddsJoken constructor go through it and differ in what they put in place of an unreadable
 * text. TOddsJoken reads its bounds once when built; Check judges their order and Match then
 * compares plain integers.
 */
#include "desk/navi/ClassChushutsuJoken.h"

#include <algorithm>

namespace ChushutsuJoken {

namespace {

// Whole digits beyond this are refused, so no fixed-point value can overflow.
constexpr int kMaxWholeDigits = 12;

} // namespace

bool ParseFixed(const QString &text, qint64 *value) {
    *value = 0;
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    qint64 whole = 0;
    qint64 fraction = 0;
    int wholeDigits = 0;
    int fractionDigits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.') {
            if (point)
                return false;
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            const int d = c.unicode() - u'0';
            if (!point) {
                if (++wholeDigits > kMaxWholeDigits)
                    return false;
                whole = whole * 10 + d;
            } else if (++fractionDigits <= 4) {
                // Digits past the fourth are checked and counted but not added: 1.23456 gives
                // 12345.
                fraction = fraction * 10 + d;
            }
        } else {
            return false;
        }
    }
    // A sign or a point alone is refused, while ".5" and "5." pass.
    if (wholeDigits + fractionDigits == 0)
        return false;
    // Pads to four decimals: 12.5 leaves fraction 5, three rounds make it 5000, and 12 * 10000 +
    // 5000 is 125000.
    for (int k = std::min(fractionDigits, 4); k < 4; ++k)
        fraction *= 10;
    const qint64 v = whole * kScale + fraction;
    *value = negative ? -v : v;
    return true;
}

qint64 FixedOrZero(const QString &text) {
    qint64 v = 0;
    ParseFixed(text, &v);
    return v;
}

QString CheckLeftEdit(TRow row, const QString &text) {
    if (text.isEmpty())
        return QString();
    const qint64 v = FixedOrZero(text);
    switch (row) {
    case TRow::TekichuRitsu:
        return v >= 0 && v <= 101 * kScale ? QString() : QStringLiteral("的中率の値が不正です");
    case TRow::TekichuRitsuGokei:
        return v >= 0 && v <= 101 * kScale ? QString() : QStringLiteral("的中率合計の値が不正です");
    case TRow::Kitaichi:
        return v >= 0 ? QString() : QStringLiteral("期待値の値が不正です");
    case TRow::Odds:
        return v >= 1 * kScale ? QString() : QStringLiteral("オッズの値が不正です");
    case TRow::Hyoukachi:
    case TRow::HeikinTekichuRitsu:
        return QString();
    }
    return QString();
}

QString CheckHeikinTekichuRitsu(const QString &lower, const QString &upper) {
    const qint64 lo = lower.isEmpty() ? 0 : FixedOrZero(lower);
    const qint64 hi = upper.isEmpty() ? kUnbounded : FixedOrZero(upper);
    // Equal bounds are refused here, unlike in TOddsJoken::Check.
    const bool ok = lo >= 0 && lo <= kUnbounded && hi >= 0 && hi <= kUnbounded && hi > lo;
    return ok ? QString() : QStringLiteral("平均的中率の指定が不正です");
}

bool ClearsAfterMessage(TRow row) { return row != TRow::HeikinTekichuRitsu; }

TOddsJoken::TOddsJoken(bool range, const QString &lower, const QString &upper) : range_(range) {
    qint64 v = 0;
    // An unreadable bound opens its side of the range instead of failing: 0 below, kUnbounded
    // above.
    lower_ = ParseFixed(lower, &v) ? v : 0;
    upper_ = ParseFixed(upper, &v) ? v : kUnbounded;
}

int TOddsJoken::Check() const { return range_ && lower_ > upper_ ? -900 : 0; }

QString TOddsJoken::Message() { return QStringLiteral("オッズの範囲指定が不正です"); }

bool TOddsJoken::Match(qint64 oddsFixed) const {
    // Tested first because an empty lower bound is 0 and would otherwise let odds of 0 through.
    if (oddsFixed == 0)
        return false;
    if (range_)
        return lower_ <= oddsFixed && oddsFixed <= upper_;
    return oddsFixed >= lower_;
}

bool TOddsJoken::Match(const QString &oddsText) const { return Match(FixedOrZero(oddsText)); }

} // namespace ChushutsuJoken
