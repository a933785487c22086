#include "desk/vote/ClassTolvaOpenPages.h"

#include "bridge/UnitIpatOpenPages.h"

namespace {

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
    return p;
}

} // namespace

QList<TOpenPage> TTolvaOpenPagesPort::List(const QString &appDir) {
    QList<TOpenPage> pages;
    for (const IpatOpenPages::TOpenPage &p : IpatOpenPages::List(appDir)) {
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
        pages.append(page);
    }
    return pages;
}

bool TTolvaOpenPagesPort::Settle(const TOpenPage &page, bool bought, QString *error) {
    const IpatOpenPages::TOpenPage p = ToBridge(page);
    return IpatOpenPages::Settle(p, bought ? IpatOpenPages::Answer::Bought : IpatOpenPages::Answer::NotBought, error) ==
           IpatOpenPages::Settled::Done;
}
