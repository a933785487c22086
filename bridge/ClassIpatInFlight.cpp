#include "bridge/ClassIpatInFlight.h"

#include "platform/AppPaths.h"
#include "platform/AtomicSave.h"
#include "platform/CommaText.h"
#include "platform/FileWrite.h"
#include "platform/Sjis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace IpatInFlight {
namespace {

const QString kTag = QStringLiteral("TOLVASENDING001");
const QByteArray kNotedTag = "TOLVALOGGING001";

// The record's head (its first line and its codes) and, when present, where its vote-log
// part begins; false when the file cannot be read or its first line is not a record's.
bool ReadHead(const QString &path, QByteArray *head, qsizetype *notedAt, QByteArray *all) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *all = f.readAll();
    const qsizetype firstEnd = all->indexOf("\r\n");
    if (firstEnd < 0)
        return false;
    const QStringList fields = CommaText::Split(Sjis::DecodeLossy(all->left(firstEnd)));
    bool ok = false;
    const int codes = fields.value(5).toInt(&ok);
    if (fields.size() < 6 || fields.at(0) != kTag || !ok || codes < 0)
        return false;
    qsizetype end = firstEnd + 2;
    for (int i = 0; i < codes; ++i) {
        const qsizetype next = all->indexOf("\r\n", end);
        if (next < 0)
            return false;
        end = next + 2;
    }
    *head = all->left(end);
    *notedAt = all->mid(end, kNotedTag.size() + 1) == kNotedTag + ',' ? end : -1;
    return true;
}

} // namespace

QString Folder() { return AppPaths::Path(QStringLiteral("IpatLog")); }

QString Write(const QString &folder, const QString &kind, const QString &sendPath, int amount, const QStringList &codes,
              const QDateTime &now, QString *error) {
    QStringList lines{CommaText::Join({kTag, kind, now.toString(QStringLiteral("yyyyMMddHHmmss")), sendPath,
                                       QString::number(amount), QString::number(codes.size())})};
    lines += codes;
    const QByteArray bytes = Sjis::EncodeLossy(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const QString stem = folder + QStringLiteral("/sending-") + now.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    QString path;
    for (int n = 1;; ++n) {
        path = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".jnl");
        if (!QFileInfo::exists(path))
            break;
    }
    if (!AtomicSave::Write(path, bytes, error))
        return QString();
    return path;
}

bool Note(const QString &path, const TNoted &noted, QString *error) {
    QByteArray head, all;
    qsizetype notedAt = -1;
    if (!ReadHead(path, &head, &notedAt, &all)) {
        if (error)
            *error = path + QStringLiteral(": the record cannot be read");
        return false;
    }
    const QString line = CommaText::Join({QString::fromLatin1(kNotedTag), noted.voteLog, QString::number(noted.offset),
                                          QString::number(noted.bytes.size()),
                                          noted.keepOpen ? QStringLiteral("OPEN") : QStringLiteral("DONE")});
    return AtomicSave::Write(path, head + Sjis::EncodeLossy(line) + "\r\n" + noted.bytes, error);
}

bool Unnote(const QString &path, QString *error) {
    QByteArray head, all;
    qsizetype notedAt = -1;
    if (!ReadHead(path, &head, &notedAt, &all)) {
        if (error)
            *error = path + QStringLiteral(": the record cannot be read");
        return false;
    }
    return notedAt < 0 || AtomicSave::Write(path, head, error);
}

bool ReadNoted(const QString &path, TNoted *noted) {
    QByteArray head, all;
    qsizetype notedAt = -1;
    if (!ReadHead(path, &head, &notedAt, &all) || notedAt < 0)
        return false;
    const qsizetype lineEnd = all.indexOf("\r\n", notedAt);
    if (lineEnd < 0)
        return false;
    const QStringList f = CommaText::Split(Sjis::DecodeLossy(all.mid(notedAt, lineEnd - notedAt)));
    bool okOffset = false, okSize = false;
    const qint64 offset = f.value(2).toLongLong(&okOffset);
    const qint64 size = f.value(3).toLongLong(&okSize);
    const QString name = f.value(1);
    // A plain name in the vote-log folder, and exactly the bytes announced.
    const QString open = f.value(4);
    if (f.size() != 5 || !okOffset || !okSize || offset < -1 || size <= 0 || name.isEmpty() ||
        (open != QLatin1String("OPEN") && open != QLatin1String("DONE")) ||
        name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) || all.size() - (lineEnd + 2) != size)
        return false;
    noted->voteLog = name;
    noted->offset = offset;
    noted->bytes = all.mid(lineEnd + 2);
    noted->keepOpen = open == QLatin1String("OPEN");
    return true;
}

bool Settle(const QString &path, QString *error) {
    QString reason;
    if (FileWrite::Remove(path, &reason))
        return true;
    if (error)
        *error = path + QStringLiteral(": ") + reason;
    return false;
}

QStringList Leftovers(const QString &folder) {
    QStringList out;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("sending-*.jnl")}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        out.append(folder + QLatin1Char('/') + name);
    return out;
}

QString LeftoverLine(const QString &path) {
    QString head;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        head = Sjis::DecodeLossy(f.readLine()).trimmed();
    const QStringList fields = CommaText::Split(head);
    QString what;
    if (fields.size() >= 6 && fields.at(0) == kTag)
        what = QStringLiteral("（%1 %2 %3円 %4件 %5）").arg(fields.at(1), fields.at(2), fields.at(4), fields.at(5), fields.at(3));
    else
        what = QStringLiteral("（内容を読めません）");
    return QStringLiteral("送信後の結果が確認されていない投票があります：") + QFileInfo(path).fileName() + what
           + QStringLiteral(" ＩＰＡＴ照会メニューで投票内容を必ずご確認下さい。");
}

} // namespace IpatInFlight
