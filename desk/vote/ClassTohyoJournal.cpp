#include "desk/vote/ClassTohyoJournal.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/UnitCodeTables.h"
#include "data/UnitGeneral.h"
#include "data/UnitMoney.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/NotedAppend.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/CommaText.h"
#include "platform/RegularFile.h"
#include "platform/Sjis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <memory>

namespace {

const char *const kTag = "HANAREIPENDING002";
const char *const kTagOne = "HANAREIPENDING001";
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
                              e.Marks,
                              e.HasIntent() ? e.IntentMarks : QString()};
    QByteArray bytes = Sjis::EncodeLossy(CommaText::Join(head)) + "\r\n";
    for (const QString &line : e.Lines)
        bytes += Sjis::EncodeLossy(line) + "\r\n";
    return bytes + (e.HasIntent() ? NotedAppend::Block(e.Intent) : QByteArray());
}

void ClearIntent(TTohyoJournalEntry &e) {
    e.Intent = NotedAppend::TNote();
    e.IntentMarks.clear();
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

// Moves path into the subfolder sub of its folder under a name no file there has (never
// over one, whoever wrote it meanwhile); false with *error.
bool MoveInto(const QString &path, const QString &sub, QString *error, QString *moved = nullptr) {
    QString reason;
    const QString to = FileWrite::MoveInto(path, QFileInfo(path).absolutePath() + QLatin1Char('/') + sub, &reason);
    if (to.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    if (moved)
        *moved = to;
    return true;
}

// The lines of data from position *at: count lines, each ending in CR LF; false when the
// data ends before. *at moves past them.
bool TakeLines(const QByteArray &data, qsizetype *at, qsizetype count, QList<QByteArray> *lines) {
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype end = data.indexOf("\r\n", *at);
        if (end < 0)
            return false;
        lines->append(data.mid(*at, end - *at));
        *at = end + 2;
    }
    return true;
}

// Reads the note of a journal of the first version: the log's file name, its size before
// the append, the marks once logged and the number of record lines, the lines after the
// bet lines exactly as they are on the disk.
bool ReadFirstVersionNote(const QStringList &head, const QByteArray &rest, qsizetype count, TTohyoJournalEntry &e) {
    bool offsetOk = false;
    bool recordsOk = false;
    const qsizetype records = head.value(14).toLongLong(&recordsOk);
    e.Intent.file = head.at(11);
    e.Intent.offset = head.value(12).toLongLong(&offsetOk);
    e.Intent.bytes = rest;
    e.IntentMarks = head.value(13);
    // A note that does not name a vote log of the folder, an offset, the marks of every
    // line and its lines whole cannot be resolved: the journal is not read.
    return recordsOk && records > 0 && rest.count("\r\n") == records && rest.endsWith("\r\n") && offsetOk &&
           e.Intent.offset >= 0 && NotedAppend::NamesALog(e.Intent) && e.IntentMarks.size() == count;
}

// Why a journal of these bytes cannot be read; empty when it was read into e.
QString Parse(const QByteArray &data, TTohyoJournalEntry &e) {
    qsizetype at = 0;
    QList<QByteArray> headLine;
    if (!TakeLines(data, &at, 1, &headLine))
        return QStringLiteral("no first line");
    const QStringList head = CommaText::Split(Sjis::DecodeLossy(headLine.first()));
    const bool second = head.value(0) == QLatin1String(kTag);
    const bool first = head.value(0) == QLatin1String(kTagOne);
    if (!(second && head.size() == 12) && !(first && (head.size() == 8 || head.size() == 11 || head.size() == 15)))
        return QStringLiteral("not a vote journal of this program");
    bool countOk = false;
    const qsizetype count = head.at(7).toLongLong(&countOk);
    QList<QByteArray> lines;
    // A journal cut short (a full disk) is not read as a smaller batch.
    if (!countOk || count <= 0 || count > data.size() || !TakeLines(data, &at, count, &lines))
        return QStringLiteral("its bet lines are not whole");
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
        return QStringLiteral("its marks are not those of its bet lines");
    const QByteArray rest = data.mid(at);
    if (first && head.size() == 15) {
        if (!ReadFirstVersionNote(head, rest, count, e))
            return QStringLiteral("its note of an append cannot be read");
    } else if (second && !head.at(11).isEmpty()) {
        qsizetype end = 0;
        e.IntentMarks = head.at(11);
        if (!NotedAppend::ReadBlock(data, at, &e.Intent, &end) || end != data.size() || !NotedAppend::NamesALog(e.Intent) ||
            e.IntentMarks.size() != count)
            return QStringLiteral("its note of an append cannot be read");
    } else if (!rest.isEmpty()) {
        return QStringLiteral("it holds more than its bet lines");
    }
    for (const QByteArray &line : lines)
        e.Lines.append(Sjis::DecodeLossy(line));
    return {};
}

// Where a journal stands after its note is resolved and its deferred bets logged.
enum class Step { Open, Waiting, Closed };

// Resolves the note of e, logs its deferred bets and removes or closes it when nothing is
// left; *logged counts the bets logged.
Step Advance(TTohyoJournalEntry &e, TTohyoLogWriter &writer, const QDateTime &now, QString *error, int *logged,
             const TFolderLock *held) {
    if (!e.Readable)
        return Step::Open;
    TohyoJournal::Resolve(e, error, held);
    if (e.HasIntent())
        return Step::Waiting;
    if (e.Deferred()) {
        const QStringList records = RecordsOf(e, QStringLiteral("0"), now);
        QString done = e.Marks;
        done.replace(QLatin1Char('0'), QLatin1Char('L'));
        if (!TohyoJournal::Log(e, done, records, writer, now, error, nullptr, held))
            return Step::Open;
        if (logged)
            *logged += int(records.size());
        // Every line closed: the journal goes (one that stays resolves its note as logged
        // and is closed then). Lines left to tell the user about keep it, its note resolved.
        if (e.Closed()) {
            TohyoJournal::Remove(e.Path, error);
            return Step::Closed;
        }
        TohyoJournal::Rewrite(e, error);
    }
    // Nothing left to log or to settle: kept for the user's records, never asked about
    // again (one "settled/" refuses stays here, closed).
    if (e.Closed()) {
        TohyoJournal::Close(e, error);
        return Step::Closed;
    }
    return Step::Open;
}

} // namespace

