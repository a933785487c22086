#include "desk/history/ClassTorikomiTohyoLog.h"

#include "data/ClassErrorLog.h"
#include "desk/history/ClassTohyoRireki.h"
#include "desk/history/UnitRirekiDayFile.h"
#include "platform/AtomicSave.h"
#include "platform/CommaText.h"
#include "platform/DurableAppend.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/NotedAppend.h"
#include "platform/RegularFile.h"
#include "platform/Sjis.h"
#include "platform/VoteLogNames.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <stdexcept>


namespace {

const QString kRoutine = QStringLiteral("投票履歴 - 投票ログ取込");

[[noreturn]] void Fail(const QString &what) { throw std::runtime_error(what.toStdString()); }

// The names of the folder that match pattern, whatever they are (links, pipes and devices
// among them; folders left out), sorted by name without case.
QStringList EveryName(const QString &folder, const QString &pattern) {
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

// Why a line was kept aside, as the window lists it ("... を保留しました" left out).
QString HeldWhyOf(const QString &reason) {
    QString why = reason;
    return why.remove(QStringLiteral("を保留しました"));
}

// Why a sound line is kept aside: its day file could not take it, or whether it did could
// not be told.
const QString kNotAppended = QStringLiteral("投票履歴ファイルに追記できなかった投票ログ行");

// The first of the folders on the way from folder to its file relative (the year and month
// folders of a day file) that stands as something other than a folder: a link of any kind
// (a day file is never written through one), a file, a pipe. Empty when none does (a
// missing one is made by the append).
QString FolderInTheWay(const QString &folder, const QString &relative) {
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString way;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        way += (way.isEmpty() ? QString() : QStringLiteral("/")) + parts.at(i);
        const QFileInfo info(folder + QLatin1Char('/') + way);
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            return way;
    }
    return {};
}

// Why a day file below a folder in the way takes no line.
QString FolderInTheWayWhy(const QString &way) {
    return QStringLiteral("%1 がフォルダではありません（リンク・ファイル・パイプなど）").arg(way);
}

} // namespace

// One vote-log line as it will be folded: its target (relative to the folder; empty for
// a blank line, which is dropped) and its bytes with CR LF; reason is set for a line
// kept aside.
struct TTorikomiTohyoLog::Line {
    QString target;
    QByteArray bytes;
    QString reason;

    // Why the line is counted as kept aside when it goes to "horyu.txt".
    QString HeldWhy() const { return reason.isEmpty() ? kNotAppended : HeldWhyOf(reason); }
};

// Consecutive lines [first, end) of a log that go to one file.
struct TTorikomiTohyoLog::Chunk {
    int first = 0;
    int end = 0;
    QString target;
    QByteArray bytes;
};

// The journal: CLAIM (the log is being renamed; nothing folded), FOLD (lines [first, end)
// are being appended to target, which had size bytes before) or DONE (every line folded;
// the claimed log is to be deleted).
struct TTorikomiTohyoLog::Journal {
    QString state;
    QString claimed;
    int first = 0;
    int end = 0;
    QString target;
    qint64 size = 0;
};

TTorikomiTohyoLog::TTorikomiTohyoLog(const QString &folder, TErrorLog &errorLog)
    : folder_(folder), errorLog_(errorLog) {}

TTorikomiTohyoLog::~TTorikomiTohyoLog() = default;

QString TTorikomiTohyoLog::Path(const QString &relative) const { return folder_ + QLatin1Char('/') + relative; }

