#pragma once
// The send-once state of one confirmation page, shared by the IPAT and the WIN5 window:
// the total page offered, its one send, and the page's outcome.
//
// - A page is sent at most once: BeginSend answers true once, for an offered total page,
//   and never again (not for the total page shown again after the send, nor for a click
//   during the automatic wait).
// - Once the send may have left, every ending that is not a read result (an unknown page,
//   no answer, an exception, the window closed) is uncertain: -898 with amount 0.
// - A page given up before its send is not sent (-901); an exception before it is -999.
// - A bet listed on the result page for which no record can be made is uncertain too ("?"
//   and -898): a placed bet never passes silently. A page placed whose records cannot be
//   written to the vote log keeps its amount and marks and ends with -897.
#include <QChar>
#include <QSet>
#include <QString>

class TSendOnce {
public:
    static constexpr int kUnknown = -898;
    static constexpr int kNotSent = -901;
    static constexpr int kError = -999;
    static constexpr int kPageUnknown = -900; // a page the window does not know
    static constexpr int kNotLogged = -897;   // placed (the amount stands) but not in the vote log

    // A total page with its amount: offered for the send when amount > 0 and the page was
    // not sent yet. False otherwise.
    bool OfferTotal(int amount);
    bool Offered() const { return offered_; }
    int PageAmount() const { return pageAmount_; }

    // The send starts: true once, for an offered page whose outcome is still open.
    bool BeginSend();
    bool Sent() const { return sent_; }

    // The result page was read: status 0 and the confirmed amount. entriesUnlogged: the
    // bets (by their index entry) that were listed but could not be logged; any makes the
    // page uncertain.
    void ResultRead(int amount, const QSet<QString> &placed, const QSet<QString> &unlogged);
    // The page read as placed (status 0) could not be written to the vote log: -897, the
    // amount and the marks stay as read. Nothing for any other status.
    void NotLogged();
    // Sent, and the outcome cannot be read: -898, amount 0.
    void Uncertain();
    // Any other page, with the site's code for it. After the send a page the window does
    // not know leaves the outcome open (-898). The resulting status.
    int SitePage(int code);
    // An exception: -999 before the send, -898 after it.
    void Failed();
    // The window ends: a page without an outcome is not sent (-901) or, once sent, -898.
    void End();

    int Status() const { return status_; }
    int Amount() const { return amount_; }
    bool HasOutcome() const { return outcome_; }
    // The outcome is known for certain (read, or refused by the site).
    bool Settled() const { return outcome_ && status_ != kUnknown; }

    // The mark of one bet's index entry: "0" placed, "1" not placed, "?" unknown.
    QChar Mark(const QString &entry) const;

    // A page that ended with status may be tried again in a new window only when it was
    // never sent, was refused (non-zero) and was not given up by the user.
    static bool MayRetry(int status, bool sent);

private:
    bool offered_ = false;
    bool sent_ = false;
    bool outcome_ = false;
    int pageAmount_ = 0;
    int status_ = 0;
    int amount_ = 0;
    QSet<QString> placed_;
    QSet<QString> unlogged_;
};
