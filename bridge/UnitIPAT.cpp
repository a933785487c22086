/*
 * Runs a whole bet call: it checks the codes, converts the bets into pages, gets a session and
 * posts page after page, each in a vote window of its own. RunBet is the path behind all three
 * public bet calls. The session comes from the cached input-page values or from Login, which walks
 * the site in one access window and may start from cached menu values. Failures travel as negative
 * codes, to which each stage adds its own offset, so the final number tells where the run stopped.
 * Totals and the sent flag live in members, because they decide whether a second run is allowed.
 */
#include "bridge/UnitIPAT.h"

#include "bridge/ClassIpatInFlight.h"
#include "bridge/UnitIpatInFlightLog.h"
#include "bridge/ClassSendOnce.h"
#include "bridge/FormBrowse.h"
#include "bridge/FormIpatAccess.h"
#include "bridge/UnitIpatFunction.h"
#include "platform/Clock.h"
#include "platform/Wait.h"
#include "platform/browser/WebBrowser.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <climits>
#include <exception>
#include <stdexcept>

namespace {

// The explicit lengths keep the closing NUL inside the arrays: 23 characters and three control
// bytes make 26, and 47 and three make 50. Change the length together with the text.
const QByteArray kHtmlHeader("Content-Type: text/html\n\r\0", 26);
const QByteArray kFormHeader("Content-Type: application/x-www-form-urlencoded\n\r\0", 50);
constexpr int kFlags = 14;

// Amounts are summed in 64 bits and narrowed only for the callers' int. Throwing keeps a total
// that does not fit from being reported as a wrong number.
int ToInt(qint64 v) {
    if (v > INT_MAX || v < INT_MIN)
        throw std::overflow_error("amount out of range");
    return static_cast<int>(v);
}

// A function-local static is built on first use, so the hook exists whenever it is asked for. It
// is shared by all TIPAT objects, not kept per object.
TIPAT::ResultReadHook &TheResultReadHook() {
    static TIPAT::ResultReadHook hook;
    return hook;
}

} // namespace

void TIPAT::SetResultReadHook(ResultReadHook hook) { TheResultReadHook() = std::move(hook); }

TIPAT::TIPAT() : runLog_(Clock::Now()), cache_(runLog_), converter_(runLog_) {
    settings_.Load();
    cache_.Load();
    // Pages sent by an earlier call whose outcome was never settled: named in every call
    // (not those another program is still sending).
    for (const QString &path : IpatInFlight::Leftovers(IpatInFlight::Folder())) {
        IpatInFlight::THold hold;
        if (hold.Take(path))
            WriteLog(IpatInFlight::LeftoverLine(path));
    }
}

TIPAT::~TIPAT() { CloseAccessWindow(); }

void TIPAT::SetAutoMode(bool on, int id1, int id2) {
    autoMode_ = on;
    autoId1_ = id1;
    autoId2_ = id2;
}

// The values are applied when an access window is opened, so they must be set before the call that
// logs in. A negative poll leaves the window's own timings, whatever the other two say.
void TIPAT::SetAccessTimings(int pollMs, int timeLimitMs, int settleMs) {
    accessPollMs_ = pollMs;
    accessLimitMs_ = timeLimitMs;
    accessSettleMs_ = settleMs;
}

// Read each time a vote window is created; a negative document wait leaves both of the window's
// own timings in place.
void TIPAT::SetBrowseTimings(int documentWaitMs, int autoWaitMs) {
    browseDocMs_ = documentWaitMs;
    browseAutoMs_ = autoWaitMs;
}

// Only the lengths are checked: 8, 8, 4 and 4 characters. RunBet turns the -900 of a wrong length
// into -1900.
int TIPAT::SetNinshoCode(const QString &inetId, const QString &subscriberNo, const QString &pin, const QString &parsNo) {
    try {
        if (inetId.size() != 8) {
            WriteLog(QStringLiteral("INET-IDの長さが不正"));
            return -900;
        }
        if (subscriberNo.size() != 8) {
            WriteLog(QStringLiteral("加入者番号の長さが不正"));
            return -900;
        }
        if (pin.size() != 4) {
            WriteLog(QStringLiteral("暗証番号の長さが不正"));
            return -900;
        }
        if (parsNo.size() != 4) {
            WriteLog(QStringLiteral("PARS-NOの長さが不正"));
            return -900;
        }
        // The four codes are stored only after all the checks, so a refused call does not leave a
        // mixture of old and new ones.
        inetId_ = inetId;
        subscriberNo_ = subscriberNo;
        pin_ = pin;
        parsNo_ = parsNo;
        WriteLog(QStringLiteral("認証コードOK"));
        return 0;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("認証コード格納時に例外発生 …… ") + QString::fromUtf8(e.what()));
        return -999;
    }
}