int TTorikomiTohyoLog::Run() {
    report_ = TTorikomiReport();
    leftInPlace_.clear();
    if (!QFileInfo(folder_).isDir())
        return 0;
    try {
        // The program and every host of the library append here: nothing is claimed,
        // renamed or removed while one of them is between the creation of a log and its
        // last line. Under the lock an empty log is one no writer holds.
        lock_ = std::make_unique<TFolderLock>(folder_);
        lockNotHad_ = lock_->HeldByAnother();
        if (!lock_->Locked())
            Fail(lock_->Error());
        Recover();
        // A claimed log left now has no journal that says how far it was folded (the
        // journal was set aside or removed by hand): never folded again, set aside.
        for (const QString &name : EveryName(folder_, QStringLiteral("*") + ClaimSuffix())) {
            if (!leftInPlace_.contains(name))
                SetAside(name, QStringLiteral("取込の記録（%1）がなく、どこまで取り込んだか分かりません").arg(JournalName()));
        }
        // A log that an open note names (a journal of the program, a record of a library
        // host) is left where it is, empty or not, until its note is resolved: the note is
        // read against that very file.
        const QSet<QString> named =
            NotedAppend::NamedLogs(VoteLogNames::NoteFiles(QFileInfo(QDir(folder_).absolutePath()).absolutePath()));
        const QStringList logs =
            EveryName(folder_, QStringLiteral("ipat*.log")) + EveryName(folder_, QStringLiteral("nar*.log"));
        for (const QString &name : logs) {
            if (named.contains(name))
                continue;
            const QFileInfo log(Path(name));
            // Only a regular file of a size a log can have is claimed: a link, a pipe or a
            // device is never opened, a huge file never read.
            if (log.isSymLink() || !log.isFile()) {
                SetAside(name, RirekiDayFile::Why(RegularFile::Read::NotRegular, QString()));
                continue;
            }
            if (log.size() > RirekiDayFile::kFileLimit) {
                SetAside(name, RirekiDayFile::Why(RegularFile::Read::TooLarge, QString()));
                continue;
            }
            if (log.size() == 0) {
                RemoveFile(log.absoluteFilePath());
                continue;
            }
            if (FinishCutMove(name))
                continue;
            Claim(name);
        }
        lock_.reset();
        return 0;
    } catch (const std::exception &e) {
        lock_.reset();
        failure_ = QString::fromStdString(e.what());
        errorLog_.WriteErrorNoDialog(-999, kRoutine, failure_, folder_);
        return -999;
    }
}

QString TTorikomiTohyoLog::UnfinishedDayFile(const QString &folder) {
    QByteArray bytes;
    if (RegularFile::ReadAll(folder + QLatin1Char('/') + JournalName(), RegularFile::kNoteFileLimit, &bytes) !=
        RegularFile::Read::Ok)
        return {}; // no journal, or one the next run sets aside
    const QStringList f = CommaText::Split(QString::fromUtf8(bytes).trimmed());
    if (f.size() != 6 || f.at(0) != QLatin1String("FOLD") || f.at(4).contains(QLatin1String("..")))
        return {};
    return QDir::cleanPath(folder + QLatin1Char('/') + f.at(4));
}

TTorikomiKept TTorikomiTohyoLog::Kept(const QString &folder) {
    TTorikomiKept kept;
    try {
        for (const QByteArray &raw : RirekiDayFile::ReadLines(folder + QLatin1Char('/') + AsideName())) {
            if (!raw.trimmed().isEmpty())
                kept.HeldLines[HeldWhy(raw)] += 1;
        }
    } catch (const RirekiDayFile::TUnreadableFile &e) {
        kept.HeldUnreadable = e.Why();
    }
    kept.MovedAside = QDir(folder + QLatin1Char('/') + UnreadableName())
                          .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return kept;
}

QString TTorikomiTohyoLog::HeldWhy(const QByteArray &raw) { return ClassifyLine(raw).HeldWhy(); }

void TTorikomiTohyoLog::Claim(const QString &logName) {
    const QString claimed = logName + ClaimSuffix();
    if (QFileInfo::exists(Path(claimed))) {
        // Left by a run whose journal is gone: never overwrite it.
        errorLog_.WriteErrorNoDialog(-900, kRoutine, QStringLiteral("取込中のファイルが残っているため後回しにしました"),
                                     QStringLiteral("ファイル = ") + claimed);
        return;
    }
    Journal j;
    j.state = QStringLiteral("CLAIM");
    j.claimed = claimed;
    WriteJournal(j);
    RenameFile(logName, claimed);
    FoldClaimed(claimed, nullptr);
}

