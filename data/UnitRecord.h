#pragma once
// JV-Data records as the program reads them: fixed-length CP932 lines (CR LF counted in
// the length), fields addressed by 1-based byte position. Fields stay bytes.
#include <QByteArray>
#include <QByteArrayView>

namespace JVRecord {

// Record lengths in bytes, CR LF included.
constexpr int kLengthRA = 1272;
constexpr int kLengthSE = 555;
constexpr int kLengthHR = 719;
constexpr int kLengthKS = 4173;
constexpr int kLengthCH = 3862;
constexpr int kLengthO1 = 962;
constexpr int kLengthO2 = 2042;
constexpr int kLengthO3 = 2654;
constexpr int kLengthO4 = 4031;
constexpr int kLengthO5 = 12293;
constexpr int kLengthO6 = 83285;
constexpr int kLengthWF = 7215;
constexpr int kLengthNK = 5529;
constexpr int kLengthNC = 5098;
constexpr int kLengthUM = 1577;

// The fixed length of a record type ("RA", "O6", ...); 0 for types of any length
// ("WE", "AV", "WH", "JC", "TC", "OA") and for unknown types.
int RecordLength(const QByteArray &type);

// Bytes pos..pos+len-1 (1-based); the part beyond the end of rec is left out.
QByteArray Field(const QByteArray &rec, int pos, int len);

// A field read as a whole number: leading blanks skipped, an optional sign, digits to the
// end of the field; anything else gives def.
int FieldInt(const QByteArray &rec, int pos, int len, int def = 0);
// The same for a text already cut out.
int ToInt(QByteArrayView text, int def = 0);
// A field of hexadecimal digits (heavy-breed weights); def when not hexadecimal.
int FieldHex(const QByteArray &rec, int pos, int len, int def = 0);

inline QByteArray RecordType(const QByteArray &rec) { return Field(rec, 1, 2); }
inline char DataKind(const QByteArray &rec) { return rec.size() >= 3 ? rec.at(2) : ' '; }
inline QByteArray CreateDate(const QByteArray &rec) { return Field(rec, 4, 8); }

// Race key: year + month-day + racecourse + race number (12-15, 16-19, 20-21, 26-27).
QByteArray RaceKey(const QByteArray &rec);
// Runner key: the race key followed by the horse number (29-30).
QByteArray RunnerKey(const QByteArray &rec);
// Jockey or trainer code (12-16).
inline QByteArray PersonKey(const QByteArray &rec) { return Field(rec, 12, 5); }
// The ten-character code of "UM" records (12-21).
inline QByteArray UMKey(const QByteArray &rec) { return Field(rec, 12, 10); }
// Racecourse code (20-21) and race number (26-27).
inline QByteArray Course(const QByteArray &rec) { return Field(rec, 20, 2); }
inline QByteArray RaceNumber(const QByteArray &rec) { return Field(rec, 26, 2); }
// Race date "yyyymmdd" (12-19).
inline QByteArray RaceDate(const QByteArray &rec) { return Field(rec, 12, 8); }

// Where the key of a record file's records lies: up to three parts (1-based position and
// length) put one after another. RA: 12-21 and 26-27 (year, month-day, racecourse, race
// number; 12 bytes); SE: those and 29-30 (horse number; 14); KS/CH/NK/NC: 12-16 (5); UM:
// 12-21 (10). A type without a record file has no parts.
struct TKeyPart {
    int pos;
    int len;
};
struct TKeyLayout {
    TKeyPart parts[3] = {};
    int count = 0;
    int length = 0; // bytes of the whole key
};
TKeyLayout KeyLayout(const QByteArray &type);

// The key of a record of a record file (the parts of KeyLayout; a part beyond the end of a
// short record is left out).
QByteArray KeyOf(const QByteArray &type, const QByteArray &rec);

// True when both bytes are ASCII digits.
bool IsTwoDigits(const QByteArray &field);

} // namespace JVRecord
