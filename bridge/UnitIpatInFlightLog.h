#pragma once
// The vote log of a page whose bets were placed, written exactly once through the page's
// in-flight record (ClassIpatInFlight): the records are noted in the in-flight record with
// the place they go to before they are appended, so that a call killed at any point, or a
// folder that refuses them, leaves them in the record; the next logging call reads from
// the vote log itself whether the append happened and writes them when it did not.
//
// The in-flight records' folder is locked (TFolderLock) while a page is logged and while
// leftovers are settled, so two hosts never settle one record twice; the vote-log folder's
// own lock is taken inside (by the durable append), never the other way round.
#include <QByteArray>
#include <QString>

class TIpatLog;

namespace IpatInFlight {

enum class LogResult {
    Logged, // the records are in the vote log; the in-flight record is removed (or, for a
            // page kept open, rewritten as it was before the send)
    Kept,   // not written: the in-flight record keeps them for the next logging call (when
            // it could be rewritten; else it stays as written before the send)
    Unsure, // the vote log may hold a part of them: the record is kept and never rewritten
};

// Appends bytes (the page's vote-log records) to voteLogPath, noting them in the in-flight
// record at recordPath first (none when recordPath is empty: a plain durable append, tried
// twice). keepOpen: the page stays open for the user once they are logged (a bet of it
// could not be made into a record). *error says why when not Logged.
LogResult LogPage(const QString &recordPath, const QString &voteLogPath, const QByteArray &bytes, bool keepOpen,
                  QString *error);

// Settles the records left in the in-flight folder that hold vote-log records (a logging
// call runs this before its own send): records found whole in their vote log are removed;
// records found absent are appended once and removed; the others stay, named in log.
void SettleLeftovers(TIpatLog &log);

} // namespace IpatInFlight
