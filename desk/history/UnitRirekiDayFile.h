#pragma once
// Reading and judging a betting-history day file as a whole.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/RegularFile.h"

#include <stdexcept>

class TTekichuHantei;

namespace RirekiDayFile {

// The largest vote log or day file that is read: a log holds the bets written in one
// second and a day file one day's bets of one service, a few hundred bytes each, so no
// real file comes near it; anything larger is not ours.
constexpr qint64 kFileLimit = qint64(64) * 1024 * 1024;

// A file that is not read as it stands: not a regular file (a link, a pipe, a device),
// larger than kFileLimit, or refused by the system. Why() says so in words for the user.
class TUnreadableFile : public std::runtime_error {
public:
    TUnreadableFile(const QString &path, const QString &why);
    const QString &Why() const { return why_; }

private:
    QString why_;
};

// Why a read of a history file (capped at limit bytes) did not give its bytes, in words for
// the user.
QString Why(RegularFile::Read result, const QString &reason, qint64 limit = kFileLimit);

// The lines of a file (CP932 bytes, without their CR LF; an empty last line left out),
// read as a regular file of at most kFileLimit bytes (no link followed, no pipe waited
// on). A missing file gives no line; any other file that cannot be read so throws
// TUnreadableFile.
QList<QByteArray> ReadLines(const QString &path);

// Judges every line of a day file with the judging run's object and, unless the file
// already holds exactly the bytes it would be given, replaces it atomically (CP932, CR LF).
// A line that is not valid CP932 is kept as it is. Returns the lines as they now stand
// (decoded), and in *refusals, line for line, why a line cannot be totalled as it stands
// (empty for a sound one; see TTekichuHantei::HanteiTekichu). Throws std::runtime_error when the file cannot be read
// (TUnreadableFile) or written; the file is then unchanged.
QStringList JudgeDayFile(const QString &path, TTekichuHantei &hantei, QStringList *refusals = nullptr);

} // namespace RirekiDayFile
