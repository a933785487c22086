#include "bridge/UnitIPAT.h"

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

const QByteArray kHtmlHeader("Content-Type: text/html\n\r\0", 26);
const QByteArray kFormHeader("Content-Type: application/x-www-form-urlencoded\n\r\0", 50);
constexpr int kFlags = 14;

int ToInt(qint64 v) {
    if (v > INT_MAX || v < INT_MIN)
        throw std::overflow_error("amount out of range");
    return static_cast<int>(v);
}

} // namespace

TIPAT::TIPAT() : runLog_(Clock::Now()), cache_(runLog_), converter_(runLog_) {
    settings_.Load();
    cache_.Load();
}

TIPAT::~TIPAT() { CloseAccessWindow(); }

void TIPAT::SetAutoMode(bool on, int id1, int id2) {
    autoMode_ = on;
    autoId1_ = id1;
    autoId2_ = id2;
}

void TIPAT::SetAccessTimings(int pollMs, int timeLimitMs, int settleMs) {
    accessPollMs_ = pollMs;
    accessLimitMs_ = timeLimitMs;
    accessSettleMs_ = settleMs;
}

void TIPAT::SetBrowseTimings(int documentWaitMs, int autoWaitMs) {
    browseDocMs_ = documentWaitMs;
    browseAutoMs_ = autoWaitMs;
}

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
    access_ = std::make_unique<TfrmIpatAccess>(settings_, runLog_, ownerWnd_);
    if (accessPollMs_ >= 0)
        access_->SetTimings(accessPollMs_, accessLimitMs_, accessSettleMs_);
    access_->show();
    access_->PlaceOnOwner();
    QCoreApplication::processEvents();
}

void TIPAT::CloseAccessWindow() {
    if (!access_)
        return;
    access_->Browser().Stop();
    access_->close();
    QCoreApplication::processEvents();
    access_.reset();
}

bool TIPAT::CheckTitle(const QString &text) { return access_ && access_->CheckTitle(text); }
bool TIPAT::CheckBody(const QString &text) { return access_ && access_->CheckBody(text); }

QString TIPAT::Field(const char *form, const char *field) {
    return access_->Browser().Document().Form(QLatin1String(form)).Value(QLatin1String(field));
}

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
    try {
        uh_ = Field("FORM1", "uh");
        g_ = Field("FORM1", "g");
        action_ = QStringLiteral("pw_080_i.cgi");
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("IPAT投票ログイン(1)時に例外発生 …… ") + QString::fromUtf8(e.what()));
        return -999;
    }
    return PostStep(settings_.IpatHttpsBaseUrl + action_, {F("inetid", inetId_), F("uh", uh_), F("g", g_)},
                    QStringLiteral("加入者情報 入力"), QStringLiteral("IPAT投票ログイン(1)に成功"),
                    QStringLiteral("IPAT投票ログイン(1)に失敗"), -11, QStringLiteral("IPAT投票ログイン(1)時に例外発生 …… "));
}

int TIPAT::IpatLogin2() {
    try {
        uh_ = Field("FORM3", "uh");
        g_ = Field("FORM3", "g");
        action_ = QStringLiteral("pw_020_i.cgi");
        u_ = subscriberNo_ + pin_ + parsNo_;
        const QStringList fields{F("inetid", inetId_), F("uh", uh_), F("g", g_), F("u", u_),
                                 F("i", subscriberNo_), F("p", pin_), F("r", parsNo_)};
        const int rc = access_->NavigateAndWait(settings_.IpatHttpsBaseUrl + action_, kFlags, QString(),
                                                StrToPostData(fields.join(QLatin1Char('&'))), kFormHeader);
        if (rc != 0)
            return rc;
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
    try {
        action_ = access_->Browser().Document().Form(QStringLiteral("FORM1")).action;
        uh_ = Field("FORM1", "uh");
        g_ = Field("FORM1", "g");
        u_ = Field("FORM1", "u");
        nm_ = Field("FORM1", "nm");
        zj_ = Field("FORM1", "zj");
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("お知らせページ通過時に例外発生 …… ") + QString::fromUtf8(e.what()));
        return -999;
    }
    return PostStep(settings_.IpatHttpsBaseUrl + action_,
                    {F("inetid", inetId_), F("uh", uh_), F("g", g_), F("u", u_), F("nm", nm_), F("zj", zj_)},
                    QStringLiteral("IPAT　投票メニュー"), QStringLiteral("お知らせページを通過"),
                    QStringLiteral("IPAT投票お知らせページの通過に失敗"), -3, QStringLiteral("お知らせページ通過時に例外発生 …… "));
}

