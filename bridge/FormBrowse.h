#pragma once
// The modal window in which one page of bets is placed: it shows the site's total page,
// waits for "投票送信" (or sends by itself in automatic mode), sends the confirmation once,
// reads the result page and writes the vote log. In browse mode it only shows the site's
// pages until the user closes it.
//
// A confirmed page is sent at most once, whatever happens (a click during the automatic
// wait, a document completing during a wait, the total page shown again after the send):
// the document handler never runs twice at once, and the page's send-once state
// (ClassSendOnce) lets the total go out once. The IPAT and the WIN5 window share the
// handler and the send; the WIN5 window brings its pages' texts, its parsing and its body.
//
// A logging window keeps a record of the page in flight (ClassIpatInFlight) from just
// before the send until the result is read and logged, and holds it for as long as the
// window lives (no other program lists, settles or moves it meanwhile); it never sends a
// page whose record could not be written. A result page that lists every bet as placed is
// first marked in the record, in place. A page placed whose records cannot be logged ends
// with TSendOnce::kNotLogged and its amount: the record keeps the records for the next call.
//
// While the library waits for a lock of a folder it shares with other programs, the window
// shown says so in its status bar and keeps painting (ShowLockWait, the library's wait hook
// in a host's process; inside the program the program's own status bar says it).
#include <QDialog>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <functional>

#include "bridge/ClassIpatInFlight.h"
#include "bridge/ClassSendOnce.h"
#include "bridge/UnitIpatInFlightLog.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class TIpatLog;
class TRightEdit;
class TTolvaSettings;
class TWebBrowser;
class TWebDocument;
class TWebForm;

class TfrmBrowse : public QDialog {
    Q_OBJECT
public:
    static constexpr int kGamenOther = -3900000;
    static constexpr int kGamenKaime = -3100000;
    static constexpr int kGamenTotal = -3200000;
    static constexpr int kGamenResult = -3300000;
    // Status of a page whose outcome is not known after the send (result page unreadable,
    // no answer, an unrecognised page): the bets may have been placed.
    static constexpr int kStatusUnknown = TSendOnce::kUnknown;
    // Status of a page closed without sending.
    static constexpr int kStatusNotSent = TSendOnce::kNotSent;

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

    int GetStatus() const { return status_ != 0 ? status_ : send_.Status(); }
    int GetGamenCode() const { return gamenCode_; }
    int GetKingaku() const { return send_.Amount(); }
    int GetNokoriKensu() const { return remainCount_; }
    int GetResult3() const { return 0; }
    int GetNokoriKingaku() const { return remainAmount_; }
    // The total was sent from this window (a page that must never be sent again).
    bool WasSent() const { return send_.Sent(); }
    // One mark per entry of indexList: "0" listed on the result page as placed and logged,
    // "1" not placed, "?" unknown (sent with the outcome not readable, or listed as placed
    // but not logged).
    void MakeTohyoKekkaStr(const QStringList &indexList, QString &marks) const;
    // Called once the result page was read and its outcome is in the send-once state
    // (GetKingaku, MakeTohyoKekkaStr), while the window still shows it.
    void SetResultReadHook(std::function<void()> hook) { resultRead_ = std::move(hook); }
    // The record of the page in flight, while it is kept (empty: none).
    QString InFlightFile() const { return inFlightFile_; }

    // The lock-wait hook of the library in a host's process (TFolderLock::WaitHook): the
    // bet window shown says what it waits for in its status bar (restored when the wait
    // ends), and the windows are painted meanwhile; no click or key is taken.
    static void ShowLockWait(const QString &folder, qint64 waitedMs, bool done);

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
    // The WIN5 window shares the widgets, the document handler, the send-once state, the
    // send and the masking; it brings its page texts, its parsing and its body.
    enum class Pending { None, Send, Close };

    virtual void webMainDocumentComplete();
    void webMainNavigationRefused(const QUrl &url);
    // The one document handler and the one send of both windows.
    void HandleDocument();
    void btnSendTohyoClick();
    void btnCloseClick();
    void btnCancelClick();
    void EndPage();
    void ShowFailure(const QString &instruction);
    QString Mask(const QString &html) const;

    // What the two windows do differently. The IPAT window's are the defaults.
    struct TPageTexts {
        QString totalTitle;      // text of the total page ("IPAT　合計金額入力")
        QString totalSecond;     // a second text of the total page (empty: none)
        QString resultTitle;     // text of the result page ("IPAT　投票結果")
        QString resultSecond;    // a second text of the result page (empty: none)
        QString resultSeenLine;  // run-log line of a recognised result page
        QString sendPath;        // the send's page below the site's base address
        QString inFlightKind;    // "IPAT" or "WIN5"
    };
    virtual TPageTexts Texts() const;
    // Reads the total page (its codes into codes_) and its amount; false when unreadable.
    virtual bool ReadTotalPage(const QByteArray &inner, int &amount);
    // Reads the result page (codes, receipt, figures); false when unreadable.
    virtual bool ReadResultPage(const QByteArray &inner);
    // The vote-log record of one code (throws when the code cannot be one).
    virtual QString MakeRecord(const QString &code);
    // The vote log's file-name prefix ("ipat"; the WIN5 window's own).
    virtual QString VoteLogPrefix() const;
    // The send's body for the page amount, from the total page's form.
    virtual QString SendBody(const QString &amount, const TWebForm &form) const;
    // The run-log line of a result page that could not be read.
    virtual QString UnreadableLine(const TWebDocument &doc) const;
    // Ends a sent page whose outcome is unknown (the window shows why).
    void EndUncertain(const QString &line);
    // Records: keeps the record of the page about to be sent; false (nothing may be sent)
    // when it cannot be written. Settle removes it once the outcome is known.
    bool KeepInFlight(QString *error);
    // Appends the page's vote-log records through its in-flight record (noted there first,
    // kept there when they cannot be written now; kept open after them for keepOpen).
    IpatInFlight::LogResult WriteRecords(const QStringList &records, bool keepOpen, QString *error);
    void SettleInFlight();
    // Marks the record's page as placed whole when placed holds the place of every code
    // sent; false when it does not, or the mark could not be written (logged).
    bool MarkWholePage(const QSet<QString> &placed);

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
    int status_ = 0; // a window that could not be built (-999); the page's status is send_'s
    TSendOnce send_;
    QString inFlightFile_;
    IpatInFlight::THold inFlightHold_; // this window's hold of its record
    QStringList sentCodes_;            // the codes of the page sent
    bool autoMode_ = false;
    int autoId1_ = 0;
    int autoId2_ = 0;
    bool logFlag_ = false;
    std::function<void()> resultRead_;
    bool handling_ = false;
    bool again_ = false;
    bool closed_ = false;
    QString inetId_, subscriberNo_, pin_, parsNo_;
    QStringList codes_;
    QStringList index_;
    QString receiptNo_ = QStringLiteral("????");
    QString receiptTime_ = QStringLiteral("??:??");
    int amount_ = 0; // read from the result page
    int remainCount_ = 0;
    int remainAmount_ = 0;
    int documentWaitMs_ = 500;
    int autoWaitMs_ = 3200;
};
