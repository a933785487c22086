#include "desk/vote/ClassTohyoLog.h"

#include "data/UnitCodeTables.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <unistd.h>

namespace {

constexpr int kJraLength = 72;
constexpr int kNarLength = 90;

QString Text(const QDateTime &t, const char *format) { return QLocale::c().toString(t, QLatin1String(format)); }

// Fields 0 to 5 and 13, 14: what both writers share.
QStringList Head(const char *tag, const QDate &raceDate, const QDateTime &now) {
    return {QLatin1String(tag),
            Text(now, "yyyyMMdd"),
            QStringLiteral("0000"),
            Text(now, "HH:mm"),
            QStringLiteral("00"),
            QLocale::c().toString(raceDate, QStringLiteral("yyyyMMdd"))};
}

} // namespace

namespace TohyoLog {

QString Folder(const QString &appDir) { return appDir + QStringLiteral("/TohyoLog"); }

QString FileName(bool ipat, const QDateTime &now) {
    return QLatin1String(ipat ? "ipat" : "nar") + Text(now, "yyMMddHHmmss") + QStringLiteral(".log");
}

QString MaskedId(const QString &id) { return id.left(3) + QStringLiteral("*****"); }

QStringList ChuoFields(const QString &line, const QDate &raceDate, const QString &accountId, int slot,
                       const QDateTime &now) {
    if (line.size() != kJraLength)
        return {};
    QStringList f = Head("VEDEVADE001", raceDate, now);
    f << line.mid(5, 2) << line.mid(7, 2) << line.mid(10, 1) << line.mid(9, 1) << line.mid(11, 54)
      << line.mid(71, 1) << line.mid(65, 5) << MaskedId(accountId) << QString::number(slot);
    return f;
}

QStringList ChihoFields(const QString &line, const QDate &raceDate, const QString &accountId, int slot,
                        const QDateTime &now) {
    if (line.size() != kNarLength)
        return {};
    const QString hoshiki = ConvHoshikiFromTohyo(line.mid(10, 1));
    QStringList f = Head("SIRKALOG001", raceDate, now);
    f << line.mid(5, 2) << line.mid(7, 2) << ConvKakeshikiFromTohyo(line.mid(9, 1)) << hoshiki
      << ConvKaimeMaskFromTohyo(hoshiki, line.mid(11, 72)) << line.mid(89, 1) << line.mid(83, 5)
      << MaskedId(accountId) << QString::number(slot);
    return f;
}

bool AppendToDisk(const QString &path, const QByteArray &bytes, QString *error) {
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create the folder"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(file.errorString());
    // A write that fails half-way is cut back, so that trying again cannot double a line.
    const qint64 before = file.size();
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        const QString reason = file.errorString();
        file.resize(before);
        return fail(reason.isEmpty() ? QStringLiteral("not written to the disk") : reason);
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return true;
}

} // namespace TohyoLog

TTohyoLogWriter::TTohyoLogWriter(QString folder, AppendFunction append)
    : folder_(std::move(folder)), append_(append ? std::move(append) : AppendFunction(&TohyoLog::AppendToDisk)) {}

int TTohyoLogWriter::UnwrittenCount() const {
    int n = 0;
    for (const Unwritten &u : unwritten_)
        n += int(u.Records.size());
    return n;
}

bool TTohyoLogWriter::Write(bool ipat, const QStringList &records, const QDateTime &now, QString *error) {
    if (!records.isEmpty())
        unwritten_.append({ipat, records});
    // Each service's records go to its own file; what is left over stays in order.
    QList<Unwritten> left;
    bool ok = true;
    for (const Unwritten &u : std::as_const(unwritten_)) {
        QByteArray bytes;
        for (const QString &record : u.Records)
            bytes += Sjis::EncodeLossy(record) + "\r\n";
        const QString path = folder_ + QLatin1Char('/') + TohyoLog::FileName(u.Ipat, now);
        QString reason;
        if (append_(path, bytes, &reason) || append_(path, bytes, &reason))
            continue;
        ok = false;
        if (error)
            *error = reason;
        left.append(u);
    }
    unwritten_ = left;
    return ok;
}