int TIPAT::AccessTohyoNyuryokuPage() {
    return PostStep(settings_.IpatHttpsBaseUrl + action_, {F("inetid", inetId_), F("uh", uh_), F("g", g_), F("u", u_)},
                    QStringLiteral("IPAT　投票入力"), QStringLiteral("IPAT投票入力ページのアクセスに成功"),
                    QStringLiteral("IPAT投票入力ページへのアクセスに失敗"), -3,
                    QStringLiteral("IPAT投票入力ページへのアクセス時に例外発生 …… "));
}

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
    if (CheckBody(QStringLiteral("IPAT　お知らせ"))) {
        rc = PassOshirasePage();
        if (rc != 0)
            return rc - 13000;
    }
    return 0;
}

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
    cache_.Save(TIpatSessionCache::Main, inetId_, subscriberNo_, Clock::Now());
}

void TIPAT::TakeSessionForm(const QString &formName) {
    const TWebForm &f = access_->Browser().Document().Form(formName);
    action_ = f.action;
    uh_ = f.Value(QStringLiteral("uh"));
    g_ = f.Value(QStringLiteral("g"));
    u_ = f.Value(QStringLiteral("u"));
    nm_ = f.Value(QStringLiteral("nm"));
    zj_ = f.Value(QStringLiteral("zj"));
}

void TIPAT::TakeMainCacheShokai() {
    action_ = cache_.main.actionShokai;
    uh_ = cache_.main.uh;
    g_ = cache_.main.g;
    u_ = cache_.main.u;
    nm_ = cache_.main.nm;
    zj_ = cache_.main.zj;
}

bool TIPAT::AskRetryAfterFailures(const QString &title) {
    Dialogs::MessageRequest q;
    q.parent = ownerWnd_;
    q.icon = QMessageBox::Warning;
    q.title = title;
    q.text = QStringLiteral("投票までの画面遷移に失敗、規定の試行回数に達しました。再試行しますか？");
    q.buttons = QMessageBox::Yes | QMessageBox::No;
    q.defaultButton = QMessageBox::Yes;
    return Dialogs::Message(q) == QMessageBox::Yes;
}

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