void TTorikomiTohyoLog::Recover() {
    Journal j;
    QString unreadable;
    if (!ReadJournal(&j, &unreadable))
        return;
    if (!unreadable.isEmpty()) {
        // The next claim would write over a journal left here: nothing is claimed meanwhile.
        if (!SetAside(JournalName(), unreadable))
            Fail(QStringLiteral("%1: %2").arg(JournalName(), report_.LeftInPlace.last().second));
        return;
    }
    const QString claimedPath = Path(j.claimed);
    if (j.state == QLatin1String("DONE")) {
        if (QFileInfo::exists(claimedPath))
            RemoveFile(claimedPath);
        RemoveFile(Path(JournalName()));
        return;
    }
    if (!QFileInfo::exists(claimedPath)) {
        const QString original = j.claimed.chopped(ClaimSuffix().size());
        if (j.state == QLatin1String("CLAIM") && QFileInfo::exists(Path(original))) {
            RenameFile(original, j.claimed);
            FoldClaimed(j.claimed, nullptr);
            return;
        }
        errorLog_.WriteErrorNoDialog(-900, kRoutine, QStringLiteral("取込中のファイルが見つかりません"),
                                     QStringLiteral("ファイル = ") + j.claimed);
        RemoveFile(Path(JournalName()));
        return;
    }
    FoldClaimed(j.claimed, j.state == QLatin1String("FOLD") ? &j : nullptr);
}

void TTorikomiTohyoLog::FoldClaimed(const QString &claimedName, const Journal *pending) {
    if (!FileWrite::SecondNameIn(Path(claimedName), Path(UnreadableName())).isEmpty()) {
        AbandonClaim(claimedName, pending, CutMoveWhy());
        return;
    }
    QList<QByteArray> raw;
    try {
        raw = RirekiDayFile::ReadLines(Path(claimedName));
    } catch (const RirekiDayFile::TUnreadableFile &e) {
        AbandonClaim(claimedName, pending, e.Why());
        return;
    }
    QList<Line> lines;
    lines.reserve(raw.size());
    for (const QByteArray &r : raw)
        lines.append(ClassifyLine(r));

    // Consecutive lines with one target make one append.
    QList<Chunk> chunks;
    for (int i = 0; i < lines.size(); ++i) {
        const Line &l = lines.at(i);
        if (l.target.isEmpty())
            continue;
        if (!chunks.isEmpty() && chunks.last().target == l.target && chunks.last().end == i) {
            chunks.last().end = i + 1;
            chunks.last().bytes += l.bytes;
        } else {
            chunks.append(Chunk{i, i + 1, l.target, l.bytes});
        }
    }

    int next = 0; // first line not yet in its file
    if (pending) {
        // The append recorded in the journal may or may not have reached its file.
        Chunk c{pending->first, pending->end, pending->target, QByteArray()};
        for (int i = pending->first; i < pending->end && i < lines.size(); ++i)
            c.bytes += lines.at(i).bytes;
        const QString path = Path(c.target);
        QFile file(path);
        QByteArray bytes;
        QString why;
        // Below a folder in the way the day file is never read (a link would lead outside).
        const QString way = FolderInTheWay(folder_, c.target);
        const RegularFile::Read read =
            way.isEmpty() ? RegularFile::ReadAll(path, RirekiDayFile::kFileLimit, &bytes, &why) : RegularFile::Read::NotRegular;
        // A day file that cannot be read now (replaced by a link, a pipe) cannot tell.
        const bool readable = read == RegularFile::Read::Ok || read == RegularFile::Read::Missing;
        const qint64 now = read == RegularFile::Read::Ok ? bytes.size() : -1;
        const QByteArray tail = now >= pending->size ? bytes.mid(pending->size) : QByteArray();
        if (readable && now < 0 && pending->size == 0) {
            next = c.first; // the file was never created: redo
        } else if (readable && now >= pending->size && tail == c.bytes) {
            next = c.end; // the append is complete
        } else if (readable && now >= pending->size && c.bytes.startsWith(tail)) {
            QString reason;
            if (!file.open(QIODevice::ReadWrite) || !FileWrite::CutBack(file, pending->size, &reason))
                Fail(QStringLiteral("%1: cannot be cut back (%2)").arg(c.target, reason.isEmpty() ? file.errorString() : reason));
            file.close();
            next = c.first; // partial append cut back: redo
        } else {
            // The file changed in a way this run cannot tell apart, or cannot be read: keep
            // the lines aside rather than risk a second copy or a lost bet.
            QString detail = QStringLiteral("ファイル = %1\r\n行 = %2-%3\r\n追記先 = %4")
                                 .arg(claimedName)
                                 .arg(c.first + 1)
                                 .arg(c.end)
                                 .arg(c.target);
            if (!readable)
                detail += QStringLiteral("\r\n理由 = ") + (way.isEmpty() ? RirekiDayFile::Why(read, why) : FolderInTheWayWhy(way));
            errorLog_.WriteErrorNoDialog(-900, kRoutine, QStringLiteral("追記の途中で止まった行を保留しました"), detail);
            c.target = AsideName();
            AppendChunk(claimedName, c);
            for (int i = c.first; i < c.end && i < lines.size(); ++i)
                report_.HeldLines[lines.at(i).HeldWhy()] += 1;
            next = c.end;
        }
    }

    for (const Chunk &c : chunks) {
        if (c.end <= next)
            continue;
        if (c.first < next)
            Fail(QStringLiteral("%1: the journal does not match the log").arg(claimedName));
        Chunk chunk = c;
        const QFileInfo day(Path(c.target));
        const QString way = c.target == AsideName() ? QString() : FolderInTheWay(folder_, c.target);
        if (c.target != AsideName() && (!way.isEmpty() || day.isSymLink() || (day.exists() && !day.isFile()))) {
            // A day file that is not a file (a link, a pipe), or below a year or month folder
            // that is not a folder, takes no line: its lines are kept.
            errorLog_.WriteErrorNoDialog(-900, kRoutine, QStringLiteral("投票履歴ファイルに追記できない投票ログ行を保留しました"),
                                         QStringLiteral("ファイル = %1\r\n行 = %2-%3\r\n追記先 = %4\r\n理由 = %5\r\n保存先 = %6")
                                             .arg(claimedName)
                                             .arg(c.first + 1)
                                             .arg(c.end)
                                             .arg(c.target,
                                                  way.isEmpty() ? RirekiDayFile::Why(RegularFile::Read::NotRegular, QString())
                                                                : FolderInTheWayWhy(way),
                                                  AsideName()));
            chunk.target = AsideName();
        }
        for (int i = c.first; i < c.end; ++i) {
            const Line &l = lines.at(i);
            if (!l.reason.isEmpty())
                errorLog_.WriteErrorNoDialog(-900, kRoutine, l.reason,
                                             QStringLiteral("ファイル = %1\r\n行 = %2\r\n保存先 = %3")
                                                 .arg(claimedName)
                                                 .arg(i + 1)
                                                 .arg(AsideName()));
        }
        AppendChunk(claimedName, chunk);
        if (chunk.target == AsideName()) {
            for (int i = c.first; i < c.end; ++i)
                report_.HeldLines[lines.at(i).HeldWhy()] += 1;
        }
    }

    Journal done;
    done.state = QStringLiteral("DONE");
    done.claimed = claimedName;
    WriteJournal(done);
    RemoveFile(Path(claimedName));
    RemoveFile(Path(JournalName()));
}

