#pragma once
// What the stand-in site charges for a bet as the service does: the stake of a bet code
// times the single combinations the code stands for. A 27-character IPAT code is expanded
// by the program's own combination routine (TKaimeCube), so that the site's totals and the
// betting history count the same combinations; a 35-character WIN5 code stands for the
// product of the horses chosen in its five races.
#include <QString>
#include <QStringList>

namespace SiteCharge {

// The value of one hexadecimal digit (either case); -1 for any other character.
int HexDigit(QChar c);

// The stake of a code in yen: its last four hexadecimal digits in 100-yen units (0 when
// one of them is not hexadecimal).
qint64 StakeYen(const QString &code);

// The hexadecimal digits as flags, "1" or "0" per bit, most significant first; empty when
// a digit is not hexadecimal.
QString Bits(const QString &hexDigits);

struct TCharge {
    qint64 combinations = 0;
    qint64 yen = 0; // the stake times the combinations
};

// The charge of one code. An IPAT code: bet type (position 9), method (8), the 54 flags and
// the multi flag of positions 10-23, as the history expands them; a WIN5 code: the product
// of the five races' chosen horses (positions 7-31). A code of another length stands for
// one combination; a selection that is not hexadecimal for none.
TCharge Charge(const QString &code);

// The sum over the codes; throws std::overflow_error past qint64.
TCharge Total(const QStringList &codes);

} // namespace SiteCharge
