// The engine's account services: the balance inquiry, the inquiry menu and the instant
// deposit. They reuse the login chain and the access window; the two menus open in the
// confirmation window's browse mode, where the user works in the site's pages himself.
#include "bridge/UnitIPAT.h"

#include "bridge/FormBrowse.h"
#include "bridge/FormIpatAccess.h"
#include "bridge/UnitIpatFunction.h"
#include "data/UnitGeneral.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/browser/WebBrowser.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <exception>

namespace {

// The explicit length, 47 visible characters plus \n, \r and \0, keeps the closing NUL in the
// array.
const QByteArray kFormHeader("Content-Type: application/x-www-form-urlencoded\n\r\0", 50);
constexpr int kFlags = 14;

QString F(const char *name, const QString &value) { return QLatin1String(name) + QLatin1Char('=') + value; }

QString What(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The deposit pages the site may name, in the order they are looked for.
const char *const kDepositPaths[] = {"jraaccount2036", "jraaccount2009", "jraaccount2005", "jraaccount2033"};

} // namespace

// Unlike the WIN5 steps this post also carries nm and zj, which come from the main menu's form.
// The FORM6 values it returns are what AccessZandakaPage needs.
int TIPAT::AccessShokaiMenuPage(const TIpatSessionValues &in, TIpatSessionValues &out) {
    const int rc = PostStep(settings_.IpatHttpsBaseUrl + in.action,
                            {F("inetid", inetId_), F("uh", in.uh), F("g", in.g), F("u", in.u), F("nm", in.nm), F("zj", in.zj)},
                            QStringLiteral("IPAT　照会メニュー"), QStringLiteral("IPAT照会メニューへのアクセスOK "),
                            QStringLiteral("IPAT照会メニューへのアクセス失敗"), -3,
                            QStringLiteral("IPAT照会メニューへのアクセス時に例外発生 …… "));
    if (rc == 0)
        out = ReadSessionForm(QStringLiteral("FORM6"));
    return rc;
}

// Fails with -900, not the -3 of the menu steps. GetZandaka compares with exactly this code to
// notice a refused cached session, so the two must change together.
int TIPAT::AccessZandakaPage(const TIpatSessionValues &in) {
    return PostStep(settings_.IpatHttpsBaseUrl + in.action, {F("inetid", inetId_), F("uh", in.uh), F("g", in.g), F("u", in.u)},
                    QStringLiteral("IPAT　残高照会結果"), QStringLiteral("IPAT残高照会OK"),
                    QStringLiteral("IPAT残高照会結果ページへのアクセスに失敗"), -900,
                    QStringLiteral("IPAT残高照会時に例外発生 …… "));
}

// Needs the access window still open on the balance page. The figures are collected in a local and
// copied only on 0, because the parser can fail after filling some of them.
int TIPAT::ParseZandaka() {
    TZandaka figures;
    const int rc = ParseZandaka(access_->Browser().Document().BodyInnerHtmlSjis(), figures);
    if (rc == 0)
        zandaka_ = figures;
    return rc;
}

// Walks the page line by line; a line holding a label makes the next line its value line, where
// the number stands between ">" and the unit. With 購入限度額 on one line and ">5000円" on the next,
// PurchaseLimit becomes 5000. A label found twice keeps the later value.
int TIPAT::ParseZandaka(const QByteArray &bodyInnerHtml, TZandaka &figures) {
    struct Label {
        const char *label;
        const char *end;
        int TZandaka::*figure;
    };
    static const Label kLabels[] = {
        {"購入限度額", "円", &TZandaka::PurchaseLimit},
        {"１日分購入金", "円", &TZandaka::DayPurchase},
        {"１日分払戻金", "円", &TZandaka::DayPayout},
        {"購入可能ベット数", "ベット", &TZandaka::PurchasableBets},
        {"購入可能件数", "件", &TZandaka::PurchasableCount},
    };
    try {
        figures = TZandaka();
        const QList<QByteArray> lines = SplitLines(bodyInnerHtml);
        if (lines.isEmpty()) {
            WriteLog(QStringLiteral("残高情報がありません"));
            return -900;
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray current = lines.at(i);
            for (const Label &l : kLabels) {
                // The page is Shift-JIS bytes while the table is UTF-8, so each label is encoded
                // before the search.
                if (!current.contains(Sjis::EncodeLossy(QString::fromUtf8(l.label))))
                    continue;
                // The value stands on the line after its label.
                if (i + 1 >= lines.size())
                    throw std::out_of_range("the value line after the label is missing");
                // current now holds the value line, so the labels further down the table are
                // tested against that line for the rest of this pass.
                current = lines.at(i + 1);
                const QByteArray between = GetBetweenStr(current, QStringLiteral(">"), QString::fromUtf8(l.end));
                if (between.isEmpty()) {
                    WriteLog(QStringLiteral("残高情報の値を読み取れません：") + QString::fromUtf8(l.label));
                    return -900;
                }
                figures.*(l.figure) = ExtractNumber(between);
            }
        }
        WriteLog(QStringLiteral("残高取得に成功"));
        return 0;
    } catch (const std::exception &e) {
        // Clears figures already read, so an exception never leaves a partial set behind.
        figures = TZandaka();
        WriteLog(QStringLiteral("残高情報取得時に例外発生 …… ") + What(e));
        return -999;
    }
}

// Reaches the balance page by the shortest way open: the cached inquiry session, else Login with
// the main-menu cache or a full login. Codes from SetNinshoCode and Login are returned as they
// are; failures of the balance page or its parsing get -22000, so -900 becomes -22900.
int TIPAT::GetZandaka(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                      const QString &parsNo) {
    zandaka_ = TZandaka();
    ownerWnd_ = wnd;
    const int ninsho = SetNinshoCode(inetId, subscriberNo, pin, parsNo);
    if (ninsho != 0)
        return ninsho;
    try {
        TLoginPlan plan;
        // No question is set, so a failed login is not repeated and the user is not asked.
        plan.fromMainCache = &TIPAT::MainShokai;
        plan.menuForm = QStringLiteral("SyoEnt");
        plan.next = [this](const TIpatSessionValues &menu, TIpatSessionValues &inquiry) {
            const int step = AccessShokaiMenuPage(menu, inquiry);
            return step == 0 ? 0 : step - 14000;
        };
        TIpatSessionValues session;
        bool usedShokaiCache = false;
        int rc = 0;
        if (cache_.Valid(TIpatSessionCache::Shokai, inetId_, subscriberNo_, Clock::Now())) {
            // Login opens the access window itself; on the cached path it has to be opened here,
            // because the balance page is posted and read in it.
            OpenAccessWindow();
            session = cache_.shokai;
            usedShokaiCache = true;
        } else {
            rc = Login(plan, session);
            if (rc != 0) {
                CloseAccessWindow();
                return rc;
            }
        }
        rc = AccessZandakaPage(session);
        // A cancel by the user must not start a new login, and a session that came from Login a
        // moment ago is not tried twice. A parse failure can also give -900, but comes after this
        // test and so does not lead here.
        if (rc == -900 && usedShokaiCache && !access_->CancelFlag()) {
            // The site refused the cached inquiry session: log in once more within this call.
            cache_.Clear(TIpatSessionCache::Shokai);
            WriteLog(QStringLiteral("保存されたセッションが拒否されたため再ログインします"));
            rc = Login(plan, session);
            if (rc != 0) {
                CloseAccessWindow();
                return rc;
            }
            rc = AccessZandakaPage(session);
        }
        // Parsing reads the window's document, so the window is closed only after it.
        if (rc == 0)
            rc = ParseZandaka();
        if (rc != 0) {
            CloseAccessWindow();
            return rc - 22000;
        }
        CloseAccessWindow();
        // Reached only when the figures were read. Just the four values that AccessZandakaPage
        // posts are kept; nm and zj stay empty.
        cache_.shokai = {session.action, session.uh, session.u, session.g, {}, {}};
        cache_.Save(TIpatSessionCache::Shokai, inetId_, subscriberNo_, Clock::Now());
        WriteLog(QStringLiteral("残高照会OK"));
        WriteLog(QStringLiteral("リターンコード = 0"));
        WriteLog(QStringLiteral("／以上"));
        return 0;
    } catch (const std::exception &e) {
        // An exception after the parsing, for example while saving the cache, would otherwise
        // leave figures beside an error code.
        zandaka_ = TZandaka();
        CloseAccessWindow();
        WriteLog(QStringLiteral("残高照会時に例外発生 …… ") + What(e));
        return -999;
    }
}

// Posts the main menu's inquiry values directly in a browse window, so the caller must not have
// used them up on AccessShokaiMenuPage first.
int TIPAT::ShowShokaiMenu(const TIpatSessionValues &menu) {
    try {
        const QString body = QStringList{F("inetid", inetId_), F("uh", menu.uh), F("g", menu.g), F("u", menu.u),
                                         F("nm", menu.nm), F("zj", menu.zj)}
                                 .join(QLatin1Char('&'));
        auto w = NewBrowseWindow(false);
        w->setWindowTitle(QStringLiteral("IPAT照会"));
        w->BrowsePage(settings_.IpatHttpsBaseUrl + menu.action, kFlags, QString(), StrToPostData(body), kFormHeader);
        w.reset();
        WriteLog(QStringLiteral("照会メニュー表示OK"));
        return 0;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("照会メニュー表示時に例外発生 …… ") + What(e));
        return -999;
    }
}

