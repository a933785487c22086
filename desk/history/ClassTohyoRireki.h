#pragma once
// One line of a betting-history day file: the vote-log record as it was collected (15
// fields, 14 from the betting bridge) extended to 24 fields by the hit judgment. The day
// files lie in <TohyoLog>/<yyyy>/<mm>/skjra|sknar|skwin5<yyyymmdd>.txt, CP932, CR LF.
#include <QDate>
#include <QString>
#include <QStringList>

namespace TohyoRireki {

// Field positions of the history line (0-based).
enum Field : int {
    kTag = 0,          // writer's tag ("VEDEVADE001", "SIRKALOG001", ...)
    kWriteDate = 1,    // yyyymmdd
    kReceiptNo = 2,
    kWriteTime = 3,    // hh:nn
    kBetIndex = 4,
    kRaceDate = 5,     // yyyymmdd
    kCourse = 6,       // racecourse code, 2 digits
    kRaceNo = 7,
    kBetType = 8,      // "1".."8"
    kMethod = 9,       // "0".."9", "A"
    kSelection = 10,   // three 18-character flag strings
    kMulti = 11,       // "0" / "1"
    kUnits = 12,       // stake in 100-yen units
    kAccount = 13,     // masked account
    kSlot = 14,        // account slot
    kCombinations = 15, // single combinations; "0" not yet counted
    kPurchaseYen = 16,
    kJudged = 17,      // "1" judged
    kHits = 18,
    kPayoutYen = 19,
    kRefunds = 20,
    kRefundYen = 21,
    kReserve1 = 22,
    kReserve2 = 23,
};
constexpr int kFieldCount = 24;

// The three kinds of day file.
enum class DayKind { Jra, Nar, Win5 };

// "skjra", "sknar", "skwin5".
QString DayFilePrefix(DayKind kind);
// <yyyy>/<mm>/<prefix><yyyymmdd>.txt
QString DayFileRelativePath(DayKind kind, const QDate &raceDate);
// <folder>/<yyyy>/<mm>/<prefix><yyyymmdd>.txt
QString DayFilePath(const QString &folder, DayKind kind, const QDate &raceDate);

// The date of a race-date field: exactly eight digits yyyymmdd naming a real day; a null
// date for anything else.
QDate RaceDateOf(const QString &text);

// The bounds of a bet's fields.
constexpr qint64 kMaxUnits = 99999;   // stake 100 to 9,999,900 yen a combination
constexpr int kMaxRaceNo = 12;
constexpr int kMaxSlot = 5;

// Why a vote-log line (split as comma text, its race date already padded) cannot be
// folded into the history, as a short text ("レース番号が不正です"); empty when every field
// is sound. JRA and local lines: 14 or 15 fields (the bridge writes no slot), a real race
// date, course 2 digits, race 1 to 12, bet type 1 to 8, a known method, 54 selection flags
// (at most one horse for a win or place bet), multi "0" or "1" and never on a bet it would
// widen, stake units 1 to 99,999, the masked account (at most three characters, then
// "*****"), slot 0 to 5. WIN5 lines: 9 fields, a real race date, 90 flags, stake units 1 to
// 99,999, the masked account.
QString CheckVoteLogFields(DayKind kind, const QStringList &fields);
// The same for a history line of a JRA or local day file (24 fields once judged): the
// vote-log fields, and the judgment's counts and amounts as whole numbers of at most 18
// digits, none negative.
QString CheckHistoryFields(const QStringList &fields);
// Whether the multi flag makes a bet of the type and method stand for more combinations than
// it is charged for: an exacta or trifecta single (method "0"), counted as one combination.
// On every other method the flag is harmless: a formation or nagashi is counted by what it
// marks, and a box, the axis multi methods and the unordered types mark the same with the
// flag as without.
bool MultiWidensBet(int betType, const QString &method);

} // namespace TohyoRireki

// A history line split into its fields, for the history window: always 24 fields (missing
// ones read "0", as the judgment pads them). The texts stay as stored; the accessors read
// numbers as whole numbers with 0 for anything else.
struct TTohyoRirekiRecord {
    QStringList Fields;

    static TTohyoRirekiRecord FromLine(const QString &line);
    // The 24 fields as comma text.
    QString ToLine() const;

    QString Text(TohyoRireki::Field f) const { return Fields.at(f); }
    qint64 Number(TohyoRireki::Field f) const;

    // Null when the race date is not a real yyyymmdd date.
    QDate RaceDate() const;
    int BetType() const { return static_cast<int>(Number(TohyoRireki::kBetType)); }
    QString Method() const { return Fields.at(TohyoRireki::kMethod); }
    // Flag string 0, 1 or 2 (18 characters, shorter when the selection is short).
    QString Mask(int index) const;
    bool Multi() const { return Fields.at(TohyoRireki::kMulti) == QLatin1String("1"); }
    bool Judged() const { return Fields.at(TohyoRireki::kJudged) == QLatin1String("1"); }
};
