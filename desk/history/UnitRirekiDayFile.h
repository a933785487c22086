#pragma once
// Reading and judging a betting-history day file as a whole.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TTekichuHantei;

namespace RirekiDayFile {

// The lines of a file (CP932 bytes, without their CR LF; an empty last line left out).
// A missing file gives no line; an unreadable one throws std::runtime_error.
QList<QByteArray> ReadLines(const QString &path);

// Judges every line of a day file with the judging run's object and, when any line
// changed, replaces the file atomically (CP932, CR LF). A line that is not valid CP932 is
// kept as it is. Returns the lines as they now stand (decoded), and in *refusals, line for
// line, why a line cannot be totalled as it stands (empty for a sound one; see
// TTekichuHantei::HanteiTekichu). Throws std::runtime_error when the file cannot be read or
// written; the file is then unchanged.
QStringList JudgeDayFile(const QString &path, TTekichuHantei &hantei, QStringList *refusals = nullptr);

} // namespace RirekiDayFile