int TIPAT::ConvertTohyoParam(const QStringList &bets) { return converter_.ConvertTohyoParam(bets); }

void TIPAT::OpenAccessWindow() {
    if (access_)
        return; // one access window per run
    access_ = std::make_unique<TfrmIpatAccess>(settings_, runLog_, ownerWnd_);
    if (accessPollMs_ >= 0)
        access_->SetTimings(accessPollMs_, accessLimitMs_, accessSettleMs_);
    access_->show();
    access_->PlaceOnOwner();
    // Lets the window paint before the first navigation starts.
    QCoreApplication::processEvents();
}

// Does nothing without a window, so the destructor and the error path can call it at any time.
// Destroying the window also drops its cancel flag: a later login in the same call starts with a
// fresh one.
void TIPAT::CloseAccessWindow() {
    if (!access_)
        return;
    access_->Browser().Stop();
    access_->close();
    QCoreApplication::processEvents();
    access_.reset();
}

// Without an access window both checks answer false instead of touching a null pointer.
bool TIPAT::CheckTitle(const QString &text) { return access_ && access_->CheckTitle(text); }
bool TIPAT::CheckBody(const QString &text) { return access_ && access_->CheckBody(text); }

// The common step of the login walk: post the fields, then look for a text that only the expected
// page should hold. A navigation failure (-901, -2 or -999) is passed on unchanged, and failCode
// means that a page came but without the marker. The access window must be open.
int TIPAT::PostStep(const QString &url, const QStringList &fields, const QString &bodyMarker, const QString &okLine,
                    const QString &failLine, int failCode, const QString &exceptionLine) {
    try {
        const int rc = access_->NavigateAndWait(url, kFlags, QString(), StrToPostData(fields.join(QLatin1Char('&'))), kFormHeader);
        if (rc != 0)
            return rc;
        if (!CheckBody(bodyMarker)) {
            WriteLog(failLine);
            return failCode;
        }
        WriteLog(okLine);
        return 0;
    } catch (const std::exception &e) {
        WriteLog(exceptionLine + QString::fromUtf8(e.what()));
        return -999;
    }
}

static QString F(const char *name, const QString &value) { return QLatin1String(name) + QLatin1Char('=') + value; }

// The one step without a form to read first: it loads the base address with no post data. -5 means
// that a page arrived without the INET-ID prompt.
int TIPAT::AccessTopPage() {
    try {
        const int rc = access_->NavigateAndWait(settings_.IpatHttpBaseUrl, kFlags, QString(), QByteArray(), kHtmlHeader);
        if (rc != 0)
            return rc;
        if (!CheckBody(QStringLiteral("INET-ID 入力"))) {
            WriteLog(QStringLiteral("ログインページへのアクセスに失敗"));
            return -5;
        }
        WriteLog(QStringLiteral("初期ページへのアクセスに成功"));
        return 0;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("ログインページへのアクセス時に例外発生 …… ") + QString::fromUtf8(e.what()));
        return -999;
    }
}

int TIPAT::IpatLogin1() {
    TIpatSessionValues top;
    // The form is read in a try of its own, because PostStep's arguments are evaluated before its
    // try begins; a missing field would otherwise escape as an exception instead of returning
    // -999.
    try {
        top = ReadSessionForm(QStringLiteral("FORM1"));
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("IPAT投票ログイン(1)時に例外発生 …… ") + QString::fromUtf8(e.what()));
        return -999;
    }
    return PostStep(settings_.IpatHttpsBaseUrl + QStringLiteral("pw_080_i.cgi"),
                    {F("inetid", inetId_), F("uh", top.uh), F("g", top.g)}, QStringLiteral("加入者情報 入力"),
                    QStringLiteral("IPAT投票ログイン(1)に成功"), QStringLiteral("IPAT投票ログイン(1)に失敗"), -11,
                    QStringLiteral("IPAT投票ログイン(1)時に例外発生 …… "));
}

