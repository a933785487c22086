#include "bridge/FormBrowse.h"

#include "bridge/ClassIpatInFlight.h"
#include "bridge/ClassIpatLog.h"
#include "bridge/ClassTolvaSettings.h"
#include "bridge/UnitIPAT.h"
#include "bridge/UnitIpatFunction.h"
#include "bridge/UnitIpatInFlightLog.h"
#include "bridge/UnitIpatVoteLog.h"
#include "data/UnitGeneral.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/VoteLogNames.h"
#include "platform/Wait.h"
#include "platform/browser/WebBrowser.h"
#include "platform/browser/WebTransport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RightEdit.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

const QByteArray kFormHeader("Content-Type: application/x-www-form-urlencoded\n\r\0", 50);
const QString kFailed = QStringLiteral("正常に処理されませんでした。「閉じる」ボタンで終了して下さい。");
const QString kUnknown = QStringLiteral("投票結果を確認できませんでした。ＩＰＡＴ照会メニューで投票内容を必ずご確認下さい。");
const QString kNotLogged = QStringLiteral("投票されましたが、投票ログに記録できませんでした。次の投票の前に記録します。"
                                          "「閉じる」ボタンでこのウィンドウを閉じて下さい。");

QByteArray S(const char *utf8) { return Sjis::EncodeLossy(QString::fromUtf8(utf8)); }

// What the status bar's first panel shows: the titles of the site's pages in either window,
// and the window's own failure title.
const QString kStatusTitles[] = {
    QStringLiteral("JRA　IPAT"),           QStringLiteral("IPAT　合計金額入力"),
    QStringLiteral("IPAT　投票結果"),      QStringLiteral("IPAT　Ｗｉｎ５合計金額入力"),
    QStringLiteral("IPAT　Ｗｉｎ５投票結果"), QStringLiteral("システム・エラー"),
};

// The bet window in its modal loop (the one a lock wait is said in), and what its status
// bar said before the wait.
TfrmBrowse *gShown = nullptr;
QString gBeforeWait;
bool gWaitShown = false;

} // namespace

