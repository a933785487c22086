#pragma once
// Code tables: the codes of the JV-Data records (and of the local-racing records that share
// their code lists) turned into the texts the windows show, and the bet-type and method
// codes converted between the program's numbering and that of the Rakuten bet line.
// Pure functions of their arguments.
//
// A code given as text is read as a whole number first (leading blanks and a sign allowed,
// JVRecord::ToInt); a text that is not a whole number reads as 0. Text codes accept a
// QString, a QByteArray record field or a literal alike.
#include <QAnyStringView>
#include <QString>

// Racecourses: full name and short name (at most two characters); "？？" for unknown codes.
QString GetJomei(QAnyStringView code);
QString GetJomeiRyaku(QAnyStringView code);
// True for the ban'ei courses 81 to 84.
bool IsBanei(QAnyStringView code);

// Tracks: the track text (empty when unknown); the track kind 1 turf, 2 dirt, 3 jump,
// 4 ban'ei, 0 other (sand included); turf-or-dirt 1 / 2 / 0 (jump counts as turf).
QString GetTrackName(int code);
int GetTrackKind(int code);
int GetShibaDirtKind(int code);
// The turf value for a turf track, the dirt value for a dirt track, else 0.
int SelectByShibaDirt(int trackCode, int turfValue, int dirtValue);

// Sex text ("牡", "牝", "ｾﾝ"; empty when unknown) and sex followed by age ("牡3");
// an age of 0 gives the sex text alone.
QString GetSeibetsuName(int code);
QString GetSeireiText(int sexCode, int age);

// Bet-type name of the program's bet types 1 to 8; empty otherwise.
QString GetKakeshikiName(int code);

// Race condition: short form ("%4d" of code x 100 for 1-699, "新馬", "未出", "未勝",
// "OPEN", else four blanks) and full form (empty when unknown).
QString GetJokenShortName(int code);
QString GetJokenName(int code);

// Weather and going; one full-width blank "　" when unknown.
QString GetTenkoName(int code);
QString GetBabaName(int code);
// Abnormality; the two-word texts hold CR LF between the words (two-line grid cells).
QString GetIjoKubunName(int code);
// Coat colour, grade (code trimmed first), weight rule; empty when unknown.
QString GetKeiroName(QAnyStringView code);
QString GetGradeName(QAnyStringView code);
QString GetJuryoShubetsuName(int code);
// Horse mark: 0 gives empty, an unlisted code "？".
QString GetUmaKigoName(QAnyStringView code);
// Race kind (number) and race symbol (three characters compared as text); empty when unknown.
QString GetKyosoShubetsuName(QAnyStringView code);
QString GetKyosoKigoName(QAnyStringView code);

// Program bet type "1".."8" -> Rakuten bet-type code; a code the Rakuten numbering does not
// know gives an empty text.
QString ConvKakeshikiToTohyo(QAnyStringView kakeshiki);
// Rakuten bet-type code -> program bet type (the inverse); unknown codes give an empty text.
QString ConvKakeshikiFromTohyo(QAnyStringView tohyo);
// Rakuten method code -> program method code: "1"->"3", "2"->"4", "3"/"4"->"2", "9"->"1";
// every other code is returned unchanged.
QString ConvHoshikiFromTohyo(QAnyStringView tohyo);
// The 72-character selection of a Rakuten bet line (three 24-character masks) -> the first 18
// characters of each mask joined into 54 characters: in the order one, two, three for method
// codes 0-2 and 6-8, one, three, two for 3-5. Any other method (a non-number included) and a
// selection shorter than 66 characters give an empty text.
QString ConvKaimeMaskFromTohyo(QAnyStringView hoshiki, QAnyStringView selection);
// Sort key of a bet type: 4 and 5 swapped (ワイド rows before 馬連 rows), others unchanged.
int ConvKakeshikiOrder(int kakeshiki);
