#pragma once
// The modal window in which one page of bets is placed: it shows the site's total page,
// waits for "投票送信" (or sends by itself in automatic mode), sends the confirmation once,
// reads the result page and writes the vote log. In browse mode it only shows the site's
// pages until the user closes it.
//
// A confirmed page is sent at most once, whatever happens (a click during the automatic
// wait, a document completing during a wait, the total page shown again after the send):
// the document handler never runs twice at once, and once the total was sent the window
// never sends again.
#include <QDialog>
#include <QStringList>
#include <QUrl>

class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class TIpatLog;
class TRightEdit;
class TTolvaSettings;
class TWebBrowser;

class TfrmBrowse : public QDialog {
    Q_OBJECT
public:
    static constexpr int kGamenOther = -3900000;
    static constexpr int kGamenKaime = -3100000;
    static constexpr int kGamenTotal = -3200000;
    static constexpr int kGamenResult = -3300000;
    // Status of a page whose outcome is not known after the send (result page unreadable,
    // no answer, an unrecognised page): the bets may have been placed.
    static constexpr int kStatusUnknown = -898;
    // Status of a page closed without sending.
    static constexpr int kStatusNotSent = -901;

    TfrmBrowse(const TTolvaSettings &settings, TIpatLog &log, QWidget *owner = nullptr);
    ~TfrmBrowse() override;

    void SetNinshoCode(const QString &inetId, const QString &subscriberNo, const QString &pin, const QString &parsNo);
    void SetLogFlag(bool on) { logFlag_ = on; }
    void SetAutoMode(bool on, int id1, int id2);
    void CenterOnCaller(QWidget *wnd);
    bool IsReady() const { return ready_; }

    // Bet mode / browse mode: navigate, then show modally until the window closes. In
    // browse mode the user follows the site's links and submits its forms in the window;
    // addresses outside the site's two configured hosts open nothing.
    void ExecTohyo(const QString &url, int flags, const QString &targetFrame, const QByteArray &postData,
                   const QByteArray &headers);
    void BrowsePage(const QString &url, int flags, const QString &targetFrame, const QByteArray &postData,
                    const QByteArray &headers);

    int GetStatus() const { return status_; }
    int GetGamenCode() const { return gamenCode_; }
    int GetKingaku() const { return amount_; }
    int GetNokoriKensu() const { return remainCount_; }
    int GetResult3() const { return 0; }
    int GetNokoriKingaku() const { return remainAmount_; }
    // The total was sent from this window (a page that must never be sent again).
    bool WasSent() const { return sent_; }
    // One mark per entry of indexList: "0" listed on the result page as placed, "1" not
    // placed, "?" unknown (sent, outcome not readable).
    void MakeTohyoKekkaStr(const QStringList &indexList, QString &marks) const;

    // Tests: shorter waits (500 ms after a document, 3200 ms before an automatic action).
    void SetTimings(int documentWaitMs, int autoWaitMs);
    TWebBrowser &Browser() { return *webMain; }

    // Page parsing on CP932 bytes (exposed for tests).
    bool AnalyzeKaime(const QByteArray &innerHtml, int &amount);
    bool GetTohyoKekka(const QByteArray &innerHtml);
    void WriteHTMLLog(const QString &innerHtml, const QString &outerHtml);
    QStringList Codes() const { return codes_; }
    QString ReceiptNo() const { return receiptNo_; }
    QString ReceiptTime() const { return receiptTime_; }

public slots:
    void reject() override; // Escape and the window manager close like "閉じる"

protected:
    // The WIN5 window shares the widgets, the send-once state and the masking, and
    // brings its own document handling and send.
    enum class Pending { None, Send, Close };

    virtual void webMainDocumentComplete();
    void webMainNavigationRefused(const QUrl &url);
    virtual void HandleDocument();
    virtual void btnSendTohyoClick();
    void btnCloseClick();
    void btnCancelClick();
    void EndPage();
    void ShowFailure(const QString &instruction);
    QString Mask(const QString &html) const;

    const TTolvaSettings &settings_;
    TIpatLog &log_;
    TWebBrowser *webMain;
    QWidget *pnlBottom;
    QPushButton *btnClose;
    QPushButton *btnCancel; // gives up a page before its send (reported as not sent)
    QGroupBox *grpTohyo;
    TRightEdit *edtKakuninKingaku;
    QPushButton *btnSendTohyo;
    QStatusBar *stbStatusBar;
    QLabel *panel0_;
    QLabel *panel1_;

    int browseMode_ = 0;
    bool ready_ = false;
    int gamenCode_ = kGamenOther;
    int status_ = 0;
    bool autoMode_ = false;
    int autoId1_ = 0;
    int autoId2_ = 0;
    bool logFlag_ = false;
    bool handling_ = false;
    bool again_ = false;
    bool closed_ = false;
    bool totalShown_ = false;
    bool sent_ = false;
    bool resultSeen_ = false;
    QString inetId_, subscriberNo_, pin_, parsNo_;
    QStringList codes_;
    QStringList index_;
    QString receiptNo_ = QStringLiteral("????");
    QString receiptTime_ = QStringLiteral("??:??");
    int amount_ = 0;     // confirmed by the result page
    int pageAmount_ = 0; // shown on the total page, the amount sent
    int remainCount_ = 0;
    int remainAmount_ = 0;
    int documentWaitMs_ = 500;
    int autoWaitMs_ = 3200;
};
