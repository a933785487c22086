#include "bridge/ClassTohyoConverter.h"

#include "bridge/ClassIpatLog.h"
#include "bridge/UnitTohyoPages.h"
#include "data/ClassKaimeCube.h"
#include "platform/Clock.h"

#include <QDate>
#include <algorithm>
#include <stdexcept>

namespace {

// A decimal field of digits only; anything else is an error of the record.
int DecimalField(const QString &text, const char *what) {
    if (text.isEmpty())
        throw std::invalid_argument(std::string("empty ") + what);
    int v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            throw std::invalid_argument(std::string("'") + text.toStdString() + "' is not a valid integer value (" + what + ")");
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// A position the code takes over from the record as it is: one ASCII digit or upper-case
// letter, so that the code keeps one byte per character on the site's fixed-width fields.
bool CopyableCode(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }

} // namespace

TTohyoConverter::TTohyoConverter(TIpatLog &log) : log_(log) {}

qint64 TTohyoConverter::MostAmount(const QString &record) {
    if (record.size() != kRecordLength)
        return 0;
    // The combinations as the site charges the code made of the record (the bet type, the
    // method, the three flag fields and the multi flag it carries): a box, a nagashi, a
    // formation or a multi line as many times as it has combinations, the history's own
    // expansion. A record it expands to nothing still costs its stake.
    TKaimeCube cube;
    cube.TenkaiKaime(record.at(10).digitValue(), record.mid(9, 1),
                     {record.mid(11, 18), record.mid(29, 18), record.mid(47, 18)}, record.at(71) == u'1' ? 1 : 0);
    return TohyoPages::MostAmount(record, kRecordLength, 65, 5, 0, std::max(1, cube.ChargedCount()));
}

void TTohyoConverter::GetYobi(const QString &year, const QString &month, const QString &day, QString &weekday) {
    weekday.clear();
    bool okY = false, okM = false, okD = false;
    const int y = year.toInt(&okY);
    const int m = month.toInt(&okM);
    const int d = day.toInt(&okD);
    if (!okY || !okM || !okD)
        return;
    const QDate date(y, m, d);
    if (!date.isValid())
        return;
    // Qt counts Monday 1 to Sunday 7; the site counts Sunday 1 to Saturday 7.
    weekday = QString::number(date.dayOfWeek() % 7 + 1);
}

void TTohyoConverter::MakeFocusCode(const QString &flags, const QString &multi, QString &code) {
    const QString bits = flags + QStringLiteral("0") + (multi == u"1" ? QStringLiteral("1") : QStringLiteral("0"));
    code.clear();
    static const char kHex[] = "0123456789ABCDEF";
    for (qsizetype g = 0; g + 4 <= bits.size() && g < 56; g += 4) {
        int v = 0;
        for (int b = 0; b < 4; ++b)
            if (bits.at(g + b) == u'1')
                v |= 8 >> b;
        code += QLatin1Char(kHex[v]);
    }
}

int TTohyoConverter::ConvertTohyoRecord(int place, const QString &record, QString &code) {
    code.clear();
    if (record.isEmpty()) {
        code = QStringLiteral("0");
        return 0;
    }
    if (record.size() != kRecordLength) {
        log_.WriteLog(QStringLiteral("パラメタの長さが不正"));
        return -900;
    }
    if (!CopyableCode(record.at(9)) || !CopyableCode(record.at(10)) || !CopyableCode(record.at(70))) {
        log_.WriteLog(QStringLiteral("パラメタに変換できない文字がある:") + record);
        return -900;
    }
    indexList_.append(QStringLiteral("%1").arg(place, 2, 10, QLatin1Char('0')));
    try {
        const int course = DecimalField(record.mid(5, 2), "racecourse");
        const int race = DecimalField(record.mid(7, 2), "race number");
        const int stake = DecimalField(record.mid(65, 5), "stake");
        // A value that the code's field cannot hold would name another race or stake.
        if (course > 15 || race > 15 || stake > 0xFFFF) {
            log_.WriteLog(QStringLiteral("パラメタの値が変換後の桁数を超える:") + record);
            return -900;
        }
        QString weekday;
        GetYobi(QString::number(Clock::Today().year()), record.mid(1, 2), record.mid(3, 2), weekday);
        QString focus;
        MakeFocusCode(record.mid(11, 54), record.mid(71, 1), focus);
        code = QStringLiteral("1") + record.at(70) + QStringLiteral("%1").arg(place, 2, 10, QLatin1Char('0'))
               + QString::number(course, 16).toUpper() + QString::number(race, 16).toUpper() + weekday
               + record.at(9) + record.at(10) + focus
               + QStringLiteral("%1").arg(stake, 4, 16, QLatin1Char('0'));
        // Counted in bytes as the site counts: every character is ASCII by now.
        if (code.size() != kCodeLength
            || !std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
            log_.WriteLog(QStringLiteral("パラメタの変換後、不正な長さとなった:") + record);
            return -900;
        }
        log_.WriteLog(QStringLiteral("パラメタ変換OK 変換前:") + record + QStringLiteral(" 変換後:") + code);
        return 0;
    } catch (const std::exception &e) {
        log_.WriteLog(QStringLiteral("パラメタ変換時に例外発生:") + QString::fromStdString(e.what())
                      + QStringLiteral(" パラメタ:") + record);
        return -999;
    }
}

int TTohyoConverter::ConvertTohyoParam(const QStringList &bets) {
    return TohyoPages::ConvertPages(
        log_, bets, kRecordLength, QString(),
        [this](int place, const QString &record, QString &code) { return ConvertTohyoRecord(place, record, code); },
        pageCount_, pages_, [this] { indexList_.clear(); },
        [](int count) { return QStringLiteral("パラメタ変換成功 件数:") + QString::number(count); });
}
