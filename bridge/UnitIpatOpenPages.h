#pragma once
// The pages a host of the library left open in the in-flight folder ("IpatLog/sending-*.jnl"):
// sent, and whether the site booked them is not known (the line dropped after the send,
// the host ended). Nothing is sent again because of them; the program lists them at its
// start beside its own vote journals, and the user, having checked the site's inquiry
// page, settles each: bought (its bets go to the vote log once, through the noted append),
// not bought (nothing is logged), or later (asked again at the next start).
//
// A record whose lines are known bought (noted for the vote log: answered bought, or kept by
// a logging call; or a page the site confirmed) is not open in this sense: whichever writer
// comes next, a logging call or the program's start (Finish), logs it once without asking;
// only when its vote log can no longer tell whether the append happened is it listed,
// marked. A record its writer still holds (another program is sending the page, or waits
// for the site's answer) is not open either: it is neither listed nor settled nor moved.
//
// The program's start takes the records' lock (LockRecords) and then the vote logs' lock,
// the library's order, each once, and passes both (THeld) to the calls below, which then
// wait for nothing; without them each call takes the locks itself within the call's limit.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TFolderLock;

namespace IpatOpenPages {

// The locks a caller holds: the records' folder's (LockRecords) and the vote-log folder's.
struct THeld {
    const TFolderLock *records = nullptr;
    const TFolderLock *votes = nullptr;
};

struct TOpenPage {
    QString path;        // the in-flight record
    bool readable = true; // false: the record cannot be read (it is moved aside once, and
                          // named so that the user can look at it)
    QString kind;        // "IPAT" or "WIN5"
    QDateTime sent;      // when the page was sent (the record's time)
    qint64 yen = 0;      // the total sent
    QString account;     // masked ("ABC*****"), empty when the record has none
    // The vote-log records the page logs when it was bought (comma texts as in the vote
    // log, "VEDEVADE001" or "TOLVAWIN5LOG001" lines), and the log they go to; empty for a
    // record of the first version, which has none and can only be closed.
    QStringList records;
    QString voteLog;
    // Booked (the site's result page was read), but whether its records reached the vote
    // log can no longer be told (the log was shortened, removed or replaced since): the
    // page is listed so the user knows; settling it only closes it, whatever the answer,
    // and never logs it again.
    bool logUnknowable = false;
    // The site's result page was read and listed every bet of the page as placed (the page
    // was booked), but its records could not be noted (a full disk): the question says the
    // page was bought. Settling it logs its records once whatever the answer.
    bool confirmed = false;
    // Logged now (by Finish), without a question: its bets were known bought.
    bool logged = false;
    // Known bought, but not logged now (by Finish): why. Kept noted for the next start or
    // logging call.
    QString waiting;
};

// The lock of the records' folder of appDir, taken within waitMs; null when that folder
// holds no record (nothing to settle, nothing waited for). Not Locked() when not had.
std::unique_ptr<TFolderLock> LockRecords(const QString &appDir, int waitMs);

// The open pages of the data folder appDir, oldest first.
QList<TOpenPage> List(const QString &appDir, const THeld &held = {});

// Logs once, through the one resolver, every record of appDir whose lines are known bought
// and that no live writer holds (IpatInFlight::FinishBooked), and moves each so logged to
// "IpatLog/settled/"; held holds both locks. The pages logged (logged set), and those it
// could not log now (waiting set: each keeps its note for the next start or logging call);
// one whose vote log can no longer tell is left to List.
QList<TOpenPage> Finish(const QString &appDir, const THeld &held);

enum class Answer { Bought, NotBought };
enum class Settled {
    Done,     // logged as answered (or nothing to log) and the record moved to
              // "IpatLog/settled/" (or it was settled meanwhile by another host)
    KeptOpen, // not logged now (a lock held past its wait, the vote log refused): asked
              // about again; or (a write torn part-way) left noted for the library's next
              // logging call, which logs the rest once after the torn part
};
// Settles an open page as the user answered, under the in-flight folder's lock and the
// record's hold, from the record as it is on the disk: Bought logs its records once through
// the one resolver (IpatInFlight::ResolveNote: noted into the record under the vote-log
// folder's lock before the bytes; a kill leaves the note for the next start or logging
// call, which logs it once without asking); NotBought logs nothing, except for a page the
// site confirmed, which is logged as bought (its booked bets are never dropped). A record
// of the first version, one marked logUnknowable and one that could not be read are only
// closed. A record another program holds is left as it is (KeptOpen). *error says why when
// KeptOpen. held: the locks the caller holds (see THeld).
Settled Settle(const TOpenPage &page, Answer answer, QString *error = nullptr, const THeld &held = {});

} // namespace IpatOpenPages