void TfrmBrowse::ShowLockWait(const QString &folder, qint64 waitedMs, bool done) {
    if (!QCoreApplication::instance())
        return;
    if (gShown) {
        if (!done) {
            if (!gWaitShown)
                gBeforeWait = gShown->panel1_->text();
            gWaitShown = true;
            gShown->panel1_->setText(QStringLiteral("他のプログラムが %1 を使用中のため、終わるのを待っています（%2秒）")
                                         .arg(QDir::toNativeSeparators(folder))
                                         .arg(waitedMs / 1000));
        } else if (gWaitShown) {
            gShown->panel1_->setText(gBeforeWait);
            gWaitShown = false;
        }
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TfrmBrowse::TfrmBrowse(const TTolvaSettings &settings, TIpatLog &log, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), settings_(settings), log_(log) {
    try {
        setObjectName(QStringLiteral("frmBrowse"));
        setWindowTitle(QStringLiteral("IPAT投票"));
        resize(625, 523);
        QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
        setFont(f);

        auto *pnlClient = new QWidget(this);
        pnlClient->setObjectName(QStringLiteral("pnlClient"));
        webMain = new TWebBrowser(pnlClient);
        webMain->setObjectName(QStringLiteral("webMain"));
        webMain->SetShowFields(true); // the total page's fields, read-only, the account codes masked
        TWebTransport &t = webMain->Transport();
        t.SetCaFile(settings.CaFile);
        t.SetTimeoutMs(settings.TimeoutSec * 1000);
        auto *clientLayout = new QVBoxLayout(pnlClient);
        clientLayout->setContentsMargins(0, 0, 0, 0);
        clientLayout->addWidget(webMain);
        connect(webMain, &TWebBrowser::DocumentComplete, this, &TfrmBrowse::webMainDocumentComplete);
        connect(webMain, &TWebBrowser::NavigationRefused, this, &TfrmBrowse::webMainNavigationRefused);

        pnlBottom = new QWidget(this);
        pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
        // The panel is as high as the vote group needs with the installed font, whether
        // the group is shown or not, so the window does not jump when a total page comes.
        pnlBottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        grpTohyo = new QGroupBox(QStringLiteral("投票"), pnlBottom);
        grpTohyo->setObjectName(QStringLiteral("grpTohyo"));
        QSizePolicy keep = grpTohyo->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        grpTohyo->setSizePolicy(keep);
        grpTohyo->setVisible(false);
        edtKakuninKingaku = new TRightEdit(QStringLiteral("0"), grpTohyo);
        edtKakuninKingaku->setObjectName(QStringLiteral("edtKakuninKingaku"));
        edtKakuninKingaku->setReadOnly(true); // the amount sent is the page's, never an edited one
        edtKakuninKingaku->setFocusPolicy(Qt::NoFocus);
        QFont big = edtKakuninKingaku->font();
        big.setPointSize(big.pointSize() + 4);
        edtKakuninKingaku->setFont(big);
        btnSendTohyo = new QPushButton(QStringLiteral("投票送信"), grpTohyo);
        btnSendTohyo->setObjectName(QStringLiteral("btnSendTohyo"));
        btnSendTohyo->setAutoDefault(false);
        auto *grpLayout = new QHBoxLayout(grpTohyo);
        grpLayout->addWidget(edtKakuninKingaku);
        grpLayout->addWidget(new QLabel(QStringLiteral("円"), grpTohyo));
        grpLayout->addWidget(btnSendTohyo);
        btnClose = new QPushButton(QStringLiteral("閉じる"), pnlBottom);
        btnClose->setObjectName(QStringLiteral("btnClose"));
        btnClose->setAutoDefault(false);
        btnCancel = new QPushButton(QStringLiteral("キャンセル"), pnlBottom);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        btnCancel->setAutoDefault(false);
        auto *bottom = new QHBoxLayout(pnlBottom);
        bottom->addWidget(grpTohyo);
        bottom->addStretch();
        bottom->addWidget(btnCancel);
        bottom->addWidget(btnClose);
        connect(btnSendTohyo, &QPushButton::clicked, this, &TfrmBrowse::btnSendTohyoClick);
        connect(btnClose, &QPushButton::clicked, this, &TfrmBrowse::btnCloseClick);
        connect(btnCancel, &QPushButton::clicked, this, &TfrmBrowse::btnCancelClick);

        stbStatusBar = new QStatusBar(this);
        stbStatusBar->setObjectName(QStringLiteral("stbStatusBar"));
        stbStatusBar->setSizeGripEnabled(false);
        // The panels show page titles and messages as plain text: a title is the site's,
        // never markup to render.
        panel0_ = new QLabel(stbStatusBar);
        panel0_->setObjectName(QStringLiteral("stbPanel0"));
        panel0_->setTextFormat(Qt::PlainText);
        // As wide as the longest title the windows' pages show (150 at the least), so none
        // is cut whatever the installed font.
        int titleWidth = 150;
        for (const QString &title : kStatusTitles) {
            panel0_->setText(title);
            titleWidth = std::max(titleWidth, panel0_->sizeHint().width());
        }
        panel0_->clear();
        panel0_->setFixedWidth(titleWidth);
        panel1_ = new QLabel(stbStatusBar);
        panel1_->setObjectName(QStringLiteral("stbPanel1"));
        panel1_->setTextFormat(Qt::PlainText);
        panel1_->setMinimumWidth(400);
        stbStatusBar->addWidget(panel0_);
        stbStatusBar->addWidget(panel1_, 1);
        // As high as a line of text in its panels, empty or not (the bar's own height
        // follows its panels' texts at the time of the last layout).
        for (QLabel *panel : {panel0_, panel1_})
            panel->setMinimumHeight(panel->fontMetrics().height());
        stbStatusBar->setFixedHeight(panel0_->fontMetrics().height() + 10);

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(pnlClient, 1);
        layout->addWidget(pnlBottom);
        layout->addWidget(stbStatusBar);
        QCoreApplication::processEvents();
        log_.WriteLog(QStringLiteral("投票フォーム生成完了"));
    } catch (const std::exception &e) {
        log_.WriteLog(QStringLiteral("フォーム生成時に例外発生 …… ") + QString::fromUtf8(e.what()));
        status_ = -999;
    }
}

TfrmBrowse::~TfrmBrowse() {
    if (gShown == this)
        gShown = nullptr;
}

void TfrmBrowse::SetNinshoCode(const QString &inetId, const QString &subscriberNo, const QString &pin, const QString &parsNo) {
    inetId_ = inetId.left(8);
    subscriberNo_ = subscriberNo.left(8);
    pin_ = pin.left(4);
    parsNo_ = parsNo.left(4);
}

void TfrmBrowse::SetAutoMode(bool on, int id1, int id2) {
    autoMode_ = on;
    autoId1_ = id1;
    autoId2_ = id2;
    setWindowTitle(on ? QStringLiteral("IPAT投票（自動運転）") : QStringLiteral("IPAT投票"));
}

void TfrmBrowse::SetTimings(int documentWaitMs, int autoWaitMs) {
    documentWaitMs_ = qMax(0, documentWaitMs);
    autoWaitMs_ = qMax(0, autoWaitMs);
}

void TfrmBrowse::CenterOnCaller(QWidget *wnd) {
    // Without a caller (a host without windows) the window is centred on the screen and
    // counts as placed at once: there is no placement to wait for.
    QRect r;
    if (wnd)
        r = wnd->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        r = screen->availableGeometry();
    if (r.width() <= 0 || r.height() <= 0) {
        ready_ = !wnd;
        return;
    }
    const QSize me = frameGeometry().size();
    int left = me.width() < r.width() ? r.left() + (r.width() - me.width()) / 2 : r.left();
    int top = me.height() < r.height() ? r.top() + (r.height() - me.height()) / 2 : r.top();
    // Whole on the caller's screen: a caller near an edge or larger than the window never
    // puts it past the screen's edge (from the top left when it is larger than the screen).
    const QScreen *screen = wnd && wnd->screen() ? wnd->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        left = std::clamp(left, room.left(), std::max(room.left(), room.right() + 1 - me.width()));
        top = std::clamp(top, room.top(), std::max(room.top(), room.bottom() + 1 - me.height()));
    }
    move(left, top);
    ready_ = true;
    QCoreApplication::processEvents();
}

void TfrmBrowse::ExecTohyo(const QString &url, int, const QString &, const QByteArray &postData, const QByteArray &headers) {
    try {
        browseMode_ = 1;
        gamenCode_ = kGamenKaime;
        send_ = TSendOnce();
        amount_ = remainCount_ = remainAmount_ = 0;
        webMain->Navigate(url, postData, headers);
        TfrmBrowse *const before = gShown;
        gShown = this;
        gWaitShown = false;
        try {
            Dialogs::ExecModal(this);
        } catch (...) {
            gShown = before;
            throw;
        }
        gShown = before;
        // A window that was not shown, or ended without its buttons (the program is
        // asked to end), leaves its page not sent or, after the send, unknown.
        if (!closed_)
            EndPage();
        log_.WriteLog(QStringLiteral("投票実行メソッド発行"));
    } catch (const std::exception &e) {
        log_.WriteLog(QStringLiteral("投票実行メソッド発行で例外発生 …… ") + QString::fromUtf8(e.what()));
        webMain->Stop();
        log_.WriteLog(QStringLiteral("フォーム強制終了"));
        send_.Failed();
        closed_ = true;
        QDialog::done(0);
    }
}

void TfrmBrowse::BrowsePage(const QString &url, int, const QString &, const QByteArray &postData, const QByteArray &headers) {
    browseMode_ = 2;
    status_ = 0;
    btnCancel->setVisible(false);
    // The user's own links and forms stay on the site's two hosts: session values travel
    // in them, and no address of this window is handed to another program.
    webMain->SetAllowedOrigins({QUrl(settings_.IpatHttpsBaseUrl), QUrl(settings_.DepositHttpsBaseUrl)});
    webMain->SetFollowLinks(true);
    webMain->Navigate(url, postData, headers);
    Dialogs::ExecModal(this);
    if (!closed_) {
        browseMode_ = 0;
        webMain->Stop();
        closed_ = true;
    }
}

void TfrmBrowse::webMainNavigationRefused(const QUrl &url) {
    panel1_->setText(QStringLiteral("IPATのサイト以外のページはこのウィンドウでは開けません。"));
    log_.WriteLog(QStringLiteral("IPATのサイト以外のアドレスのため開きませんでした：") + url.host());
}

void TfrmBrowse::webMainDocumentComplete() {
    if (browseMode_ == 2 && !closed_) {
        const TWebDocument &doc = webMain->Document();
        panel0_->setText(doc.IsError() ? QStringLiteral("システム・エラー") : doc.Title());
        panel1_->clear();
        return;
    }
    if (browseMode_ != 1 || closed_)
        return;
    if (handling_) {
        again_ = true; // handled when the running handler returns
        return;
    }
    handling_ = true;
    do {
        again_ = false;
        HandleDocument();
    } while (again_ && !closed_ && browseMode_ == 1);
    handling_ = false;
}

void TfrmBrowse::ShowFailure(const QString &instruction) {
    grpTohyo->setVisible(false);
    btnClose->setEnabled(true);
    panel1_->setText(instruction);
}

void TfrmBrowse::HandleDocument() {
    Pending pending = Pending::None;
    const TPageTexts texts = Texts();
    setEnabled(false);
    {
        Dialogs::BusyCursor busy;
        QCoreApplication::processEvents();
        try {
            const TWebDocument doc = webMain->Document();
            const QByteArray inner = doc.BodyInnerHtmlSjis();
            panel0_->setText(doc.Title());
            WaitMSec(documentWaitMs_);
            if (again_ || closed_) {
                setEnabled(true);
                return; // a newer document arrived meanwhile: that one is handled instead
            }
            const auto has = [&inner](const QString &text) { return text.isEmpty() || inner.contains(Sjis::EncodeLossy(text)); };
            const bool totalPage = has(texts.totalTitle) && has(texts.totalSecond);
            const bool resultPage = has(texts.resultTitle) && has(texts.resultSecond);
            int amount = 0;
            if (totalPage && !send_.Sent() && ReadTotalPage(inner, amount)
                && send_.OfferTotal(amount)) {
                // The page's fields show what the send carries, so the user has nothing to
                // type: the account codes masked, the total in figures. The PIN travels only
                // in the send's body: its box shows as many mask characters, and neither
                // the page nor the box ever holds it.
                TWebForm &form = webMain->Document().Form(QStringLiteral("s"));
                form.SetValue(QStringLiteral("i"), subscriberNo_);
                form.SetValue(QStringLiteral("r"), parsNo_);
                form.SetValue(QStringLiteral("s"), QString::number(amount));
                webMain->ShowFieldAs(QStringLiteral("s"), QStringLiteral("p"), QString(pin_.size(), QLatin1Char('*')));
                edtKakuninKingaku->setText(FormatThousands(amount)); // shown, never sent
                grpTohyo->setVisible(true);
                btnSendTohyo->setEnabled(true);
                btnSendTohyo->setFocus();
                panel1_->setText(QStringLiteral("金額を確認して「投票送信」ボタンを押して下さい。"));
                if (autoMode_)
                    pending = Pending::Send;
            } else if (resultPage && send_.Sent()) {
                grpTohyo->setVisible(false);
                gamenCode_ = kGamenResult;
                log_.WriteLog(texts.resultSeenLine);
                if (logFlag_)
                    log_.WriteLog(QStringLiteral("投票ログ編集開始"));
                if (ReadResultPage(inner) && amount_ > 0) {
                    // Every listed code gets its record before it counts as placed: a code
                    // that cannot be one is a placed bet that would go unlogged.
                    index_.clear();
                    QStringList records;
                    QSet<QString> placed, unlogged;
                    for (const QString &code : codes_) {
                        const QString entry = code.mid(2, 2);
                        index_.append(entry);
                        try {
                            records.append(MakeRecord(code));
                            placed.insert(entry);
                        } catch (const std::exception &e) {
                            unlogged.insert(entry);
                            log_.WriteLog(QStringLiteral("投票ログ生成時に例外発生 …… ") + QString::fromUtf8(e.what()));
                            log_.WriteLog(QStringLiteral("投票ログに記録できない投票があります。ＩＰＡＴ照会メニューで投票内容を必ずご確認下さい。買い目コード：")
                                          + code);
                        }
                    }
                    IpatInFlight::LogResult logged = IpatInFlight::LogResult::Logged;
                    if (logFlag_) {
                        // The site placed the whole page: the record says so first, in
                        // place, before anything that needs room on the disk can fail.
                        const bool marked = unlogged.isEmpty() && MarkWholePage(placed);
                        log_.WriteLog(QStringLiteral("投票ログ出力"));
                        QString error;
                        logged = WriteRecords(records, !unlogged.isEmpty(), &error);
                        if (logged != IpatInFlight::LogResult::Logged)
                            log_.WriteLog(QStringLiteral("投票ログ出力に失敗 …… ") + error);
                        // Not even noted, but the record knows the page was bought: the next
                        // logging call logs its records once, as it would a noted page's.
                        if (logged == IpatInFlight::LogResult::Lost && marked)
                            logged = IpatInFlight::LogResult::Kept;
                    }
                    send_.ResultRead(amount_, placed, unlogged);
                    if (send_.Status() == 0 && (logged == IpatInFlight::LogResult::Unsure ||
                                                logged == IpatInFlight::LogResult::Lost)) {
                        // Placed, and whether the vote log holds them cannot be told (or they
                        // could not be kept for the next call): the page stays open for the
                        // user, and the caller is told to check the site.
                        send_.Uncertain();
                        ShowFailure(kUnknown);
                        log_.WriteLog(QStringLiteral("投票は受け付けられましたが投票ログに記録できたか確かめられません"));
                    } else if (send_.Status() == 0 && logged == IpatInFlight::LogResult::Kept) {
                        // Placed, not logged: the in-flight record keeps the records for the
                        // next logging call, and the caller is told.
                        send_.NotLogged();
                        btnClose->setEnabled(true);
                        panel1_->setText(kNotLogged);
                        log_.WriteLog(QStringLiteral("投票は受け付けられましたが投票ログに記録できませんでした"));
                    } else if (send_.Status() == 0) {
                        btnClose->setEnabled(true);
                        panel1_->setText(QStringLiteral("投票されました。「閉じる」ボタンでこのウィンドウを閉じて下さい。"));
                        log_.WriteLog(QStringLiteral("投票に成功"));
                        SettleInFlight();
                    } else {
                        ShowFailure(kUnknown);
                        log_.WriteLog(QStringLiteral("投票結果を確認できない投票があります"));
                    }
                    if (resultRead_)
                        resultRead_();
                } else {
                    // Recognised but not readable: the bets may stand; the caller must check.
                    WriteHTMLLog(doc.BodyInnerHtml(), doc.BodyOuterHtml());
                    EndUncertain(UnreadableLine(doc));
                }
                if (autoMode_)
                    pending = Pending::Close;
            } else {
                ShowFailure(kFailed);
                WriteHTMLLog(doc.BodyInnerHtml(), doc.BodyOuterHtml());
                send_.SitePage(GetTohyoErrorCode(inner));
                if (send_.Status() == kStatusUnknown)
                    panel1_->setText(kUnknown); // after the send an unknown page leaves the outcome open
                else if (send_.Sent())
                    SettleInFlight(); // the site refused the sent page
                if (autoMode_)
                    pending = Pending::Close;
                log_.WriteLog(QStringLiteral("正常に投票されませんでした"));
            }
        } catch (const std::exception &e) {
            log_.WriteLog(QStringLiteral("レスポンス監視イベントで例外発生 …… ") + QString::fromUtf8(e.what()));
            send_.Failed();
            const TWebDocument &doc = webMain->Document();
            WriteHTMLLog(doc.BodyInnerHtml(), doc.BodyOuterHtml());
            webMain->Stop();
            log_.WriteLog(QStringLiteral("ブラウザの機能を強制停止"));
            panel0_->setText(QStringLiteral("システム・エラー"));
            ShowFailure(QStringLiteral("エラーが発生しました。「閉じる」ボタンで終了して下さい。"));
            if (autoMode_)
                pending = Pending::Close;
        }
    }
    setEnabled(true);
    QCoreApplication::processEvents();
    if (pending == Pending::None)
        return;
    WaitMSec(autoWaitMs_);
    if (again_ || closed_)
        return;
    if (pending == Pending::Send)
        btnSendTohyoClick();
    else
        btnCloseClick();
}

void TfrmBrowse::EndUncertain(const QString &line) {
    send_.Uncertain();
    ShowFailure(kUnknown);
    log_.WriteLog(line);
}

void TfrmBrowse::btnSendTohyoClick() {
    // At most one send per window.
    if (!send_.Offered() || send_.Sent() || send_.HasOutcome() || browseMode_ != 1 || closed_)
        return;
    btnCancel->setEnabled(false);
    btnSendTohyo->setEnabled(false);
    btnClose->setEnabled(false);
    Dialogs::BusyCursor busy;
    const TPageTexts texts = Texts();
    QString error;
    if (logFlag_ && !KeepInFlight(&error)) {
        // Nothing was sent: without the record a host that ends now would leave no trace.
        log_.WriteLog(QStringLiteral("送信前の記録を書けないため送信しませんでした …… ") + error);
        send_.Failed();
        panel0_->setText(QStringLiteral("システム・エラー"));
        ShowFailure(QStringLiteral("エラーが発生しました。「閉じる」ボタンで終了して下さい。"));
        if (autoMode_)
            btnCloseClick();
        return;
    }
    panel1_->setText(QStringLiteral("投票を送信しています。しばらくお待ち下さい。"));
    send_.BeginSend();
    gamenCode_ = kGamenTotal;
    try {
        const QString amount = QString::number(send_.PageAmount());
        TWebForm &form = webMain->Document().Form(QStringLiteral("s"));
        form.SetValue(QStringLiteral("s"), amount);
        const QString body = SendBody(amount, form);
        log_.WriteLog(QStringLiteral("合計金額送信"));
        webMain->Navigate(settings_.IpatHttpsBaseUrl + texts.sendPath, StrToPostData(body), kFormHeader);
    } catch (const std::exception &e) {
        // Whether the request left cannot be told: the outcome is open.
        log_.WriteLog(QStringLiteral("合計金額送信時に例外発生 …… ") + QString::fromUtf8(e.what()));
        send_.Failed();
        webMain->Stop();
        log_.WriteLog(QStringLiteral("ブラウザの機能を強制停止"));
        panel0_->setText(QStringLiteral("システム・エラー"));
        panel1_->setText(QStringLiteral("エラーが発生しました。「閉じる」ボタンで終了して下さい。"));
        EndPage();
        QDialog::done(0);
    }
}

bool TfrmBrowse::KeepInFlight(QString *error) {
    IpatInFlight::TPage page;
    page.kind = Texts().inFlightKind;
    page.sendPath = Texts().sendPath;
    page.amount = send_.PageAmount();
    page.codes = codes_;
    page.account = inetId_.left(3) + QStringLiteral("*****");
    // What the page logs if it was bought, as the result page would give it with its receipt
    // unknown: so the user who finds it bought can have it logged.
    receiptNo_ = QStringLiteral("????");
    receiptTime_ = QStringLiteral("??:??");
    for (const QString &code : codes_) {
        try {
            page.records.append(MakeRecord(code));
        } catch (const std::exception &) {
            // the result page's handling names the code when it is listed as placed
        }
    }
    sentCodes_ = codes_;
    inFlightFile_ = IpatInFlight::Write(IpatInFlight::Folder(), page, Clock::Now(), &inFlightHold_, error);
    return !inFlightFile_.isEmpty();
}

bool TfrmBrowse::MarkWholePage(const QSet<QString> &placed) {
    if (inFlightFile_.isEmpty() || sentCodes_.isEmpty())
        return false;
    for (const QString &code : std::as_const(sentCodes_))
        if (!placed.contains(code.mid(2, 2)))
            return false;
    QString error;
    if (IpatInFlight::MarkResultRead(inFlightFile_, &error))
        return true;
    log_.WriteLog(QStringLiteral("送信記録に投票結果を記録できません …… ") + error);
    return false;
}

void TfrmBrowse::SettleInFlight() {
    if (inFlightFile_.isEmpty())
        return;
    QString error;
    if (IpatInFlight::Settle(inFlightFile_, &error))
        inFlightFile_.clear();
    else
        log_.WriteLog(QStringLiteral("送信記録を削除できません …… ") + error);
}

void TfrmBrowse::EndPage() {
    if (browseMode_ == 1)
        send_.End(); // ended before the result: not sent, or sent with the outcome unknown
    browseMode_ = 0; // later documents of this window change nothing
    webMain->Stop();
    closed_ = true;
}

TfrmBrowse::TPageTexts TfrmBrowse::Texts() const {
    return {QStringLiteral("IPAT　合計金額入力"), QStringLiteral("加入者番号"), QStringLiteral("IPAT　投票結果"),
            QStringLiteral("受付番号"), QStringLiteral("IPAT投票結果画面を確認"), QStringLiteral("pw_070_i.cgi"),
            QStringLiteral("IPAT")};
}

bool TfrmBrowse::ReadTotalPage(const QByteArray &inner, int &amount) {
    return AnalyzeKaime(inner, amount) && amount > 0;
}

bool TfrmBrowse::ReadResultPage(const QByteArray &inner) {
    int ignored = 0;
    return AnalyzeKaime(inner, ignored) && GetTohyoKekka(inner);
}

QString TfrmBrowse::MakeRecord(const QString &code) {
    return MakeTohyoLogRecord(code, receiptNo_, receiptTime_, inetId_, Clock::Today(),
                              VoteLogTag(autoMode_, autoId1_, autoId2_), log_);
}

IpatInFlight::LogResult TfrmBrowse::WriteRecords(const QStringList &records, bool keepOpen, QString *error) {
    const IpatInFlight::LogResult logged = IpatInFlight::LogPage(
        inFlightFile_, VoteLogNames::FileName(VoteLogPrefix(), Clock::Now()), VoteLogBytes(records), keepOpen, error);
    if (logged == IpatInFlight::LogResult::Logged && !keepOpen)
        inFlightFile_.clear(); // removed with the records logged
    return logged;
}

QString TfrmBrowse::VoteLogPrefix() const { return QStringLiteral("ipat"); }

QString TfrmBrowse::SendBody(const QString &amount, const TWebForm &form) const {
    const QString uh = form.Value(QStringLiteral("uh"));
    const QString g = form.Value(QStringLiteral("g"));
    const QString t = form.Value(QStringLiteral("t"));
    QString body;
    for (int i = 1; i <= 50; ++i)
        body += QStringLiteral("%1=").arg(i, 2, 10, QLatin1Char('0')) + (i <= codes_.size() ? codes_.at(i - 1) : QStringLiteral("0"))
                + QLatin1Char('&');
    body += QStringLiteral("uh=") + uh + QStringLiteral("&inetid=") + inetId_ + QStringLiteral("&uh=") + uh
            + QStringLiteral("&g=") + g + QStringLiteral("&t=") + t + QStringLiteral("&l=") + amount
            + QStringLiteral("&u=") + subscriberNo_ + pin_ + parsNo_ + QStringLiteral("&s=") + amount;
    return body;
}

QString TfrmBrowse::UnreadableLine(const TWebDocument &) const { return QStringLiteral("投票結果を読み取れませんでした"); }

void TfrmBrowse::btnCloseClick() {
    if (closed_)
        return;
    log_.WriteLog(QStringLiteral("「閉じる」ボタンが押された"));
    EndPage();
    QDialog::done(0);
    log_.WriteLog(QStringLiteral("フォームクローズ"));
}

void TfrmBrowse::btnCancelClick() {
    if (send_.Sent() || closed_)
        return; // after the send only the answer (or the transfer time-out) ends the wait
    log_.WriteLog(QStringLiteral("「キャンセル」ボタンが押された"));
    btnCloseClick();
}

void TfrmBrowse::reject() {
    if (btnClose->isEnabled() || browseMode_ != 1)
        btnCloseClick();
}

bool TfrmBrowse::AnalyzeKaime(const QByteArray &innerHtml, int &amount) {
    amount = 0;
    try {
        codes_.clear();
        const QList<QByteArray> lines = SplitLines(innerHtml);
        if (lines.isEmpty())
            return false;
        const QByteArray total = S("合計金額");
        const QByteArray yen = S("円");
        for (const QByteArray &line : lines) {
            const qsizetype t = line.indexOf(total);
            if (t >= 0 && line.contains(yen)) {
                const qsizetype start = t + total.size() + 1;
                const qsizetype end = line.indexOf(yen);
                QByteArray digits = end > start ? line.mid(start, end - start) : QByteArray();
                digits.replace(",", "");
                bool ok = false;
                const int v = digits.trimmed().toInt(&ok);
                amount = ok ? v : 0;
            } else if (line.startsWith("Nb[") && line.contains('=') && line.size() > 29) {
                const qsizetype q = line.indexOf('"');
                if (q >= 0)
                    codes_.append(QString::fromLatin1(line.mid(q + 1, 27)));
            }
        }
        return !codes_.isEmpty();
    } catch (const std::exception &e) {
        log_.WriteLog(QStringLiteral("投票買い目の解析で例外発生 ……") + QString::fromUtf8(e.what()));
        amount = 0;
        return false;
    }
}

bool TfrmBrowse::GetTohyoKekka(const QByteArray &innerHtml) {
    try {
        if (!innerHtml.contains(S("IPAT　投票結果")) || !innerHtml.contains(S("受付番号")))
            return false;
        const qsizetype no = innerHtml.indexOf(S("受付番号"));
        receiptNo_ = no >= 0 ? Sjis::DecodeLossy(innerHtml.mid(no + 10, 4)) : QStringLiteral("????");
        const qsizetype tm = innerHtml.indexOf(S("受付時刻"));
        receiptTime_ = tm >= 0 ? Sjis::DecodeLossy(innerHtml.mid(tm + 10, 5)) : QStringLiteral("??:??");
        amount_ = remainCount_ = remainAmount_ = 0;
        for (const QByteArray &line : SplitLines(innerHtml)) {
            if (line.contains(S("合計")) && line.contains(S("円"))) {
                amount_ = ExtractNumber(GetBetweenStr(line, QStringLiteral("合計"), QStringLiteral("円")));
            } else if (line.contains(S("お客様は残り")) && line.contains(S("まで購入可能です"))) {
                remainAmount_ = ExtractNumber(GetBetweenStr(line, QStringLiteral("件、"), QStringLiteral("円")));
                remainCount_ = ExtractNumber(GetBetweenStr(line, QStringLiteral("お客様は残り<SPAN class=red>"), QStringLiteral("件")));
                break;
            }
        }
        return true;
    } catch (const std::exception &e) {
        log_.WriteLog(QStringLiteral("投票結果取得時に例外発生 …… ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void TfrmBrowse::MakeTohyoKekkaStr(const QStringList &indexList, QString &marks) const {
    marks.clear();
    for (const QString &entry : indexList)
        marks += send_.Mark(entry);
}

QString TfrmBrowse::Mask(const QString &html) const {
    QString out = html;
    QStringList secrets;
    // Hidden-input values: the value attribute of every hidden input, and the value
    // wherever else it occurs when it is long enough to be a session value.
    static const QRegularExpression inputRe(QStringLiteral("<input\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hiddenRe(QStringLiteral("\\btype\\s*=\\s*[\"']?hidden\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression valueRe(QStringLiteral("(\\bvalue\\s*=\\s*)(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString masked;
    qsizetype last = 0;
    auto it = inputRe.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        QString tag = m.captured(0);
        if (hiddenRe.match(tag).hasMatch())
            tag.replace(valueRe, QStringLiteral("\\1\"***\""));
        masked += out.mid(last, m.capturedStart() - last) + tag;
        last = m.capturedEnd();
    }
    masked += out.mid(last);
    out = masked;
    for (const TWebForm &form : webMain->Document().Forms())
        for (const TWebField &field : form.fields)
            if (field.type == u"hidden" && field.value.size() >= 3)
                secrets.append(field.value);
    for (const QString &code : {subscriberNo_ + pin_ + parsNo_, inetId_, subscriberNo_, pin_, parsNo_})
        if (!code.isEmpty())
            secrets.append(code);
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &s : secrets)
        out.replace(s, QString(s.size(), QLatin1Char('*')));
    return out;
}

void TfrmBrowse::WriteHTMLLog(const QString &innerHtml, const QString &outerHtml) {
    const QString rule(40, QLatin1Char('-'));
    log_.WriteLog(rule, false);
    log_.WriteLog(QStringLiteral("　OuterHTML"), false);
    log_.WriteLog(rule, false);
    log_.WriteLog(Mask(outerHtml), false);
    log_.WriteLog(rule, false);
    log_.WriteLog(QStringLiteral("　InnerHTML"), false);
    log_.WriteLog(rule, false);
    log_.WriteLog(Mask(innerHtml), false);
}
