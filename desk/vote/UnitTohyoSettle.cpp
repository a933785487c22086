#include "desk/vote/UnitTohyoSettle.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/UnitCodeTables.h"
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

// Asks about one open page of the library's hosts and settles it; true when settled.
bool SettlePage(const TOpenPage &page, TOpenPagesPort &port, TErrorLog &log, QObject *parent) {
    log.WriteErrorNoDialog(kSettleFailed, kRoutine, PageQuestionText(page), page.Path);
    if (!page.Readable) {
        MessageBox::Warning(parent, kTitle, PageQuestionText(page));
        return false;
    }
    // Booked, and whether its lines reached the vote log cannot be told: the user is told,
    // and the page is closed without logging anything (no answer could log it safely).
    if (page.LogUnknowable) {
        MessageBox::Information(parent, kTitle, PageQuestionText(page));
        QString error;
        if (port.Settle(page, false, &error))
            return true;
        log.WriteErrorNoDialog(kSettleFailed, kRoutine, QStringLiteral("投票の記録を処理できません"), error);
        return false;
    }
    const MessageBox::Button answer =
        MessageBox::Question(parent, kTitle, PageQuestionText(page),
                             MessageBox::Buttons(MessageBox::Yes | MessageBox::No | MessageBox::Cancel), MessageBox::Cancel);
    if (answer != MessageBox::Yes && answer != MessageBox::No)
        return false;
    QString error;
    if (port.Settle(page, answer == MessageBox::Yes, &error))
        return true;
    log.WriteErrorNoDialog(kSettleFailed, kRoutine, QStringLiteral("投票の記録を処理できません"), error);
    MessageBox::Warning(parent, kTitle,
                        QStringLiteral("投票の記録を処理できませんでした（%1）。\r\n次回の起動時にもう一度お尋ねします。").arg(error));
    return false;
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
    QStringList races;
    for (const QString &record : page.Records) {
        const QStringList f = record.split(QLatin1Char(','));
        if (f.size() > 7 && f.at(0) == QLatin1String("VEDEVADE001")) {
            const QDate date = QLocale::c().toDate(f.at(5), QStringLiteral("yyyyMMdd"));
            const QString race = QStringLiteral("%1 %2 %3R").arg(QLocale::c().toString(date, QStringLiteral("yyyy/MM/dd")),
                                                                  GetJomei(f.at(6)), QString::number(f.at(7).toInt()));
            if (!races.contains(race))
                races.append(race);
        }
    }
    const QString head =
        page.LogUnknowable
            ? QStringLiteral("他のプログラムがこの投票ライブラリで送信し、購入された投票があります。\r\n"
                             "その買い目を投票ログに書き込もうとした後で投票ログが変わったため、"
                             "投票履歴に記録されているかどうかは分かりません。\r\n")
            : QStringLiteral("他のプログラムがこの投票ライブラリで送信し、購入されたかどうか分からないままの投票があります。\r\n");
    const QString tail =
        page.LogUnknowable
            ? QStringLiteral("IPATの投票内容照会と投票履歴を照らし合わせて下さい。二重に記録しないよう、自動では記録し直しません。\r\n"
                             "記録のファイル：%1（IpatLog/settled に保管し、次回からは表示しません）")
                  .arg(QFileInfo(page.Path).fileName())
            : QStringLiteral("IPATの投票内容照会でこの買い目が購入されたかを確認して下さい。自動で再送信はしません。\r\n"
                             "記録のファイル：%1\r\n\r\n"
                             "この投票は購入されていましたか？\r\n"
                             "「はい」：購入されていた（買い目を投票ログに一度だけ記録し、投票履歴に取り込みます）\r\n"
                             "「いいえ」：購入されていなかった（何も記録しません）\r\n"
                             "「キャンセル」：後で確認する（次回の起動時にもう一度お尋ねします）")
                  .arg(QFileInfo(page.Path).fileName());
    const QString details = QStringLiteral("投票先：IPAT（中央競馬%1）\r\n"
                                           "レース：%2\r\n"
                                           "送信した買い目：%3点（合計%4円）\r\n"
                                           "送信日時：%5\r\n"
                                           "口座：%6\r\n")
                                .arg(page.Kind == QLatin1String("WIN5") ? QStringLiteral("・WIN5") : QString(),
             races.isEmpty() ? QStringLiteral("（記録なし）") : races.join(QStringLiteral("、")),
             QString::number(page.Records.size()), QString::number(page.Yen),
             QLocale::c().toString(page.Sent, QStringLiteral("yyyy/MM/dd HH:mm:ss")),
             page.Account.isEmpty() ? QStringLiteral("（記録なし）") : page.Account);
    return head + details + tail;
}

int SettleAtStart(const TConfig &config, TErrorLog &log, QObject *parent) {
    const QList<TTohyoJournalEntry> pending = TohyoJournal::PendingAtStart(config, log);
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
            answer = MessageBox::Question(parent, kTitle, QuestionText(entry),
                                          MessageBox::Buttons(MessageBox::Yes | MessageBox::No | MessageBox::Cancel),
                                          MessageBox::Cancel);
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
    // The pages the library's other hosts left open, settled the same way.
    if (TOpenPagesPort *port = OpenPagesPort()) {
        for (const TOpenPage &page : port->List(config.AppDir))
            settled += SettlePage(page, *port, log, parent) ? 1 : 0;
    }
    return settled;
}

} // namespace TohyoSettle
