// The session engine's WIN5 runs: the WIN5 menu and input pages, the WIN5 page loop and
// its confirmation windows.
#include "bridge/ClassSendOnce.h"
#include "bridge/FormIpatAccess.h"
#include "bridge/FormWin5Browse.h"
#include "bridge/UnitIPAT.h"
#include "bridge/UnitIpatFunction.h"
#include "bridge/UnitIpatInFlightLog.h"
#include "platform/Clock.h"
#include "platform/Wait.h"
#include "platform/browser/WebBrowser.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <climits>
#include <exception>
#include <stdexcept>

namespace {

// The length is passed because the literal ends in a NUL of its own: 14 characters up to the
// space, 33 for the type, then \n, \r and \0 make 50. Without it the array would stop before that
// NUL.
const QByteArray kFormHeader("Content-Type: application/x-www-form-urlencoded\n\r\0", 50);
constexpr int kFlags = 14;

QString F(const char *name, const QString &value) { return QLatin1String(name) + QLatin1Char('=') + value; }

// Narrows the 64-bit running total to the int the callers take. A sum of 2147483648 throws here
// instead of wrapping to a negative amount, and RunWin5 turns the exception into -999.
int ToInt(qint64 v) {
    if (v > INT_MAX || v < INT_MIN)
        throw std::overflow_error("amount out of range");
    return static_cast<int>(v);
}

} // namespace

void TIPAT::SetWin5WatchTimings(int pollMs, int limitMs) {
    win5WatchPollMs_ = pollMs;
    win5WatchLimitMs_ = limitMs;
}

// Posts the main menu's WIN5 values. out changes only on success and is read from the page the
// access window shows at that moment, so it has to be taken before the next post replaces that
// page.
int TIPAT::AccessWin5MenuPage(const TIpatSessionValues &in, TIpatSessionValues &out) {
    const int rc = PostStep(settings_.IpatHttpsBaseUrl + in.action, {F("inetid", inetId_), F("uh", in.uh), F("g", in.g), F("u", in.u)},
                            QStringLiteral("Ｗｉｎ５メニュー"), QStringLiteral("IPAT　Ｗｉｎ５メニューページのアクセスに成功"),
                            QStringLiteral("IPAT　Ｗｉｎ５メニューページへのアクセスに失敗"), -3,
                            QStringLiteral("IPAT　Ｗｉｎ５メニューページへのアクセス時に例外発生 …… "));
    if (rc == 0)
        out = ReadSessionForm(QStringLiteral("FORM1"));
    return rc;
}

// Takes the values AccessWin5MenuPage gave, and needs ybcd_ and ts_ set beforehand; RunWin5 fills
// both before it logs in. The form read here supplies the action and values that ExecWin5BetPages
// posts with each page of bets.
int TIPAT::AccessWin5NyuryokuPage(const TIpatSessionValues &in, TIpatSessionValues &out) {
    const int rc = PostStep(settings_.IpatHttpsBaseUrl + in.action,
                            {F("inetid", inetId_), F("uh", in.uh), F("g", in.g), F("u", in.u), F("ybcd", ybcd_), F("ts", ts_)},
                            QStringLiteral("Ｗｉｎ５投票入力"), QStringLiteral("IPAT　Ｗｉｎ５投票入力ページのアクセスに成功"),
                            QStringLiteral("IPAT　Ｗｉｎ５投票入力ページへのアクセスに失敗"), -3,
                            QStringLiteral("IPAT　Ｗｉｎ５投票入力ページへのアクセス時に例外発生 …… "));
    if (rc == 0)
        out = ReadSessionForm(QStringLiteral("FORM1"));
    return rc;
}

// Builds a new window for one attempt at one page, so the status, amount and sent mark read from
// it belong to that attempt alone.
std::unique_ptr<TfrmWin5Browse> TIPAT::NewWin5BrowseWindow() {
    auto w = std::make_unique<TfrmWin5Browse>(settings_, runLog_, ownerWnd_);
    w->SetAutoMode(autoMode_, autoId1_, autoId2_);
    bool ok = false;
    const int weekday = ybcd_.toInt(&ok);
    // A ybcd_ that is not a number falls back to 1.
    w->SetYobi(ok ? weekday : 1);
    w->CenterOnCaller(ownerWnd_);
    w->SetNinshoCode(inetId_, subscriberNo_, pin_, parsNo_);
    // -1 means no test timing was set, and the window then keeps its own waits. Only the first
    // value of each pair is tested, so both must be set together.
    if (browseDocMs_ >= 0)
        w->SetTimings(browseDocMs_, browseAutoMs_);
    if (win5WatchPollMs_ >= 0)
        w->SetWatchTimings(win5WatchPollMs_, win5WatchLimitMs_);
    return w;
}