// The plan has no next step: the menu values themselves are the result, since ShowShokaiMenu makes
// the inquiry-menu post in its own window. The inquiry-session cache is neither read nor written
// here.
int TIPAT::BrowseShokai(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                        const QString &parsNo) {
    try {
        ownerWnd_ = wnd;
        int rc = SetNinshoCode(inetId, subscriberNo, pin, parsNo);
        if (rc != 0)
            return rc;
        TLoginPlan plan;
        plan.fromMainCache = &TIPAT::MainShokai;
        plan.menuForm = QStringLiteral("SyoEnt");
        TIpatSessionValues menu;
        rc = Login(plan, menu);
        // Closed before the code is tested, so both outcomes leave no access window behind the
        // menu.
        CloseAccessWindow();
        if (rc != 0)
            return rc;
        rc = ShowShokaiMenu(menu);
        if (rc == 0)
            WriteLog(QStringLiteral("照会画面ブラウズ"));
        return rc;
    } catch (const std::exception &e) {
        CloseAccessWindow();
        WriteLog(QStringLiteral("照会画面ブラウズ時に例外発生 …… ") + What(e));
        return -999;
    }
}

// Needs nbc_, nyukinI_, nbf_ and mpnf_ filled by SokuPatNyukin beforehand; html is that same menu
// page, searched only for the name of the deposit page.
int TIPAT::ShowNyukinPage(const QString &html, const TIpatSessionValues &menu) {
    try {
        QString path;
        // The table's order decides, not the position in the page: if both jraaccount2005 and
        // jraaccount2009 occur, jraaccount2009 is taken.
        for (const char *p : kDepositPaths) {
            if (html.contains(QLatin1String(p))) {
                path = QLatin1String(p);
                break;
            }
        }
        if (path.isEmpty()) {
            WriteLog(QStringLiteral("即PAT入金ページのアドレスがページにありません"));
            return -3;
        }
        // The address is the configured deposit host's, never one taken from the page:
        // the body carries u, which holds the PIN.
        const QString url = settings_.DepositHttpsBaseUrl + path + QStringLiteral("/menu");
        const QString body = QStringList{F("nbc", nbc_), F("i", nyukinI_), F("nbf", nbf_), F("mpnf", mpnf_),
                                         F("inetid", inetId_), F("uh", menu.uh), F("u", menu.u)}
                                 .join(QLatin1Char('&'));
        auto w = NewBrowseWindow(false);
        w->setWindowTitle(QStringLiteral("即PAT入金"));
        // 640 high, or as high as the caller's screen takes, and centred again at that height.
        const QScreen *screen =
            ownerWnd_ && ownerWnd_->screen() ? ownerWnd_->screen() : QGuiApplication::primaryScreen();
        // Title bar and borders count against the screen but not in resize, so their height is
        // taken off first.
        const int frame = w->frameGeometry().height() - w->height();
        const int room = screen ? screen->availableGeometry().height() - frame : 640;
        // With 600 available and a frame of 30, room is 570 and the window gets 570. The minimum
        // hint lifts a smaller room, but never past 640. Without a screen, room is 640.
        w->resize(w->width(), std::min(640, std::max(w->minimumSizeHint().height(), room)));
        w->CenterOnCaller(ownerWnd_);
        w->BrowsePage(url, kFlags, QString(), StrToPostData(body), kFormHeader);
        w.reset();
        return 0;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("即PAT入金ページ表示時に例外発生 …… ") + What(e));
        return -999;
    }
}

