#pragma once
// The Rakuten betting gateway: login, logout, vote and deposit of the local-racing betting
// service, which the program reaches only through NV-Link. The local-racing import window
// (TfrmNVLink, the holder of the component) owns one and offers its four routines to the
// Rakuten voting path and the main window.
//
// The account is the settings object's active Rakuten account (Config->ActiveRakutenCodes);
// the gateway keeps no state of its own. Whether a login is open, and with which account,
// is the voting path's business (Config->RakutenLoginOpen / RakutenLoginCodes).
//
// The user id, password and PIN go to the component and nowhere else: no log line or error
// text of these routines holds them (a component's message is cleaned of them first).
//
// No routine lets an exception out: a component call that raises gives -999 with an error
// entry. A vote keeps whatever figures and marks the component reported before it raised,
// so that the voting path can still log the bets the service accepted.
//
// UI thread only; each routine is one synchronous call into the component (the vote pumps
// window messages once after it).
#include <QString>
#include <functional>

class TNVLink;

// What one vote call reported.
struct TRakutenVoteResult {
    int Code = 0;   // 0 = the batch was accepted; -999 = the component raised
    int Amount = 0; // yen bought (0 = nothing bought)
    int Count = 0;  // bet lines still purchasable
    int Limit = 0;  // purchase limit in yen still available
    QString Marks;  // one character per bet line of the batch, "0" = placed
};

class TRakutenGateway {
public:
    // link: the component, which outlives the gateway. ownerWindow: the application's
    // window handle, set as the component's owner window before every login (may be
    // empty: no owner).
    explicit TRakutenGateway(TNVLink &link, std::function<qintptr()> ownerWindow = {});

    // Logs the active account in. -202 (already logged in) is answered by one logout and
    // one more login. The result of the last login (0 = logged in). Nothing is logged.
    int Login();
    // Ends the login; the component's result.
    int Logout();
    // Votes one batch (up to 50 bet lines of 90 characters joined without separator) with
    // the active account's PIN. A non-zero code writes the log line
    // "楽天投票エラー エラーコード=<code>". The local-racing balance figures are the voting
    // path's business: it updates them (TConfig::UpdateNARLatest) once the batch's bets are
    // in the vote log, so that no save and no box comes between a placed batch and its log.
    TRakutenVoteResult Vote(const QString &betText);
    // The same with the out values of the component's own call.
    int Vote(const QString &betText, int &amount, int &count, int &limit, QString &marks);
    // The service's deposit: logs in (its result is not looked at), deposits, logs out,
    // and marks no login open (Config->RakutenLoginOpen). The deposit's result.
    int Deposit();

    // Label of the error entries ("FormNVLink - <routine>").
    static QString Label(const char *routine);

private:
    int Guarded(const char *routine, const std::function<int()> &call);

    TNVLink &link_;
    std::function<qintptr()> ownerWindow_;
};
