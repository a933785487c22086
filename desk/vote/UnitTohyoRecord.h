#pragma once
// The two bet lines in which one bet travels from the bet navigator to a voting path: the
// 72-character TohyoRecord of a JRA bet (handed to the betting bridge) and the 90-character
// RakutenTohyoRecord of a local-racing bet (handed to NV-Link's vote). Every character is an
// ASCII digit; there are no separators. The builders are pure: they give a line of exactly
// its length or refuse, so a batch of joined lines can never shift.
#include <QDate>
#include <QString>
#include <optional>

// One bet as the navigator's row and race copy give it.
struct TTohyoBet {
    QDate RaceDate;
    QString JyoCD;     // racecourse code, two digits as the navigator copied it
    int RaceNum = 0;   // 1..99
    int Kakeshiki = 0; // bet type 1..8
    int Umaban1 = 0;   // first, second and third number; 0 where unused
    int Umaban2 = 0;
    int Umaban3 = 0;
    int Units = 0;     // stake in units of 100 yen, 1..99999
};

// 18 characters "0", with "1" at position number for 1..18; any other number gives all "0".
QString GetUmabanFlagJRA(int number);
// 24 characters "0", with "1" at position number for 1..16 only; any other number (17 to
// 24 included) gives all "0".
QString GetUmabanFlagNAR(int number);

// "0", race date "MMdd", racecourse, race "%.2d", method "0", bet type, three 18-character
// flag strings, stake units "%.5d", "0", multi flag "0". Refused (nullopt) for an invalid
// date, a racecourse code that is not two digits, a race outside 1..99, a bet type outside
// 1..8, or a stake outside 1..99999 units (100,000 units would make a longer line).
std::optional<QString> TohyoRecord(const TTohyoBet &bet);
// "0", race date "MMdd", racecourse, race "%.2d", bet type in the Rakuten numbering, method
// "0", three 24-character flag strings, stake units "%.5d", "0", multi flag "0". Refused on
// the same grounds, and for a bet type the Rakuten numbering does not know.
std::optional<QString> RakutenTohyoRecord(const TTohyoBet &bet);

// The stake units of a bet line of either length (positions 66-70 or 84-88); -1 for a line
// of another length or with a stake that is not five digits.
int TohyoRecordUnits(const QString &line);
