#include "desk/vote/ClassTohyoJournal.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/UnitCodeTables.h"
#include "data/UnitMoney.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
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

QByteArray Bytes(const TTohyoJournalEntry &e) {
    const QString first = e.Lines.value(0);
    const QStringList head = {QLatin1String(kTag),
                              QLatin1String(e.Ipat ? "IPAT" : "NAR"),
                              Stamp(e.Written, "yyyyMMddHHmmss"),
                              QLocale::c().toString(e.RaceDate, QStringLiteral("yyyyMMdd")),
                              first.mid(5, 2),
                              first.mid(7, 2),
                              QString::number(e.Batch),
                              QString::number(e.Lines.size()),
                              e.Account,
                              QString::number(e.Slot),
                              e.Marks};
    QByteArray bytes = Sjis::EncodeLossy(CommaText::Join(head)) + "\r\n";
    for (const QString &line : e.Lines)
        bytes += Sjis::EncodeLossy(line) + "\r\n";
    return bytes;
}

// The marks a settlement counts as placed and not yet logged.
QString PlacedMarks(TohyoJournal::Settlement settlement) {
    return settlement == TohyoJournal::Settlement::Placed ? QStringLiteral("0?") : QStringLiteral("0");
}

// The marks of the journal, one a line ("?" for each line when nothing is known).
QString FullMarks(const TTohyoJournalEntry &e) {
    return e.Marks.isEmpty() ? QString(e.Lines.size(), QLatin1Char('?')) : e.Marks;
}

QStringList RecordsOf(const TTohyoJournalEntry &e, const QString &placedMarks, const QDateTime &now) {
    return TohyoLog::Records(e.Ipat, e.Lines, FullMarks(e), placedMarks, e.RaceDate, e.Account, e.Slot, now);
}

} // namespace

namespace TohyoJournal {

QString Write(const QString &folder, const TTohyoJournalEntry &entry, QString *error) {
    if (entry.Lines.isEmpty()) {
        if (error)
            *error = QStringLiteral("no bet line");
        return {};
    }
    // A name of its own, even when a kept journal of the same second is there.
    const QString base = folder + QStringLiteral("/pending-") + Stamp(entry.Written, "yyMMddHHmmss");
    QString path;
    for (int n = entry.Batch;; ++n) {
        path = base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".jnl");
        if (!QFileInfo::exists(path))
            break;
    }
    if (!AtomicSave::Write(path, Bytes(entry), error))
        return {};
    return path;
}

bool Rewrite(const TTohyoJournalEntry &entry, QString *error) { return AtomicSave::Write(entry.Path, Bytes(entry), error); }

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
    bool countOk = false;
    const qsizetype count = head.at(7).toLongLong(&countOk);
    // A journal cut short (a full disk) is not read as a smaller batch.
    if (!countOk || count != rows.size())
        return e;
    e.Ipat = head.at(1) == QLatin1String("IPAT");
    e.Written = QLocale::c().toDateTime(head.at(2), QStringLiteral("yyyyMMddHHmmss"));
    e.RaceDate = QLocale::c().toDate(head.at(3), QStringLiteral("yyyyMMdd"));
    e.JyoCD = head.at(4);
    e.RaceNum = head.at(5).toInt();
    e.Batch = head.at(6).toInt();
    e.Account = head.value(8);
    e.Slot = head.value(9).toInt();
    e.Marks = head.value(10);
    if (!e.Marks.isEmpty() && e.Marks.size() != rows.size())
        return e;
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

int WriteDeferred(const QString &folder, TTohyoLogWriter &writer, const QDateTime &now, QString *error) {
    int logged = 0;
    for (const TTohyoJournalEntry &e : FindAll(folder)) {
        if (!e.Readable || !e.Deferred())
            continue;
        const QStringList records = RecordsOf(e, QStringLiteral("0"), now);
        if (!writer.Write(e.Ipat, records, now, error))
            continue;
        logged += int(records.size());
        if (!Remove(e.Path, error)) {
            // Logged: the journal must not log them a second time.
            TTohyoJournalEntry done = e;
            done.Marks.replace(QLatin1Char('0'), QLatin1Char('L'));
            Rewrite(done);
        }
    }
    return logged;
}

