#pragma once
// The comma text of the platform's string list, the one codec for vote logs and
// account values. Writing: items joined by ",", an item holding a blank, a control
// character, a comma or a double quote is enclosed in double quotes with inner quotes
// doubled (a single empty item is written as ""). Reading: quoted items as above, and
// unquoted items end at a comma or at any blank or control character.
#include <QString>
#include <QStringList>

namespace CommaText {

QString Join(const QStringList &items);
QStringList Split(const QString &text);

} // namespace CommaText
