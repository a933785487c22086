/*
 * Works out what a bet code costs: Charge picks the code's format by length alone, counts the
 * combinations in its hexadecimal selection and multiplies them by the stake in its last four
 * digits. Total adds this up over a list, charging repeated codes each time. Malformed digits lead
 * to a zero charge instead of an error.
 */
#include "tools/ipat-site/SiteCharge.h"

#include "data/ClassKaimeCube.h"
#include "data/UnitMoney.h"

#include <stdexcept>

namespace SiteCharge {

namespace {

constexpr int kIpatCodeLength = 27;
constexpr int kWin5CodeLength = 35;

qint64 IpatCombinations(const QString &code) {
    // Fourteen digits give 56 bits: three masks of 18, bit 54, which is not read, and the multi
    // flag in bit 55. The size check also catches a bad digit, for which Bits returns an empty
    // string.
    const QString bits = Bits(code.mid(9, 14));
    if (bits.size() != 56)
        return 0;
    const int betType = code.at(8).digitValue();
    const QStringList masks = {bits.mid(0, 18), bits.mid(18, 18), bits.mid(36, 18)};
    TKaimeCube cube;
    cube.TenkaiKaime(betType, code.mid(7, 1), masks, bits.at(55) == QLatin1Char('1') ? 1 : 0);
    return cube.ChargedCount();
}

qint64 Win5Combinations(const QString &code) {
    const QString bits = Bits(code.mid(6, 25));
    if (bits.size() != 100)
        return 0;
    qint64 combinations = 1;
    // Five races of 18 flags use 90 of the 100 bits; the rest are ignored. Choices of 2, 1, 3, 1
    // and 1 horses give 6, and a race without a horse makes the product 0.
    for (int race = 0; race < 5; ++race)
        combinations = CheckedMul(combinations, bits.mid(race * 18, 18).count(QLatin1Char('1')));
    return combinations;
}

} // namespace

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// "000A" is 10 units, so 1000 yen; "00G3" gives 0.
qint64 StakeYen(const QString &code) {
    qint64 units = 0;
    for (QChar c : code.right(4)) {
        const int h = HexDigit(c);
        if (h < 0)
            return 0;
        units = units * 16 + h;
    }
    return units * 100;
}

QString Bits(const QString &hexDigits) {
    QString bits;
    bits.reserve(hexDigits.size() * 4);
    for (QChar c : hexDigits) {
        const int h = HexDigit(c);
        if (h < 0)
            return QString();
        // Runs from the high bit down, so "A" becomes "1010".
        for (int b = 3; b >= 0; --b)
            bits += (h >> b & 1) ? QLatin1Char('1') : QLatin1Char('0');
    }
    return bits;
}

TCharge Charge(const QString &code) {
    TCharge c;
    if (code.size() == kIpatCodeLength)
        c.combinations = IpatCombinations(code);
    else if (code.size() == kWin5CodeLength)
        c.combinations = Win5Combinations(code);
    else
        c.combinations = 1;
    // Six combinations at stake "0002" cost 1200 yen.
    c.yen = CheckedMul(StakeYen(code), c.combinations);
    return c;
}

TCharge Total(const QStringList &codes) {
    TCharge total;
    for (const QString &code : codes) {
        const TCharge c = Charge(code);
        total.combinations = CheckedAdd(total.combinations, c.combinations);
        total.yen = CheckedAdd(total.yen, c.yen);
    }
    return total;
}

} // namespace SiteCharge
