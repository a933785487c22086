#pragma once
// The bridge's WIN5 vote log: one comma-text record of 9 fields per WIN5 bet code that a
// result page listed, written to the vote log "ipatWin5<yymmddhhnnss>.log".
#include <QDate>
#include <QString>

class TIpatLog;

// "TOLVAWIN5LOG001", or with both automatic-run ids non-zero in automatic mode
// "TOLVAWIN5LOG001_" + id1 (6 digits) + "_" + id2 (3 digits).
QString Win5VoteLogTag(bool autoMode, int id1, int id2);

// The 25 hexadecimal digits of a WIN5 selection into its 90 flags; false (flags empty)
// when a digit is not hexadecimal.
bool ConvertWin5Code(const QString &hex, QString &flags);

// One record as comma text. weekday ("1" Sunday to "7" Saturday) gives the race date (the
// first day from today on with that weekday). Throws std::invalid_argument for a code that
// is not 35 characters or a stake that is not hexadecimal; a selection that is not
// hexadecimal leaves the flags empty and writes "コード変換時に例外発生 …… " to log.
QString MakeWin5TohyoLogRecord(const QString &code, const QString &receiptNo, const QString &receiptTime,
                               const QString &inetId, const QDate &today, int weekday, const QString &tag, TIpatLog &log);

// The file name prefix of the WIN5 vote logs.
inline QString Win5VoteLogPrefix() { return QStringLiteral("ipatWin5"); }