// Logs in, copies the deposit values out of the menu page, closes the access window and opens the
// deposit page. Failures carry -1000 for the codes and -14000 for the deposit page, so its -3
// becomes -14003; Login's code is passed on unchanged.
int TIPAT::SokuPatNyukin(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                         const QString &parsNo) {
    try {
        ownerWnd_ = wnd;
        int rc = SetNinshoCode(inetId, subscriberNo, pin, parsNo);
        if (rc != 0)
            return rc - 1000;
        TLoginPlan plan; // never from a cache, and none written: the deposit keeps no session
        plan.menuForm = QStringLiteral("FORM0");
        plan.saveMainCache = false;
        TIpatSessionValues menu;
        rc = Login(plan, menu);
        if (rc != 0) {
            CloseAccessWindow();
            return rc;
        }
        // doc and soku are references into the access window's page. All that is needed from them,
        // html included, has to be copied before CloseAccessWindow.
        const TWebDocument &doc = access_->Browser().Document();
        const TWebForm &soku = doc.Form(QStringLiteral("form_soku"));
        nbc_ = soku.Value(QStringLiteral("nbc"));
        nbf_ = soku.Value(QStringLiteral("nbf"));
        nyukinI_ = soku.Value(QStringLiteral("i"));
        mpnf_ = soku.Value(QStringLiteral("mpnf"));
        const QString html = doc.DocumentInnerHtml();
        CloseAccessWindow();
        rc = ShowNyukinPage(html, menu);
        if (rc != 0)
            return rc - 14000;
        // Only a completed deposit visit gets here; after any failure the run log stays.
        runLog_.DeleteFile();
        return 0;
    } catch (const std::exception &e) {
        CloseAccessWindow();
        WriteLog(QStringLiteral("即PAT入金時に例外発生 …… ") + What(e));
        return -900;
    }
}

// A limit of 12300 gives 残高:12,300.
void TIPAT::WriteZandakaLine(int purchaseLimit) { WriteLog(QStringLiteral("残高:") + FormatThousands(purchaseLimit)); }
