/*
 * Drives each bet page in two stages: a completed document only starts a polling timer, and the
 * poll hands the page to the inherited HandleDocument once its content can be recognised. The
 * overrides give the base window the page texts, the parsers, the request body and the log record.
 * Reading the total page fills codes_ and pageYbcd_, which SendBody later posts, so the page must
 * be read before the body is built. A poll that runs out ends the window, with an outcome that
 * depends on whether the total was already sent.
 */
#include "bridge/FormWin5Browse.h"

#include "bridge/ClassIpatLog.h"
#include "bridge/ClassTolvaSettings.h"
#include "bridge/UnitIpatFunction.h"
#include "bridge/UnitIpatVoteLog.h"
#include "bridge/UnitIpatWin5VoteLog.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/browser/WebBrowser.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <exception>

namespace {

const QString kFailed = QStringLiteral("正常に処理されませんでした。「閉じる」ボタンで終了して下さい。");
const QString kSiteTitle = QStringLiteral("JRA　IPAT");
const QString kResultTitle = QStringLiteral("IPAT　Ｗｉｎ５投票結果");

// Page bodies are searched as Shift-JIS bytes, so a literal must be encoded the same way before it
// is compared with them.
QByteArray S(const char *utf8) { return Sjis::EncodeLossy(QString::fromUtf8(utf8)); }

// Where a page came from, for the run log (the address without its query).
QString PageName(const TWebDocument &doc) {
    return QStringLiteral("「") + doc.Title() + QStringLiteral("」 ") + doc.Url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

} // namespace

TfrmWin5Browse::TfrmWin5Browse(const TTolvaSettings &settings, TIpatLog &log, QWidget *owner)
    : TfrmBrowse(settings, log, owner), timHTML(new QTimer(this)) {
    setObjectName(QStringLiteral("frmWin5Browse"));
    setWindowTitle(QStringLiteral("IPATWIN5投票"));
    resize(1000, 660);
    logFlag_ = true; // the WIN5 window always writes its vote log
    timHTML->setObjectName(QStringLiteral("timHTML"));
    timHTML->setInterval(watchPollMs_);
    connect(timHTML, &QTimer::timeout, this, &TfrmWin5Browse::timHTMLTimer);
}

TfrmWin5Browse::~TfrmWin5Browse() = default;

void TfrmWin5Browse::SetAutoMode(bool on, int id1, int id2) {
    TfrmBrowse::SetAutoMode(on, id1, id2);
    setWindowTitle(on ? QStringLiteral("IPATWIN5投票（自動運転）") : QStringLiteral("IPATWIN5投票"));
}

// The poll is at least 1 ms because the elapsed time is ticks times poll: with 0 it would never
// pass the limit. A limit of 0 ends the wait at the first tick that finds no marker.
void TfrmWin5Browse::SetWatchTimings(int pollMs, int limitMs) {
    watchPollMs_ = qMax(1, pollMs);
    watchLimitMs_ = qMax(0, limitMs);
    timHTML->setInterval(watchPollMs_);
}

void TfrmWin5Browse::webMainDocumentComplete() {
    if (browseMode_ != 1 || closed_)
        return;
    // A newer document ends the handling of the previous page (its pending action is
    // dropped) and starts a new wait for its own marker.
    if (handling_)
        again_ = true;
    // Each document gets the full limit, whatever the previous one had used.
    watchTicks_ = 0;
    timHTML->start();
}

void TfrmWin5Browse::timHTMLTimer() {
    if (browseMode_ != 1 || closed_) {
        timHTML->stop();
        return;
    }
    // Returning before the count keeps the time spent in the handler from using up the limit of a
    // newer document.
    if (handling_)
        return; // the previous page's handler is still in its wait
    ++watchTicks_;
    const TWebDocument &doc = webMain->Document();
    const QString title = doc.Title();
    if (doc.BodyInnerHtmlSjis().contains(S("[完全セレクト]")) || title == kSiteTitle) {
        // The timer stops before the handler runs, since events processed in there could deliver
        // more ticks. again_ is cleared here so that only a document completing during this
        // handling sets it.
        timHTML->stop();
        handling_ = true;
        again_ = false;
        HandleDocument();
        handling_ = false;
        return;
    }
    // With 100 ms polls and a 5000 ms limit, tick 50 gives 5000 and still waits; tick 51 gives
    // 5100 and expires. The 64-bit product cannot overflow.
    if (static_cast<qint64>(watchTicks_) * watchPollMs_ > watchLimitMs_) {
        timHTML->stop();
        WatchExpired(title);
    }
}

void TfrmWin5Browse::WatchExpired(const QString &title) {
    const TWebDocument &doc = webMain->Document();
    grpTohyo->setVisible(false);
    WriteHTMLLog(doc.BodyInnerHtml(), doc.BodyOuterHtml());
    if (send_.Sent()) {
        // The total was sent: the bets may stand whatever this page is. A result page
        // known only by its title is "sent, result unread"; any other page leaves the
        // outcome open as well. Never a success with nothing placed.
        if (title == kResultTitle) {
            gamenCode_ = kGamenResult;
            EndUncertain(UnreadableLine(doc));
        } else {
            EndUncertain(QStringLiteral("合計金額送信後のページを確認できませんでした。投票内容を照会メニューでご確認下さい。ページ：")
                         + PageName(doc));
        }
    } else {
        // Nothing was sent, so a definite failure can be reported instead of an open outcome.
        send_.SitePage(-3);
        panel1_->setText(kFailed);
    }
    log_.WriteLog(QStringLiteral("HTML表示監視タイマーによる強制終了"));
    EndPage();
    // The qualified call goes straight to QDialog's done and bypasses any override of it.
    QDialog::done(0);
}

// The texts fill the struct by position, so their order must follow its fields.
TfrmBrowse::TPageTexts TfrmWin5Browse::Texts() const {
    return {QStringLiteral("IPAT　Ｗｉｎ５合計金額入力"), QString(), kResultTitle, QString(),
            QStringLiteral("IPATWIN5投票結果画面を確認"), QStringLiteral("pw_350_i.cgi"), QStringLiteral("WIN5")};
}

// A page without bets or without a positive total is refused. ybcd is kept now because SendBody
// takes it from the member, not from the form it is given.
bool TfrmWin5Browse::ReadTotalPage(const QByteArray &inner, int &amount) {
    if (!AnalyzeKaime(inner, false, amount) || amount <= 0)
        return false;
    pageYbcd_ = webMain->Document().Form(QStringLiteral("s")).Value(QStringLiteral("ybcd"));
    return true;
}

// The bets are read first, refilling codes_ from the result page; if there are none, the receipt
// is not read at all. The amount is ignored here because GetTohyoKekka sets amount_ itself.
bool TfrmWin5Browse::ReadResultPage(const QByteArray &inner) {
    int ignored = 0;
    return AnalyzeKaime(inner, true, ignored) && GetTohyoKekka(inner);
}

QString TfrmWin5Browse::MakeRecord(const QString &code) {
    return MakeWin5TohyoLogRecord(code, receiptNo_, receiptTime_, inetId_, Clock::Today(), yobi_,
                                  Win5VoteLogTag(autoMode_, autoId1_, autoId2_), log_);
}

QString TfrmWin5Browse::VoteLogPrefix() const { return Win5VoteLogPrefix(); }

// Posts 50 bet fields whatever the number of bets: with two codes, j01 and j02 carry them and j03
// to j50 are 0. Codes after the fiftieth are not posted.
QString TfrmWin5Browse::SendBody(const QString &amount, const TWebForm &form) const {
    const QString uh = form.Value(QStringLiteral("uh"));
    const QString g = form.Value(QStringLiteral("g"));
    const QString t = form.Value(QStringLiteral("t"));
    QString body;
    for (int i = 1; i <= 50; ++i)
        body += QStringLiteral("j%1=").arg(i, 2, 10, QLatin1Char('0'))
                + (i <= codes_.size() ? codes_.at(i - 1) : QStringLiteral("0")) + QLatin1Char('&');
    body += QStringLiteral("ybcd=") + pageYbcd_ + QStringLiteral("&ts=1&uh=") + uh + QStringLiteral("&inetid=") + inetId_
            + QStringLiteral("&g=") + g + QStringLiteral("&t=") + t + QStringLiteral("&u=") + subscriberNo_ + pin_ + parsNo_
            + QStringLiteral("&i=") + subscriberNo_ + QStringLiteral("&p=") + pin_ + QStringLiteral("&r=") + parsNo_
            + QStringLiteral("&s=") + amount + QStringLiteral("&l=") + amount;
    return body;
}

QString TfrmWin5Browse::UnreadableLine(const TWebDocument &doc) const {
    return QStringLiteral("IPATWIN5投票結果画面を読み取れませんでした。投票内容を照会メニューでご確認下さい。ページ：") + PageName(doc);
}

bool TfrmWin5Browse::AnalyzeKaime(const QByteArray &innerHtml, bool resultPage, int &amount) {
    amount = 0;
    try {
        // Cleared first, so that the bets of one page replace those of the page read before
        // instead of adding to them.
        codes_.clear();
        const QList<QByteArray> lines = SplitLines(innerHtml);
        if (lines.isEmpty())
            return false;
        const QByteArray total = S("合計金額");
        const QByteArray yen = S("円");
        for (const QByteArray &line : lines) {
            const qsizetype t = line.indexOf(total);
            if (t >= 0 && line.contains(yen)) {
                // The label is 8 bytes in Shift-JIS, so the offsets skip 1 more byte on the total
                // page and 6 more on the result page. On a total page "合計金額:1,200円" yields "1,200"
                // and then 1200.
                const qsizetype start = t + (resultPage ? 14 : 9);
                const qsizetype end = line.indexOf(yen, start);
                QByteArray digits = end > start ? line.mid(start, end - start) : QByteArray();
                digits.replace(",", "");
                bool ok = false;
                const int v = digits.trimmed().toInt(&ok);
                // A missing, unreadable or overflowing number becomes 0, which ReadTotalPage
                // refuses.
                amount = ok ? v : 0;
            } else if (line.startsWith("Gnb[") && line.contains('=') && line.size() > 39) {
                // The code is the 35 bytes after the first quote: in a line starting Gnb[0]=" the
                // quote is at 7, so bytes 8 to 42 are taken.
                const qsizetype q = line.indexOf('"');
                if (q >= 0)
                    codes_.append(QString::fromLatin1(line.mid(q + 1, 35)));
            }
        }
        // Success means that bets were found; the amount may still be 0.
        return !codes_.isEmpty();
    } catch (const std::exception &e) {
        log_.WriteLog(QStringLiteral("投票買い目の解析で例外発生 ……") + QString::fromUtf8(e.what()));
        amount = 0;
        return false;
    }
}

bool TfrmWin5Browse::GetTohyoKekka(const QByteArray &innerHtml) {
    try {
        if (!innerHtml.contains(S("IPAT　Ｗｉｎ５投票結果")) || !innerHtml.contains(S("受付番号")))
            return false;
        const qsizetype no = innerHtml.indexOf(S("受付番号"));
        const QString receiptNo = Sjis::DecodeLossy(innerHtml.mid(no + 22, 4));
        receiptNo_ = receiptNo.size() == 4 ? receiptNo : QStringLiteral("????");
        const qsizetype tm = innerHtml.indexOf(S("受付時刻"));
        const QString receiptTime = tm >= 0 ? Sjis::DecodeLossy(innerHtml.mid(tm + 22, 5)) : QString();
        receiptTime_ = receiptTime.size() == 5 ? receiptTime : QStringLiteral("??:??");
        amount_ = remainCount_ = remainAmount_ = 0;
        for (const QByteArray &line : SplitLines(innerHtml)) {
            if (line.contains(S("合計")) && line.contains(S("円"))) {
                amount_ = ExtractNumber(GetBetweenStr(line, QStringLiteral("合計"), QStringLiteral("円")));
            } else if (line.contains(S("お客様は残り")) && line.contains(S("まで購入可能です"))) {
                remainAmount_ = ExtractNumber(GetBetweenStr(line, QStringLiteral("件、"), QStringLiteral("円")));
                remainCount_ = ExtractNumber(GetBetweenStr(line, QStringLiteral("お客様は残り <SPAN class=fred>"), QStringLiteral("件")));
                // The line with the remaining allowance ends the scan, so a total on a later line
                // cannot replace amount_.
                break;
            }
        }
        return true;
    } catch (const std::exception &e) {
        log_.WriteLog(QStringLiteral("投票結果取得時に例外発生 …… ") + QString::fromUtf8(e.what()));
        return false;
    }
}
