/*
 * Builds the fixed-width bet lines and reads the stake back from them. Both builders take their
 * shared fields from CommonFields, which range-checks and zero-pads them, add the bet type and
 * three horse flag strings, and pass the result through Exactly as a last check of length and
 * digits. TohyoRecordUnits tells the two layouts apart by length alone, so a change of field
 * widths must reach its offsets too.
 */
#include "desk/vote/UnitTohyoRecord.h"

#include "data/UnitCodeTables.h"

#include <QLocale>

namespace {

constexpr int kJraFlags = 18;
constexpr int kNarFlags = 24;
constexpr int kNarHorses = 16;
constexpr int kJraLength = 72;
constexpr int kNarLength = 90;
constexpr int kMaxUnits = 99999;

QString Flags(int length, int highest, int number) {
    QString flags(length, QLatin1Char('0'));
    // Numbers count from 1 and string positions from 0: number 3 sets flags[2]. The range check
    // also keeps the write inside the string.
    if (number >= 1 && number <= highest)
        flags[number - 1] = QLatin1Char('1');
    return flags;
}

// Accepts ASCII digits only, so full-width ones fail. An empty string passes, which is why callers
// check the size as well.
bool IsDigits(const QString &text) {
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The fields both lines share, checked; empty when the bet is refused.
struct Common {
    QString Date, Course, Race, Stake;
};

std::optional<Common> CommonFields(const TTohyoBet &bet) {
    if (!bet.RaceDate.isValid() || bet.JyoCD.size() != 2 || !IsDigits(bet.JyoCD))
        return std::nullopt;
    if (bet.RaceNum < 1 || bet.RaceNum > 99 || bet.Kakeshiki < 1 || bet.Kakeshiki > 8)
        return std::nullopt;
    if (bet.Units < 1 || bet.Units > kMaxUnits)
        return std::nullopt;
    Common c;
    c.Date = QLocale::c().toString(bet.RaceDate, QStringLiteral("MMdd"));
    c.Course = bet.JyoCD;
    // rightJustified pads but does not cut: race 7 becomes "07", while 100 would stay three
    // characters, hence the limits above.
    c.Race = QString::number(bet.RaceNum).rightJustified(2, QLatin1Char('0'));
    c.Stake = QString::number(bet.Units).rightJustified(5, QLatin1Char('0'));
    return c;
}

std::optional<QString> Exactly(const QString &line, int length) {
    if (line.size() != length || !IsDigits(line))
        return std::nullopt;
    return line;
}

} // namespace

QString GetUmabanFlagJRA(int number) { return Flags(kJraFlags, kJraFlags, number); }

QString GetUmabanFlagNAR(int number) { return Flags(kNarFlags, kNarHorses, number); }

std::optional<QString> TohyoRecord(const TTohyoBet &bet) {
    const std::optional<Common> c = CommonFields(bet);
    if (!c)
        return std::nullopt;
    // The widths add up to 1+4+2+2+1+1 = 11, then 3 x 18 = 54 flags, 5 for the stake and 2 closing
    // zeros: 72.
    const QString line = QLatin1String("0") + c->Date + c->Course + c->Race + QLatin1String("0") +
                         QString::number(bet.Kakeshiki) + GetUmabanFlagJRA(bet.Umaban1) +
                         GetUmabanFlagJRA(bet.Umaban2) + GetUmabanFlagJRA(bet.Umaban3) + c->Stake +
                         QLatin1String("00");
    return Exactly(line, kJraLength);
}

std::optional<QString> RakutenTohyoRecord(const TTohyoBet &bet) {
    const std::optional<Common> c = CommonFields(bet);
    if (!c)
        return std::nullopt;
    const QString type = ConvKakeshikiToTohyo(QString::number(bet.Kakeshiki));
    // The type field is one character wide; an empty or longer conversion result would shift all
    // that follows.
    if (type.size() != 1)
        return std::nullopt;
    const QString line = QLatin1String("0") + c->Date + c->Course + c->Race + type + QLatin1String("0") +
                         GetUmabanFlagNAR(bet.Umaban1) + GetUmabanFlagNAR(bet.Umaban2) +
                         GetUmabanFlagNAR(bet.Umaban3) + c->Stake + QLatin1String("00");
    return Exactly(line, kNarLength);
}

int TohyoRecordUnits(const QString &line) {
    QString stake;
    if (line.size() == kJraLength)
        stake = line.mid(65, 5);
    else if (line.size() == kNarLength)
        stake = line.mid(83, 5);
    // A line of another length leaves stake empty and fails here; a stake of "00000" passes and
    // returns 0.
    if (stake.size() != 5 || !IsDigits(stake))
        return -1;
    return stake.toInt();
}
