/*
 * Adapts the bridge's open-page functions to the program's port interface. Each call passes
 * straight through; pages are copied between the two structs of the same name, and the caller's
 * two locks are handed on by address, so they must stay alive until the call returns.
 */
#include "desk/vote/ClassTolvaOpenPages.h"

#include "bridge/UnitIpatOpenPages.h"
#include "platform/FolderLock.h"

namespace {

// Copies field by field, as does FromBridge in the other direction. A field added to the structs
// must be added in both, or it is silently lost on the way.
IpatOpenPages::TOpenPage ToBridge(const TOpenPage &page) {
    IpatOpenPages::TOpenPage p;
    p.path = page.Path;
    p.readable = page.Readable;
    p.kind = page.Kind;
    p.sent = page.Sent;
    p.yen = page.Yen;
    p.account = page.Account;
    p.records = page.Records;
    p.voteLog = page.VoteLog;
    p.logUnknowable = page.LogUnknowable;
    p.confirmed = page.Confirmed;
    p.logged = page.Logged;
    p.waiting = page.Waiting;
    return p;
}

QList<TOpenPage> FromBridge(const QList<IpatOpenPages::TOpenPage> &bridged) {
    QList<TOpenPage> pages;
    // Keeps the order of the bridge's list.
    for (const IpatOpenPages::TOpenPage &p : bridged) {
        TOpenPage page;
        page.Path = p.path;
        page.Readable = p.readable;
        page.Kind = p.kind;
        page.Sent = p.sent;
        page.Yen = p.yen;
        page.Account = p.account;
        page.Records = p.records;
        page.VoteLog = p.voteLog;
        page.LogUnknowable = p.logUnknowable;
        page.Confirmed = p.confirmed;
        page.Logged = p.logged;
        page.Waiting = p.waiting;
        pages.append(page);
    }
    return pages;
}

} // namespace

std::unique_ptr<TFolderLock> TTolvaOpenPagesPort::LockRecords(const QString &appDir, int waitMs) {
    return IpatOpenPages::LockRecords(appDir, waitMs);
}

QList<TOpenPage> TTolvaOpenPagesPort::Finish(const QString &appDir, const TFolderLock &records, const TFolderLock &votes) {
    // The records' lock comes first and the vote-log lock second, here and in the two calls below.
    return FromBridge(IpatOpenPages::Finish(appDir, {&records, &votes}));
}

QList<TOpenPage> TTolvaOpenPagesPort::List(const QString &appDir, const TFolderLock &records, const TFolderLock &votes) {
    return FromBridge(IpatOpenPages::List(appDir, {&records, &votes}));
}

bool TTolvaOpenPagesPort::Settle(const TOpenPage &page, bool bought, const TFolderLock &records,
                                 const TFolderLock &votes, QString *error) {
    // Only Done counts as settled; every other outcome returns false.
    return IpatOpenPages::Settle(ToBridge(page), bought ? IpatOpenPages::Answer::Bought : IpatOpenPages::Answer::NotBought,
                                 error, {&records, &votes}) == IpatOpenPages::Settled::Done;
}
