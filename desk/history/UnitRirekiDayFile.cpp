#include "desk/history/UnitRirekiDayFile.h"

#include "desk/history/ClassTekichuHantei.h"
#include "platform/AtomicSave.h"
#include "platform/Sjis.h"

#include <QFile>
#include <stdexcept>

namespace RirekiDayFile {

QList<QByteArray> ReadLines(const QString &path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    return lines;
}

QStringList JudgeDayFile(const QString &path, TTekichuHantei &hantei, QStringList *refusals) {
    const QList<QByteArray> lines = ReadLines(path);
    QStringList out;
    out.reserve(lines.size());
    if (refusals)
        refusals->clear();
    QByteArray bytes;
    bool changed = false;
    for (const QByteArray &raw : lines) {
        bool ok = false;
        const QString line = Sjis::Decode(raw, &ok);
        if (!ok) {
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
        if (judged == line) {
            bytes += raw + "\r\n";
            continue;
        }
        changed = true;
        bytes += Sjis::Encode(judged) + "\r\n";
    }
    if (changed) {
        QString error;
        if (!AtomicSave::Write(path, bytes, &error))
            throw std::runtime_error(error.toStdString());
    }
    return out;
}

} // namespace RirekiDayFile