int TIPAT::IpatLogin2() {
    try {
        const TIpatSessionValues login1 = ReadSessionForm(QStringLiteral("FORM3"));
        // The values come from the page that the first login step left in the browser. u repeats
        // the three codes as one string of 8 + 4 + 4 = 16 characters.
        const QStringList fields{F("inetid", inetId_), F("uh", login1.uh), F("g", login1.g), F("u", subscriberNo_ + pin_ + parsNo_),
                                 F("i", subscriberNo_), F("p", pin_), F("r", parsNo_)};
        const int rc = access_->NavigateAndWait(settings_.IpatHttpsBaseUrl + QStringLiteral("pw_020_i.cgi"), kFlags, QString(),
                                                StrToPostData(fields.join(QLatin1Char('&'))), kFormHeader);
        if (rc != 0)
            return rc;
        // This step is judged by the title, not by a body text, so it cannot go through PostStep.
        if (!CheckTitle(QStringLiteral("JRA　IPAT"))) {
            WriteLog(QStringLiteral("IPAT投票ログイン(2)に失敗"));
            return -11;
        }
        WriteLog(QStringLiteral("IPAT投票ログイン(2)に成功"));
        return 0;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("IPAT投票ログイン(2)時に例外発生 …… ") + QString::fromUtf8(e.what()));
        return -999;
    }
}

int TIPAT::PassOshirasePage() {
    TIpatSessionValues notice;
    try {
        notice = ReadSessionForm(QStringLiteral("FORM1"));
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("お知らせページ通過時に例外発生 …… ") + QString::fromUtf8(e.what()));
        return -999;
    }
    // The address is the form's own action, while the two login steps post to fixed page names.
    return PostStep(settings_.IpatHttpsBaseUrl + notice.action,
                    {F("inetid", inetId_), F("uh", notice.uh), F("g", notice.g), F("u", notice.u), F("nm", notice.nm),
                     F("zj", notice.zj)},
                    QStringLiteral("IPAT　投票メニュー"), QStringLiteral("お知らせページを通過"),
                    QStringLiteral("IPAT投票お知らせページの通過に失敗"), -3, QStringLiteral("お知らせページ通過時に例外発生 …… "));
}

int TIPAT::AccessTohyoNyuryokuPage(const TIpatSessionValues &in, TIpatSessionValues &out) {
    const int rc = PostStep(settings_.IpatHttpsBaseUrl + in.action, {F("inetid", inetId_), F("uh", in.uh), F("g", in.g), F("u", in.u)},
                            QStringLiteral("IPAT　投票入力"), QStringLiteral("IPAT投票入力ページのアクセスに成功"),
                            QStringLiteral("IPAT投票入力ページへのアクセスに失敗"), -3,
                            QStringLiteral("IPAT投票入力ページへのアクセス時に例外発生 …… "));
    // out changes only on success. This read is outside PostStep's try, so a form without its
    // fields throws through Login to RunBet, which returns -999.
    if (rc == 0)
        out = ReadSessionForm(QStringLiteral("s"));
    return rc;
}

// Each stage shifts its code: a top page without the prompt gives -5 - 11000 = -11005, and a
// cancel in either login step gives -901 - 12000 = -12901.
int TIPAT::LoginChain() {
    int rc = AccessTopPage();
    if (rc != 0)
        return rc - 11000;
    rc = IpatLogin1();
    if (rc != 0)
        return rc - 12000;
    rc = IpatLogin2();
    if (rc != 0)
        return rc - 12000;
    // The notice page appears only at times; without it the login already stands on the menu.
    if (CheckBody(QStringLiteral("IPAT　お知らせ"))) {
        rc = PassOshirasePage();
        if (rc != 0)
            return rc - 13000;
    }
    return 0;
}

