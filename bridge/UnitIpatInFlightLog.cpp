#include "bridge/UnitIpatInFlightLog.h"

#include "bridge/ClassIpatInFlight.h"
#include "bridge/ClassIpatLog.h"
#include "platform/AppPaths.h"
#include "platform/DurableAppend.h"
#include "platform/NotedAppend.h"
#include "platform/FolderLock.h"

#include <QFileInfo>

namespace IpatInFlight {
namespace {

QString VoteLogFolder() { return AppPaths::Path(QStringLiteral("TohyoLog")); }

// The records of a page are logged: its record goes, or, when the page stays open, loses
// its vote-log part. When that fails the next call finds the records whole and tries again.
void Logged(const QString &recordPath, bool keepOpen) {
    if (keepOpen)
        Unnote(recordPath);
    else
        Settle(recordPath);
}

// The append, the intent noted first; the in-flight folder's lock is held by the caller.
LogResult Append(const QString &recordPath, const QString &voteLogPath, const QByteArray &bytes, bool keepOpen,
                 QString *error) {
    const QString name = QFileInfo(voteLogPath).fileName();
    DurableAppend::BeforeWrite noteIntent;
    if (!recordPath.isEmpty())
        noteIntent = [&](const DurableAppend::TPlace &place) {
            return Note(recordPath, {name, place.offset, bytes, keepOpen}, error);
        };
    DurableAppend::Result result = DurableAppend::Append(voteLogPath, bytes, error, noteIntent);
    if (result == DurableAppend::Result::NotWritten) // a write that added nothing is tried once more
        result = DurableAppend::Append(voteLogPath, bytes, error, noteIntent);
    if (recordPath.isEmpty())
        return result == DurableAppend::Result::Written ? LogResult::Logged
               : result == DurableAppend::Result::Torn  ? LogResult::Unsure
                                                        : LogResult::Kept;
    switch (result) {
    case DurableAppend::Result::Written:
        Logged(recordPath, keepOpen);
        return LogResult::Logged;
    case DurableAppend::Result::NotWritten: {
        // Nothing was added: the records wait in the record, with no append under way.
        QString noteError;
        if (!Note(recordPath, {name, -1, bytes, keepOpen}, &noteError) && error)
            *error += QStringLiteral(" / ") + noteError;
        return LogResult::Kept;
    }
    case DurableAppend::Result::Torn:
        break;
    }
    return LogResult::Unsure;
}

} // namespace

LogResult LogPage(const QString &recordPath, const QString &voteLogPath, const QByteArray &bytes, bool keepOpen,
                  QString *error) {
    if (recordPath.isEmpty())
        return Append(recordPath, voteLogPath, bytes, keepOpen, error);
    const TFolderLock lock(QFileInfo(recordPath).absolutePath());
    if (!lock.Locked()) {
        if (error)
            *error = lock.Error();
        return LogResult::Kept; // the record as written before the send: named at every call
    }
    return Append(recordPath, voteLogPath, bytes, keepOpen, error);
}

void SettleLeftovers(TIpatLog &log) {
    const QStringList records = Leftovers(Folder());
    if (records.isEmpty())
        return;
    const TFolderLock lock(Folder());
    if (!lock.Locked()) {
        log.WriteLog(QStringLiteral("送信記録を確認できません …… ") + lock.Error());
        return;
    }
    for (const QString &record : Leftovers(Folder())) {
        TNoted noted;
        if (!ReadNoted(record, &noted))
            continue; // sent, outcome unknown: only the user can settle it
        const QString voteLog = VoteLogFolder() + QLatin1Char('/') + noted.voteLog;
        const QString name = QFileInfo(record).fileName();
        QString error;
        NotedAppend::Found found = NotedAppend::Found::Absent;
        if (noted.offset >= 0) {
            NotedAppend::TNote note;
            note.file = noted.voteLog;
            note.offset = noted.offset;
            note.bytes = noted.bytes;
            found = NotedAppend::Check(VoteLogFolder(), note, &error);
        }
        if (found == NotedAppend::Found::Whole) {
            Logged(record, noted.keepOpen);
            log.WriteLog(QStringLiteral("送信記録の投票は投票ログに記録済みでした：") + name);
        } else if (found == NotedAppend::Found::Absent) {
            if (Append(record, voteLog, noted.bytes, noted.keepOpen, &error) == LogResult::Logged)
                log.WriteLog(QStringLiteral("送信記録の投票を投票ログに出力しました：") + name);
            else
                log.WriteLog(QStringLiteral("送信記録の投票を投票ログに出力できません …… ") + error);
        } else {
            log.WriteLog(QStringLiteral("送信記録の投票が投票ログにあるか確かめられません。ＩＰＡＴ照会メニューで投票内容を必ずご確認下さい：")
                         + name + QStringLiteral(" …… ") + error);
        }
    }
}

} // namespace IpatInFlight
