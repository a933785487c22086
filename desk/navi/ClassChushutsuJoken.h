#pragma once
// The extraction conditions of the bet navigator without their controls: reading the
// condition texts as fixed-point numbers, the checks made when a condition edit is left,
// the odds range check and the odds condition a combination row must meet. Only the odds
// condition takes part in an extraction; the other rows are kept and checked as entered.
#include <QString>
#include <QtGlobal>

namespace ChushutsuJoken {

// Fixed-point numbers with four decimals: 12.5 is 125000.
constexpr qint64 kScale = 10000;
// An empty or unreadable upper bound.
constexpr qint64 kUnbounded = 999999 * kScale;

// The text as a fixed-point number with four decimals (further decimals are cut off):
// optional blanks around, an optional sign, digits with at most one decimal point. False,
// and *value 0, for anything else (an empty text included).
bool ParseFixed(const QString &text, qint64 *value);
// The same with 0 for a text that is not a number.
qint64 FixedOrZero(const QString &text);

// The condition rows whose edits are checked when left.
enum class TRow { TekichuRitsu, Kitaichi, Hyoukachi, Odds, TekichuRitsuGokei, HeikinTekichuRitsu };

// The check of one edit when it is left. An empty text is never checked. A text that is
// not a number counts as 0. Returns the message to show, empty when the value passes;
// the caller empties the edit (all rows but the average hit rate) and gives it the focus.
QString CheckLeftEdit(TRow row, const QString &text);
// The average-hit-rate row when its switch is on: both bounds 0..999999 (empty lower 0,
// empty upper 999999) and upper above lower; else the message (the edits keep their text).
QString CheckHeikinTekichuRitsu(const QString &lower, const QString &upper);
// Whether the average-hit-rate edits empty themselves after the message (they do not).
bool ClearsAfterMessage(TRow row);

// The odds condition as entered: lower bound edit, upper bound edit and range box.
class TOddsJoken {
public:
    TOddsJoken(bool range, const QString &lower, const QString &upper);

    // 0, or -900 with Message() when the range is on and the lower bound lies above the
    // upper one. Equal bounds pass.
    int Check() const;
    static QString Message();

    // Odds 0 never meet it. With the range on: lower <= odds <= upper; else odds >= lower.
    bool Match(qint64 oddsFixed) const;
    // The odds as a grid row shows them ("12.5"; empty or not a number never meets it).
    bool Match(const QString &oddsText) const;
    // Odds in tenths (125 = 12.5).
    bool MatchTenths(qint64 tenths) const { return Match(tenths * (kScale / 10)); }

    bool Range() const { return range_; }
    qint64 Lower() const { return lower_; }
    qint64 Upper() const { return upper_; }

private:
    bool range_;
    qint64 lower_;
    qint64 upper_;
};

} // namespace ChushutsuJoken
