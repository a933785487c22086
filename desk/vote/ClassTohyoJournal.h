#pragma once
// The pending journal of a vote: before a batch of bets goes to a betting service, its bet
// lines are written to "TohyoLog/pending-<yyMMddHHmmss>-<n>.jnl" (a name the vote-log
// collector never folds); the journal is removed only after the bets the service accepted
// are in the vote log on the disk. A journal found later therefore stands for a batch whose
// outcome was never logged (the program ended, or the outcome was not certain): it is
// reported at the next start and kept, never sent again.
//
// Shift-JIS, CR LF. First line, comma text: "HANAREIPENDING001", the service ("IPAT" or
// "NAR"), the time of writing "yyyyMMddHHmmss", the race date "yyyyMMdd", the racecourse
// code, the race number, the batch number (1-based) and the number of bet lines; then one
// bet line a line. Bet lines hold no account data, and neither does the journal.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TConfig;
class TErrorLog;

struct TTohyoJournalEntry {
    QString Path;
    bool Ipat = false;
    QDateTime Written;
    QDate RaceDate;
    QString JyoCD;
    int RaceNum = 0;
    int Batch = 0; // 1-based
    QStringList Lines;
    bool Readable = true; // false: the file is not a journal this program can read
};

namespace TohyoJournal {

// Writes the journal of one batch into folder (created when missing) and gives its path;
// empty with *error when it could not be written completely (then nothing may be sent).
QString Write(const QString &folder, bool ipat, const QDate &raceDate, int batch, const QStringList &lines,
              const QDateTime &now, QString *error = nullptr);
// Removes a journal; false with *error when it stays.
bool Remove(const QString &path, QString *error = nullptr);

// The journals in folder, oldest first.
QList<TTohyoJournalEntry> FindAll(const QString &folder);
// Reads one journal.
TTohyoJournalEntry Read(const QString &path);

// The report of one journal: service, race, number of bets, and what to check on the
// service's inquiry page.
QString ReportText(const TTohyoJournalEntry &entry);

// At the start of the program: every journal left in the vote-log folder of the program's
// folder becomes an error entry with its report (the error dialog shows it when dialogs are
// on). The journals are kept. The number of journals found.
int ReportLeftovers(const TConfig &config, TErrorLog &log);

} // namespace TohyoJournal
