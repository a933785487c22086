#pragma once
// The bridge's session engine: one instance per call (whose lock waits share one limit). It logs in to the site in the
// access window (or takes the session values of the cache), converts the bets, and
// places them page by page, each page in its own confirmation window; every step writes
// the run log and every failure becomes a screen-process-reason code.
//
// Money: a page whose total was sent is never sent again (no retry follows a sent page),
// the figures are summed with checked arithmetic, and a page whose outcome is unknown is
// reported with its own code and "?" marks instead of a silent zero.
//
// Session values (action, uh, g, u, nm, zj) travel from step to step as the value each
// step returns, never through members, so a step can only post what the page before it
// gave. Every run that logs in goes through one routine (Login): the main-menu cache or
// the login chain, the run's next pages, the retry question after three failed attempts,
// and a cancel in the access window that ends the run at once.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/ClassIpatLockWait.h"
#include "bridge/ClassIpatRunLog.h"
#include "bridge/ClassIpatSessionCache.h"
#include "bridge/ClassTohyoConverter.h"
#include "bridge/ClassTolvaSettings.h"
#include "bridge/ClassWin5TohyoConverter.h"

class QWidget;
class TfrmBrowse;
class TfrmIpatAccess;
class TfrmWin5Browse;

class TIPAT {
public:
    TIPAT();
    ~TIPAT();
    TIPAT(const TIPAT &) = delete;
    TIPAT &operator=(const TIPAT &) = delete;

    void SetAutoMode(bool on, int id1, int id2);
    void SetAutoFlag(bool on) { autoMode_ = on; }

    int ExecBet(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin, const QString &parsNo,
                const QStringList &bets, int &total, int &remainCount, int &result3, int &remainAmount);
    int ExecBetRetry(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                     const QString &parsNo, const QStringList &bets, int retry, int &total, int &remainCount, int &result3,
                     int &remainAmount);
    // One mark per bet: "0" placed, "1" not placed, "?" outcome unknown.
    int ExecIPATBet(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                    const QString &parsNo, const QStringList &bets, int &total, int &remainCount, int &result3,
                    int &remainAmount, QString &marks);

    // The in-process host's hook (the Hanarei program, which links the bridge): called during
    // ExecIPATBet as soon as a page's result page was read, while its window still shows it,
    // with the call's total so far and one mark per bet ("?" for the bets of pages not read
    // yet). Not reachable through the library's exports. Empty: none.
    using ResultReadHook = std::function<void(int total, const QString &marks)>;
    static void SetResultReadHook(ResultReadHook hook);

    // Steps (0 or a negative code).
    int SetNinshoCode(const QString &inetId, const QString &subscriberNo, const QString &pin, const QString &parsNo);
    int ConvertTohyoParam(const QStringList &bets);
    int LoginChain(); // with the step offsets
    int AccessTopPage();
    int IpatLogin1(); // each login step reads the form of the page before it
    int IpatLogin2();
    int PassOshirasePage();
    // The bet-input page posted with in; out: the values of its form "s".
    int AccessTohyoNyuryokuPage(const TIpatSessionValues &in, TIpatSessionValues &out);
    void SaveMainInfo();
    // The session values of a form of the page shown in the access window.
    TIpatSessionValues ReadSessionForm(const QString &formName);
    // After three failed page chains: asks whether to try again (true) or give up.
    bool AskRetryAfterFailures(const QString &title);
    bool CheckTitle(const QString &text);
    bool CheckBody(const QString &text);
    void WriteLog(const QString &text, bool timeStamp = true) { runLog_.WriteLog(text, timeStamp); }

    // ---- Balance inquiry, inquiry menu and instant deposit (UnitIPATZandaka.cpp) ----
    // The balance page's figures, in yen or counts.
    struct TZandaka {
        int PurchaseLimit = 0;    // 購入限度額
        int DayPurchase = 0;      // １日分購入金
        int DayPayout = 0;        // １日分払戻金
        int PurchasableCount = 0; // 購入可能件数
        int PurchasableBets = 0;  // 購入可能ベット数
    };
    // Reads the balance (inquiry-session cache, else main-menu cache, else the login);
    // the figures are set only when it returns 0.
    int GetZandaka(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                   const QString &parsNo);
    const TZandaka &Zandaka() const { return zandaka_; }
    // Opens the inquiry menu in a browse window until the user closes it.
    int BrowseShokai(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                     const QString &parsNo);
    // Logs in (never from a cache, writing none) and opens the instant-deposit page in a browse window.
    int SokuPatNyukin(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                      const QString &parsNo);
    int AccessShokaiMenuPage(const TIpatSessionValues &in, TIpatSessionValues &out); // out: form FORM6
    int AccessZandakaPage(const TIpatSessionValues &in);
    int ParseZandaka(); // the access window's page
    int ParseZandaka(const QByteArray &bodyInnerHtml, TZandaka &figures);
    int ShowShokaiMenu(const TIpatSessionValues &menu);
    int ShowNyukinPage(const QString &html, const TIpatSessionValues &menu);
    // The run-log line "残高:" + the purchase limit with "," between thousands (whatever
    // the locale), written after every balance inquiry of the library's export.
    void WriteZandakaLine(int purchaseLimit);

private:
    TZandaka zandaka_;
    QString nbc_, nbf_, nyukinI_, mpnf_;

public:
    // ---- end of balance inquiry, inquiry menu and instant deposit ----

