#include "desk/history/ClassTohyoRireki.h"

#include "data/UnitGeneral.h"
#include "platform/CommaText.h"

namespace TohyoRireki {

QString DayFilePrefix(DayKind kind) {
    switch (kind) {
    case DayKind::Jra:
        return QStringLiteral("skjra");
    case DayKind::Nar:
        return QStringLiteral("sknar");
    case DayKind::Win5:
        return QStringLiteral("skwin5");
    }
    return QString();
}

QString DayFileRelativePath(DayKind kind, const QDate &raceDate) {
    const QString ymd = raceDate.toString(QStringLiteral("yyyyMMdd"));
    return ymd.left(4) + QLatin1Char('/') + ymd.mid(4, 2) + QLatin1Char('/') + DayFilePrefix(kind) + ymd +
           QStringLiteral(".txt");
}

QString DayFilePath(const QString &folder, DayKind kind, const QDate &raceDate) {
    return folder + QLatin1Char('/') + DayFileRelativePath(kind, raceDate);
}

QDate RaceDateOf(const QString &text) { return EightDigitDate(QStringView(text)); }

namespace {

bool AllDigits(const QString &t, qsizetype minLen, qsizetype maxLen) {
    if (t.size() < minLen || t.size() > maxLen)
        return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A whole number of 1 to maxLen digits within [min, max]; false otherwise.
bool InRange(const QString &t, qsizetype maxLen, qint64 min, qint64 max) {
    if (!AllDigits(t, 1, maxLen))
        return false;
    const qint64 v = t.toLongLong();
    return v >= min && v <= max;
}

bool Flags(const QString &t, qsizetype size) {
    if (t.size() != size)
        return false;
    for (QChar c : t)
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            return false;
    return true;
}

bool RealDate(const QString &t) { return RaceDateOf(t).isValid(); }

const QString kMethods = QStringLiteral("0123456789A");

// The masked account as every writer writes it: at most the first three characters of the
// id, then "*****". A line cut inside it by a crash is no bet.
bool MaskedAccount(const QString &t) {
    static const QString stars = QStringLiteral("*****");
    return t.endsWith(stars) && t.size() <= 3 + stars.size() && !t.chopped(stars.size()).contains(QLatin1Char('*'));
}

} // namespace

bool MultiWidensBet(int betType, const QString &method) {
    // The judgment counts a method "0" bet as one combination whatever it marks, while the
    // flag makes an exacta single stand for both orders and a trifecta single for all six.
    // Every other method is counted by what it marks, and a box or an unordered type marks
    // the same with the flag as without.
    return (betType == 6 || betType == 8) && method == QLatin1String("0");
}

QString CheckVoteLogFields(DayKind kind, const QStringList &f) {
    if (kind == DayKind::Win5) {
        if (f.size() != 9)
            return QStringLiteral("項目数が不正です");
        if (!RealDate(f.at(kRaceDate)))
            return QStringLiteral("レース日付が不正です");
        if (!Flags(f.at(6), 90))
            return QStringLiteral("買い目が不正です");
        if (!InRange(f.at(7), 5, 1, kMaxUnits))
            return QStringLiteral("購入金額が不正です");
        if (!MaskedAccount(f.at(8)))
            return QStringLiteral("口座が不正です");
        return {};
    }
    if (f.size() != 14 && f.size() != 15)
        return QStringLiteral("項目数が不正です");
    const QString bad = CheckHistoryFields(f);
    if (!bad.isEmpty())
        return bad;
    if (!MaskedAccount(f.at(kAccount)))
        return QStringLiteral("口座が不正です");
    return {};
}

QString CheckHistoryFields(const QStringList &f) {
    if (f.size() < 14 || f.size() > kFieldCount)
        return QStringLiteral("項目数が不正です");
    if (!RealDate(f.at(kRaceDate)))
        return QStringLiteral("レース日付が不正です");
    if (!AllDigits(f.at(kCourse), 2, 2))
        return QStringLiteral("競馬場コードが不正です");
    if (!InRange(f.at(kRaceNo), 2, 1, kMaxRaceNo))
        return QStringLiteral("レース番号が不正です");
    if (!InRange(f.at(kBetType), 1, 1, 8))
        return QStringLiteral("式別が不正です");
    if (f.at(kMethod).size() != 1 || !kMethods.contains(f.at(kMethod)))
        return QStringLiteral("方式が不正です");
    if (!Flags(f.at(kSelection), 54))
        return QStringLiteral("買い目が不正です");
    // A win or place bet stands for one horse: more than one flagged is no bet it was charged for.
    const int betType = f.at(kBetType).toInt();
    if ((betType == 1 || betType == 2) && f.at(kSelection).left(18).count(QLatin1Char('1')) > 1)
        return QStringLiteral("単勝・複勝に複数の馬番が指定されています");
    const QString &multi = f.at(kMulti);
    if (multi != QLatin1String("0") && multi != QLatin1String("1"))
        return QStringLiteral("マルチの指定が不正です");
    if (multi == QLatin1String("1") && MultiWidensBet(betType, f.at(kMethod)))
        return QStringLiteral("マルチのない方式にマルチが指定されています");
    if (!InRange(f.at(kUnits), 5, 1, kMaxUnits))
        return QStringLiteral("購入金額が不正です");
    if (f.size() > kSlot && !InRange(f.at(kSlot), 1, 0, kMaxSlot))
        return QStringLiteral("口座番号が不正です");
    for (int i = kCombinations; i < f.size(); ++i) {
        if (!AllDigits(f.at(i), 1, 18))
            return QStringLiteral("集計項目が不正です");
    }
    return {};
}

} // namespace TohyoRireki

TTohyoRirekiRecord TTohyoRirekiRecord::FromLine(const QString &line) {
    TTohyoRirekiRecord r;
    r.Fields = CommaText::Split(line);
    while (r.Fields.size() < TohyoRireki::kFieldCount)
        r.Fields.append(QStringLiteral("0"));
    return r;
}

QString TTohyoRirekiRecord::ToLine() const { return CommaText::Join(Fields); }

qint64 TTohyoRirekiRecord::Number(TohyoRireki::Field f) const {
    bool ok = false;
    const qint64 v = Fields.at(f).toLongLong(&ok);
    return ok ? v : 0;
}

QDate TTohyoRirekiRecord::RaceDate() const {
    const QString &t = Fields.at(TohyoRireki::kRaceDate);
    if (t.size() != 8)
        return QDate();
    return QDate::fromString(t, QStringLiteral("yyyyMMdd"));
}

QString TTohyoRirekiRecord::Mask(int index) const {
    return Fields.at(TohyoRireki::kSelection).mid(index * 18, 18);
}