// Must run while the menu page is still the current document, so Login calls it before the plan's
// next step navigates away. nm and zj are taken from the SyoEnt form, whereas uh, g and u come
// from FORM0; the WIN5 form has a full set of its own.
void TIPAT::SaveMainInfo() {
    const TWebDocument &doc = access_->Browser().Document();
    TIpatMainValues &m = cache_.main;
    const TWebForm &f0 = doc.Form(QStringLiteral("FORM0"));
    m.actionTohyo = f0.action;
    m.uh = f0.Value(QStringLiteral("uh"));
    m.g = f0.Value(QStringLiteral("g"));
    m.u = f0.Value(QStringLiteral("u"));
    const TWebForm &sy = doc.Form(QStringLiteral("SyoEnt"));
    m.actionShokai = sy.action;
    m.nm = sy.Value(QStringLiteral("nm"));
    m.zj = sy.Value(QStringLiteral("zj"));
    const TWebForm &w5 = doc.Form(QStringLiteral("FORMWin5Html"));
    m.actionWin5 = w5.action;
    m.uhWin5 = w5.Value(QStringLiteral("uh"));
    m.gWin5 = w5.Value(QStringLiteral("g"));
    m.uWin5 = w5.Value(QStringLiteral("u"));
    m.nmWin5 = w5.Value(QStringLiteral("nm"));
    m.zjWin5 = w5.Value(QStringLiteral("zj"));
    // The entry is saved with the user's numbers and the time, the same values that Valid is later
    // asked about.
    cache_.Save(TIpatSessionCache::Main, inetId_, subscriberNo_, Clock::Now());
}

TIpatSessionValues TIPAT::ReadSessionForm(const QString &formName) {
    // uh and g travel in every form of the site (a form without them throws); u, nm and zj
    // only in some.
    const TWebForm &f = access_->Browser().Document().Form(formName);
    const auto optional = [&f](const QString &name) { return f.HasField(name) ? f.Value(name) : QString(); };
    // The values are placed by position with u before g, although the posts send g before u.
    return {f.action, f.Value(QStringLiteral("uh")), optional(QStringLiteral("u")), f.Value(QStringLiteral("g")),
            optional(QStringLiteral("nm")), optional(QStringLiteral("zj"))};
}

// This and the next two mappings give cached menu values the same shape as a freshly read form, so
// a plan's next step need not know where they came from.
TIpatSessionValues TIPAT::MainTohyo(const TIpatMainValues &m) { return {m.actionTohyo, m.uh, m.u, m.g, m.nm, m.zj}; }

TIpatSessionValues TIPAT::MainWin5(const TIpatMainValues &m) {
    return {m.actionWin5, m.uhWin5, m.uWin5, m.gWin5, m.nmWin5, m.zjWin5};
}

TIpatSessionValues TIPAT::MainShokai(const TIpatMainValues &m) { return {m.actionShokai, m.uh, m.u, m.g, m.nm, m.zj}; }

// Repeats attempts until one succeeds, the user cancels or the plan gives up. With a question in
// the plan, three counted failures bring up the question, and Yes allows three more. Without one,
// the first failed login is returned at once.
int TIPAT::Login(const TLoginPlan &plan, TIpatSessionValues &values) {
    OpenAccessWindow();
    int code = 0;
    int failures = 0;
    for (;;) {
        if (failures == 3) {
            if (!AskRetryAfterFailures(plan.question))
                return code;
            failures = 0;
        }
        TIpatSessionValues menu;
        // Asked again in each round, because a failed attempt with cached values clears the cache
        // and the following round has to log in.
        const bool usedMainCache =
            plan.fromMainCache && cache_.Valid(TIpatSessionCache::Main, inetId_, subscriberNo_, Clock::Now());
        int rc = 0;
        if (usedMainCache) {
            menu = plan.fromMainCache(cache_.main);
            if (!plan.mainCacheLine.isEmpty())
                WriteLog(plan.mainCacheLine);
        } else {
            rc = LoginChain();
            if (rc == 0) {
                // The menu form is read before anything else navigates, since the next step
                // replaces the document it comes from.
                menu = ReadSessionForm(plan.menuForm);
                if (plan.saveMainCache)
                    SaveMainInfo();
            }
        }
        if (rc == 0) {
            // A plan without a next step is finished at the menu, and the menu values themselves
            // are the result.
            if (!plan.next) {
                values = menu;
                return 0;
            }
            rc = plan.next(menu, values);
            if (rc == 0)
                return 0;
        }
        code = rc;
        // A cancel in the access window is final: no further attempt, no question.
        if (access_->CancelFlag())
            return code;
        if (usedMainCache) {
            // The site no longer takes the cached menu values: the next round logs in.
            cache_.Clear(TIpatSessionCache::Main);
            // A round with cached values is not counted: after it fails, three full logins can
            // still follow before the question.
            continue;
        }
        if (plan.question.isEmpty())
            return code;
        ++failures;
    }
}

