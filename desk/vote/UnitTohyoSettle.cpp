#include "desk/vote/UnitTohyoSettle.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoLog.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

namespace TohyoSettle {

namespace {
const QString kTitle = QStringLiteral("未記録の投票の確認");
constexpr int kSettleFailed = -900;
} // namespace

QString QuestionText(const TTohyoJournalEntry &entry) {
    if (!entry.Readable)
        return TohyoJournal::ReportText(entry) + QStringLiteral("\r\n控えのファイルは消さずに残します。");
    const int certain = entry.Count(QStringLiteral("0"));
    const QString notPlaced = certain > 0 ? QStringLiteral("購入が確認された%1点だけを記録し、").arg(certain) : QString();
    return TohyoJournal::ReportText(entry) +
           QStringLiteral("\r\n\r\nこの投票は購入されていましたか？\r\n"
                          "「はい」：購入されていた（記録されていない買い目を投票ログに記録し、投票履歴に取り込みます）\r\n"
                          "「いいえ」：購入されていなかった（%1控えを TohyoLog/settled に保管します）\r\n"
                          "「キャンセル」：後で確認する（次回の起動時にもう一度お尋ねします）")
               .arg(notPlaced);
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
        const MessageBox::Button answer =
            MessageBox::Question(parent, kTitle, QuestionText(entry),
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
            log.WriteErrorNoDialog(kSettleFailed, QStringLiteral("投票 - 未記録の投票"),
                                   QStringLiteral("投票の控えを TohyoLog/settled に移せません"), error);
            MessageBox::Warning(parent, kTitle,
                                QStringLiteral("買い目は投票ログに記録しましたが、投票の控えを TohyoLog/settled に移せませんでした（%1）。\r\n"
                                               "控えは処理済みとしてそのまま残し、次回からはお尋ねしません。")
                                    .arg(error));
            continue;
        }
        log.WriteErrorNoDialog(kSettleFailed, QStringLiteral("投票 - 未記録の投票"), QStringLiteral("投票の控えを処理できません"), error);
        MessageBox::Warning(parent, kTitle,
                            QStringLiteral("投票の控えを処理できませんでした（%1）。\r\n次回の起動時にもう一度お尋ねします。").arg(error));
    }
    return settled;
}

} // namespace TohyoSettle
