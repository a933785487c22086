#include "desk/vote/UnitTohyoSettle.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/UnitGeneral.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/ClassTohyoPorts.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QLocale>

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

// Settles a page through the port; false (the reason in the error log, and on the screen
// when warn) when it stays open.
bool SettleThrough(TOpenPagesPort &port, const TOpenPage &page, bool bought, TErrorLog &log, QObject *parent, bool warn) {
    QString error;
    if (port.Settle(page, bought, &error))
        return true;
    log.WriteErrorNoDialog(kSettleFailed, kRoutine, QStringLiteral("投票の記録を処理できません"), error);
    if (warn)
        MessageBox::Warning(parent, kTitle,
                            QStringLiteral("投票の記録を処理できませんでした（%1）。\r\n次回の起動時にもう一度処理します。").arg(error));
    return false;
}

// Asks about one open page of the library's hosts and settles it; true when settled.
bool SettlePage(const TOpenPage &page, TOpenPagesPort &port, TErrorLog &log, QObject *parent, TQuestions &questions) {
    log.WriteErrorNoDialog(kSettleFailed, kRoutine, PageQuestionText(page), page.Path);
    if (!page.Readable) {
        MessageBox::Warning(parent, kTitle, PageQuestionText(page));
        return false;
    }
    // Booked, and whether its lines reached the vote log cannot be told: the user is told,
    // and the page is closed without logging anything (no answer could log it safely).
    if (page.LogUnknowable) {
        MessageBox::Information(parent, kTitle, PageQuestionText(page));
        return SettleThrough(port, page, false, log, parent, false);
    }
    // Booked (the site's result page was read): nothing to ask; its lines go to the vote
    // log once, and the user is told.
    if (page.Confirmed) {
        MessageBox::Information(parent, kTitle, PageQuestionText(page));
        return SettleThrough(port, page, true, log, parent, true);
    }
    const MessageBox::Button answer = Ask(parent, PageQuestionText(page), questions);
    if (answer != MessageBox::Yes && answer != MessageBox::No)
        return false;
    return SettleThrough(port, page, answer == MessageBox::Yes, log, parent, true);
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
    const bool booked = page.LogUnknowable || page.Confirmed;
    const bool lines = !page.Records.isEmpty();
    const QString file = QFileInfo(page.Path).fileName();
    const QString noLines = QStringLiteral("この記録は以前の版のもので、投票ログに記録する買い目がありません。");
    QString head;
    if (page.LogUnknowable)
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
    if (page.LogUnknowable)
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
    const QList<TTohyoJournalEntry> pending = TohyoJournal::PendingAtStart(config, log);
    // The pages the library's other hosts left open are asked about after the journals; the
    // count of all questions is known before the first.
    TOpenPagesPort *port = OpenPagesPort();
    const QList<TOpenPage> pages = port ? port->List(config.AppDir) : QList<TOpenPage>();
    TQuestions questions;
    for (const TTohyoJournalEntry &entry : pending)
        questions.left += Asks(entry) ? 1 : 0;
    for (const TOpenPage &page : pages)
        questions.left += Asks(page) ? 1 : 0;

    TTohyoLogWriter writer(TohyoLog::Folder(config.AppDir));
    int settled = 0;
    for (const TTohyoJournalEntry &entry : pending) {
        if (!entry.Readable) {
            MessageBox::Warning(parent, kTitle, QuestionText(entry));
            continue;
        }
        // A note that cannot be resolved now (another writer holds the vote logs): nothing
        // is asked; the next write or start resolves it.
        if (entry.HasIntent())
            continue;
        MessageBox::Button answer = MessageBox::No;
        if (OnlyTells(entry))
            MessageBox::Information(parent, kTitle, QuestionText(entry));
        else
            answer = Ask(parent, QuestionText(entry), questions);
        if (answer != MessageBox::Yes && answer != MessageBox::No)
            continue;
        const TohyoJournal::Settlement how =
            answer == MessageBox::Yes ? TohyoJournal::Settlement::Placed : TohyoJournal::Settlement::NotPlaced;
        QString error;
        const TohyoJournal::Settled result = TohyoJournal::Settle(entry, how, writer, Clock::Now(), &error);
        if (result == TohyoJournal::Settled::Done) {
            ++settled;
            continue;
        }
        if (result == TohyoJournal::Settled::KeptClosed) {
            ++settled;
            log.WriteErrorNoDialog(kSettleFailed, kRoutine, QStringLiteral("投票の控えを TohyoLog/settled に移せません"), error);
            MessageBox::Warning(parent, kTitle,
                                QStringLiteral("買い目は投票ログに記録しましたが、投票の控えを TohyoLog/settled に移せませんでした（%1）。\r\n"
                                               "控えは処理済みとしてそのまま残し、次回からはお尋ねしません。")
                                    .arg(error));
            continue;
        }
        log.WriteErrorNoDialog(kSettleFailed, kRoutine, QStringLiteral("投票の控えを処理できません"), error);
        MessageBox::Warning(parent, kTitle,
                            QStringLiteral("投票の控えを処理できませんでした（%1）。\r\n次回の起動時にもう一度お尋ねします。").arg(error));
    }
    for (const TOpenPage &page : pages)
        settled += SettlePage(page, *port, log, parent, questions) ? 1 : 0;
    return settled;
}

} // namespace TohyoSettle
