#include "bridge/UnitIpatOpenPages.h"

#include "bridge/ClassIpatInFlight.h"
#include "bridge/ClassIpatLockWait.h"
#include "bridge/UnitIpatInFlightLog.h"
#include <QFileInfo>
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/FolderLock.h"
#include "platform/NotedAppend.h"
#include "platform/RegularFile.h"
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

Settled Close(const QString &path, QString *error) {
    return IpatInFlight::MoveTo(path, QStringLiteral("settled"), nullptr, error) ? Settled::Done : Settled::KeptOpen;
}

} // namespace

QList<TOpenPage> List(const QString &appDir) {
    const IpatLockWait::TCall call;
    const QString folder = VoteLogNames::InFlightFolder(appDir);
    QList<TOpenPage> pages;
    {
        // What cannot be read is moved aside once, under the records' lock, and named.
        IpatLockWait::TWait wait;
        const TFolderLock lock(folder, IpatInFlight::LockFileName(), wait.Ms());
        wait.Stop();
        if (lock.Locked()) {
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
        const std::unique_ptr<TFolderLock> votes = IpatInFlight::LockVoteLogs(voteLogs);
        if (votes->Locked() && NotedAppend::Check(voteLogs, r.note, nullptr, votes.get()) == NotedAppend::Found::Unknowable) {
            TOpenPage page = Page(path, r);
            page.logUnknowable = true;
            pages.append(page);
        }
    }
    return pages;
}

Settled Settle(const TOpenPage &page, Answer answer, QString *error) {
    if (!page.readable)
        return Settled::Done; // moved aside when it was listed: nothing of it can be logged
    const IpatLockWait::TCall call;
    const QString folder = QFileInfo(page.path).absolutePath();
    const QString appDir = QFileInfo(folder).absolutePath();
    const QString voteLogs = VoteLogNames::Folder(appDir);
    IpatLockWait::TWait wait;
    const TFolderLock lock(folder, IpatInFlight::LockFileName(), wait.Ms());
    wait.Stop();
    if (!lock.Locked()) {
        Tell(error, lock.Error());
        return Settled::KeptOpen;
    }
    IpatInFlight::THold hold;
    if (!hold.Take(page.path)) {
        Tell(error, page.path + QStringLiteral(": another program is still sending this page"));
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
    const NotedAppend::Noter noter = [&](const NotedAppend::TNote &note) {
        return IpatInFlight::Note(page.path, note, false, error);
    };
    if (r.noted) {
        // Its lines were booked (its result page was read): logged once whatever the answer,
        // unless the vote log can no longer tell.
        switch (IpatInFlight::ResolveNote(page.path, r, voteLogs, error)) {
        case NotedAppend::Outcome::Waiting:
            return Settled::KeptOpen;
        case NotedAppend::Outcome::Logged:
        case NotedAppend::Outcome::Unknowable:
            break;
        }
        return Close(page.path, error);
    }
    // A page the site confirmed (its result page read) is bought whatever the answer: its
    // records are logged, never dropped.
    if ((answer == Answer::NotBought && !r.resultRead) || r.lines.isEmpty())
        return Close(page.path, error);
    QByteArray before, now;
    if (RegularFile::ReadAll(page.path, RegularFile::kNoteFileLimit, &before) != RegularFile::Read::Ok) {
        Tell(error, page.path + QStringLiteral(": the record cannot be read"));
        return Settled::KeptOpen;
    }
    NotedAppend::TNote note;
    note.file = VoteLogNames::IsLogName(page.voteLog)
                    ? page.voteLog
                    : VoteLogNames::FileName(IpatInFlight::LogPrefix(r.kind), Clock::Now());
    const std::unique_ptr<TFolderLock> votes = IpatInFlight::LockVoteLogs(voteLogs);
    if (!votes->Locked()) {
        Tell(error, votes->Error());
        return Settled::KeptOpen;
    }
    switch (NotedAppend::Append(voteLogs, note.file, r.lines, noter, error, votes.get())) {
    case DurableAppend::Result::Written:
        return Close(page.path, error);
    case DurableAppend::Result::NotWritten:
    case DurableAppend::Result::LockNotHad:
        // Nothing was added: the record goes back to what it was, and the user is asked again.
        if (RegularFile::ReadAll(page.path, RegularFile::kNoteFileLimit, &now) == RegularFile::Read::Ok && now != before)
            AtomicSave::Write(page.path, before);
        return Settled::KeptOpen;
    case DurableAppend::Result::Torn:
        break;
    }
    // Noted and torn: the note knows the part for ours, and the library's next logging call
    // logs the rest once after it.
    return Settled::KeptOpen;
}

} // namespace IpatOpenPages