void TTorikomiTohyoLog::AbandonClaim(const QString &claimedName, const Journal *pending, const QString &why) {
    QString folded;
    if (pending) {
        // The lines before the noted append are in their files; the noted append is undone,
        // so that the history holds exactly those lines of the log set aside.
        const QString path = Path(pending->target);
        const QFileInfo target(path);
        if (FolderInTheWay(folder_, pending->target).isEmpty() && !target.isSymLink() && target.isFile() &&
            target.size() > pending->size) {
            QFile file(path);
            QString reason;
            if (!file.open(QIODevice::ReadWrite) || !FileWrite::CutBack(file, pending->size, &reason))
                Fail(QStringLiteral("%1: cannot be cut back (%2)")
                         .arg(pending->target, reason.isEmpty() ? file.errorString() : reason));
        }
        if (pending->first > 0)
            folded = QStringLiteral("（1～%1行目は投票履歴に取込済み）").arg(pending->first);
    }
    // Moved or left in place, the claimed log is not resumed: without the journal the next
    // run sets it aside.
    SetAside(claimedName, why + folded);
    RemoveFile(Path(JournalName()));
}

bool TTorikomiTohyoLog::SetAside(const QString &name, const QString &why) {
    const QString folder = Path(UnreadableName());
    // The entry itself moves (a link is never followed) under a name no file there has; the
    // move makes the folder when it is missing.
    QString reason;
    const QString to = FileWrite::MoveInto(Path(name), folder, &reason);
    if (to.isEmpty()) {
        // Left where it is; the next run tries again.
        const QString left = QStringLiteral("%1（%2 に移せません：%3）").arg(why, QDir::toNativeSeparators(folder), reason);
        errorLog_.WriteErrorNoDialog(-900, kRoutine, QStringLiteral("読めないファイルを取込から外せません"),
                                     QStringLiteral("ファイル = %1\r\n理由 = %2\r\n移せない理由 = %3").arg(name, why, reason));
        report_.LeftInPlace.append({name, left});
        leftInPlace_.insert(name);
        return false;
    }
    errorLog_.WriteErrorNoDialog(-900, kRoutine, QStringLiteral("読めないファイルを取込から外しました"),
                                 QStringLiteral("ファイル = %1\r\n理由 = %2\r\n移動先 = %3").arg(name, why, to));
    report_.MovedAside.append({name, why});
    return true;
}