bool Settle(const TTohyoJournalEntry &entry, Settlement settlement, TTohyoLogWriter &writer, const QDateTime &now,
            QString *error) {
    if (!entry.Readable) {
        if (error)
            *error = QStringLiteral("%1: the journal cannot be read").arg(entry.Path);
        return false;
    }
    if (!writer.Write(entry.Ipat, RecordsOf(entry, PlacedMarks(settlement), now), now, error))
        return false;
    // Kept for the user's own records; no longer pending.
    const QFileInfo info(entry.Path);
    const QString settled = info.absolutePath() + QStringLiteral("/settled");
    QString target = settled + QLatin1Char('/') + info.fileName();
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = settled + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') + QString::number(n) +
                 QStringLiteral(".jnl");
    if (QDir().mkpath(settled) && QFile::rename(entry.Path, target))
        return true;
    // Logged but still pending: what was logged is marked so, nothing is left open.
    TTohyoJournalEntry done = entry;
    done.Marks = FullMarks(entry);
    const QString placed = PlacedMarks(settlement);
    for (QChar &m : done.Marks)
        m = placed.contains(m) || m == QLatin1Char('L') ? QLatin1Char('L') : QLatin1Char('1');
    Rewrite(done);
    if (error)
        *error = QStringLiteral("%1: cannot be moved to %2").arg(entry.Path, settled);
    return false;
}

QString ReportText(const TTohyoJournalEntry &e) {
    const QString file = QFileInfo(e.Path).fileName();
    if (!e.Readable)
        return QStringLiteral("結果の記録されていない投票の控え（%1）がありますが、読み取れません。\r\n"
                              "投票サービスの照会画面で購入内容を確認して下さい。")
            .arg(file);
    const QString service = e.Ipat ? QStringLiteral("IPAT（中央競馬）") : QStringLiteral("楽天競馬（地方競馬）");
    const QString inquiry = e.Ipat ? QStringLiteral("IPATの投票内容照会") : QStringLiteral("楽天競馬の投票履歴");
    QString text = QStringLiteral("前回、結果を記録できなかった投票があります。\r\n"
                                  "投票先：%1\r\n"
                                  "レース：%2 %3 %4R\r\n"
                                  "送信した買い目：%5点（合計%6円）\r\n"
                                  "送信日時：%7\r\n"
                                  "口座：%8\r\n")
                       .arg(service, QLocale::c().toString(e.RaceDate, QStringLiteral("yyyy/MM/dd")), GetJomei(e.JyoCD),
                            QString::number(e.RaceNum), QString::number(e.Lines.size()), QString::number(e.Yen(QStringLiteral("0L?1"))),
                            QLocale::c().toString(e.Written, QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                            e.Account.isEmpty() ? QStringLiteral("（記録なし）") : e.Account + (e.Slot > 0 ? QStringLiteral("（%1番）").arg(e.Slot) : QString()));
    const int logged = e.Count(QStringLiteral("L"));
    const int placed = e.Count(QStringLiteral("0"));
    const int open = e.Count(QStringLiteral("?"));
    if (logged > 0)
        text += QStringLiteral("うち投票ログに記録済み：%1点\r\n").arg(logged);
    if (placed > 0)
        text += QStringLiteral("うち購入が確認され、未記録：%1点（合計%2円）\r\n").arg(placed).arg(e.Yen(QStringLiteral("0")));
    if (open > 0)
        text += QStringLiteral("うち結果不明：%1点（合計%2円）\r\n").arg(open).arg(e.Yen(QStringLiteral("?")));
    text += QStringLiteral("%1でこの買い目が購入されたかを確認して下さい。自動で再送信はしません。\r\n"
                           "控えのファイル：%2")
                .arg(inquiry, file);
    return text;
}

QList<TTohyoJournalEntry> PendingAtStart(const TConfig &config, TErrorLog &log) {
    const QString folder = TohyoLog::Folder(config.AppDir);
    TTohyoLogWriter writer(folder);
    QString error;
    WriteDeferred(folder, writer, Clock::Now(), &error);
    const QList<TTohyoJournalEntry> all = FindAll(folder);
    for (const TTohyoJournalEntry &e : all)
        log.WriteErrorNoDialog(kLeftoverCode, QStringLiteral("投票 - 未記録の投票"), ReportText(e), e.Path);
    return all;
}

} // namespace TohyoJournal

bool TTohyoJournalEntry::Deferred() const {
    return !Marks.isEmpty() && !Marks.contains(QLatin1Char('?')) && Marks.contains(QLatin1Char('0'));
}

int TTohyoJournalEntry::Count(const QString &marks) const {
    const QString all = FullMarks(*this);
    int n = 0;
    for (QChar m : all)
        n += marks.contains(m) ? 1 : 0;
    return n;
}

qint64 TTohyoJournalEntry::Yen(const QString &marks) const {
    const QString all = FullMarks(*this);
    qint64 units = 0;
    for (qsizetype i = 0; i < all.size() && i < Lines.size(); ++i) {
        if (marks.contains(all.at(i)))
            units = CheckedAdd(units, std::max(0, TohyoRecordUnits(Lines.at(i))));
    }
    return CheckedMul(units, 100);
}
