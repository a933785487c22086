#pragma once
// The pages a host of the library left open in the in-flight folder ("IpatLog/sending-*.jnl"):
// sent, and whether the site booked them is not known (the line dropped after the send,
// the host ended). Nothing is sent again because of them; the program lists them at its
// start beside its own vote journals, and the user, having checked the site's inquiry
// page, settles each: bought (its bets go to the vote log once, through the noted append),
// not bought (nothing is logged), or later (asked again at the next start).
//
// A record that names a vote-log append of its own (the lines the next logging call writes
// by itself) is not open in this sense and is not listed: the library settles it; only
// when its vote log can no longer tell whether the append happened is it listed, marked.
// A record its writer still holds (another program is sending the page, or waits for the
// site's answer) is not open either: it is neither listed nor settled nor moved.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace IpatOpenPages {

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
};

// The open pages of the data folder appDir, oldest first.
QList<TOpenPage> List(const QString &appDir);

enum class Answer { Bought, NotBought };
enum class Settled {
    Done,     // logged as answered (or nothing to log) and the record moved to
              // "IpatLog/settled/" (or it was settled meanwhile by another host)
    KeptOpen, // not logged now (a lock held past its wait, the vote log refused): asked
              // about again; or (a write torn part-way) left noted for the library's next
              // logging call, which logs the rest once after the torn part
};
// Settles an open page as the user answered, under the in-flight folder's lock and the
// record's hold, from the record as it is on the disk: Bought appends its records once
// through the noted append (the note written into the record under the vote-log folder's
// lock before the bytes; a kill leaves it for the library's next logging call, which logs
// it once); NotBought logs nothing, except for a page the site confirmed, which is logged
// as bought (its booked bets are never dropped). A record of the first version, one marked
// logUnknowable and one that could not be read are only closed. A record another program
// holds is left as it is (KeptOpen). *error says why when KeptOpen.
Settled Settle(const TOpenPage &page, Answer answer, QString *error = nullptr);

} // namespace IpatOpenPages
