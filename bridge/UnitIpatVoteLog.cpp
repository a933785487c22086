/*
 * Unpacks the site's 27-character bet code into one comma-text record and turns finished records
 * into log bytes. MakeTohyoLogRecord checks the length first; ConvertCode then expands the
 * selection into bits, HexNumber reads the numeric positions and GetKaisaiDate dates the weekday
 * digit. A bad selection costs only the two flag fields, but a bad digit in a HexNumber position
 * throws and yields no record.
 */
#include "bridge/UnitIpatVoteLog.h"

#include "bridge/ClassIpatLog.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"

#include <QLocale>
#include <stdexcept>

namespace {

// Qt counts Monday 1 to Sunday 7, so Sunday becomes 0 + 1 = 1 and Saturday 6 + 1 = 7.
int SiteWeekday(const QDate &d) { return d.dayOfWeek() % 7 + 1; }

} // namespace

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

int HexNumber(const QString &text) {
    int v = 0;
    for (QChar c : text) {
        const int h = HexDigit(c);
        if (h < 0)
            throw std::invalid_argument("'" + text.toStdString() + "' is not a hexadecimal number");
        // The result is an int, so text must stay within seven significant digits; the four-digit
        // field read below reaches 65535 at most.
        v = v * 16 + h;
    }
    return v;
}

QDate GetKaisaiDate(int weekday, const QDate &today) {
    for (int n = 0; n <= 6; ++n)
        if (SiteWeekday(today.addDays(n)) == weekday)
            return today.addDays(n);
    // Seven days in a row hold every weekday, so a valid today gets here only for a number outside
    // 1 to 7, such as the 0 toInt gives for a non-digit.
    return today.addDays(6);
}

bool ConvertCode(const QString &hex, QString &flags, QString &multi) {
    QString bits;
    for (QChar c : hex) {
        const int h = HexDigit(c);
        if (h < 0) {
            flags.clear();
            multi.clear();
            return false;
        }
        // Highest bit first: A appends 1010.
        for (int b = 3; b >= 0; --b)
            bits += (h >> b & 1) ? QLatin1Char('1') : QLatin1Char('0');
    }
    if (bits.size() < 56) {
        flags.clear();
        multi.clear();
        return false;
    }
    // Bits 0 to 53 are the flags and bit 55 is the multi flag; bit 54 is skipped.
    flags = bits.left(54);
    multi = bits.mid(55, 1);
    return true;
}

QString VoteLogTag(bool autoMode, int id1, int id2) {
    QString tag = QStringLiteral("VEDEVADE001");
    if (autoMode && id1 != 0 && id2 != 0)
        tag += QStringLiteral("_%1_%2").arg(id1, 6, 10, QLatin1Char('0')).arg(id2, 3, 10, QLatin1Char('0'));
    return tag;
}

QString MakeTohyoLogRecord(const QString &code, const QString &receiptNo, const QString &receiptTime,
                           const QString &inetId, const QDate &today, const QString &tag, TIpatLog &log) {
    if (code.size() != 27)
        throw std::invalid_argument("a bet code of " + std::to_string(code.size()) + " characters");
    QString flags, multi;
    if (!ConvertCode(code.mid(9, 14), flags, multi))
        log.WriteLog(QStringLiteral("コード変換時に例外発生 …… ") + QStringLiteral("'") + code.mid(9, 14)
                     + QStringLiteral("' is not a hexadecimal number"));
    const int weekday = code.mid(6, 1).toInt();
    QStringList f;
    // The order of the 14 fields is the record format: position 8 goes before position 7, and a
    // hexadecimal C at position 4 or 5 is written as 12.
    f << tag << QLocale::c().toString(today, QStringLiteral("yyyyMMdd")) << receiptNo << receiptTime << code.mid(2, 2)
      << QLocale::c().toString(GetKaisaiDate(weekday, today), QStringLiteral("yyyyMMdd"))
      << QStringLiteral("%1").arg(HexNumber(code.mid(4, 1)), 2, 10, QLatin1Char('0'))
      << QStringLiteral("%1").arg(HexNumber(code.mid(5, 1)), 2, 10, QLatin1Char('0')) << code.mid(8, 1) << code.mid(7, 1)
      << flags << multi << QString::number(HexNumber(code.mid(23, 4))) << inetId.left(3) + QStringLiteral("*****");
    return CommaText::Join(f);
}

QByteArray VoteLogBytes(const QStringList &records) {
    QByteArray bytes;
    for (const QString &r : records)
        bytes += Sjis::EncodeLossy(r) + "\r\n";
    return bytes;
}