bool TIPAT::AskRetryAfterFailures(const QString &title) {
    Dialogs::MessageRequest q;
    q.parent = ownerWnd_;
    q.icon = QMessageBox::Warning;
    q.title = title;
    q.text = QStringLiteral("投票までの画面遷移に失敗、規定の試行回数に達しました。再試行しますか？");
    q.buttons = QMessageBox::Yes | QMessageBox::No;
    q.defaultButton = QMessageBox::Yes;
    // Any answer but Yes ends the attempts, and Login returns the last failure code.
    return Dialogs::Message(q) == QMessageBox::Yes;
}

// Every attempt gets a new window, so the status, amount and sent flag read afterwards belong to
// that attempt alone. The codes are set here, before ExecTohyo needs them.
std::unique_ptr<TfrmBrowse> TIPAT::NewBrowseWindow(bool logFlag) {
    auto w = std::make_unique<TfrmBrowse>(settings_, runLog_, ownerWnd_);
    w->SetAutoMode(autoMode_, autoId1_, autoId2_);
    w->SetLogFlag(logFlag);
    w->CenterOnCaller(ownerWnd_);
    w->SetNinshoCode(inetId_, subscriberNo_, pin_, parsNo_);
    if (browseDocMs_ >= 0)
        w->SetTimings(browseDocMs_, browseAutoMs_);
    return w;
}

// Places the pages in order and goes on after a failed one. The result is 0 or the code of the
// last page that failed; a later success does not clear it. total_ is added to, not reset, so the
// caller must zero it beforehand.
int TIPAT::PageLoop(const TIpatSessionValues &session, bool withResult, QString *marks) {
    const QString url = settings_.IpatHttpsBaseUrl + session.action;
    const int pageCount = converter_.PageCount();
    const QStringList &index = converter_.IndexList();
    // Counted over all pages: with 3 allowed, two repeats on page 1 leave one for the rest.
    int retries = 0;
    int result = 0;
    pageSessionRefused_ = false;
    anySent_ = false;
    int page = 1;
    // Page and window are declared outside the try, because the catch needs both to decide the
    // marks.
    std::unique_ptr<TfrmBrowse> w;
    try {
        for (; page <= pageCount; ++page) {
            // Cuts out the page's own bets; the last page simply gets the shorter rest.
            const QStringList pageIndex = index.mid(static_cast<qsizetype>(page - 1) * TTohyoConverter::kPageSize,
                                                    TTohyoConverter::kPageSize);
            for (;;) {
                // No separator is added between the page text and uh, so the text has to end with
                // its own.
                const QString body = converter_.PageTexts().at(page - 1) + F("uh", session.uh) + QLatin1Char('&')
                                     + F("inetid", inetId_) + QLatin1Char('&') + F("g", session.g) + QLatin1Char('&')
                                     + F("u", session.u);
                w = NewBrowseWindow(!withResult);
                if (withResult && marks && TheResultReadHook()) {
                    // The host hears the result while the window still shows it: the marks
                    // of the call so far, the bets of pages not read yet unknown.
                    w->SetResultReadHook([&, pageIndex] {
                        QString pageMarks;
                        w->MakeTohyoKekkaStr(pageIndex, pageMarks);
                        QString all = *marks + pageMarks;
                        // Pads to one mark per bet: with 12 bets and 5 marks known so far, seven
                        // question marks follow.
                        all += QString(qMax<qsizetype>(0, index.size() - all.size()), QLatin1Char('?'));
                        // total_ does not include this page yet, so the window's amount is added
                        // for the report.
                        TheResultReadHook()(ToInt(total_ + w->GetKingaku()), all);
                    });
                }
                WriteLog(QStringLiteral("投票命令実行  ") + QString::number(page) + QLatin1Char('/') + QString::number(pageCount));
                // A window placed over its caller reports it at once; one that cannot be
                // placed never will, so there is nothing to wait for.
                w->ExecTohyo(url, kFlags, QString(), StrToPostData(body), kFormHeader);
                const int status = w->GetStatus();
                const int amount = w->GetKingaku();
                // Once true it stays true for the run, even if later pages fail before their send.
                anySent_ = anySent_ || w->WasSent();
                WriteLog(QStringLiteral("フォームのステータスを取得：") + QString::number(status) + QStringLiteral("今回金額計算：")
                         + QString::number(amount));
                if (amount > 0) {
                    if (!withResult)
                        WriteLog(QStringLiteral("今回金額計算"));
                    // The total grows with each page, while the remaining count and amount are
                    // those of the latest page placed.
                    total_ += amount;
                    remainAmount_ = w->GetNokoriKingaku();
                    remainCount_ = w->GetNokoriKensu();
                    result3_ = w->GetResult3();
                } else if (!withResult && status == -900 && TSendOnce::MayRetry(status, w->WasSent())
                           && retries < retryCount_) {
                    // A page is repeated only after status -900 and only when nothing was sent; a
                    // repeat after a send could place the same bets twice.
                    ++retries;
                    WriteLog(QStringLiteral("リトライ投票  ") + QString::number(retryCount_) + QStringLiteral("回中 ")
                             + QString::number(retries) + QStringLiteral("回目 ") + QString::number(page) + QLatin1Char('/')
                             + QString::number(pageCount));
                    WaitMSec(500);
                    w.reset();
                    // Goes back to the inner loop, so the same page is built again in a new
                    // window.
                    continue;
                }
                if (status != 0) {
                    result = status + w->GetGamenCode();
                    // The bets' post answered by a page that is neither the total page
                    // nor a site message: the site did not take the session values.
                    if (page == 1 && status == -900 && !w->WasSent() && w->GetGamenCode() == TfrmBrowse::kGamenKaime)
                        pageSessionRefused_ = true;
                }
                if (withResult && marks) {
                    WriteLog(QStringLiteral("投票結果文字列作成開始"));
                    QString pageMarks;
                    // Marks are appended for failed pages too, which keeps their positions in step
                    // with the bets.
                    w->MakeTohyoKekkaStr(pageIndex, pageMarks);
                    *marks += pageMarks;
                    WriteLog(QStringLiteral("投票結果文字列作成終了"));
                }
                break;
            }
            WriteLog(QStringLiteral("フォーム解放"));
            w.reset();
            QCoreApplication::processEvents();
        }
        if (result == 0)
            WriteLog(QStringLiteral("全ページの投票を完了"));
        return result;
    } catch (const std::exception &e) {
        WriteLog((withResult ? QStringLiteral("投票実行時に例外発生 …… ") : QStringLiteral("繰り返し投票実行時に例外発生 …… "))
                 + QString::fromUtf8(e.what()));
        WriteLog(QStringLiteral("フォーム解放"));
        if (withResult && marks) {
            // One mark per bet: the page in hand is unknown once sent, the rest unsent.
            const qsizetype done = marks->size();
            // Marks already written are kept. For an exception on page 2 after its send, the bets
            // of page 1 keep their marks, those of page 2 get "?" and those of page 3 get "1".
            for (qsizetype i = done; i < index.size(); ++i) {
                const bool current = i < static_cast<qsizetype>(page) * TTohyoConverter::kPageSize;
                *marks += (current && w && w->WasSent()) ? QLatin1Char('?') : QLatin1Char('1');
            }
        }
        // Released only now, because the marks above still ask the window whether it had sent.
        w.reset();
        return -999;
    }
}

