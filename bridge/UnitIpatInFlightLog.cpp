#include "bridge/UnitIpatInFlightLog.h"

#include "bridge/ClassIpatInFlight.h"
#include "bridge/ClassIpatLockWait.h"
#include "bridge/ClassIpatLog.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/FolderLock.h"
#include "platform/NotedAppend.h"
#include "platform/VoteLogNames.h"

#include <QDir>
#include <QFileInfo>

namespace IpatInFlight {
namespace {

QString VoteLogFolder() { return VoteLogNames::Folder(AppPaths::AppDir()); }

// The records of a page are logged: its record goes (removed, or moved to "settled/"), or,
// when the page stays open, loses its vote-log note. When that fails the next call finds
// the records whole and tries again.
void Logged(const QString &recordPath, bool keepOpen, bool settled = false) {
    if (keepOpen)
        Unnote(recordPath);
    else if (settled)
        MoveTo(recordPath, QStringLiteral("settled"));
    else
        Settle(recordPath);
}

// Resolves the note and, when its lines are in the log now, closes the record.
NotedAppend::Outcome ResolveRecord(const QString &recordPath, const TRecord &record, QString *error) {
    const NotedAppend::Outcome outcome = ResolveNote(recordPath, record, VoteLogFolder(), error);
    if (outcome == NotedAppend::Outcome::Logged)
        Logged(recordPath, record.keepOpen);
    return outcome;
}

} // namespace

NotedAppend::Outcome ResolveNote(const QString &recordPath, const TRecord &record, const QString &voteLogFolder,
                                 QString *error, const TFolderLock *votes) {
    const NotedAppend::Noter noter = [&](const NotedAppend::TNote &note) {
        return Note(recordPath, note, record.keepOpen, error);
    };
    std::unique_ptr<TFolderLock> own;
    const TFolderLock *lock = VoteLogsLock(voteLogFolder, votes, own);
    if (!votes && !lock->Locked()) {
        if (error)
            *error = lock->Error();
        return NotedAppend::Outcome::Waiting; // the note as it is, for the next call
    }
    return NotedAppend::Resolve(voteLogFolder, record.note, noter, error, lock);
}

bool BookedLines(TRecord *record) {
    if (record->noted)
        return true;
    if (!record->resultRead || record->lines.isEmpty())
        return false;
    // Bought, its records not noted yet (the disk refused the note after the result page):
    // they are logged as a note of nothing appended yet would have them.
    record->note = NotedAppend::TNote();
    record->note.file = VoteLogNames::FileName(LogPrefix(record->kind), Clock::Now());
    record->note.bytes = record->lines;
    record->noted = true;
    return true;
}

void FinishBooked(const QString &folder, const QString &voteLogFolder, const TFolderLock *votes, bool settled,
                  const Told &told) {
    for (const QString &path : Leftovers(folder)) {
        THold hold;
        if (!hold.Take(path))
            continue; // another program is still sending it: its writer settles it
        TRecord record;
        if (ReadRecord(path, &record) != Read::Ok || !BookedLines(&record))
            continue; // sent, outcome unknown: only the user can settle it
        QString error;
        const NotedAppend::Outcome outcome = ResolveNote(path, record, voteLogFolder, &error, votes);
        if (outcome == NotedAppend::Outcome::Logged)
            Logged(path, record.keepOpen, settled);
        if (told)
            told(path, record, outcome, error);
    }
}

std::unique_ptr<TFolderLock> LockVoteLogs(const QString &voteLogFolder) {
    QDir().mkpath(voteLogFolder); // as an append makes it
    IpatLockWait::TWait wait;
    return std::make_unique<TFolderLock>(voteLogFolder, wait.Ms());
}

const TFolderLock *VoteLogsLock(const QString &voteLogFolder, const TFolderLock *held, std::unique_ptr<TFolderLock> &own) {
    if (held)
        return held;
    own = LockVoteLogs(voteLogFolder);
    return own.get();
}

LogResult LogPage(const QString &recordPath, const QString &voteLog, const QByteArray &bytes, bool keepOpen,
                  QString *error) {
    // First the lines, with nothing appended yet: from here on they are never lost.
    NotedAppend::TNote note;
    note.file = voteLog;
    note.bytes = bytes;
    if (!NotedAppend::NamesALog(note)) {
        if (error)
            *error = voteLog + QStringLiteral(": not a vote log's name");
        return LogResult::Lost;
    }
    if (!Note(recordPath, note, keepOpen, error))
        return LogResult::Lost;
    IpatLockWait::TWait wait;
    const TFolderLock lock(Folder(), LockFileName(), wait.Ms());
    wait.Stop();
    if (!lock.Locked()) {
        if (error)
            *error = lock.Error();
        return LogResult::Kept; // noted: the next logging call writes them once
    }
    TRecord record;
    QString why;
    switch (ReadRecord(recordPath, &record, &why)) {
    case Read::Missing:
        // The record is this page's writer's: nobody else settles it. Gone means removed
        // against that rule, and nothing can tell whether its lines were logged.
        if (error)
            *error = recordPath + QStringLiteral(": the record is gone");
        return LogResult::Unsure;
    case Read::Unreadable:
        if (error)
            *error = recordPath + QStringLiteral(": ") + why;
        return LogResult::Kept;
    case Read::Ok:
        break;
    }
    if (!record.noted) {
        if (error)
            *error = recordPath + QStringLiteral(": the record lost its note");
        return LogResult::Unsure;
    }
    switch (ResolveRecord(recordPath, record, error)) {
    case NotedAppend::Outcome::Logged:
        return LogResult::Logged;
    case NotedAppend::Outcome::Waiting:
        return LogResult::Kept;
    case NotedAppend::Outcome::Unknowable:
        break;
    }
    return LogResult::Unsure;
}

QStringList SetAsideUnreadable(TIpatLog &log) {
    QStringList moved;
    const auto setAside = [&](const QString &path, const QString &why) {
        QString to, error;
        if (MoveTo(path, QStringLiteral("unreadable"), &to, &error)) {
            moved.append(to);
            log.WriteLog(QStringLiteral("読めない送信記録を移しました。ＩＰＡＴ照会メニューで投票内容を必ずご確認下さい：")
                         + QFileInfo(path).fileName() + QStringLiteral(" → ") + to + QStringLiteral(" …… ") + why);
        } else {
            log.WriteLog(QStringLiteral("読めない送信記録を移せません …… ") + error);
        }
    };
    for (const QString &path : Strangers(Folder()))
        setAside(path, QStringLiteral("not a regular file"));
    for (const QString &path : Leftovers(Folder())) {
        THold hold;
        if (!hold.Take(path))
            continue; // its writer's, still at work on it
        QString why;
        if (ReadRecord(path, nullptr, &why) == Read::Unreadable)
            setAside(path, why);
    }
    return moved;
}

void SettleLeftovers(TIpatLog &log) {
    if (Leftovers(Folder()).isEmpty() && Strangers(Folder()).isEmpty())
        return;
    IpatLockWait::TWait wait;
    const TFolderLock lock(Folder(), LockFileName(), wait.Ms());
    wait.Stop();
    if (!lock.Locked()) {
        log.WriteLog(QStringLiteral("送信記録を確認できません …… ") + lock.Error());
        return;
    }
    SetAsideUnreadable(log);
    FinishBooked(Folder(), VoteLogFolder(), nullptr, false,
                 [&](const QString &path, const TRecord &record, NotedAppend::Outcome outcome, const QString &error) {
                     const QString name = QFileInfo(path).fileName();
                     switch (outcome) {
                     case NotedAppend::Outcome::Logged:
                         log.WriteLog((record.note.Started() ? QStringLiteral("送信記録の投票は投票ログに記録済みか、出力しました：")
                                                             : QStringLiteral("送信記録の投票を投票ログに出力しました："))
                                      + name);
                         break;
                     case NotedAppend::Outcome::Waiting:
                         log.WriteLog(QStringLiteral("送信記録の投票を投票ログに出力できません。次の投票の前に記録します …… ") + error);
                         break;
                     case NotedAppend::Outcome::Unknowable:
                         log.WriteLog(QStringLiteral("送信記録の投票が投票ログにあるか確かめられません。ＩＰＡＴ照会メニューで投票内容を必ずご確認下さい：")
                                      + name + QStringLiteral(" …… ") + error);
                         break;
                     }
                 });
}

} // namespace IpatInFlight
