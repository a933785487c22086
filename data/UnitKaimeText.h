#pragma once
// Names and display texts of a placed bet: the method names per bet type, the
// combination text of three horse-number flag strings and the whole bet text (the vote and
// the betting history both show bets with them).
#include <QString>
#include <QStringList>

// A method character as a number: a digit gives its value, any other character c gives
// the character code of c minus 55 ("A" is 10); an empty text gives 255 (no method).
int HoshikiCodeToInt(const QString &code);

// The method's name for the bet type; empty for method "0", for types 1 and 2 and for
// any type and method without a name.
QString GetHoshikiName(int betType, const QString &method);

// For each flag string in order, the chosen numbers ascending joined by ","; the parts
// joined by ">" for types 6 and 8, else "-". The first part always starts the text;
// the second and third only when not empty.
QString KaimeMaskToText(int betType, const QStringList &masks);

// Type name, " ", method name, " ", combination text, and " マルチ" when multi is 1.
QString MakeKaimeText(int betType, const QString &method, const QStringList &masks, int multi);
