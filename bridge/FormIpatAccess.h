#pragma once
// The small window in which the session engine walks the site's login pages: a browser
// control, a cancel button, and the navigate-and-wait of every page step. Once the user
// has cancelled, every later wait of the same window ends as cancelled.
#include <QDialog>

class QPushButton;
class QWidget;
class TIpatLog;
class TTolvaSettings;
class TWebBrowser;

class TfrmIpatAccess : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPollMs = 300;
    static constexpr int kSettleMs = 1000;

    // owner: the caller's window (may be null). The log receives the wait's lines.
    TfrmIpatAccess(const TTolvaSettings &settings, TIpatLog &log, QWidget *owner = nullptr);
    ~TfrmIpatAccess() override;

    // 0 a document completed; -901 cancelled; -2 the time limit passed; -999 an
    // exception. Flags and target frame are accepted for the callers' sake: the control
    // keeps no history or cache and has no frames.
    int NavigateAndWait(const QString &url, int flags, const QString &targetFrame, const QByteArray &postData,
                        const QByteArray &headers);

    // The current document's title equals text / its body's inner markup holds text
    // (by Shift-JIS bytes, case-sensitive). Both first process pending events.
    bool CheckTitle(const QString &text);
    bool CheckBody(const QString &text);

    // Centred on the owner window, kept inside the owner's screen; without an owner (a
    // host without windows) at the bottom right of the screen's work area.
    void PlaceOnOwner();

    TWebBrowser &Browser() { return *webAccess; }
    bool DocDone() const { return docDone_; }
    bool CancelFlag() const { return cancelFlag_; }

    // The polls after which a wait ends as timed out: whole polls, never a running sum
    // of seconds (120 s of 300 ms polls: 400).
    static qint64 PollLimit(int timeLimitMs, int pollMs);

    // Tests: shorter waits (the limit counts whole polls).
    void SetTimings(int pollMs, int timeLimitMs, int settleMs);

private:
    TIpatLog &log_;
    TWebBrowser *webAccess;
    QWidget *pnlBottom;
    QPushButton *btnCancel;
    bool docDone_ = false;
    bool cancelFlag_ = false;
    int pollMs_ = kPollMs;
    int timeLimitMs_;
    int settleMs_ = kSettleMs;
};
