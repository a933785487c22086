/*
 * Builds the WIN5 counterpart of the bet record from a 35-character code, sharing the hexadecimal
 * and date helpers of the ordinary vote log. The length and the stake are checked before the
 * selection is expanded, so a code that throws has written nothing to the run log. A selection
 * that fails to convert still gives a record, with its flags empty.
 */
#include "bridge/UnitIpatWin5VoteLog.h"

#include "bridge/ClassIpatLog.h"
#include "bridge/UnitIpatVoteLog.h"
#include "platform/CommaText.h"

#include <QLocale>
#include <QStringList>
#include <stdexcept>

QString Win5VoteLogTag(bool autoMode, int id1, int id2) {
    QString tag = QStringLiteral("TOLVAWIN5LOG001");
    if (autoMode && id1 != 0 && id2 != 0)
        tag += QStringLiteral("_%1_%2").arg(id1, 6, 10, QLatin1Char('0')).arg(id2, 3, 10, QLatin1Char('0'));
    return tag;
}

bool ConvertWin5Code(const QString &hex, QString &flags) {
    QString bits;
    for (QChar c : hex) {
        const int h = HexDigit(c);
        if (h < 0) {
            flags.clear();
            return false;
        }
        for (int b = 3; b >= 0; --b)
            bits += (h >> b & 1) ? QLatin1Char('1') : QLatin1Char('0');
    }
    // The 25 digits give 100 bits, of which the first 90 are kept and the last 10 ignored; fewer
    // than 23 digits fail like a bad digit.
    if (bits.size() < 90) {
        flags.clear();
        return false;
    }
    flags = bits.left(90);
    return true;
}

QString MakeWin5TohyoLogRecord(const QString &code, const QString &receiptNo, const QString &receiptTime,
                               const QString &inetId, const QDate &today, int weekday, const QString &tag, TIpatLog &log) {
    if (code.size() != 35)
        throw std::invalid_argument("a WIN5 bet code of " + std::to_string(code.size()) + " characters");
    const int stake = HexNumber(code.mid(31, 4));
    QString flags;
    if (!ConvertWin5Code(code.mid(6, 25), flags))
        log.WriteLog(QStringLiteral("コード変換時に例外発生 …… '") + code.mid(6, 25) + QStringLiteral("' is not a hexadecimal number"));
    QStringList f;
    // The weekday comes from the caller, not from the code as in the ordinary record. A stake of
    // 000A is written as 10, and only the first three characters of the INET-ID are kept.
    f << tag << QLocale::c().toString(today, QStringLiteral("yyyyMMdd")) << receiptNo << receiptTime << code.mid(2, 2)
      << QLocale::c().toString(GetKaisaiDate(weekday, today), QStringLiteral("yyyyMMdd")) << flags << QString::number(stake)
      << inetId.left(3) + QStringLiteral("*****");
    return CommaText::Join(f);
}
