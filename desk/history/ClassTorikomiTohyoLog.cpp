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

} // namespace

// One vote-log line as it will be folded: its target (relative to the folder; empty for
// a blank line, which is dropped) and its bytes with CR LF; reason is set for a line
// kept aside.
struct TTorikomiTohyoLog::Line {
    QString target;
    QByteArray bytes;
    QString reason;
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
    if (!QFileInfo(folder_).isDir())
        return 0;
    try {
        // The program and every host of the library append here: nothing is claimed,
        // renamed or removed while one of them is between the creation of a log and its
        // last line. Under the lock an empty log is one no writer holds.
        lock_ = std::make_unique<TFolderLock>(folder_);
        if (!lock_->Locked())
            Fail(lock_->Error());
        Recover();
        // A log that an open note names (a journal of the program, a record of a library
        // host) is left where it is, empty or not, until its note is resolved: the note is
        // read against that very file.
        const QSet<QString> named =
            NotedAppend::NamedLogs(VoteLogNames::NoteFiles(QFileInfo(QDir(folder_).absolutePath()).absolutePath()));
        QDir dir(folder_);
        const QDir::Filters filters = QDir::Files | QDir::Hidden;
        QFileInfoList logs = dir.entryInfoList({QStringLiteral("ipat*.log")}, filters, QDir::Name | QDir::IgnoreCase);
        logs += dir.entryInfoList({QStringLiteral("nar*.log")}, filters, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &log : logs) {
            if (named.contains(log.fileName()))
                continue;
            if (log.size() == 0) {
                RemoveFile(log.absoluteFilePath());
                continue;
            }
            Claim(log.fileName());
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
    QFile file(folder + QLatin1Char('/') + JournalName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList f = CommaText::Split(QString::fromUtf8(file.readAll()).trimmed());
    if (f.size() != 6 || f.at(0) != QLatin1String("FOLD") || f.at(4).contains(QLatin1String("..")))
        return {};
    return QDir::cleanPath(folder + QLatin1Char('/') + f.at(4));
}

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
    if (!ReadJournal(&j))
        return;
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
    const QList<QByteArray> raw = RirekiDayFile::ReadLines(Path(claimedName));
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
        const qint64 now = file.exists() ? QFileInfo(path).size() : -1;
        QByteArray tail;
        if (now >= pending->size && now >= 0) {
            if (!file.open(QIODevice::ReadOnly) || !file.seek(pending->size))
                Fail(QStringLiteral("%1: %2").arg(c.target, file.errorString()));
            tail = file.readAll();
            file.close();
        }
        if (now < 0 && pending->size == 0) {
            next = c.first; // the file was never created: redo
        } else if (now >= pending->size && tail == c.bytes) {
            next = c.end; // the append is complete
        } else if (now >= pending->size && c.bytes.startsWith(tail)) {
            QString reason;
            if (!file.open(QIODevice::ReadWrite) || !FileWrite::CutBack(file, pending->size, &reason))
                Fail(QStringLiteral("%1: cannot be cut back (%2)").arg(c.target, reason.isEmpty() ? file.errorString() : reason));
            file.close();
            next = c.first; // partial append cut back: redo
        } else {
            // The file changed in a way this run cannot tell apart: keep the lines aside
            // rather than risk a second copy or a lost bet.
            errorLog_.WriteErrorNoDialog(-900, kRoutine, QStringLiteral("追記の途中で止まった行を保留しました"),
                                         QStringLiteral("ファイル = %1\r\n行 = %2-%3\r\n追記先 = %4")
                                             .arg(claimedName)
                                             .arg(c.first + 1)
                                             .arg(c.end)
                                             .arg(c.target));
            c.target = AsideName();
            AppendChunk(claimedName, c);
            next = c.end;
        }
    }

    for (const Chunk &c : chunks) {
        if (c.end <= next)
            continue;
        if (c.first < next)
            Fail(QStringLiteral("%1: the journal does not match the log").arg(claimedName));
        for (int i = c.first; i < c.end; ++i) {
            const Line &l = lines.at(i);
            if (!l.reason.isEmpty())
                errorLog_.WriteErrorNoDialog(-900, kRoutine, l.reason,
                                             QStringLiteral("ファイル = %1\r\n行 = %2\r\n保存先 = %3")
                                                 .arg(claimedName)
                                                 .arg(i + 1)
                                                 .arg(AsideName()));
        }
        AppendChunk(claimedName, c);
    }

    Journal done;
    done.state = QStringLiteral("DONE");
    done.claimed = claimedName;
    WriteJournal(done);
    RemoveFile(Path(claimedName));
    RemoveFile(Path(JournalName()));
}

void TTorikomiTohyoLog::AppendChunk(const QString &claimedName, const Chunk &chunk) {
    const QString path = Path(chunk.target);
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

bool TTorikomiTohyoLog::ReadJournal(Journal *j) const {
    QFile file(Path(JournalName()));
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("%1: %2").arg(JournalName(), file.errorString()));
    const QStringList f = CommaText::Split(QString::fromUtf8(file.readAll()).trimmed());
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
        Fail(QStringLiteral("%1: unreadable journal").arg(JournalName()));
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

int TorikomiTohyoLog(const QString &folder, TErrorLog &errorLog, QString *failure) {
    TTorikomiTohyoLog collector(folder, errorLog);
    const int result = collector.Run();
    if (failure)
        *failure = collector.Failure();
    return result;
}
