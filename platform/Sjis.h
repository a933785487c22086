#pragma once
// The one CP932 (Shift-JIS) codec of the program. Record bytes stay bytes; decode only
// for the screen, the log and settings.
#include <QByteArray>
#include <QString>

namespace Sjis {

// Strict: *ok is false (and the result empty) when a character has no CP932 form.
QByteArray Encode(const QString &text, bool *ok = nullptr);
// Lossy: characters without a CP932 form become "？". For logs and screens.
QByteArray EncodeLossy(const QString &text);

// Strict: *ok is false (and the result empty) on a byte sequence that is not CP932.
QString Decode(const QByteArray &bytes, bool *ok = nullptr);
// Lossy: undecodable bytes become "？".
QString DecodeLossy(const QByteArray &bytes);

// True for a byte that starts a double-byte character.
bool IsLeadByte(unsigned char c);

// Unicode look-alikes mapped to the code points CP932 has (wave dash, minus, ...).
QString MapLookAlikes(const QString &text);

} // namespace Sjis
