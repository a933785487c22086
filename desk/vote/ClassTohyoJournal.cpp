#include "desk/vote/ClassTohyoJournal.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/UnitCodeTables.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/AtomicSave.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace {

const char *const kTag = "HANAREIPENDING001";
constexpr int kLeftoverCode = -900;

QString Stamp(const QDateTime &t, const char *format) { return QLocale::c().toString(t, QLatin1String(format)); }

} // namespace

namespace TohyoJournal {

QString Write(const QString &folder, bool ipat, const QDate &raceDate, int batch, const QStringList &lines,
              const QDateTime &now, QString *error) {
    if (lines.isEmpty()) {
        if (error)
            *error = QStringLiteral("no bet line");
        return {};
    }
    const QString first = lines.first();
    const QStringList head = {QLatin1String(kTag),
                              QLatin1String(ipat ? "IPAT" : "NAR"),
                              Stamp(now, "yyyyMMddHHmmss"),
                              QLocale::c().toString(raceDate, QStringLiteral("yyyyMMdd")),
                              first.mid(5, 2),
                              first.mid(7, 2),
                              QString::number(batch),
                              QString::number(lines.size())};
    QByteArray bytes = Sjis::EncodeLossy(CommaText::Join(head)) + "\r\n";
    for (const QString &line : lines)
        bytes += Sjis::EncodeLossy(line) + "\r\n";

    // A name of its own, even when a kept journal of the same second is there.
    const QString base = folder + QStringLiteral("/pending-") + Stamp(now, "yyMMddHHmmss");
    QString path;
    for (int n = batch;; ++n) {
        path = base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".jnl");
        if (!QFileInfo::exists(path))
            break;
    }
    if (!AtomicSave::Write(path, bytes, error))
        return {};
    return path;
}

bool Remove(const QString &path, QString *error) {
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

TTohyoJournalEntry Read(const QString &path) {
    TTohyoJournalEntry e;
    e.Path = path;
    e.Readable = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return e;
    QStringList rows = Sjis::DecodeLossy(file.readAll()).split(QStringLiteral("\r\n"));
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    if (rows.isEmpty())
        return e;
    const QStringList head = CommaText::Split(rows.takeFirst());
    if (head.size() < 8 || head.at(0) != QLatin1String(kTag))
        return e;
    e.Ipat = head.at(1) == QLatin1String("IPAT");
    e.Written = QLocale::c().toDateTime(head.at(2), QStringLiteral("yyyyMMddHHmmss"));
    e.RaceDate = QLocale::c().toDate(head.at(3), QStringLiteral("yyyyMMdd"));
    e.JyoCD = head.at(4);
    e.RaceNum = head.at(5).toInt();
    e.Batch = head.at(6).toInt();
    e.Lines = rows;
    e.Readable = true;
    return e;
}

QList<TTohyoJournalEntry> FindAll(const QString &folder) {
    QList<TTohyoJournalEntry> all;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("pending-*.jnl")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names)
        all.append(Read(dir.filePath(name)));
    return all;
}

QString ReportText(const TTohyoJournalEntry &e) {
    const QString file = QFileInfo(e.Path).fileName();
    if (!e.Readable)
        return QStringLiteral("結果の記録されていない投票の控え（%1）がありますが、読み取れません。\r\n"
                              "投票サービスの照会画面で購入内容を確認して下さい。")
            .arg(file);
    qint64 units = 0;
    for (const QString &line : e.Lines)
        units += std::max(0, TohyoRecordUnits(line));
    const QString service = e.Ipat ? QStringLiteral("IPAT（中央競馬）") : QStringLiteral("楽天競馬（地方競馬）");
    const QString inquiry = e.Ipat ? QStringLiteral("IPATの投票内容照会") : QStringLiteral("楽天競馬の投票履歴");
    return QStringLiteral("前回、結果を記録できなかった投票があります。\r\n"
                          "投票先：%1\r\n"
                          "レース：%2 %3 %4R\r\n"
                          "送信した買い目：%5点（合計%6円）\r\n"
                          "送信日時：%7\r\n"
                          "%8でこの買い目が購入されたかを確認して下さい。自動で再送信はしません。\r\n"
                          "控えのファイル：%9")
        .arg(service, QLocale::c().toString(e.RaceDate, QStringLiteral("yyyy/MM/dd")), GetJomei(e.JyoCD),
             QString::number(e.RaceNum), QString::number(e.Lines.size()), QString::number(units * 100),
             QLocale::c().toString(e.Written, QStringLiteral("yyyy/MM/dd HH:mm:ss")), inquiry, file);
}

int ReportLeftovers(const TConfig &config, TErrorLog &log) {
    const QList<TTohyoJournalEntry> all = FindAll(TohyoLog::Folder(config.AppDir));
    for (const TTohyoJournalEntry &e : all)
        log.WriteError(kLeftoverCode, QStringLiteral("投票 - 未記録の投票"), ReportText(e), e.Path);
    return int(all.size());
}

} // namespace TohyoJournal