namespace TohyoJournal {

QString Write(const QString &folder, const TTohyoJournalEntry &entry, QString *error) {
    if (entry.Lines.isEmpty()) {
        if (error)
            *error = QStringLiteral("no bet line");
        return {};
    }
    // A name of its own, claimed without replacing: a kept journal of the same second, or
    // one another process wrote meanwhile, keeps its name.
    const QString base = folder + QStringLiteral("/pending-") + Stamp(entry.Written, "yyMMddHHmmss");
    const QByteArray bytes = Bytes(entry);
    for (int n = entry.Batch;; ++n) {
        const QString path = base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".jnl");
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        bool exists = false;
        if (AtomicSave::WriteNew(path, bytes, error, &exists))
            return path;
        if (!exists)
            return {};
    }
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
    QByteArray data;
    QString reason;
    const RegularFile::Read read = RegularFile::ReadAll(path, RegularFile::kNoteFileLimit, &data, &reason);
    if (read != RegularFile::Read::Ok) {
        e.Unreadable = RegularFile::Why(read, reason);
        return e;
    }
    TTohyoJournalEntry parsed;
    parsed.Path = path;
    const QString why = Parse(data, parsed);
    if (!why.isEmpty()) {
        e.Unreadable = why;
        return e;
    }
    return parsed;
}

bool SetAside(TTohyoJournalEntry &entry, QString *error) {
    return MoveInto(entry.Path, QStringLiteral("unreadable"), error, &entry.Path);
}

QList<TTohyoJournalEntry> FindAll(const QString &folder) {
    QList<TTohyoJournalEntry> all;
    for (const QString &name : RegularFile::Names(folder, QStringLiteral("pending-*.jnl")))
        all.append(Read(folder + QLatin1Char('/') + name));
    return all;
}

