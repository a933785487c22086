#pragma once
// The bridge's vote log: one comma-text record per bet that a result page listed, built
// from the site's 27-character bet code, written to the vote log "ipat<yymmddhhnnss>.log"
// of the vote-log folder (VoteLogNames) through the page's in-flight record
// (IpatInFlight::LogPage).
#include <QDate>
#include <QString>
#include <QStringList>

class TIpatLog;

// The value of one hexadecimal digit (either case); -1 for any other character.
int HexDigit(QChar c);

// A hexadecimal number; throws std::invalid_argument ("'<text>' is not a hexadecimal
// number") for any other character.
int HexNumber(const QString &text);

// The first day from today on (at most six days on) whose weekday digit ("1" Sunday to
// "7" Saturday) is weekday; today + 6 when none is.
QDate GetKaisaiDate(int weekday, const QDate &today);

// The 14 hexadecimal digits of a selection into the 54 flags and the multi flag; false
// (both empty) when a digit is not hexadecimal.
bool ConvertCode(const QString &hex, QString &flags, QString &multi);

// The record's tag: "VEDEVADE001", or with both automatic-run ids non-zero in automatic
// mode "VEDEVADE001_" + id1 (6 digits) + "_" + id2 (3 digits).
QString VoteLogTag(bool autoMode, int id1, int id2);

// One vote-log record as comma text; throws std::invalid_argument for a code that is not
// 27 characters. A selection that is not hexadecimal leaves the flag fields empty and
// writes "コード変換時に例外発生 …… " to log.
QString MakeTohyoLogRecord(const QString &code, const QString &receiptNo, const QString &receiptTime,
                           const QString &inetId, const QDate &today, const QString &tag, TIpatLog &log);

// The records as they go into a vote log (Shift-JIS, CR LF).
QByteArray VoteLogBytes(const QStringList &records);