// Returns 0 or a negative code. The three kinds of run differ in the repeats, the question after
// failed logins, the marks and the settling of earlier records; the rest of the path is shared.
int TIPAT::RunBet(Run run, QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                  const QString &parsNo, const QStringList &bets, int retry, int &total, int &remainCount, int &result3,
                  int &remainAmount, QString *marks) {
    try {
        ownerWnd_ = wnd;
        total_ = 0;
        remainCount_ = result3_ = remainAmount_ = 0;
        // Cleared before any check, so an early return does not leave the caller with figures from
        // a previous call.
        total = remainCount = result3 = remainAmount = 0;
        if (marks)
            marks->clear();
        retryCount_ = run == Run::Retry ? retry : 0;
        if (run != Run::IpatBet)
            IpatInFlight::SettleLeftovers(runLog_); // earlier pages' records before this call's send
        int rc = SetNinshoCode(inetId, subscriberNo, pin, parsNo);
        if (rc != 0)
            return rc - 1000;
        rc = ConvertTohyoParam(bets);
        if (rc != 0)
            return rc - 2000;

        TLoginPlan plan;
        // An empty question makes Login return its first failed login without a dialog.
        plan.question = run == Run::IpatBet ? QString() : QStringLiteral("IPAT投票");
        plan.fromMainCache = &TIPAT::MainTohyo;
        if (run == Run::Retry)
            plan.mainCacheLine = QStringLiteral("UnitIpat#ExecBetRetry#メイン期限有効");
        plan.menuForm = QStringLiteral("FORM0");
        plan.next = [this](const TIpatSessionValues &menu, TIpatSessionValues &input) {
            const int step = AccessTohyoNyuryokuPage(menu, input);
            // A missing input page gives -3 - 14000 = -14003, which sets it apart from the login
            // stages.
            return step == 0 ? 0 : step - 14000;
        };
        const auto login = [&](TIpatSessionValues &session) {
            const int code = Login(plan, session);
            // The access window goes away whether the login worked or not, before a vote window
            // opens. If Login throws, the catch below closes it.
            CloseAccessWindow();
            return code;
        };

        TIpatSessionValues session;
        bool usedTohyoCache = false;
        // A valid cached input session skips the login altogether, so no access window is opened.
        if (cache_.Valid(TIpatSessionCache::Tohyo, inetId_, subscriberNo_, Clock::Now())) {
            session = cache_.tohyo;
            usedTohyoCache = true;
            if (run == Run::Retry)
                WriteLog(QStringLiteral("UnitIpat#ExecBetRetry#投票期限有効"));
        } else if (const int code = login(session); code != 0) {
            return code;
        }

        int code = PageLoop(session, run == Run::IpatBet, marks);
        if (usedTohyoCache && pageSessionRefused_) {
            cache_.Clear(TIpatSessionCache::Tohyo); // the site refused the cached session
            // Both tests matter: the loop goes on after a refused first page, so a later page may
            // have been sent, and running all pages again would place it twice.
            if (!anySent_ && total_ == 0) {
                // Nothing was sent: log in once more within this call and place the pages.
                WriteLog(QStringLiteral("保存されたセッションが拒否されたため再ログインします"));
                // The refused run has already added a mark for each bet; a second run would double
                // them.
                if (marks)
                    marks->clear();
                code = login(session);
                if (code == 0)
                    code = PageLoop(session, run == Run::IpatBet, marks);
            }
        }
        // Set even when the run failed, since earlier pages may have been placed.
        total = ToInt(total_);
        remainCount = remainCount_;
        result3 = result3_;
        remainAmount = remainAmount_;
        // A refused vote keeps the site's session for the next call; a page that may mean
        // the session is gone (or a failed login) saves nothing.
        if (TIpatSessionCache::RunKeepsSession(code)) {
            cache_.tohyo = {session.action, session.uh, session.u, session.g, {}, {}};
            cache_.Save(TIpatSessionCache::Tohyo, inetId_, subscriberNo_, Clock::Now());
        }
        WriteLog(QStringLiteral("リターンコード = ") + QString::number(code));
        WriteLog(GetErrorCaption(code), false);
        WriteLog(QStringLiteral("／以上"));
        return code;
    } catch (const std::exception &e) {
        // PageLoop handles its own exceptions, so this is reached from the steps around it, where
        // the access window may still be open.
        CloseAccessWindow();
        WriteLog(QStringLiteral("例外発生 …… ") + QString::fromUtf8(e.what()));
        return -999;
    }
}

