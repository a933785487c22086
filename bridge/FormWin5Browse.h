#pragma once
// The modal window in which one page of WIN5 bets is placed. The site builds its WIN5
// pages with a script, so the window does not handle a page when its document completes:
// a watch timer waits (every 100 ms, at most 5 s) for the page's marker "[完全セレクト]"
// or a site page titled "JRA　IPAT", and only then handles it. A page that shows neither
// in time ends the window: before the send as "page not recognised" (-3); after the send
// as "sent, result unread" (the bets may stand, their amount is unknown), never as a
// success. Once a page is handled the watch is over: a total page stays open as long as
// the user reads it. The window always writes the WIN5 vote log of a read result page.
#include "bridge/FormBrowse.h"

class QTimer;

class TfrmWin5Browse : public TfrmBrowse {
    Q_OBJECT
public:
    TfrmWin5Browse(const TTolvaSettings &settings, TIpatLog &log, QWidget *owner = nullptr);
    ~TfrmWin5Browse() override;

    void SetAutoMode(bool on, int id1, int id2); // with the WIN5 caption
    // The weekday digit of today ("1" Sunday to "7" Saturday): the race date of the log.
    void SetYobi(int weekday) { yobi_ = weekday; }
    // Tests: the watch's poll and its limit (100 ms and 5000 ms).
    void SetWatchTimings(int pollMs, int limitMs);
    int WatchPollMs() const { return watchPollMs_; }
    int WatchLimitMs() const { return watchLimitMs_; }
    double WatchElapsed() const { return watchTicks_ * watchPollMs_ / 1000.0; }

    // Page parsing on CP932 bytes (exposed for tests).
    bool AnalyzeKaime(const QByteArray &innerHtml, bool resultPage, int &amount);
    bool GetTohyoKekka(const QByteArray &innerHtml);

protected:
    void webMainDocumentComplete() override;
    TPageTexts Texts() const override;
    bool ReadTotalPage(const QByteArray &inner, int &amount) override;
    bool ReadResultPage(const QByteArray &inner) override;
    QString MakeRecord(const QString &code) override;
    QString VoteLogPrefix() const override;
    QString SendBody(const QString &amount, const TWebForm &form) const override;
    QString UnreadableLine(const TWebDocument &doc) const override;

private:
    void timHTMLTimer();
    void WatchExpired(const QString &title);

    QTimer *timHTML;
    int watchTicks_ = 0;
    int watchPollMs_ = 100;
    int watchLimitMs_ = 5000;
    int yobi_ = 1;
    QString pageYbcd_;
};
