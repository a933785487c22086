#pragma once
// A stand-in of the IPAT betting site for tests and demonstrations: every page of the
// login chain, the vote menu with its forms, bet input, total and result pages, the
// inquiry menu and balance, the deposit page and the WIN5 pages, laid out in Shift-JIS as
// the bridge reads them. Served over HTTPS on 127.0.0.1 (a certificate made at start; the
// authority's PEM is written to CaFile()) and, for the top page, over plain HTTP too.
// Each page has a switch (normal, marker missing, a site message, hang, HTTP 500, dropped
// connection, booked then dropped, delay, redirect to http), and every request is recorded byte for byte.
// As the service does, the site charges each bet code its stake times the combinations it
// stands for, and refuses a page (on the total step, and again as the vote is booked) that
// the purchase limit left for the day cannot cover, or once the day's count of votes is
// used up, with the service's error page; a refused vote books nothing.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <memory>

#include "tools/ipat-site/SiteAccountPages.h"

enum class TIpatPage {
    Top,         // GET of the top page (plain http or https)
    Login1,      // the first login page (subscriber details)
    Notice,      // the notice page after the second login (when switched on)
    MainMenu,    // the vote menu
    BetInput,    // bet input
    Total,       // total-amount page after the bets are posted
    Result,      // result page after the total is sent
    InquiryMenu, // inquiry menu
    Balance,     // balance page
    Deposit,     // instant-deposit page
    Win5Menu,
    Win5Input,
    Win5Total,
    Win5Result,
    Echo,        // "/echo": answers with the request it received (transport tests)
};

enum class TPageMode {
    Normal,
    MarkerMissing,  // a page of the site without the text the bridge looks for
    Hang,           // never answers (until the site stops)
    Http500,
    Drop,           // closes the connection in the middle of the answer
    Delay,          // answers normally after the page's delay
    RedirectToHttp, // redirects to the same path over plain http
    LimitExceeded,  // "購入限度額を超えました"
    CountExceeded,  // "お申し込み件数が上限に..."
    AllClosed,      // "締&nbsp;&nbsp;切" with "投票する内容がありません。"
    AllCancelled,   // "取り消しまたは締め切りのため..."
    NotAccepted,    // "お申し込みの投票は受け付けられませんでした。" with the inquiry hint
    PartialResult,  // result page: only the first two posted bets are listed as placed
    TotalAgain,     // result page: the total page is shown again
    ResultUnreadable, // result page with its title and receipt label but no bets or figures
    MarkerLate,     // WIN5 total and result pages: the script writes the marker after the page's delay
    MarkerNever,    // WIN5 total and result pages: the script never writes the marker
    StakeNotHex,    // result page: the last listed bet's stake reads "00G3" (booked as posted)
    BookThenDrop,   // the page is done as normal (a result page books its bets), then the
                    // connection is closed without a byte of the answer
};

struct TIpatAccount {
    QString inetId = QStringLiteral("AB12CD34");
    QString subscriberNo = QStringLiteral("12345678");
    QString pin = QStringLiteral("1357");
    QString pars = QStringLiteral("2468");
};

struct TIpatRequest {
    QByteArray scheme; // "https" or "http"
    QByteArray method;
    QByteArray path;
    QByteArray query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray Header(const QByteArray &name) const; // case-insensitive; empty when absent
    // The body's fields, split at "&" and the first "=" of each, bytes unchanged.
    QList<QPair<QByteArray, QByteArray>> Fields() const;
    QByteArray Field(const QByteArray &name) const;
};

struct TIpatBalance {
    qint64 purchaseLimit = 100000; // the day's limit (a deposit raises it)
    qint64 dayPurchase = 0;        // bought today: a vote may take the rest of the limit
    qint64 dayPayout = 0;
    qint64 purchasableCount = 600; // votes left today: each booked vote takes one
    qint64 purchasableBets = 6000;
};

class TIpatSite {
public:
    TIpatSite();
    ~TIpatSite();
    TIpatSite(const TIpatSite &) = delete;
    TIpatSite &operator=(const TIpatSite &) = delete;

    // Starts both listeners on 127.0.0.1 (port 0: any free port) and writes the
    // authority's PEM into caFile. False with *error when it cannot.
    bool Start(const QString &caFile, int httpsPort = 0, int httpPort = 0, QString *error = nullptr);
    void Stop();

    int HttpsPort() const;
    int HttpPort() const;
    QString CaFile() const;
    // The three base addresses the bridge is given (each ending with "/").
    QString HttpBaseUrl() const;  // plain http, the top page
    QString HttpsBaseUrl() const;
    QString DepositBaseUrl() const;

    void SetAccount(const TIpatAccount &account);
    TIpatAccount Account() const;
    void SetPageMode(TIpatPage page, TPageMode mode, int delayMs = 0);
    // The next requests of a page take these modes one by one, then its set mode again.
    void SetPageModeSequence(TIpatPage page, const QList<TPageMode> &modes);
    void ResetPageModes();
    // Holds a page's answers: its requests are recorded, then wait until the page is let go
    // (or the site stops) before its mode is read and the answer is made (a result page
    // held: the bridge waits with its page sent, and the test sets what the site answers).
    void HoldPage(TIpatPage page, bool on);
    // Shows the notice page between the second login and the vote menu.
    void SetNoticeShown(bool on);
    // The vote menu shows the inquiry ("SyoEnt") and WIN5 ("FORMWin5Html") forms (the
    // default), or, off, only the vote and deposit forms.
    void SetMenuServices(bool on);
    // Hands out new session values: pages posted with the old ones fail.
    void ExpireSession();
    void SetBalance(const TIpatBalance &balance);
    TIpatBalance Balance() const;
    void SetBalanceLayout(TBalanceLayout layout);
    // The JV-Link stand-in's folder: its race records give the post times, and the bet and
    // result pages refuse a bet on a race whose post time (against the program's clock)
    // has passed, as the site does once sales have closed. Empty (the default): no race is
    // judged.
    void SetRaceFolder(const QString &jvlinkRoot);
    // The deposit paths the vote menu names (its form "form_soku" posts to the first) and
    // the base address of that form's action (empty: DepositBaseUrl()).
    void SetDepositMenu(const QStringList &paths, const QString &actionBase = QString());

    QList<TIpatRequest> Requests() const;
    void ClearRequests();
    // Requests to one path (for example "/pw_070_i.cgi").
    QList<TIpatRequest> RequestsTo(const QByteArray &path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
