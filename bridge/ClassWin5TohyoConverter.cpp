/*
 * Turns WIN5 bet records into the site's fixed-width codes and pages. ConvertWin5TohyoParam hands
 * the list to the shared page builder, which calls back ConvertWin5TohyoRecord for a record and
 * its place; that method packs the flags with MakeWin5FocusCode and adds the stake. Page count and
 * texts stay in the object for the caller to read.
 */
#include "bridge/ClassWin5TohyoConverter.h"

#include "bridge/ClassIpatLog.h"
#include "bridge/UnitTohyoPages.h"

#include <algorithm>
#include <stdexcept>

TWin5TohyoConverter::TWin5TohyoConverter(TIpatLog &log) : log_(log) {}

qint64 TWin5TohyoConverter::MostAmount(const QString &record) {
    // The stake is the 4 characters from 101, as in the conversion. Two horses in each of the 5
    // races make 2*2*2*2*2 = 32 combinations.
    return TohyoPages::MostAmount(record, kRecordLength, 101, 4, 5, 1);
}

void TWin5TohyoConverter::MakeWin5FocusCode(const QString &flags, QString &code) {
    // 90 flags and two "0" make 23 groups of four; the last two digits are always "0".
    const QString bits = flags.left(kFlagCount).leftJustified(kFlagCount, QLatin1Char('0')) + QStringLiteral("00");
    static const char kHex[] = "0123456789ABCDEF";
    code.clear();
    for (qsizetype g = 0; g < 23; ++g) {
        int v = 0;
        // The first flag of a group is its highest bit, so "0100" gives 4. The last flag, index
        // 89, lies in the group 88 to 91 and makes digit 23 a "4".
        for (int b = 0; b < 4; ++b)
            if (bits.at(g * 4 + b) == u'1')
                v |= 8 >> b;
        code += QLatin1Char(kHex[v]);
    }
    code += QStringLiteral("00");
}

int TWin5TohyoConverter::ConvertWin5TohyoRecord(int place, const QString &record, QString &code) {
    code.clear();
    if (record.isEmpty()) {
        code = QStringLiteral("0");
        return 0;
    }
    if (record.size() != kRecordLength) {
        log_.WriteLog(QStringLiteral("パラメタの長さが不正"));
        return -900;
    }
    try {
        const QString stakeText = record.mid(101, 4);
        int stake = 0;
        for (QChar c : stakeText) {
            // Signs and blanks are refused too; the throw ends in the handler below as -999, with
            // code still empty.
            if (c < u'0' || c > u'9')
                throw std::invalid_argument("'" + stakeText.toStdString() + "' is not a valid integer value");
            stake = stake * 10 + (c.unicode() - u'0');
        }
        QString focus;
        MakeWin5FocusCode(record.mid(11, kFlagCount), focus);
        // The widths add up to 2 + 2 + 2 + 25 + 4 = 35. Four digits hold any stake, as 9999 is
        // 270f, but a place above 99 would fail the length check.
        code = QStringLiteral("1G") + QStringLiteral("%1").arg(place, 2, 10, QLatin1Char('0')) + QStringLiteral("B1") + focus
               + QStringLiteral("%1").arg(stake, 4, 16, QLatin1Char('0'));
        if (code.size() != kCodeLength) {
            log_.WriteLog(QStringLiteral("パラメタの変換後、不正な長さとなった"));
            return -900;
        }
        log_.WriteLog(QStringLiteral("パラメタ変換OK"));
        return 0;
    } catch (const std::exception &e) {
        log_.WriteLog(QStringLiteral("パラメタ変換時に例外発生 …… ") + QString::fromStdString(e.what()));
        return -999;
    }
}

int TWin5TohyoConverter::ConvertWin5TohyoParam(const QStringList &bets) {
    // This class keeps no index list, so there is nothing to clear and the callback is null.
    return TohyoPages::ConvertPages(
        log_, bets, kRecordLength, QStringLiteral("j"),
        [this](int place, const QString &record, QString &code) { return ConvertWin5TohyoRecord(place, record, code); },
        pageCount_, pages_, nullptr, [](int) { return QStringLiteral("パラメタ変換成功"); });
}
