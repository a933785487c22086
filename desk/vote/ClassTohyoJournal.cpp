#include "desk/vote/ClassTohyoJournal.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/UnitCodeTables.h"
#include "data/UnitMoney.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/NotedAppend.h"
#include "platform/FileWrite.h"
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
    QStringList head = {QLatin1String(kTag),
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
    if (!e.IntentFile.isEmpty())
        head << e.IntentFile << QString::number(e.IntentOffset) << e.IntentMarks
             << QString::number(e.IntentBytes.count('\n'));
    QByteArray bytes = Sjis::EncodeLossy(CommaText::Join(head)) + "\r\n";
    for (const QString &line : e.Lines)
        bytes += Sjis::EncodeLossy(line) + "\r\n";
    return bytes + (e.IntentFile.isEmpty() ? QByteArray() : e.IntentBytes);
}

void ClearIntent(TTohyoJournalEntry &e) {
    e.IntentFile.clear();
    e.IntentOffset = 0;
    e.IntentMarks.clear();
    e.IntentBytes.clear();
}

// Why a folder cannot be made.
QString NoFolder(const QString &folder) {
    const QFileInfo info(folder);
    return info.exists() && !info.isDir() ? QStringLiteral("%1: a file of that name stands in the folder's place").arg(folder)
                                          : QStringLiteral("%1: the folder cannot be created").arg(folder);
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
    QString reason;
    if (FileWrite::Remove(path, &reason))
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, reason);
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
    bool recordsOk = true;
    const qsizetype records = head.size() > 11 ? head.value(14).toLongLong(&recordsOk) : 0;
    // A journal cut short (a full disk) is not read as a smaller batch.
    if (!countOk || !recordsOk || records < 0 || count + records != rows.size())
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
    if (!e.Marks.isEmpty() && e.Marks.size() != count)
        return e;
    if (head.size() > 11) {
        bool offsetOk = false;
        e.IntentFile = head.at(11);
        e.IntentOffset = head.value(12).toLongLong(&offsetOk);
        e.IntentMarks = head.value(13);
        for (qsizetype i = count; i < rows.size(); ++i)
            e.IntentBytes += Sjis::EncodeLossy(rows.at(i)) + "\r\n";
        // A note that does not name a file of the folder, an offset and the marks of every
        // line cannot be resolved: the journal is not read.
        if (e.IntentFile.isEmpty() || e.IntentFile.contains(QLatin1Char('/')) || !offsetOk || e.IntentOffset < 0 ||
            e.IntentMarks.size() != count || records == 0)
            return e;
    }
    e.Lines = rows.mid(0, count);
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

QList<TTohyoJournalEntry> FindOpen(const QString &folder) {
    QList<TTohyoJournalEntry> open;
    for (TTohyoJournalEntry &e : FindAll(folder)) {
        if (e.Readable) {
            Resolve(e);
            // Nothing left to log or to settle: kept for the user's records, never asked
            // about again (one "settled/" refuses stays here, closed).
            if (e.Closed()) {
                Close(e);
                continue;
            }
        }
        open.append(e);
    }
    return open;
}

bool Resolve(TTohyoJournalEntry &entry, QString *error) {
    if (!entry.Readable || entry.IntentFile.isEmpty())
        return true;
    NotedAppend::TNote note;
    note.file = entry.IntentFile;
    note.offset = entry.IntentOffset;
    note.bytes = entry.IntentBytes;
    QString reason;
    switch (NotedAppend::Check(QFileInfo(entry.Path).absolutePath(), note, &reason)) {
    case NotedAppend::Found::Whole:
        entry.Marks = entry.IntentMarks;
        break;
    case NotedAppend::Found::Absent:
        break;
    case NotedAppend::Found::NotNow:
    case NotedAppend::Found::Unknowable: {
        // Each line the append would have logged may be logged: the user settles it.
        QString marks = FullMarks(entry);
        for (qsizetype i = 0; i < marks.size() && i < entry.IntentMarks.size(); ++i) {
            if (entry.IntentMarks.at(i) == QLatin1Char('L') && marks.at(i) != QLatin1Char('L'))
                marks[i] = QLatin1Char('?');
        }
        entry.Marks = marks;
        break;
    }
    }
    ClearIntent(entry);
    return Rewrite(entry, error);
}

