#include "bridge/UnitIpatOpenPages.h"

#include "bridge/ClassIpatInFlight.h"
#include "bridge/ClassIpatLockWait.h"
#include "bridge/UnitIpatInFlightLog.h"
#include <QFileInfo>
#include "platform/Clock.h"
#include "platform/FolderLock.h"
#include "platform/NotedAppend.h"
#include "platform/Sjis.h"
#include "platform/VoteLogNames.h"

namespace IpatOpenPages {
namespace {

QStringList Lines(const QByteArray &bytes) {
    QStringList out;
    for (const QByteArray &line : bytes.split('\n'))
        if (!line.isEmpty())
            out.append(Sjis::DecodeLossy(line.endsWith('\r') ? line.chopped(1) : line));
    return out;
}

void Tell(QString *error, const QString &text) {
    if (error)
        *error = text;
}

// The page as the record tells it.
TOpenPage Page(const QString &path, const IpatInFlight::TRecord &r) {
    TOpenPage page;
    page.path = path;
    page.kind = r.kind;
    page.sent = r.sent;
    page.yen = r.amount;
    page.account = r.account;
    page.records = Lines(r.noted ? r.note.bytes : r.lines);
    page.voteLog = r.noted ? r.note.file : VoteLogNames::FileName(IpatInFlight::LogPrefix(r.kind), Clock::Now());
    page.confirmed = r.resultRead;
    return page;
}

// The records' lock: the one the caller holds, or one taken here (into own) within the
// call's limit.
const TFolderLock *RecordsLock(const QString &folder, const THeld &held, std::unique_ptr<TFolderLock> &own) {
    if (held.records)
        return held.records;
    IpatLockWait::TWait wait;
    own = std::make_unique<TFolderLock>(folder, IpatInFlight::LockFileName(), wait.Ms());
    return own.get();
}

Settled Close(const QString &path, QString *error) {
    return IpatInFlight::MoveTo(path, QStringLiteral("settled"), nullptr, error) ? Settled::Done : Settled::KeptOpen;
}

} // namespace

std::unique_ptr<TFolderLock> LockRecords(const QString &appDir, int waitMs) {
    const QString folder = VoteLogNames::InFlightFolder(appDir);
    if (IpatInFlight::Leftovers(folder).isEmpty() && IpatInFlight::Strangers(folder).isEmpty())
        return nullptr;
    return std::make_unique<TFolderLock>(folder, IpatInFlight::LockFileName(), waitMs);
}

QList<TOpenPage> List(const QString &appDir, const THeld &held) {
    const IpatLockWait::TCall call;
    const QString folder = VoteLogNames::InFlightFolder(appDir);
    QList<TOpenPage> pages;
    {
        // What cannot be read is moved aside once, under the records' lock, and named.
        std::unique_ptr<TFolderLock> own;
        if (RecordsLock(folder, held, own)->Locked()) {
            const auto setAside = [&](const QString &path) {
                QString moved;
                if (IpatInFlight::MoveTo(path, QStringLiteral("unreadable"), &moved)) {
                    TOpenPage page;
                    page.path = moved;
                    page.readable = false;
                    pages.append(page);
                }
            };
            for (const QString &path : IpatInFlight::Strangers(folder))
                setAside(path);
            for (const QString &path : IpatInFlight::Leftovers(folder)) {
                IpatInFlight::THold hold;
                if (hold.Take(path) && IpatInFlight::ReadRecord(path, nullptr) == IpatInFlight::Read::Unreadable)
                    setAside(path);
            }
        }
    }
    const QString voteLogs = VoteLogNames::Folder(appDir);
    for (const QString &path : IpatInFlight::Leftovers(folder)) {
        // A record its writer holds is another program's page still in flight: not open.
        IpatInFlight::THold hold;
        if (!hold.Take(path))
            continue;
        IpatInFlight::TRecord r;
        if (IpatInFlight::ReadRecord(path, &r) != IpatInFlight::Read::Ok)
            continue;
        if (!r.noted) {
            pages.append(Page(path, r));
            continue;
        }
        if (!r.note.Started())
            continue;
        std::unique_ptr<TFolderLock> own;
        const TFolderLock *votes = IpatInFlight::VoteLogsLock(voteLogs, held.votes, own);
        if (votes->Locked() && NotedAppend::Check(voteLogs, r.note, nullptr, votes) == NotedAppend::Found::Unknowable) {
            TOpenPage page = Page(path, r);
            page.logUnknowable = true;
            pages.append(page);
        }
    }
    return pages;
}

QList<TOpenPage> Finish(const QString &appDir, const THeld &held) {
    QList<TOpenPage> logged;
    if (!held.records || !held.records->Locked() || !held.votes || !held.votes->Locked())
        return logged;
    IpatInFlight::FinishBooked(VoteLogNames::InFlightFolder(appDir), VoteLogNames::Folder(appDir), held.votes, true,
                               [&](const QString &path, const IpatInFlight::TRecord &record,
                                   NotedAppend::Outcome outcome, const QString &error) {
                                   if (outcome == NotedAppend::Outcome::Unknowable)
                                       return;
                                   TOpenPage page = Page(path, record);
                                   page.logged = outcome == NotedAppend::Outcome::Logged;
                                   if (!page.logged)
                                       page.waiting = error.isEmpty() ? QStringLiteral("not logged now") : error;
                                   logged.append(page);
                               });
    return logged;
}

Settled Settle(const TOpenPage &page, Answer answer, QString *error, const THeld &held) {
    if (!page.readable)
        return Settled::Done; // moved aside when it was listed: nothing of it can be logged
    const IpatLockWait::TCall call;
    const QString folder = QFileInfo(page.path).absolutePath();
    const QString appDir = QFileInfo(folder).absolutePath();
    const QString voteLogs = VoteLogNames::Folder(appDir);
    std::unique_ptr<TFolderLock> own;
    const TFolderLock *lock = RecordsLock(folder, held, own);
    if (!lock->Locked()) {
        Tell(error, lock->Error());
        return Settled::KeptOpen;
    }
    IpatInFlight::THold hold;
    if (!hold.Take(page.path)) {
        // Held by another: its writer (or another settler) is at it. Otherwise the hold cannot
        // be had here (no free descriptor, a lock file this account cannot open): why, as it is.
        Tell(error, hold.HeldByAnother() ? page.path + QStringLiteral(": another program is still sending this page")
                                         : hold.Error());
        return Settled::KeptOpen;
    }
    IpatInFlight::TRecord r;
    QString why;
    switch (IpatInFlight::ReadRecord(page.path, &r, &why)) {
    case IpatInFlight::Read::Missing:
        return Settled::Done; // settled meanwhile by a host's logging call
    case IpatInFlight::Read::Unreadable:
        Tell(error, page.path + QStringLiteral(": ") + why);
        return Settled::KeptOpen;
    case IpatInFlight::Read::Ok:
        break;
    }
    if (!r.noted) {
        // A page the site confirmed (its result page read) is bought whatever the answer: its
        // records are logged, never dropped.
        if ((answer == Answer::NotBought && !r.resultRead) || r.lines.isEmpty())
            return Close(page.path, error);
        // Bought: its lines are known bought from here on, to the log the page names.
        r.note = NotedAppend::TNote();
        r.note.file = VoteLogNames::IsLogName(page.voteLog)
                          ? page.voteLog
                          : VoteLogNames::FileName(IpatInFlight::LogPrefix(r.kind), Clock::Now());
        r.note.bytes = r.lines;
        r.noted = true;
    }
    // Its lines are known bought: logged once through the one resolver whatever the answer,
    // unless the vote log can no longer tell (then only closed). Not logged now, the note
    // stays for the next start or logging call, which logs them once without asking.
    switch (IpatInFlight::ResolveNote(page.path, r, voteLogs, error, held.votes)) {
    case NotedAppend::Outcome::Waiting:
        return Settled::KeptOpen;
    case NotedAppend::Outcome::Logged:
    case NotedAppend::Outcome::Unknowable:
        break;
    }
    return Close(page.path, error);
}

} // namespace IpatOpenPages