int TIPAT::PageLoop(bool withResult, QString *marks) {
    const QString url = settings_.IpatHttpsBaseUrl + action_;
    const int pageCount = converter_.PageCount();
    const QStringList &index = converter_.IndexList();
    int retries = 0;
    int result = 0;
    pageSessionRefused_ = false;
    int page = 1;
    std::unique_ptr<TfrmBrowse> w;
    try {
        for (; page <= pageCount; ++page) {
            const QStringList pageIndex = index.mid(static_cast<qsizetype>(page - 1) * TTohyoConverter::kPageSize,
                                                    TTohyoConverter::kPageSize);
            for (;;) {
                const QString body = converter_.PageTexts().at(page - 1) + F("uh", uh_) + QLatin1Char('&')
                                     + F("inetid", inetId_) + QLatin1Char('&') + F("g", g_) + QLatin1Char('&') + F("u", u_);
                w = NewBrowseWindow(!withResult);
                WriteLog(QStringLiteral("投票命令実行  ") + QString::number(page) + QLatin1Char('/') + QString::number(pageCount));
                // A window placed over its caller reports it at once; one that cannot be
                // placed never will, so there is nothing to wait for.
                w->ExecTohyo(url, kFlags, QString(), StrToPostData(body), kFormHeader);
                const int status = w->GetStatus();
                const int amount = w->GetKingaku();
                WriteLog(QStringLiteral("フォームのステータスを取得：") + QString::number(status) + QStringLiteral("今回金額計算：")
                         + QString::number(amount));
                if (amount > 0) {
                    if (!withResult)
                        WriteLog(QStringLiteral("今回金額計算"));
                    total_ += amount;
                    remainAmount_ = w->GetNokoriKingaku();
                    remainCount_ = w->GetNokoriKensu();
                    result3_ = w->GetResult3();
                } else if (!withResult && status == -900 && !w->WasSent() && retries < retryCount_) {
                    ++retries;
                    WriteLog(QStringLiteral("リトライ投票  ") + QString::number(retryCount_) + QStringLiteral("回中 ")
                             + QString::number(retries) + QStringLiteral("回目 ") + QString::number(page) + QLatin1Char('/')
                             + QString::number(pageCount));
                    WaitMSec(500);
                    w.reset();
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
            for (qsizetype i = done; i < index.size(); ++i) {
                const bool current = i < static_cast<qsizetype>(page) * TTohyoConverter::kPageSize;
                *marks += (current && w && w->WasSent()) ? QLatin1Char('?') : QLatin1Char('1');
            }
        }
        w.reset();
        return -999;
    }
}

int TIPAT::RunBet(Run run, QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                  const QString &parsNo, const QStringList &bets, int retry, int &total, int &remainCount, int &result3,
                  int &remainAmount, QString *marks) {
    try {
        ownerWnd_ = wnd;
        total_ = 0;
        remainCount_ = result3_ = remainAmount_ = 0;
        total = remainCount = result3 = remainAmount = 0;
        if (marks)
            marks->clear();
        retryCount_ = run == Run::Retry ? retry : 0;
        failCount_ = 0;
        int rc = SetNinshoCode(inetId, subscriberNo, pin, parsNo);
        if (rc != 0)
            return rc - 1000;
        rc = ConvertTohyoParam(bets);
        if (rc != 0)
            return rc - 2000;

        const QDateTime now = Clock::Now();
        bool usedTohyoCache = false;
        int code = 0;
        if (cache_.Valid(TIpatSessionCache::Tohyo, inetId_, subscriberNo_, now)) {
            action_ = cache_.tohyo.action;
            uh_ = cache_.tohyo.uh;
            u_ = cache_.tohyo.u;
            g_ = cache_.tohyo.g;
            usedTohyoCache = true;
            if (run == Run::Retry)
                WriteLog(QStringLiteral("UnitIpat#ExecBetRetry#投票期限有効"));
        } else {
            OpenAccessWindow();
            for (;;) {
                if (run != Run::IpatBet && failCount_ == 3) {
                    if (!AskRetryAfterFailures(QStringLiteral("IPAT投票"))) {
                        CloseAccessWindow();
                        return code;
                    }
                    failCount_ = 0;
                }
                bool usedMainCache = false;
                if (cache_.Valid(TIpatSessionCache::Main, inetId_, subscriberNo_, Clock::Now())) {
                    action_ = cache_.main.actionTohyo;
                    uh_ = cache_.main.uh;
                    g_ = cache_.main.g;
                    u_ = cache_.main.u;
                    usedMainCache = true;
                    if (run == Run::Retry)
                        WriteLog(QStringLiteral("UnitIpat#ExecBetRetry#メイン期限有効"));
                } else {
                    rc = LoginChain();
                    if (rc != 0) {
                        code = rc;
                        ++failCount_;
                        if (run == Run::IpatBet) {
                            CloseAccessWindow();
                            return code;
                        }
                        continue;
                    }
                    action_ = access_->Browser().Document().Form(QStringLiteral("FORM0")).action;
                    uh_ = Field("FORM0", "uh");
                    g_ = Field("FORM0", "g");
                    u_ = Field("FORM0", "u");
                    nm_ = Field("FORM0", "nm");
                    zj_ = Field("FORM0", "zj");
                    SaveMainInfo();
                }
                rc = AccessTohyoNyuryokuPage();
                if (rc != 0) {
                    code = rc - 14000;
                    if (usedMainCache) // the site no longer takes the cached menu values
                        cache_.Clear(TIpatSessionCache::Main);
                    ++failCount_;
                    if (run == Run::IpatBet) {
                        CloseAccessWindow();
                        return code;
                    }
                    continue;
                }
                break;
            }
            const TWebForm &s = access_->Browser().Document().Form(QStringLiteral("s"));
            action_ = s.action;
            uh_ = s.Value(QStringLiteral("uh"));
            g_ = s.Value(QStringLiteral("g"));
            u_ = s.Value(QStringLiteral("u"));
            CloseAccessWindow();
        }

        code = PageLoop(run == Run::IpatBet, marks);
        total = ToInt(total_);
        remainCount = remainCount_;
        result3 = result3_;
        remainAmount = remainAmount_;
        if (usedTohyoCache && pageSessionRefused_)
            cache_.Clear(TIpatSessionCache::Tohyo); // the site refused the cached session
        if (code == 0) {
            cache_.tohyo = {action_, uh_, u_, g_, {}, {}};
            cache_.Save(TIpatSessionCache::Tohyo, inetId_, subscriberNo_, Clock::Now());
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

int TIPAT::ExecBet(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin, const QString &parsNo,
                   const QStringList &bets, int &total, int &remainCount, int &result3, int &remainAmount) {
    return RunBet(Run::Bet, wnd, inetId, subscriberNo, pin, parsNo, bets, 0, total, remainCount, result3, remainAmount, nullptr);
}

int TIPAT::ExecBetRetry(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                        const QString &parsNo, const QStringList &bets, int retry, int &total, int &remainCount,
                        int &result3, int &remainAmount) {
    return RunBet(Run::Retry, wnd, inetId, subscriberNo, pin, parsNo, bets, retry, total, remainCount, result3,
                  remainAmount, nullptr);
}

int TIPAT::ExecIPATBet(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                       const QString &parsNo, const QStringList &bets, int &total, int &remainCount, int &result3,
                       int &remainAmount, QString &marks) {
    return RunBet(Run::IpatBet, wnd, inetId, subscriberNo, pin, parsNo, bets, 0, total, remainCount, result3,
                  remainAmount, &marks);
}
