#pragma once
// Settling the votes whose outcome never reached the vote log, at the start of the
// program: each pending batch is shown with its report (service, race, bets, amount, time,
// account, where to check) and the user says whether the service placed it. Nothing is
// settled without the user's word: a batch the user leaves for later is asked again at the
// next start.
#include <QList>

class QObject;
class TConfig;
class TErrorLog;
struct TOpenPage;
struct TTohyoJournalEntry;

namespace TohyoSettle {

// Resolves the journals' notes, logs the deferred journals and the pages the library's
// other hosts left whose bets are known bought (OpenPagesPort: the site confirmed them, the
// user answered bought, or a host's call kept them noted), telling the user of each such
// page; then asks about each pending batch (message box: Yes placed, No not placed, Cancel
// later) and settles it; while more questions follow, the box offers to use its answer for
// all of them (a check box), so that many open batches take one answer, Cancel included
// (all asked again at the next start). The locks of the vote logs (and, before them, of the
// library's records) are taken once for the first part and once more for the answers, the
// waits together within the one limit (TFolderLock::kWaitMs): a lock not had keeps every
// note and answer as it is for the next start or write, said once. A journal whose note
// cannot be resolved now is not asked about (the next write or start resolves it); one that
// only tells (bets placed whose logging the vote log can no longer tell, lines that cannot
// be logged) is shown once and closed; one that cannot be read is named once. Then the
// pages left open are asked about and settled the same way. A batch whose lines are all
// logged but whose journal "settled/" cannot take counts as settled: the user is told what
// the answer logged and why the journal stays where it is, and no later start asks about
// it. The number of batches settled.
int SettleAtStart(const TConfig &config, TErrorLog &log, QObject *parent = nullptr);

// The question of one pending batch: its report and what each answer does.
QString QuestionText(const TTohyoJournalEntry &entry);
// The question of one open page of the library's hosts.
QString PageQuestionText(const TOpenPage &page);

} // namespace TohyoSettle