bool Log(TTohyoJournalEntry &entry, const QString &done, const QStringList &records, TTohyoLogWriter &writer,
         const QDateTime &now, QString *error, bool *noted) {
    bool wasNoted = false;
    QString noteError;
    const auto note = [&](const QString &path, qint64 offset, const QByteArray &bytes) {
        TTohyoJournalEntry intent = entry;
        intent.IntentFile = QFileInfo(path).fileName();
        intent.IntentOffset = offset;
        intent.IntentMarks = done;
        intent.IntentBytes = bytes;
        if (!Rewrite(intent, &noteError))
            return false;
        wasNoted = true; // a later attempt's failed note leaves this one on the disk
        return true;
    };
    QString reason;
    const bool logged = writer.Write(entry.Ipat, records, now, &reason, note);
    // Nothing was appended without a note: the marks alone (a smaller file than the note,
    // which a full disk may still take) keep what the entry knows.
    if (!logged && !wasNoted)
        wasNoted = Rewrite(entry, noteError.isEmpty() ? &noteError : nullptr);
    if (noted)
        *noted = wasNoted;
    if (!logged) {
        if (error)
            *error = wasNoted || noteError.isEmpty() ? reason : reason + QStringLiteral("; ") + noteError;
        return false;
    }
    entry.Marks = done;
    ClearIntent(entry);
    return true;
}

bool Close(const TTohyoJournalEntry &entry, QString *error) {
    const QFileInfo info(entry.Path);
    const QString settled = info.absolutePath() + QStringLiteral("/settled");
    if (!QDir().mkpath(settled)) {
        if (error)
            *error = NoFolder(settled);
        return false;
    }
    QString target = settled + QLatin1Char('/') + info.fileName();
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = settled + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') + QString::number(n) +
                 QStringLiteral(".jnl");
    QString reason;
    if (FileWrite::Rename(entry.Path, target, &reason))
        return true;
    if (error)
        *error = QStringLiteral("%1 -> %2: %3").arg(entry.Path, target, reason);
    return false;
}

int WriteDeferred(const QString &folder, TTohyoLogWriter &writer, const QDateTime &now, QString *error) {
    int logged = 0;
    for (TTohyoJournalEntry &e : FindOpen(folder)) {
        if (!e.Readable || !e.Deferred())
            continue;
        const QStringList records = RecordsOf(e, QStringLiteral("0"), now);
        QString done = e.Marks;
        done.replace(QLatin1Char('0'), QLatin1Char('L'));
        if (!Log(e, done, records, writer, now, error))
            continue;
        logged += int(records.size());
        // A journal that stays resolves its note as logged and is closed then.
        Remove(e.Path, error);
    }
    return logged;
}

Settled Settle(const TTohyoJournalEntry &entry, Settlement settlement, TTohyoLogWriter &writer, const QDateTime &now,
               QString *error) {
    if (!entry.Readable) {
        if (error)
            *error = QStringLiteral("%1: the journal cannot be read").arg(entry.Path);
        return Settled::KeptOpen;
    }
    TTohyoJournalEntry e = entry;
    if (!e.IntentFile.isEmpty() && !Resolve(e, error))
        return Settled::KeptOpen;
    // Once logged, every line is closed: logged, or not placed.
    const QString placed = PlacedMarks(settlement);
    QString done = FullMarks(e);
    for (QChar &m : done)
        m = placed.contains(m) || m == QLatin1Char('L') ? QLatin1Char('L') : QLatin1Char('1');
    if (!Log(e, done, RecordsOf(e, placed, now), writer, now, error))
        return Settled::KeptOpen;
    QString reason;
    if (Close(e, &reason))
        return Settled::Done;
    // Logged but not moved: it stays, closed, so that no start asks about it again.
    Rewrite(e);
    if (error)
        *error = QStringLiteral("%1 (every line is logged: the journal stays where it is, closed)").arg(reason);
    return Settled::KeptClosed;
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
    const QList<TTohyoJournalEntry> all = FindOpen(folder);
    for (const TTohyoJournalEntry &e : all)
        log.WriteErrorNoDialog(kLeftoverCode, QStringLiteral("投票 - 未記録の投票"), ReportText(e), e.Path);
    return all;
}

} // namespace TohyoJournal

bool TTohyoJournalEntry::Closed() const {
    return !Marks.isEmpty() && !Marks.contains(QLatin1Char('?')) && !Marks.contains(QLatin1Char('0'));
}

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