// Places each page once and gives no marks; failed logins lead to the question.
int TIPAT::ExecBet(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin, const QString &parsNo,
                   const QStringList &bets, int &total, int &remainCount, int &result3, int &remainAmount) {
    return RunBet(Run::Bet, wnd, inetId, subscriberNo, pin, parsNo, bets, 0, total, remainCount, result3, remainAmount, nullptr);
}

// retry is how often unsent pages may be repeated over the whole loop, beyond the first attempt of
// each.
int TIPAT::ExecBetRetry(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                        const QString &parsNo, const QStringList &bets, int retry, int &total, int &remainCount,
                        int &result3, int &remainAmount) {
    return RunBet(Run::Retry, wnd, inetId, subscriberNo, pin, parsNo, bets, retry, total, remainCount, result3,
                  remainAmount, nullptr);
}

// Returns one mark per bet once the page loop has run; a call that fails before it leaves marks
// empty. Login failures are returned without a question.
int TIPAT::ExecIPATBet(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                       const QString &parsNo, const QStringList &bets, int &total, int &remainCount, int &result3,
                       int &remainAmount, QString &marks) {
    return RunBet(Run::IpatBet, wnd, inetId, subscriberNo, pin, parsNo, bets, 0, total, remainCount, result3,
                  remainAmount, &marks);
}
