#include "bridge/ClassIpatInFlight.h"

#include "platform/AppPaths.h"
#include "platform/AtomicSave.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace IpatInFlight {
namespace {

const QString kTag = QStringLiteral("TOLVASENDING001");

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

bool Settle(const QString &path, QString *error) {
    QFile f(path);
    if (!f.exists() || f.remove())
        return true;
    if (error)
        *error = path + QStringLiteral(": ") + f.errorString();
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