    TIpatRunLog &RunLog() { return runLog_; }
    TIpatSessionCache &Cache() { return cache_; }
    const TTolvaSettings &Settings() const { return settings_; }
    const TTohyoConverter &Converter() const { return converter_; }

    // ---- WIN5 (definitions in UnitIPATWin5.cpp) -------------------------------------
    // The WIN5 runs: the arguments of ExecBet / ExecBetRetry with 107-character WIN5
    // records. A page whose total was sent is never sent again; automatic retries happen
    // only before the send.
    int ExecWin5Bet(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                    const QString &parsNo, const QStringList &bets, int &total, int &remainCount, int &result3,
                    int &remainAmount);
    int ExecWin5BetRetry(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                         const QString &parsNo, const QStringList &bets, int retry, int &total, int &remainCount,
                         int &result3, int &remainAmount);
    int ConvertWin5TohyoParam(const QStringList &bets) { return win5Converter_.ConvertWin5TohyoParam(bets); }
    static void MakeWin5FocusCode(const QString &flags, QString &code) { TWin5TohyoConverter::MakeWin5FocusCode(flags, code); }
    int AccessWin5MenuPage(const TIpatSessionValues &in, TIpatSessionValues &out);     // out: form FORM1
    int AccessWin5NyuryokuPage(const TIpatSessionValues &in, TIpatSessionValues &out); // out: form FORM1
    int ExecWin5BetPages(const TIpatSessionValues &session);
    QString Ybcd() const { return ybcd_; }
    const TWin5TohyoConverter &Win5Converter() const { return win5Converter_; }
    // Tests: the WIN5 window's marker watch (poll and limit, 100 ms and 5000 ms).
    void SetWin5WatchTimings(int pollMs, int limitMs);

private:
    int RunWin5(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                const QString &parsNo, const QStringList &bets, int retry, bool retryRun, int &total, int &remainCount,
                int &result3, int &remainAmount);
    std::unique_ptr<TfrmWin5Browse> NewWin5BrowseWindow();
    TWin5TohyoConverter win5Converter_{runLog_};
    QString ybcd_, ts_;
    int win5WatchPollMs_ = -1, win5WatchLimitMs_ = -1;

public:
    // ---- end of WIN5 ------------------------------------------------------------------

    // Tests: shorter waits in the windows.
    void SetAccessTimings(int pollMs, int timeLimitMs, int settleMs);
    void SetBrowseTimings(int documentWaitMs, int autoWaitMs);

private:
    enum class Run { Bet, Retry, IpatBet };

    int RunBet(Run run, QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
               const QString &parsNo, const QStringList &bets, int retry, int &total, int &remainCount, int &result3,
               int &remainAmount, QString *marks);
    // How a run reaches its page in the access window (see Login).
    struct TLoginPlan {
        QString question; // title of the retry question; empty: one attempt, no question
        // The values a valid main-menu cache gives the run (null: the cache is not used).
        TIpatSessionValues (*fromMainCache)(const TIpatMainValues &) = nullptr;
        QString mainCacheLine; // run-log line when the main-menu cache is used (empty: none)
        QString menuForm;      // the main menu's form the run goes on with after a login
        // After a login the main menu's values are kept as the main-menu cache group
        // (false: the run reads only menuForm and writes no cache group).
        bool saveMainCache = true;
        // The run's pages after the menu: from the menu values to the run's values; its
        // code with the step offset. Null: the menu values are the run's.
        std::function<int(const TIpatSessionValues &, TIpatSessionValues &)> next;
    };
    // Opens the access window and reaches the run's page: 0 with values, or the code of
    // the last failure. A cancel ends at once; a failure with the cached menu values
    // clears that cache group and goes on with a login (not counted as an attempt). After
    // three failed attempts the question (none: one attempt). The window stays open.
    int Login(const TLoginPlan &plan, TIpatSessionValues &values);
    static TIpatSessionValues MainTohyo(const TIpatMainValues &m);
    static TIpatSessionValues MainWin5(const TIpatMainValues &m);
    static TIpatSessionValues MainShokai(const TIpatMainValues &m);

    int PageLoop(const TIpatSessionValues &session, bool withResult, QString *marks);
    int PostStep(const QString &url, const QStringList &fields, const QString &bodyMarker, const QString &okLine,
                 const QString &failLine, int failCode, const QString &exceptionLine);
    void OpenAccessWindow();
    void CloseAccessWindow();
    std::unique_ptr<TfrmBrowse> NewBrowseWindow(bool logFlag);

    // One engine is one call: every lock it waits for counts against one limit.
    IpatLockWait::TCall lockWait_;
    TIpatRunLog runLog_;
    TTolvaSettings settings_;
    TIpatSessionCache cache_;
    TTohyoConverter converter_;
    std::unique_ptr<TfrmIpatAccess> access_;
    QWidget *ownerWnd_ = nullptr;

    bool autoMode_ = false;
    int autoId1_ = 0;
    int autoId2_ = 0;
    QString inetId_, subscriberNo_, pin_, parsNo_;
    int retryCount_ = 0;
    qint64 total_ = 0;
    int remainCount_ = 0;
    int result3_ = 0;
    int remainAmount_ = 0;
    bool pageSessionRefused_ = false; // the first page's post was refused before any send
    bool anySent_ = false;            // a window of the page loop sent its total

    int accessPollMs_ = -1, accessLimitMs_ = -1, accessSettleMs_ = -1;
    int browseDocMs_ = -1, browseAutoMs_ = -1;
};