// Places the pages in order and stops at the first one that ends with a status other than 0.
// Figures go into the members, not the return value, so pages placed before a failure still count.
// total_ is not reset here: RunWin5 does that once per call.
int TIPAT::ExecWin5BetPages(const TIpatSessionValues &session) {
    const QString url = settings_.IpatHttpsBaseUrl + session.action;
    const int pageCount = win5Converter_.PageCount();
    // Counted over the whole run, not per page: with retryCount_ 3, two retries on page 1 leave
    // one for all later pages.
    int retries = 0;
    pageSessionRefused_ = false;
    anySent_ = false;
    std::unique_ptr<TfrmWin5Browse> w;
    try {
        for (int page = 1; page <= pageCount; ++page) {
            for (;;) {
                // Pages count from 1, the text list from 0. No "&" is put between the page text
                // and ybcd, so the text has to end with its own separator.
                const QString body = win5Converter_.PageTexts().at(page - 1) + F("ybcd", ybcd_) + QLatin1Char('&') + F("ts", ts_)
                                     + QLatin1Char('&') + F("uh", session.uh) + QLatin1Char('&') + F("inetid", inetId_)
                                     + QLatin1Char('&') + F("g", session.g) + QLatin1Char('&') + F("u", session.u);
                w = NewWin5BrowseWindow();
                WriteLog(QStringLiteral("投票命令実行  ") + QString::number(page) + QLatin1Char('/') + QString::number(pageCount));
                w->ExecTohyo(url, kFlags, QString(), StrToPostData(body), kFormHeader);
                const int status = w->GetStatus();
                const int amount = w->GetKingaku();
                // Gathered before any branch can release the window. Once true it stays true for
                // the run, and RunWin5 then no longer logs in again to repeat the pages.
                anySent_ = anySent_ || w->WasSent();
                WriteLog(QStringLiteral("フォームのステータスを取得：") + QString::number(status) + QStringLiteral("今回金額計算：")
                         + QString::number(amount));
                // A kNotLogged page adds its amount like a placed one, but its status is not 0, so
                // the block further down still ends the run with that code before the next page.
                if (status == 0 || status == TSendOnce::kNotLogged) { // placed, logged or not
                    if (amount <= 0) {
                        WriteLog(QStringLiteral("今回金額取得できませんでした。"));
                    } else {
                        WriteLog(QStringLiteral("今回金額計算"));
                        total_ += amount;
                        // The remaining figures are replaced, not summed: the last page with an
                        // amount decides what the caller sees.
                        remainAmount_ = w->GetNokoriKingaku();
                        remainCount_ = w->GetNokoriKensu();
                        result3_ = w->GetResult3();
                    }
                } else if (autoMode_ && TSendOnce::MayRetry(status, w->WasSent()) && retries < retryCount_) {
                    // Only a page that was never sent is tried again: a sent page may
                    // have been bought, whatever its status says.
                    ++retries;
                    WriteLog(QStringLiteral("リトライ投票  ") + QString::number(retryCount_) + QStringLiteral("回中 ")
                             + QString::number(retries) + QStringLiteral("回目 ") + QString::number(page) + QLatin1Char('/')
                             + QString::number(pageCount));
                    WaitMSec(500);
                    // The old window goes before the loop builds the next one; a plain assignment
                    // would create the new window while the old one still exists.
                    w.reset();
                    continue;
                }
                if (status != 0) {
                    // The code joins the status and the window's screen code, so it must be worked
                    // out before the window is released.
                    const int code = status + w->GetGamenCode();
                    // Only page 1 counts as a refused session, because RunWin5 answers it by
                    // running all pages again from the first.
                    if (page == 1 && status == -900 && !w->WasSent() && w->GetGamenCode() == TfrmBrowse::kGamenKaime)
                        pageSessionRefused_ = true;
                    WriteLog(QStringLiteral("フォーム解放"));
                    w.reset();
                    QCoreApplication::processEvents();
                    return code;
                }
                WriteLog(QStringLiteral("1ページ分投票成功"));
                break;
            }
            WriteLog(QStringLiteral("フォーム解放"));
            w.reset();
            QCoreApplication::processEvents();
        }
        WriteLog(QStringLiteral("全ページの投票を完了"));
        return 0;
    } catch (const std::exception &e) {
        // Caught here rather than in RunWin5 so that RunWin5 still copies out the figures of the
        // pages already placed. w is declared outside the try so that it can be released here.
        WriteLog(QStringLiteral("繰り返し投票実行時に例外発生 …… ") + QString::fromUtf8(e.what()));
        WriteLog(QStringLiteral("フォーム解放"));
        w.reset();
        return -999;
    }
}

