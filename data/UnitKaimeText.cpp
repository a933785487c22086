/*
 * Turns the stored form of a bet (type number, one-character method code, flag strings) into
 * display text, without keeping state. MakeKaimeText joins three parts: the type name, the method
 * name, for which GetHoshikiName first has HoshikiCodeToInt turn the code into a table index, and
 * the horse numbers that KaimeMaskToText reads from the flags.
 */
#include "data/UnitKaimeText.h"

#include "data/UnitCodeTables.h"

int HoshikiCodeToInt(const QString &code) {
    if (code.isEmpty())
        return 255;
    const QChar c = code.at(0);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    // "A" (65) gives 10, the last index of the type 8 table. Characters below "7" that are not
    // digits come out negative, so the callers' range checks need their lower bound too.
    return static_cast<int>(c.unicode()) - 55;
}

QString GetHoshikiName(int betType, const QString &method) {
    const int m = HoshikiCodeToInt(method);
    const char *name = nullptr;
    switch (betType) {
    case 3:
    case 4:
    case 5: {
        static const char *const names[] = {"", "ﾌｫｰﾒｰｼｮﾝ", "BOX", "流し"};
        if (m >= 0 && m <= 3)
            name = names[m];
        break;
    }
    case 6: {
        static const char *const names[] = {"", "ﾌｫｰﾒｰｼｮﾝ", "BOX", "1着流し", "2着流し", "", "", "", "", "軸1頭流しマルチ"};
        // The upper limit is the table's last index and must change with the table; 255, from an
        // empty method, fails it and leaves name null.
        if (m >= 0 && m <= 9)
            name = names[m];
        break;
    }
    case 7: {
        static const char *const names[] = {"", "ﾌｫｰﾒｰｼｮﾝ", "BOX", "軸1頭流し", "", "", "軸2頭流し"};
        if (m >= 0 && m <= 6)
            name = names[m];
        break;
    }
    case 8: {
        static const char *const names[] = {"",         "ﾌｫｰﾒｰｼｮﾝ",   "BOX",       "1着流し",
                                            "2着流し",  "3着流し",    "1-2着流し", "1-3着流し",
                                            "2-3着流し", "軸1頭流しマルチ", "軸2頭流しマルチ"};
        if (m >= 0 && m <= 10)
            name = names[m];
        break;
    }
    default:
        break;
    }
    return name ? QString::fromUtf8(name) : QString();
}

QString KaimeMaskToText(int betType, const QStringList &masks) {
    const QString separator = (betType == 6 || betType == 8) ? QStringLiteral(">") : QStringLiteral("-");
    QString text;
    for (qsizetype i = 0; i < masks.size() && i < 3; ++i) {
        const QString &mask = masks.at(i);
        QStringList numbers;
        // Position n stands for horse n + 1, so "01001" gives "2,5"; flags after the 18th are
        // ignored.
        for (qsizetype n = 0; n < mask.size() && n < 18; ++n) {
            if (mask.at(n) == QLatin1Char('1'))
                numbers.append(QString::number(n + 1));
        }
        const QString part = numbers.join(QLatin1Char(','));
        if (i == 0)
            text = part;
        else if (!part.isEmpty())
            text += separator + part;
    }
    return text;
}

QString MakeKaimeText(int betType, const QString &method, const QStringList &masks, int multi) {
    QString text = GetKakeshikiName(betType) + QLatin1Char(' ') + GetHoshikiName(betType, method) +
                   QLatin1Char(' ') + KaimeMaskToText(betType, masks);
    if (multi == 1)
        text += QStringLiteral(" マルチ");
    return text;
}
