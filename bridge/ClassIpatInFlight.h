#pragma once
// The record of a page in flight, kept by the bridge's logging runs: just before a page's
// total is sent, what is sent (the kind, the send's page, the amount and the bet codes; no
// account data and no session value) is written to "IpatLog/sending-<time>-<n>.jnl" in the
// data folder; it is removed once the page's outcome is known and its bets are in the
// vote log. A record found later stands for a page whose outcome was never settled (the
// host ended, or the outcome was uncertain): every later call names it in its run log,
// and it is kept for the user to check on the site's inquiry page. Nothing is ever sent
// again because of it.
//
// Shift-JIS, CR LF. First line, comma text: "TOLVASENDING001", the kind ("IPAT" or
// "WIN5"), the time of writing "yyyyMMddHHmmss", the send's page, the amount in yen and
// the number of codes; then one bet code a line.
//
// Once the result page was read, the page's vote-log records are noted in the record
// before they are appended (Note): a line, comma text, "TOLVALOGGING001", the vote log's
// file name in "TohyoLog", the size of that file before the append (the offset the records
// go to; -1 while no append is under way: they are still to be written), the number of
// bytes and "OPEN" or "DONE" (whether the page stays open for the user once they are
// logged); then those bytes, the records as they go into the vote log. A record with this
// part is settled by the next logging call (UnitIpatInFlightLog): from the vote log itself
// it tells whether the append happened, and writes the records once when it did not.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace IpatInFlight {

// The folder of the records: the run logs' folder.
QString Folder();

// The vote-log part of a record: the records (bytes) for the vote log voteLog (a file name
// in "TohyoLog"), appended at offset, or -1 when no append of them is under way.
struct TNoted {
    QString voteLog;
    qint64 offset = -1;
    QByteArray bytes;
    // The page stays open once these are logged (a bet of it could not be made into a
    // record): the record then loses this part and stays, instead of being removed.
    bool keepOpen = false;
};

// Writes the record (with the project's atomic save) and gives its path; empty with
// *error when it could not be written (then the page must not be sent).
QString Write(const QString &folder, const QString &kind, const QString &sendPath, int amount, const QStringList &codes,
              const QDateTime &now, QString *error = nullptr);
// Rewrites the record at path (atomic save) with its vote-log part set to noted; false with
// *error when it could not be written (the record is then as it was).
bool Note(const QString &path, const TNoted &noted, QString *error = nullptr);
// The vote-log part of the record at path; false when it has none (or it is not whole).
bool ReadNoted(const QString &path, TNoted *noted);
// Rewrites the record at path as it was written before the send (without its vote-log
// part); false with *error when it could not be written.
bool Unnote(const QString &path, QString *error = nullptr);
// Removes a settled record; false with *error when it stays.
bool Settle(const QString &path, QString *error = nullptr);
// The records left in folder, oldest first.
QStringList Leftovers(const QString &folder);
// The run-log line naming a leftover record and what it holds.
QString LeftoverLine(const QString &path);

} // namespace IpatInFlight