// Order of a run: check the codes, convert the bets, take the cached WIN5 session or log in, place
// the pages, hand out the figures, then keep the session if the code allows it. The offsets tell
// the failed step apart: -1000 for the codes, -2000 for the conversion, -14000 for the WIN5 pages.
int TIPAT::RunWin5(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                   const QString &parsNo, const QStringList &bets, int retry, bool retryRun, int &total, int &remainCount,
                   int &result3, int &remainAmount) {
    try {
        ownerWnd_ = wnd;
        total_ = 0;
        remainCount_ = result3_ = remainAmount_ = 0;
        // The caller's figures are cleared first, so an early return leaves zeros and not the
        // values of an earlier call.
        total = remainCount = result3 = remainAmount = 0;
        retryCount_ = retryRun ? retry : 0;
        IpatInFlight::SettleLeftovers(runLog_); // earlier pages' records before this call's send
        int rc = SetNinshoCode(inetId, subscriberNo, pin, parsNo);
        if (rc != 0)
            return rc - 1000;
        rc = ConvertWin5TohyoParam(bets);
        if (rc != 0)
            return rc - 2000;
        const QDate today = Clock::Today();
        // Must run before the login, since the input page is posted with ybcd_ and ts_.
        TTohyoConverter::GetYobi(QString::number(today.year()), QString::number(today.month()), QString::number(today.day()),
                                 ybcd_);
        ts_ = QStringLiteral("1");

        TLoginPlan plan;
        plan.question = QStringLiteral("IPATWIN5投票");
        plan.fromMainCache = &TIPAT::MainWin5;
        plan.menuForm = QStringLiteral("FORMWin5Html");
        plan.next = [this](const TIpatSessionValues &menu, TIpatSessionValues &input) {
            TIpatSessionValues win5Menu;
            int step = AccessWin5MenuPage(menu, win5Menu);
            if (step == 0)
                step = AccessWin5NyuryokuPage(win5Menu, input);
            // A failed page step of -3 becomes -14003.
            if (step != 0)
                return step - 14000;
            // nm and zj come only with the main menu's WIN5 form; the WIN5 session keeps them.
            input.nm = menu.nm;
            input.zj = menu.zj;
            return 0;
        };
        // Login leaves the access window open. It is closed here on success and failure alike,
        // because the bets are placed in windows of their own.
        const auto login = [&](TIpatSessionValues &session) {
            const int code = Login(plan, session);
            CloseAccessWindow();
            return code;
        };

        TIpatSessionValues session;
        bool usedWin5Cache = false;
        // With a valid cached session no access window is opened at all; the first page's post
        // shows whether the site still accepts it.
        if (cache_.Valid(TIpatSessionCache::Win5, inetId_, subscriberNo_, Clock::Now())) {
            session = cache_.win5;
            usedWin5Cache = true;
        } else if (const int code = login(session); code != 0) {
            return code;
        }

        int code = ExecWin5BetPages(session);
        if (usedWin5Cache && pageSessionRefused_) {
            cache_.Clear(TIpatSessionCache::Win5); // the site refused the cached session
            // Both conditions guard against buying twice, as the second run starts again at page
            // 1. It happens at most once per call, and if the login fails its code becomes the
            // result.
            if (!anySent_ && total_ == 0) {
                // Nothing was sent: log in once more within this call and place the pages.
                WriteLog(QStringLiteral("保存されたセッションが拒否されたため再ログインします"));
                code = login(session);
                if (code == 0)
                    code = ExecWin5BetPages(session);
            }
        }
        total = ToInt(total_);
        remainCount = remainCount_;
        result3 = result3_;
        remainAmount = remainAmount_;
        // As the vote run: a refused page keeps the session, a sign of its end saves nothing.
        if (TIpatSessionCache::RunKeepsSession(code)) {
            // session is the one used last: the cached one, or the one from the new login. Saving
            // it also renews its time.
            cache_.win5 = session;
            cache_.Save(TIpatSessionCache::Win5, inetId_, subscriberNo_, Clock::Now());
        }
        WriteLog(QStringLiteral("リターンコード = ") + QString::number(code));
        WriteLog(GetErrorCaption(code), false);
        WriteLog(QStringLiteral("／以上"));
        return code;
    } catch (const std::exception &e) {
        CloseAccessWindow();
        WriteLog(QStringLiteral("例外発生 …… ") + QString::fromUtf8(e.what()));
        return -999;
    }
}

// Passes no retries, so retryCount_ is 0 and each page gets a single attempt in this run of the
// pages.
int TIPAT::ExecWin5Bet(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                       const QString &parsNo, const QStringList &bets, int &total, int &remainCount, int &result3,
                       int &remainAmount) {
    return RunWin5(wnd, inetId, subscriberNo, pin, parsNo, bets, 0, false, total, remainCount, result3, remainAmount);
}

// retry limits the repeats of unsent pages, and takes effect only in auto mode.
int TIPAT::ExecWin5BetRetry(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                            const QString &parsNo, const QStringList &bets, int retry, int &total, int &remainCount,
                            int &result3, int &remainAmount) {
    return RunWin5(wnd, inetId, subscriberNo, pin, parsNo, bets, retry, true, total, remainCount, result3, remainAmount);
}