bool Resolve(TTohyoJournalEntry &entry, QString *error, const TFolderLock *held) {
    if (!entry.Readable || !entry.HasIntent())
        return true;
    // The lines the note keeps are known placed: the one resolver logs them once (what a
    // torn append left whole stays, the rest goes after it), each new note written into the
    // journal with the marks it gives once logged.
    const QString marksOnceLogged = entry.IntentMarks;
    const NotedAppend::Noter noter = [&](const NotedAppend::TNote &note) {
        TTohyoJournalEntry noted = entry;
        noted.Intent = note;
        noted.IntentMarks = marksOnceLogged;
        if (!Rewrite(noted))
            return false;
        entry.Intent = note;
        return true;
    };
    const NotedAppend::TNote note = entry.Intent;
    QString reason;
    switch (NotedAppend::Resolve(QFileInfo(entry.Path).absolutePath(), note, noter, &reason, held)) {
    case NotedAppend::Outcome::Logged:
        entry.Marks = marksOnceLogged;
        break;
    case NotedAppend::Outcome::Waiting:
        // Kept as noted: the next write or start resolves it.
        if (error)
            *error = reason;
        return false;
    case NotedAppend::Outcome::Unknowable: {
        // Placed, appended once, and the vote log can no longer tell: never appended again.
        QString marks = FullMarks(entry);
        for (qsizetype i = 0; i < marks.size() && i < marksOnceLogged.size(); ++i) {
            if (marksOnceLogged.at(i) == QLatin1Char('L') && marks.at(i) != QLatin1Char('L'))
                marks[i] = QLatin1Char('U');
        }
        entry.Marks = marks;
        break;
    }
    }
    ClearIntent(entry);
    return Rewrite(entry, error);
}

