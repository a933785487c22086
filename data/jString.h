#pragma once
// Trimming of Shift-JIS (CP932) text as it is stored in the records: the text is walked
// one character (one or two bytes) at a time, so that the full-width blank counts as a
// blank and the trail byte of a double-byte character is never taken for one.
#include <QByteArray>

// The byte length of the character that starts at pos: 2 for a lead byte followed by a
// byte that is not zero, else 1 (a final lead byte stands alone).
int JCharLength(const QByteArray &text, qsizetype pos);

// True for a blank character code: control characters and the ASCII blank (<= $20),
// $7F, and the full-width blank $8140.
bool IsJBlank(int code);

// The text without leading and trailing blanks; blanks inside are kept.
QByteArray JTrim(const QByteArray &text);
