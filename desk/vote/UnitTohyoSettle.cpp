#include "desk/vote/UnitTohyoSettle.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/UnitGeneral.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/ClassTohyoPorts.h"
#include "platform/Clock.h"
#include "platform/FolderLock.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <memory>

namespace TohyoSettle {

namespace {
const QString kTitle = QStringLiteral("未記録の投票の確認");
const QString kRoutine = QStringLiteral("投票 - 未記録の投票");
constexpr int kSettleFailed = -900;

// Nothing the user can answer changes what is logged: the journal only tells (bets the
// vote log can no longer tell about, damaged lines).
bool OnlyTells(const TTohyoJournalEntry &entry) {
    return !entry.Marks.isEmpty() && entry.Count(QStringLiteral("?")) == 0 &&
           entry.Count(QStringLiteral("0")) == entry.Malformed(QStringLiteral("0"));
}

// The start's questions in a row, and the answer the user gave for all that are left.
struct TQuestions {
    int left = 0;        // questions still to be asked, the one being asked among them
    bool same = false;   // the user's answer holds for the rest
    MessageBox::Button answer = MessageBox::Cancel;
};

// Asks one question (はい: placed, いいえ: not placed, キャンセル: later), unless the user
// gave an answer for the rest; with questions after this one the box offers to give its
// answer for them all.
MessageBox::Button Ask(QObject *parent, const QString &text, TQuestions &questions) {
    const int after = --questions.left;
    if (questions.same)
        return questions.answer;
    MessageBox::Request request;
    request.parent = parent;
    request.icon = MessageBox::Icon::Question;
    request.title = kTitle;
    request.text = text;
    request.buttons = MessageBox::Buttons(MessageBox::Yes | MessageBox::No | MessageBox::Cancel);
    request.defaultButton = MessageBox::Cancel;
    bool forTheRest = false;
    if (after > 0) {
        request.checkBox = QStringLiteral("残りの%1件の確認にも同じ答えを使う").arg(after);
        request.checked = &forTheRest;
    }
    const MessageBox::Button answer = MessageBox::Show(request);
    if (forTheRest && (answer == MessageBox::Yes || answer == MessageBox::No || answer == MessageBox::Cancel)) {
        questions.same = true;
        questions.answer = answer;
    }
    return answer;
}

// A page is asked about: readable, and neither booked (logged once without asking) nor
// beyond what the vote log can tell (only told).
bool Asks(const TOpenPage &page) { return page.Readable && !page.LogUnknowable && !page.Confirmed; }
// A journal is asked about: readable, its note resolved, and something left to answer.
bool Asks(const TTohyoJournalEntry &entry) { return entry.Readable && !entry.HasIntent() && !OnlyTells(entry); }

// The start's one limit of lock waits: every lock the start takes waits at most what is
// left of it, so a start waits once, however many journals and pages it finishes.
class TLockBudget {
public:
    int Ms() const { return int(qMax<qint64>(0, TFolderLock::kWaitMs - waited_)); }
    void Spent(qint64 ms) { waited_ += ms; }

private:
    qint64 waited_ = 0;
};

// The locks of one part of the start, taken in the library's order: the records' folder of
// the library (when the port is there and the folder holds records), then the vote logs'.
struct TStartLocks {
    std::unique_ptr<TFolderLock> records; // null: no record of the library to settle
    std::unique_ptr<TFolderLock> votes;   // null: not needed
    bool RecordsHad() const { return records && records->Locked() && VotesHad(); }
    bool VotesHad() const { return votes && votes->Locked(); }
    // Why what waits cannot be done now; empty when every lock needed was had.
    QString Error() const {
        if (votes && !votes->Locked())
            return votes->Error();
        return records && !records->Locked() ? records->Error() : QString();
    }
};

// Takes the locks: the records' when withRecords, the vote logs' when withVotes or the
// records' was taken (the folder made when missing, as an append makes it).
void TakeLocks(TStartLocks &locks, TOpenPagesPort *port, const QString &appDir, bool withRecords, bool withVotes,
               TLockBudget &budget) {
    QElapsedTimer waited;
    waited.start();
    if (port && withRecords)
        locks.records = port->LockRecords(appDir, budget.Ms());
    budget.Spent(waited.restart());
    if (!withVotes && !locks.records)
        return;
    const QString folder = TohyoLog::Folder(appDir);
    QDir().mkpath(folder);
    locks.votes = std::make_unique<TFolderLock>(folder, budget.Ms());
    budget.Spent(waited.elapsed());
}

// Settles a page through the port; false (the reason in the error log, and on the screen
// when warn) when it stays open.
bool SettleThrough(TOpenPagesPort &port, const TOpenPage &page, bool bought, const TStartLocks &locks, TErrorLog &log,
                   QObject *parent, bool warn) {
    QString error;
    if (locks.RecordsHad() && port.Settle(page, bought, *locks.records, *locks.votes, &error))
        return true;
    if (error.isEmpty())
        error = locks.Error();
    log.WriteErrorNoDialog(kSettleFailed, kRoutine, QStringLiteral("投票の記録を処理できません"), error);
    if (warn)
        MessageBox::Warning(parent, kTitle,
                            QStringLiteral("投票の記録を処理できませんでした（%1）。\r\n次回の起動時にもう一度処理します。").arg(error));
    return false;
}

// What the user's answer (or the start's own word) does with one journal or page; done
// once every question is answered, under the locks taken once more.
struct TAnswer {
    const TTohyoJournalEntry *entry = nullptr; // a journal, or
    const TOpenPage *page = nullptr;           // a page of the library
    bool bought = false;
    bool warn = true; // a page: a failure is shown
};

// The message of a journal logged as answered that "settled/" refused: what the answer
// logged, and that the journal stays, closed.
QString KeptClosedText(TohyoJournal::Settlement how, int logged, const QString &error) {
    QString did;
    if (logged == 0)
        did = how == TohyoJournal::Settlement::Placed ? QStringLiteral("買い目は投票ログに記録済みで、今回は何も記録していませんが、")
                                                      : QStringLiteral("投票ログには何も記録していませんが、");
    else
        did = how == TohyoJournal::Settlement::Placed
                  ? QStringLiteral("買い目は投票ログに記録しましたが、")
                  : QStringLiteral("購入が確認された%1点だけを投票ログに記録しましたが、").arg(logged);
    return did + QStringLiteral("投票の控えを TohyoLog/settled に移せませんでした（%1）。\r\n"
                                "控えは処理済みとしてそのまま残し、次回からはお尋ねしません。")
                     .arg(error);
}

// Settles one answered journal; true when settled (logged and closed).
bool SettleJournal(const TTohyoJournalEntry &entry, bool placed, TTohyoLogWriter &writer, const TStartLocks &locks,
                   TErrorLog &log, QObject *parent) {
    const TohyoJournal::Settlement how =
        placed ? TohyoJournal::Settlement::Placed : TohyoJournal::Settlement::NotPlaced;
    QString error;
    int logged = 0;
    const TohyoJournal::Settled result =
        TohyoJournal::Settle(entry, how, writer, Clock::Now(), &error, locks.votes.get(), &logged);
    if (result == TohyoJournal::Settled::Done)
        return true;
    if (result == TohyoJournal::Settled::KeptClosed) {
        log.WriteErrorNoDialog(kSettleFailed, kRoutine, QStringLiteral("投票の控えを TohyoLog/settled に移せません"), error);
        MessageBox::Warning(parent, kTitle, KeptClosedText(how, logged, error));
        return true;
    }
    log.WriteErrorNoDialog(kSettleFailed, kRoutine, QStringLiteral("投票の控えを処理できません"), error);
    MessageBox::Warning(parent, kTitle,
                        QStringLiteral("投票の控えを処理できませんでした（%1）。\r\n次回の起動時にもう一度お尋ねします。").arg(error));
    return false;
}

// Told once when the start cannot have a lock it needs: what waits, and what logs it.
void TellWaiting(const QString &error, int journals, bool pages, TErrorLog &log, QObject *parent) {
    QStringList what;
    if (journals > 0)
        what << QStringLiteral("投票の控え%1件").arg(journals);
    if (pages)
        what << QStringLiteral("他のプログラムが残した送信記録");
    const QString text =
        QStringLiteral("未記録の投票（%1）を今は処理できませんでした（%2）。\r\n"
                       "購入が分かっている買い目は、次回の起動時か次の投票の書込みで投票ログに一度だけ記録します。"
                       "確認が必要なものは次回の起動時にお尋ねします。")
            .arg(what.isEmpty() ? QStringLiteral("なし") : what.join(QStringLiteral("・")), error);
    log.WriteErrorNoDialog(kSettleFailed, kRoutine, QStringLiteral("未記録の投票を処理できません"), text);
    MessageBox::Information(parent, kTitle, text);
}

} // namespace

QString QuestionText(const TTohyoJournalEntry &entry) {
    if (!entry.Readable) {
        const bool aside = QFileInfo(entry.Path).absolutePath().endsWith(QStringLiteral("/unreadable"));
        return TohyoJournal::ReportText(entry) +
               (aside ? QStringLiteral("\r\n控えのファイルは TohyoLog/unreadable に移しました（次回からは表示しません）。")
                      : QStringLiteral("\r\n控えのファイルは消さずに残します。"));
    }
    if (OnlyTells(entry))
        return TohyoJournal::ReportText(entry) +
               QStringLiteral("\r\n\r\n控えは TohyoLog/settled に保管し、次回からは表示しません。");
    const int certain = entry.Count(QStringLiteral("0"));
    const QString notPlaced = certain > 0 ? QStringLiteral("購入が確認された%1点だけを記録し、").arg(certain) : QString();
    return TohyoJournal::ReportText(entry) +
           QStringLiteral("\r\n\r\nこの投票は購入されていましたか？\r\n"
                          "「はい」：購入されていた（記録されていない買い目を投票ログに記録し、投票履歴に取り込みます）\r\n"
                          "「いいえ」：購入されていなかった（%1控えを TohyoLog/settled に保管します）\r\n"
                          "「キャンセル」：後で確認する（次回の起動時にもう一度お尋ねします）")
               .arg(notPlaced);
}

QString PageQuestionText(const TOpenPage &page) {
    if (!page.Readable)
        return QStringLiteral("他のプログラムが即PATで送信した投票の記録（%1）がありますが、読み取れません。\r\n"
                              "IPATの投票内容照会で購入内容を確認して下さい。")
            .arg(page.Path);
    QStringList races, bets;
    for (const QString &record : page.Records) {
        const QString race = TohyoLog::RecordRaceText(record);
        if (!race.isEmpty() && !races.contains(race))
            races.append(race);
        const QString bet = TohyoLog::RecordBetText(record);
        bets.append(bet.isEmpty() ? record : bet);
    }
    // Only a booked page was certainly sent: the record of any other was written just
    // before its send, which may never have left.
    const bool booked = page.LogUnknowable || page.Confirmed || page.Logged;
    const bool lines = !page.Records.isEmpty();
    const QString file = QFileInfo(page.Path).fileName();
    const QString noLines = QStringLiteral("この記録は以前の版のもので、投票ログに記録する買い目がありません。");
    QString head;
    if (page.Logged)
        head = QStringLiteral("他のプログラムがこの投票ライブラリで送信し、購入されたことが分かっている投票を、"
                              "投票ログに一度だけ記録しました（IPATが購入を確認したか、購入されていたとお答えいただいた投票です）。\r\n");
    else if (page.LogUnknowable)
        head = QStringLiteral("他のプログラムがこの投票ライブラリで送信し、購入された投票があります。\r\n"
                              "その買い目を投票ログに書き込もうとした後で投票ログが変わったため、"
                              "投票履歴に記録されているかどうかは分かりません。\r\n");
    else if (page.Confirmed)
        head = QStringLiteral("他のプログラムがこの投票ライブラリで送信し、IPATが購入を確認した投票があります"
                              "（投票結果の画面は読みましたが、投票ログには記録できていません）。\r\n");
    else
        head = QStringLiteral("他のプログラムがこの投票ライブラリで送信しようとした投票に、結果の分からないものがあります。\r\n");
    QString details = QStringLiteral("投票先：IPAT（中央競馬%1）\r\nレース：%2\r\n")
                          .arg(page.Kind == QLatin1String("WIN5") ? QStringLiteral("・WIN5") : QString(),
                               races.isEmpty() ? QStringLiteral("（記録なし）") : races.join(QStringLiteral("、")));
    const QString count = lines ? QStringLiteral("%1点（合計%2円）").arg(QString::number(page.Records.size()), FormatThousands(page.Yen))
                                : QStringLiteral("（記録なし、合計%1円）").arg(FormatThousands(page.Yen));
    const QString when = QLocale::c().toString(page.Sent, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (booked)
        details += QStringLiteral("送信した買い目：%1\r\n%2送信日時：%3\r\n").arg(count, TohyoLog::BetListText(bets), when);
    else
        details += QStringLiteral("送信する直前か送信した後の買い目：%1\r\n%2"
                                  "記録を書いた日時（送信の直前）：%3\r\n"
                                  "送信されたかどうか、購入されたかどうかは分かりません。\r\n")
                       .arg(count, TohyoLog::BetListText(bets), when);
    details += QStringLiteral("口座：%1\r\n").arg(page.Account.isEmpty() ? QStringLiteral("（記録なし）") : page.Account);
    QString tail;
    if (page.Logged)
        tail = QStringLiteral("この買い目は投票履歴に取り込まれます。\r\n"
                              "記録のファイル：%1（IpatLog/settled に保管し、次回からは表示しません）")
                   .arg(file);
    else if (page.LogUnknowable)
        tail = QStringLiteral("IPATの投票内容照会と投票履歴を照らし合わせて下さい。二重に記録しないよう、自動では記録し直しません。\r\n"
                              "記録のファイル：%1（IpatLog/settled に保管し、次回からは表示しません）")
                   .arg(file);
    else if (page.Confirmed && lines)
        tail = QStringLiteral("この買い目を投票ログに一度だけ記録し、投票履歴に取り込みます。\r\n"
                              "記録のファイル：%1（IpatLog/settled に保管し、次回からは表示しません）")
                   .arg(file);
    else if (page.Confirmed)
        tail = noLines + QStringLiteral("IPATの投票内容照会で購入内容を確認して下さい。\r\n"
                                        "記録のファイル：%1（IpatLog/settled に保管し、次回からは表示しません）")
                             .arg(file);
    else if (lines)
        tail = QStringLiteral("IPATの投票内容照会でこの買い目が購入されたかを確認して下さい。自動で再送信はしません。\r\n"
                              "記録のファイル：%1\r\n\r\n"
                              "この投票は購入されていましたか？\r\n"
                              "「はい」：購入されていた（買い目を投票ログに一度だけ記録し、投票履歴に取り込みます）\r\n"
                              "「いいえ」：購入されていなかった（何も記録しません）\r\n"
                              "「キャンセル」：後で確認する（次回の起動時にもう一度お尋ねします）")
                   .arg(file);
    else
        tail = noLines + QStringLiteral("IPATの投票内容照会で購入内容を確認して下さい。自動で再送信はしません。\r\n"
                                        "記録のファイル：%1\r\n\r\n"
                                        "確認が済んだら記録を閉じて下さい。\r\n"
                                        "「はい」「いいえ」：どちらも何も記録せず、記録を閉じます（IpatLog/settled に保管し、次回からは表示しません）\r\n"
                                        "「キャンセル」：後で確認する（次回の起動時にもう一度お尋ねします）")
                             .arg(file);
    return head + details + tail;
}

int SettleAtStart(const TConfig &config, TErrorLog &log, QObject *parent) {
    const QString folder = TohyoLog::Folder(config.AppDir);
    TOpenPagesPort *port = OpenPagesPort();
    TLockBudget budget;

    // First, under the locks taken once: every note resolved, every deferred journal logged,
    // every page whose bets are known bought logged; then what is left to ask.
    const QList<TTohyoJournalEntry> found = TohyoJournal::FindAll(folder);
    QList<TTohyoJournalEntry> pending;
    QList<TOpenPage> logged, pages;
    {
        TStartLocks locks;
        TakeLocks(locks, port, config.AppDir, true, TohyoJournal::NeedVoteLogs(found), budget);
        if (locks.votes && !locks.VotesHad()) {
            // Nothing is done now: every note stays for the next start or write.
            const auto readable = std::count_if(found.cbegin(), found.cend(), [](const TTohyoJournalEntry &e) { return e.Readable; });
            TellWaiting(locks.Error(), int(readable), locks.records != nullptr, log, parent);
            return 0;
        }
        pending = TohyoJournal::PendingAtStart(config, log, locks.votes.get());
        if (locks.RecordsHad()) {
            logged = port->Finish(config.AppDir, *locks.records, *locks.votes);
            pages = port->List(config.AppDir, *locks.records, *locks.votes);
        } else if (locks.records) {
            TellWaiting(locks.Error(), 0, true, log, parent);
        }
    }
    // The pages logged without a question: the user is told; those known bought that could
    // not be logged now are said once.
    QString notLogged;
    for (const TOpenPage &page : logged) {
        if (!page.Waiting.isEmpty()) {
            notLogged = page.Waiting;
            continue;
        }
        log.WriteErrorNoDialog(kSettleFailed, kRoutine, PageQuestionText(page), page.Path);
        MessageBox::Information(parent, kTitle, PageQuestionText(page));
    }
    if (!notLogged.isEmpty())
        TellWaiting(notLogged, 0, true, log, parent);

    // The questions; the count of all of them is known before the first.
    TQuestions questions;
    for (const TTohyoJournalEntry &entry : pending)
        questions.left += Asks(entry) ? 1 : 0;
    for (const TOpenPage &page : pages)
        questions.left += Asks(page) ? 1 : 0;
    QList<TAnswer> answers;
    for (const TTohyoJournalEntry &entry : pending) {
        if (!entry.Readable) {
            MessageBox::Warning(parent, kTitle, QuestionText(entry));
            continue;
        }
        // A note that cannot be resolved now: nothing is asked; the next write or start
        // resolves it.
        if (entry.HasIntent())
            continue;
        MessageBox::Button answer = MessageBox::No;
        if (OnlyTells(entry))
            MessageBox::Information(parent, kTitle, QuestionText(entry));
        else
            answer = Ask(parent, QuestionText(entry), questions);
        if (answer == MessageBox::Yes || answer == MessageBox::No)
            answers.append({&entry, nullptr, answer == MessageBox::Yes, true});
    }
    for (const TOpenPage &page : pages) {
        log.WriteErrorNoDialog(kSettleFailed, kRoutine, PageQuestionText(page), page.Path);
        if (!page.Readable) {
            MessageBox::Warning(parent, kTitle, PageQuestionText(page));
            continue;
        }
        // Booked, and whether its lines reached the vote log cannot be told: the user is
        // told, and the page is closed without logging anything (no answer could log it
        // safely).
        if (page.LogUnknowable) {
            MessageBox::Information(parent, kTitle, PageQuestionText(page));
            answers.append({nullptr, &page, false, false});
            continue;
        }
        // Booked (the site's result page was read) and not logged above: nothing to ask;
        // its lines go to the vote log once, and the user is told.
        if (page.Confirmed) {
            MessageBox::Information(parent, kTitle, PageQuestionText(page));
            answers.append({nullptr, &page, true, true});
            continue;
        }
        const MessageBox::Button answer = Ask(parent, PageQuestionText(page), questions);
        if (answer == MessageBox::Yes || answer == MessageBox::No)
            answers.append({nullptr, &page, answer == MessageBox::Yes, true});
    }
    if (answers.isEmpty())
        return 0;

    // The answers, under the locks taken once more within what is left of the one limit.
    bool withPages = false;
    int journals = 0;
    for (const TAnswer &a : answers) {
        withPages = withPages || a.page;
        journals += a.entry ? 1 : 0;
    }
    TStartLocks locks;
    TakeLocks(locks, port, config.AppDir, withPages, true, budget);
    if (!locks.VotesHad()) {
        TellWaiting(locks.Error(), journals, withPages, log, parent);
        return 0;
    }
    // The records' lock not had: the pages' answers wait for the next start, said once.
    const bool pagesWait = locks.records && !locks.records->Locked();
    if (pagesWait)
        TellWaiting(locks.Error(), 0, true, log, parent);
    TTohyoLogWriter writer(folder);
    int settled = 0;
    for (const TAnswer &a : answers) {
        if (a.entry)
            settled += SettleJournal(*a.entry, a.bought, writer, locks, log, parent) ? 1 : 0;
        else if (!locks.records)
            ++settled; // no record is left: settled meanwhile by a host's call
        else if (!pagesWait)
            settled += SettleThrough(*port, *a.page, a.bought, locks, log, parent, a.warn) ? 1 : 0;
    }
    return settled;
}

} // namespace TohyoSettle
