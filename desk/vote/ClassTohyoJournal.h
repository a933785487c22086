#pragma once
// The pending journal of a vote: before a batch of bets goes to a betting service, its bet
// lines are written to "TohyoLog/pending-<yyMMddHHmmss>-<n>.jnl" (a name the vote-log
// collector never folds); the journal is removed only after the bets the service accepted
// are in the vote log on the disk. A journal found later therefore stands for a batch whose
// placed bets are not all in the vote log: the lines not yet logged live here, on the disk,
// until a later write logs them or the user settles the batch. Nothing is sent again.
//
// Shift-JIS, CR LF. First line, comma text: "HANAREIPENDING001", the service ("IPAT" or
// "NAR"), the time of writing "yyyyMMddHHmmss", the race date "yyyyMMdd", the racecourse
// code, the race number, the batch number (1-based), the number of bet lines, the masked
// account (as in the vote log), its slot, and the marks; then one bet line a line. A
// journal of an earlier version ends after the number of bet lines. The marks hold one
// character a bet line once the service answered: "0" placed and not yet in the vote log,
// "L" placed and in the vote log, "?" not known, any other not placed; no marks: nothing
// is known of the batch. Bet lines hold no account data.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TConfig;
class TErrorLog;
class TTohyoLogWriter;

struct TTohyoJournalEntry {
    QString Path;
    bool Ipat = false;
    QDateTime Written;
    QDate RaceDate;
    QString JyoCD;
    int RaceNum = 0;
    int Batch = 0; // 1-based
    QString Account; // masked: the first three characters of the id and "*****"
    int Slot = 0;
    QString Marks;
    QStringList Lines;
    bool Readable = true; // false: the file is not a journal this program can read

    // Every bet of the batch is known (placed or not), and some placed ones wait for the
    // vote log: a later write logs them without asking anyone.
    bool Deferred() const;
    // Bets and yen of the lines whose mark is one of marks (every line when the journal
    // has no marks and marks holds "?").
    int Count(const QString &marks) const;
    qint64 Yen(const QString &marks) const;
};

namespace TohyoJournal {

// Writes the journal of one batch into folder (created when missing) and gives its path;
// empty with *error when it is not on the disk whole (then nothing may be sent). The
// entry's Written is the time of writing; its Path is not used.
QString Write(const QString &folder, const TTohyoJournalEntry &entry, QString *error = nullptr);
// Writes the entry over its own file (Path) at once; false with *error, the old file then
// as it was.
bool Rewrite(const TTohyoJournalEntry &entry, QString *error = nullptr);
// Removes a journal; false with *error when it stays.
bool Remove(const QString &path, QString *error = nullptr);

// The journals in folder, oldest first.
QList<TTohyoJournalEntry> FindAll(const QString &folder);
// Reads one journal.
TTohyoJournalEntry Read(const QString &path);

// Appends the placed bets that deferred journals of folder keep (see Deferred) to the vote
// log through writer and removes each journal so logged. The number of bets logged; a
// journal whose write fails stays, with *error.
int WriteDeferred(const QString &folder, TTohyoLogWriter &writer, const QDateTime &now, QString *error = nullptr);

// How the user settled a pending batch after checking the service's own history.
enum class Settlement {
    Placed,    // the service placed it: its bets not yet logged go to the vote log once
    NotPlaced, // the service did not: only bets the service confirmed go to the vote log
};
// Settles a pending journal: the bets that the settlement counts as placed are appended
// to the vote log, then the journal is removed (Placed) or moved to "settled/" in its
// folder (NotPlaced). False with *error when anything failed; the journal then stays
// where it was, so nothing is logged twice by settling again.
bool Settle(const TTohyoJournalEntry &entry, Settlement settlement, TTohyoLogWriter &writer, const QDateTime &now,
            QString *error = nullptr);

// The report of one journal: service, race, bets, amount, time, account, what to check and
// where.
QString ReportText(const TTohyoJournalEntry &entry);

// At the start of the program: the deferred journals of the vote-log folder are logged;
// every journal left is written to the error log (no dialog) with its report and given
// back for the user to settle.
QList<TTohyoJournalEntry> PendingAtStart(const TConfig &config, TErrorLog &log);

} // namespace TohyoJournal
