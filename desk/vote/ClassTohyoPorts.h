#pragma once
// What the vote sender needs of the two betting services, one batch at a time.
//
// TIpatBetPort: one call of the betting bridge for a batch of up to 50 TohyoRecord lines
// (the bridge's IPATBet), and the bridge's instant deposit. The program installs the port over
// the bridge's exports (desk/vote/ClassTolvaPort); until one is installed the JRA vote ends
// before sending anything.
//
// TRakutenTohyoPort: the Rakuten betting gateway (login, logout, vote). The program's port
// goes through the local-racing import window frmNVLink; tests and other hosts can wrap a
// TRakutenGateway directly.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "data/ClassRakuten.h"

class TFolderLock;
struct TIpatCodes;
class TRakutenGateway;

// What the bridge answered for one batch.
struct TIpatBetResult {
    int Code = 0;         // 0 or a negative result code
    int Total = 0;        // yen the result page confirmed; 0 = nothing bought
    int RemainCount = 0;  // purchasable count left
    int Result3 = 0;      // not read
    int RemainAmount = 0; // purchasable amount left
    QString Marks;        // one character a bet line, "0" = placed
};

class TIpatBetPort {
public:
    virtual ~TIpatBetPort() = default;
    // bets: the batch's lines joined without separator. mode 0: the user confirms each
    // page. May throw: the vote then counts the batch's outcome as unknown.
    virtual TIpatBetResult IpatBet(const TIpatCodes &codes, const QString &bets, int mode) = 0;
    // The instant deposit: the bridge logs in and shows the deposit page in its own window.
    // Returns the bridge's code; a port without the deposit answers kNoDeposit.
    static constexpr int kNoDeposit = -900;
    virtual int SokuPatNyukin(const TIpatCodes &codes) {
        (void)codes;
        return kNoDeposit;
    }
    // The bridge's caption of a result code (screen, step and reason lines); empty when the
    // port has none.
    virtual QString ErrorCaption(int code) {
        (void)code;
        return QString();
    }

    // Told during IpatBet as soon as the service's result page was read, while the user may
    // still be looking at it (before IpatBet returns): the total and the marks so far, "?"
    // for bets whose page was not read yet. Empty: nobody listens. A port calls ResultRead.
    using ResultReadHook = std::function<void(const TIpatBetResult &)>;
    void SetResultReadHook(ResultReadHook hook) { resultRead_ = std::move(hook); }

protected:
    void ResultRead(const TIpatBetResult &soFar) {
        if (resultRead_)
            resultRead_(soFar);
    }

private:
    ResultReadHook resultRead_;
};

// The port the program's IPAT votes use (null: none installed). Not owned.
TIpatBetPort *IpatBetPort();
void SetIpatBetPort(TIpatBetPort *port);

// A page that a host of the betting bridge (another program using the library) sent and
// left open: whether the site booked it is not known. Shown at the program's start beside
// its own vote journals and settled by the user's word.
struct TOpenPage {
    QString Path;          // the bridge's record of the page
    bool Readable = true;  // false: the record cannot be read (set aside, named once)
    QString Kind;          // "IPAT" or "WIN5"
    QDateTime Sent;
    qint64 Yen = 0;
    QString Account;       // masked, empty when the record has none
    QStringList Records;   // the vote-log lines the page logs once bought
    QString VoteLog;       // the vote log they go to
    // Booked and appended once, and the vote log can no longer tell whether the lines are
    // there: the user is told so; settling only closes the page, never logs it again.
    bool LogUnknowable = false;
    // The service's result page was read (the page was booked), but its lines are not yet
    // in the vote log: the user is told it was bought.
    bool Confirmed = false;
    // Logged by the start without a question (its bets were known bought): the user is told.
    bool Logged = false;
    // Known bought, but the start could not log it now: why (kept for the next start or call).
    QString Waiting;

    bool operator==(const TOpenPage &other) const { return Path == other.Path; }
};

// The start takes the locks these calls need once, in the library's order (its records'
// folder, LockRecords, then the vote-log folder), and passes them to every call, which then
// waits for nothing.
class TOpenPagesPort {
public:
    virtual ~TOpenPagesPort() = default;
    // The lock of the library's records' folder of appDir, taken within waitMs; null when
    // that folder holds no record (nothing to settle). Not Locked() when not had.
    virtual std::unique_ptr<TFolderLock> LockRecords(const QString &appDir, int waitMs) = 0;
    // Logs once, without a question, every page whose bets are known bought (the site
    // confirmed them, the user answered bought, or a host's call kept them noted) that no
    // live writer holds, and gives them (Logged set), with those it could not log now
    // (Waiting set: kept for the next start or call).
    virtual QList<TOpenPage> Finish(const QString &appDir, const TFolderLock &records, const TFolderLock &votes) = 0;
    // The open pages of the data folder appDir, oldest first.
    virtual QList<TOpenPage> List(const QString &appDir, const TFolderLock &records, const TFolderLock &votes) = 0;
    // Settles a page as the user answered (bought: its lines go to the vote log once; not
    // bought: nothing is logged); false with *error when it stays open.
    virtual bool Settle(const TOpenPage &page, bool bought, const TFolderLock &records, const TFolderLock &votes,
                        QString *error) = 0;
};
// The port of the open pages the start-up question lists (null: none). Not owned.
TOpenPagesPort *OpenPagesPort();
void SetOpenPagesPort(TOpenPagesPort *port);

class TRakutenTohyoPort {
public:
    virtual ~TRakutenTohyoPort() = default;
    virtual int RakutenLogin() = 0;
    virtual int RakutenLogout() = 0;
    // May throw: the vote then counts the batch's outcome as unknown.
    virtual TRakutenVoteResult RakutenTohyo(const QString &betText) = 0;
};

// Over a gateway that outlives the port.
class TRakutenGatewayPort : public TRakutenTohyoPort {
public:
    explicit TRakutenGatewayPort(TRakutenGateway &gateway) : gateway_(gateway) {}
    int RakutenLogin() override;
    int RakutenLogout() override;
    TRakutenVoteResult RakutenTohyo(const QString &betText) override;

private:
    TRakutenGateway &gateway_;
};

// Over the program's local-racing import window (frmNVLink at the time of each call). When
// the window does not exist, login answers kNoGateway and nothing else is called.
class TNVLinkRakutenPort : public TRakutenTohyoPort {
public:
    static constexpr int kNoGateway = -900;
    int RakutenLogin() override;
    int RakutenLogout() override;
    TRakutenVoteResult RakutenTohyo(const QString &betText) override;
};
