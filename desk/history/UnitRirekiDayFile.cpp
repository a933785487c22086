/*
 * Reads a history file whole, cuts it into lines and, for a day file, has the decodable lines
 * judged and the outcome stored back. JudgeDayFile builds two results side by side: the decoded
 * lines it returns and the CP932 bytes the file should hold. It writes only when those bytes
 * differ from the ones read. A missing file passes through as empty, so none is created for it.
 */
#include "desk/history/UnitRirekiDayFile.h"

#include "desk/history/ClassTekichuHantei.h"
#include "platform/AtomicSave.h"
#include "platform/Sjis.h"

#include <stdexcept>

namespace RirekiDayFile {

// what() carries the path and the reason together, while Why() gives the reason alone.
TUnreadableFile::TUnreadableFile(const QString &path, const QString &why)
    : std::runtime_error(QStringLiteral("%1: %2").arg(path, why).toStdString()), why_(why) {}

QString Why(RegularFile::Read result, const QString &reason, qint64 limit) {
    switch (result) {
    case RegularFile::Read::Ok:
        return {};
    case RegularFile::Read::Missing:
        return QStringLiteral("ファイルがありません");
    case RegularFile::Read::NotRegular:
        return QStringLiteral("通常のファイルではありません（リンク・パイプ・デバイスなど）");
    case RegularFile::Read::TooLarge:
        return QStringLiteral("%1MBを超える大きさです").arg(limit / (1024 * 1024));
    case RegularFile::Read::Failed:
        break;
    }
    return QStringLiteral("読み込めません（%1）").arg(reason);
}

namespace {

// The bytes of a file read as ReadLines reads it; empty for a missing file.
QByteArray ReadBytes(const QString &path) {
    QByteArray bytes;
    QString reason;
    const RegularFile::Read read = RegularFile::ReadAll(path, kFileLimit, &bytes, &reason);
    if (read == RegularFile::Read::Missing)
        return {};
    if (read != RegularFile::Read::Ok)
        throw TUnreadableFile(path, RirekiDayFile::Why(read, reason));
    return bytes;
}

QList<QByteArray> SplitLines(const QByteArray &bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    // Bytes ending in a line feed split into one extra empty piece: "a\r\nb\r\n" gives "a\r",
    // "b\r" and "". Only that last piece goes; blank lines further up stay and keep their place.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    return lines;
}

} // namespace

QList<QByteArray> ReadLines(const QString &path) { return SplitLines(ReadBytes(path)); }

QStringList JudgeDayFile(const QString &path, TTekichuHantei &hantei, QStringList *refusals) {
    const QByteArray stored = ReadBytes(path);
    const QList<QByteArray> lines = SplitLines(stored);
    QStringList out;
    out.reserve(lines.size());
    if (refusals)
        refusals->clear();
    QByteArray bytes;
    bytes.reserve(stored.size() + stored.size() / 4);
    for (const QByteArray &raw : lines) {
        bool ok = false;
        const QString line = Sjis::Decode(raw, &ok);
        if (!ok) {
            // The lossy text goes only to the caller; the file gets the raw bytes back, so nothing
            // in it is lost.
            out.append(Sjis::DecodeLossy(raw));
            if (refusals)
                refusals->append(QStringLiteral("Shift-JISとして読めない行です"));
            bytes += raw + "\r\n";
            continue;
        }
        QString refusal;
        const QString judged = hantei.HanteiTekichu(line, &refusal);
        out.append(judged);
        if (refusals)
            refusals->append(refusal);
        // An unchanged line reuses its raw bytes, because CP932 has characters with more than one
        // code and encoding again could alter them.
        if (judged == line)
            bytes += raw + "\r\n";
        else
            bytes += Sjis::Encode(judged) + "\r\n";
    }
    // A file that already holds what would be written is left alone.
    if (bytes != stored) {
        QString error;
        if (!AtomicSave::Write(path, bytes, &error))
            throw std::runtime_error(error.toStdString());
    }
    return out;
}

} // namespace RirekiDayFile
