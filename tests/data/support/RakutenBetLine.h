#pragma once
// A 90-character Rakuten bet line that the component stand-in places: a trio bet of horses 3
// and 12 at racecourse 44, race 11, with a stake in units of 100 yen.
#include <QByteArray>
#include <QString>

namespace TestSupport {

inline QString RakutenBetLine(int stake) {
    QByteArray line = QByteArray("0") + "0602" + "44" + "11" + "7" + "0";
    line += QByteArray("001") + QByteArray(21, '0');
    line += QByteArray(11, '0') + "1" + QByteArray(12, '0');
    line += QByteArray(24, '0');
    line += QByteArray::number(stake).rightJustified(5, '0') + "00";
    return QString::fromLatin1(line);
}

} // namespace TestSupport