QString TTorikomiTohyoLog::CutMoveWhy() {
    return QStringLiteral("%1 へ移す途中で止まったファイルです").arg(UnreadableName());
}

bool TTorikomiTohyoLog::FinishCutMove(const QString &name) {
    if (FileWrite::SecondNameIn(Path(name), Path(UnreadableName())).isEmpty())
        return false;
    SetAside(name, CutMoveWhy());
    return true;
}

void TTorikomiTohyoLog::AppendChunk(const QString &claimedName, const Chunk &chunk) {
    const QString path = Path(chunk.target);
    if (chunk.target == AsideName()) {
        // A name that holds no regular file (a link of any kind, a pipe, a folder) takes no
        // line and would refuse every later run's: it is set aside, and a new file is begun.
        const QFileInfo held(path);
        if ((held.isSymLink() || (held.exists() && !held.isFile())) &&
            !SetAside(AsideName(), RirekiDayFile::Why(RegularFile::Read::NotRegular, QString())))
            Fail(QStringLiteral("%1: %2").arg(AsideName(), report_.LeftInPlace.last().second));
    }
    const QFileInfo info(path);
    Journal j;
    j.state = QStringLiteral("FOLD");
    j.claimed = claimedName;
    j.first = chunk.first;
    j.end = chunk.end;
    j.target = chunk.target;
    j.size = info.exists() ? info.size() : 0;
    if (!QDir().mkpath(info.absolutePath()))
        Fail(QStringLiteral("%1: cannot create the folder").arg(info.absolutePath()));
    WriteJournal(j);
    AppendBytes(path, chunk.bytes);
}

void TTorikomiTohyoLog::AppendBytes(const QString &path, const QByteArray &bytes) {
    // On disk whole before the journal moves on, or cut back: a power cut cannot lose lines
    // whose log is gone, and a full disk leaves no torn line for the judgment.
    // The aside file and the day files lie in the vote logs' folder and below it, whose lock
    // this run holds.
    QString error;
    const bool here = lock_ && lock_->Locked() && DurableAppend::Covers(*lock_, path);
    const DurableAppend::Result result =
        here ? DurableAppend::AppendLocked(*lock_, path, bytes, &error) : DurableAppend::Append(path, bytes, &error);
    if (result != DurableAppend::Result::Written)
        Fail(error);
}

void TTorikomiTohyoLog::WriteJournal(const Journal &j) {
    const QString text = CommaText::Join({j.state, j.claimed, QString::number(j.first), QString::number(j.end),
                                          j.target, QString::number(j.size)});
    QString error;
    if (!AtomicSave::Write(Path(JournalName()), text.toUtf8() + "\r\n", &error))
        Fail(error);
}

bool TTorikomiTohyoLog::ReadJournal(Journal *j, QString *unreadable) const {
    QByteArray bytes;
    QString reason;
    const RegularFile::Read read = RegularFile::ReadAll(Path(JournalName()), RegularFile::kNoteFileLimit, &bytes, &reason);
    if (read == RegularFile::Read::Missing)
        return false;
    if (read != RegularFile::Read::Ok) {
        *unreadable = RirekiDayFile::Why(read, reason, RegularFile::kNoteFileLimit);
        return true;
    }
    const QStringList f = CommaText::Split(QString::fromUtf8(bytes).trimmed());
    bool okFirst = false;
    bool okEnd = false;
    bool okSize = false;
    if (f.size() == 6) {
        j->state = f.at(0);
        j->claimed = f.at(1);
        j->first = f.at(2).toInt(&okFirst);
        j->end = f.at(3).toInt(&okEnd);
        j->target = f.at(4);
        j->size = f.at(5).toLongLong(&okSize);
    }
    const bool known = j->state == QLatin1String("CLAIM") || j->state == QLatin1String("FOLD") ||
                       j->state == QLatin1String("DONE");
    // The claimed log and the target must be plain names below the folder.
    const bool safe = j->claimed.endsWith(ClaimSuffix()) && !j->claimed.contains(QLatin1Char('/')) &&
                      !j->claimed.contains(QLatin1String("..")) && !j->target.contains(QLatin1String(".."));
    if (f.size() != 6 || !okFirst || !okEnd || !okSize || !known || !safe || j->first < 0 || j->end < j->first ||
        j->size < 0)
        *unreadable = QStringLiteral("取込の記録として読めない内容です");
    return true;
}

