#pragma once
// The vote sender of the bet navigator: sends the bet lines of one vote to its betting
// service in batches of at most 50 lines and writes every accepted bet to the vote log at
// once.
//
// Two promises hold on both paths:
// - No bet is placed twice. One vote runs at a time in the whole program (IsRunning; a vote
//   started while one runs is refused), the loop processes no window messages of its own,
//   and a batch whose outcome is not certain (the service raised, the marks do not match the
//   batch, the total is not the sum of the "0"-marked stakes) ends the vote and is never
//   sent again.
// - No placed bet goes unlogged. Before each call of the service the batch's lines go to a
//   pending journal (ClassTohyoJournal); the journal takes the service's marks as soon as
//   they are read (IPAT: while the result page is still shown, before the call returns),
//   then notes the append it is about to make (file, offset, bytes), the accepted lines are
//   appended to the vote log and synced to the disk, and only then is the journal removed,
//   so a crash between any two writes is resolved from the vote log itself. A batch whose
//   outcome is not certain as a whole still logs its "0" bets at once, keeps its journal,
//   has every other line written to the error log as uncertain, and the user is told what
//   to check. When the vote log cannot be written the placed lines wait in the journal, on
//   the disk, for the next write or the settling question; when the journal cannot take
//   them either, the end-of-vote message shows them.
// - Every batch and every log line of a vote uses the account the vote started with
//   (codes, id, slot, copied once); when the account settings change meanwhile the vote
//   stops before the next batch.
//
// Error dialogs are held back while a vote runs (both paths); the end of every vote gives a
// summary (TTohyoSummary) that the caller shows: bets placed and their amount, and the batch
// that failed with its reason. No account data reaches a log, a journal or the summary.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TConfig;
class TErrorLog;
class TIpatBetPort;
class TRakutenTohyoPort;
class TTohyoLogWriter;
struct TTohyoJournalEntry;
struct TTohyoReason;

// One batch's answer (kept until the next vote).
struct TTohyoKekkaWork {
    int Code = 0;
    int Total = 0;
    int RemainCount = 0;
    int Result3 = 0;
    int RemainAmount = 0;
    QString Marks;
};

struct TTohyoSummary {
    enum class Stop {
        Complete,      // every batch sent and answered
        Refused,       // not started: another vote runs, no bet line, no betting path
        LoginFailed,   // Rakuten login refused
        NothingBought, // a batch bought nothing (its code in FailedCode)
        Uncertain,     // a batch's outcome is not certain: check the service's inquiry page
        JournalFailed, // the journal could not be written: the batch was not sent
        SessionCache,  // the bridge's session cache of another account could not be deleted
        LogFailed,     // accepted bets could not be written to the vote log
        AccountChanged, // the account settings changed while the vote ran
    };

    bool Ipat = false;
    Stop Result = Stop::Complete;
    int PlacedCount = 0;  // bets the service accepted
    qint64 PlacedYen = 0; // their amount
    int FailedBatch = 0;  // 1-based batch number where the vote stopped; 0 = none
    int FailedLines = 0;  // bet lines of that batch
    qint64 FailedYen = 0; // their stakes
    int FailedCode = 0;
    QString Reason;       // why it stopped (a fixed text, a code or a file name)
    QString LogProblem;   // a vote-log write that failed
    enum class Kept {
        NextWrite, // the journal keeps the placed lines: the next write logs them
        NextStart, // the journal keeps them "0" among open lines: logged by either answer
        Nowhere,   // the journal could not take the marks: only the screen has them
    };
    Kept LogKept = Kept::NextWrite; // where the lines of LogProblem wait
    QStringList UnloggedBets;       // Nowhere: the placed bets, as the screen shows them
    QString SettingsProblem; // the balance figures could not be saved (the bets stand)
    bool Cancelled = false;  // the batch bought nothing because the user cancelled it