bool Log(TTohyoJournalEntry &entry, const QString &done, const QStringList &records, TTohyoLogWriter &writer,
         const QDateTime &now, QString *error, bool *noted, const TFolderLock *held) {
    if (noted)
        *noted = false;
    if (entry.HasIntent()) {
        if (error)
            *error = QStringLiteral("%1: an earlier append of the journal is not resolved yet").arg(entry.Path);
        return false;
    }
    bool wasNoted = false;
    QString noteError;
    const auto note = [&](const NotedAppend::TNote &n) {
        TTohyoJournalEntry intent = entry;
        intent.Intent = n;
        intent.IntentMarks = done;
        if (!Rewrite(intent, &noteError))
            return false;
        wasNoted = true; // a later attempt's failed note leaves this one on the disk
        return true;
    };
    QString reason;
    const bool logged = writer.Write(entry.Ipat, records, now, &reason, note, held);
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

bool Close(const TTohyoJournalEntry &entry, QString *error) { return MoveInto(entry.Path, QStringLiteral("settled"), error); }

bool NeedVoteLogs(const QList<TTohyoJournalEntry> &journals) {
    for (const TTohyoJournalEntry &e : journals) {
        if (e.Readable && (e.HasIntent() || e.Deferred()))
            return true;
    }
    return false;
}

namespace {

// One wait for the vote logs' lock for every journal: held, the caller's, when it holds it,
// else one taken here into own when a journal needs the vote logs; null when none does.
const TFolderLock *JournalsLock(const QString &folder, const QList<TTohyoJournalEntry> &journals, const TFolderLock *held,
                                std::unique_ptr<TFolderLock> &own) {
    if (held || !NeedVoteLogs(journals))
        return held;
    own = std::make_unique<TFolderLock>(folder);
    return own.get();
}

} // namespace

int WriteDeferred(const QString &folder, TTohyoLogWriter &writer, const QDateTime &now, QString *error) {
    QList<TTohyoJournalEntry> journals = FindAll(folder);
    // Not had, each journal stays as it is for the next write or start.
    std::unique_ptr<TFolderLock> own;
    const TFolderLock *lock = JournalsLock(folder, journals, nullptr, own);
    if (lock && !lock->Locked()) {
        if (error)
            *error = lock->Error();
        return 0;
    }
    int logged = 0;
    for (TTohyoJournalEntry &e : journals)
        Advance(e, writer, now, error, &logged, lock);
    return logged;
}

Settled Settle(const TTohyoJournalEntry &entry, Settlement settlement, TTohyoLogWriter &writer, const QDateTime &now,
               QString *error, const TFolderLock *held, int *logged) {
    if (logged)
        *logged = 0;
    if (!entry.Readable) {
        if (error)
            *error = QStringLiteral("%1: the journal cannot be read").arg(entry.Path);
        return Settled::KeptOpen;
    }
    TTohyoJournalEntry e = entry;
    if (e.HasIntent() && (!Resolve(e, error, held) || e.HasIntent()))
        return Settled::KeptOpen;
    // Once logged, every line is closed: logged, or not placed, or told about.
    const QString placed = PlacedMarks(settlement);
    QString done = FullMarks(e);
    for (QChar &m : done)
        m = m == QLatin1Char('U') || m == QLatin1Char('T') ? QLatin1Char('T')
            : placed.contains(m) || m == QLatin1Char('L') ? QLatin1Char('L')
                                                           : QLatin1Char('1');
    const QStringList records = RecordsOf(e, placed, now);
    if (!Log(e, done, records, writer, now, error, nullptr, held))
        return Settled::KeptOpen;
    if (logged)
        *logged = int(records.size());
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
        return QStringLiteral("結果の記録されていない投票の控え（%1）がありますが、読み取れません（%2）。\r\n"
                              "投票サービスの照会画面で購入内容を確認して下さい。")
            .arg(e.Path, e.Unreadable);
    const QString service = e.Ipat ? QStringLiteral("IPAT（中央競馬）") : QStringLiteral("楽天競馬（地方競馬）");
    const QString inquiry = e.Ipat ? QStringLiteral("IPATの投票内容照会") : QStringLiteral("楽天競馬の投票履歴");
    // Marks are written once the service answered: only then is the send a fact.
    const bool answered = !e.Marks.isEmpty();
    QString text = QStringLiteral("前回、結果を記録できなかった投票があります。\r\n"
                                  "投票先：%1\r\n"
                                  "レース：%2 %3 %4R\r\n")
                       .arg(service, QLocale::c().toString(e.RaceDate, QStringLiteral("yyyy/MM/dd")), GetJomei(e.JyoCD),
                            QString::number(e.RaceNum));
    const QString count = QString::number(e.Lines.size());
    const QString yen = FormatThousands(e.Yen(QStringLiteral("0L?1UT")));
    const QString when = QLocale::c().toString(e.Written, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    QStringList bets;
    for (const QString &line : e.Lines)
        bets << TohyoLog::LineBetText(e.Ipat, line);
    if (answered)
        text += QStringLiteral("送信した買い目：%1点（合計%2円）\r\n%3送信日時：%4\r\n")
                    .arg(count, yen, TohyoLog::BetListText(bets), when);
    else
        text += QStringLiteral("送信する直前か送信した後の買い目：%1点（合計%2円）\r\n%3"
                               "控えを書いた日時（送信の直前）：%4\r\n"
                               "送信されたかどうか、購入されたかどうかは分かりません。\r\n")
                    .arg(count, yen, TohyoLog::BetListText(bets), when);
    text += QStringLiteral("口座：%1\r\n")
                .arg(e.Account.isEmpty() ? QStringLiteral("（記録なし）")
                                         : e.Account + (e.Slot > 0 ? QStringLiteral("（%1番）").arg(e.Slot) : QString()));
    const int logged = e.Count(QStringLiteral("L"));
    const int placed = e.Count(QStringLiteral("0"));
    const int open = answered ? e.Count(QStringLiteral("?")) : 0;
    const int unknowable = e.Count(QStringLiteral("UT"));
    const int malformed = e.Malformed(QStringLiteral("0?"));
    if (logged > 0)
        text += QStringLiteral("うち投票ログに記録済み：%1点\r\n").arg(logged);
    if (placed > 0)
        text += QStringLiteral("うち購入が確認され、未記録：%1点（合計%2円）\r\n").arg(placed).arg(FormatThousands(e.Yen(QStringLiteral("0"))));
    if (open > 0)
        text += QStringLiteral("うち結果不明：%1点（合計%2円）\r\n").arg(open).arg(FormatThousands(e.Yen(QStringLiteral("?"))));
    if (unknowable > 0)
        text += QStringLiteral("うち購入済みで、投票ログに記録されたかどうか分からない買い目：%1点（合計%2円）\r\n"
                               "（投票ログのファイルが消えたか変わったため確かめられません。二度記録しないよう、"
                               "この買い目はどの答えでも記録しません。投票履歴で確認して下さい）\r\n")
                    .arg(unknowable)
                    .arg(FormatThousands(e.Yen(QStringLiteral("UT"))));
    if (malformed > 0)
        text += QStringLiteral("うち控えの行が壊れていて投票ログに記録できない買い目：%1点\r\n").arg(malformed);
    text += QStringLiteral("%1でこの買い目が購入されたかを確認して下さい。自動で再送信はしません。\r\n"
                           "控えのファイル：%2")
                .arg(inquiry, file);
    return text;
}

QList<TTohyoJournalEntry> PendingAtStart(const TConfig &config, TErrorLog &log, const TFolderLock *held) {
    const QString folder = TohyoLog::Folder(config.AppDir);
    TTohyoLogWriter writer(folder);
    const QDateTime now = Clock::Now();
    QList<TTohyoJournalEntry> journals = FindAll(folder);
    std::unique_ptr<TFolderLock> own;
    held = JournalsLock(folder, journals, held, own);
    if (held && !held->Locked()) {
        log.WriteErrorNoDialog(kLeftoverCode, QStringLiteral("投票 - 未記録の投票"),
                               QStringLiteral("投票の控えの記録をまだ確かめられません（次の書込みか起動時に確かめます）"),
                               held->Error());
        return journals;
    }
    QList<TTohyoJournalEntry> left;
    for (TTohyoJournalEntry &e : journals) {
        QString error;
        if (!e.Readable) {
            // Told about once: set aside, never read again.
            const QString was = e.Path;
            if (!SetAside(e, &error))
                log.WriteErrorNoDialog(kLeftoverCode, QStringLiteral("投票 - 未記録の投票"),
                                       QStringLiteral("読み取れない投票の控えを移せません"), error);
            log.WriteErrorNoDialog(kLeftoverCode, QStringLiteral("投票 - 未記録の投票"), ReportText(e), was);
            left.append(e);
            continue;
        }
        const Step step = Advance(e, writer, now, &error, nullptr, held);
        if (step == Step::Closed)
            continue;
        if (step == Step::Waiting)
            log.WriteErrorNoDialog(kLeftoverCode, QStringLiteral("投票 - 未記録の投票"),
                                   QStringLiteral("投票の控えの記録をまだ確かめられません（次の書込みか起動時に確かめます）"),
                                   e.Path + QStringLiteral(": ") + error);
        else
            log.WriteErrorNoDialog(kLeftoverCode, QStringLiteral("投票 - 未記録の投票"), ReportText(e), e.Path);
        left.append(e);
    }
    return left;
}

} // namespace TohyoJournal

bool TTohyoJournalEntry::Closed() const {
    return !Marks.isEmpty() && !Marks.contains(QLatin1Char('?')) && !Marks.contains(QLatin1Char('0')) &&
           !Marks.contains(QLatin1Char('U'));
}

bool TTohyoJournalEntry::Deferred() const {
    return !Marks.isEmpty() && !Marks.contains(QLatin1Char('?')) && Marks.contains(QLatin1Char('0')) &&
           Malformed(QStringLiteral("0")) == 0;
}

int TTohyoJournalEntry::Malformed(const QString &marks) const {
    const QString all = FullMarks(*this);
    int n = 0;
    for (qsizetype i = 0; i < all.size() && i < Lines.size(); ++i) {
        if (marks.contains(all.at(i)) &&
            TohyoLog::Records(Ipat, {Lines.at(i)}, QStringLiteral("0"), QStringLiteral("0"), RaceDate, Account, Slot,
                              QDateTime())
                .isEmpty())
            ++n;
    }
    return n;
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