void TTorikomiTohyoLog::RemoveFile(const QString &path) {
    QString reason;
    if (!FileWrite::Remove(path, &reason))
        Fail(QStringLiteral("%1: %2").arg(path, reason));
}

void TTorikomiTohyoLog::RenameFile(const QString &from, const QString &to) {
    QString reason;
    if (!FileWrite::Rename(Path(from), Path(to), &reason))
        Fail(QStringLiteral("%1: cannot be renamed (%2)").arg(from, reason));
    FileWrite::SyncFolder(folder_);
}

TTorikomiTohyoLog::Line TTorikomiTohyoLog::ClassifyLine(const QByteArray &raw) {
    Line out;
    if (raw.trimmed().isEmpty())
        return out; // a blank line holds no bet
    out.bytes = raw + "\r\n";
    if (DurableAppend::IsTornLine(raw)) {
        // What a crash left of a line, ended by the next append: never a bet. The writer logs
        // the line whole after it.
        out.target = AsideName();
        out.reason = QStringLiteral("書き込みの途中で切れた投票ログ行を保留しました");
        return out;
    }
    bool ok = false;
    const QString text = Sjis::Decode(raw, &ok);
    if (!ok) {
        out.target = AsideName();
        out.reason = QStringLiteral("Shift-JISとして読めない投票ログ行を保留しました");
        return out;
    }
    QStringList fields = CommaText::Split(text);
    const QString tag = fields.value(0);
    const QString tag8 = tag.left(8);
    TohyoRireki::DayKind kind;
    if (tag8 == QLatin1String("TOLVALOG") || tag8 == QLatin1String("VEDEVADE")) {
        kind = TohyoRireki::DayKind::Jra;
    } else if (tag8 == QLatin1String("VONDRLOG") || tag8 == QLatin1String("PELMOLOG") ||
               tag8 == QLatin1String("SIRKALOG")) {
        kind = TohyoRireki::DayKind::Nar;
    } else if (tag.left(12) == QLatin1String("TOLVAWIN5LOG")) {
        kind = TohyoRireki::DayKind::Win5;
    } else {
        out.target = AsideName();
        out.reason = QStringLiteral("不明なタグの投票ログ行を保留しました");
        return out;
    }
    QString date = fields.value(TohyoRireki::kRaceDate);
    bool rebuilt = false;
    if (fields.size() > TohyoRireki::kRaceDate && date.size() == 7) {
        date.insert(4, QLatin1Char('0')); // yyyymdd -> yyyy0mdd
        fields[TohyoRireki::kRaceDate] = date;
        rebuilt = true;
    }
    bool digits = date.size() == 8;
    for (QChar c : date)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const QDate raceDate = digits ? QDate::fromString(date, QStringLiteral("yyyyMMdd")) : QDate();
    if (!raceDate.isValid()) {
        out.target = AsideName();
        out.reason = QStringLiteral("レース日付が不正な投票ログ行を保留しました");
        return out;
    }
    // Every field is checked before the line is folded: one bad line never spoils a day.
    const QString bad = TohyoRireki::CheckVoteLogFields(kind, fields);
    if (!bad.isEmpty()) {
        out.target = AsideName();
        out.reason = QStringLiteral("不正な項目のある投票ログ行を保留しました（%1）").arg(bad);
        return out;
    }
    if (rebuilt)
        out.bytes = Sjis::Encode(CommaText::Join(fields)) + "\r\n";
    out.target = TohyoRireki::DayFileRelativePath(kind, raceDate);
    return out;
}

int TorikomiTohyoLog(const QString &folder, TErrorLog &errorLog, QString *failure, TTorikomiReport *report,
                     bool *lockNotHad) {
    TTorikomiTohyoLog collector(folder, errorLog);
    const int result = collector.Run();
    if (failure)
        *failure = collector.Failure();
    if (report)
        *report = collector.Report();
    if (lockNotHad)
        *lockNotHad = collector.LockNotHad();
    return result;
}