    bool Failed() const { return Result != Stop::Complete || !LogProblem.isEmpty() || !SettingsProblem.isEmpty(); }
    // The message warns: something failed that the user did not ask for (a cancel alone is
    // information).
    bool Warns() const { return Failed() && !(Cancelled && LogProblem.isEmpty() && SettingsProblem.isEmpty()); }
    // The end-of-vote message.
    QString Text() const;
};

class TTohyoKaime {
public:
    static constexpr int kBatchSize = 50;
    static constexpr int kIpatBatches = 54;    // 2,700 bets
    static constexpr int kRakutenBatches = 60; // 3,000 bets

    // rakuten / ipat: the betting paths (not owned; either may be null, which refuses a vote
    // of that service).
    TTohyoKaime(TConfig &config, TErrorLog &log, TRakutenTohyoPort *rakuten, TIpatBetPort *ipat);
    ~TTohyoKaime();
    TTohyoKaime(const TTohyoKaime &) = delete;
    TTohyoKaime &operator=(const TTohyoKaime &) = delete;

    // True while any vote of the program runs: the navigator must not close, refill or vote
    // again, and the race card's bet button must not refill it.
    static bool IsRunning();

    // Sizes the batch results to count entries of zero figures and empty marks.
    void InitKekka(int count);
    const QList<TTohyoKekkaWork> &Kekka() const { return FKekka; }

    // One vote. lines: the bet lines in vote order from index 0 (the rest empty), at most
    // 2,700 TohyoRecord lines / 3,000 RakutenTohyoRecord lines; raceDate: the navigator's race
    // date, which goes to the vote log.
    TTohyoSummary IpatTohyo(const QStringList &lines, const QDate &raceDate);
    TTohyoSummary RakutenTohyo(const QStringList &lines, const QDate &raceDate);

    // Tests: called after the service answered a batch, before anything is logged.
    void SetAfterAnswer(std::function<void(int batch)> hook) { FAfterAnswer = std::move(hook); }

private:
    struct Answer;
    struct Account; // the account of one vote, copied when it starts
    struct Batch;   // one batch of a vote: its lines, its journal
    struct Reading; // what a batch's answer says
    TTohyoSummary Run(bool ipat, const QStringList &lines, const QDate &raceDate);
    // One batch (b 0-based, its non-empty lines), step by step; false when the vote stops.
    bool RunBatch(bool ipat, int b, const QStringList &batch, const QDate &raceDate, TTohyoSummary &s);
    static bool Stop(const Batch &bt, TTohyoSummary &s, TTohyoSummary::Stop why, int code, const QString &reason);
    bool SameAccount(bool ipat) const;
    bool LogIn(const Batch &bt, TTohyoSummary &s);
    bool WriteJournal(Batch &bt, TTohyoSummary &s);
    Answer Send(bool ipat, int b, const QString &text);
    void KeepResultRead(const Batch &bt, const TTohyoKekkaWork &soFar);
    void KeepOrEndRakutenSession(int code);
    void EndRakutenSession();
    static Reading Read(const Batch &bt, const Answer &a);
    bool Refused(const Batch &bt, int code, TTohyoSummary &s);
    TTohyoReason RefusalReason(bool ipat, int code);
    bool LogPlaced(Batch &bt, bool certain, TTohyoSummary &s, QString *error);
    bool Uncertain(const Batch &bt, const QString &why, bool logged, bool placed, int code, TTohyoSummary &s);
    bool LogBatch(bool ipat, TTohyoJournalEntry &entry, const QDate &raceDate, QString *error, bool *noted);
    void ReportLogFailure(bool ipat, const QString &reason);
    void WriteDeferred();
    void UpdateNARFigures(const TTohyoKekkaWork &k, TTohyoSummary &s);

    TConfig &FConfig;
    TErrorLog &FLog;
    TRakutenTohyoPort *FRakuten;
    TIpatBetPort *FIpat;
    std::unique_ptr<TTohyoLogWriter> FLogWriter;
    QList<TTohyoKekkaWork> FKekka;
    std::function<void(int)> FAfterAnswer;
    std::unique_ptr<Account> FAccount; // null outside a vote
};
